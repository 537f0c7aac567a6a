// The writers of a saved target: logs, report, JPEG, export TIFF, export
// record and target sentence.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/Target.h"
#include "contactbook/TargetGeometry.h"
#include "contactbook/TargetImage.h"
#include "contactbook/TargetOutputs.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "navigation/SentenceFields.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/profile/WindowsPath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace contactbook {
namespace {

using test::LineSpec;
using test::MakeLine;
using test::TempFolder;

// The bytes are copied one for one, so CR LF pairs survive and expected texts can spell out "\r\n"
// at each record end.
std::string ReadText(const std::string& path)
{
    const auto b = test::ReadAll(path);
    return std::string(b.begin(), b.end());
}

// A target whose key line has the given units, channel and kind; position,
// ranges and measurements set by hand.
std::unique_ptr<target> MakeTarget(std::int16_t units, bool port, int kind = 0)
{
    // The raw line values are scaled integers. With units 2 the position is in ten-thousandths of
    // a minute: 36012345 is 3601.2345 minutes, printed as 60:01.2345 N, and the negative x prints
    // as W. With units 1 it is in thousandths, so 7654321 prints as 7654.32. Heading is in
    // hundredths of a degree and speed in tenths.
    auto t = std::make_unique<target>();
    LineSpec s;
    s.ping = 123456789;
    s.units = units;
    s.channel = port ? 0 : 1;
    s.headerChannel = port ? 0 : 1;
    s.x = units == 2 ? -1234567 : 1234567;
    s.y = units == 2 ? 36012345 : 7654321;
    s.altitudeMm = 12500;
    s.heading = 27025;
    s.course = 271;
    s.speedTenths = 45;
    s.fixHour = 13;
    s.fixMinute = 5;
    s.fixSecond = 9;
    // Day 45 is counted from 1 January: 31 days of January leave 14, so the logs print 045 and the
    // export record 14/02.
    s.fixDay = 45;
    s.fixYear = 2026;
    s.year = 2026;
    s.day = 45;
    s.pitch = 182;   // 1.0 degree
    s.roll = -364;   // -2.0 degrees
    t->AddLine(0, MakeLine(s));
    t->storedLines = 1;
    t->SetKeyLine(0);
    t->targetNumber = 42;
    t->dataKind = kind;
    t->soundSpeed = 1490;
    // For units 1 the target's own position differs on purpose from the key line's x and y, so a
    // test can tell which of the two an output field was taken from.
    t->positionX = units == 2 ? -1234567.0 : 512.25;
    t->positionY = units == 2 ? 36012345.0 : -77.5;
    // A value that lies exactly between two one-decimal numbers: the expected texts show 40.2, not
    // 40.3. Changing it alters the expected records in several tests.
    t->groundRange = 40.25;
    t->slantRange = 42.0;
    t->measurements.length = 3.5;
    t->measurements.width = 1.25;
    t->measurements.area = 4.375;
    t->measurements.height = 0.75;
    t->measurements.shadowLength = 2.0;
    t->measurements.shadowRange = 44.0;
    t->navigation.HeadingOffset = 1.5f;
    t->navigation.AftOffset = 10.0f;
    t->navigation.StarboardOffset = -2.5f;
    // The remark holds a comma, quotes and markup characters, so one target exercises both field
    // quoting and HTML escaping.
    t->SetRemarks("tyre, \"old\" <b>&</b>");
    t->SetDataFileName("run,7.xtf");
    const char name[] = "ALPHA-7";
    // sizeof counts the terminating zero of the literal, so the name is copied together with its
    // end.
    std::memcpy(t->exportBlock.name.data(), name, sizeof name);
    t->exportBlock.values = {12.5f, 100.0f, 359.9f};
    // The palette is three planes of 256 bytes: red, green, then blue. Entry i is the colour (i,
    // i, 255 - i), which no other entry shares, so a palette index can be recovered from a pixel's
    // colour without ambiguity.
    for (int i = 0; i < 256; ++i) {
        t->palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        t->palette[256 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        t->palette[512 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    }
    return t;
}

// Fixture that gives the writers a temporary folder, a synthetic picture and callbacks that record
// what they are told. The settings, the pixels and the picture are declared before the writers
// that use them, so they are constructed earlier and destroyed later.
class OutputsTest : public ::testing::Test {
protected:
    TempFolder folder{"outputs"};
    ContactbookSettings settings;
    std::vector<std::uint8_t> rgb;
    // Holds the address of the vector, not of its bytes, so resizing the vector in SetUp does not
    // invalidate it. The target column is 150, the middle of 300.
    PictureState picture{300, 220, &rgb, 150, 0.2};
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<std::string> posted;
    // The callback returns the picture as it is at the time of the call, so a test can change the
    // target position after construction and the next write sees it.
    TargetOutputs outputs{settings, [this] { return picture; }};

    void SetUp() override
    {
        settings.targetPath = folder.Path().string();
        settings.targetLogName = folder / "TargetLog.txt";
        settings.sorbaTargetLogName = folder / "target.data";
        settings.sorbaImageFilename = folder / "target.tiff";
        // Rows are packed without padding: 300 pixels of 3 bytes each.
        rgb.resize(300 * 220 * 3);
        // Palette colours: index (x + y) mod 256.
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 300; ++x) {
                // Together with MakeTarget's palette this makes each pixel's index predictable.
                // Pixel (200, 100) gives 300 & 0xFF = 44, the colour (44, 44, 211), at byte (100 *
                // 300 + 200) * 3 = 90600.
                const auto v = static_cast<std::uint8_t>((x + y) & 0xFF);
                const std::size_t at = (static_cast<std::size_t>(y) * 300 + x) * 3;
                rgb[at] = v;
                rgb[at + 1] = v;
                rgb[at + 2] = static_cast<std::uint8_t>(255 - v);
            }
        // Error messages are collected in order instead of being shown, so a test can check title
        // and text, or that none came.
        outputs.SetReport([this](const std::string& t, const std::string& c) { reports.emplace_back(t, c); });
        outputs.SetPost([this](std::string s) {
            posted.push_back(std::move(s));
            return 0;
        });
    }
    // Switches on the optional columns together. Header lines and the heading source are not
    // touched; a test that needs them sets them itself.
    void AllColumns()
    {
        settings.ChannelOutput = settings.LogLength = settings.LogWidth = settings.LogArea = settings.LogHeight = 1;
        settings.LogShadowLength = settings.LogShadowRange = settings.LogAltitude = settings.LogGroundRange = 1;
        settings.LogHeading = settings.LogSpeed = settings.LogSonarPosition = settings.LogSlantRange = 1;
        settings.LogPingNumber = settings.LogWaterSpeed = settings.LogPitch = settings.LogRoll = 1;
        settings.LogNavigationOffsets = settings.LogFilename = settings.LogRemarks = 1;
    }
};

// Records of the comma-separated layout as spreadsheet programs read them: a
// field that begins with a quote runs to the closing quote, doubled quotes
// inside stand for one, and CR LF ends a record outside quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
    // Starts with one record holding one empty field, so that taking the last field of the last
    // record is valid from the first character on.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false, fieldStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = rows.back().back();
        if (quoted) {
            // The doubled quote has to be tested before the closing quote, since both begin with
            // the same character. The extra step of i skips the second quote of the pair.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (c == ',') {
            // The new field exists at once, so a comma at the end of a record yields an empty last
            // field: "a,\r\n" reads as two fields.
            rows.back().emplace_back();
            // A CR or LF on its own is not a record end and is added to the field. Inside quotes
            // the pair never gets here, so a quoted remark may span lines.
            fieldStart = true;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            rows.emplace_back(1);
            fieldStart = true;
        } else {
            field += c;
            fieldStart = false;
        }
    }
    // Text that ends with CR LF has already opened one more record with a single empty field. It
    // is dropped here, and for the same reason empty text gives no records.
    if (rows.back().size() == 1 && rows.back()[0].empty())
        rows.pop_back();
    return rows;
}

// Writes the same target twice and compares the whole file, so column order, widths and the single
// header are all checked together.
TEST_F(OutputsTest, AsciiLogHeaderOnlyOnCreationAndEveryColumn)
{
    AllColumns();
    settings.LogHeaders = 1;
    auto t = MakeTarget(2, true);
    outputs.WriteAsciiLog(*t, "Target-1-42");
    outputs.WriteAsciiLog(*t, "Target-1-42");
    // The date column is year, day of year, hour and minute run together: 2026, 045, 13, 05. Port
    // ranges carry a minus sign, hence -40.2 and -42.0. Commas in the file name and quotes in the
    // remark stay as they are in this layout.
    const std::string record =
        "     42,   2:03.4567 W,  60:01.2345 N,  2026045130" "5,    SideScan,"
        "      Port,     3.50,     1.25,     4.38,     0.75,     2.00,    44.00,     12.5,   -40.2,  270.25,"
        "     4.5,    2:03.4567 W,  60:01.2345 N,   -42.0,  123456789,  1490,    1.0,   -2.0,"
        "   1.50,   0.00,   0.00,   10.00,   -2.50, run,7.xtf, tyre, \"old\" <b>&</b>,\r\n";
    const std::string header =
        "\r\n Tgt ID,    Target Lon,    Target Lat,  Date & Time, System Type,   Channel,   Length,    Width,"
        "     Area,   Height, Shdw Len, Shdw Rng, Altitude, G Range, Heading,   Speed,        Nav Lon,       Nav Lat,"
        " S Range, Ping Num, W spd,  Pitch,   Roll, Hd Off,  P Off,  R Off, Aft Off, Stb Off,  File Name,  Remarks,\r\n";
    EXPECT_EQ(ReadText(folder / "TargetLog.txt"), header + record + record);
    EXPECT_TRUE(reports.empty());
    // After the logging settings changed, the next record of each log comes
    // after a header line again, and only that one.
    outputs.StartNewLogs();
    outputs.WriteAsciiLog(*t, "Target-1-42");
    outputs.WriteAsciiLog(*t, "Target-1-42");
    EXPECT_EQ(ReadText(folder / "TargetLog.txt"), header + record + record + header + record + record);
}

TEST_F(OutputsTest, WindowsFormNamesFromTheSettingsAreWhereTheMappingPutsThem)
{
    // The drive root is shared by the whole process, so it is saved here and put back at the end.
    // The checks in between are EXPECT, which lets a failed test still reach that last line.
    const std::string savedRoot = platform::profile::DriveRoot();
    platform::profile::SetDriveRoot((folder.Path() / "drives").string());
    std::filesystem::create_directories(folder.Path() / "drives" / "C" / "Targets");
    // The two names differ in drive letter case, in slashes and in having an extension. Both must
    // end up below drives/C, and the name without an extension gains ".txt".
    settings.targetLogName = "c:\\Targets\\TargetLog";
    settings.sorbaTargetLogName = "C:/Targets\\target.data";
    auto t = MakeTarget(2, true);
    outputs.WriteAsciiLog(*t, "Target-1-42");
    outputs.WriteExportRecord(*t);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "drives" / "C" / "Targets" / "TargetLog.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "drives" / "C" / "Targets" / "target.data"));
    EXPECT_TRUE(reports.empty());
    platform::profile::SetDriveRoot(savedRoot);
}

TEST_F(OutputsTest, ExcelLogQuotesAndUsesDecimalDegrees)
{
    settings.LogFilename = settings.LogRemarks = settings.LogSonarPosition = 1;
    auto t = MakeTarget(2, false);
    t->SetRemarks("two\r\nlines, \"quoted\"");
    outputs.WriteExcelLog(*t, "x");
    // Decimal degrees are the raw value over 600000. 36012345 gives 60.020575, on the edge between
    // two five-decimal results, so the target's position prints 60.02058 while the key line's
    // prints 60.02057.
    EXPECT_EQ(ReadText(folder / "TargetLog.csv"),
              // The key line's angles are worked out in single precision.
              "     42,   -2.05761,   60.02058,  20260451305,    SideScan,   -2.05761,   60.02057,"
              "\"run,7.xtf\",\"two\r\nlines, \"\"quoted\"\"\",\r\n");
    // A reader of the comma-separated layout finds one record whose last two
    // fields are the file name and the remark as they are.
    const std::vector<std::vector<std::string>> rows = ReadCsv(ReadText(folder / "TargetLog.csv"));
    ASSERT_EQ(rows.size(), 1u);
    // Nine columns and the trailing comma make ten fields; the tenth is empty.
    ASSERT_EQ(rows[0].size(), 10u);
    EXPECT_EQ(rows[0][7], "run,7.xtf");
    EXPECT_EQ(rows[0][8], "two\r\nlines, \"quoted\"");
    EXPECT_EQ(rows[0][9], "");
    // The ASCII log keeps one record to a line.
    outputs.WriteAsciiLog(*t, "x");
    // CR and LF are each replaced by a blank, which is why two spaces stand between the words.
    EXPECT_NE(ReadText(folder / "TargetLog.txt").find("two  lines"), std::string::npos);
}

// For a sub-bottom target the channel, height and range columns are filled with blanks, their
// commas included, although the header still names them. Heading source 1 prints the course as a
// whole number, 271, in place of the heading 270.25.
TEST_F(OutputsTest, SubBottomAndMetricColumns)
{
    settings.ChannelOutput = settings.LogHeight = settings.LogGroundRange = settings.LogSlantRange = 1;
    settings.LogHeaders = 1;
    settings.HeadingSource = 1;
    settings.LogHeading = 1;
    auto t = MakeTarget(1, false, SubBottomDataKind);
    outputs.WriteAsciiLog(*t, "x");
    const std::string text = ReadText(folder / "TargetLog.txt");
    EXPECT_EQ(text,
              "\r\n Tgt ID,    Target X,     Target Y,  Date & Time, System Type,   Channel,   Height, G Range,"
              " Heading, S Range,\r\n"
              "     42,      512.25,       -77.50,  20260451305,  Sub-Bottom,           " + std::string(10, ' ') +
                  std::string(10, ' ') + "     271," + std::string(10, ' ') + "\r\n");
}

// The two logs fail independently: each reports under its own title, so one blocked folder yields
// two reports.
TEST_F(OutputsTest, LogThatCannotBeCreatedIsReported)
{
    // A file where the log's folder should be: no folder can be made there.
    test::WriteAll(folder / "blocked", test::Bytes{1});
    settings.targetLogName = folder / "blocked/TargetLog";
    auto t = MakeTarget(2, false);
    outputs.WriteAsciiLog(*t, "x");
    outputs.WriteExcelLog(*t, "x");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, "ASCII Log Error");
    EXPECT_EQ(reports[0].second, "Can't create file");
    EXPECT_EQ(reports[1].first, "Excel Log Error");
    // Without a key line nothing is written and nothing reported.
    target bare;
    settings.targetLogName = folder / "Other";
    outputs.WriteAsciiLog(bare, "x");
    EXPECT_FALSE(std::filesystem::exists(folder / "Other.txt"));
}

// The report text is compared whole with stored files, so a deliberate change of layout needs
// those files renewed too. The angle brackets in the first name make escaping part of the
// comparison, and the second target covers an empty data file name.
TEST_F(OutputsTest, HtmlReportGoldenSideScanAndSubBottom)
{
    auto side = MakeTarget(2, true);
    const std::string dataDir = CONTACTBOOK_TEST_DATA;
    EXPECT_EQ(outputs.HtmlReport(*side, "Target-1-<42>", picture), ReadText(dataDir + "/report-sidescan.htm"));
    auto sub = MakeTarget(1, false, SubBottomDataKind);
    sub->SetDataFileName("");
    EXPECT_EQ(outputs.HtmlReport(*sub, "Target-1-43", picture), ReadText(dataDir + "/report-subbottom.htm"));
    // The written file must equal the text built directly from the same picture, which the writer
    // gets through its callback.
    outputs.WriteHtmlReport(*side, "Target-1-42");
    EXPECT_EQ(ReadText(folder / "Target-1-42.htm"), outputs.HtmlReport(*side, "Target-1-42", picture));
}

TEST_F(OutputsTest, JpegDecodesBackWithTheMarkerOnACopy)
{
    auto t = MakeTarget(2, false);
    const auto before = rgb;
    outputs.WriteTargetJpeg(*t, "Target-1-42");
    EXPECT_EQ(rgb, before);  // the picture on screen keeps no marker
    platform::jpeg::Properties p;
    platform::jpeg::Init(p);
    p.jpegFile = folder / "Target-1-42.jpg";
    // The first read fetches just the size and colour space. The buffer and its dimensions are set
    // from that before the second read decodes the pixels.
    ASSERT_EQ(platform::jpeg::Read(p, platform::jpeg::ReadMode::Parameters), platform::jpeg::kOk);
    EXPECT_EQ(p.jpegWidth, 300);
    EXPECT_EQ(p.jpegHeight, 220);
    EXPECT_NE(p.jpegColour, platform::jpeg::ColourSpace::Grey);
    std::vector<std::uint8_t> back(300 * 220 * 3);
    p.dibBytes = back.data();
    p.dibWidth = 300;
    // A negative height asks for rows from the top down, so row 0 of the buffer is the picture's
    // top row and px can index it directly.
    p.dibHeight = -220;
    p.dibColour = platform::jpeg::ColourSpace::Rgb;
    ASSERT_EQ(platform::jpeg::Read(p, platform::jpeg::ReadMode::Image), platform::jpeg::kOk);
    platform::jpeg::Free(p);
    auto px = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 300 + x) * 3;
        return std::array<int, 3>{back[at], back[at + 1], back[at + 2]};
    };
    // Marker strokes around column 150 of row 110, the target point free.
    for (auto [x, y] : {std::pair{135, 109}, {129, 111}, {160, 109}, {170, 111}, {149, 90}, {151, 125}}) {
        const auto c = px(x, y);
        // The limits leave room for JPEG loss: a pure red stroke does not come back as exactly
        // 255, 0, 0.
        EXPECT_GT(c[0], 200) << x << "," << y;
        EXPECT_LT(c[1], 60) << x << "," << y;
        EXPECT_LT(c[2], 60) << x << "," << y;
    }
    const auto centre = px(150, 110);
    EXPECT_NEAR(centre[0], 4, 8);    // (150 + 110) mod 256 = 4
    EXPECT_NEAR(centre[2], 251, 8);
}

// A sub-bottom target as the main image draws it (the key line in the middle
// column, rows from the seafloor down): the saved JPEG's marker and the export
// window are centred on the pixel that shows the target's sample.
TEST(SubBottomTargetOutputs, MarkerAndExportWindowSitOnTheTarget)
{
    TempFolder folder("subbottom-outputs");
    ContactbookSettings settings;
    settings.targetPath = folder.Path().string();
    settings.sorbaImageFilename = folder / "target.tiff";
    TargetDisplay display(settings);
    display.Layout(600, 700, true);  // main image 380 x 400
    auto t = test::Synthetic(false, SubBottomDataKind);
    display.RedrawTarget(*t);
    ASSERT_TRUE(display.HasImage());
    // Bottom sample 50 at 0.1 m a sample: row i shows sample 51 + i, so the
    // target's sample 300 is on row 249 of the middle column 190.
    const int x = 190, y = 249;
    // The synthetic sample's brightness is the low byte of its number: 300 & 0xFF = 44. This
    // confirms the row arithmetic before the marker and the window are checked against it.
    ASSERT_EQ(display.Main().At(x, y), 300 & 0xFF);
    std::vector<std::uint8_t> rgb = display.ImageBuffer();
    TargetOutputs outputs(settings, [&] {
        PictureState p;
        p.width = display.Main().width;
        p.height = display.Main().height;
        p.rgb = &rgb;
        p.targetPosition = display.TargetPosition();
        p.subBottom = display.SubBottomDrawn();
        return p;
    });

    outputs.WriteTargetJpeg(*t, "Target-1-1");
    platform::jpeg::Properties j;
    platform::jpeg::Init(j);
    j.jpegFile = folder / "Target-1-1.jpg";
    std::vector<std::uint8_t> back(380 * 400 * 3);
    j.dibBytes = back.data();
    j.dibWidth = 380;
    j.dibHeight = -400;
    j.dibColour = platform::jpeg::ColourSpace::Rgb;
    ASSERT_EQ(platform::jpeg::Read(j, platform::jpeg::ReadMode::Image), platform::jpeg::kOk);
    platform::jpeg::Free(j);
    auto red = [&](int px, int py) {
        const std::size_t at = (static_cast<std::size_t>(py) * 380 + px) * 3;
        return back[at] > 200 && back[at + 1] < 60 && back[at + 2] < 60;
    };
    // Arms left, right, above and below the target, its own pixel free.
    for (auto [px, py] : {std::pair{x - 15, y - 1}, {x + 15, y + 1}, {x - 1, y - 15}, {x + 1, y + 15}})
        EXPECT_TRUE(red(px, py)) << px << "," << py;
    EXPECT_FALSE(red(x, y));
    // The middle row of 400 is 200, so a marker centred there would have its left arm at this
    // spot. The target is on row 249, and the spot must stay unmarked.
    EXPECT_FALSE(red(x - 15, 199)) << "nothing on the middle row";

    // The export window: its centre pixel shows the target's pixel.
    outputs.WriteExportImage(*t);
    // Factor 1 needs 100 picture pixels on each side of the target. From (190, 249) in 380 x 400
    // the nearest edge is 151 away, so the window fits without magnification.
    ASSERT_EQ(outputs.ExportMagnification(), 1);
    const auto tiff = test::ReadAll(folder / "target.tiff");
    ASSERT_EQ(tiff.size(), 40158u + 1536u);
    const std::uint8_t* centre = rgb.data() + (static_cast<std::size_t>(y) * 380 + x) * 3;
    EXPECT_EQ(tiff[8 + 100 * 200 + 100], PaletteIndexOf(t->palette, centre));
    const std::uint8_t* above = rgb.data() + (static_cast<std::size_t>(y - 100) * 380 + x - 100) * 3;
    // The window's first pixel lies 100 rows above and 100 columns left of its centre, which is
    // picture pixel (90, 149).
    EXPECT_EQ(tiff[8], PaletteIndexOf(t->palette, above));
}

// The factor follows from the distance to the nearest edge, because the window is 200 pixels wide
// and needs about 100 / factor picture pixels on each side. 60 pixels give factor 2, 30 give 4 and
// 20 give 8. At 10 even factor 8 does not fit, so make is false while the factor stays 8.
TEST(ExportWindowTable, MagnificationFromTheTargetPixel)
{
    struct Case {
        int x, y, w, h, factor;
        bool make;
    };
    const Case cases[] = {
        // Side-scan: the target's column, on the middle row.
        {300, 200, 600, 400, 1, true}, {60, 200, 600, 400, 2, true}, {30, 200, 600, 400, 4, true},
        {20, 200, 600, 400, 8, true},  {10, 200, 600, 400, 8, false}, {300, 75, 600, 150, 2, true},
        {590, 200, 600, 400, 8, false},
        // Sub-bottom: the middle column, on the target's row.
        {300, 30, 600, 400, 4, true}, {300, 388, 600, 400, 8, true}, {300, 5, 600, 400, 8, false},
    };
    for (const auto& c : cases) {
        const ExportWindow w = ChooseExportWindow(c.x, c.y, c.w, c.h);
        EXPECT_EQ(w.factor, c.factor) << c.x << "," << c.y;
        EXPECT_EQ(w.make, c.make) << c.x << "," << c.y;
    }
}

// Reads a big-endian number, the byte order the "M" at the start of the TIFF announces. Each byte
// is widened before shifting, so a high top byte cannot run into a sign bit. Nothing checks the
// length; callers assert the file size first. Bytes 00 00 9C 48 give 40008.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
unsigned Be16(const std::vector<std::uint8_t>& b, std::size_t at) { return (unsigned{b[at]} << 8) | b[at + 1]; }

TEST_F(OutputsTest, ExportTiffGolden)
{
    auto t = MakeTarget(2, false);
    picture.targetPosition = 60;  // magnification 2
    outputs.WriteExportImage(*t);
    EXPECT_EQ(outputs.ExportMagnification(), 2);
    const auto tiff = test::ReadAll(folder / "target.tiff");
    // The size is 8 bytes of header, 200 * 200 pixels up to 40008, a directory of 2 + 12 * 12 + 4
    // = 150 bytes up to 40158, and a colour map of 3 * 256 two-byte values, 1536 bytes.
    ASSERT_EQ(tiff.size(), 40158u + 1536u);
    EXPECT_EQ(tiff, test::ReadAll(std::string(CONTACTBOOK_TEST_DATA) + "/export-x2.tiff"));
    EXPECT_EQ(tiff[0], 'M');
    EXPECT_EQ(Be16(tiff, 2), 42u);
    EXPECT_EQ(Be32(tiff, 4), 40008u);
    EXPECT_EQ(Be16(tiff, 40008), 12u);
    // Directory entries are 12 bytes each after the two-byte count, so this is the twelfth. Tag
    // 320 is the TIFF colour map, and the entry's last four bytes give its offset.
    EXPECT_EQ(Be16(tiff, 40010 + 11 * 12), 320u);
    EXPECT_EQ(Be32(tiff, 40010 + 11 * 12 + 8), 40158u);
    // Pixel (r, c) shows picture pixel ((2 * 110 - 100 + r) / 2, (2 * 60 - 100 + c) / 2),
    // whose palette index is the sum of its column and row.
    for (auto [r, c] : {std::pair{0, 0}, {1, 1}, {2, 3}, {199, 199}, {100, 57}}) {
        // Integer division makes neighbouring window pixels share one picture pixel. For (199,
        // 199) the row is 319 / 2 = 159 and the column 219 / 2 = 109; their sum 268 wraps to index
        // 12.
        const int row = (220 - 100 + r) / 2, col = (120 - 100 + c) / 2;
        EXPECT_EQ(tiff[8 + static_cast<std::size_t>(r) * 200 + c], (row + col) & 0xFF) << r << "," << c;
    }
    // The map stores the red values, then green, then blue, 512 bytes each. An 8-bit value is
    // multiplied by 257 so that 255 reaches 65535.
    EXPECT_EQ(Be16(tiff, 40158 + 2 * 16), 4112u);        // red 16 x 257
    EXPECT_EQ(Be16(tiff, 40158 + 2 * 128), 32896u);      // red 128: half of full scale
    EXPECT_EQ(Be16(tiff, 40158 + 512 + 2 * 255), 65535u);  // green 255: full scale
    EXPECT_EQ(Be16(tiff, 40158 + 1024 + 2 * 255), 0u);     // blue 255 - 255
    // Ten pixels from the edge: no image, yet the factor is 8.
    std::filesystem::remove(folder / "target.tiff");
    // The earlier image was removed first, so a file found after this write could come from this
    // call alone.
    picture.targetPosition = 10;
    outputs.WriteExportImage(*t);
    EXPECT_EQ(outputs.ExportMagnification(), 8);
    EXPECT_FALSE(std::filesystem::exists(folder / "target.tiff"));
}

TEST_F(OutputsTest, ExportRecordAndSentence)
{
    auto t = MakeTarget(2, true);
    picture.targetPosition = 60;
    // The image is written before the record, because the record names the image and gives figures
    // for it. Without an image those fields are empty or zero, as the next test shows.
    outputs.WriteExportImage(*t);
    outputs.WriteExportRecord(*t);
    // Here the range is unsigned and the side is the word PORT, while the sentence below gives
    // -40.2. Positions are degrees and minutes run together: 6001.2345 is 60 degrees 1.2345
    // minutes. The time is not padded, so 13:05:09 appears as 13:5:9.
    EXPECT_EQ(ReadText(folder / "target.data"),
              "ALPHA-7,42,14/02/2026,13:5:9,6001.2345,N,00203.4567,W,40.2,PORT,\"tyre, \"\"old\"\" <b>&</b>\","
              "target.tiff,0.400,80,6001.2345,N,00203.4567,W,12.5,100.0,359.9,12.5,270.25,4.5\r\n");
    ASSERT_EQ(posted.size(), 1u);
    const std::string& s = posted[0];
    // The five characters cut off are the asterisk, two checksum digits, CR and LF. The checksum
    // is verified separately below, on the sentence without its line end.
    EXPECT_EQ(s.substr(0, s.size() - 5),
              "$QGTRG,ALPHA-7,6001.2345,N,00203.4567,W,42,-40.2,12.5,270.25,4.5,130509.0,14,02,2026");
    std::string_view body;
    EXPECT_EQ(nerivade::CheckSentence(std::string_view(s).substr(0, s.size() - 2), body),
              nerivade::SentenceCheck::ChecksumGood);
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    // Searching from the asterisk on limits the check to the checksum, whose hexadecimal digits
    // must be upper case.
    EXPECT_EQ(s.find_first_of("abcdef", s.find('*')), std::string::npos);
}

TEST_F(OutputsTest, ExportRecordWithoutSpeedOrDate)
{
    auto t = MakeTarget(1, false);
    // Speed 0 and computer-clock year 1990.
    auto bytes = MakeLine([] {
        LineSpec s;
        s.units = 1;
        s.x = 1234567;
        s.y = 7654321;
        s.speedTenths = 0;
        s.year = 1990;
        s.day = 45;
        s.course = 90;
        return s;
    }());
    t->AddLine(0, bytes);
    t->SetKeyLine(0);
    settings.HeadingSource = 1;
    outputs.WriteExportRecord(*t);
    const std::string record = ReadText(folder / "target.data");
    // A missing date keeps its shape: zero day and month in two digits and a zero year padded with
    // blanks to four places.
    EXPECT_NE(record.find(",00/00/   0,"), std::string::npos) << record;
    // No export image was written: the record names none.
    EXPECT_NE(record.find(",,0.000,0,7654.32,Y,1234.57,X,"), std::string::npos) << record;
    EXPECT_NE(record.find(",90,0.0\r\n"), std::string::npos) << record;
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find(",90.0,0.0,000000.0,00,00,   0*"), std::string::npos) << posted[0];
    // The sentence carries the target's own position, Y first, while the record's second position
    // above is the key line's 7654.32 and 1234.57. The starboard range has no minus sign.
    EXPECT_NE(posted[0].find("$QGTRG,ALPHA-7,-77.50,Y,512.25,X,42,40.2,"), std::string::npos) << posted[0];
}

TEST_F(OutputsTest, ExportRecordFileThatCannotBeCreated)
{
    test::WriteAll(folder / "blocked", test::Bytes{1});
    settings.sorbaTargetLogName = folder / "blocked/file";
    auto t = MakeTarget(2, false);
    outputs.WriteExportRecord(*t);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "ASCII Log Error");
    // When the record file cannot be created the sentence is not sent either, so a receiver is not
    // told of a target that has no record.
    EXPECT_TRUE(posted.empty());
}

// The ampersands that the escaping itself inserts must not be escaped again: "<" becomes "&lt;",
// not "&amp;lt;". QuoteField leaves a plain field unquoted; a comma or a quote makes it add
// quotes, and quotes inside are doubled.
TEST(HtmlEscape, MarkupCharacters)
{
    EXPECT_EQ(EscapeHtml("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(QuoteField("plain"), "plain");
    EXPECT_EQ(QuoteField("a,b"), "\"a,b\"");
    EXPECT_EQ(QuoteField("say \"hi\""), "\"say \"\"hi\"\"\"");
}

} // namespace
} // namespace contactbook
