// The "Status Bar" page on a status module of its own: every control
// against its field (with the bits it does not show left alone), typed
// values clamped or kept, the custom captions with the first four boxes
// hidden while their description is empty, the special field editor
// storing through the module (and so reaching the status line), reloads
// of a shown page only; and the page in the running program's sheet,
// whose edits reach the frame's status line.
#include "core/windows/pages/tests/ShownAlone.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/StatusBar.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SetupStatus.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/tests/PageStand.h"
#include "subbottom/windows/tests/SubBottomAppFixture.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;
using E = vantu::SetupStatusEditSpecialDlg;
using P = SetupStatus;

// A status module with its settings loaded and no page yet. The profile is declared before the
// module, so it exists before LoadSettings runs in the constructor body and outlives the module at
// the end of the test.
struct StatusStand {
    TempProfile profile;
    StatusAlertManager status{{}};
    StatusStand() { status.LoadSettings(); }
    StatusSettings Get() const { return status.GetStatusSettings(); }
    // Read, edit, store: the edit works on a copy and the whole struct goes back through
    // SetStatusSettings, so fields the edit does not touch return as they were read, and one call
    // makes one store however many fields it changes.
    void Change(const std::function<void(StatusSettings&)>& edit)
    {
        StatusSettings s = Get();
        edit(s);
        status.SetStatusSettings(s);
    }
};

TEST(SetupStatusPage, EachControlStoresItsFieldAndLeavesTheRestAlone)
{
    StatusStand stand;
    // 0x0300 is bits 8 and 9, above bits 0 to 4 that the five flag boxes use. They are set before
    // the page loads, so each store the page makes has to carry them along for the mask check
    // after the loop to hold.
    stand.Change([](StatusSettings& s) { s.SUBFlags = 0x0300 | ItemPingNumber; }); // bits the page does not show
    P page(stand.status);
    ShownAlone shown(page);
    DialogDriver driver(page);
    using Field = std::function<int(const StatusSettings&)>;
    // Reads one flag as 0 or 1, so it compares directly with GetCheck. With only 0x0300 set,
    // bit(2) gives (0x0300 >> 2) & 1 = 0xC0 & 1 = 0.
    auto bit = [](int n) -> Field { return [n](const StatusSettings& s) { return (s.SUBFlags >> n) & 1; }; };
    const struct {
        int id;
        Field field;
    } boxes[] = {
        {P::IdSbPing, bit(0)}, {P::IdSbGain, bit(1)}, {P::IdSbSignal, bit(2)}, {P::IdSbPulseId, bit(3)},
        {P::IdPulseInfo, bit(4)},
        {P::IdKp, [](const StatusSettings& s) { return s.KP; }},
        {P::IdLatLong, [](const StatusSettings& s) { return s.LatLong; }},
        {P::IdCourseSpeed, [](const StatusSettings& s) { return s.CourseSpeed; }},
        {P::IdTime, [](const StatusSettings& s) { return s.Time; }},
        {P::IdPitchRoll, [](const StatusSettings& s) { return s.PitchRoll; }},
        {P::IdMark, [](const StatusSettings& s) { return s.Mark; }},
        {P::IdAnnotation, [](const StatusSettings& s) { return s.Annotation; }},
        {P::IdOverflow, [](const StatusSettings& s) { return s.Overflow; }},
        {P::IdSample, [](const StatusSettings& s) { return s.Sample; }},
        {P::IdDepth, [](const StatusSettings& s) { return s.Depth; }},
        {P::IdPressure, [](const StatusSettings& s) { return s.Pressure; }},
        {P::IdDepthEstimate, [](const StatusSettings& s) { return s.DepthEstimate; }},
        {P::IdTemperature, [](const StatusSettings& s) { return s.Temperature; }},
        {P::IdReflectionCoef, [](const StatusSettings& s) { return s.ReflectionCoef; }},
        {P::CustomIds[0], [](const StatusSettings& s) { return s.Custom[0].Enable; }},
        {P::CustomIds[7], [](const StatusSettings& s) { return s.Custom[7].Enable; }},
    };
    // Nothing is restored between passes: a box stays flipped and the flags add up in SUBFlags.
    // That works because each pass takes a fresh "before" and compares only with that.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.id);
        const StatusSettings before = stand.Get();
        EXPECT_EQ(page.GetButton(b.id).GetCheck(), b.field(before));
        driver.Click(b.id);
        const StatusSettings after = stand.Get();
        // The fields hold 0 or 1, so 1 - before is the flipped value. A click that stored nothing,
        // or stored twice and flipped back, would fail here.
        EXPECT_EQ(b.field(after), 1 - b.field(before));
        EXPECT_EQ(page.GetButton(b.id).GetCheck(), b.field(after));
        EXPECT_EQ(after.ChangeCount, before.ChangeCount + 1) << "one store through the module";
    }
    // Clearing the low five bits leaves everything from bit 5 up. The result has to equal 0x0300
    // exactly, so the test also fails if a click sets some other high bit.
    EXPECT_EQ(stand.Get().SUBFlags & ~0x1F, 0x0300);

    // Typed: the range's clamp, or the stored value back for text that is
    // no number.
    const struct {
        int id;
        const char* typed;
        const char* shown;
        // A pointer to member lets one loop check FontSize and StatusLines alike.
        int StatusSettings::*field;
        int stored;
    } typed[] = {
        {P::IdFontSize, "40", "40", &StatusSettings::FontSize, 40},
        {P::IdFontSize, "200", "100", &StatusSettings::FontSize, 100},
        {P::IdFontSize, "2", "5", &StatusSettings::FontSize, 5},
        {P::IdFontSize, "big", "5", &StatusSettings::FontSize, 5},
        {P::IdStatusLines, "3", "3", &StatusSettings::StatusLines, 3},
        {P::IdStatusLines, "7", "3", &StatusSettings::StatusLines, 3},
        {P::IdStatusLines, "-1", "0", &StatusSettings::StatusLines, 0},
        {P::IdStatusLines, "", "0", &StatusSettings::StatusLines, 0},
    };
    // The rows depend on their order, since all of them type into the same page. "big" expects 5
    // because the row before clamped 2 to 5, and the empty text expects 0 because -1 was clamped
    // to 0 just before. A moved row needs new expected values.
    for (const auto& t : typed) {
        SCOPED_TRACE(std::string(t.typed) + " into " + std::to_string(t.id));
        driver.Retype(t.id, t.typed);
        // Focus goes to the other of the two edits, so the field under test has lost it before its
        // text and the stored value are checked.
        driver.Focus(t.id == P::IdFontSize ? P::IdStatusLines : P::IdFontSize);
        EXPECT_EQ(page.GetDlgItemText(t.id), t.shown);
        EXPECT_EQ(stand.Get().*t.field, t.stored);
    }

    driver.ChooseComboItem(P::IdTimeSource, 1);
    EXPECT_EQ(stand.Get().TimeSource, 1);
    EXPECT_EQ(page.GetComboBox(P::IdTimeSource).GetLBText(1), "CPU Clock");

    // The count is taken after all the stores above, so equality below means that this one click
    // stored nothing, although the box itself still flips.
    const int count = stand.status.GetStatusChangeCount();
    driver.Click(P::IdSsblPosition);
    EXPECT_EQ(page.GetButton(P::IdSsblPosition).GetCheck(), 1);
    EXPECT_EQ(stand.status.GetStatusChangeCount(), count) << "SSBL Position is bound to no setting";
}

TEST(SetupStatusPage, DescriptionsCaptionTheBoxesAndTheEditorStoresThroughTheModule)
{
    StatusStand stand;
    // All descriptions are emptied first, so the loaded defaults play no part. The two then set
    // fall on either side of the divide: field 0 among the boxes that can hide, field 5 among
    // those that stay visible.
    stand.Change([](StatusSettings& s) {
        for (StatusCustomField& f : s.Custom)
            f.Desc.clear();
        s.Custom[0].Desc = "Heave";
        s.Custom[5].Desc = "Cable";
    });
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's preset file.
    const std::filesystem::path presets =
        std::filesystem::temp_directory_path() / ("subbottom-statuscustom-" + std::to_string(::getpid()) + ".ini");
    // The temporary stream is closed, and so flushed, at the end of this statement, before the
    // page is given the path.
    std::ofstream(presets) << "[Layback]\nField=228\nFormat=1,0,5,1|LB % m\nDescription=Layback\n";
    P page(stand.status, presets.string());
    ShownAlone shown(page);
    // Boxes 1107 .. 1110 show only with a description; 1119 .. 1122 always,
    // keeping their last caption.
    const struct {
        std::size_t n;
        bool visible;
        const char* caption;
    } first[] = {{0, true, "Heave"}, {1, false, nullptr}, {3, false, nullptr},
                 {4, true, "Custom Field 5"}, {5, true, "Cable"}, {7, true, "Custom Field 8"}};
    for (const auto& c : first) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(page.GetDlgItem(P::CustomIds[c.n]).IsWindowVisible(), c.visible);
        // A null caption marks a hidden box, whose text is not checked.
        if (c.caption) {
            EXPECT_EQ(page.GetDlgItemText(P::CustomIds[c.n]), c.caption);
        }
    }

    // Closed with Cancel: the edits are stored, the captions stay.
    int answer = IDCANCEL;
    // The hook plays the user and has to be set before the click that opens the editor, because
    // that click returns only once the dialog has ended. It walks from field 0 to field 1 and on
    // to field 5, editing each. The answer is captured by reference and read when the dialog
    // closes.
    Dialog::SetModalHook([&](Dialog& d) {
        DialogDriver driver(d);
        driver.Click(E::IdExpert);
        driver.Retype(E::IdDescription, "");
        // Focus leaves the description before the spin moves on, so the emptied text goes to field
        // 0 and not to the field that is shown next.
        driver.Focus(E::IdChannel);
        driver.ClickSpin(E::IdFieldSpin, true); // field 1
        // Entry 0 is the [Layback] section written above. It brings the description and field
        // number 228 that are checked after the dialog closes, while the enable box is clicked
        // separately.
        driver.ClickListItem(E::IdPresets, 0);
        driver.Click(E::IdEnable);
        for (int i = 0; i < 4; ++i)
            driver.ClickSpin(E::IdFieldSpin, true); // field 5
        driver.Retype(E::IdDescription, "");
        driver.Focus(E::IdChannel);
        d.EndDialog(answer);
    });
    DialogDriver(page).Click(P::IdEditFields);
    StatusSettings s = stand.Get();
    // The dialog ended with IDCANCEL, yet the edits are in the module: the editor stores while it
    // is being used, and cancelling does not roll anything back.
    EXPECT_EQ(s.Custom[0].Desc, "");
    EXPECT_EQ(s.Custom[1].Desc, "Layback");
    EXPECT_EQ(s.Custom[1].Field, 228);
    EXPECT_EQ(s.Custom[1].Enable, 1);
    EXPECT_EQ(s.Custom[5].Desc, "");
    // Captions and visibility lag behind the settings here. Description 0 is already empty and
    // description 1 is "Layback", but box 0 is still captioned and box 1 still hidden. Only the
    // check marks have been reloaded.
    EXPECT_EQ(page.GetDlgItemText(P::CustomIds[0]), "Heave");
    EXPECT_TRUE(page.GetDlgItem(P::CustomIds[0]).IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(P::CustomIds[1]).IsWindowVisible());
    EXPECT_EQ(page.GetButton(P::CustomIds[1]).GetCheck(), 1) << "the page reloads after the editor";

    // Closed with OK: captioned anew.
    Dialog::SetModalHook([](Dialog& d) { d.EndDialog(IDOK); });
    DialogDriver(page).Click(P::IdEditFields);
    // The hook is static and outlasts the page, so it is cleared to keep it from answering dialogs
    // opened by later tests.
    Dialog::SetModalHook(nullptr);
    EXPECT_FALSE(page.GetDlgItem(P::CustomIds[0]).IsWindowVisible());
    EXPECT_TRUE(page.GetDlgItem(P::CustomIds[1]).IsWindowVisible());
    EXPECT_EQ(page.GetDlgItemText(P::CustomIds[1]), "Layback");
    EXPECT_TRUE(page.GetDlgItem(P::CustomIds[5]).IsWindowVisible());
    // Field 5 now has an empty description, and its box still reads "Cable" even after the OK.
    EXPECT_EQ(page.GetDlgItemText(P::CustomIds[5]), "Cable");

    // The status line shows the enabled field with its format.
    EXPECT_NE(stand.status.FormatStatusBar().find("LB   0.0 m"), std::string::npos) << stand.status.FormatStatusBar();
    std::filesystem::remove(presets);
}

TEST(SetupStatusPage, AChangeElsewhereReloadsTheShownPageOnTheNextTickButNotAHiddenOne)
{
    PageStand stand;
    StatusAlertManager status{{}};
    status.LoadSettings();
    // The module goes into the services before the sheet is built from them, so the page and the
    // test work on the same settings.
    stand.services.statusModule = &status;
    SetupSheet sheet(SetupSheet::DefaultCaption, nullptr, 0, stand.services);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    P* page = sheet.FindPage<P>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet.SetActivePage(page));
    sheet.Tick();
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "22");

    // Stores straight into the module, past the page, as another part of the program would.
    auto setFontSize = [&](int size) {
        StatusSettings s = status.GetStatusSettings();
        s.FontSize = size;
        status.SetStatusSettings(s);
    };
    setFontSize(40);
    // A store alone does not touch the controls. The page picks the change up on the sheet's tick.
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "22");
    sheet.Tick();
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "40");

    // Activating the next tab hides this page, so there has to be a page after it in the sheet.
    ASSERT_TRUE(sheet.SetActivePage(sheet.GetPageIndex(page) + 1));
    setFontSize(60);
    sheet.Tick();
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "40") << "a hidden page is not reloaded";
    ASSERT_TRUE(sheet.SetActivePage(page));
    // Becoming active does not reload by itself, so 40 is still shown. The change made while the
    // page was hidden is not lost, though: the next tick brings 60.
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "40");
    sheet.Tick();
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "60");
}

TEST_F(SubBottomApp, TheOptionsSheetEditsTheProgramsStatusSettingsOnItsStatusBarPage)
{
    // The file has to be in place before InitInstance reads it. FontSize 30 differs from the 22
    // that the previous test sees without such a file, so the check below shows that the value
    // came from here. The empty CustomDesc1 is what hides box 1.
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n[Status]\nFontSize=30\nCustomDesc0=Heave\n"
                                     "CustomDesc1=\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    frame->SendCommand(ID_CONTROL_PANEL);
    SetupSheet* sheet = frame->GetSetupSheet();
    ASSERT_NE(sheet, nullptr);
    P* page = sheet->FindPage<P>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageIndex(page)), "Status Bar");
    EXPECT_EQ(sheet->GetPageIndex(page), 4);
    ASSERT_TRUE(sheet->SetActivePage(page));
    Application::PumpMessages();
    EXPECT_EQ(page->GetDlgItemText(P::IdFontSize), "30");
    EXPECT_EQ(page->GetDlgItemText(P::CustomIds[0]), "Heave");
    EXPECT_FALSE(page->GetDlgItem(P::CustomIds[1]).IsWindowVisible());
    DialogDriver(*page).Click(P::IdSbGain);
    // Read from the program's own module and not from the page, which shows that the sheet edits
    // the settings the program runs on.
    EXPECT_TRUE(p.app.StatusModule()->GetStatusSettings().SUBFlags & ItemGain);

    // A field switched on and formatted in the editor reaches the frame's
    // status line.
    Dialog::SetModalHook([](Dialog& d) {
        DialogDriver driver(d);
        driver.Click(E::IdEnable);
        driver.Click(E::IdExpert);
        driver.Retype(E::IdFormat, "1,0,1,0|HV %");
        driver.Focus(E::IdChannel);
        driver.Click(IDOK);
    });
    DialogDriver(*page).Click(P::IdEditFields);
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(page->GetButton(P::CustomIds[0]).GetCheck(), 1);
    StatusBar* line = frame->StatusLine(0);
    ASSERT_NE(line, nullptr);
    // The status line is not expected to follow at once: messages are pumped until the pane holds
    // the text or the time bound runs out, and then the pane's actual text is printed.
    EXPECT_TRUE(Application::PumpUntil([&] { return line->GetPaneText(0).find("HV 0") != std::string::npos; },
                                       platform::testing::kEventBound))
        << line->GetPaneText(0);
    frame->SendCommand(ID_EXIT_NO_SAVE);
}

} // namespace
} // namespace subbottom::test
