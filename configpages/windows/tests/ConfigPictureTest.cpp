// The printer and image capture dialogs driven by control id: the printer's
// interface list and network fields, the repairs made on filling the lists
// (marked, so the print and capture threads take them), the JPEG quality and
// the banner switch of one capture channel.

#include <gtest/gtest.h>

#include "configpages/windows/configPrintMP.h"
#include "configpages/windows/tests/ConfigTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

std::vector<std::string> Items(platform::ui::Dialog& d, int id)
{
    std::vector<std::string> items;
    auto list = d.GetComboBox(id);
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetLBText(i));
    return items;
}

TEST(configPrintMP, InterfaceListNetworkFieldsAndRepairs)
{
    ConfigRig rig(4);
    rig.portAccess = 1;
    PrinterParameters& p = rig.print.Parameters();
    p.Type = 5;  // a network model
    p.Port = 760;
    p.Method = 1;
    p.Replication = 5;
    const std::int32_t outputs = p.outputChanges;
    auto d = OpenDialog<configPrintMP>(rig.services);
    EXPECT_EQ(Items(*d, 1098), (std::vector<std::string>{"  LPT1:", "  LPT2:", "  LPT3:", "NETWORK", " Custom"}));
    EXPECT_EQ(d->GetComboBox(1098).GetCurSel(), 4);
    EXPECT_EQ(p.Replication, 1);
    EXPECT_GT(p.outputChanges, outputs);
    DialogDriver drive(*d);
    drive.ChooseComboItem(1098, 4);  // " Custom" again keeps the port
    EXPECT_EQ(p.Port, 760);

    drive.ChooseComboItem(1098, 3);
    EXPECT_EQ(p.Method, 2);
    d->RefreshIfChanged();
    EXPECT_TRUE(d->GetDlgItem(1224).IsWindowVisible());
    Enter(*d, 1225, "99");
    EXPECT_EQ(p.BasePort, 777);
    EXPECT_EQ(Shown(*d, 1225), "  777");
    Enter(*d, 1225, "4000");
    EXPECT_EQ(p.BasePort, 4000);
    // A model without network output sends the interface back to the port.
    drive.ChooseComboItem(1097, 10);  // " TDU 850"
    d->RefreshIfChanged();
    EXPECT_EQ(p.Type, 1);
    EXPECT_EQ(p.Method, 1);
    EXPECT_FALSE(d->GetDlgItem(1224).IsWindowVisible());
    drive.ChooseComboItem(1098, 1);
    EXPECT_EQ(p.Port, 632);

    // The banner shows the inverse of its removal flag.
    const std::int32_t parameters = p.parameterChanges;
    if (d->IsDlgButtonChecked(1145) == 0)
        drive.Click(1145);
    drive.Click(1145);
    EXPECT_EQ(p.RemoveBanner, 1);
    EXPECT_GT(p.parameterChanges, parameters);
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configPrintMP, WithoutDirectAccessAnUnusualPortBecomesLpt1)
{
    ConfigRig rig(17);
    PrinterParameters& p = rig.print.Parameters();
    p.Port = 760;
    p.Type = 1;
    p.Method = 2;
    auto d = OpenDialog<configPrintMP>(rig.services);
    EXPECT_EQ(p.Port, 888);
    EXPECT_EQ(p.Method, 0);
    EXPECT_FALSE(d->GetDlgItem(1089).IsWindowVisible());
}

TEST(configImageCapture, QualityReplicationAndBannerOfOneChannel)
{
    ConfigRig rig(4);
    ImageCaptureParameters& c = rig.capture.Parameters(2);
    c.Replication = 5;
    c.QualityFactor = 50;
    const std::int32_t marks = c.parameterChanges;
    auto d = OpenDialog<configImageCapture>(rig.services, 2);
    // The repair is marked, so the capture worker takes it.
    EXPECT_EQ(c.Replication, 1);
    EXPECT_GT(c.parameterChanges, marks);

    struct Entry {
        const char* typed;
        std::int32_t stored;
        bool marked;
    };
    for (const Entry e : {Entry{"0", 1, true}, Entry{"250", 100, true}, Entry{"100", 100, false},
                          Entry{"abc", 100, false}, Entry{"nan", 100, false}}) {
        const std::int32_t before = c.parameterChanges;
        Enter(*d, 1226, e.typed);
        EXPECT_EQ(c.QualityFactor, e.stored) << e.typed;
        EXPECT_EQ(c.parameterChanges > before, e.marked) << e.typed;
        EXPECT_EQ(Shown(*d, 1226), std::to_string(e.stored)) << e.typed;
    }

    const ImageCaptureParameters other = rig.capture.Parameters(1);
    const std::int32_t outputs = c.outputChanges, parameters = c.parameterChanges;
    if (d->IsDlgButtonChecked(1145) == 0)
        DialogDriver(*d).Click(1145);
    DialogDriver(*d).Click(1145);
    EXPECT_EQ(c.RemoveBanner, 1);
    EXPECT_GT(c.outputChanges, outputs);
    EXPECT_GT(c.parameterChanges, parameters);
    EXPECT_EQ(rig.capture.Parameters(1).outputChanges, other.outputChanges);
    DialogDriver(*d).ChooseComboItem(1099, 2);
    EXPECT_EQ(c.Replication, 3);
}

}  // namespace
}  // namespace nerivade::test
