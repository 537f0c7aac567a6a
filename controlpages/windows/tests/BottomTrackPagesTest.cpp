// The "Bottom Track" and "Ice Track" pages driven by control id from tables:
// typed values and spins reaching the tracker fields of the page's display
// channel with a tracker restart, the source and frequency choices, values
// changed elsewhere showing at the next refresh, and the bathymetric grey-out.

#include <gtest/gtest.h>

#include <string>

#include "controlpages/windows/BottomTrackPages.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using Record = DisplayProcessingParameters;
using K = BottomTrackKind;

// A page rig whose track settings are loaded, with every tracker restart
// already taken by the display processing.
struct BottomRig : PageRig {
    // Builds a rig for one system type, with the track source and frequency the page will find
    // when it opens.
    BottomRig(int type, int source = 0, int frequency = 0) : PageRig(type)
    {
        // The result is dropped. The call is there for the loading named above, so keep it ahead
        // of the two writes.
        host.general.GetTrackSource();
        host.general.SetTrackSource(source);
        host.general.SetTrackFrequency(frequency);
        // A restart flag left at 1 here would look like one raised by the page under test.
        for (int channel = 0; channel < 4; ++channel)
            Change(channel, [](Record& p) { p.TrackReset = 0; });
    }
    // This hides the base's template of the same name, so the call inside has to be qualified with
    // PageRig.
    BottomTrackPage& Show(K kind) { return PageRig::Show<BottomTrackPage>(kind, data.get(), &rig.sonar.sonar); }
};

enum class Act { Type, Up, Down };
// Unscoped, so that the table rows can use the bare names.
enum Field { Threshold, Range, Holdoff };

float FieldOf(const Record& r, Field f)
{
    // Holdoff is an integer. The cast lets one float column serve all three fields, and whole
    // numbers as small as 6000 stay exact in a float.
    return f == Threshold ? r.TrackThreshold : f == Range ? r.TrackRange : static_cast<float>(r.Holdoff);
}

// Each row seeds one field, opens the page, does one action, then checks the record, the text
// shown and the restart flags.
TEST(BottomTrackPage, FieldsAndSpinsReachThePagesChannelAndRestartTheTracker)
{
    // For Type, id is the edit box; for Up and Down it is the spin, whose id is one above its edit
    // box. The channel is where the change must land for that type, source and frequency.
    struct Case {
        K kind;
        int type;
        int source, frequency;
        Act act;
        int id;
        const char* text;
        float before;
        int channel;
        Field field;
        float stored;
        bool restarted;
        const char* shown;
    };
    // Typed values are cut to the limit: 150 is stored as 100 and 7000 as 6000. An accepted entry
    // restarts the tracker even if nothing changes, as with 42 over 42 or a spin up at 6000. Text
    // that is no finite number, "abc" or "inf", keeps the old 12 and restarts nothing. Threshold
    // and range show padded to three characters, holdoff to four.
    const Case cases[] = {
        {K::MP, 1, 0, 0, Act::Type, 239, "150", 0, 2, Threshold, 100, true, "100"},
        {K::MP, 1, 0, 0, Act::Type, 239, "42", 0, 2, Threshold, 42, true, " 42"},
        {K::MP, 1, 0, 0, Act::Type, 239, "42", 42, 2, Threshold, 42, true, " 42"},
        {K::MP, 1, 0, 0, Act::Type, 247, "7000", 0, 2, Holdoff, 6000, true, "6000"},
        {K::MP, 1, 0, 0, Act::Up, 248, "", 6000, 2, Holdoff, 6000, true, "6000"},
        {K::MP, 1, 0, 0, Act::Down, 244, "", 0, 2, Range, 0, true, "  0"},
        {K::MP, 1, 0, 0, Act::Up, 240, "", 99.6f, 2, Threshold, 100, true, "100"},
        {K::MP, 1, 0, 0, Act::Type, 243, "abc", 12, 2, Range, 12, false, " 12"},
        {K::MP, 1, 0, 0, Act::Type, 243, "inf", 12, 2, Range, 12, false, " 12"},
        {K::MP, 41, 0, 0, Act::Type, 243, "250", 0, 3, Range, 250, true, "250"},
        {K::IMP, 18, 0, 0, Act::Type, 243, "300", 0, 2, Range, 300, true, "300"},
        {K::Zov, 5, 0, 0, Act::Type, 247, "20", 0, 0, Holdoff, 20, true, "  20"},
        {K::SS, 4, 0, 1, Act::Type, 239, "30", 0, 3, Threshold, 30, true, " 30"},
        {K::SS, 4, 0, 0, Act::Type, 239, "30", 0, 2, Threshold, 30, true, " 30"},
        {K::SBPP, 48, 1, 0, Act::Type, 247, "15", 0, 1, Holdoff, 15, true, "  15"},
        {K::SBPP, 48, 0, 0, Act::Down, 248, "", 15, 0, Holdoff, 14, true, "  14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.id) + " " + c.text);
        BottomRig r(c.type, c.source, c.frequency);
        // The seed goes in before the page is shown, so the page opens with it.
        r.Change(c.channel, [&](Record& p) {
            if (c.field == Threshold)
                p.TrackThreshold = c.before;
            else if (c.field == Range)
                p.TrackRange = c.before;
            else
                p.Holdoff = static_cast<int>(c.before);
            p.TrackReset = 0;
        });
        auto& page = r.Show(c.kind);
        if (c.act == Act::Type)
            Enter(page, c.id, c.text);
        else
            DialogDriver(page).ClickSpin(c.id, c.act == Act::Up);
        EXPECT_FLOAT_EQ(FieldOf(r.Channel(c.channel), c.field), c.stored);
        // After a spin the text is read from the edit box beside it: a click on 248 is checked in
        // 247.
        EXPECT_EQ(page.GetDlgItemText(c.act == Act::Type ? c.id : c.id - 1), c.shown);
        // The other channels are checked too, so a restart that reaches a wrong channel fails the
        // row. With restarted false, every flag must still be 0.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(r.Channel(channel).TrackReset, channel == c.channel && c.restarted ? 1 : 0) << channel;
        // Rejected text must not raise a message box either.
        EXPECT_TRUE(r.rig.boxes.Boxes().empty());
    }
}

TEST(BottomTrackPage, IndicatorAndValuesChangedElsewhere)
{
    BottomRig r(1);
    auto& page = r.Show(K::MP);
    DialogDriver(page).ClickSpin(242, false);
    EXPECT_EQ(r.data->bottomIndicatorOffset, 0);
    // The indicator offset stops at 500, so 600 is cut, and the box shows the stored value rather
    // than the typed one.
    Enter(page, 241, "600");
    EXPECT_EQ(r.data->bottomIndicatorOffset, 500);
    EXPECT_EQ(page.GetDlgItemText(241), "500");
    DialogDriver(page).Click(238);
    EXPECT_EQ(r.data->bottomIndicator, 1);
    DialogDriver(page).Click(1091);
    EXPECT_EQ(r.host.general.GetTrackSource(), 1);

    // A threshold set elsewhere shows rounded and stays exact in the record.
    r.Change(2, [](Record& p) { p.TrackThreshold = 99.6f; p.TrackEnable = 1; });
    r.data->bottomIndicatorOffset = 7;
    r.host.general.SetTrackSource(0);
    // One refresh has to pick up changes from three places: the channel record, the page's data
    // and the general settings.
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(239), "100");
    EXPECT_FLOAT_EQ(r.Channel(2).TrackThreshold, 99.6f);
    EXPECT_EQ(page.GetDlgItemText(241), "  7");
    EXPECT_EQ(page.IsDlgButtonChecked(237), 1);
    EXPECT_EQ(page.IsDlgButtonChecked(1090), 1);
}

TEST(BottomTrackPage, SideScanTrackBottomSwitchesBothFrequencies)
{
    // Frequency 1 selects channel 3 and frequency 0 channel 2. The different holdoffs, 33 and 11,
    // tell which channel the page is showing.
    BottomRig r(4, 0, 1);
    r.Change(2, [](Record& p) { p.Holdoff = 11; });
    r.Change(3, [](Record& p) { p.Holdoff = 33; });
    auto& page = r.Show(K::SS);
    EXPECT_EQ(page.GetDlgItemText(247), "  33");
    // The page shows channel 3 only, yet this click must enable and restart channel 2 as well.
    DialogDriver(page).Click(237);
    EXPECT_EQ(r.Channel(2).TrackEnable, 1);
    EXPECT_EQ(r.Channel(3).TrackEnable, 1);
    EXPECT_EQ(r.Channel(2).TrackReset, 1);
    EXPECT_EQ(r.Channel(3).TrackReset, 1);
    DialogDriver(page).Click(1093);  // "Low"
    EXPECT_EQ(r.host.general.GetTrackFrequency(), 0);
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(247), "  11");
    DialogDriver(page).Click(1092);  // "High"
    EXPECT_EQ(r.host.general.GetTrackFrequency(), 1);
}

TEST(BottomTrackPage, SubBottomSourceCarriesTheTrackerOver)
{
    BottomRig r(48, 0);
    r.Change(0, [](Record& p) { p.TrackEnable = 1; });
    auto& page = r.Show(K::SBPP);
    EXPECT_EQ(page.IsDlgButtonChecked(1669), 1);  // "Primary"
    // Changing the source moves the enable flag from channel 0 to channel 1, so just one of them
    // tracks. The channel left behind is restarted too.
    DialogDriver(page).Click(1670);                   // "Alternate"
    EXPECT_EQ(r.host.general.GetTrackSource(), 1);
    EXPECT_EQ(r.Channel(1).TrackEnable, 1);
    EXPECT_EQ(r.Channel(0).TrackEnable, 0);
    EXPECT_EQ(r.Channel(0).TrackReset, 1);
    DialogDriver(page).Click(1669);
    EXPECT_EQ(r.host.general.GetTrackSource(), 0);
    EXPECT_EQ(r.Channel(0).TrackEnable, 1);
    EXPECT_EQ(r.Channel(1).TrackEnable, 0);
    // "TrackBottom" switches the selected channel and the other one off.
    r.Change(1, [](Record& p) { p.TrackEnable = 1; });
    // Both channels are on now, a state the source clicks above do not leave. The refresh comes
    // before the click, which then clears both.
    page.RefreshIfChanged();
    DialogDriver(page).Click(237);
    EXPECT_EQ(r.Channel(0).TrackEnable, 0);
    EXPECT_EQ(r.Channel(1).TrackEnable, 0);
}

TEST(BottomTrackPage, BathymetricProcessingGreysThePage)
{
    BottomRig r(41);
    r.rig.Change(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
    auto& page = r.Show(K::MP);
    // The rig was given frequency 0; with the type 41 page open it reads 1.
    EXPECT_EQ(r.host.general.GetTrackFrequency(), 1);
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(1610), BottomTrackPage::kSidescanOnly);
    EXPECT_TRUE(page.GetDlgItem(237).IsWindowEnabled());
    r.rig.Change(1, [](SubsystemSettings& s) { s.SonarOn = 1; });
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(1610), BottomTrackPage::kBathymetric);
    // The list holds the edit boxes and their spins as well as the buttons, so no way to change a
    // value stays open.
    for (int id : {237, 238, 1090, 1091, 239, 240, 241, 242, 243, 244, 247, 248})
        EXPECT_FALSE(page.GetDlgItem(id).IsWindowEnabled()) << id;
    // Greying must be undone by a later refresh, without reopening the page.
    r.rig.Change(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(1610), BottomTrackPage::kSidescanOnly);
    EXPECT_TRUE(page.GetDlgItem(248).IsWindowEnabled());
}

TEST(BottomTrackPage, ZovHidesTheSourceChoice)
{
    BottomRig r(5);
    auto& page = r.Show(K::Zov);
    // A control counts as visible only while its parent windows are. Without this the check on 237
    // would fail, and the hidden ones would pass for the wrong reason.
    r.sheet.ShowWindow(platform::ui::SW_SHOW);
    EXPECT_TRUE(page.GetDlgItem(237).IsWindowVisible());
    for (int id : {1650, 1090, 1091})
        EXPECT_FALSE(page.GetDlgItem(id).IsWindowVisible()) << id;
    DialogDriver(page).Click(237);
    EXPECT_EQ(r.Channel(0).TrackEnable, 1);
}

// Checks no values: it saves one picture of each page kind, with the fields filled in.
TEST(StripGallery, BottomTrackPages)
{
    const std::filesystem::path shots(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    struct Shot {
        K kind;
        int type;
        const char* name;
    };
    for (const Shot s : {Shot{K::MP, 41, "proppageBottomMP"}, Shot{K::SS, 4, "proppageBottomSS"},
                         Shot{K::SBPP, 48, "proppageBottomSBPP"}, Shot{K::IMP, 18, "proppageBottomIMP"},
                         Shot{K::Zov, 5, "proppageBottomZov"}}) {
        BottomRig r(s.type, 1, 1);
        for (int channel = 0; channel < 4; ++channel)
            r.Change(channel, [](Record& p) {
                p.TrackEnable = 1;
                p.TrackThreshold = 35;
                p.TrackRange = 120;
                p.Holdoff = 4;
            });
        r.data->bottomIndicator = 1;
        r.data->bottomIndicatorOffset = 12;
        // With this sonar on, the type 41 page would be pictured greyed out.
        r.rig.Change(1, [](SubsystemSettings& p) { p.SonarOn = 0; });
        r.Show(s.kind);
        SavePageShot(*r.page, shots, s.name);
    }
}

}  // namespace
}  // namespace nerivade::test
