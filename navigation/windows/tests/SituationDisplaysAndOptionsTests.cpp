/*
 * Tests the auxiliary sensor dialog against an in-memory store, first its two static conversions
 * and then a live window. The window test follows values both ways: from the store's block and a
 * statistics block to the controls through RefreshIfChanged, and from a chosen combo item back
 * into the block. Fields are addressed by byte offset and controls by number, so the test also
 * pins down which control belongs to which offset.
 */
#include "core/LittleEndian.h"
#include "navigation/windows/SituationDisplaysAndOptions.h"
#include "platform/ui/DialogDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nerivade;
using Dlg = SituationDisplaysAndOptions;
namespace ui = platform::ui;

namespace {

class Store : public AuxSensorSelectionStore {
public:
    Block AuxSensorBlock() const override { return block; }
    std::int32_t AuxSensorChangeCount() const override { return changeCount; }
    void SetAuxSensorBlock(const Block& b) override {
        block = b;
        ++changeCount;
    }
    Block block {};
    std::int32_t changeCount = 0;
};

TEST(AuxSensorsDialogTest, ComboPositionsAndRates) {
    const struct {
        // A source COM n sits at position n + 1, behind "OFF" and "ANY": 7 gives 8, and 255 gives
        // 256, the last of the 257 items. The on/off combos have no item for 2.
        bool source;
        int value, position;
    } cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, -1}, {true, 0, 0},    {true, 256, 1},
                 {true, 7, 8},  {true, 255, 256}, {true, 300, -1}, {true, -1, -1}};
    for (const auto& c : cases) EXPECT_EQ(Dlg::ComboPosition(c.source, c.value), c.position) << c.value;
    EXPECT_EQ(Dlg::RateText(0), "---");
    EXPECT_EQ(Dlg::RateText(-1), "---");
    // The width of five is a minimum: 2.5 is padded with a blank, while 123.456 takes six
    // characters.
    EXPECT_EQ(Dlg::RateText(2.5f), " 2.50");
    EXPECT_EQ(Dlg::RateText(123.456f), "123.46");
}

class AuxSensorsDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LeWriteI32(store.block, 0, 1);     // pitch and roll on
        LeWriteI32(store.block, 32, 256);  // GGA from any source
        LeWriteI32(store.block, 28, 7);    // GLL from COM7
        LeWriteI32(store.block, 24, 300);  // RMA: no item
        LeWriteI32(store.block, 12, 77);   // a field the dialog does not edit
        // Differs from the 0 that the dialog's last seen count starts with, so the first refresh
        // finds a change.
        store.changeCount = 5;
        dialog = std::make_unique<Dlg>(store);
        dialog->SetOwner([this] { ++closed; });
        ASSERT_TRUE(dialog->Create());
        dialog->ShowWindow(ui::SW_SHOW);
    }
    std::string Selected(int combo) {
        ui::ComboBoxCtrl c = dialog->GetComboBox(combo);
        return c.GetCurSel() < 0 ? "" : c.GetLBText(c.GetCurSel());
    }
    // Declared before the dialog, which keeps a reference to it, and therefore destroyed after it.
    Store store;
    std::unique_ptr<Dlg> dialog;
    int closed = 0;
};

TEST_F(AuxSensorsDialogWindowTest, SelectionBlockAndStatistics) {
    dialog->RefreshIfChanged();
    EXPECT_EQ(Selected(1497), "ON");
    EXPECT_EQ(Selected(1498), "OFF");
    EXPECT_EQ(Selected(1501), "ANY");
    EXPECT_EQ(Selected(1502), "COM7");
    EXPECT_EQ(Selected(1503), "");
    EXPECT_EQ(dialog->GetComboBox(1501).GetCount(), 257);
    EXPECT_EQ(dialog->GetComboBox(1497).GetCount(), 2);
    EXPECT_EQ(dialog->GetDlgItemText(1517), "---");

    std::vector<std::uint8_t> statistics(Dlg::StatisticsSize, 0);
    LeWriteI32(statistics, 0, 120);
    LeWriteI32(statistics, 4, 3);
    LeWriteFloat(statistics, 8, 9.5f);
    LeWriteI32(statistics, 48, 40);  // NMEA row
    LeWriteFloat(statistics, 56, 1.0f);
    dialog->SetSensorStatistics(std::vector<std::uint8_t>(227, 0xFF));  // not a statistics block
    dialog->SetSensorStatistics(statistics);
    // The store's count has not moved since the first refresh, so the statistics have to appear
    // without it.
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(1515), "120");
    EXPECT_EQ(dialog->GetDlgItemText(1516), "3");
    EXPECT_EQ(dialog->GetDlgItemText(1517), " 9.50");
    EXPECT_EQ(dialog->GetDlgItemText(1524), "40");
    EXPECT_EQ(dialog->GetDlgItemText(1526), "");  // the NMEA rate is never shown

    ui::DialogDriver drive(*dialog);
    drive.ChooseComboItem(1502, 5);  // COM4
    EXPECT_EQ(LeReadI32(store.block, 28), 4);
    drive.ChooseComboItem(1497, 0);  // pitch and roll off
    EXPECT_EQ(LeReadI32(store.block, 0), 0);
    // A choice rewrites the whole block, so fields that were not chosen must come through with
    // their old values.
    EXPECT_EQ(LeReadI32(store.block, 12), 77);
    EXPECT_EQ(LeReadI32(store.block, 24), 300);  // left alone while nothing is chosen there

    // Another writer changes the block: the next refresh shows it.
    LeWriteI32(store.block, 68, 12);
    ++store.changeCount;
    dialog->RefreshIfChanged();
    EXPECT_EQ(Selected(1506), "COM12");

    drive.Close();
    EXPECT_EQ(closed, 1);
}

}  // namespace
