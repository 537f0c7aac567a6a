// "Image Capture" over a capture of one display cache of the test's own:
// typed values and names checked and clamped, the indicator controls
// following the distance units, the buttons and the status line following
// the capture's state, and an image written by "End Capture".
#include "core/SettingsSection.h"
#include "core/SonarDataHeader.h"
#include "core/windows/pages/tests/ScriptedChooser.h"
#include "display/waterfall/SonarDataCache.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/CfgCapture.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomCapture.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace subbottom::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using C = CfgCapture;
using vantu::JpegCapture;

// A page stand with a capture of its own, fed from a cache the test fills, and with scripted file
// dialogs in place of the installed ones. The capture's services hold this stand's address, so a
// stand must stay where it was made.
struct CaptureStand : PageStand {
    CaptureStand()
    {
        // SetChoosers hands back the dialogs that were installed; the destructor puts them back so
        // that later tests do not get this script.
        kept = SetChoosers(chooser);
        services.capture = &own;
    }
    ~CaptureStand() { SetChoosers(kept); }
    // A ping of 64 samples on display 0.
    void AddPing(std::uint32_t number)
    {
        vantu::SonarDataCacheElement e(64);
        nerivade::SonarDataHeader h;
        h.PingNumber = number;
        h.SampleIntervalInNS = 20000;
        h.Write(e.header);
        // A ramp from 0 to 252, which still fits a byte at the last sample.
        for (int i = 0; i < 64; ++i)
            e.processed[std::size_t(i)] = std::uint8_t(i * 4);
        cache.Add(e);
    }
    vantu::JpegCaptureSettings Settings() { return own.GetSettings(); }

    // Declared before the capture that reads it, so it is made first and destroyed last.
    vantu::SonarDataCache cache{50};
    JpegCapture own{[this] {
        JpegCapture::Services s;
        s.DisplayCache = [this](int display) { return display == 0 ? &cache : nullptr; };
        s.WaterSoundSpeed = [] { return 1500; };
        return s;
    }()};
    std::shared_ptr<vantu::test::ScriptedChooser> chooser = std::make_shared<vantu::test::ScriptedChooser>();
    std::shared_ptr<CommonDialogs> kept;
};

// Runs typed text through the page's fields and checks both the text shown afterwards and the
// value in the capture's settings. Rows share one page, so their order matters: "abc" expects 1000
// because the row before it left 1000 there.
TEST(CapturePage, TypedValuesClampAndBadTextKeepsTheOldValue)
{
    CaptureStand stand;
    vantu::JpegCaptureSettings s = stand.Settings();
    s.GridWidthTracesMaxUnits = 2; // the indicators offered
    s.Display = 8;                   // past the last display
    stand.own.SetSettings(s);
    platform::process::MessageBoxRecorder boxes;
    CfgCapture page(stand.services, stand.own);
    ShownAlone shown(page);
    // Makes sure that 8 really lies past the last display; otherwise the next check would not show
    // the display being pulled back into range.
    ASSERT_LT(stand.displays.GetChannelCount(), 8);
    EXPECT_EQ(stand.Settings().Display, std::max(0, stand.displays.GetChannelCount() - 1));
    // Turns a pointer to a settings field into a reader for the table. The conversion to double
    // lets whole and fractional fields share one column of expected values.
    auto setting = [&stand](auto field) {
        return [&stand, field](PageStand&) { return double(stand.Settings().*field); };
    };
    using S = vantu::JpegCaptureSettings;
    RunTypedCases(stand, page, C::IdFileName, {
        {C::IdDecimation, "0", "1", setting(&S::Decimation), 1},
        {C::IdDecimation, "1001", "1000", setting(&S::Decimation), 1000},
        {C::IdDecimation, "abc", "1000", setting(&S::Decimation), 1000},
        {C::IdSampleDecimation, "4", "4", setting(&S::SampleDecimation), 4},
        {C::IdQuality, "101", "100", setting(&S::QualityFactor), 100},
        {C::IdStartDepth, "-5", " 0", setting(&S::StartDepth), 0},
        {C::IdEndDepth, "250000", "100000", setting(&S::EndDepth), 100000},
        {C::IdDepthEvery, "20000", "10000", setting(&S::GridSpacing), 10000},
        {C::IdDistanceEvery, "100001", "100000", setting(&S::GridWidthTracesMax), 100000},
        {C::IdNewFileEvery, "-1", "0", setting(&S::UnitsPerNewFile), 0},
        {C::IdManualSpeed, "150", "100.00", setting(&S::ManualSpeed), 100},
        {C::IdManualSpeed, "3.5", "3.50", setting(&S::ManualSpeed), 3.5},
        {C::IdManualSpeed, "fast", "3.50", setting(&S::ManualSpeed), 3.5},
    });
    // Neither a value out of range nor unreadable text brings up a message; both are corrected
    // silently.
    EXPECT_TRUE(boxes.Boxes().empty());

    // A name the settings hold, then one too long for them: refused with
    // the framework's message, the old name kept.
    RunTypedCases(stand, page, C::IdQuality, {{C::IdFileName, "Survey", "Survey"}});
    // One character over the limit must be refused, and the name of exactly the limit below must
    // be accepted. Both strings are named variables because the table holds only pointers to their
    // text.
    const std::string tooLong(C::FileNameMax + 1, 'n');
    RunTypedCases(stand, page, C::IdQuality, {{C::IdFileName, tooLong.c_str(), "Survey"}});
    EXPECT_EQ(stand.Settings().FileName, "Survey");
    // Stops the test here if there is no box, since the next line reads the first one.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter no more than 179 characters.");
    const std::string longest(C::FileNameMax, 'n');
    RunTypedCases(stand, page, C::IdQuality, {{C::IdFileName, longest.c_str(), longest.c_str()}});
    EXPECT_EQ(stand.Settings().FileName, longest);

    // The browse: a new file's name without its extension.
    stand.chooser->answer = FileDialogResult{"/data/images", {"Line7.jpg"}};
    DialogDriver(page).Click(C::IdBrowse);
    EXPECT_EQ(stand.chooser->asked.title, "Select A JPEG Capture File to Create");
    ASSERT_EQ(stand.chooser->asked.filters.size(), 1u);
    EXPECT_EQ(stand.chooser->asked.filters[0].first, "JPEG File");
    EXPECT_EQ(stand.Settings().FileName, "/data/images/Line7");

    // Kept in the settings but never shown, nor their labels.
    for (int id : {C::IdDisplay, C::IdGridWidth, C::IdEventMarkPercent})
        EXPECT_FALSE(page.GetDlgItem(id).IsWindowVisible()) << id;
}

// Switches the distance units on and then off, and checks that the controls which depend on them
// follow.
TEST(CapturePage, DisabledDistanceUnitsDisableTheIndicatorsAndTheSplit)
{
    CaptureStand stand;
    CfgCapture page(stand.services, stand.own);
    ShownAlone shown(page);
    DialogDriver driver(page);
    const int dependent[] = {C::IdNewFileEvery, C::IdDepthEvery, C::IdDistanceEvery, C::IdAnnotateDistance};
    // The list index is not the stored unit: entry 1 stores 2 and entry 0 stores 0. The enabled
    // case runs first, so the second has to turn off controls that were on.
    for (const auto& [index, units, enabled] : {std::tuple{1, 2, true}, std::tuple{0, 0, false}}) {
        driver.ChooseComboItem(C::IdDistanceUnits, index);
        EXPECT_EQ(stand.Settings().GridWidthTracesMaxUnits, units);
        for (int id : dependent)
            EXPECT_EQ(page.GetDlgItem(id).IsWindowEnabled(), enabled) << id << " with units " << units;
    }
    driver.ChooseComboItem(C::IdDepthUnits, 1);
    EXPECT_EQ(stand.Settings().GridSpacingUnits, 2);
}

// Takes one capture through its states in order: nothing to capture, acquiring, cancelled, ended
// too early, and ended with an image. Each stage starts from the idle state the one before it
// left, and ping numbers keep rising throughout.
TEST(CapturePage, ButtonsAndTheStatusLineFollowTheCapture)
{
    // The process number keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("sb-capture-page-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    CaptureStand stand;
    vantu::JpegCaptureSettings s = stand.Settings();
    s.FileName = (dir / "Survey").string();
    stand.own.SetSettings(s);
    CfgCapture page(stand.services, stand.own);
    ShownAlone shown(page);
    DialogDriver driver(page);
    // Polls first, because the buttons and the status text are brought up to date by the poll.
    // Begin is enabled exactly when End and Cancel are not.
    auto expectState = [&](bool beginEnabled, const std::string& status) {
        page.Poll();
        EXPECT_EQ(page.GetDlgItem(C::IdBegin).IsWindowEnabled(), beginEnabled) << status;
        EXPECT_EQ(page.GetDlgItem(C::IdEnd).IsWindowEnabled(), !beginEnabled) << status;
        EXPECT_EQ(page.GetDlgItem(C::IdCancel).IsWindowEnabled(), !beginEnabled) << status;
        EXPECT_EQ(page.GetDlgItemText(C::IdStatus), status);
    };

    // Without display data Begin starts nothing.
    driver.Click(C::IdBegin);
    expectState(true, "IDLE ");

    // Acquiring: each poll takes the new pings.
    stand.AddPing(100);
    driver.Click(C::IdBegin);
    for (std::uint32_t p = 101; p <= 102; ++p)
        stand.AddPing(p);
    expectState(false, "ACQUIRE Ping 102 Lines 2 MB 0");
    driver.Click(C::IdCancel);
    expectState(true, "IDLE ");

    // Too few lines for an image: saving, the lines kept for a Cancel.
    driver.Click(C::IdBegin);
    stand.AddPing(103);
    // Takes ping 103 into the capture before End, so the capture ends with a single line, too few
    // for an image.
    page.Poll();
    driver.Click(C::IdEnd);
    expectState(false, "SAVING ");
    driver.Click(C::IdCancel);

    // A whole capture: the image written, the next name shown.
    driver.Click(C::IdBegin);
    // Nine pings, 104 to 112, are enough for an image where one was not.
    for (std::uint32_t p = 104; p <= 112; ++p)
        stand.AddPing(p);
    page.Poll();
    driver.Click(C::IdEnd);
    expectState(true, "IDLE ");
    EXPECT_TRUE(fs::exists(dir / "Survey.jpg")) << stand.own.LastError();
    // The two cancelled captures before this one added nothing to the count.
    EXPECT_EQ(stand.own.ImageCount(), 1);
    fs::remove_all(dir);
}

// Checks the path between the settings file and the capture through the whole sheet, with the
// capture MakeSubBottomCapture makes instead of the stand's own.
TEST(CapturePage, TheSheetLoadsAndSavesTheProgramsCaptureWithoutFontKeys)
{
    PageStand stand;
    std::unique_ptr<JpegCapture> capture = MakeSubBottomCapture();
    stand.services.capture = capture.get();
    {
        nerivade::SettingsSection s;
        nerivade::SettingsOpenSection(s, SetupSheet::CaptureSection);
        nerivade::SettingsWriteString(s, "FileName", "Loaded");
        nerivade::SettingsWriteInt(s, "QualityFactor", 55);
    }
    SetupSheet sheet(SetupSheet::DefaultCaption, nullptr, 0, stand.services);
    ASSERT_NE(sheet.FindPage<CfgCapture>(), nullptr);
    sheet.LoadSettings();
    EXPECT_EQ(capture->GetSettings().FileName, "Loaded");
    EXPECT_EQ(capture->GetSettings().QualityFactor, 55);
    // The change goes to the capture and not through a control of the page, so the saved name
    // shows that the sheet writes what the capture holds.
    vantu::JpegCaptureSettings changed = capture->GetSettings();
    changed.FileName = "Saved";
    capture->SetSettings(changed);
    sheet.SaveSettings();
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, SetupSheet::CaptureSection);
    EXPECT_EQ(std::string(nerivade::SettingsReadString(s, "FileName", "")), "Saved");
    // -7 is the default passed in, so getting it back shows that saving wrote no font size.
    EXPECT_EQ(nerivade::SettingsReadInt(s, "FontSize", -7), -7);
}

} // namespace
} // namespace subbottom::test
