// The layback dialog driven by control id: sources, manual values, the
// catenary factor (refused outside 0 to 1), the towpoint offsets (clamped,
// in both offset sets) and the enabled state that follows the sources.

#include <gtest/gtest.h>

#include "configpages/windows/LaybackConfiguration.h"
#include "configpages/windows/configNav.h"
#include "configpages/windows/tests/ConfigTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

TEST(LaybackConfiguration, SourcesValuesAndOffsets)
{
    ConfigRig rig(4);
    GeneralSettings& g = rig.records.general;
    g.CatenaryFactor = 0.98f;
    g.LaybackSource = 2;
    auto d = OpenDialog<LaybackConfiguration>(rig.services);
    DialogDriver drive(*d);

    drive.ChooseComboItem(1097, 2);  // "LCI-90"
    EXPECT_EQ(g.CableOutSource, 3);
    EXPECT_EQ(g.CableCounterParser, 1);
    drive.ChooseComboItem(1097, 0);  // "Manual" keeps the format
    EXPECT_EQ(g.CableOutSource, 0);
    EXPECT_EQ(g.CableCounterParser, 1);

    drive.ClickSpin(1269, true);
    EXPECT_EQ(g.CatenaryFactor, 1.0f);
    drive.ClickSpin(1269, true);
    EXPECT_EQ(g.CatenaryFactor, 1.0f);
    EXPECT_EQ(Shown(*d, 1249), "1.000");
    Enter(*d, 1249, "1.5");
    EXPECT_EQ(g.CatenaryFactor, 1.0f);
    EXPECT_EQ(Shown(*d, 1249), "1.000");
    Enter(*d, 1249, "0.25");
    EXPECT_EQ(g.CatenaryFactor, 0.25f);

    drive.ChooseComboItem(1253, 0);
    d->RefreshIfChanged();  // enables the manual layback
    Enter(*d, 1258, "12000");
    EXPECT_EQ(g.ManualLayback, 10000.0f);
    EXPECT_EQ(Shown(*d, 1258), "10000.00");
    Enter(*d, 1258, "nan");
    EXPECT_EQ(g.ManualLayback, 10000.0f);

    Enter(*d, 1254, "600");
    NavigationInputSettings block = rig.navigation.GetSettings();
    EXPECT_EQ(block.offsets[4], 500.0f);
    EXPECT_EQ(block.configuredOffsets[4], 500.0f);
    drive.ClickSpin(1273, true);
    block = rig.navigation.GetSettings();
    EXPECT_EQ(block.offsets[12], 1.0f);
    EXPECT_EQ(block.configuredOffsets[12], 1.0f);
    // The fixed-offsets dialog shows the same aft offset.
    auto offsets = OpenDialog<CNavOffsetsConfig>(rig.services);
    EXPECT_EQ(Shown(*offsets, 1171), "500.00");
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(LaybackConfiguration, FieldsFollowTheSources)
{
    ConfigRig rig(4);
    auto d = OpenDialog<LaybackConfiguration>(rig.services);
    DialogDriver(*d).ChooseComboItem(1253, 1);  // "Hypotenuse"
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1258).IsWindowEnabled());
    EXPECT_FALSE(d->GetDlgItem(1249).IsWindowEnabled());
    EXPECT_FALSE(d->GetDlgItem(1270).IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(1269).IsWindowVisible());
    EXPECT_EQ(Shown(*d, 1259), LaybackConfiguration::Explanation(1));
    rig.records.general.DepthSource = 1;  // changed elsewhere
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1252).IsWindowEnabled());
    rig.records.general.DepthSource = 0;
    d->RefreshIfChanged();
    EXPECT_TRUE(d->GetDlgItem(1252).IsWindowEnabled());
    EXPECT_TRUE(d->GetDlgItem(1268).IsWindowVisible());
}

}  // namespace
}  // namespace nerivade::test
