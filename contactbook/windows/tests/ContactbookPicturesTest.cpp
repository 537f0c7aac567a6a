// The main dialog's pictures and what comes of them: a received target drawn
// with its strip and a recent thumbnail, a measurement made with the mouse,
// the information windows, Save writing logs, report, picture and export;
// and the three settings dialogs through the driver. Screenshots go to the
// build tree.

#include "contactbook/SerialTargetOutput.h"
#include "contactbook/windows/CContactbookApp.h"
#include "contactbook/windows/CContactbookDlg.h"
#include "contactbook/windows/ContactbookInfoWindows.h"
#include "contactbook/windows/ContactbookSettingsDialogs.h"
#include "contactbook/windows/mensurationDisplay.h"

#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/TargetStartBody.h"
#include "platform/draw/Bitmap.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/WorkArea.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace contactbook {
namespace {

namespace fs = std::filesystem;
using namespace test;
using platform::ui::DialogDriver;

// The numbers agree with each other: at 0.1 m a sample the bottom at sample 120 is 12 m down, the
// same as the 12000 mm altitude sent with each line, and the object at sample 300 has a slant
// range of 30 m. The distances expected further down rest on this, so change them together.
constexpr int kLines = 300;
constexpr int kSamples = 600;
constexpr int kBottom = 120;
constexpr int kTargetSample = 300;

// A side-scan snippet around ping `middle`: a bright object at sample 300
// with its shadow behind it, seabed texture from the bottom at sample 120.
void SendTarget(CContactbookDlg& dialog, int middle, bool port)
{
    nerivade::TargetStartBody body;
    body.lineCount = kLines;
    body.pingNumber = middle;
    body.sample = kTargetSample;
    body.soundSpeed = 2000;
    // The tests measure at 0.1 m a pixel, which is the spacing of the samples in the lines, not
    // the 0.2 given here.
    body.metresPerPixel = 0.2;
    body.systemType = 12;
    // Three planes of 256 bytes, one after the other. The first would pass 255 from i = 205 on
    // (205 * 5 / 4 = 256), so it is clamped before the cast to a byte; the other two end at 191
    // and 127 and need no clamp.
    for (int i = 0; i < 256; ++i) {  // a copper palette
        body.palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(255, i * 5 / 4));
        body.palette[256 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3 / 4);
        body.palette[512 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
    }
    // The span has a fixed extent, so the buffer must be exactly Size bytes long.
    Bytes payload(nerivade::TargetStartBody::Size);
    body.Write(std::span<std::uint8_t, nerivade::TargetStartBody::Size>(payload.data(), payload.size()));
    nerivade::MessageQueue* inbound = dialog.Reception().Inbound();
    Put(inbound, MakeMessage(nerivade::MessageTypeTargetStart, payload));
    for (int k = 0; k < kLines; ++k) {
        LineSpec s;
        // For middle 5000 the pings run from 4850 to 5149, and the middle ping itself is line k =
        // 150.
        s.ping = middle - kLines / 2 + k;
        s.channel = port ? 0 : 1;
        s.headerChannel = port ? 0 : 1;
        s.samples = kSamples;
        // The sound goes out and back: 100 microseconds at 2000 m/s is 0.2 m of path, so 0.1 m of
        // range.
        s.intervalNs = 100000;  // 0.1 m per sample at 2000 m/s
        s.altitudeMm = 12000;
        s.bottom = kBottom;
        s.units = 1;
        // Millimetres with units 1: the saved record shows 500000 as 500.00.
        s.x = 500000;
        s.y = 6000000;
        s.speedTenths = 40;
        // Ten o'clock in milliseconds of the day, then 100 ms for each line. It matches the fix
        // hour below, and day 100 of 2026 is the 10 April expected in the record.
        s.msToday = 36000000 + 100 * static_cast<std::uint32_t>(k);
        s.fixHour = 10;
        s.fixDay = 100;
        s.fixYear = 2026;
        s.year = 2026;
        s.day = 100;
        Bytes line = MakeLine(s);
        const int d = s.ping - middle;
        for (int i = 0; i < kSamples; ++i) {
            // Water column first, then a texture between 70 and 129. It is computed from sample
            // and line rather than drawn at random, so each run gets the same picture. The order
            // of the steps matters, as each later one overwrites the value of those before it.
            unsigned v = i < kBottom ? 8 : 70 + ((static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(k) * 104729u) % 60u);
            if (i >= kBottom && i < kBottom + 6)
                v = 200;
            // 19 pings by 23 samples, 289 to 311. The shadow below takes over at sample 312
            // without a gap and runs to 369, over the same pings.
            if (std::abs(d) < 10 && std::abs(i - kTargetSample) < 12)
                v = 245;
            if (std::abs(d) < 10 && i >= kTargetSample + 12 && i < kTargetSample + 70)
                v = 12;
            // The samples start 256 bytes into the message and take two bytes each. Only the first
            // byte of each pair is set; the second stays as MakeLine left it.
            line[16 + 240 + 2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        }
        Put(inbound, line);
    }
    Bytes end(4);
    nerivade::LeWriteI32(end, 0, kLines);
    Put(inbound, MakeMessage(nerivade::MessageTypeTargetEnd, end));
    // The wait ends when the current ping differs from this one, so two targets sent in a row need
    // different middle pings; with the same one it would run out its time and fail. Without a
    // current target, -1 stands for none. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    const std::int32_t before = dialog.Reception().Current() ? dialog.Reception().Current()->currentPing : -1;
    ASSERT_TRUE(platform::ui::Application::PumpUntil(
        [&] {
            return nerivade::MessageQueueCount(inbound) == 0 && dialog.Reception().Current() &&
                   dialog.Reception().Current()->currentPing != before;
        },
        platform::testing::kEventBound));
}

// The dialog is built on the settings, so settings_ is declared before dialog_ and outlives it,
// and the folder outlives both. The tests change settings_ after the dialog is up and expect it to
// act on the new values.
class PicturesTest : public ::testing::Test {
protected:
    PicturesTest() : dir_("pictures"), dialog_(settings_)
    {
        fs::create_directories(dir_.Path() / "targets");
        fs::create_directories(dir_.Path() / "candidates");
        settings_.targetPath = dir_ / "targets";
        settings_.candidatePath = dir_ / "candidates";
        settings_.targetLogName = dir_ / "targets/TargetLog";
        settings_.sorbaTargetLogName = dir_ / "target.data";
        settings_.sorbaImageFilename = dir_ / "target.tiff";
        settings_.sorbaFlagFilename = dir_ / "flag";
        // These two numbers make the name of the saved files, Target-3-12.
        settings_.SequenceNumber = 3;
        settings_.NextTarget = 12;
        settings_.LogHeaders = 1;
        settings_.LogLength = 1;
        settings_.LogRemarks = 1;
        // EXPECT and not ASSERT: a constructor cannot hold the return that ASSERT makes.
        EXPECT_TRUE(dialog_.Create());
        dialog_.ShowWindow(platform::ui::SW_SHOW);
        Resize(1000, 700);
    }
    // Keeps the top left corner and then pumps messages until the client area has the size asked
    // for, since the layout checks that follow depend on it. A wait that runs out does not fail
    // here; those checks would show it.
    void Resize(int w, int h)
    {
        // Where it stands, at the new size.
        const platform::ui::Rect r = dialog_.GetWindowPlacement().rcNormalPosition;
        dialog_.MoveWindow({r.left, r.top, r.left + w, r.top + h});
        platform::ui::Application::PumpUntil(
            [&] {
                const platform::ui::Rect c = dialog_.GetClientRect();
                return c.right - c.left == w && c.bottom - c.top == h;
            },
            platform::testing::kEventBound);
    }
    std::string Shots()
    {
        const std::string shots = CONTACTBOOK_SCREENSHOT_DIR;
        fs::create_directories(shots);
        return shots;
    }

    TempFolder dir_;
    ContactbookSettings settings_;
    CContactbookDlg dialog_;
};

TEST_F(PicturesTest, TargetIsDrawnMeasuredShownAndSaved)
{
    const ImageLayout& l = dialog_.Display().Areas();
    // The picture is 600 pixels wide, one for each sample sent, which is why a pixel measures 0.1
    // m below.
    ASSERT_EQ(l.main.left, 135);
    ASSERT_EQ(l.main.right, 735);
    ASSERT_EQ(l.VisibleThumbnails(), 6);
    // Port first, then starboard. The second one stays current, so it is the one measured and
    // saved, and the record says STARBOARD.
    SendTarget(dialog_, 5000, true);
    SendTarget(dialog_, 9000, false);
    ASSERT_TRUE(dialog_.Display().Recent()[0]);  // the first one is a thumbnail now
    // Borrowed from the reception and read again after the mouse work. No further target is sent
    // in this test, so it stays the current one.
    target* t = dialog_.Reception().Current();
    ASSERT_NE(t, nullptr);
    dialog_.Tick();
    // The shown dialog keeps the Target Information and Measurements views beside it.
    EXPECT_NE(dialog_.TargetInformation(), nullptr);
    EXPECT_NE(dialog_.Measurements(), nullptr);

    // The picture on the screen is the picture rendered.
    const std::string shot = Shots() + "/contactbook-pictures.png";
    ASSERT_TRUE(DialogDriver(dialog_).SaveScreenshot(shot));
    const platform::draw::Bitmap screen = platform::draw::Bitmap::LoadImageFile(shot);
    ASSERT_FALSE(screen.IsNull());
    const CodeImage& main = dialog_.Display().Main();
    // Points are given within the picture, and the screenshot covers the dialog, so the corner of
    // the main area is added before a pixel is read.
    for (auto [x, y] : {std::pair{10, 200}, {300, 200}, {500, 150}}) {
        const Rgb c = main.Colour(main.At(x, y), {0, 0, 0});
        const auto px = screen.GetPixel(l.main.left + x, l.main.top + y);
        EXPECT_EQ(platform::draw::GetRValue(px), c[0]) << x << "," << y;
        EXPECT_EQ(platform::draw::GetGValue(px), c[1]) << x << "," << y;
    }
    // The target mark strokes are red on the screen.
    const int cx = l.main.left + dialog_.Display().TargetPosition(), cy = l.main.top + 200;
    const auto mark = screen.GetPixel(cx - 10, cy - 1);
    EXPECT_EQ(platform::draw::GetRValue(mark), 255);
    EXPECT_EQ(platform::draw::GetGValue(mark), 0);

    // A length measured with the right button: 50 pixels at 0.1 m.
    DialogDriver driver(dialog_);
    // The first argument true means the right button. The move has to carry the button flag as
    // well, and the Tick in between runs the dialog once with the drag still going on.
    driver.MouseDown(true, l.main.left + 200, l.main.top + 200);
    driver.MouseMove(l.main.left + 250, l.main.top + 200, platform::ui::MK_RBUTTON);
    dialog_.Tick();
    driver.MouseUp(true, l.main.left + 250, l.main.top + 200);
    EXPECT_NEAR(t->measurements.length, 5.0, 1e-9);
    EXPECT_GT(t->measurements.lengthPoints[2], t->measurements.lengthPoints[0]);
    ASSERT_TRUE(DialogDriver(dialog_).SaveScreenshot(Shots() + "/contactbook-measured.png"));

    // The information windows beside it.
    EXPECT_TRUE(driver.ChooseMenuItem(ID_VIEW_TARGET_INFORMATION));
    EXPECT_TRUE(driver.ChooseMenuItem(ID_VIEW_NAVIGATION_OFFSETS));
    ASSERT_NE(dialog_.TargetInformation(), nullptr);
    ASSERT_NE(dialog_.NavigationOffsets(), nullptr);
    dialog_.Tick();
    // The label depends on the target's position: X for this one in units 1, while the sub-bottom
    // target in the last test gets "Target Lon:".
    EXPECT_EQ(dialog_.TargetInformation()->GetDlgItemText(1031), "Target X:");
    EXPECT_EQ(dialog_.TargetInformation()->GetDlgItemText(1103), "SideScan");
    EXPECT_NE(dialog_.TargetInformation()->GetDlgItemText(1009).find(" S"), std::string::npos);
    EXPECT_EQ(dialog_.NavigationOffsets()->GetDlgItemText(1042), "X Offset:");
    EXPECT_TRUE(DialogDriver(*dialog_.TargetInformation()).SaveScreenshot(Shots() + "/contactbook-target-info.png"));
    EXPECT_TRUE(DialogDriver(*dialog_.NavigationOffsets()).SaveScreenshot(Shots() + "/contactbook-nav-offsets.png"));

    // Save: logs, report, picture, and with the export on the TIFF and record.
    settings_.TOVALD = 1;
    // The comma and the quotes are there to test the quoting: in the record the whole remark
    // stands in quotes and each inner quote is doubled.
    driver.Retype(IDC_REMARKS, "wreck, \"small\"");
    driver.Focus(IDC_SAVE);  // the remarks are taken when the edit loses the focus
    driver.Click(IDC_SAVE);
    const std::string name = dir_ / "targets/Target-3-12";
    EXPECT_TRUE(fs::exists(name + ".tgt"));
    EXPECT_TRUE(fs::exists(name + ".htm"));
    EXPECT_TRUE(fs::exists(dir_ / "targets/TargetLog.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "targets/TargetLog.csv"));
    EXPECT_TRUE(fs::exists(dir_ / "target.tiff"));
    const auto record = ReadAll(dir_ / "target.data");
    // The 27.5 is the ground range: 30 m slant range over 12 m altitude gives the root of 900 -
    // 144, about 27.5. The target lies that far below the line's 6000.00 in Y, hence 5972.50, and
    // X stays 500.00.
    EXPECT_NE(std::string(record.begin(), record.end()).find("Target,12,10/04/2026,10:0:0,5972.50,Y,500.00,X,27.5,STARBOARD,\"wreck, \"\"small\"\"\",target.tiff,0.100,20,"),
              std::string::npos) << std::string(record.begin(), record.end());
    platform::jpeg::Properties p;
    platform::jpeg::Init(p);
    p.jpegFile = name + ".jpg";
    // Reads only the parameters, enough for the size: 600 by 400, as the main picture.
    ASSERT_EQ(platform::jpeg::Read(p, platform::jpeg::ReadMode::Parameters), platform::jpeg::kOk);
    EXPECT_EQ(p.jpegWidth, 600);
    EXPECT_EQ(p.jpegHeight, 400);
    platform::jpeg::Free(p);
    // No serial output is running: the sentence was refused and counted.
    EXPECT_GE(NmeaOutputSettings::Instance().writeErrors.load(), 1);
}

TEST_F(PicturesTest, ThumbnailClickBringsARecentTargetBack)
{
    SendTarget(dialog_, 5000, true);
    SendTarget(dialog_, 9000, false);
    const ImageLayout& l = dialog_.Display().Areas();
    DialogDriver driver(dialog_);
    // A left click inside the first slot, which holds ping 5000. The two targets change places:
    // 5000 becomes current and 9000 takes over the slot.
    driver.MouseDown(false, l.slots[0].left + 10, l.slots[0].top + 10);
    driver.MouseUp(false, l.slots[0].left + 10, l.slots[0].top + 10);
    ASSERT_NE(dialog_.Reception().Current(), nullptr);
    EXPECT_EQ(dialog_.Reception().Current()->currentPing, 5000);
    ASSERT_TRUE(dialog_.Display().Recent()[0]);
    EXPECT_EQ(dialog_.Display().Recent()[0]->currentPing, 9000);
    // A narrow window shows no thumbnails.
    Resize(600, 500);
    EXPECT_EQ(dialog_.Display().Areas().VisibleThumbnails(), 0);
    const platform::ui::Rect client = dialog_.GetClientRect();
    EXPECT_EQ(dialog_.Display().Areas().main.right - dialog_.Display().Areas().main.left,
              client.right - client.left - 220);
}

TEST_F(PicturesTest, ViewsBesideTheDialogFollowItsWidthUntilMoved)
{
    // With room for the views beside it.
    const platform::ui::Rect work = platform::ui::WorkAreaOf(dialog_);
    // Near the left edge of the work area and only 380 wide, so the views fit to the right of it.
    // The Resize that follows asks for the same size and serves as the wait for it.
    dialog_.MoveWindow({work.left + 10, work.top + 10, work.left + 390, work.top + 710});
    Resize(380, 700);
    dialog_.Tick();
    ASSERT_NE(dialog_.Measurements(), nullptr);
    ASSERT_NE(dialog_.TargetInformation(), nullptr);
    const platform::ui::Rect m0 = dialog_.Measurements()->GetWindowRect();
    const platform::ui::Rect i0 = dialog_.TargetInformation()->GetWindowRect();
    Resize(480, 700);
    EXPECT_NEAR(dialog_.Measurements()->GetWindowRect().left, m0.left + 100, 4);
    EXPECT_NEAR(dialog_.TargetInformation()->GetWindowRect().left, i0.left + 100, 4);
    // The operator moves one away: it stays where he put it.
    const platform::ui::Rect moved{10, 10, 10 + (i0.right - i0.left), 10 + (i0.bottom - i0.top)};
    dialog_.TargetInformation()->MoveWindow(moved);
    // Read back rather than taken from the rectangle asked for, because the window may be placed a
    // little differently. From here on it must not shift at all, so the last check is exact.
    const platform::ui::Rect there = dialog_.TargetInformation()->GetWindowRect();
    Resize(380, 700);
    // Back at 380 wide, the view that was not moved returns to where it first stood.
    EXPECT_NEAR(dialog_.Measurements()->GetWindowRect().left, m0.left, 4);
    EXPECT_EQ(dialog_.TargetInformation()->GetWindowRect(), there);
}

TEST(MainPlacement, RestoredAtStartAndWrittenAtTheEnd)
{
    TempFolder dir("placement");
    const fs::path before = fs::current_path();
    // The app finds target.ini in the current folder, so the test moves there and goes back at the
    // end, before the temporary folder is removed. Only EXPECT is used in between, so a failed
    // check cannot skip the way back.
    fs::current_path(dir.Path());
    {
        // The inner block closes the file, so the text is on disk before the app reads it.
        std::ofstream ini("target.ini");
        ini << "[MainPosition]\nleft=40\ntop=30\nright=1040\nbottom=790\n";
    }
    ContactbookSettings settings;
    CContactbookApp app(settings);
    app.SetStartLinks(false);
    app.SetSerialOutputHooks({});
    platform::ui::Rect shown{};
    // Takes the place of the operator: it notes where the dialog stands and presses Exit, so
    // InitInstance can return and the placement gets written.
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
        shown = d.GetWindowRect();
        d.Notify(ID_EXIT, platform::ui::BN_CLICKED);
    });
    EXPECT_EQ(app.InitInstance(), 0);
    platform::ui::Dialog::SetModalHook(previous);
    // The frames may add a few pixels.
    EXPECT_NEAR(shown.right - shown.left, 1000, 4);
    EXPECT_NEAR(shown.bottom - shown.top, 760, 4);
    std::ifstream in("target.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[MainPosition]"), std::string::npos);
    // The file made above had no length, so finding it shows that the section was written anew. 44
    // is the size of the Win32 WINDOWPLACEMENT structure.
    EXPECT_NE(text.find("length=44"), std::string::npos);
    // Written as it was restored: the next start stands exactly where this one did.
    for (const char* key : {"left=40\n", "top=30\n", "right=1040\n", "bottom=790\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key << text;
    fs::current_path(before);
    nerivade::SettingsSetProfileFile("./Defaults.ini");
}

// ---- the settings dialogs ----------------------------------------------------

template <typename D, typename F>
int RunModal(D& dialog, F script)
{
    // The script runs in place of the operator once the dialog is modal, and each script below
    // ends by clicking OK or Cancel. The earlier hook is put back afterwards, so a script does not
    // reach the next dialog.
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) { script(d); });
    const int result = dialog.DoModal();
    platform::ui::Dialog::SetModalHook(previous);
    return result;
}

TEST(SetupDialog, NumbersThatDoNotReadKeepTheirValuesAndPathsAreLimited)
{
    ContactbookSettings s;
    s.NextTarget = 12;
    s.SequenceNumber = 3;
    const std::string path250(250, 'p');
    CSetupDialog dialog(s);
    const int result = RunModal(dialog, [&](platform::ui::Dialog& d) {
        DialogDriver driver(d);
        // "abc" is no number, so 12 stays; "0x10" is read as hexadecimal and gives 16.
        driver.Retype(CSetupDialog::IDC_NEXT_TARGET, "abc");
        driver.Retype(CSetupDialog::IDC_SEQUENCE, "0x10");
        driver.Retype(CSetupDialog::IDC_TARGET_PATH, path250);
        driver.Click(platform::ui::IDOK);
    });
    EXPECT_EQ(result, platform::ui::IDOK);
    EXPECT_EQ(s.NextTarget, 12);
    EXPECT_EQ(s.SequenceNumber, 16);
    EXPECT_EQ(s.targetPath, path250);

    // 251 characters: the edit takes no more than 250, so the 251st is
    // refused as it is typed and no longer name is ever stored.
    platform::process::MessageBoxRecorder boxes;
    CSetupDialog again(s);
    const int second = RunModal(again, [&](platform::ui::Dialog& d) {
        DialogDriver driver(d);
        driver.Retype(CSetupDialog::IDC_LOG_NAME, std::string(251, 'x'));
        EXPECT_EQ(d.GetDlgItemText(CSetupDialog::IDC_LOG_NAME).size(), 250u);
        driver.Click(platform::ui::IDOK);
    });
    EXPECT_EQ(second, platform::ui::IDOK);
    EXPECT_EQ(s.targetLogName, std::string(250, 'x'));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A 250-character path reads back whole from the settings file.
    TempFolder dir("setup");
    const std::string file = (dir.Path() / "target.ini").string();
    nerivade::SettingsSetProfileFile(file);
    s.candidatePath = std::string(250, 'c');
    s.Save();
    // A fresh object, so what it holds after Load can only have come from the file. The profile
    // file is a setting for the whole process and is put back before the checks.
    ContactbookSettings read;
    read.Load();
    nerivade::SettingsSetProfileFile("./Defaults.ini");
    EXPECT_EQ(read.targetPath, path250);
    EXPECT_EQ(read.candidatePath, s.candidatePath);
}

TEST(LoggingDialog, BoxesShowAndTakeTheSwitches)
{
    ContactbookSettings s;
    s.LogHeaders = 1;
    s.LogRemarks = 0;
    ASCIILoggingConfiguration dialog(s);
    const int result = RunModal(dialog, [&](platform::ui::Dialog& d) {
        DialogDriver driver(d);
        EXPECT_EQ(d.GetDlgItemText(1106), "Excel Logging");
        driver.Click(1092);  // Column Headers off
        driver.Click(1089);  // Remarks on
        driver.Click(platform::ui::IDOK);
    });
    EXPECT_EQ(result, platform::ui::IDOK);
    EXPECT_EQ(s.LogHeaders, 0);
    EXPECT_EQ(s.LogRemarks, 1);
    // Cancel changes nothing.
    ASCIILoggingConfiguration cancelled(s);
    RunModal(cancelled, [&](platform::ui::Dialog& d) {
        // The switch is 0 by now, so this click ticks the box. Had Cancel stored it, the value
        // would be 1.
        DialogDriver(d).Click(1092);
        DialogDriver(d).Click(platform::ui::IDCANCEL);
    });
    EXPECT_EQ(s.LogHeaders, 0);
}

TEST(OverridesDialog, CourseAsHeading)
{
    ContactbookSettings s;
    NavigationOverrides dialog(s);
    RunModal(dialog, [&](platform::ui::Dialog& d) {
        DialogDriver(d).Click(NavigationOverrides::IDC_USE_COURSE);
        DialogDriver(d).Click(platform::ui::IDOK);
    });
    EXPECT_EQ(s.HeadingSource, 1);
}

TEST(InformationWindows, SubBottomTargetShowsNotApplicable)
{
    auto t = Synthetic(false, 5);
    // Declared before both windows, which are built on it, so it outlives them.
    bool open = true;
    targetInfoDisplay info(open);
    ASSERT_TRUE(info.Create());
    // Refresh returns whether it redrew: true the first time, false for the same target again, and
    // true once more when the target goes away. A null target is valid input and turns the fields
    // to "NA".
    EXPECT_TRUE(info.Refresh(t.get(), 0));
    EXPECT_EQ(info.GetDlgItemText(1009), "NA");
    EXPECT_EQ(info.GetDlgItemText(1010), "NA");
    EXPECT_EQ(info.GetDlgItemText(1103), "Sub-Bottom");
    EXPECT_EQ(info.GetDlgItemText(1031), "Target Lon:");
    EXPECT_FALSE(info.Refresh(t.get(), 0));  // nothing changed: nothing redrawn
    EXPECT_TRUE(info.Refresh(nullptr, 0));
    EXPECT_EQ(info.GetDlgItemText(1022), "NA");
    navOffsetsDisplay offsets(open);
    ASSERT_TRUE(offsets.Create());
    offsets.Refresh(t.get());
    EXPECT_EQ(offsets.GetDlgItemText(1027), "NA");
    // Numbers are padded on the left to eight characters, so the spaces are part of the expected
    // text.
    EXPECT_EQ(offsets.GetDlgItemText(1019), "    0.00");
    info.DestroyWindow();
    offsets.DestroyWindow();
}

} // namespace
} // namespace contactbook
