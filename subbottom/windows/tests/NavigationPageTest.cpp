// "Navigation": the kilometre-post input reopens or stops as its row
// changes, typed values clamp, the file settings and layer are stored, and
// "Show Nav" and "Show Raw" fill the list, "Show Nav" with the counts of the
// sentences the navigation manager took.
#include "platform/ui/DialogDriver.h"
#include "subbottom/NavigationManager.h"
#include "subbottom/windows/SetupNav.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;

// Puts the three kilometre-post fields into the settings in one change. It is called before the
// page is made, so the page opens with the input in that state.
void SetKp(PageStand& stand, int enabled, int port, int baud)
{
    stand.general.Change([=](GeneralSettingsFields& f) {
        f.serialKPPortEnabled = enabled;
        f.serialKPPort = port;
        f.serialKPBaud = baud;
        return true;
    });
}

TEST(NavigationPage, TheKpInputStopsAndReopensAsItsRowChanges)
{
    PageStand stand;
    SetKp(stand, 1, 2, 4800);
    SetupNav page(stand.services);
    ShownAlone shown(page);
    DialogDriver driver(page);

    driver.Click(SetupNav::IdKpEnable);
    // kpCalls collects what the page asks of the input, in order, and is not cleared between
    // steps, so later checks list the earlier calls too.
    EXPECT_EQ(stand.kpCalls, std::vector<std::string>{"stop"});
    EXPECT_EQ(stand.general.Get().serialKPPortEnabled, 0);

    // A port typed while the input is off is not kept, nor acted on.
    driver.Retype(SetupNav::IdKpPort, "5");
    // Typed text is taken when the focus leaves the box, so moving to another control is part of
    // each edit.
    driver.Focus(SetupNav::IdBias);
    EXPECT_EQ(stand.general.Get().serialKPPort, 2);
    EXPECT_EQ(stand.kpCalls.size(), 1u);
    page.DoIO(1);

    driver.Click(SetupNav::IdKpEnable);
    EXPECT_EQ(stand.kpCalls, (std::vector<std::string>{"stop", "reopen"}));
    EXPECT_EQ(stand.general.Get().serialKPPortEnabled, 1);
    // Switching on uses the stored port 2; the 5 typed while the input was off has left no trace.
    EXPECT_EQ(stand.general.Get().serialKPPort, 2);

    driver.Retype(SetupNav::IdKpBaud, "9600");
    driver.Focus(SetupNav::IdBias);
    EXPECT_EQ(stand.general.Get().serialKPBaud, 9600);
    // With the input on, a new baud rate reopens it once, and the port change below does so once
    // more, making four calls.
    EXPECT_EQ(stand.kpCalls, (std::vector<std::string>{"stop", "reopen", "reopen"}));

    driver.Retype(SetupNav::IdKpPort, "7");
    driver.Focus(SetupNav::IdBias);
    EXPECT_EQ(stand.general.Get().serialKPPort, 7);
    EXPECT_EQ(stand.kpCalls.size(), 4u);
}

TEST(NavigationPage, TypedValuesClampAndFileSettingsAreStored)
{
    PageStand stand;
    SetupNav page(stand.services);
    ShownAlone shown(page);
    // Rows run in order: the text "fast" is refused and leaves the 300 that the row before it
    // clamped to. Starboard takes a negative value, so -12 stays.
    RunTypedCases(stand, page, SetupNav::IdBaud2,
                  {{SetupNav::IdPort0, "0", "1"}, {SetupNav::IdBaud1, "100", "300"},
                   {SetupNav::IdBaud1, "fast", "300"}, {SetupNav::IdBias, "20000", "10000"},
                   {SetupNav::IdBack, "40000", "32000"}, {SetupNav::IdStarboard, "-12", "-12"},
                   {SetupNav::IdTrackFile, "survey", "survey"}});
    DialogDriver driver(page);
    driver.Click(SetupNav::IdTrackFileOn);
    driver.ChooseComboItem(SetupNav::IdLayer, 2);
    const NavigationBlock b = stand.navigation.GetBlock();
    EXPECT_EQ(b.inputs[0].Port, 1);
    EXPECT_EQ(b.inputs[1].Baud, 300);
    EXPECT_EQ(b.TSBias, 10000);
    EXPECT_EQ(stand.general.Get().NMEAantennaeR, 32000);
    EXPECT_EQ(stand.general.Get().NMEAantennaeO, -12);
    NavigationFiles f;
    stand.navigation.GetFiles(f);
    EXPECT_EQ(f.NavFile, "survey");
    EXPECT_EQ(f.Flags & 1, 1);
    // The layer is stored counting from 1: choice 2, the third in the list, gives 3.
    EXPECT_EQ(f.BottomLayer, 3);
    stand.navigationStatus = "[Bytes=5 OF=0] ";
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(SetupNav::IdStatus), "[Bytes=5 OF=0] ");
}

TEST(NavigationPage, ShowNavAndShowRawFillTheList)
{
    // Builds the lines from given counts, without a page. The last argument chooses the position
    // sentence: 0 for GXY, 1 for GLL, 2 for GGU. Another number such as 7 gives no position line,
    // so three remain.
    const std::vector<std::string> lines = SetupNav::NavigationLines({}, {2, "MARK", 1, 0, 0, 3, 4}, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "EVT(2): MARK");
    // rfind with position 0 looks at the start of the text alone, so 0 means that the line begins
    // with this.
    EXPECT_EQ(lines[1].rfind("GLL(1): 0:0:0.000000 LAT 0 0.000000 N LON 0 0.000000 E", 0), 0u);
    EXPECT_EQ(lines[2].rfind("ZDA(3): ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("VTG(4): Deg(True:", 0), 0u);
    EXPECT_EQ(SetupNav::NavigationLines({}, {}, 0)[1].rfind("GXY(0): ", 0), 0u);
    EXPECT_EQ(SetupNav::NavigationLines({}, {}, 2)[1].rfind("GGU(0): ", 0), 0u);
    EXPECT_EQ(SetupNav::NavigationLines({}, {}, 7).size(), 3u);

    PageStand stand;
    NavigationManager manager;
    stand.services.navigationManager = &manager;
    // This sentence has no line end, which the counting test below expects to go uncounted. The
    // raw list must show it all the same.
    manager.Dispatch("$GPVTG,54.7,T,34.4,M,005.5,N,010.2,K*48", 1000);
    SetupNav page(stand.services);
    ShownAlone shown(page);
    DialogDriver(page).Click(SetupNav::IdShowRaw);
    ComboBoxCtrl box = page.GetComboBox(SetupNav::IdLines);
    bool found = false;
    for (int i = 0; i < box.GetCount(); ++i)
        found = found || box.GetLBText(i).find("GPVTG") != std::string::npos;
    EXPECT_TRUE(found);
    DialogDriver(page).Click(SetupNav::IdShowNav);
    // Exactly four lines, so "Show Nav" replaces the raw sentences and does not add to them.
    EXPECT_EQ(box.GetCount(), 4);
}

TEST(NavigationPage, ShowNavCountsTheSentencesTheManagerTook)
{
    using C = NavigationCounts;
    // Sentences with the counter they must raise. GGA counts as a position together with GLL, and
    // the two letters before the sentence name may differ, as $INGGA shows.
    const struct {
        const char* line;
        int C::*counted; // null: not one of the counted kinds, or refused
    } cases[] = {
        {"$GPGLL,4916.45,N,12311.12,W,225444,A\r\n", &C::gll},
        {"$INGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", &C::gll},
        {"$GPZDA,201530.00,04,07,2002,00,00\r\n", &C::zda},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K\r\n", &C::vtg},
        {"$GPGXY,512345.5,E,2143210.2,N,101010\r\n", &C::gxy},
        {"$GPGGU,512345.5,E,6543210.2,N\r\n", &C::ggu},
        {"$GPEVT,A,Line start\r\n", &C::events},
        {"$GPEVT,B,Turn\r\n", &C::events},
        {"$GPHDT,123.4,T\r\n", nullptr},
        {"$GPZDA,201530.00,04,07,2002,00,00*00\r\n", nullptr}, // bad checksum
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", nullptr},     // no line end
        {"$GPGXY,east,E,north,N\r\n", nullptr},
    };
    PageStand stand;
    NavigationManager manager;
    // The six counters are compared around each sentence, so one that raises a wrong counter, or
    // two at once, fails as well.
    const std::vector<int C::*> all{&C::events, &C::gll, &C::ggu, &C::gxy, &C::zda, &C::vtg};
    for (const auto& c : cases) {
        const C before = manager.GetCounts();
        manager.Dispatch(c.line, 1000);
        const C after = manager.GetCounts();
        for (int C::*field : all)
            EXPECT_EQ(after.*field, before.*field + (field == c.counted ? 1 : 0)) << c.line;
    }
    EXPECT_EQ(manager.GetCounts().eventText, "Turn");

    // The page's own hook reads the manager.
    stand.services.navigationManager = &manager;
    // Clears the stand's own hook, so that WithProgramDefaults has to supply the program's one,
    // which reads the manager set above.
    stand.services.navigationCounts = {};
    SetupNav page(WithProgramDefaults(stand.services));
    ShownAlone shown(page);
    ComboBoxCtrl box = page.GetComboBox(SetupNav::IdLines);
    const struct {
        int units;
        const char* position;
    } shownCases[] = {{0, "GXY(1): "}, {1, "GLL(2): "}, {2, "GGU(1): "}};
    // Expected counts follow from the table: two GLL (one of them a GGA), one GGU, and one GXY
    // because the one with words for numbers was refused. The units are changed in the settings,
    // and the next click must pick them up without the page being made anew.
    for (const auto& u : shownCases) {
        NavigationBlock block = stand.navigation.GetBlock();
        block.XYORLatLong = u.units;
        stand.navigation.SetBlock(block);
        DialogDriver(page).Click(SetupNav::IdShowNav);
        ASSERT_EQ(box.GetCount(), 4) << u.units;
        EXPECT_EQ(box.GetLBText(0), "EVT(2): Turn");
        EXPECT_EQ(box.GetLBText(1).rfind(u.position, 0), 0u) << box.GetLBText(1);
        EXPECT_EQ(box.GetLBText(2).rfind("ZDA(1): ", 0), 0u) << box.GetLBText(2);
        EXPECT_EQ(box.GetLBText(3).rfind("VTG(1): ", 0), 0u) << box.GetLBText(3);
    }
}

} // namespace
} // namespace subbottom::test
