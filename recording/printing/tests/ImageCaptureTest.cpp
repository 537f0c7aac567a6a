/*
 * Follows a printer line from its arrival to a JPEG file on disk. The channel tests feed lines
 * straight into an ImageCaptureChannel and check when a page closes, how its file is named and
 * what stays buffered when writing fails. The handler tests go through ImageCaptureHandler, whose
 * worker takes posted lines and uses parameters that the test changes under a lock. Pictures are
 * read back with Decode and compared within a tolerance, because JPEG is lossy.
 */
#include "recording/ImageCaptureHandler.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "core/SettingsSection.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/profile/WindowsPath.h"
#include "recording/ImageCaptureChannel.h"
#include "recording/PrintFormating.h"
#include "recording/printing/tests/PrintingTestSupport.h"
#include "recording/tests/RecordingTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;

// A decoded picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads in two passes: the first gets the dimensions, which size the buffer the second decodes
// into. A failure in either pass gives an empty Picture of size 0 by 0, so the caller's size check
// is what reports it.
Picture Decode(const std::string& file)
{
    Picture out;
    platform::jpeg::Properties p;
    platform::jpeg::Init(p);
    p.jpegFile = file;
    if (platform::jpeg::Read(p, platform::jpeg::ReadMode::Parameters) != platform::jpeg::kOk)
        return out;
    out.width = p.jpegWidth;
    out.height = p.jpegHeight;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    p.dibBytes = out.pixels.data();
    p.dibWidth = out.width;
    // The negative height asks for rows from the top down, as in a Windows DIB; a positive one
    // would put the bottom row first.
    p.dibHeight = -out.height;
    if (platform::jpeg::Read(p, platform::jpeg::ReadMode::Image) != platform::jpeg::kOk)
        out = Picture{};
    return out;
}

class ImageCaptureTest : public ::testing::Test {
protected:
    // The profile path is set through a free function and outlives the fixture, so the old one is
    // kept for TearDown.
    void SetUp() override
    {
        previous_ = SettingsGetProfileFile();
        SettingsSetProfileFile(folder_.File("settings.ini"));
    }
    void TearDown() override { SettingsSetProfileFile(previous_); }
    // With metres at 0 a page ends by line count, with a positive value by distance run. Quality
    // 100 keeps the JPEG loss small enough for the gray level checks.
    ImageCaptureParameters Settings(const std::string& folder, const std::string& name, int metres = 0)
    {
        ImageCaptureParameters p;
        p.FileDirectory = folder;
        p.FileName = name;
        p.UnitsPerNewFile = metres;
        p.QualityFactor = 100;
        return p;
    }

    test::TempFolder folder_;
    std::string previous_;
    test::PrintTestHost host;
};

// Bad values do not share one rule: QualityFactor goes to the nearest limit (150 to 100, 0 to 1),
// but Replication 6 falls back to 1 just as 0 does.
TEST_F(ImageCaptureTest, SettingsAreCheckedOnLoad)
{
    SettingsSection s;
    SettingsOpenSection(s, "ImageCapture1");
    const std::pair<const char*, const char*> stored[] = {
        {"Replication", "0"}, {"QualityFactor", "150"}, {"UnitsPerNewFile", "-5"}, {"SpeedCorrect", "1"},
        {"FileDirecotry", "/data/captures"}, {"FileName", "run"}, {"Frequency", "7"}, {"Decimation", "20"},
    };
    for (const auto& [key, value] : stored)
        SettingsWriteString(s, key, value);
    SettingsOpenSection(s, "ImageCapture2");
    SettingsWriteString(s, "FileDirectory", "/elsewhere");
    SettingsWriteString(s, "Replication", "6");
    SettingsWriteString(s, "QualityFactor", "0");

    ImageCaptureParameters one, two;
    // The first argument picks the section, here ImageCapture1.
    one.Load(1, 20);
    two.Load(2, 20);
    EXPECT_EQ(one.Replication, 1);
    EXPECT_EQ(one.QualityFactor, 100);
    EXPECT_EQ(one.UnitsPerNewFile, 0);
    EXPECT_EQ(one.SpeedCorrect, 0);
    EXPECT_EQ(one.FileDirectory, "/data/captures");
    EXPECT_EQ(one.FileName, "run");
    EXPECT_EQ(one.Frequency, 20);
    EXPECT_EQ(one.Decimation, 10);
    EXPECT_EQ(two.FileDirectory, "") << "only the key spelt FileDirecotry is the folder";
    EXPECT_EQ(two.Replication, 1);
    EXPECT_EQ(two.QualityFactor, 1);
}

TEST_F(ImageCaptureTest, PageByLineCountDecodesBackBottomUp)
{
    ImageCaptureChannel channel("L");
    channel.Start(Settings(folder_.Path(), "count"));
    ASSERT_EQ(channel.LastResult(), 0);
    std::vector<std::uint8_t> line(1728);
    // The integer division matters: 1728 / 85 is 20, and 20 * 110 gives 2200 lines, where an exact
    // quotient would give about 2236.
    const int limit = 1728 / 85 * 110;
    ASSERT_EQ(limit, 2200);
    for (int k = 0; k < limit; ++k) {
        std::fill(line.begin(), line.end(), static_cast<std::uint8_t>((k / 100) * 10));  // bands of 100 lines
        channel.AddLine(line.data(), 1728, k, -1);
        if (k < limit - 1) {
            ASSERT_EQ(channel.LineCount(), k + 1);
        }
    }
    EXPECT_EQ(channel.LineCount(), 0) << "the page was written at 2200 lines";
    EXPECT_EQ(channel.LastResult(), 0);
    const Picture pic = Decode(folder_.File("countL.jpg"));
    ASSERT_EQ(pic.width, 1728);
    ASSERT_EQ(pic.height, 2200);
    EXPECT_NEAR(pic.At(800, 2199 - 50), 0, 2) << "the first line is the bottom row";
    EXPECT_NEAR(pic.At(800, 50), 210, 2) << "the newest line is the top row";
    EXPECT_EQ(channel.NextFileName(), folder_.Path() + "\\count001L.jpg");
}

// Distance is speed times the time since the previous line, with a knot as 0.5144 m/s: 10 knots
// for 10 s give 51.44 m. A step with an unusable speed or too long a gap adds nothing.
TEST_F(ImageCaptureTest, PageByDistance)
{
    struct Step {
        double dt;
        double knots;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        double distance;
        bool written;
    };
    // In the last case a single step of 100 s at 10 knots is about 514 m, well past the 100 m
    // page, so the file exists and the distance is back at 0.
    const Case cases[] = {
        {"10 knots for 10 s", {{0, 10}, {10, 10}}, 51.44, false},
        {"no speed never adds", {{0, -1}, {10, -1}, {10, -1}}, 0, false},
        {"a gap of 3000 s adds nothing", {{0, 5}, {3000, 5}}, 0, false},
        {"too fast adds nothing", {{0, 20}, {10, 20}}, 0, false},
        {"too slow adds nothing", {{0, 0.01}, {10, 0.01}}, 0, false},
        {"reaching 100 m completes", {{0, 10}, {100, 10}, {100, 10}}, 0, true},
    };
    for (const Case& c : cases) {
        test::TempFolder out;
        ImageCaptureChannel channel("H");
        channel.Start(Settings(out.Path(), "d", 100));
        std::vector<std::uint8_t> line(1728, 77);
        double t = 1000;
        for (const Step& s : c.steps) {
            t += s.dt;
            channel.AddLine(line.data(), 1728, t, s.knots);
        }
        EXPECT_NEAR(channel.Distance(), c.distance, 0.01) << c.what;
        EXPECT_EQ(fs::exists(out.File("dH.jpg")), c.written) << c.what;
    }
    // With a distance set, the line count completes nothing.
    test::TempFolder out;
    ImageCaptureChannel channel("H");
    channel.Start(Settings(out.Path(), "d", 100));
    std::vector<std::uint8_t> line(1728, 77);
    // 2300 lines go past the 2200 at which the line count would close a page, and 0.001 knots is
    // slower than the 0.01 that already adds no distance, so everything stays in one page.
    for (int k = 0; k < 2300; ++k)
        channel.AddLine(line.data(), 1728, k, 0.001);
    EXPECT_EQ(channel.LineCount(), 2300);
    channel.Finish();
    EXPECT_EQ(Decode(out.File("dH.jpg")).height, 2300) << "finishing writes the partial page";
}

TEST_F(ImageCaptureTest, FileNamesSkipExistingFiles)
{
    test::WriteFile(folder_.File("NL.jpg"), {1});
    test::WriteFile(folder_.File("N001L.jpg"), {1});
    ImageCaptureChannel named("L");
    named.Start(Settings(folder_.Path(), "N"));
    EXPECT_EQ(named.NextFileName(), folder_.Path() + "\\N002L.jpg");

    ImageCaptureChannel stamped("H");
    // With an empty name the channel uses 14 digits instead, still followed by its letter.
    stamped.Start(Settings(folder_.Path(), ""));
    const std::string name = fs::path(stamped.NextFileName().substr(folder_.Path().size() + 1)).string();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{14}H\\.jpg"))) << name;
}

TEST_F(ImageCaptureTest, AWindowsFormFolderIsWrittenWhereTheMappingPutsIt)
{
    // The drive root is shared by the whole process. The checks below are EXPECTs, which carry on
    // after a failure, so the last line still puts the old root back.
    const std::string savedRoot = platform::profile::DriveRoot();
    platform::profile::SetDriveRoot(folder_.File("drives"));
    fs::create_directories(folder_.File("drives/C/capimg"));
    ImageCaptureChannel channel("L");
    channel.Start(Settings("C:\\capimg", "w"));
    EXPECT_EQ(channel.LastResult(), 0);
    // The reported name keeps its Windows form; the mapping applies when the file is written.
    EXPECT_EQ(channel.NextFileName(), "C:\\capimg\\wL.jpg");
    std::vector<std::uint8_t> line(1728, 120);
    for (int k = 0; k < 6; ++k)
        channel.AddLine(line.data(), 1728, k, -1);
    channel.Finish();
    EXPECT_EQ(channel.LastResult(), 0);
    EXPECT_EQ(Decode(folder_.File("drives/C/capimg/wL.jpg")).height, 6);
    platform::profile::SetDriveRoot(savedRoot);
}

TEST_F(ImageCaptureTest, MissingOrUnwritableFolderIsReportedAndCaptureCarriesOn)
{
    const std::string target = folder_.File("later");
    ImageCaptureChannel channel("L");
    channel.Start(Settings(target, "w"));
    EXPECT_EQ(channel.LastResult(), ImageCaptureChannel::kResultFolderMissing);
    std::vector<std::uint8_t> line(1728, 120);
    for (int k = 0; k < 2200; ++k)
        channel.AddLine(line.data(), 1728, k, -1);
    // The 2200th line completes the page, but the write fails and the page is kept, so the count
    // is not reset.
    EXPECT_EQ(channel.LastResult(), ImageCaptureChannel::kResultFolderMissing);
    EXPECT_EQ(channel.LineCount(), 2200) << "the lines wait";

    fs::create_directories(target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    const bool enforced = !std::ofstream(target + "/probe").is_open();  // root writes anyway
    if (enforced) {
        channel.AddLine(line.data(), 1728, 2200, -1);
        EXPECT_LT(channel.LastResult(), 0) << "an unwritable folder is reported";
        EXPECT_EQ(channel.LineCount(), 2201) << "and the lines still wait";
    }
    fs::permissions(target, fs::perms::owner_all);
    // A full page is tried again when a further line arrives, so one line is enough once the
    // folder can be written.
    channel.AddLine(line.data(), 1728, 2201, -1);
    EXPECT_EQ(channel.LastResult(), 0);
    EXPECT_EQ(channel.LineCount(), 0);
    // The 2200 lines, this last one, and one more if the unwritable case ran: the page grows past
    // its limit instead of losing lines.
    EXPECT_EQ(Decode(target + "/wL.jpg").height, enforced ? 2202 : 2201);
}

TEST_F(ImageCaptureTest, WorkerCapturesComposedLinesAndWritesOnSwitchOff)
{
    host.systemType = 20;
    ImageCaptureHandler handler(&host);
    handler.Start();
    ImageCaptureParameters settings = Settings(folder_.Path(), "run");
    settings.DepthScaleRemoval = 1;
    settings.EventsActive = 0;
    settings.RemoveBanner = 1;
    {
        auto lock = handler.LockParameters();
        ImageCaptureParameters& p = handler.Parameters(1);
        // Assigning settings overwrites the change counters too, so they are carried over and the
        // two Mark calls count on from where they stood.
        const auto counters = std::make_pair(p.parameterChanges, p.outputChanges);
        p = settings;
        p.parameterChanges = counters.first;
        p.outputChanges = counters.second;
        p.InUse = 1;
        p.PrinterOn = 1;
        p.MarkParametersChanged();
        p.MarkOutputChanged();
    }
    // The worker applies the parameters on its own thread; a file name shows that it has done so.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return !handler.NextFileName(1).empty(); }));
    EXPECT_EQ(handler.NextFileName(1), folder_.Path() + "\\runL.jpg");
    // A second formatter with the same settings supplies the row to compare with, so the test
    // checks the capture and not the layout.
    PrintFormating reference(&host);
    reference.SetParameters(settings);
    auto sample = test::Pair(2, 864, 180, 60);
    std::vector<std::uint8_t> expected(1728, 255);
    reference.FormatSideScanLine(sample.get(), expected.data(), 1728);
    for (int k = 0; k < 30; ++k)
        ASSERT_EQ(handler.PostLine(test::Pair(2, 864, 180, 60), true), 0);
    EXPECT_EQ(handler.PostLine(test::Pair(4, 864, 1, 1), false), 0) << "no capture channel: taken and dropped";
    // Switching off writes the page as it stands, so the 30 lines must have been captured first.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return handler.LinesCaptured() == 30; }));
    {
        auto lock = handler.LockParameters();
        handler.Parameters(1).PrinterOn = 0;
        handler.Parameters(1).MarkOutputChanged();
    }
    ASSERT_TRUE(platform::testing::WaitFor([&] { return !handler.LastFile(1).empty(); }));
    handler.Stop();
    const Picture pic = Decode(folder_.File("runL.jpg"));
    ASSERT_EQ(pic.width, 1728);
    ASSERT_EQ(pic.height, 30);
    // With h = (1728 - 6) / 2 = 861 the second side ends at dot 862, the centre marks fill 863 to
    // 866 and the first side starts at 867. Dots 862 and 866 therefore sit at sharp edges, where
    // JPEG loss is largest, hence the wider tolerance of 12.
    for (int x : {10, 500, 861, 862, 866, 900, 1700})
        EXPECT_NEAR(pic.At(x, 15), expected[static_cast<std::size_t>(x)], 12) << x;
}

TEST_F(ImageCaptureTest, FullQueueDropsNonBlockingPostsWithACountAndHoldsBlockingOnesUntilThereIsRoom)
{
    host.systemType = 20;
    ImageCaptureHandler handler(&host);
    handler.Start();
    int refused = 0;
    std::atomic<int> blockingRefused{0};
    std::thread poster;
    {
        // The worker cannot take lines while the settings are locked.
        auto lock = handler.LockParameters();
        handler.Parameters(1).InUse = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Nothing drains the queue here, so the first kQueueEntries posts fit and the last 25 are
        // refused.
        for (std::uint32_t i = 0; i < ImageCaptureHandler::kQueueEntries + 25; ++i)
            refused += handler.PostLine(test::Pair(2, 10, 1, 1), false) == -1 ? 1 : 0;
        // Display processing posts blocking: its lines wait for room.
        poster = std::thread([&] {
            for (int i = 0; i < 40; ++i)
                blockingRefused += handler.PostLine(test::Pair(2, 10, 1, 1), true) == -1 ? 1 : 0;
        });
    }
    // The lock went out of scope with the block above, so the worker can empty the queue and let
    // the blocking posts through. A join inside that block could wait for ever.
    poster.join();
    EXPECT_EQ(refused, 25);
    EXPECT_EQ(blockingRefused.load(), 0);
    EXPECT_EQ(handler.DroppedLines(), 25);
    EXPECT_EQ(handler.PostLine(nullptr, false), -1);
    handler.Stop();
    EXPECT_EQ(handler.PostLine(test::Pair(2, 10, 1, 1), true), -1) << "a stopped worker takes nothing";
}

} // namespace
} // namespace nerivade
