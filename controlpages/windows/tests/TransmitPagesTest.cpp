// The transmit and receive pages of the display window's strip, driven by
// control id: switching on, typed and stepped ranges reaching the sonar as
// bytes, live records showing at the next refresh, and the per-ping readouts
// the display data object passes on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "controlpages/windows/TransmitPages.h"
#include "controlpages/windows/tests/StripTestSupport.h"
#include "core/PulseTable.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// Six actions on two frequencies must arrive as six commands in the same order. Command 120
// switches a frequency and 128 sets its range.
TEST(TransmitPage, SonarOnAndRangeReachTheSonarAsBytes)
{
    PanelRig rig(4, false);
    // The two frequencies get different range factors, so a command built with the other one's
    // factor would show up in the bytes.
    rig.Change(1, [](SubsystemSettings& s) {
        s.SonarOn = 0;
        s.PingRate = 100.0f;
        s.RangeOrRate = 1;
        s.RangeFactor = 2.0f;
    });
    rig.Change(2, [](SubsystemSettings& s) {
        s.SonarOn = 0;
        s.PingRate = 100.0f;
        s.RangeOrRate = 1;
        s.RangeFactor = 1.0f;
    });
    {
        SonarRoad road(rig, 4);
        ASSERT_TRUE(road.WaitConnected());
        Strip<proppageTransmit> strip(rig, 4);
        // The commands name the subsystem numbers held in the records, so these are read here
        // instead of using the indexes 1 and 2.
        const int low = rig.Live(1).SubSystem, high = rig.Live(2).SubSystem;
        DialogDriver d(*strip.page);
        d.Click(255);                         // low on
        Enter(*strip.page, 258, "300");       // low range 300 m, factor 2
        d.ClickSpin(259, true);               // 400 m
        d.Click(266);                         // high on
        d.ClickSpin(270, false);              // high 75 m
        d.Click(255);                         // low off
        // The low frequency is off again by now, so just the bit of the high one, 2, is left.
        EXPECT_EQ(strip.host.app.SideScanOnMask.load(), 2);

        // A range is sent in millimetres times its factor: 300 m with factor 2 is 600000 and 400 m
        // is 800000. The high range steps from 100 down to 75 m and, with factor 1, is sent as
        // 75000.
        const std::vector<Command> expected = {Set(120, low, 0, 1),       Set(128, low, 0, 600000),
                                               Set(128, low, 0, 800000),  Set(120, high, 0, 1),
                                               Set(128, high, 0, 75000),  Set(120, low, 0, 0)};
        EXPECT_EQ(road.WaitInOrder(expected, {120, 128}), expected);
    }
}

TEST(TransmitPage, RangesKeepTheirStepsAndLimits)
{
    // slot is the settings record here, 1 for low and 2 for high, not a page slot. frequency
    // chooses the band of the high record, on which its longest range depends.
    struct Case {
        int slot;
        int frequency;
        float range;
        Act act;
        int id;
        const char* typed;
        float stored;
        const char* shown;
    };
    // In band 0 the high range ends at 250 and in band 1 at 500, so 250 steps up to 300 only in
    // band 1. Text such as "abc", "nan" or the hexadecimal "0x1p4" keeps the old range. A low
    // range of 7 lies under the lowest step, so even a spin down brings it to 25.
    const Case cases[] = {
        {2, 0, 250, Act::SpinUp, 270, "", 250, "250"},
        {2, 1, 250, Act::SpinUp, 270, "", 300, "300"},
        {2, 1, 400, Act::SpinUp, 270, "", 500, "500"},
        {2, 0, 400, Act::Type, 269, "400", 250, "250"},
        {2, 1, 400, Act::Type, 269, "600", 500, "500"},
        {2, 0, 100, Act::Type, 269, "2", 5, "5"},
        {1, 0, 100, Act::Type, 258, "2000", 1500, "1500"},
        {1, 0, 100, Act::Type, 258, "abc", 100, "100"},
        {1, 0, 100, Act::Type, 258, "nan", 100, "100"},
        {1, 0, 100, Act::Type, 258, "0x1p4", 100, "100"},
        {1, 0, 100.7f, Act::SpinUp, 259, "", 125, "125"},
        {1, 0, 1500, Act::SpinUp, 259, "", 1500, "1500"},
        {1, 0, 7, Act::SpinDown, 259, "", 25, "25"},
        {1, 0, 600, Act::SpinDown, 259, "", 500, "500"},
    };
    for (const Case& c : cases) {
        PanelRig rig(4);
        // Range and band are set before the page is built, so the page starts with the limits of
        // that band.
        rig.Change(c.slot, [&](SubsystemSettings& s) {
            s.PingRate = c.range;
            s.RangeOrRate = 1;
            s.Frequency = c.frequency;
        });
        Strip<proppageTransmit> strip(rig, 4);
        DialogDriver d(*strip.page);
        if (c.act == Act::Type)
            Enter(*strip.page, c.id, c.typed);
        else
            d.ClickSpin(c.id, c.act == Act::SpinUp);
        EXPECT_FLOAT_EQ(rig.Live(c.slot).PingRate, c.stored) << c.id << " " << c.typed;
        // A spin has no text of its own, so its id is turned into that of its edit: 270 into 269
        // and 259 into 258.
        EXPECT_EQ(strip.page->GetDlgItemText(c.id == 270 ? 269 : c.id == 259 ? 258 : c.id), c.shown)
            << c.id << " " << c.typed;
        // Values out of range and refused text are put right without a message box.
        EXPECT_TRUE(rig.boxes.Boxes().empty());
    }
}

TEST(TransmitPage, TwoFrequencyTowfishRangesFollowTheSystemType)
{
    struct Case {
        int type;
        int slot;
        float range;
        Act act;
        int id;
        const char* typed;
        float stored;
        const char* shown;
    };
    // Type 28 limits the high range to 250 while its low range still reaches 1500; type 20 allows
    // 1500 on both. Steps start at 5, so 7 goes up to 10 or down to 5, and 3 stepped down is
    // raised to 5. "inf" counts as no number and keeps 100.
    const Case cases[] = {
        {20, 2, 100, Act::Type, 260, "2000", 1500, "1500"},
        {28, 2, 100, Act::Type, 260, "2000", 250, "250"},
        {28, 1, 100, Act::Type, 258, "2000", 1500, "1500"},
        {20, 1, 7, Act::SpinUp, 259, "", 10, "10"},
        {20, 1, 7, Act::SpinDown, 259, "", 5, "5"},
        {20, 1, 3, Act::SpinDown, 259, "", 5, "5"},
        {28, 2, 250, Act::SpinUp, 261, "", 250, "250"},
        {20, 2, 250, Act::SpinUp, 261, "", 300, "300"},
        {20, 1, 100, Act::Type, 258, "inf", 100, "100"},
    };
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        rig.Change(c.slot, [&](SubsystemSettings& s) {
            s.PingRate = c.range;
            s.RangeOrRate = 1;
        });
        Strip<transmitJorvPropPage> strip(rig, c.type);
        if (c.act == Act::Type)
            Enter(*strip.page, c.id, c.typed);
        else
            DialogDriver(*strip.page).ClickSpin(c.id, c.act == Act::SpinUp);
        // Spins 259 and 261 belong to the edits 258 and 260, where the result is read.
        const int edit = c.id == 259 ? 258 : c.id == 261 ? 260 : c.id;
        EXPECT_FLOAT_EQ(rig.Live(c.slot).PingRate, c.stored) << c.type << " " << c.id << " " << c.typed;
        EXPECT_EQ(strip.page->GetDlgItemText(edit), c.shown) << c.type << " " << c.id << " " << c.typed;
    }
    // Switching on sets the frequency's bit of the side-scan mask.
    PanelRig rig(20);
    rig.Change(2, [](SubsystemSettings& s) { s.SonarOn = 0; });
    Strip<transmitJorvPropPage> strip(rig, 20);
    DialogDriver(*strip.page).Click(256);
    EXPECT_EQ(rig.Live(2).SonarOn, 1);
    // Only the bit of the high frequency is compared, because the low one was not set up here.
    EXPECT_EQ(strip.host.app.SideScanOnMask.load() & 2, 2);
    // The lines added next show on this page only if the data object has it registered for slot 6.
    ASSERT_EQ(strip.data->ReadoutPage(6), strip.page.get());
    strip.data->AddDisplayMessage(Line(4, 2400, 390.0f, 410.0f, 1));
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(265), " 2400   ");  // the high band's row
    EXPECT_EQ(strip.page->GetDlgItemText(269), "390.0 ");
    // A sweep from 0 kHz is none on this sonar.
    strip.data->AddDisplayMessage(Line(4, 2400, 0.0f, 12.0f, 1));
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(269), "390.0 ");
}

// Two pages that drive one side scan frequency are tried: one with fixed ranges and a speed list,
// one with the usual range steps.
TEST(TransmitPage, OneFrequencyTowfishPages)
{
    {
        PanelRig rig(1);
        Strip<proppageTransmitMP> strip(rig, 1);
        // A typed range between two fixed ones goes down, not to the nearer end of a free scale:
        // 120 is stored and shown as 100.
        Enter(*strip.page, 258, "120");  // the fixed ranges of the type
        EXPECT_FLOAT_EQ(rig.Live(1).PingRate, 100.0f);
        EXPECT_EQ(strip.page->GetDlgItemText(258), "100");
        strip.page->RefreshIfChanged();
        // The list index is stored as the class, so item 2 becomes 2.
        DialogDriver(*strip.page).ChooseComboItem(272, 2);
        EXPECT_EQ(rig.Live(1).PulseClassLimitA, 2);
        rig.Change(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
        DialogDriver(*strip.page).Click(255);
        EXPECT_EQ(rig.Live(1).SonarOn, 1);
        EXPECT_EQ(strip.host.app.SideScanOnMask.load() & 1, 1);
        // The line for channel 3 is added before the one for channel 2, so the readouts must go by
        // channel and not by order of arrival.
        strip.data->AddDisplayMessage(Line(3, 777, 0.0f, 0.0f, 0));
        strip.data->AddDisplayMessage(Line(2, 555, 0.0f, 0.0f, 3));
        strip.page->RefreshIfChanged();
        EXPECT_EQ(strip.page->GetDlgItemText(265), "  555   ");
        EXPECT_EQ(strip.page->GetDlgItemText(266), "  777   ");
        EXPECT_EQ(strip.page->GetDlgItemText(1174), "3 Pulses");
    }
    {
        PanelRig rig(30);
        rig.Change(1, [](SubsystemSettings& s) {
            s.PingRate = 7.0f;
            s.RangeOrRate = 1;
        });
        Strip<proppageTransmitJorvDF> strip(rig, 30);
        DialogDriver(*strip.page).ClickSpin(259, true);
        EXPECT_FLOAT_EQ(rig.Live(1).PingRate, 10.0f);
        Enter(*strip.page, 258, "9999");
        EXPECT_FLOAT_EQ(rig.Live(1).PingRate, 1500.0f);
        // Text that is no number brings back the last stored range, here the 1500 that 9999 was
        // limited to.
        Enter(*strip.page, 258, "x");
        EXPECT_EQ(strip.page->GetDlgItemText(258), "1500");
    }
}

TEST(TransmitPage, PulseListsPickTheSonarsPulses)
{
    PanelRig rig(4);
    rig.Change(1, [](SubsystemSettings& s) { s.Pulse = "A"; });
    std::vector<std::uint8_t> table;
    for (const char* name : {"A", "B"}) {
        // An entry of the pulse table has a fixed size. Only the first byte of the name is filled
        // in and the rest stays zero, which also ends the name.
        std::vector<std::uint8_t> e(PulseTable::EntrySize);
        std::memcpy(e.data(), name, 1);
        table.insert(table.end(), e.begin(), e.end());
    }
    // The table comes in as a reply for the low frequency's subsystem, before the page exists, so
    // the page finds the pulses in place when its list is filled.
    rig.sonar.Feed(Reply(132, rig.Live(1).SubSystem, table));
    Strip<proppageTransmit> strip(rig, 4);
    strip.page->FillPulseList();
    EXPECT_EQ(strip.page->GetComboBox(272).GetCurSel(), 0);
    DialogDriver d(*strip.page);
    d.ChooseComboItem(272, 1);
    EXPECT_EQ(rig.Live(1).Pulse, "B");
    // Take empties the link, so each call counts just the pulse commands sent since the call
    // before.
    auto pulseSends = [&] {
        int n = 0;
        for (const Command& c : rig.sonar.link.Take())
            n += c.type == 123 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(pulseSends(), 1);
    d.ChooseComboItem(272, 1);  // the pulse in use: nothing sent
    EXPECT_EQ(pulseSends(), 0);
    // Clearing the selection and sending the notification by hand gives the page a choice event
    // with nothing chosen. It must not use -1 as an index into the pulses.
    strip.page->GetComboBox(272).SetCurSel(-1);
    strip.page->Notify(272, platform::ui::CBN_SELENDOK);  // no choice: nothing stored
    EXPECT_EQ(rig.Live(1).Pulse, "B");
    EXPECT_EQ(pulseSends(), 0);
}

TEST(TransmitPage, LiveChangesShowAtTheNextRefresh)
{
    PanelRig rig(4);
    Strip<proppageTransmit> strip(rig, 4);
    // The records change after the page was built, with no control touched, so only the refresh
    // can bring the values to the screen.
    rig.Change(1, [](SubsystemSettings& s) {
        s.SonarOn = 1;
        s.PingRate = 75.0f;
        s.RangeOrRate = 1;
    });
    rig.Change(2, [](SubsystemSettings& s) {
        s.SonarOn = 0;
        s.PingRate = 50.0f;
    });
    strip.page->RefreshIfChanged();
    DialogDriver d(*strip.page);
    EXPECT_EQ(strip.page->GetDlgItemText(258), "75");
    EXPECT_EQ(strip.page->GetDlgItemText(269), "50");
    EXPECT_EQ(strip.page->IsDlgButtonChecked(255), 1);
    EXPECT_EQ(strip.page->IsDlgButtonChecked(266), 0);
    // One refresh has to be enough: nothing may be left waiting to be shown again.
    EXPECT_FALSE(strip.page->ShowAgainPending());
}

TEST(ReceivePage, PingsShowTheirMetersFrequenciesAndPulses)
{
    PanelRig rig(4);
    Strip<proppageReceive> strip(rig, 4);
    ASSERT_EQ(strip.data->ReadoutPage(14), strip.page.get());
    // The side scan channels are 2 and 3 for low and 4 and 5 for high. Frequencies and pulse count
    // are taken from the first channel of each pair, so the 50.0 and 60.0 of channel 3 must not
    // appear.
    strip.data->AddDisplayMessage(Line(2, 1200, 100.0f, 110.5f, 2));
    strip.data->AddDisplayMessage(Line(3, 1300, 50.0f, 60.0f, 3));  // starboard: meter only
    strip.data->AddDisplayMessage(Line(4, 2400, 390.0f, 410.0f, 1));
    strip.data->AddDisplayMessage(Line(5, 2500, 0.0f, 0.0f, 0));
    strip.page->RefreshIfChanged();
    const std::pair<int, const char*> shown[] = {
        {265, " 1200   "}, {266, " 1300   "}, {267, " 2400   "}, {268, " 2500   "}, {271, "100.0 "},
        {272, "110.5 "},    {269, "390.0 "},    {270, "410.0 "},    {275, "2"},         {274, "1"}};
    for (auto [id, text] : shown)
        EXPECT_EQ(strip.page->GetDlgItemText(id), text) << id;

    // What a ping cannot carry leaves the shown values.
    strip.data->AddDisplayMessage(Line(2, 40000, -1.0f, 5.0f, 7));
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(265), " 1200   ");
    EXPECT_EQ(strip.page->GetDlgItemText(271), "100.0 ");
    EXPECT_EQ(strip.page->GetDlgItemText(275), "2");
}

TEST(ReceivePage, TheSubBottomGroupFollowsChannelZero)
{
    PanelRig rig(29);
    Strip<proppageReceiveC> strip(rig, 29);
    strip.data->AddDisplayMessage(Line(0, 900, 2.0f, 8.0f, 1));
    strip.data->AddDisplayMessage(Line(4, 2400, 390.0f, 410.0f, 3));
    strip.page->RefreshIfChanged();
    // No line came in for channel 2, so its meter shows a padded 0 while the sub-bottom and high
    // readouts are filled.
    const std::pair<int, const char*> shown[] = {{273, "  900   "}, {277, "  2.0 "}, {278, "  8.0 "}, {276, "1"},
                                                 {267, " 2400   "}, {274, "3"},      {265, "    0   "}};
    for (auto [id, text] : shown)
        EXPECT_EQ(strip.page->GetDlgItemText(id), text) << id;
}

TEST(StripGallery, EveryPageAtItsRealSize)
{
    const std::filesystem::path folder = std::filesystem::path(CONTROLPAGES_SCREENSHOT_DIR);
    // The folder may exist from an earlier run; create_directories accepts that.
    std::filesystem::create_directories(folder);
    struct Shot {
        int type, slot;
        const char* name;
    };
    // The slots run from 1 to 15, each paired with a system type whose window has that page.
    const Shot shots[] = {
        {4, 1, "proppageTransmit"},         {1, 2, "proppageTransmitMP"},      {5, 3, "proppageTransmitSB"},
        {12, 4, "proppageTransmitSAS"},     {18, 5, "proppageTransmitIMP"},    {20, 6, "transmitJorvPropPage"},
        {13, 7, "proppageTransmitJorvC"},   {22, 8, "transmitDulvMPPropPage"}, {27, 9, "transmitRulmPropPage"},
        {17, 10, "proppageTransmitGEO"},    {30, 11, "proppageTransmitJorvDF"}, {42, 12, "transmitSibbPropPage"},
        {48, 13, "proppageTransmitSBPP"},   {4, 14, "proppageReceive"},        {29, 15, "proppageReceiveC"},
    };
    for (const Shot& shot : shots) {
        PanelRig rig(shot.type);
        for (int sub : {0, 1, 2}) {
            rig.Change(sub, [](SubsystemSettings& s) {
                s.SonarOn = 1;
                s.Pulse = "LF";
            });
            // The pulses belong to vehicle 240, the type also set on the host below. Otherwise the
            // tow vehicle page would show an empty selection in its picture.
            FeedPulses(rig, sub, {{"LF", "2-16 kHz 20 ms", 240}, {"HF", "4-24 kHz 10 ms", 240}});
        }
        ChannelStatus status;
        status.PingInterval[0] = 250.0f;
        Strip<DisplayControlPage> strip(rig, shot.type, shot.slot, [status] { return status; });
        strip.host.general.FishType = 240;
        strip.sheet.ShowWindow(platform::ui::SW_SHOW);
        // Channels 0 to 5 get meters from 1200 to 1700 in steps of 100, so the readouts can be
        // told apart in the picture.
        for (int key = 0; key < 6; ++key)
            strip.data->AddDisplayMessage(Line(key, 1200 + 100 * key, 100.5f, 110.5f, 2, 20));
        strip.page->FillPulseList();
        strip.page->RefreshIfChanged();
        strip.page->RefreshIfChanged();
        const std::string file = (folder / (std::string(shot.name) + ".png")).string();
        // A picture that can't be saved fails the test with its file name, and the other pages are
        // still drawn.
        EXPECT_TRUE(DialogDriver(*strip.page).SaveScreenshot(file)) << file;
    }
}

}  // namespace
}  // namespace nerivade::test
