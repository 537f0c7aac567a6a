// The display tabs and the display advanced dialog on a display store of
// the test's own: every step, click and typed value lands in the live
// record (and the cache size in the displays manager).
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/pages/CfgDisplay.h"
#include "core/windows/pages/EnterFlags.h"
#include "vantu/windows/pages/SetupDisplay.h"

#include "core/windows/pages/tests/ScriptedChooser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace vantu::test {
namespace {

using namespace platform::ui;

// A document with one cache per display, as the waterfall's.
class CacheDocument : public DisplayDocument {
public:
    // The line's own display number picks the cache and is not checked, so it must lie in 0 to
    // RecordCount - 1.
    void AddLine(const SonarDataCacheElement& line) override { caches[std::size_t(line.display)].Add(line); }
    void UpdateAllViews() override {}
    int CacheSlots(int display) const override { return caches[std::size_t(display)].GetSize(); }
    // Counts calls rather than changes of size, so a resize to the present size also raises the
    // count.
    void ResizeCache(int display, int size) override
    {
        caches[std::size_t(display)].Resize(size);
        ++resizes;
    }
    SonarDataCache* GetDisplayCache(int display) override { return &caches[std::size_t(display)]; }
    std::array<SonarDataCache, DisplayParameterStore::RecordCount> caches;
    int resizes = 0;
};

// Where the gallery's screenshots go.
std::string GalleryPath(const std::string& name)
{
    // The folder hangs off the working directory of the test run. Creating it again when it exists
    // is no error, so each screenshot can ask for it.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    return (folder / ("vantu-" + name + ".png")).string();
}

// Puts one display page, display 3 by default, on a shown sheet over a store, a displays manager
// and a document that belong to the fixture. The page is declared last and so is destroyed first,
// while the objects its services point to still exist.
class DisplayPageTest : public ::testing::Test {
protected:
    explicit DisplayPageTest(int index = 3)
    {
        displays.SetDocument(0, &document);
        // Hands the key hook the fixture's own flags, so an Enter in one test leaves nothing armed
        // for the next.
        hook = HookEnterFlags(pageFlag, secondFlag);
        page = std::make_unique<CfgDisplay>(Services(), index);
        sheet.AddPage(page.get());
        sheet.Create();
        sheet.ShowWindow(SW_SHOW);
        Application::PumpMessages();
        // One poll after the pending messages fills the controls, so a test starts from a loaded
        // page.
        page->Poll();
    }
    ~DisplayPageTest() override
    {
        // The window goes first, while page and data are alive. The hook and the flag pointers
        // follow, because they refer to members that are about to disappear.
        sheet.DestroyWindow();
        Application::Instance()->RemoveKeyDownHook(hook);
        UseEnterFlags(nullptr, nullptr);
        displays.SetDocument(0, nullptr);
    }
    DisplayPageServices Services()
    {
        // The services hold the addresses of fixture members and a lambda bound to the fixture, so
        // they must not outlive it.
        return {&store, &displays, [this](int d) { return &document.caches[std::size_t(d)]; }};
    }
    // Gives a copy, so a record fetched before a click does not show what the click changed; call
    // it again to see the new state.
    DisplayProcessingParameters Record(int i = 3) { return store.GetChannelParameters(i); }
    // Edits the live record under its lock and marks the change before unlocking, the way a change
    // made outside the page announces itself. A test that wants a silent edit has to lock and
    // unlock by hand.
    void Change(const std::function<void(DisplayProcessingParameters&)>& change, int i = 3)
    {
        DisplayProcessingParameters& r = store.LockChannelParameters(i);
        change(r);
        r.MarkChanged();
        store.UnlockChannelParameters(i);
    }

    TempProfile profile;
    DisplayParameterStore store;
    DisplaysManager displays;
    CacheDocument document;
    std::atomic<int> pageFlag{0}, secondFlag{0};
    int hook = -1;
    PropertySheet sheet{"Status And Control"};
    std::unique_ptr<CfgDisplay> page;
};

TEST_F(DisplayPageTest, ArrowsStepTheLiveRecord)
{
    // The enumerators index the spins array below, so both must keep the same order.
    enum Field { Bottom, Zoom, Range, Channel };
    struct Case {
        Field field;
        double start;
        bool up;
        double expected;
        bool marked;
    };
    // Steps land on whole numbers and stop at the ends: -0.4 up gives 0, 4999.5 up gives 5000.
    // Zoom runs through whole numbers above 1 and their reciprocals below, so 3 down gives 2 and
    // 0.5 down gives 1/3. Channel 62 up and channel 0 down change nothing and must not move the
    // change count.
    const Case cases[] = {
        {Bottom, -0.4, true, 0.0, true},   {Bottom, 4999.5, true, 5000.0, true}, {Bottom, 0.5, false, 0.0, true},
        {Bottom, -4999.5, false, -5000.0, true}, {Zoom, 1.0, false, 0.5, true}, {Zoom, 0.5, false, 1.0 / 3, true},
        {Zoom, 0.5, true, 1.0, true},      {Zoom, 3.0, false, 2.0, true},        {Zoom, 3.0, true, 4.0, true},
        {Range, 99.5, true, 100.0, true},  {Range, 0.5, false, 0.0, true},       {Channel, 62, true, 62, false},
        {Channel, 0, false, 0, false},     {Channel, 5, true, 6, true},      {Zoom, 3.0, true, 4.0, true},
    };
    const int spins[] = {CfgDisplay::IdBottomSpin, CfgDisplay::IdZoomSpin, CfgDisplay::IdTrackRangeSpin,
                         CfgDisplay::IdChannelSpin};
    DialogDriver driver(*page);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << " " << c.start << (c.up ? " up" : " down"));
        // The start value goes into all four fields, whichever one is under test; the channel
        // takes its whole part, so 99.5 becomes 99.
        Change([&](DisplayProcessingParameters& r) {
            r.TVGStart = float(c.start);
            r.Zoom = c.start;
            r.TrackRange = float(c.start);
            r.Channel = int(c.start);
        });
        page->Poll();
        // Read after the set-up change and the poll, so that a difference later can come from the
        // click and not from Change.
        const int before = store.GetChannelChangeCount(3);
        driver.ClickSpin(spins[c.field], c.up);
        const DisplayProcessingParameters r = Record();
        const double got = c.field == Bottom ? r.TVGStart : c.field == Zoom ? r.Zoom : c.field == Range ? r.TrackRange : r.Channel;
        EXPECT_NEAR(got, c.expected, 1e-6);
        EXPECT_EQ(store.GetChannelChangeCount(3) != before, c.marked);
    }
    // The last row steps the zoom from 3 to 4, so this check depends on that row staying last.
    EXPECT_EQ(page->GetDlgItemText(CfgDisplay::IdZoom), "4.0000");
}

TEST_F(DisplayPageTest, TypedValuesAreClampedAndNormTouchesOnlyItsDisplay)
{
    DialogDriver driver(*page);
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    // The rows run in order on one record. "abc" shows 400 because the row before it clamped 900
    // to 400, and unreadable text brings back the stored value. "0x10" reads as 0 in a decimal
    // field, and 12.34 keeps one decimal.
    const Case cases[] = {
        {CfgDisplay::IdGain, "55", "55"},     {CfgDisplay::IdGain, "900", "400"}, {CfgDisplay::IdGain, "abc", "400"},
        {CfgDisplay::IdTvg, "-6000", "-5000"}, {CfgDisplay::IdNormDb, "12.34", "12.3"},
        {CfgDisplay::IdMaxDepth, "25", "25"}, {CfgDisplay::IdMaxDepth, "0x10", "0"}, {CfgDisplay::IdHoldoff, "7000", "5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.Retype(c.id, c.typed);
        driver.PressKey(c.id, VK_RETURN);
        EXPECT_EQ(page->GetDlgItemText(c.id), c.shown);
    }
    // Checks the record as well as the texts, since a control could show a clamped value that was
    // never stored.
    EXPECT_EQ(Record().Gain, 400);
    EXPECT_EQ(Record().TVG, -5000);
    EXPECT_FLOAT_EQ(Record().RefGain0, 12.3f);
    EXPECT_EQ(Record().Holdoff, 5000);

    // The gain's arrows move the number; the next poll stores it.
    driver.ClickSpin(CfgDisplay::IdGainSpin, false);
    page->Poll();
    EXPECT_EQ(Record().Gain, 399);

    const int others = store.GetChannelChangeCount(2);
    // Requests are counted up, not set as a flag, so the test compares with the number before the
    // click. Display 2 must keep both its change count and its own request count.
    const int requests = Record().NormaliseRequests;
    driver.Click(CfgDisplay::IdNorm);
    EXPECT_EQ(Record().NormaliseRequests, requests + 1);
    EXPECT_EQ(store.GetChannelChangeCount(2), others);
    EXPECT_EQ(store.GetChannelParameters(2).NormaliseRequests, 0);
}

TEST_F(DisplayPageTest, TheCurrentBottomFollowsTheTrackerAndTheNewestPingIsShown)
{
    {
        // The tracker moves the bottom without counting a change.
        DisplayProcessingParameters& r = store.LockChannelParameters(3);
        // MarkChanged is left out on purpose: the page cannot learn of this value from the change
        // count and has to read it at the poll.
        r.TVGStart = 123.4f;
        store.UnlockChannelParameters(3);
    }
    const int count = store.GetChannelChangeCount(3);
    SonarDataCacheElement line(10);
    // Selects the cache the line lands in; the page shows display 3, so another number would leave
    // its status line without this ping.
    line.display = 3;
    line.header[8] = 77;
    // The two bytes form 0xFFFE with the low byte first, which as a signed 16-bit number is the -2
    // expected after WF.
    line.header[168] = 0xFE;
    line.header[169] = 0xFF;
    document.AddLine(line);
    page->Poll();
    EXPECT_EQ(page->GetDlgItemText(CfgDisplay::IdBottom), "123.4");
    EXPECT_EQ(page->GetDlgItemText(CfgDisplay::IdStatusLine), "Ping:77 WF:-2");
    EXPECT_TRUE(DialogDriver(sheet).SaveScreenshot(GalleryPath("display-tab")));
    EXPECT_EQ(store.GetChannelChangeCount(3), count) << "shown, not stored";

    DialogDriver driver(*page);
    driver.Retype(CfgDisplay::IdBottom, "50");
    driver.PressKey(CfgDisplay::IdBottom, VK_RETURN);
    // A typed bottom replaces the tracker's 123.4 in the record, although merely showing that
    // value stored nothing.
    EXPECT_FLOAT_EQ(Record().TVGStart, 50.0f);
}

// Runs the advanced dialog of the page with `drive`, then ends it with its
// own "Close" button (a dialog without a window manager has no close box).
void RunAdvanced(CfgDisplay& page, const std::function<void(SetupDisplay&, DialogDriver&)>& drive)
{
    int result = 0;
    // The hook receives the modal dialog that the click further down opens. The cast to a
    // reference throws if some other dialog appears, so a wrong dialog fails the test.
    const auto before = Dialog::SetModalHook([&](Dialog& d) {
        auto& dialog = dynamic_cast<SetupDisplay&>(d);
        DialogDriver driver(dialog);
        drive(dialog, driver);
        EXPECT_EQ(dialog.GetDlgItemText(IDOK), "Close");
        driver.Click(IDOK);
        result = dialog.GetResult();
    });
    DialogDriver(page).Click(CfgDisplay::IdAdvanced);
    // Puts the former hook back before returning, because the lambda refers to locals of this
    // function.
    Dialog::SetModalHook(before);
    // The result starts at 0, which differs from IDOK, so this also fails when the hook never ran.
    EXPECT_EQ(result, IDOK) << "Close ended the dialog";
}

TEST_F(DisplayPageTest, TheAdvancedDialogEditsTheLiveRecordAndTheCache)
{
    Change([](DisplayProcessingParameters& r) { r.AdaptiveGain = 0x6; });
    // Sizes the cache directly, past ResizeCache, so the resize counted later must come from the
    // dialog.
    document.caches[3].Resize(100);
    auto chooser = std::make_shared<ScriptedChooser>();
    const auto choosers = SetChoosers(chooser);
    // The chosen file lies below the working folder and has an upper-case extension; the stored
    // palette name must lose both the folder and the extension.
    chooser->answer = FileDialogResult{(std::filesystem::current_path() / "palettes").string(), {"Sea.QSP"}};
    int shownIndex = -1;
    RunAdvanced(*page, [&](SetupDisplay& dialog, DialogDriver& driver) {
        // Noted while the dialog exists and compared afterwards, once it has closed.
        shownIndex = dialog.DisplayIndex();
        driver.Retype(SetupDisplay::IdCacheSize, "100");
        driver.PressKey(SetupDisplay::IdCacheSize, VK_RETURN);
        driver.Retype(SetupDisplay::IdDirectFrom, "12.34");
        driver.PressKey(SetupDisplay::IdDirectFrom, VK_RETURN);
        driver.Retype(SetupDisplay::IdMedian, "500");
        driver.PressKey(SetupDisplay::IdMedian, VK_RETURN);
        driver.Retype(SetupDisplay::IdDcFilter, "200");
        driver.PressKey(SetupDisplay::IdDcFilter, VK_RETURN);
        driver.Click(SetupDisplay::IdAdaptive);
        // The item's position is not the stored value: position 4 puts 49 into DYLOptions.
        driver.ChooseComboItem(SetupDisplay::IdDyl, 4);
        driver.Click(SetupDisplay::IdBrowsePalette);
        EXPECT_EQ(dialog.GetDlgItemText(SetupDisplay::IdCacheSize), "200");
        EXPECT_EQ(dialog.GetDlgItemText(SetupDisplay::IdDirectFrom), "12.3");
        EXPECT_EQ(driver.SaveScreenshot(GalleryPath("display-advanced")), true);
    });
    SetChoosers(choosers);
    EXPECT_EQ(shownIndex, 3);
    const DisplayProcessingParameters r = Record();
    // The typed 100 comes out as 200, and the dialog's text, the manager's configuration and the
    // cache itself must agree on it.
    EXPECT_EQ(displays.GetCacheConfig(3).size, 200);
    EXPECT_EQ(document.caches[3].GetSize(), 200);
    EXPECT_GE(document.resizes, 1);
    EXPECT_FLOAT_EQ(r.DirectPath0, 12.3f);
    // 500 is cut to 127, while 200 in the DC filter is within its limit and is stored as typed.
    EXPECT_EQ(r.MedianFilter, 127);
    EXPECT_EQ(r.DCFilter, 200);
    EXPECT_EQ(r.AdaptiveGain, 0x7) << "bit 0 alone";
    EXPECT_EQ(r.DYLOptions, 49);
    EXPECT_EQ(r.Pal, "palettes/Sea") << "relative to the working folder, without the extension";
}

} // namespace
} // namespace vantu::test
