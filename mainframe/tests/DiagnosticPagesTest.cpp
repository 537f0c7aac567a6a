/*
 * Checks the texts, colours and lamp states that the page builders derive from plain input
 * structures, then creates real windows to check what is on screen. The builder tests fill a
 * structure, often byte by byte at the offsets of a reply or diagnostic block, call the builder
 * and look up the painted text by its x, y place; many then change a few inputs and build again,
 * so later checks depend on what earlier steps left. The window tests need a frame as parent and
 * pump messages before they measure or take a picture. They share the one TopsideServer instance,
 * so counts added to it are not local to a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <filesystem>

#include "display/windows/CSubBottomData.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "core/windows/CColorStatusBar.h"
#include "mainframe/DiagnosticPages.h"
#include "mainframe/proppageStatusAlt.h"
#include "mainframe/tests/MainFrameTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/StatusBar.h"
#include "recording/TopsideServer.h"

namespace nerivade {
namespace {

// Stores the value low byte first, whatever the byte order of the machine: 1234567891 is
// 0x499602D3 and goes in as D3 02 96 49. The caller must leave four bytes of room after the
// offset.
void Put32(StatusReplyBytes& r, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Same byte order for the diagnostic block. Negative numbers are cast to unsigned by the caller,
// so -2 is stored as FE FF FF FF.
void Put32(DiagnosticBlockBytes& d, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Starts from all zeros, so a field not set here reads as 0. Tests rely on that, for instance for
// the word at 76, which they set themselves when they want the service line.
StatusReplyBytes FilledReply()
{
    StatusReplyBytes r{};
    Put32(r, 0, 3);
    Put32(r, 32, 1234567891);
    Put32(r, 44, 31500);
    Put32(r, 48, 24250);
    Put32(r, 52, 47900);
    r[41] = 0x03;
    r[42] = 2;
    r[68] = 0x31;  // port 0 active, port 1 error
    return r;
}

TEST(StatusPage, TextsPerType)
{
    StatusReadings r;
    r.coordinateMode = 2;
    // The position counts ten-thousandths of a minute, negative to the south: 30000000 / 10000 =
    // 3000 minutes, which is 50 degrees and 0 minutes S.
    r.northFine = -30000000;
    // Hundredths of a degree. 36000 is the largest heading still shown, as 360.0; 36001 further
    // down gives NA.
    r.heading = 36000;
    r.altitudeMm = 1;
    r.dateFormat = 3;
    r.year = 2012;
    // Day 366 exists only in a leap year such as 2012 and must come out as 31 December, so this
    // catches a month table without 29 February.
    r.dayOfYear = 366;
    r.hour = 9;
    r.minute = 5;
    r.second = 7;
    r.pressureSource = 2;
    r.depth = -1.0f;
    const PaintItems standard = BuildStatusPage(4, &r);
    EXPECT_EQ(TextAt(standard, 40, 30), "  50 : 00.0000 S");
    EXPECT_EQ(TextAt(standard, 660, 30), " 360.0");
    EXPECT_EQ(TextAt(standard, 660, 56), "   0.0");
    EXPECT_EQ(TextAt(standard, 380, 30), "2012/12/31");
    // The hour is padded with a blank, the minutes and seconds with a zero.
    EXPECT_EQ(TextAt(standard, 380, 56), " 9:05:07");
    EXPECT_EQ(TextAt(standard, 935, 56), " NA") << "a negative depth";
    EXPECT_EQ(TextAt(standard, 865, 30), "") << "the temperature is never shown";
    EXPECT_EQ(TextAt(standard, 730, 3), "Towfish Sensors");
    EXPECT_EQ(TextAt(BuildStatusPage(1, &r), 935, 56), "   -1.0") << "types 1, 10, 30 show it";
    EXPECT_EQ(TextAt(BuildStatusPage(41, &r), 730, 3), "Sonar Sensors");
    // One step past the limits: the heading is just over 360 degrees, and an altitude of 0 counts
    // as no reading, where 1 mm above was a value.
    r.heading = 36001;
    r.altitudeMm = 0;
    EXPECT_EQ(TextAt(BuildStatusPage(4, &r), 660, 30), " NA");
    EXPECT_EQ(TextAt(BuildStatusPage(5, &r), 935, 30), " NA");
    r.year = 1990;
    EXPECT_EQ(TextAt(BuildStatusPage(4, &r), 380, 30), " NA");

    // Ice types.
    r.pressureSource = 1;
    EXPECT_EQ(TextAt(BuildStatusPage(12, &r), 328, 30), "Ice:");
    EXPECT_EQ(TextAt(BuildStatusPage(12, &r), 386, 30), " NA");
    r.depth = 10.0f;
    r.altitudeMm = 40000;  // clearance above the depth: no draft
    r.arrayOffset = 0;
    // Type 18 shows feet: 40000 mm is 40 m or 131.2 ft, and a depth of 10 m is 32.8 ft. The draft
    // would be 10 - 40 = -30 m, so it shows NA instead of a negative number.
    const PaintItems feet = BuildStatusPage(18, &r);
    EXPECT_EQ(TextAt(feet, 450, 30), " NA");
    EXPECT_EQ(TextAt(feet, 190, 30), " 131.2");
    EXPECT_EQ(TextAt(feet, 190, 56), "   32.8");
    // A type without a status page gets an empty list, not even the labels, unlike the null
    // readings in the next check, which still give the labels.
    EXPECT_TRUE(BuildStatusPage(31, &r).empty());
    EXPECT_EQ(BuildStatusPage(4, nullptr).size(), 13u) << "fixed labels only";
}

TEST(DiagnosticPages, TowfishPage)
{
    JorvInputs in;
    in.linkUp = true;
    in.reply = FilledReply();
    in.remoteDiagnostic = 1;
    in.diagnosticConnected = true;
    Put32(in.diagnostic, 0, 1);
    Put32(in.diagnostic, 4, static_cast<std::uint32_t>(-2));
    // The word at 16 packs the lamp states two bits each, lamp 0 in the lowest bits, so 0x2 gives
    // lamp 0 state 2 and leaves the others at 0.
    Put32(in.diagnostic, 16, 0x2);
    JorvPage page = BuildJorvPage(in);
    EXPECT_TRUE(page.blinking);
    EXPECT_EQ(page.lamps[0], 2);
    EXPECT_EQ(TextAt(page.items, 200, 183), "Off - Over Current");
    EXPECT_EQ(TextAt(page.items, 675, 123), "Good");
    EXPECT_EQ(TextAt(page.items, 920, 93), "34567891");
    EXPECT_EQ(TextAt(page.items, 460, 3), "") << "no service flag";

    // Nine lamps in state 1, except lamp 2 in state 3: lamp i takes bits 2i and 2i + 1, which
    // makes the word 0x15575.
    std::uint32_t word = 0;
    for (int i = 0; i < 9; ++i)
        word |= (i == 2 ? 3u : 1u) << (2 * i);
    Put32(in.diagnostic, 16, word);
    page = BuildJorvPage(in);
    const std::vector<LampPlace> places = LampPlaces(page.lamps);
    // Stops the test here if places are lacking, since the next lines index into the vector.
    ASSERT_EQ(places.size(), 8u);
    EXPECT_EQ(places[2].lamp, 3);
    EXPECT_EQ(places[2].box.left, 19 + 110);

    // Both hex digits count: 0x71 and 0x72 differ only in the low one, 0x03 and 0x53 only in the
    // high one, and each pair gives two different texts.
    struct Sync { std::uint8_t byte; const char* text; };
    for (const Sync s : {Sync{0x71, "CPU-FAILED"}, Sync{0x03, "Good"}, Sync{0x00, "None"}, Sync{0x72, "Network-FAILED"},
                         Sync{0x53, "Unknown"}})
        EXPECT_EQ(TimeSyncText(s.byte), s.text);

    // Ports present at 0, 3, 5, 9, 12 and 15: five places.
    StatusReplyBytes& r = in.reply;
    // Clears the sixteen four-bit port states, because the loop only ORs bits in and FilledReply
    // has already put 0x31 in the first byte.
    std::memset(r.data() + 68, 0, 8);
    // Port k lies in byte 68 + k / 2, even ports in the low half and odd ones in the high half.
    // Port 15 therefore puts its 13 into byte 75 as 0xD0, while port 12 puts its 2 into byte 74 as
    // 0x02.
    for (int k : {0, 3, 5, 9, 12, 15})
        r[68 + static_cast<std::size_t>(k / 2)] |= static_cast<std::uint8_t>((k == 15 ? 13 : 2) << (4 * (k % 2)));
    Put32(r, 76, 0x4000);
    page = BuildJorvPage(in);
    EXPECT_EQ(TextAt(page.items, 460, 153), "Port0:");
    EXPECT_EQ(TextAt(page.items, 700, 183), "Port12:");
    EXPECT_EQ(TextAt(page.items, 920, 213), "Calibration");
    EXPECT_EQ(TextAt(page.items, 675, 3), "0") << "flag word 0x4000: the service line shows the low byte, 0";
    EXPECT_EQ(SerialPortStateText(14), "Unknown");

    // The block still holds the nine lamp states set above, so the empty lamp list below comes
    // from this switch and not from missing data.
    in.remoteDiagnostic = 0;
    in.systemType = 18;
    page = BuildJorvPage(in);
    EXPECT_EQ(TextAt(page.items, 4, 153), "Diagnostic Not Monitored");
    EXPECT_TRUE(LampPlaces(page.lamps).empty());
    // The 24250 that FilledReply puts at 48 is 24.25 degrees Celsius: 24.25 * 1.8 + 32 = 75.65,
    // rounded to 76.
    EXPECT_EQ(TextAt(page.items, 675, 63), "76") << "Fahrenheit without decimals";

    // With the link down the ping result picks the problem line: a negative one means the
    // electronics cannot be pinged, while 0, used in the sub-bottom test, blames the socket
    // connection.
    in.linkUp = false;
    in.pingResult = -10060;
    in.systemType = 27;
    EXPECT_EQ(TextAt(BuildJorvPage(in).items, 4, 3), "Problem:  Cannot Ping Sonar Electronics");
}

// Only channel 0 gets a name and limits, so channel 3, given an old line below, lies after the
// last named one.
TEST(DiagnosticPages, SubBottomPage)
{
    LaskInputs in;
    in.linkUp = true;
    in.hasOwner = true;
    in.alarmWords = {5, 0, 4, 0, 0, 0, 0, 0};
    // Low byte first again: 0x34 then 0x12 is shown as 0x1234.
    in.reply[36] = 0x34;
    in.reply[37] = 0x12;
    std::memcpy(in.analog.data(), "Leak", 4);
    // The raw value -40 times the scale 0.5 plus the offset 0 is -20. That is below the limit of
    // -10 stored at 164, so the line takes the alarm text stored right after that limit, at 168,
    // and turns red. It stays within -1000 to 1000.
    const float scale = 0.5f, offset = 0, lowAlarm = -10, high = 1000, lowest = -1000;
    std::memcpy(in.analog.data() + 156, &scale, 4);
    std::memcpy(in.analog.data() + 160, &offset, 4);
    std::memcpy(in.analog.data() + 164, &lowAlarm, 4);
    // Copies the 13 letters without a terminator, so the text ends properly only if the byte after
    // it is zero.
    std::memcpy(in.analog.data() + 168, "Leak detected", 13);
    std::memcpy(in.analog.data() + 296, &lowAlarm, 4);
    std::memcpy(in.analog.data() + 428, &high, 4);
    std::memcpy(in.analog.data() + 560, &high, 4);
    std::memcpy(in.analog.data() + 692, &lowest, 4);
    std::memcpy(in.analog.data() + 696, &high, 4);
    in.raw = {-40, 0, 0, 0, 0, 0, 0, 0};
    std::array<SensorLine, kAnalogChannels> old{};
    old[3] = {"kept", 1};
    const LaskPage page = BuildLaskPage(in, old);
    EXPECT_EQ(TextAt(page.items, 100, 93), "Error, press override to continue");
    EXPECT_EQ(TextAt(page.items, 920, 33), "0x1234");
    EXPECT_EQ(TextAt(page.items, 4, 123), "Leak detected: -20.000");
    EXPECT_EQ(ItemAt(page.items, 4, 123)->colour, kSensorRed);
    EXPECT_EQ(page.sensors[3].state, 0) << "states after the last named channel are 0";
    EXPECT_EQ(page.sensors[3].text, "kept");

    in.alarmWords.fill(6);
    // All raw values at zero count as no data. Scaled, they would give 0.000, so the -20.000
    // expected below proves that the line was carried over from the sensors passed in.
    in.raw = {};
    const LaskPage overridden = BuildLaskPage(in, page.sensors);
    EXPECT_FALSE(overridden.overrideShown);
    EXPECT_EQ(TextAt(overridden.items, 4, 123), "Leak detected: -20.000") << "no data: old lines stay";
    in.linkUp = false;
    in.pingResult = 0;
    EXPECT_EQ(TextAt(BuildLaskPage(in, old).items, 4, 3), "Problem:  No Socket Connection to Sonar Application");
}

TEST(DiagnosticPages, MultiplexerCodes)
{
    DylInputs in;
    in.linkUp = true;
    in.pallantPort = 3;
    struct Case { int code; int rate; float snr; const char* line; bool red, enabled; };
    // The first two rows pin the speed limit: 4000 is still good and 3999 is a problem. The button
    // is enabled for codes 0 and 5 to 7 and disabled for 1 to 4; only a good connection and one
    // being established are not red.
    const Case cases[] = {
        {0, 4000, 10.0f, "Pallant Connection Good", false, true},
        {0, 3999, 10.0f, "Problem:  Pallant Connection Speed", true, true},
        {1, 0, 0, "Establishing Pallant Serial Connection", false, false},
        {2, 0, 0, "Problem:  Internal Error", true, false},
        {3, 0, 0, "Problem:  Pallant Serial Configuration", true, false},
        {4, 0, 0, "Problem:  Pallant No Serial Connection", true, false},
        {5, 0, 0, "Problem:  Pallant No Status", true, true},
        {6, 0, 0, "Problem:  Pallant No Connection", true, true},
        {7, 0, 0, "Problem:  Pallant Status Timeout", true, true},
    };
    for (const Case& c : cases) {
        in.muxStatus = c.code;
        in.mux.uplinkRate = c.rate;
        in.mux.uplinkSnr = c.snr;
        const DylPage page = BuildDylPage(in);
        // ItemAt gives a null pointer when nothing is painted at the place, so this must stop the
        // test before the pointer is used.
        ASSERT_NE(ItemAt(page.items, 4, 33), nullptr) << c.code;
        EXPECT_EQ(ItemAt(page.items, 4, 33)->text, c.line);
        EXPECT_EQ(ItemAt(page.items, 4, 33)->coloured, c.red) << c.code;
        EXPECT_EQ(page.buttonEnabled, c.enabled) << c.code;
        EXPECT_EQ(TextAt(page.items, 200, 243), "3");
    }
    // The status code is still the 7 left by the loop, yet this port number alone takes away the
    // button and the status.
    in.pallantPort = 11;
    const DylPage unmonitored = BuildDylPage(in);
    EXPECT_FALSE(unmonitored.buttonShown);
    EXPECT_EQ(TextAt(unmonitored.items, 4, 243), "Pallant Status Not Monitored:");
}

// Large counters show only their low digits, so they fit their field. The all-ones 64-bit value
// 18446744073709551615 keeps its last nine, 709551615; 100000000 shows 0. The remainder keeps its
// sign, so -1000000001 becomes -1, and the port is shown whole.
TEST(DiagnosticPages, ConnectionCounters)
{
    LinkCounters c;
    c.connections = 100000000;
    c.bytesIn = 100000000000000ull + 5;
    c.messagesIn = ~0ull;
    c.dropped = -1000000001;
    c.port = 65535;
    const auto t = FormatLinkCounters(c);
    EXPECT_EQ(t[0], "0");
    EXPECT_EQ(t[4], "5");
    EXPECT_EQ(t[2], "709551615");
    EXPECT_EQ(t[6], "65535");
    EXPECT_EQ(t[7], "-1");
}

// Each connection dialog as it is shown: every counter and label lies inside
// its group and the dialog, nothing overlaps, and the counters show.
TEST(DiagnosticPages, ConnectionDialogsShowEveryRow)
{
    using platform::ui::ControlKind;
    using platform::ui::ControlTemplate;
    test::FrameOfType f(41, true);
    TopsideServer& server = TopsideServer::Instance();
    std::vector<std::unique_ptr<topsideStatusInfo>> dialogs;
    dialogs.push_back(std::make_unique<topsideStatusInfo>(server, 4));
    dialogs.push_back(std::make_unique<topsideStatusInfo2>(server));
    dialogs.push_back(std::make_unique<topsideStatusInfo4>(server));
    dialogs.push_back(std::make_unique<topsideStatusInfoRulm>(server));
    // Edges may coincide with those of the box and still count as inside.
    auto inside = [](const ControlTemplate& c, const ControlTemplate& box) {
        return c.x >= box.x && c.y >= box.y && c.x + c.cx <= box.x + box.cx && c.y + c.cy <= box.y + box.cy;
    };
    // Strict comparisons, so controls that merely share an edge do not overlap: one ending at x =
    // 10 and one starting at 10 pass.
    auto overlap = [](const ControlTemplate& a, const ControlTemplate& b) {
        return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
    };
    for (const auto& d : dialogs) {
        const platform::ui::DialogTemplate& t = d->Template();
        const std::string name = "template " + std::to_string(t.id);
        std::vector<ControlTemplate> boxes, others;
        for (const ControlTemplate& c : t.controls) {
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.cx <= t.cx && c.y + c.cy <= t.cy)
                << name << ": " << c.caption << " " << c.id << " outside the dialog";
            (c.kind == ControlKind::GroupBox ? boxes : others).push_back(c);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlap(boxes[i], boxes[j])) << name << ": " << boxes[i].caption << " / " << boxes[j].caption;
        int counters = 0;
        for (std::size_t i = 0; i < others.size(); ++i) {
            const ControlTemplate& c = others[i];
            if (c.kind == ControlKind::Label) {
                // Exactly one: 0 is a label outside the groups, 2 one that lies in two. Controls
                // other than labels need not be in a group.
                EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const ControlTemplate& b) { return inside(c, b); }), 1)
                    << name << ": " << c.caption << " " << c.id << " not in one group";
            }
            for (std::size_t j = i + 1; j < others.size(); ++j)
                EXPECT_FALSE(overlap(c, others[j])) << name << ": " << c.caption << " " << c.id << " / "
                                                    << others[j].caption << " " << others[j].id;
            // Labels with an id of their own are counters; fixed captions share IDC_STATIC.
            counters += c.kind == ControlKind::Label && c.id != platform::ui::IDC_STATIC ? 1 : 0;
        }
        // Counters come in sets of eight, two sets to a box, except that three boxes hold four
        // sets in all. One box expects 16 counters, two or three boxes 32.
        EXPECT_EQ(counters, 8 * static_cast<int>(boxes.size() == 3 ? 4 : boxes.size() * 2)) << name;

        // The real window: every counter visible within the client area.
        ASSERT_TRUE(d->Create(f.frame.get())) << name;
        d->RefreshIfChanged();
        d->ShowWindow(platform::ui::SW_SHOW);
        // Lets the pending show and layout work run before positions are read.
        platform::ui::Application::PumpMessages();
        const platform::ui::Rect client = d->GetClientRect();
        for (const ControlTemplate& c : others) {
            if (c.id == platform::ui::IDC_STATIC)
                continue;
            const platform::ui::Rect r = d->GetDlgItem(c.id).GetWindowRect();
            EXPECT_TRUE(d->GetDlgItem(c.id).IsWindowVisible()) << name << ": " << c.id;
            EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
                << name << ": " << c.id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        }
        d->DestroyWindow();
    }
}

// Every page and dialog with filled data, and the coloured bars, as PNGs in
// the build tree.
TEST(DiagnosticPages, Gallery)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    test::FrameOfType f(20, true);
    RegisterStatusDialogs(*f.frame, TopsideServer::Instance());
    // Pumps first so the window has painted, then reads the saved file back: a picture that was
    // not written or cannot be decoded fails on its width.
    auto shoot = [&](platform::ui::Window& w, const char* name) {
        platform::ui::Application::PumpMessages();
        const std::string path = (folder / name).string();
        EXPECT_TRUE(platform::ui::DialogDriver(w).SaveScreenshot(path)) << name;
        const platform::draw::Bitmap shot = platform::draw::Bitmap::LoadImageFile(path);
        EXPECT_GT(shot.GetSize().cx, 100) << name;
    };

    diagnosticInfoJorv jorv;
    ASSERT_TRUE(jorv.Create(f.frame.get()));
    JorvInputs ji;
    ji.linkUp = true;
    ji.reply = FilledReply();
    Put32(ji.reply, 76, 0x4000);
    ji.remoteDiagnostic = 1;
    ji.diagnosticConnected = true;
    Put32(ji.diagnostic, 0, 1);
    Put32(ji.diagnostic, 4, 1);
    Put32(ji.diagnostic, 8, 812);
    Put32(ji.diagnostic, 12, 17);
    // Lamp 0 is the rightmost pair and lamp 8 the leftmost, so all four states, 0 to 3, appear in
    // the picture.
    Put32(ji.diagnostic, 16, 0b01'11'10'01'00'01'01'10'01);
    Put32(ji.diagnostic, 24, 0xBEEF);
    ji.timeStatusOn = true;
    ji.timeStatusText = "GPS:12ms S:3ms L:40ms";
    ji.highlight = true;
    jorv.Present(BuildJorvPage(ji));
    jorv.ShowWindow(platform::ui::SW_SHOW);
    shoot(jorv, "diagnostic-towfish.png");

    diagnosticInfoLask lask;
    ASSERT_TRUE(lask.Create(f.frame.get()));
    LaskInputs li;
    li.linkUp = true;
    li.hasOwner = true;
    li.alarmWords = {0, 5, 0, 0, 0, 0, 0, 0};
    li.reply = FilledReply();
    li.reply[36] = 0x34;
    li.reply[37] = 0x12;
    // Handed over as the previous lines, since no raw readings are set from which new ones could
    // be made; they cover states 1, 2 and 3.
    std::array<SensorLine, kAnalogChannels> lines{};
    lines[0] = {"Battery: 24.100", 1};
    lines[1] = {"Water in bottle: 0.950", 3};
    lines[2] = {"Housing temperature high: 51.500", 2};
    LaskPage lp = BuildLaskPage(li, lines);
    lask.Present(lp);
    lask.ShowWindow(platform::ui::SW_SHOW);
    shoot(lask, "diagnostic-subbottom.png");

    diagnosticInfoDYL dyl;
    ASSERT_TRUE(dyl.Create(f.frame.get()));
    DylInputs di;
    di.linkUp = true;
    di.reply = FilledReply();
    di.pallantPort = 4;
    di.bottleTempDisplay = 1;
    di.muxStatus = 0;
    di.mux = {18.25f, 21.5f, 3.75f, 2.5f, 3600, 9600};
    dyl.Present(BuildDylPage(di));
    dyl.ShowWindow(platform::ui::SW_SHOW);
    shoot(dyl, "diagnostic-multiplexer.png");

    fishOutOfWater warning;
    ASSERT_TRUE(warning.Create(f.frame.get()));
    warning.ShowWindow(platform::ui::SW_SHOW);
    shoot(warning, "depth-warning.png");

    TopsideServer& server = TopsideServer::Instance();
    server.State(0).commandStats.CountIn(4096);
    // Far beyond 32 bits and with low digits of 5, so the field checked below must read 5.
    server.State(1).dataStats.CountOut(100000000000000ull + 5);
    topsideStatusInfo2 connections(server);
    ASSERT_TRUE(connections.Create(f.frame.get()));
    connections.RefreshIfChanged();
    connections.ShowWindow(platform::ui::SW_SHOW);
    EXPECT_EQ(connections.GetDlgItemText(1199), "5");
    shoot(connections, "connection-information.png");
    // The plus sign turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas have three different types and the braced list would not compile.
    for (auto make : {+[](TopsideServer& s) -> std::unique_ptr<topsideStatusInfo> {
                          return std::make_unique<topsideStatusInfo4>(s);
                      },
                      +[](TopsideServer& s) -> std::unique_ptr<topsideStatusInfo> {
                          return std::make_unique<topsideStatusInfoRulm>(s);
                      },
                      +[](TopsideServer& s) -> std::unique_ptr<topsideStatusInfo> {
                          return std::make_unique<topsideStatusInfo>(s, 5);
                      }}) {
        std::unique_ptr<topsideStatusInfo> d = make(server);
        ASSERT_TRUE(d->Create(f.frame.get()));
        d->RefreshIfChanged();
        d->ShowWindow(platform::ui::SW_SHOW);
        // The template id in the name keeps the pictures from overwriting each other.
        shoot(*d, ("connection-information-" + std::to_string(d->TemplateId()) + ".png").c_str());
        d->DestroyWindow();
    }

    test::WindowHost display(4);
    CSubBottomData data(display);
    data.groupY = 34567890;
    data.groupX = -7234567;
    data.course = 87.25f;
    data.speed = 4.5f;
    data.year = 2024;
    // Day 60 of 2024 is 29 February: 31 + 29.
    data.day = 60;
    data.hour = 13;
    data.minute = 4;
    data.second = 9;
    data.heading = 8725;
    data.pitch = 220;
    // The field is unsigned, so -150 is stored as 65386 and has to be read back as a signed 16-bit
    // number.
    data.roll = static_cast<std::uint16_t>(-150);
    data.altitude = 12500;
    data.depth = 48.2f;
    f.host.general.PressureSource = 2;
    // The page keeps these pointers, so the data and the settings must outlive it; both are
    // declared earlier and thus destroyed later.
    proppageStatusAlt status(&data, &f.host.general, 4);
    ASSERT_TRUE(status.Create(f.frame.get()));
    status.ShowWindow(platform::ui::SW_SHOW);
    status.RepaintIfChanged();
    // 8725 hundredths is 87.25, exactly halfway, and must appear as 87.2 and not 87.3.
    EXPECT_EQ(TextAt(status.Texts(), 660, 30), " 87.2");
    shoot(status, "status-page.png");

    // The coloured panes of the main bar.
    PaneInputs pi;
    pi.sonarOn = {0, 1, 1};
    pi.power = {0, 100, 40};
    pi.linkWord = 1;
    pi.recordState = 0;
    pi.alertFlags = 0x20;
    pi.navigationStatus = 2;
    PaneStates states;
    // No pane has a remembered state at the start, as on a fresh bar.
    states.fill(kPaneStateUnknown);
    const PaneUpdate u = UpdateStatusPanes(20, pi, states);
    auto* bar = dynamic_cast<CColorStatusBar*>(f.frame->MainStatusBar());
    ASSERT_NE(bar, nullptr);
    for (const PaneWrite& w : u.writes) {
        CStatusPaneInfo* info = bar->GetStatusPaneInfo(w.pane);
        ASSERT_NE(info, nullptr);
        // A normal pane only has its background switched off; its stored colours stay and do not
        // matter until a later style sets them again.
        info->SetBackgroundFlag(w.style != PaneStyle::Normal);
        if (w.style == PaneStyle::Alarm) {
            info->SetTextColor(platform::draw::RGB(255, 255, 255));
            info->SetBackgroundColor(platform::draw::RGB(204, 64, 64));
        } else if (w.style == PaneStyle::Warning) {
            info->SetTextColor(platform::draw::RGB(0, 0, 0));
            info->SetBackgroundColor(platform::draw::RGB(240, 250, 64));
        }
        bar->SetPaneText(w.pane, w.text);
    }
    bar->SetPaneText(0, " Mark:     12   Date: Feb. 29, 2024   Time: 13:04:09      Free Space: 5120 MB");
    shoot(*f.frame, "status-bars.png");
    EXPECT_EQ(bar->GetPaneText(4), "NET: ON ");
}

}  // namespace
}  // namespace nerivade
