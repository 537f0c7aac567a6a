// The video gains, heave and grids pages of the display window's strip,
// driven by control id from tables: typed values and spins reaching the
// display channel records and the display data object, values changed
// elsewhere showing at the next refresh, and entries without a number
// changing nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controlpages/windows/GridsHeavePages.h"
#include "controlpages/windows/VideoGainsPage.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"
#include "platform/clock/Clock.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using Record = DisplayProcessingParameters;

// Picks how a table row drives its control. Type goes to an edit field, while Up and Down go to
// the spin beside it, so the id in a row means a different control depending on the act.
enum class Act { Type, Up, Down };

// Performs one row's action. The text is used for Type alone, so spin rows leave it empty. The id
// must belong to a control of the right sort, because it is passed on unchecked.
void Do(platform::ui::Window& page, Act act, int id, const std::string& text)
{
    if (act == Act::Type)
        Enter(page, id, text);
    else
        DialogDriver(page).ClickSpin(id, act == Act::Up);
}

TEST(VideoGainsPage, FieldsAndSpinsReachTheChannelRecords)
{
    using K = VideoGainsKind;
    // One action and what it should leave behind. The page is opened after before has run, so it
    // loads the prepared record. shownId is separate from id because a spin row acts on one
    // control (229) and is read back from its edit (228).
    struct Case {
        K kind;
        int type;
        Act act;
        int id;
        const char* text;
        int channel;
        std::function<void(Record&)> before;
        std::function<int(const Record&)> field;
        int stored;
        std::function<int(const Record&)> second;  // the second-side copy, or null
        int secondStored;
        int shownId;
        const char* shown;
    };
    auto gain = [](const Record& r) { return r.Gain; };
    auto gain2 = [](const Record& r) { return r.Gain2; };
    auto tvg = [](const Record& r) { return r.TVG; };
    auto tvg2 = [](const Record& r) { return r.TVG2; };
    auto limit = [](const Record& r) { return r.TVGLimit; };
    auto limit2 = [](const Record& r) { return r.TVGLimit2; };
    auto comp = [](const Record& r) { return r.Compression; };
    auto comp2 = [](const Record& r) { return r.Compression2; };
    auto stbd = [](const Record& r) { return r.GainOffset2; };
    auto none = [](Record&) {};
    // The gain field shows Gain plus RefGain0, rounded. Typing 10 leaves 10 - 3.6 = 6.4, stored as
    // 6, and 6 + 3.6 = 9.6 shows as 10 again. A step down from 0 stores -1 and shows 2.6 as 3.
    auto ref36 = [](Record& r) { r.RefGain0 = 3.6f; };
    auto at699 = [](Record& r) { r.Gain = 699; };
    auto comp7 = [](Record& r) { r.Compression = 7; };
    // Gives the second side its own value of 5. The sub-bottom rows expect that 5 to survive an
    // edit, whereas the Display and DisplayIMP rows expect the second copy to follow the first.
    auto sides = [](Record& r) { r.Gain2 = 5; r.TVG2 = 5; r.TVGLimit2 = 5; r.Compression2 = 5; };
    // Typed numbers follow the C prefixes: 0x10 is 16, 010 is octal 8, and 08 stops at the invalid
    // octal digit and gives 0. Gains are held to 699 either way and the limit to 600 at the top;
    // TVG stops at -600. Compression drops to a multiple of 5, so 29 becomes 25. Its spin moves by
    // 5 and then drops likewise: from 7, up gives 12 and stores 10, down gives 2 and stores 0.
    const Case cases[] = {
        {K::Display, 4, Act::Type, 228, "700", 3, none, gain, 699, gain2, 699, 228, "699"},
        {K::Display, 4, Act::Type, 213, "10", 2, ref36, gain, 6, gain2, 6, 213, " 10"},
        {K::Display, 4, Act::Type, 213, "-800", 2, none, gain, -699, gain2, -699, 213, "-699"},
        {K::Display, 4, Act::Up, 229, "", 3, at699, gain, 699, nullptr, 0, 228, "699"},
        {K::Display, 4, Act::Down, 214, "", 2, ref36, gain, -1, gain2, -1, 213, "  3"},
        {K::Display, 4, Act::Type, 230, "0x10", 3, none, tvg, 16, tvg2, 16, 230, " 16"},
        {K::Display, 4, Act::Type, 215, "010", 2, none, tvg, 8, tvg2, 8, 215, "  8"},
        {K::Display, 4, Act::Type, 215, "-900", 2, none, tvg, -600, tvg2, -600, 215, "-600"},
        {K::Display, 4, Act::Type, 232, "700", 3, none, limit, 600, limit2, 600, 232, "600"},
        {K::Display, 4, Act::Type, 236, "29", 3, none, comp, 25, comp2, 25, 236, " 25"},
        {K::Display, 4, Act::Type, 222, "12", 2, none, comp, 10, comp2, 10, 222, " 10"},
        {K::Display, 4, Act::Type, 222, "31", 2, none, comp, 30, comp2, 30, 222, " 30"},
        {K::Display, 4, Act::Up, 237, "", 3, comp7, comp, 10, nullptr, 0, 236, " 10"},
        {K::Display, 4, Act::Down, 223, "", 2, comp7, comp, 0, nullptr, 0, 222, "  0"},
        {K::Display, 4, Act::Type, 234, "08", 3, none, stbd, 0, nullptr, 0, 234, "  0"},
        {K::Display, 4, Act::Type, 220, "-12", 2, none, stbd, -12, nullptr, 0, 220, "-12"},
        {K::DisplaySS, 1, Act::Type, 220, "700", 2, none, stbd, 699, nullptr, 0, 220, "699"},
        {K::DisplayIMP, 18, Act::Type, 217, "45", 2, none, limit, 45, limit2, 45, 217, " 45"},
        {K::DisplaySB, 5, Act::Type, 213, "12", 0, sides, gain, 12, gain2, 5, 213, " 12"},
        {K::DisplaySB, 5, Act::Type, 222, "17", 0, sides, comp, 15, comp2, 5, 222, " 15"},
        {K::DisplayGEO, 17, Act::Type, 215, "-40", 0, sides, tvg, -40, tvg2, 5, 215, "-40"},
        {K::DisplaySBPP, 48, Act::Type, 217, "30", 1, sides, limit, 30, limit2, 5, 217, " 30"},
        {K::DisplaySBPP, 48, Act::Type, 221, "20", 0, sides, gain, 20, gain2, 5, 221, " 20"},
        {K::DisplaySBPP, 48, Act::Up, 230, "", 0, sides, comp, 5, comp2, 5, 226, "  5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.id << " \"" << c.text << '"');
        // A new rig for each row keeps one row's edits out of the next. The record is changed
        // before the page is shown, so the page starts from the prepared values.
        PageRig r(c.type);
        r.Change(c.channel, c.before);
        auto& page = r.Show<VideoGainsPage>(c.kind, r.data.get());
        // Read after the page is open, so that a change made while loading cannot pass for the
        // effect of the action.
        const int count = r.Channel(c.channel).ChangeCount;
        Do(page, c.act, c.id, c.text);
        const Record after = r.Channel(c.channel);
        EXPECT_EQ(c.field(after), c.stored);
        // An empty std::function tests false, so rows with nullptr skip the second-side check and
        // their secondStored value is unused.
        if (c.second) {
            EXPECT_EQ(c.second(after), c.secondStored);
        }
        // A step at a limit still marks the record.
        EXPECT_GT(after.ChangeCount, count);
        EXPECT_EQ(page.GetDlgItemText(c.shownId), c.shown);
        // Values out of range are corrected quietly: the clamped number appears in the field and
        // the rig's list of boxes stays empty.
        EXPECT_TRUE(r.rig.boxes.Boxes().empty());
    }
}

// Runs five texts against three fields, each pair on a new rig. A floating-point parser such as
// strtod accepts "nan" and "inf", so they are listed beside plain words, the empty field and a
// lone sign, none of which may reach an integer setting.
TEST(VideoGainsPage, EntriesWithoutANumberChangeNothing)
{
    struct Field {
        int id;
        const char* shown;
    };
    for (const char* text : {"abc", "nan", "inf", "", "-"}) {
        for (const Field f : {Field{228, " 12"}, Field{230, " 40"}, Field{236, " 10"}}) {
            SCOPED_TRACE(testing::Message() << f.id << " \"" << text << '"');
            PageRig r(4);
            // Non-zero starting values matter here: a failed parse that stored 0 would go
            // unnoticed if the fields already held 0.
            r.Change(3, [](Record& p) {
                p.Gain = 12;
                p.TVG = 40;
                p.Compression = 10;
            });
            auto& page = r.Show<VideoGainsPage>(VideoGainsKind::Display, r.data.get());
            // Held as a copy, so the entry that follows cannot alter the values compared against.
            const Record before = r.Channel(3);
            Enter(page, f.id, text);
            const Record after = r.Channel(3);
            // A rejected entry must leave the count alone too, unlike a spin step at a limit,
            // which raises it without changing the value.
            EXPECT_EQ(after.ChangeCount, before.ChangeCount);
            EXPECT_EQ(after.Gain, 12);
            EXPECT_EQ(after.TVG, 40);
            EXPECT_EQ(after.Compression, 10);
            // The rejected text is replaced by the stored value, so the field never keeps showing
            // something the record does not hold.
            EXPECT_EQ(page.GetDlgItemText(f.id), f.shown);
            EXPECT_TRUE(r.rig.boxes.Boxes().empty());
        }
    }
}

TEST(VideoGainsPage, NormalizeButtonsRaiseTheRequests)
{
    // Expected effect of one button. gain means a normalize request and Gain set to 0, both means
    // Gain2 is zeroed as well, and tvg means a TVG request that leaves the gains alone. The same
    // id can serve different channels: 219 reaches channel 2 on Display and channel 0 on
    // DisplaySB.
    struct Case {
        VideoGainsKind kind;
        int type, id, channel;
        bool gain, both, tvg;
    };
    const Case cases[] = {
        {VideoGainsKind::Display, 4, 227, 3, true, true, false},
        {VideoGainsKind::Display, 4, 219, 2, true, true, false},
        {VideoGainsKind::DisplaySS, 1, 224, 2, false, false, true},
        {VideoGainsKind::DisplaySB, 5, 219, 0, true, false, false},
        {VideoGainsKind::DisplayGEO, 17, 224, 0, false, false, true},
        {VideoGainsKind::DisplaySBPP, 48, 220, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PageRig r(c.type);
        // Starting both gains at 9 makes a reset to 0 visible, and shows Gain2 staying at 9 on the
        // sub-bottom pages.
        r.Change(c.channel, [](Record& p) {
            p.Gain = 9;
            p.Gain2 = 9;
        });
        auto& page = r.Show<VideoGainsPage>(c.kind, r.data.get());
        DialogDriver(page).Click(c.id);
        const Record after = r.Channel(c.channel);
        EXPECT_EQ(after.NormalizeRequests, c.gain ? 1 : 0);
        EXPECT_EQ(after.TvgRequests, c.tvg ? 1 : 0);
        EXPECT_EQ(after.Gain, c.gain ? 0 : 9);
        EXPECT_EQ(after.Gain2, c.both ? 0 : 9);
    }
}

TEST(VideoGainsPage, LiveChangesShowAtTheNextRefreshAndAutoFlagsGreyTheFields)
{
    PageRig r(4);
    auto& page = r.Show<VideoGainsPage>(VideoGainsKind::Display, r.data.get());
    // Made after the page is open, so the new values can reach the fields only through the refresh
    // below.
    r.Change(2, [](Record& p) {
        p.RefGain0 = 3.6f;
        p.Gain = 6;
        p.GainOffset = 2;
        p.RefGain1 = 1.5f;
        p.GainOffset2 = 4;
        p.AutoNormalizeOn = 1;
    });
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(213), " 10");
    // Each total adds a reference gain, the shared Gain and that side's offset: 3.6 + 6 + 2 = 11.6
    // here, and 1.5 + 6 + 4 = 11.5 in the next field.
    EXPECT_EQ(page.GetDlgItemText(1083), "  11.6 ");
    EXPECT_EQ(page.GetDlgItemText(1084), "  11.5 ");
    EXPECT_FALSE(page.GetDlgItem(213).IsWindowEnabled());
    EXPECT_TRUE(page.GetDlgItem(215).IsWindowEnabled());
    // The spin still steps the gain while the field is grey.
    DialogDriver(page).ClickSpin(214, true);
    // The spin moves the stored 6 to 7; it does not start from the 10 shown in the field, which
    // includes the reference gain.
    EXPECT_EQ(r.Channel(2).Gain, 7);
    // Swapping both flags in one change checks that greying is undone as well as applied, and that
    // each flag governs its own field.
    r.Change(2, [](Record& p) { p.AutoNormalizeOn = 0; p.AutoTvgOn = 1; });
    page.RefreshIfChanged();
    EXPECT_TRUE(page.GetDlgItem(213).IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(215).IsWindowEnabled());
}

TEST(VideoGainsPage, APageOpenedLaterShowsWhatChangedMeanwhile)
{
    PageRig r(48);
    // The gains page stays behind an unopened tab while its record moves.
    r.other.reset(new proppageHeave(r.data.get()));
    // Added first, this page is the one Create opens, which leaves the gains page without a window
    // until its tab is chosen.
    r.sheet.AddPage(static_cast<platform::ui::PropertyPage*>(r.other.get()));
    auto* gains = new VideoGainsPage(VideoGainsKind::DisplaySBPP, r.data.get());
    // The rig takes ownership here; the raw pointer stays usable for as long as the rig holds the
    // page.
    r.page.reset(gains);
    r.sheet.AddPage(gains);
    r.sheet.Create();
    EXPECT_FALSE(gains->HasWindow());
    r.Change(1, [](Record& p) { p.TVG = 33; });
    // Activating the tab has to come before the text is read, since the field does not exist until
    // the page has a window.
    r.sheet.SetActivePage(gains);
    gains->RefreshIfChanged();
    EXPECT_EQ(gains->GetDlgItemText(215), " 33");
}

TEST(HeavePage, ChoicesReachBothSubBottomChannels)
{
    // The expected source and time constant after one action. Both channels start with source 7,
    // which none of the three radio buttons stores, so an untouched source can be told from a
    // chosen one.
    struct Case {
        Act act;
        int id;
        const char* text;
        int source, timeConst;
    };
    // The radio ids do not follow the stored codes: 1001 stores 2 and 1002 stores 1. The time
    // constant is held to 0 through 99, so 150 becomes 99.
    const Case cases[] = {
        {Act::Type, 1001, "", 2, 10},  // a click
        {Act::Type, 1002, "", 1, 10},  {Act::Type, 1000, "", 0, 10},  {Act::Type, 227, "150", 7, 99},
        {Act::Type, 227, "0", 7, 0},   {Act::Type, 227, "abc", 7, 10}, {Act::Up, 228, "", 7, 11},
        {Act::Down, 228, "", 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.text);
        PageRig r(48);
        r.Change(0, [](Record& p) { p.HeaveSource = 7; p.HeaveTimeConst = 10; });
        // The channels start with different time constants, 10 and 40, to show which one the page
        // works from. A spin up gives 11 in both, so channel 1 takes the result computed from
        // channel 0.
        r.Change(1, [](Record& p) { p.HeaveSource = 7; p.HeaveTimeConst = 40; });
        auto& page = r.Show<proppageHeave>(r.data.get());
        if (c.id >= 1000)
            DialogDriver(page).Click(c.id);
        else
            Do(page, c.act, c.id, c.text);
        for (int channel : {0, 1}) {
            EXPECT_EQ(r.Channel(channel).HeaveSource, c.source) << channel;
            // A radio click or a rejected text writes no time constant, so channel 1 keeps its own
            // 40 instead of taking channel 0's value.
            const bool untouched = c.id >= 1000 || std::string(c.text) == "abc";
            EXPECT_EQ(r.Channel(channel).HeaveTimeConst, untouched && channel == 1 ? 40 : c.timeConst) << channel;
        }
    }
    // An unknown source shows as "Off" and stays in the record; the boxes set
    // their own displays.
    PageRig r(48);
    r.Change(0, [](Record& p) { p.HeaveSource = 5; });
    auto& page = r.Show<proppageHeave>(r.data.get());
    EXPECT_EQ(page.GetRadioIndex(1000), 0);
    EXPECT_EQ(r.Channel(0).HeaveSource, 5);
    r.data->absoluteDepthDisplaySB = 0;
    r.data->absoluteDepthDisplaySBC1 = 0;
    // Brings the check boxes in line with the zeros just stored, so that the clicks below turn
    // them on.
    page.RefreshIfChanged();
    DialogDriver(page).Click(1220);
    EXPECT_EQ(r.data->absoluteDepthDisplaySBC1, 1);
    EXPECT_EQ(r.data->absoluteDepthDisplaySB, 0);
    DialogDriver(page).Click(1219);
    EXPECT_EQ(r.data->absoluteDepthDisplaySB, 1);
    r.data->absoluteDepthDisplaySBC1 = 0;  // changed elsewhere
    page.RefreshIfChanged();
    EXPECT_EQ(page.IsDlgButtonChecked(1220), 0);
}

TEST(GridsPage, IntervalsChecksAndUnitsReachTheDisplayData)
{
    using I = std::int32_t CSubBottomData::*;
    using B = std::uint8_t CSubBottomData::*;
    // One interval edit. field is a member pointer, which lets a single loop check different
    // settings, and stamped tells whether the edit must set settingsTimeStamp.
    struct Case {
        GridsKind kind;
        int type;
        Act act;
        int id;
        const char* text;
        I field;
        int before, after;
        bool stamped;
    };
    using D = CSubBottomData;
    // Spins move by 25 and drop to a multiple of 25: 60 up is 85 and stores 75, 60 down is 35 and
    // stores 25. They stop at 25 and 500. Typed values are not rounded this way, so 8 and 120
    // stay, and their lower limit is 1.
    const Case cases[] = {
        {GridsKind::Motif, 4, Act::Up, 260, "", &D::horizontalGridHigh, 60, 75, true},
        {GridsKind::Motif, 4, Act::Down, 260, "", &D::horizontalGridHigh, 60, 25, true},
        {GridsKind::Motif, 4, Act::Down, 252, "", &D::horizontalGridLow, 25, 25, true},
        {GridsKind::Motif, 4, Act::Up, 262, "", &D::verticalGridHigh, 490, 500, true},
        {GridsKind::Motif, 4, Act::Type, 259, "0", &D::horizontalGridHigh, 60, 1, true},
        {GridsKind::Motif, 4, Act::Type, 249, "700", &D::verticalGridLow, 60, 500, true},
        {GridsKind::Motif, 4, Act::Type, 251, "010", &D::horizontalGridLow, 60, 8, true},
        {GridsKind::Motif, 4, Act::Type, 251, "abc", &D::horizontalGridLow, 60, 60, false},
        {GridsKind::MotifSS, 1, Act::Type, 249, "120", &D::verticalGridLow, 60, 120, true},
        {GridsKind::MotifSB, 5, Act::Up, 250, "", &D::verticalGridSB, 60, 75, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " \"" << c.text << '"');
        // Declared before the rig, so it is destroyed after it and the test clock covers the
        // page's whole life.
        platform::clock::ScopedTestClock clock;
        PageRig r(c.type);
        r.data.get()->*c.field = c.before;
        auto& page = r.Show<GridsPage>(c.kind, r.data.get());
        // Cleared once the page is open, so a non-zero stamp afterwards comes from the action.
        r.data->settingsTimeStamp = 0;
        Do(page, c.act, c.id, c.text);
        EXPECT_EQ(r.data.get()->*c.field, c.after);
        EXPECT_EQ(r.data->settingsTimeStamp != 0, c.stamped);
        // On these pages the spin's id is one above its edit's: spin 260 is read back through edit
        // 259.
        const int edit = c.act == Act::Type ? c.id : c.id - 1;
        EXPECT_EQ(page.GetDlgItemText(edit), FormatWhole("%3i", c.after));
        EXPECT_TRUE(r.rig.boxes.Boxes().empty());
    }
    struct Check {
        GridsKind kind;
        int type, id;
        B field;
    };
    // Two clicks per box cover both directions, 0 to 1 and back to 0.
    for (const Check c : {Check{GridsKind::Motif, 4, 257, &D::horizontalGridOnHigh},
                          Check{GridsKind::Motif, 4, 248, &D::verticalGridOnLow},
                          Check{GridsKind::MotifSB, 48, 247, &D::horizontalGridOnSB}}) {
        platform::clock::ScopedTestClock clock;
        PageRig r(c.type);
        auto& page = r.Show<GridsPage>(c.kind, r.data.get());
        r.data->settingsTimeStamp = 0;
        DialogDriver(page).Click(c.id);
        EXPECT_EQ(r.data.get()->*c.field, 1) << c.id;
        EXPECT_NE(r.data->settingsTimeStamp, 0u) << c.id;
        DialogDriver(page).Click(c.id);
        EXPECT_EQ(r.data.get()->*c.field, 0) << c.id;
    }
}

TEST(GridsPage, UnitsLabelsFollowTheChoiceAndTheSlantRange)
{
    platform::clock::ScopedTestClock clock;
    PageRig r(4);
    r.data->slantRangeLow = 1;
    r.data->UserUnitsLow = 1;  // time with slant range: loads as metres
    auto& page = r.Show<GridsPage>(GridsKind::Motif, r.data.get());
    // Opening the page corrects the stored unit itself, not just the selected button.
    EXPECT_EQ(r.data->UserUnitsLow, 0);
    EXPECT_EQ(page.GetRadioIndex(253), 0);
    r.data->settingsTimeStamp = 0;
    DialogDriver d(page);
    d.Click(264);  // High "Milliseconds"
    EXPECT_EQ(r.data->UserUnitsHigh, 1);
    // One time choice sets two labels in different units, seconds on 1225 and milliseconds on
    // 1227. The Low side uses 1226 and 1228 in the same way.
    EXPECT_EQ(page.GetDlgItemText(1225), "seconds:");
    EXPECT_EQ(page.GetDlgItemText(1227), "ms:");
    EXPECT_EQ(r.data->settingsTimeStamp, 0u);  // units do not stamp
    d.Click(254);  // Low "Milliseconds" with slant range on
    EXPECT_EQ(page.GetDlgItemText(1228), "meters:");
    d.Click(255);  // Low "Yards"
    EXPECT_EQ(r.data->UserUnitsLow, 4);
    EXPECT_EQ(page.GetDlgItemText(1226), "yards:");
    // The slant range switched off elsewhere: the refresh notices and the
    // "Milliseconds" button follows.
    r.data->slantRangeHigh = 1;
    page.RefreshIfChanged();
    // Both slant range flags are now 1, High from the line above and Low from the start of the
    // test, so both buttons are grey.
    EXPECT_FALSE(page.GetDlgItem(264).IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(254).IsWindowEnabled());

    // The sub-bottom page never fills its labels; a stored code 3 selects
    // "Yards" and leaves them as they are.
    PageRig sb(5);
    sb.data->UserUnitsSB = 3;
    auto& sbPage = sb.Show<GridsPage>(GridsKind::MotifSB, sb.data.get());
    EXPECT_EQ(sbPage.GetRadioIndex(253), 3);
    DialogDriver(sbPage).Click(257);  // "Feet"
    EXPECT_EQ(sb.data->UserUnitsSB, 2);
    EXPECT_EQ(sbPage.GetDlgItemText(1227), "");
}

}  // namespace
}  // namespace nerivade::test
