// Image capture: naming, splitting, rendering and the images written, decoded
// back. (Here for the fonts of the labels, which need the window framework.)

#include "display/waterfall/JpegCapture.h"
#include "display/waterfall/JpegCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vantu {
namespace {

namespace fs = std::filesystem;

// Makes one capture line whose samples all have the same level. The image inverts levels: 255 is
// written as black and 0 as white. Each line becomes a pixel column and each sample a row. With
// the default time every line carries the same time of day.
CaptureLine Line(int samples, std::uint8_t level, std::uint32_t ms = 0)
{
    CaptureLine l;
    l.SampleIntervalNs = 1000000; // 1 kHz
    l.MillisecondsToday = ms;
    l.Samples.assign(static_cast<std::size_t>(samples), level);
    return l;
}

// Gives each test a folder of its own under the system's temporary folder, so the names one test
// writes don't change the free numbers another one finds.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path()
            / ("vantu-capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left images here, and a left Survey.jpg would
        // push the next image to Survey1.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The callback holds the fixture's address, so a capture made with these services must not
    // outlive the test.
    JpegCapture::Services WithReports()
    {
        JpegCapture::Services s;
        s.Report = [this](const std::string& text) { reports_.push_back(text); };
        return s;
    }

    // The grey pixels of a written image.
    std::vector<std::uint8_t> Decode(const fs::path& file, int width, int height)
    {
        // The record is a header without JPEG data. It states the size and kind expected, and the
        // image bytes come from the named file.
        ImageRecordHeader h;
        h.Width = static_cast<std::int16_t>(width);
        h.Height = static_cast<std::int16_t>(height);
        h.Kind = ImageRecordHeader::GreyJpeg;
        std::vector<std::uint8_t> record(ImageRecordHeader::Size);
        h.Write(record);
        JpegCodec codec;
        const std::vector<std::uint8_t>* out = codec.Decode(record, file.string());
        // A refused image gives an empty vector, so callers must check the size before they index
        // pixels.
        if (!out)
            return {};
        // Copied out because the codec is local and ends with this call.
        return std::vector<std::uint8_t>(out->begin() + ImageRecordHeader::Size, out->end());
    }

    fs::path dir_;
    std::vector<std::string> reports_;
};

TEST_F(CaptureTest, NamesDropTrailingDigitsAndTakeTheFirstFreeNumber)
{
    // Stands in for the folder. The predicate sees the set by reference, so each name inserted
    // below counts as taken in the next round.
    std::set<fs::path> taken;
    auto exists = [&](const fs::path& p) { return taken.count(p) > 0; };
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // The pair holds the file name with its extension and the bare name. "Survey12" loses its
        // 12, then plain "Survey" is tried before any number.
        auto n = JpegCapture::NextImageName("Survey12", exists);
        ASSERT_TRUE(n);
        names.push_back(n->first.string() + " " + n->second);
        taken.insert(n->first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Survey.jpg Survey", "Survey1.jpg Survey1", "Survey2.jpg Survey2"}));
    EXPECT_FALSE(JpegCapture::NextImageName("Survey", [](const fs::path&) { return true; }));
    // A name of digits alone has nothing left but the extension.
    EXPECT_EQ(JpegCapture::NextImageName("123", exists)->first, ".jpg");
}

TEST_F(CaptureTest, WritesAnImageCutToMultiplesOfFourThatDecodesWithItsEventMark)
{
    JpegCapture capture(WithReports());
    // Starting from the capture's own settings keeps the defaults of the fields not set here.
    JpegCaptureSettings s = capture.GetSettings();
    s.FileName = (dir_ / "Survey12").string();
    s.QualityFactor = 95;
    s.Flags = JpegCaptureSettings::EventMarks;
    capture.SetSettings(s);
    // Ten lines of 22 samples are cut to 8 columns and 20 rows. The mark on line index 2 therefore
    // starts at x = 2.
    for (int i = 0; i < 10; ++i) {
        CaptureLine l = Line(22, 255); // black
        if (i == 2)
            l.MarkNumber = 7;
        capture.AddLine(l);
    }
    ASSERT_TRUE(capture.WriteImage()) << capture.LastError();
    EXPECT_EQ(capture.LineCount(), 0);
    // The settings take over the name just used, without its extension. The next write starts from
    // "Survey", finds it taken and goes on to "Survey1".
    EXPECT_EQ(capture.GetSettings().FileName, (dir_ / "Survey").string());
    ASSERT_TRUE(fs::exists(dir_ / "Survey.jpg"));
    const std::vector<std::uint8_t> px = Decode(dir_ / "Survey.jpg", 8, 20);
    ASSERT_EQ(px.size(), 8u * 20u);
    // Pixels lie row by row, 8 to a row. The limits below are loose because JPEG doesn't give back
    // exact levels.
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 8 + x)]; };
    EXPECT_LT(at(0, 1), 60);   // data
    EXPECT_GT(at(2, 1), 180);  // the mark's dash, white
    EXPECT_LT(at(2, 5), 90);   // its gap
    EXPECT_GT(at(4, 1), 180);  // three columns wide
    EXPECT_LT(at(5, 1), 90);
    EXPECT_LT(at(2, 15), 60);  // half the height

    // The next image takes the next name; a capture of 3 lines writes nothing.
    for (int i = 0; i < 4; ++i)
        capture.AddLine(Line(8, 0));
    // Four lines are the narrowest image, since three cut down to a multiple of four leave no
    // column.
    ASSERT_TRUE(capture.WriteImage());
    EXPECT_TRUE(fs::exists(dir_ / "Survey1.jpg"));
    for (int i = 0; i < 3; ++i)
        capture.AddLine(Line(8, 0));
    EXPECT_FALSE(capture.WriteImage());
    // The failed write leaves its three lines in the capture, and the image count stays at the two
    // written.
    EXPECT_EQ(capture.LineCount(), 3);
    EXPECT_EQ(capture.ImageCount(), 2);
}

TEST_F(CaptureTest, EventLabelsAndRangeLabelsAreDrawnAsText)
{
    JpegCapture capture;
    JpegCaptureSettings s = capture.GetSettings();
    s.FileName = (dir_ / "Labels").string();
    s.QualityFactor = 95;
    s.Flags = JpegCaptureSettings::EventMarks | JpegCaptureSettings::EventLabels;
    s.FontSize = 16;
    capture.SetSettings(s);
    for (int i = 0; i < 80; ++i) {
        CaptureLine l = Line(64, 0); // white
        if (i == 4) {
            l.MarkNumber = 123;
            l.Annotation = "WRECK";
        }
        capture.AddLine(l);
    }
    ASSERT_TRUE(capture.WriteImage());
    const std::vector<std::uint8_t> px = Decode(capture.LastImage(), 80, 64);
    ASSERT_EQ(px.size(), 80u * 64u);
    int dark = 0;
    // The box starts to the right of the mark at column 4. Dark pixels are counted rather than
    // compared with a shape, as the letters' exact pixels depend on the font.
    for (int y = 10; y < 54; ++y)
        for (int x = 8; x < 80; ++x)
            dark += px[static_cast<std::size_t>(y * 80 + x)] < 100;
    EXPECT_GT(dark, 20) << "the label's text beside the mark";
    // Column 1 lies left of the mark and must stay white, which shows that the dark pixels come
    // from the label.
    int darkElsewhere = 0;
    for (int y = 0; y < 64; ++y)
        darkElsewhere += px[static_cast<std::size_t>(y * 80 + 1)] < 100;
    EXPECT_EQ(darkElsewhere, 0);
}

TEST_F(CaptureTest, AFailedWriteKeepsTheLinesAndSaysWhy)
{
    struct Case {
        const char* name;
        std::string fileName;
        std::function<bool(const fs::path&)> exists;
    };
    const Case cases[] = {
        {"every name taken", (dir_ / "Full").string(), [](const fs::path&) { return true; }},
        {"missing folder", (dir_ / "nowhere" / "Survey").string(), {}},
    };
    for (const Case& c : cases) {
        JpegCapture::Services services = WithReports();
        services.Exists = c.exists;
        JpegCapture capture(services);
        JpegCaptureSettings s = capture.GetSettings();
        s.FileName = c.fileName;
        capture.SetSettings(s);
        // Eight lines of eight samples are enough for an image, so the failure can come from the
        // name or the folder but not from the size.
        for (int i = 0; i < 8; ++i)
            capture.AddLine(Line(8, 0));
        EXPECT_FALSE(capture.WriteImage()) << c.name;
        EXPECT_EQ(capture.LineCount(), 8) << c.name;
        EXPECT_FALSE(capture.LastError().empty()) << c.name;
    }
    // Both captures report into the fixture's one list, one text for each failed write.
    EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(CaptureTest, EachSplitModeOnSyntheticLines)
{
    // The line function gets the line's index, from 1. A firstSplit of 0 means that none of the
    // eight lines may cause a split.
    struct Case {
        const char* name;
        int mode;
        int units;
        std::function<CaptureLine(int)> line;
        int firstSplit; // line index (from 1) of the first split
    };
    const Case cases[] = {
        {"columns", JpegCaptureSettings::ModeColumns, 5, [](int) { return Line(8, 0); }, 5},
        // 10 kt for 1 s is 5.144 m: 10 m after the third line.
        {"distance", JpegCaptureSettings::ModeDistance, 10,
         [](int i) { CaptureLine l = Line(8, 0, static_cast<std::uint32_t>(1000 * i)); l.NmeaSpeed = 100; return l; }, 3},
        {"distance ignores long gaps", JpegCaptureSettings::ModeDistance, 10,
         [](int i) { CaptureLine l = Line(8, 0, static_cast<std::uint32_t>(3000 * i)); l.NmeaSpeed = 100; return l; }, 0},
        {"latitude", JpegCaptureSettings::ModeLatitude, 10,
         [](int i) { CaptureLine l = Line(8, 0); l.Latitude = 400 * i; return l; }, 3},
        {"longitude", JpegCaptureSettings::ModeLongitude, 1,
         [](int i) { CaptureLine l = Line(8, 0); l.Longitude = -30 * i; return l; }, 4},
    };
    for (const Case& c : cases) {
        JpegCapture capture(WithReports());
        JpegCaptureSettings s = capture.GetSettings();
        s.FileName = (dir_ / c.name).string();
        s.GridWidthTracesMaxUnits = c.mode;
        s.UnitsPerNewFile = c.units;
        capture.SetSettings(s);
        int split = 0;
        for (int i = 1; i <= 8 && !split; ++i) {
            capture.AddLine(c.line(i));
            if (capture.ImageCount() + static_cast<int>(reports_.size()) > 0)
                split = i;
        }
        EXPECT_EQ(split, c.firstSplit) << c.name;
        // The list outlives each capture, and a report left in it would look like a split at the
        // next case's first line.
        reports_.clear();
    }
}

TEST_F(CaptureTest, RangeGridOnlyWithASpacing)
{
    for (float spacing : {0.0f, 10.0f}) {
        JpegCapture capture;
        JpegCaptureSettings s = capture.GetSettings();
        s.GridSpacing = spacing;
        s.GridSpacingUnits = 0; // samples
        s.GridWidthTracesMaxUnits = JpegCaptureSettings::ModeColumns;
        // With a period of 4 and a width of 2, columns 0, 1, 4 and 5 carry the grid and columns 2
        // and 3 don't.
        s.GridWidthTracesMax = 4;
        s.GridWidthTraces = 2;
        capture.SetSettings(s);
        for (int i = 0; i < 8; ++i)
            capture.AddLine(Line(40, 128));
        // Render is the capture's own step of WriteImage; reach it through a
        // write into the folder and decode.
        s.FileName = (dir_ / ("grid" + std::to_string(static_cast<int>(spacing)))).string();
        capture.SetSettings(s);
        ASSERT_TRUE(capture.WriteImage());
        const std::vector<std::uint8_t> px = Decode(capture.LastImage(), 8, 40);
        ASSERT_EQ(px.size(), 320u);
        auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 8 + x)]; };
        if (spacing == 0) {
            // Level 128 inverts to 127. Column 0 would carry the grid, so plain grey here shows
            // that none was drawn.
            EXPECT_NEAR(at(0, 10), 127, 12);
        } else {
            // Rows 10, 11 bright and 12, 13 dark in the mark's two columns.
            EXPECT_GT(at(0, 10), 200);
            EXPECT_LT(at(1, 12), 60);
            // The tolerance is wider here because this column touches the grid mark and JPEG blurs
            // the edge.
            EXPECT_NEAR(at(2, 10), 127, 30);
            EXPECT_GT(at(4, 20), 200);
        }
    }
}

} // namespace
} // namespace vantu
