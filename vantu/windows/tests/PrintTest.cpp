// Thermal printer output: strip layout, level coding, ping assembly, the
// banner column, and the bytes the printer receives on a file standing for
// LPT1. (Here for the banner's font, which needs the window framework.)

#include "core/SonarDataHeader.h"
#include "platform/serial/ParallelPort.h"
#include "vantu/PrintManager.h"
#include "display/waterfall/SonarDataCache.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace vantu {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a scratch directory of its own. The workers are locals of the test bodies, so
// they are destroyed before TearDown deletes the files they were pointed at.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path()
            / ("vantu-print-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // Only the path is set here; the file does not exist until a test calls Caps.
        caps_ = (dir_ / "PrintCap.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream is flushed and closed at the end of the statement, so a worker built on
    // the next line reads the whole text. A second call replaces the earlier text, which the
    // register test relies on in its loop.
    void Caps(const std::string& text) { std::ofstream(caps_) << text; }
    PrintSources Sources()
    {
        PrintSources s;
        s.CapabilityFile = caps_;
        return s;
    }
    fs::path dir_;
    std::string caps_;
};

// Builds one display's line for one ping. The ping number travels inside the serialized header,
// not in a field of the element. All samples carry the same level, so a test can predict a pixel's
// value however the samples are spread over the strip.
SonarDataCacheElement DisplayLine(int display, std::uint32_t ping, std::uint8_t level, int samples = 100)
{
    SonarDataCacheElement e(samples);
    nerivade::SonarDataHeader h;
    h.PingNumber = ping;
    h.Write(e.header);
    e.display = display;
    e.length = samples;
    e.processed.assign(static_cast<std::size_t>(samples), level);
    return e;
}

// Percentages fill the strips from index 0 upward; strips not listed keep their defaults. The port
// also keeps its default, and the LPT1 test depends on that being port 1.
PrintSettings Enabled(std::initializer_list<int> percents)
{
    PrintSettings s;
    s.Enabled = 1;
    s.Printer = "Test";
    int d = 0;
    for (int p : percents)
        s.Strip[static_cast<std::size_t>(d++)].Percent = p;
    return s;
}

TEST(PrintLayout, StripsAreCutAtTheLineAndTheScaleTakesTheFirstTenth)
{
    // 60 % and 50 % of 1000 pixels ask for 600 and 500, but only 400 are left after the first
    // strip, so the second is cut to 400.
    PrintSettings s = Enabled({60, 50});
    auto p = StripLayout(1000, s);
    EXPECT_EQ(p[0].start, 0);
    EXPECT_EQ(p[0].width, 600);
    EXPECT_EQ(p[1].start, 600);
    EXPECT_EQ(p[1].width, 400);
    EXPECT_EQ(p[2].width, 0);
    // The scale takes pixels 0 to 99 and shifts the strips without shrinking the first: 100 + 600
    // = 700, which leaves 300 for the second.
    s.Flags = PrintSettings::ReflectionScale;
    p = StripLayout(1000, s);
    EXPECT_EQ(p[0].start, 100);
    EXPECT_EQ(p[1].start, 700);
    EXPECT_EQ(p[1].width, 300);
    // Assigning a new object also clears the scale flag, so the first strip fills the line from 0
    // and the second would start at 100 %.
    s = Enabled({100, 10, 5});
    p = StripLayout(1000, s);
    EXPECT_EQ(p[1].width, 0) << "a strip starting past 99 % draws nothing";
}

TEST(PrintLayout, PrinterBytes)
{
    // The values around 26 are chosen for the replacement of 26 by 27: 26 meets it with eight
    // bits, 53 only after halving.
    const Bytes line = {0, 26, 53, 54, 255, 200};
    PrintCapabilities c;
    EXPECT_EQ(EncodePrinterLine(line, c), (Bytes{0, 27, 53, 54, 255, 200}));
    c.DataBits = 7;
    c.NewLineCode = 12;
    // With seven bits each level is halved first and 26 is replaced afterwards: 53 becomes 26 and
    // then 27. In the opposite order 53 would pass the check and go out as 26. The line code 12 is
    // put in front and is not halved.
    EXPECT_EQ(EncodePrinterLine(line, c), (Bytes{12, 0, 13, 27, 27, 127, 100}));
}

TEST_F(PrintTest, CapabilitiesWithAbsurdValuesFallBack)
{
    // Three values are out of range and one is usable, to show that each key falls back by itself:
    // NewLineCode keeps its 10 while its neighbours return to their defaults.
    Caps("[Test]\nPixelsPerLine=99999999\nIOMethod=7\nDataBits=0\nNewLineCode=10\n[Raytheon850]\n");
    std::string problem;
    const PrintCapabilities c = PrintCapabilities::Read("Test", caps_, &problem);
    EXPECT_EQ(c.PixelsPerLine, 1728);
    EXPECT_EQ(c.IOMethod, 0);
    EXPECT_EQ(c.DataBits, 8);
    EXPECT_EQ(c.NewLineCode, 10);
    EXPECT_NE(problem.find("PixelsPerLine"), std::string::npos);
    // A section that is not in the file gives the defaults, and the problem argument may be left
    // out.
    EXPECT_EQ(PrintCapabilities::Read("Missing", caps_).PixelsPerLine, 1728);
    PrintManager m(Sources());
    m.LoadSettings();
    // The printer list is made of the section names in file order, including a section without
    // keys.
    EXPECT_EQ(m.PrinterTypes(), (std::vector<std::string>{"Test", "Raytheon850"}));
}

TEST_F(PrintTest, DecimationLevelsAndTheBannerColumn)
{
    // The banner takes 160 pixels of each line, so 260 leaves a strip of 100 pixels, one for each
    // sample of DisplayLine.
    Caps("[Test]\nPixelsPerLine=260\n");
    PrintWorker w(0, Sources());
    std::vector<Bytes> lines;
    // Captured lines are in the vector when AddLine returns, so this test and the next two compare
    // without waiting.
    w.CaptureLines(&lines);
    PrintSettings s = Enabled({100});
    s.Decimation = 3;
    w.SetSettings(s);
    for (std::uint32_t ping = 1; ping <= 10; ++ping)
        w.AddLine(DisplayLine(0, ping, static_cast<std::uint8_t>(ping == 9 ? 26 : ping * 10)));
    ASSERT_EQ(lines.size(), 3u) << "pings 3, 6 and 9";
    // Pixel 50 lies in the middle of the strip, clear of the edge pixels that are overwritten with
    // 255 and 0.
    EXPECT_EQ(lines[0][50], 30);
    EXPECT_EQ(lines[1][50], 60);
    EXPECT_EQ(lines[2][50], 27) << "26 is never sent";
    ASSERT_EQ(lines[0].size(), 260u);
    // Edges of a strip wider than 8 pixels.
    EXPECT_EQ(Bytes(lines[0].begin(), lines[0].begin() + 5), (Bytes{255, 255, 0, 0, 0}));
    EXPECT_EQ(Bytes(lines[0].begin() + 97, lines[0].begin() + 100), (Bytes{0, 255, 255}));
    // The banner: column 0 is the frame's left edge (black all down), column 1
    // (the third line) only its top and bottom edge; each pixel twice.
    const Bytes banner0(lines[0].begin() + 100, lines[0].end());
    EXPECT_EQ(banner0, Bytes(160, 255));
    const Bytes banner2(lines[2].begin() + 100, lines[2].end());
    EXPECT_EQ(banner2[0], 255);
    EXPECT_EQ(banner2[1], 255);
    EXPECT_EQ(banner2[80], 0);
    // Byte 158 belongs to the last of the 80 pixels, the frame's bottom edge, while byte 80 above
    // lies in its empty middle.
    EXPECT_EQ(banner2[158], 255);
}

TEST_F(PrintTest, StripsOfAPingAreAssembledAcrossGaps)
{
    // 360 less the banner's 160 leaves 200, so two strips of 50 % are 100 pixels each and bytes 50
    // and 150 are their middles.
    Caps("[Test]\nPixelsPerLine=360\n");
    PrintWorker w(0, Sources());
    std::vector<Bytes> lines;
    w.CaptureLines(&lines);
    w.SetSettings(Enabled({50, 50}));
    w.AddLine(DisplayLine(0, 1, 10));
    // With two strips in use, a ping is held back until both displays have delivered their line.
    EXPECT_TRUE(lines.empty());
    w.AddLine(DisplayLine(1, 1, 11));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][50], 10);
    EXPECT_EQ(lines[0][150], 11);
    // Ping 3 arrives before ping 2: both go out in order once complete.
    w.AddLine(DisplayLine(0, 3, 30));
    w.AddLine(DisplayLine(0, 2, 20));
    w.AddLine(DisplayLine(1, 2, 21));
    // Ping 2 is complete and goes out; ping 3 still lacks display 1 and stays behind until its
    // second line comes.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1][50], 20);
    w.AddLine(DisplayLine(1, 3, 31));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2][150], 31);
    // A jump beyond the window starts again and drops that line.
    w.AddLine(DisplayLine(0, 40, 1));
    EXPECT_EQ(w.GetStatus().FailedOrDropped, 1);
    w.AddLine(DisplayLine(0, 41, 1));
    w.AddLine(DisplayLine(1, 41, 1));
    // Ping 40 adds no line of its own. The fourth one is ping 41, which shows that assembly works
    // again after the restart.
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(PrintTest, OnePixelStripAndShortLines)
{
    // 161 less 160 leaves a single strip pixel. A strip this narrow gets no edge pixels, so byte 0
    // is the level itself.
    Caps("[Test]\nPixelsPerLine=161\n");
    PrintWorker w(0, Sources());
    std::vector<Bytes> lines;
    w.CaptureLines(&lines);
    w.SetSettings(Enabled({100}));
    w.AddLine(DisplayLine(0, 1, 77));
    w.AddLine(DisplayLine(0, 2, 78, 0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][0], 77);
    // A line without samples is still printed, with level 0 in its strip.
    EXPECT_EQ(lines[1][0], 0);
}

TEST_F(PrintTest, BytesReachAFileStandingForLpt1)
{
    Caps("[Test]\nPixelsPerLine=170\nNewLineCode=10\nDataBits=7\n");
    const std::string lpt = (dir_ / "lpt1").string();
    std::ofstream(lpt).close();
    // The redirection has to be in place before the worker is built and starts to print.
    platform::serial::SetParallelPortDevice(1, lpt);
    {
        PrintWorker w(0, Sources());
        w.SetSettings(Enabled({100}));
        w.AddLine(DisplayLine(0, 1, 200));
        w.AddLine(DisplayLine(0, 2, 53));
        // A line counts as sent a moment before it stops counting as waiting.
        (void)platform::testing::WaitFor([&] { return w.GetStatus().Sent >= 2 && w.GetStatus().Waiting == 0; });
        // The result of the wait is discarded; on a timeout these two checks fail and show the
        // actual counts.
        EXPECT_EQ(w.GetStatus().Sent, 2);
        EXPECT_EQ(w.GetStatus().Waiting, 0);
    }
    // The worker's scope has ended by now, so nothing still writes to the file when the port is
    // given back and the bytes are read.
    platform::serial::SetParallelPortDevice(1, "");
    std::ifstream in(lpt, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each line is one line code plus 170 pixels, 171 bytes in all; the 170 are a 10-pixel strip
    // and the banner.
    ASSERT_EQ(bytes.size(), 2u * 171u);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 127) << "the strip's edge, 255 halved";
    // Byte 6 is strip pixel 5, because byte 0 is the line code. That pixel lies inside the edge
    // pixels and shows the level.
    EXPECT_EQ(bytes[6], 100) << "200 halved";
    EXPECT_EQ(bytes[171], 10);
    EXPECT_EQ(bytes[171 + 6], 27) << "53 halved is 26, sent as 27";
}

// Registers that record every access; the status register's busy bit is
// set after `readyAfter` reads.
class RecordingRegisters : public platform::serial::PortRegisters {
public:
    // The log is held by reference and must outlive the worker that uses these registers.
    explicit RecordingRegisters(std::vector<std::string>& log, int readyAfter) : log_(log), readyAfter_(readyAfter) {}
    // Reads are counted whatever their address and do not enter the log. The count is raised
    // before the comparison, so 0 and 1 both mean ready at the first read. On a PC parallel port
    // bit 7 of the status register is inverted, so a set bit means the printer can take a byte.
    std::uint8_t In(std::uint16_t) override { return ++reads_ >= readyAfter_ ? 0x80 : 0x00; }
    void Out(std::uint16_t address, std::uint8_t value) override
    {
        // Both numbers are written in decimal: with the base at 0x378, 888 is the data register
        // and 890 the control register.
        log_.push_back(std::to_string(address) + "=" + std::to_string(value));
    }

private:
    std::vector<std::string>& log_;
    int readyAfter_;
    int reads_ = 0;
};

TEST_F(PrintTest, RegisterOutputStrobesEachByte)
{
    struct Case {
        int method;
        int readyAfter;
        std::vector<std::string> expected;
        int sent;
    };
    // A 161-pixel line: one strip pixel (level 5) and 160 banner bytes; only
    // the first and last accesses are compared.
    const Case cases[] = {
        {1, 0, {"890=8", "890=0", "888=5", "890=2", "890=0"}, 1},
        {2, 1, {"888=5", "890=13", "890=12"}, 1},
        {2, 1000000, {"888=5"}, 0},
    };
    for (const Case& c : cases) {
        Caps("[Test]\nPixelsPerLine=161\nIOMethod=" + std::to_string(c.method) + "\n");
        std::vector<std::string> log;
        std::uint16_t base = 0;
        // The factory captures the loop's locals by reference, so it is taken out again before
        // they go out of scope.
        platform::serial::InstallPortRegisterFactory([&](std::uint16_t b) {
            base = b;
            return std::make_unique<RecordingRegisters>(log, c.readyAfter);
        });
        {
            PrintWorker w(0, Sources());
            PrintSettings s = Enabled({100});
            s.Port = 0x100; // stands for 0x378
            w.SetSettings(s);
            w.AddLine(DisplayLine(0, 1, 5));
            (void)platform::testing::WaitFor([&] { return w.GetStatus().Sent + w.GetStatus().FailedOrDropped >= 1; });
            // The wait ends on either outcome, so the case whose status stays busy finishes as
            // soon as its line is counted as failed.
            EXPECT_EQ(w.GetStatus().Sent, c.sent) << c.method;
        }
        platform::serial::InstallPortRegisterFactory({});
        EXPECT_EQ(base, 0x378);
        // Stops the test before the iterator arithmetic below could run past the end of a short
        // log.
        ASSERT_GE(log.size(), c.expected.size());
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
                  c.expected)
            << c.method;
        if (c.method == 1) {
            // Method 1 closes the line with a pulse of its own on the control register after the
            // last byte.
            EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"890=4", "890=0"}));
        }
    }
}

TEST_F(PrintTest, AStalledPrinterDropsLinesInsteadOfWaiting)
{
    // At one line per second the 60 lines added below arrive far faster than they can leave, so
    // the queue has to overflow.
    Caps("[Test]\nPixelsPerLine=170\nMinLineIntervalMS=1000\n");
    const std::string lpt = (dir_ / "lpt2").string();
    std::ofstream(lpt).close();
    platform::serial::SetParallelPortDevice(2, lpt);
    {
        PrintWorker w(0, Sources());
        PrintSettings s = Enabled({100});
        s.Port = 2;
        w.SetSettings(s);
        for (std::uint32_t ping = 1; ping <= 60; ++ping)
            w.AddLine(DisplayLine(0, ping, 100));
        // Every line is waiting, sent or dropped; while a line is being sent
        // the counts move one after another, so a look may fall between them.
        PrinterStatus st = w.GetStatus();
        EXPECT_TRUE(platform::testing::WaitFor([&] {
            st = w.GetStatus();
            return st.Waiting + st.Sent + st.FailedOrDropped == 60;
        })) << st.Waiting << " waiting, " << st.Sent << " sent, " << st.FailedOrDropped << " dropped";
        // Depends on QueueLines being well below 60; a queue that could hold all the lines would
        // drop none.
        EXPECT_GT(st.FailedOrDropped, 0);
        EXPECT_LE(st.Waiting, PrintWorker::QueueLines);
    }
    platform::serial::SetParallelPortDevice(2, "");
}

} // namespace
} // namespace vantu
