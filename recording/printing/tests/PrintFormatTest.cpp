/*
 * Checks single rows made by PrintFormating, dot by dot. A test sets the parameters, formats a
 * message and looks at chosen positions. A side-scan row holds the second side mirrored, four
 * centre dots, the first side and then the banner strip, so the expected positions are worked out
 * from the half width h. The formatter keeps state from row to row, such as the banner row counter
 * and the rows left of a label, which is why some tests send several rows through one object.
 */
#include "recording/PrintFormating.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/SonarDataHeader.h"
#include "recording/printing/tests/PrintingTestSupport.h"

namespace nerivade {
namespace {

using Row = std::vector<std::uint8_t>;

// The banner stays on, because RemoveBanner is left at its default.
PrinterParameters Quiet()
{
    // Data only: no scale, no events, no banner period surprises.
    PrinterParameters p;
    p.DepthScaleRemoval = 1;
    p.EventsActive = 0;
    return p;
}

class PrintFormatTest : public ::testing::Test {
protected:
    test::PrintTestHost host;
};

TEST_F(PrintFormatTest, SideScanLayoutWithBanner)
{
    PrintFormating f(&host);
    f.SetParameters(Quiet());
    auto m = test::Pair(2, 500, 100, 50);  // 500 samples on a 941-dot side
    // Filled with 7, a value no check expects, so a dot that the formatter leaves out shows up.
    Row row(2048, 7);
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    // The banner takes 2 * 80 = 160 of the 2048 dots and six more go to the centre marks and the
    // left edge: (2048 - 160 - 6) / 2 = 941 for each side.
    const int h = 941;
    EXPECT_EQ((Row(row.begin() + h + 2, row.begin() + h + 6)), (Row{0x00, 0xFF, 0xFF, 0x00}));
    // The first side grows to the right from h + 6, the second to the left from h + 1. The 500
    // samples are fewer than the 941 dots; they are not stretched, and the remaining dots are 255.
    for (int k = 0; k < h; ++k) {
        EXPECT_EQ(row[h + 6 + k], k < 500 ? 100 : 255) << "first side " << k;
        EXPECT_EQ(row[h + 1 - k], k < 500 ? 50 : 255) << "second side " << k;
    }
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 255);
    for (int i = 1888; i < 2046; ++i)
        EXPECT_TRUE(row[i] == 0 || row[i] == 255) << i;
    EXPECT_EQ(row[2046], 255);
    EXPECT_EQ(row[2047], 255);
}

TEST_F(PrintFormatTest, BannerRemovalUsesTheFullWidthAndRestartsThePeriod)
{
    PrintFormating f(&host);
    PrinterParameters p = Quiet();
    p.RemoveBanner = 1;
    f.SetParameters(p);
    EXPECT_EQ(f.BannerWidth(), 0);
    // 2042 samples fall on 1021 dots, two to a dot, so data fill both sides.
    auto m = test::Pair(2, 2042, 10, 20);
    Row row(2048);
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    const int h = (2048 - 6) / 2;
    EXPECT_EQ(row[h + 6 + h - 1], 10) << "data reach the end of the row";
    EXPECT_EQ(f.RowCounter(), 1);
    p.RemoveBanner = 0;
    f.SetParameters(p);
    EXPECT_EQ(f.BannerWidth(), 80);
    EXPECT_EQ(f.RowCounter(), 0) << "the banner period starts at once";
}

TEST_F(PrintFormatTest, SamplesToDotsGainAndInversion)
{
    struct Case {
        const char* what;
        int samples;
        float gain;
        int invert;
        int expectFirstDot;
        int expectMax;
    };
    // A dot that covers several samples takes their maximum, so the single 200 among 4000 samples
    // survives the squeeze into 941 dots. Gain 1 turns 10 into 20 and 200 into 400, which is cut
    // to 255. Inversion gives 255 - 10 = 245 and 255 - 200 = 55.
    const Case cases[] = {
        {"grouped maxima", 4000, 0, 0, 10, 200},
        {"gain doubles", 500, 1, 0, 20, 255},
        {"inverted", 500, 0, 1, 245, 55},
    };
    for (const Case& c : cases) {
        PrintFormating f(&host);
        PrinterParameters p = Quiet();
        p.Gain = c.gain;
        p.InvertGray = c.invert;
        f.SetParameters(p);
        auto spike = [&](int i) { return i == c.samples / 2 ? 200 : 10; };
        PrinterMessage m(test::Line(2, c.samples, spike), test::Line(2, c.samples, spike));
        Row row(2048);
        f.FormatSideScanLine(&m, row.data(), 2048);
        const int h = 941;
        EXPECT_EQ(row[h + 6], c.expectFirstDot) << c.what;
        // Only dots with data are searched; with 500 samples the 255 beyond them would otherwise
        // be taken for the maximum.
        const int dots = std::min(h, c.samples);
        const auto side = Row(row.begin() + h + 6, row.begin() + h + 6 + dots);
        // Inversion turns the peak into the lowest value, so the minimum is compared there.
        EXPECT_EQ(c.invert ? *std::min_element(side.begin(), side.end()) : *std::max_element(side.begin(), side.end()),
                  c.expectMax)
            << c.what;
    }
}

TEST_F(PrintFormatTest, SlantRangeCorrectionEndsInBlackDots)
{
    PrintFormating f(&host);
    PrinterParameters p = Quiet();
    p.GroundRange = 1;
    p.InvertGray = 1;
    f.SetParameters(p);
    PrinterMessage m(test::FlatLine(2, 1500, 40), test::FlatLine(2, 1500, 40));
    // With the bottom at sample 300, sample 1500 lies sqrt(1500^2 - 300^2), about 1470, out over
    // the ground, so the outermost dots have no sample. The bottom is set on the first line only,
    // yet both sides end in black.
    m.firstLine->bottomSample = 300;
    Row row(2048);
    f.FormatSideScanLine(&m, row.data(), 2048);
    const int h = 941;
    EXPECT_EQ(row[h + 6], 215) << "the first dot holds inverted data";
    EXPECT_EQ(row[h + 6 + h - 1], 0) << "beyond the last sample: 0 whatever the inversion";
    EXPECT_EQ(row[h + 1 - (h - 1)], 0);

    // A bottom beyond the samples leaves no ground range (and no invalid square root).
    m.firstLine->bottomSample = 5000;
    f.FormatSideScanLine(&m, row.data(), 2048);
    EXPECT_EQ(row[h + 6], 0);
}

TEST_F(PrintFormatTest, ScaleIntervalsAndTicks)
{
    EXPECT_EQ(PrintFormating::ScaleInterval(300), 50);
    // The step from 50 to 100 comes between 301 and 304, not right at 300.
    EXPECT_EQ(PrintFormating::ScaleInterval(301), 50);
    EXPECT_EQ(PrintFormating::ScaleInterval(304), 100);
    EXPECT_EQ(PrintFormating::ScaleInterval(2000), 500);
    EXPECT_EQ(PrintFormating::ScaleInterval(40), 10);

    PrintFormating f(&host);
    PrinterParameters p;
    p.EventsActive = 0;
    p.ReverseBanner = 0;
    f.SetParameters(p);
    // 1000 samples of 400 us at 1500 m/s: 300 m across each side.
    auto m = test::Pair(2, 1000, 100, 100);
    Row row(2048);
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    EXPECT_EQ(f.ScaleIntervalInUse(), 50);
    const int h = 941;
    // 50 m of 300 m is a sixth of the side, 156.8 dots. That puts the tick at 947 + 156.8, cut to
    // 1103, on the first side and at 942 - 156.8, cut to 785, on the second. It is a 255 dot with
    // 0 beside it, so it stands out from light and dark data alike.
    const double t = 50.0 / 300.0 * h;
    const int q = static_cast<int>(h + 6 + t);
    EXPECT_EQ(row[q], 255);
    EXPECT_EQ(row[q - 1], 0);
    EXPECT_EQ(row[q + 1], 0);
    EXPECT_EQ(row[q + 2], 0) << "two dots wide with q = 2";
    const int pp = static_cast<int>(h + 1 - t);
    EXPECT_EQ(row[pp], 255);
    EXPECT_EQ(row[pp - 1], 0);
}

TEST_F(PrintFormatTest, EventMarksAndLabels)
{
    PrintFormating f(&host);
    PrinterParameters p;
    p.DepthScaleRemoval = 1;
    f.SetParameters(p);
    Row row(2048);
    auto m = test::Pair(2, 941, 100, 100);
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    EXPECT_EQ(f.EventRowsLeft(), 0) << "mark 0 never starts a label";

    // 65536 needs 17 bits, so a mark cut to 16 bits would read as 0 and start no label.
    m->firstLine->mark = 65536;
    m->firstLine->header.SetMarkNumber20(65536);
    const char note[] = "AB";
    // Two characters share a word, the first in the low byte: 'A' (0x41) and 'B' (0x42) give
    // 0x4241.
    m->firstLine->header.AnnotationWord[0] = static_cast<std::uint16_t>(note[0] | (note[1] << 8));
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    EXPECT_EQ(f.EventRowsLeft(), PrintFormating::kLabelRows - 1);
    EXPECT_EQ(f.AnnotationRowsLeft(), PrintFormating::kLabelRows - 1);
    // A is 1882, so the dots checked next are 754 and 1134. The data are 100, so a 255 there comes
    // from the mark line.
    const int A = 2048 - 160 - 6, h = A / 2;
    // The mark line, except where the labels are copied over it.
    EXPECT_EQ(row[h - A / 10 + 1], 255);
    EXPECT_EQ(row[h + A / 10 + 5], 255);
    // Over 25 rows the labels bring text dots (255) on a painted background (0).
    int text = 0, background = 0;
    // The same mark comes with each of these rows and does not start a new label, so the count
    // runs down to 0.
    for (int i = 1; i < PrintFormating::kLabelRows; ++i) {
        f.FormatSideScanLine(m.get(), row.data(), 2048);
        // A dot of 255 adds to text and one of 0 to background; a data dot of 100 adds nothing to
        // either.
        for (int x = h + 10; x < h + 10 + 17 * 2; ++x)
            (row[x] == 255 ? text : background) += row[x] == 255 || row[x] == 0 ? 1 : 0;
    }
    EXPECT_GT(text, 0);
    EXPECT_GT(background, 0);
    EXPECT_EQ(f.EventRowsLeft(), 0);
}

TEST_F(PrintFormatTest, BannerTextsBySystemType)
{
    SonarDataHeader h;
    h.PingNumber = 12345678;
    h.CoordUnits = 2;
    // Positions here are in 1/10000 minute, 600000 to a degree, so the 12345 added to the
    // longitude below reads 01.2345 minutes.
    h.GroupCoordY = -(45 * 600000 + 305000);  // 45 degrees 30.5 minutes south
    h.GroupCoordX = 10 * 600000 + 12345;
    h.Year = 2024;
    // Days count from 1 January, so 32 is 1 February.
    h.Day = 32;
    h.Hour = 7;
    h.Minute = 5;
    h.Second = 9;
    // The course takes whole degrees from here and hundredths from the high byte of LSB1: 123 and
    // 45 give 123.45. Speed is similar, with 41 tenths and 3 hundredths giving 4.13.
    h.NMEACourse = 123;
    h.LSB1 = 45 << 8;
    h.NMEASpeed = 41;
    h.LSB2 = 3;
    h.Heading100Degrees = 9050;
    h.StartDepth = 100;
    h.SampleIntervalInNS = 20000;
    h.StartFreq10Hz = 200;
    h.EndFreq10Hz = 1200;
    PrintFormating f(&host);
    PrinterParameters p;
    p.Frequency = 21;
    f.SetParameters(p);

    // The formatter follows the host's current system type, so one object serves for all types.
    // Position and text are joined so that one comparison covers both.
    auto texts = [&](int type) {
        host.systemType = type;
        std::vector<std::string> out;
        for (const auto& t : f.BannerTexts(h))
            out.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.text);
        return out;
    };
    EXPECT_TRUE(texts(27).empty());
    EXPECT_EQ(texts(20), (std::vector<std::string>{
                             "5,1 Return: 2345678", "5,16 Lat: -  45 : 30.5000", "5,31 Lon:   10 : 01.2345",
                             "5,46 Time:  7:05:09", "5,61 Feb. 01, 2024", "165,1 Course: 123.45",
                             "165,16 Speed: 4.13", "165,31 Heading:  90.50", "165,61 Quorvane HF"}));
    EXPECT_EQ(texts(1).back(), "165,61 Quorvane Kald");
    EXPECT_EQ(texts(17), (std::vector<std::string>{
                             "5,1 Return: 2345678", "5,16 Lat: -  45 : 30.5000", "5,31 Lon:   10 : 01.2345",
                             "5,46 Depth: 2", "5,61 2.0-12.0 kHz", "165,1 Course: 123.45", "165,16 Speed: 4.13",
                             "165,31 Time:  7:05:09", "165,46 Feb. 01, 2024"}));
    EXPECT_EQ(texts(18), (std::vector<std::string>{"5,1 Return: 2345678", "165,61 Quorvane"}));

    host.sonarOn[2] = true;  // live sonar: navigation values hidden on side-scan banners
    EXPECT_EQ(texts(20), (std::vector<std::string>{
                             "5,1 Return: ******", "5,16 Lat:  ** **.****", "5,31 Lon: *** **.****",
                             "5,46 Time:  7:05:09", "5,61 Date: *** **, ****", "165,1 Course: ***",
                             "165,16 Speed: **.*", "165,31 Heading: ***.**", "165,61 Quorvane HF"}));
    EXPECT_EQ(texts(17)[0], "5,1 Return: 2345678") << "subsystem 0 is off";
    // Switched off again, or asterisks would hide the NA texts checked next.
    host.sonarOn[2] = false;

    h.CoordUnits = 7;
    h.Year = 1990;
    h.Hour = 0xFFFF;
    const auto other = texts(20);
    EXPECT_EQ(other[1], "5,16 Lat: NA");
    EXPECT_EQ(other[3], "5,46 Time: NA");
    EXPECT_EQ(other[4], "5,61 Date: NA");
}

TEST_F(PrintFormatTest, BannerStripRepeatsEveryPeriod)
{
    PrintFormating f(&host);
    host.systemType = 20;
    PrinterParameters p = Quiet();
    f.SetParameters(p);
    auto m = test::Pair(2, 941, 100, 100);
    m->firstLine->header.PingNumber = 4242;
    Row row(2048);
    int textDots = 0;
    // The counter is 1 after a first row, so finding it at 0 after exactly this many rows means
    // that it has wrapped.
    for (int i = 0; i < 2 * PrintFormating::kBannerWidth; ++i) {
        f.FormatSideScanLine(m.get(), row.data(), 2048);
        textDots += static_cast<int>(std::count(row.begin() + 1888, row.begin() + 2046, std::uint8_t{255}));
    }
    EXPECT_GT(textDots, 100) << "the banner's text reaches the strip";
    EXPECT_EQ(f.RowCounter(), 0) << "560 rows end the period with r = 2";
}

TEST_F(PrintFormatTest, SubBottomRowAndUnfitMessages)
{
    host.systemType = 17;
    PrintFormating f(&host);
    f.SetParameters(Quiet());
    auto m = test::Single(0, 100, 30);
    Row row(1728);
    f.FormatSubBottomLine(m.get(), row.data(), 1728);
    // I = 1568 dots remain beside the banner. Data take the first D = 1562 and the marks sit at
    // 1564 to 1567. Unlike on a side-scan row, samples fewer than the dots are stretched, here to
    // about 15.6 dots each.
    const int I = 1728 - 160, D = I - 6;
    EXPECT_EQ((Row(row.begin() + I - 4, row.begin() + I)), (Row{0x00, 0xFF, 0xFF, 0x00}));
    EXPECT_GE(std::count(row.begin(), row.begin() + D, std::uint8_t{30}), D - 1) << "100 samples stretched over D dots";

    // Kinds that do not fit leave the row as it was; so does a row too short for the banner.
    Row untouched(1728, 9);
    // One copy goes through four rejected calls in turn, so a write by any of them fails a
    // comparison.
    Row copy = untouched;
    f.FormatSideScanLine(m.get(), copy.data(), 1728);
    EXPECT_EQ(copy, untouched);
    auto pair = test::Pair(2, 100, 1, 1);
    f.FormatSubBottomLine(pair.get(), copy.data(), 1728);
    EXPECT_EQ(copy, untouched);
    f.FormatSubBottomLine(m.get(), copy.data(), 168);
    EXPECT_EQ(copy, untouched);
    f.FormatSideScanLine(nullptr, copy.data(), 1728);
    EXPECT_EQ(copy, untouched);

    // A second line shorter than the first is read only as far as it goes.
    PrinterMessage uneven(test::FlatLine(2, 2000, 50), test::FlatLine(2, 10, 60));
    f.FormatSideScanLine(&uneven, row.data(), 1728);
    SUCCEED();
}

} // namespace
} // namespace nerivade
