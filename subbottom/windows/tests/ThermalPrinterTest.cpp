// The thermal printer output: its settings, the composition of printed
// lines, the ping slots, the output methods against fake port registers,
// the device method's stall recovery on a pseudo-terminal, and the printer
// thread woken and joined at the end. It runs with the window tests, whose
// offscreen application gives the annotation texts their fonts.
#include "core/tests/TempSettingsProfile.h"
#include "platform/serial/ParallelPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "recording/tests/PrintTestSupport.h"
#include "subbottom/DisplayRecord.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace subbottom::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nerivade::test::ScopedRegisters;

// The Alpha model prints 632 pixels a line and its annotation strip takes the last 232, which
// leaves these 400. The same figure serves as the end depth and the sample count, so at one metre
// a sample a section of 100 percent shows one sample per pixel.
constexpr int Paper = 400; // pixels of the sections; the strip follows

// Most tests drive a ThermalPrinter directly: they offer settings, feed pings and look at the
// captured lines, so composition is checked without a thread. The tests of loading, saving, the
// thread and the banner progress go through ThermalPrinterOutput instead.
class ThermalPrinterTest : public ::testing::Test {
protected:
    // The profile is named after the running test, so two tests do not share a settings file. The
    // capability file lives in the profile's directory and starts with two models; Alpha comes
    // first, which the settings test relies on.
    ThermalPrinterTest()
        : profile_("subbottom-printer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        caps_ = (profile_.Dir() / "PrintCap.ini").string();
        Caps("[Alpha]\nPixelsPerLine=632\n[Beta]\nIOMethod=1\n");
    }
    // Replaces the whole file, because the stream truncates it on opening. The temporary stream is
    // closed at the end of the statement, so the text is on disk when this returns. Tests call it
    // before they construct the printer.
    void Caps(const std::string& text) { std::ofstream(caps_) << text; }

    // Each callback answers with a constant, so a printed line depends only on the settings and
    // the ping under test. The capability path is copied from caps_ here; a later Caps() changes
    // the file's content, not its path.
    PrinterSources Sources()
    {
        PrinterSources s;
        s.capabilityFile = caps_;
        // 750 samples a second at 1500 m/s: one metre is one sample.
        s.display = [](int) {
            DisplayProcessingParameters p;
            p.SampleRate = 750;
            p.ZoomAverage = 0;
            return p;
        };
        s.waterSoundSpeed = [] { return 1500; };
        s.altitudeSource = [] { return 4; };
        s.statusTexts = [](const DisplayRecord&) { return std::array<std::string, 3>{"t", "p", "c"}; };
        return s;
    }
    // The end depth equals the paper width for all three displays, so samples and pixels keep the
    // same scale. Tests that need other shares, a port or flags change the returned copy before
    // they offer it.
    PrintSettings Enabled(const std::string& model = "Alpha")
    {
        PrintSettings s;
        s.Enabled = 1;
        s.Printer = model;
        s.EndDepth = {Paper, Paper, Paper};
        return s;
    }
    // All samples carry one value, so the expected pixel does not depend on which sample the depth
    // mapping picks. The time of day is left alone; the distance marks need it and set it
    // themselves.
    static DisplayRecord Ping(std::uint32_t number, int display, std::uint8_t value = 0, int samples = Paper)
    {
        DisplayRecord r;
        r.header.PingNumber = number;
        r.displayChannel = display;
        r.gained.assign(static_cast<std::size_t>(samples), value);
        return r;
    }

    nerivade::test::TempSettingsProfile profile_;
    std::string caps_;
};

// Loaded values are corrected, not rejected: MarkPercent 80 becomes 50, GridWidth 3 becomes 15,
// Decimation -11 becomes -10, and the unknown model falls back to Alpha, the first in the
// capability file. Display 1 takes its share from the separate Print0_D1 section.
TEST_F(ThermalPrinterTest, SettingsLoadTheirRulesAndUnknownModelsTakeTheFirst)
{
    profile_.Write("[Print0]\nEnabled=1\nMarkPercent=80\nGridWidth=3\nDecimation=-11\nPrinter=Nope\n"
                   "[Print0_D1]\nPercent=30\nEndDepth=70\n[Print1]\nPrinter=Beta\n");
    ThermalPrinterOutput out(Sources());
    // Saving before a load would overwrite the user's stored settings with defaults, so it has to
    // leave the file as it is.
    out.SaveSettings();
    EXPECT_EQ(profile_.Read("Print2", "Port"), "<missing>") << "nothing is saved before a load";
    out.LoadSettings();
    PrintSettings s;
    ASSERT_EQ(out.GetSettings(0, s), 1);
    EXPECT_EQ(out.GetSettings(0, s), 0) << "unchanged";
    EXPECT_EQ(s.MarkPercent, 50);
    EXPECT_EQ(s.GridWidth, 15);
    EXPECT_EQ(s.Decimation, -10) << "only -2..-10 make copies";
    EXPECT_EQ(s.Percent, (std::array<std::int32_t, 3>{100, 30, 0}));
    EXPECT_EQ(s.EndDepth[1], 70);
    EXPECT_EQ(s.Printer, "Alpha");
    EXPECT_EQ(s.Enabled, 1);
    PrintSettings s1;
    out.GetSettings(1, s1);
    EXPECT_EQ(s1.Printer, "Beta");
    EXPECT_EQ(out.PrinterModels(), (std::vector<std::string>{"Alpha", "Beta"}));

    // Printer On: with a model it switches, without one it stays off.
    out.Toggle();
    // Printer 0 was loaded with Enabled=1, so this first toggle is a switch-off.
    EXPECT_FALSE(out.IsEnabled());
    s.Printer.clear();
    s.Enabled = 1;
    out.SetSettings(0, s);
    // Two toggles in a row, because one of them is then an attempt to switch on, whatever state
    // SetSettings left. Without a model both must end with the printer off.
    out.Toggle();
    EXPECT_FALSE(out.IsEnabled());
    out.Toggle();
    EXPECT_FALSE(out.IsEnabled());

    out.SaveSettings();
    // The empty model name is written as an empty value, which the profile tells apart from
    // "<missing>" for a key that is not there.
    EXPECT_EQ(profile_.Read("Print0", "Printer"), "");
    EXPECT_EQ(profile_.Read("Print0", "ManualSpeed"), "0.000000");
    EXPECT_EQ(profile_.Read("Print3", "Enabled"), "<missing>") << "Enabled is not saved";
}

TEST_F(ThermalPrinterTest, SectionsShareThePaperByPercent)
{
    // A start1 of -1 means that display 1 gets no section. For 60 and 60 percent display 0 takes
    // 240 pixels and display 1 asks for another 240, but only 400 - 240 = 160 are left. For 50 and
    // 25 percent nothing is cut: 200 pixels, then 100 from pixel 200.
    struct Case {
        int percent0, percent1, start1, width1;
    };
    // Display 1 starts after display 0 and is cut at the paper's end; a
    // display after a full paper prints nothing.
    const Case cases[] = {{60, 60, 240, 160}, {50, 25, 200, 100}, {100, 50, -1, 0}};
    for (const Case& c : cases) {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled();
        s.Percent = {c.percent0, c.percent1, 0};
        printer.OfferSettings(s);
        // Both displays deliver ping 1 and exactly one line must result, also in the third case,
        // where display 1 has no room and its record must not produce a second line.
        printer.OnPing(Ping(1, 0));
        printer.OnPing(Ping(1, 1));
        ASSERT_EQ(lines.size(), 1u) << c.percent1;
        const Bytes& line = lines[0];
        ASSERT_EQ(line.size(), 632u);
        const int width0 = Paper * c.percent0 / 100;
        // The samples are 0, so the 255s at the edges can only be the section's own frame, two
        // black pixels on either side.
        EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), (Bytes{255, 255, 0, 0}));
        EXPECT_EQ(Bytes(line.begin() + width0 - 3, line.begin() + width0), (Bytes{0, 255, 255}));
        if (c.start1 >= 0) {
            EXPECT_EQ(Bytes(line.begin() + c.start1, line.begin() + c.start1 + 4), (Bytes{255, 255, 0, 0}));
            const int end = c.start1 + c.width1;
            EXPECT_EQ(Bytes(line.begin() + end - 3, line.begin() + end), (Bytes{0, 255, 255})) << c.percent1;
        }
    }
}

// A positive decimation N prints one ping in N, a negative one prints each ping that many times,
// and 0 and 1 both print each ping once. So 9 pings at 3 give 3 lines, and 2 pings at -10 give 20.
TEST_F(ThermalPrinterTest, DecimationPrintsEveryNthPingOrCopies)
{
    struct Case {
        int decimation;
        std::uint32_t pings;
        std::size_t lines;
    };
    const Case cases[] = {{3, 9, 3}, {-3, 3, 9}, {1, 4, 4}, {0, 4, 4}, {-9, 1, 9}, {-10, 2, 20}};
    for (const Case& c : cases) {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled();
        s.Decimation = c.decimation;
        printer.OfferSettings(s);
        // The sample value is ten times the ping number, so a line tells which ping it came from.
        // With at most nine pings it stays at or below 90, well inside a byte, and does not meet
        // the reserved 26.
        for (std::uint32_t n = 1; n <= c.pings; ++n)
            printer.OnPing(Ping(n, 0, static_cast<std::uint8_t>(n * 10)));
        ASSERT_EQ(lines.size(), c.lines) << c.decimation;
        // Decimation 3 prints pings 3, 6 and 9 (their values 30, 60, 90).
        if (c.decimation == 3) {
            // Pixel 10 lies clear of the two frame pixels, so it shows the ping's own value.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(lines[i][10], 30 * (i + 1));
        }
    }
}

TEST_F(ThermalPrinterTest, PixelsMapThroughGainAndLevelsAndNeverCarry26)
{
    struct Case {
        std::uint8_t sample;
        float gainDb;
        int pmin, pmax;
        std::uint8_t printed;
    };
    // The order is gain, limit, level mapping, then the replacement of 26. 100 x 1.995 is 199.5,
    // cut to 199; 200 x 1.995 is 399, limited to 255. In the last row 52 x 128 / 255 is 26.1, cut
    // to 26, so the replacement has to come after the mapping or the end code would reach the
    // printer.
    const Case cases[] = {
        {26, 0, 0, 255, 27},     // 26 is the printer's end code
        {100, 6, 0, 255, 199},   // 10^0.3 = 1.995 after three decimals
        {200, 6, 0, 255, 255},   // limited
        {255, 0, 50, 100, 100},  // onto PMin..PMax
        {0, 0, 50, 100, 50},
        {52, 0, 0, 128, 27},     // 26 again after the level mapping
    };
    for (const Case& c : cases) {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled();
        s.Gain[0] = c.gainDb;
        s.PMin = c.pmin;
        s.PMax = c.pmax;
        printer.OfferSettings(s);
        printer.OnPing(Ping(1, 0, c.sample));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][100], c.printed) << int(c.sample) << " " << c.gainDb;
    }
    // DataBits 4 sends each pixel's high four bits; a shifted 26 goes as 27.
    nerivade::PrinterCapabilities caps;
    caps.DataBits = 4;
    EXPECT_EQ(nerivade::EncodePrinterLine(Bytes{0xF0, 0x1A, 0xAF}, caps), (Bytes{15, 1, 10}));
    // Seven bits mean a shift by one: 52 becomes 26 and is sent as 27, while 26 becomes 13. The
    // replacement therefore has to look at the shifted value. The new-line code goes in front and
    // is not shifted.
    caps.DataBits = 7;
    caps.NewLineCode = 9;
    EXPECT_EQ(nerivade::EncodePrinterLine(Bytes{52, 26}, caps), (Bytes{9, 27, 13}));
}

TEST_F(ThermalPrinterTest, TheFirstLineDrawsTheAnnotationBlockWithItsFrame)
{
    ThermalPrinter printer(0, Sources());
    std::vector<Bytes> lines;
    printer.CaptureLines(&lines);
    printer.OfferSettings(Enabled());
    // The counter starts at 1000, above both banner periods tested below (420 and 210), so the
    // first line begins a block at once. It then counts lines from the block's start and reads 2
    // after two pings.
    EXPECT_EQ(printer.GetStatus().bannerCounter, 1000);
    printer.OnPing(Ping(1, 0));
    printer.OnPing(Ping(2, 0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(printer.GetStatus().bannerCounter, 2);
    // Column 0 is the block's left frame: every pixel black, two bytes each.
    const Bytes strip0(lines[0].end() - 232, lines[0].end());
    // The block lies across the paper and each printed line carries one column of it. At two bytes
    // a row, the 232 bytes of the strip hold 116 rows.
    EXPECT_EQ(strip0, Bytes(232, 255));
    // Column 1: the top and bottom frame rows, white between.
    const Bytes strip1(lines[1].end() - 232, lines[1].end());
    EXPECT_EQ(strip1[0], 255);
    EXPECT_EQ(strip1[2], 0);
    EXPECT_EQ(strip1[231], 255);
    EXPECT_EQ(strip1[229], 0);
}

TEST_F(ThermalPrinterTest, DistanceAndEventMarksCrossTheSection)
{
    // With units 2 and 3 an indicator of 10 corresponds to 1000 coordinate counts: a northing of
    // 500 is too short, 1500 and 2500 mark, 2600 does not. The easting row tests the limit itself:
    // 999 does not mark, 1000 does, and a repeated 1000 does not mark again.
    struct Case {
        const char* name;
        int units;
        std::int32_t flags;
        std::vector<int> coordinates; // Y (units 2) or X (units 3) per ping
        std::vector<bool> dashed;     // which lines carry the mark
    };
    // 10 kt is 5.144 m/s: with a ping a second, 10 m are run at the second
    // ping after the first, then every other ping.
    const Case cases[] = {
        {"metres run", 1, PrintSettings::UseManualSpeed, {0, 0, 0, 0, 0}, {false, false, true, false, true}},
        {"no speed", 1, 0, {0, 0, 0}, {false, false, false}},
        {"northing", 2, 0, {0, 500, 1500, 2500, 2600}, {false, false, true, true, false}},
        {"easting", 3, 0, {0, 999, 1000, 1000}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled();
        s.DistanceIndicator = 10;
        s.DistanceIndicatorUnits = c.units;
        // The manual speed is set in all cases but counts only with the UseManualSpeed flag. The
        // "no speed" case leaves the flag out and must print no marks, since no distance can be
        // worked out.
        s.ManualSpeed = 10;
        s.Flags = c.flags;
        printer.OfferSettings(s);
        for (std::size_t i = 0; i < c.coordinates.size(); ++i) {
            // The background of 128 differs from both halves of a dash, 255 and 0, so a marked
            // line can be told from a plain one at pixels 10, 40 and 70, which fall into the on,
            // off and on stretches.
            DisplayRecord r = Ping(static_cast<std::uint32_t>(i + 1), 0, 128);
            // One second between pings gives 5.144 m per ping at 10 kt: 5.1 m at the second ping,
            // 10.3 m at the third, which marks.
            r.header.MillisecondsToday = static_cast<std::uint32_t>(1000 * (i + 1));
            r.header.GroupCoordY = c.units == 2 ? c.coordinates[i] : 0;
            r.header.GroupCoordX = c.units == 3 ? c.coordinates[i] : 0;
            printer.OnPing(r);
        }
        ASSERT_EQ(lines.size(), c.coordinates.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A mark is a dashed line of 32 pixels on, 32 off.
            const bool dashed = lines[i][10] == 255 && lines[i][40] == 0 && lines[i][70] == 255;
            EXPECT_EQ(dashed, c.dashed[i]) << c.name << " line " << i;
            if (!dashed) {
                // A line without a mark must show the ping untouched, so a mark drawn only in part
                // is caught as well.
                EXPECT_EQ(lines[i][40], 128) << c.name << " line " << i;
            }
        }
    }

    // An event mark: dashes over MarkPercent of the section, then the mark's
    // text row by row over the following lines.
    ThermalPrinter printer(0, Sources());
    std::vector<Bytes> lines;
    printer.CaptureLines(&lines);
    PrintSettings s = Enabled();
    s.Flags = PrintSettings::MarkLine | PrintSettings::MarkText;
    printer.OfferSettings(s);
    for (std::uint32_t n = 1; n <= 50; ++n) {
        DisplayRecord r = Ping(n, 0, 0);
        // Ping 1 has no mark and all later pings repeat number 7. Only the change at ping 2 may
        // print a dashed line; the repeats leave the following lines free for the text.
        r.header.SetMarkNumber20(n >= 2 ? 7 : 0);
        printer.OnPing(r);
    }
    ASSERT_EQ(lines.size(), 50u);
    // 50 % of 400 pixels: five groups of 20 off, 20 on.
    EXPECT_EQ(lines[1][5], 0);
    EXPECT_EQ(lines[1][25], 255);
    EXPECT_EQ(lines[1][195], 255);
    EXPECT_EQ(lines[1][205], 0);
    EXPECT_EQ(lines[2][25], 0) << "the same mark number marks once";
    // The text's shape depends on the font, so the test asks only for more than ten black pixels
    // in its area. Columns start at 10 to keep the frame out of the count and end at 200, where
    // the mark's 50 percent ends.
    int inked = 0;
    for (std::size_t i = 2; i < 47; ++i)
        for (int x = 10; x < 200; ++x)
            inked += lines[i][static_cast<std::size_t>(x)] == 255;
    EXPECT_GT(inked, 10) << "the text \"7\" was printed";
    for (std::size_t i = 47; i < 50; ++i)
        EXPECT_EQ(std::count(lines[i].begin() + 10, lines[i].begin() + 200, 255), 0) << "44 rows, then no more";
}

// A ping waits in its slot until each display with a share has delivered it. When a later ping
// completes, the earlier slots are printed first, complete or not, so the paper stays in ping
// order.
TEST_F(ThermalPrinterTest, PingSlotsWaitForEveryDisplayAndDropWhatFallsOutOfTheRing)
{
    ThermalPrinter printer(0, Sources());
    std::vector<Bytes> lines;
    printer.CaptureLines(&lines);
    PrintSettings s = Enabled();
    // Equal shares make displays 0 and 1 both required. Display 0 fills pixels 0 to 199 and
    // display 1 pixels 200 to 399, so pixels 100 and 300 below show which half of a ping arrived.
    s.Percent = {50, 50, 0};
    printer.OfferSettings(s);
    printer.OnPing(Ping(1, 0));
    EXPECT_EQ(lines.size(), 0u) << "display 1 of ping 1 is still to come";
    printer.OnPing(Ping(2, 0));
    printer.OnPing(Ping(1, 1));
    EXPECT_EQ(lines.size(), 1u) << "ping 1 complete; ping 2 waits";
    printer.OnPing(Ping(2, 1));
    EXPECT_EQ(lines.size(), 2u);
    printer.OnPing(Ping(1, 1));
    EXPECT_EQ(lines.size(), 2u) << "a ping already printed is not printed again";
    // A jump far beyond the ring empties it (ping 3's first half is gone)
    // and prints nothing.
    printer.OnPing(Ping(3, 0, 90));
    // This ping is lost too: the later count of five lines leaves room for pings 1, 2, 3, 4 and 5
    // only. The slots must also follow the number back down to 3 afterwards.
    printer.OnPing(Ping(4000000000u, 0));
    printer.OnPing(Ping(3, 1, 80));
    EXPECT_EQ(lines.size(), 2u);
    // Ping 5 completes: the slots before it go out in order, ping 3 with
    // its second half only and the missing ping 4 blank.
    printer.OnPing(Ping(5, 0));
    printer.OnPing(Ping(5, 1));
    ASSERT_EQ(lines.size(), 5u);
    // Ping 3's first half had the value 90; a 0 here shows that it went with the emptied ring and
    // was not joined to the second half that came later.
    EXPECT_EQ(lines[2][100], 0);
    EXPECT_EQ(lines[2][300], 80);
    EXPECT_EQ(lines[3][300], 0);
}

TEST_F(ThermalPrinterTest, OutputMethodsGiveTheirExactRegisterSequences)
{
    ScopedRegisters regs;
    const std::uint16_t a = 0x378, c = 0x37A;
    using W = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    // The writes are the whole expected log, in order. Method 1 frames the line with control
    // pulses before and after, and pulses the control register for each byte; method 2 only
    // strobes each byte; method 8 does the same after a lead byte 0xF1. In the refused cases the
    // first byte is set up but not strobed, and no further byte follows.
    struct Case {
        int method;
        int status;
        bool ok;
        W writes;
    };
    const Case cases[] = {
        {1, 0x90, true, {{c, 8}, {c, 0}, {a, 0x10}, {c, 2}, {c, 0}, {a, 0x21}, {c, 2}, {c, 0}, {c, 4}, {c, 0}}},
        {2, 0x90, true, {{a, 0x10}, {c, 0x0D}, {c, 0x0C}, {a, 0x21}, {c, 0x0D}, {c, 0x0C}}},
        {8, 0x90, true, {{a, 0xF1}, {c, 0x0D}, {c, 0x0C}, {a, 0x10}, {c, 0x0D}, {c, 0x0C}, {a, 0x21}, {c, 0x0D}, {c, 0x0C}}},
        {8, 0x00, false, {{a, 0xF1}}}, // the printer never takes the lead byte
        {2, 0x00, false, {{a, 0x10}}},
    };
    for (const Case& k : cases) {
        Caps("[M]\nPixelsPerLine=300\nIOMethod=" + std::to_string(k.method) + "\n");
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled("M");
        // Port number 1 resolves to the data register 0x378; the control register is two addresses
        // above it, 0x37A.
        s.Port = 1;
        printer.OfferSettings(s);
        printer.OnPing(Ping(1, 0));
        ASSERT_EQ(printer.Capabilities().IOMethod, k.method);
        ASSERT_TRUE(printer.OpenPort());
        // Opening the port may write to the registers as well, so the log is cleared after it. The
        // status is set last, so it is WriteLine that meets the refusing value, not the opening.
        regs.log->Clear();
        regs.log->status = k.status;
        EXPECT_EQ(printer.WriteLine(Bytes{0x10, 0x21}), k.ok) << k.method;
        std::lock_guard hold(regs.log->lock);
        EXPECT_EQ(regs.log->writes, k.writes) << k.method;
    }
}

// The block method sends a line as three lead bytes, 4096 pixels and a closing zero, 4100 bytes in
// all, the same size as each set-up block. A line one pixel short is refused before its first byte
// goes out, since a partial block would leave the printer waiting for the rest.
TEST_F(ThermalPrinterTest, BlockPrinterTakesOnlyFullLinesAndOtherPortsAreRefused)
{
    ScopedRegisters regs;
    Caps("[Block]\nPixelsPerLine=4096\nIOMethod=4\n[Odd]\nIOMethod=2\n");
    {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled("Block");
        s.Port = 2;
        printer.OfferSettings(s);
        printer.OnPing(Ping(1, 0));
        ASSERT_TRUE(printer.OpenPort());
        // The set-up sent six command blocks of 4100 bytes.
        EXPECT_EQ(regs.log->To(0x278).size(), 6u * 4100u);
        regs.log->Clear();
        EXPECT_FALSE(printer.WriteLine(Bytes(4095, 0)));
        EXPECT_TRUE(regs.log->To(0x278).empty());
        EXPECT_TRUE(printer.WriteLine(Bytes(4096, 255)));
        const Bytes data = regs.log->To(0x278);
        ASSERT_EQ(data.size(), 3u + 4096u + 1u);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0x44, 0x00, 0x10}));
        // 255 x 0.8696 + 32 is 253.7, and the fraction is cut off.
        EXPECT_EQ(data[3], 253) << "255 x 0.8696 + 32";
        EXPECT_EQ(data.back(), 0);
    }
    // A port address that is no parallel port is never touched.
    const int opens = regs.log->opens;
    ThermalPrinter printer(0, Sources());
    std::vector<Bytes> lines;
    printer.CaptureLines(&lines);
    PrintSettings s = Enabled("Odd");
    s.Port = 0x3F8;
    printer.OfferSettings(s);
    printer.OnPing(Ping(1, 0));
    EXPECT_FALSE(printer.OpenPort());
    EXPECT_FALSE(printer.WriteLine(Bytes{1, 2}));
    EXPECT_EQ(regs.log->opens, opens);
    // DirectBase takes a port number or a base address. An address that belongs to no parallel
    // port gives 0, a parallel base passes unchanged, number 3 means 0x3BC, and the unknown number
    // 7 falls back to 0x378.
    EXPECT_EQ(ThermalPrinter::DirectBase(0x2F8), 0);
    EXPECT_EQ(ThermalPrinter::DirectBase(0x3BC), 0x3BC);
    EXPECT_EQ(ThermalPrinter::DirectBase(3), 0x3BC);
    EXPECT_EQ(ThermalPrinter::DirectBase(7), 0x378);
}

TEST_F(ThermalPrinterTest, DevicePrinterRecoversFromAStallOnAPty)
{
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetParallelPortDevice(1, pty.SlavePath());
    Caps("[Lpt]\nPixelsPerLine=16384\nIOMethod=0\n");
    {
        ThermalPrinter printer(0, Sources());
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        printer.OfferSettings(Enabled("Lpt"));
        printer.OnPing(Ping(1, 0));
        ASSERT_TRUE(printer.OpenPort());
        // Nobody reads: the line's buffer fills and a write times out.
        const Bytes line(16384, 0x41);
        // Up to 64 lines of 16384 bytes make one mebibyte, far more than a pseudo-terminal
        // buffers, so a write has to fail before the loop ends. Stopping at the first failure
        // keeps the stall count at exactly 1.
        bool stalled = false;
        for (int i = 0; i < 64 && !stalled; ++i)
            stalled = !printer.WriteLine(line);
        ASSERT_TRUE(stalled);
        EXPECT_EQ(printer.StallCount(), 1);
        // The printer takes data again: the first byte alone, then the rest.
        std::atomic<bool> reading{true};
        // The reader must run before the next WriteLine, which could not get past the full buffer
        // otherwise. It uses the flag and the terminal by reference, so it is joined before either
        // goes out of scope.
        std::thread reader([&] {
            while (reading)
                pty.Drain(20);
        });
        EXPECT_TRUE(printer.WriteLine(line));
        // One successful line is enough to clear the stall count.
        EXPECT_EQ(printer.StallCount(), 0);
        reading = false;
        reader.join();
        printer.ClosePort();
    }
    platform::serial::SetParallelPortDevice(1, "");
}

TEST_F(ThermalPrinterTest, ThePrinterThreadPrintsAndIsJoinedAtStop)
{
    // Declared before the output, so it is destroyed after it and the fake registers are still
    // there while the printer thread may write.
    ScopedRegisters regs;
    Caps("[Fast]\nPixelsPerLine=300\nIOMethod=2\nNewLineCode=7\n");
    ThermalPrinterOutput out(Sources());
    out.LoadSettings();
    PrintSettings s;
    // The loaded settings are fetched first and only some fields changed, so the rest keep the
    // values the loader gave them.
    out.GetSettings(0, s);
    s.Printer = "Fast";
    s.Enabled = 1;
    s.EndDepth = {Paper, Paper, Paper};
    out.SetSettings(0, s);
    for (std::uint32_t n = 1; n <= 5; ++n)
        out.OnPing(Ping(n, 0, 40));
    // A line counts as printed a moment before it stops counting as waiting.
    (void)platform::testing::WaitFor([&] {
        // Entries 4 and 6 count printed and failed lines and entry 5 the waiting ones. Adding the
        // failures lets the wait end early when lines fail, instead of running to its time limit.
        const std::array<int, 7> s = out.GetPrinterStatus(0);
        return s[4] + s[6] >= 5 && s[5] == 0;
    });
    // The wait's result is dropped on purpose: if it ran out, the checks below fail with the
    // actual counts, which say more than a bare timeout.
    const std::array<int, 7> status = out.GetPrinterStatus(0);
    EXPECT_EQ(status[4], 5) << "printed";
    EXPECT_EQ(status[5], 0) << "waiting";
    EXPECT_EQ(status[6], 0) << "failed";
    EXPECT_EQ(status[3], 5) << "lines since the block";
    // Five lines into a period of 420 are 500 / 420, which whole-number division makes 1 percent.
    EXPECT_EQ(out.BannerProgressPercent(0), 5 * 100 / 420);
    // Five lines of a new-line code and 300 bytes, each strobed.
    EXPECT_EQ(regs.log->To(0x378).size(), 5u * 301u);
    out.Stop();
    EXPECT_EQ(out.GetPrinterStatus(0)[5], 0);
}

// Each case pairs a damaged model or port with extreme settings: a huge or NaN gain and a mark
// percentage far out of range. The printer must still compose one line of a sane length and name
// the cause in its first log entry.
TEST_F(ThermalPrinterTest, DamagedCapabilitiesAndSettingsGiveADiagnosticAndSaneLines)
{
    Caps("[Bad]\nPixelsPerLine=99999999\nIOMethod=42\nDataBits=x\n[Far]\nIOMethod=2\nPixelsPerLine=632\n");
    std::vector<std::string> log;
    PrinterSources sources = Sources();
    // The callback writes into the local log, which is declared before the printers and so
    // outlives them.
    sources.log = [&](const std::string& line) { log.push_back(line); };
    struct Case {
        const char* model;
        int port;
        float gain;
        int markPercent;
        const char* diagnostic;
    } cases[] = {
        {"Bad", 1, 1e30f, 2000000000, "PixelsPerLine=99999999, IOMethod=42"},
        {"Far", 0x2F8, std::nanf(""), -7, "Port 760 is no parallel port"},
    };
    for (const Case& c : cases) {
        log.clear();
        ThermalPrinter printer(0, sources);
        std::vector<Bytes> lines;
        printer.CaptureLines(&lines);
        PrintSettings s = Enabled(c.model);
        s.Port = c.port;
        s.Gain[0] = c.gain;
        s.MarkPercent = c.markPercent;
        s.Flags = PrintSettings::MarkLine;
        printer.OfferSettings(s);
        DisplayRecord r = Ping(1, 0, 100);
        // A mark number together with the MarkLine flag makes the printer really use the
        // out-of-range MarkPercent; without a mark the value might go unread.
        r.header.SetMarkNumber20(3);
        printer.OnPing(r);
        ASSERT_EQ(lines.size(), 1u) << c.model;
        EXPECT_EQ(lines[0].size(), std::string(c.model) == "Bad" ? 1728u : 632u) << "the default line";
        ASSERT_FALSE(log.empty()) << c.model;
        EXPECT_NE(log[0].find(c.diagnostic), std::string::npos) << log[0];
    }
}

// No settings are loaded and no ping is sent, so the progress and status queries have to answer
// with zeros without needing a load first. The period depends on the argument: 420 lines for 0 and
// 210 for 6.
TEST_F(ThermalPrinterTest, BannerProgressFollowsThePrintersOwnPeriod)
{
    ThermalPrinterOutput out(Sources());
    EXPECT_EQ(out.BannerProgressPercent(0), 0) << "before the first block";
    EXPECT_EQ(ThermalPrinter::BannerPeriod(0), 420);
    EXPECT_EQ(ThermalPrinter::BannerPeriod(6), 210);
    EXPECT_EQ(out.BannerProgressPercent(1), 0);
    EXPECT_EQ(out.GetPrinterStatus(2), (std::array<int, 7>{}));
}

} // namespace
} // namespace subbottom::test
