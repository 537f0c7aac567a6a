/*
 * Turns copied link and status data into lists of positioned texts that the diagnostic pages can
 * paint, keeping no state between calls. A page builder first tests the link: when it is down, one
 * red problem line chosen from the ping result replaces the link readings, otherwise the reply
 * bytes are decoded at fixed offsets. Parts that do not hang on that link, such as sensor lines,
 * the towfish diagnostic block and the multiplexer status, are added afterwards in either case.
 * Texts go through two small helpers that drop empty strings, so a blank value leaves no item.
 * Lamp states travel as numbers and get their screen places in a separate step.
 */
#include "mainframe/DiagnosticTexts.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "mainframe/StatusReadings.h"

namespace nerivade {

namespace {

using platform::draw::RGB;

bool In(int t, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == t)
            return true;
    return false;
}

// An empty text adds no item, so callers can pass optional texts unchecked. The colour is stored
// only when red is set; otherwise it becomes 0, and a colour passed with red false has no effect.
void Left(PaintItems& items, int x, int y, std::string text, bool red = false, platform::draw::COLORREF colour = 0)
{
    if (!text.empty())
        items.push_back({x, y, false, red, red ? colour : 0, std::move(text)});
}

// Differs from Left only in the third field, which is true here. Readings use it with x 675 or
// 920, opposite labels placed by Left at 460 or 700.
void Right(PaintItems& items, int x, int y, std::string text, bool red = false, platform::draw::COLORREF colour = 0)
{
    if (!text.empty())
        items.push_back({x, y, true, red, red ? colour : 0, std::move(text)});
}

// Builds the value from four little-endian bytes, so p needs no alignment but must have four
// readable bytes. The shifts are done unsigned because a high byte shifted by 24 could overflow a
// signed int. Bytes FE FF FF FF give -2.
std::int32_t I32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// The activity counter modulo 100000000, "%ld".
std::string Activity(const StatusReplyBytes& r) { return Printf("%ld", static_cast<long>(ReplyU32(r, 32) % 100000000u)); }

}  // namespace

// Runs parallel to kLampColours and to the nine lamp states: index i means the same lamp in all of
// them, so a reordering must be made in each.
const std::array<const char*, 9> kLampCaptions = {" ESW", "WPWR", " LAN", "WLAN", " PWR", " RXD", "MLAN", " DSL", "400V"};
const std::array<platform::draw::COLORREF, 9> kLampColours = {
    RGB(16, 244, 16), RGB(16, 244, 16), RGB(16, 244, 16), RGB(16, 244, 16), RGB(244, 16, 16),
    RGB(244, 255, 40), RGB(16, 244, 16), RGB(16, 244, 16), RGB(244, 16, 16)};

// Matches both coordinates exactly and returns the first hit if two items share a place. The
// pointer goes into the caller's list, so it is valid only until that list is changed or
// destroyed.
const PaintItem* ItemAt(const PaintItems& items, int x, int y)
{
    for (const PaintItem& i : items)
        if (i.x == x && i.y == y)
            return &i;
    return nullptr;
}

// Returns a copy, which outlives the list. As the helpers above never store an empty text, an
// empty result for a page built here means nothing is painted at that place.
std::string TextAt(const PaintItems& items, int x, int y)
{
    const PaintItem* i = ItemAt(items, x, y);
    return i ? i->text : std::string();
}

// Without an owner the words are ignored and the state is 0, which also hides the override button
// and the alarm line in BuildLaskPage.
int LaskAlarmState(bool hasOwner, const std::array<std::int32_t, kAnalogChannels>& words)
{
    if (!hasOwner)
        return 0;
    int state = 0;
    for (std::int32_t w : words) {
        if (w == DiagnosticWatchState::Error)
            state = 1;
        else if (w == DiagnosticWatchState::Critical)
            state = 2;
    }
    return state;
}

// The sensor lines passed in are the starting point and are replaced only when the link is up and
// the raw values do not add up to zero. In the other cases the page repeats them, so the caller
// should pass the lines last shown.
LaskPage BuildLaskPage(const LaskInputs& in, const std::array<SensorLine, kAnalogChannels>& sensors)
{
    LaskPage page;
    page.sensors = sensors;
    page.alarmState = LaskAlarmState(in.hasOwner, in.alarmWords);
    page.overrideShown = page.alarmState != 0;
    PaintItems& items = page.items;
    if (!in.linkUp) {
        // Two ping codes share the configuration text here, whereas the other two builders give
        // -10060 a text of its own. A result of 0 means the ping gave no error, so the missing
        // socket is reported.
        const char* text = in.pingResult == -10065 || in.pingResult == -10060 ? "Problem:  Network Configuration Error"
                           : in.pingResult != 0 ? "Problem:  Network Error"
                                                : "Problem:  No Socket Connection to Sonar Application";
        Left(items, 4, 3, text, true, kDiagnosticRed);
    } else {
        Left(items, 4, 3, "Connection to Sonar Application Good");
        const std::uint8_t b0 = in.reply[36], b1 = in.reply[37];
        // The row appears only when a flag byte is set. Byte 37 is the high one: 0x02 in byte 36
        // and 0x01 in byte 37 show 0x102.
        if (b0 != 0 || b1 != 0) {
            Left(items, 700, 33, "Service Flag:");
            Right(items, 920, 33, Printf("%#x", b1 * 256 + b0));
        }
        Left(items, 700, 3, "Overflow Count:");
        Right(items, 920, 3, Printf("%ld", static_cast<long>(ReplyI32(in.reply, 0))));
        Left(items, 700, 63, "Activity:");
        Right(items, 920, 63, Activity(in.reply));
        std::int32_t sum = 0;
        for (std::int16_t v : in.raw)
            sum += v;
        if (sum != 0) {
            std::size_t line = 0;
            for (int c = 0; c < kAnalogChannels; ++c) {
                const AnalogChannel ch = AnalogChannel::Read(in.analog, c);
                if (!ch.named)
                    continue;
                // Raw counts become engineering units here, and the limits below are compared in
                // those units. A raw 1000 with scale 0.01 and offset -5 gives 5.0.
                const float v = static_cast<float>(in.raw[static_cast<std::size_t>(c)]) * ch.scale + ch.offset;
                int state;
                std::string text;
                // Validity is tested first. NaN needs its own test because its comparisons are all
                // false, so it would otherwise fall through to the normal state 1.
                if (std::isnan(v) || v < ch.lowestValid || v > ch.highestValid) {
                    state = 4;
                    text = AnalogChannelName(in.analog, c);
                } else if (v < ch.lowAlarm) {
                    // Alarm limits are tested before warning limits, since a value beyond the
                    // alarm is usually beyond the warning too. With a low alarm of 5 and a low
                    // warning of 10, 3 gives state 3, 7 gives state 2, and 10 itself is not low.
                    // The last argument of AnalogLimitText picks the limit: 0 low alarm, 1 low
                    // warning, 2 high warning, 3 high alarm.
                    state = 3;
                    text = AnalogLimitText(in.analog, c, 0);
                } else if (v > ch.highAlarm) {
                    state = 3;
                    text = AnalogLimitText(in.analog, c, 3);
                } else if (v < ch.lowWarning) {
                    state = 2;
                    text = AnalogLimitText(in.analog, c, 1);
                } else if (v > ch.highWarning) {
                    state = 2;
                    text = AnalogLimitText(in.analog, c, 2);
                } else {
                    state = 1;
                    text = AnalogChannelName(in.analog, c);
                }
                page.sensors[line++] = {Printf("%s: %.3f", text.c_str(), static_cast<double>(v)), state};
            }
            for (; line < page.sensors.size(); ++line)
                page.sensors[line].state = 0;
        }
    }
    // Added whether or not the link is up, so a pending alarm stays visible beside a connection
    // problem.
    if (page.alarmState == 1)
        Left(items, 100, 93, "Error, press override to continue", true, kDiagnosticRed);
    else if (page.alarmState == 2)
        Left(items, 100, 93, "Critical Error, Sonar will be shut down unless overriden", true, kDiagnosticRed);
    for (std::size_t i = 0; i < page.sensors.size(); ++i) {
        const SensorLine& s = page.sensors[i];
        Left(items, 4, 123 + 30 * static_cast<int>(i), s.text, s.state >= 2, s.state >= 2 ? kSensorRed : 0);
    }
    return page;
}

// The low four bits name the source and bits 4 to 6 the quality; bit 7 is ignored. Sources 1 and 2
// show their name and mention quality only when it is 7, while 3 to 15 show the quality alone. So
// 0x71 gives "CPU-FAILED" and 0x13 gives "Fair".
std::string TimeSyncText(std::uint8_t byte)
{
    const int source = byte & 0x0F, quality = (byte >> 4) & 0x07;
    if (source == 0)
        return "None";
    if (source == 1)
        return quality == 7 ? "CPU-FAILED" : "CPU";
    if (source == 2)
        return quality == 7 ? "Network-FAILED" : "Network";
    switch (quality) {
    case 0:
        return "Good";
    case 1:
        return "Fair";
    case 2:
        return "Poor";
    case 7:
        return "Failed";
    default:
        return "Unknown";
    }
}

// The table is indexed by the nibble, so its order must not change. Values 13 to 15 fit in a
// nibble but have no entry, hence the range test; 0 gives an empty text.
std::string SerialPortStateText(int nibble)
{
    static const char* const texts[] = {"",
                                        "Active",
                                        "Not Authorized",
                                        "Error",
                                        "Inactive (No Data)",
                                        "No Valid Data",
                                        "Too Much Data",
                                        "Parse Errors",
                                        "Configuration Error",
                                        "No Connection",
                                        "Trying to open",
                                        "Open Failed",
                                        "Disabled"};
    return nibble >= 0 && nibble <= 12 ? texts[nibble] : "Unknown";
}

JorvPage BuildJorvPage(const JorvInputs& in)
{
    JorvPage page;
    PaintItems& items = page.items;
    const int t = in.systemType;
    // Affects only the wording of the connection texts: these system types say Sonar Electronics,
    // the others Towfish Electronics.
    const bool sonarElectronics = In(t, {27, 33}) || (t >= 41 && t <= 46) || t == 50 || t == 51;
    const StatusReplyBytes& r = in.reply;
    if (!in.linkUp) {
        std::string text;
        if (in.pingResult == -10065)
            text = "Problem:  Network Configuration Error";
        else if (in.pingResult == -10060)
            text = sonarElectronics ? "Problem:  Cannot Ping Sonar Electronics" : "Problem:  Cannot Ping Towfish Electronics";
        else if (in.pingResult != 0)
            text = "Problem:  Network Error";
        else
            text = sonarElectronics ? "Problem:  No Socket Connection to Sonar Electronics"
                                    : "Problem:  No Socket Connection to Towfish Electronics";
        Left(items, 4, 3, text, true, kDiagnosticRed);
    } else {
        Left(items, 4, 3,
             sonarElectronics ? "Connection to Sonar Electronics Good" : "Connection to Towfish Electronics Good");
        const std::uint32_t flagWord = ReplyU32(r, 76);
        if (r[36] || r[37] || r[40] || flagWord) {
            Left(items, 460, 3, "Service Flag:");
            // Packs four separate bytes into one number, from the top: low byte of the flag word,
            // then bytes 40, 37 and 36. The higher bits of the flag word open the row but are not
            // in the number, so a flag word of 0x4000 alone shows "0".
            const std::uint32_t v = ((flagWord & 0xFF) << 24) | (static_cast<std::uint32_t>(r[40]) << 16) |
                                    (static_cast<std::uint32_t>(r[37]) << 8) | r[36];
            Right(items, 675, 3, v == 0 ? std::string("0") : Printf("%#x", v));
        }
        Left(items, 700, 3, "Overflow Count:");
        Right(items, 920, 3, Printf("%ld", static_cast<long>(ReplyI32(r, 0))), in.highlight, kDiagnosticRed);
        Left(items, 700, 93, "Activity:");
        Right(items, 920, 93, Activity(r));
        Left(items, 460, 33, "Power (V):");
        Right(items, 675, 33, Printf("%.1f", ReplyI32(r, 52) / 1000.0));
        // The reading is in thousandths of a degree Celsius. The factor 0.0018 combines the
        // division by 1000 with 9/5, so 20000 shows as 68 for type 18 and as 20.0 for the others.
        if (t == 18) {
            Left(items, 460, 63, "Temperature (F):");
            Right(items, 675, 63, Printf("%.0f", ReplyI32(r, 48) * 0.0018 + 32));
        } else {
            Left(items, 460, 63, "Ambient (C):");
            Right(items, 675, 63, Printf("%.1f", ReplyI32(r, 48) / 1000.0));
        }
        Left(items, 700, 63, "Resets:");
        Right(items, 920, 63, Printf("%d", r[42] | (r[43] << 8)));
        // One message split over the label and value places. It uses the row at y 213 on the
        // right, which the port places below leave free.
        if (flagWord & 0x4000) {
            Left(items, 700, 213, " Error:  No Array");
            Right(items, 920, 213, "Calibration");
        }
        Left(items, 460, 123, "Time Sync:");
        Right(items, 675, 123, TimeSyncText(r[41]));
        // Five port places: three in the middle column, two on the right.
        static constexpr int labelX[] = {460, 460, 460, 700, 700}, valueX[] = {675, 675, 675, 920, 920};
        static constexpr int placeY[] = {153, 183, 213, 153, 183};
        int place = 0;
        // Sixteen ports are packed two to a byte from byte 68, the even port in the low nibble.
        // Byte 70 holding 0x10 gives "Port5:" with "Active". Ports with nibble 0 take no place,
        // and ports after the fifth one shown are dropped.
        for (int k = 0; k < 16 && place < 5; ++k) {
            const std::uint8_t byte = r[68 + static_cast<std::size_t>(k / 2)];
            const int nibble = k % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
            if (nibble == 0)
                continue;
            Left(items, labelX[place], placeY[place], Printf("Port%1d:", k));
            Right(items, valueX[place], placeY[place], SerialPortStateText(nibble));
            ++place;
        }
    }
    // Contains all the types counted as sonar electronics above, plus 28, 37 to 40, 52 and 53. For
    // these the whole diagnostic block is left out.
    const bool noTowfishDiagnostics = In(t, {27, 28, 33}) || (t >= 37 && t <= 46) || (t >= 50 && t <= 53);
    if (!noTowfishDiagnostics) {
        const DiagnosticBlockBytes& d = in.diagnostic;
        // The tests run from the outside in: monitoring switched on, then connected, then a first
        // word of 1. The rest of the block is decoded only after all three hold, and none of them
        // depends on the main link.
        if (in.remoteDiagnostic == 0) {
            Left(items, 4, 153, "Diagnostic Not Monitored");
        } else if (!in.diagnosticConnected) {
            Left(items, 4, 153, "No Diagnostic Connection");
        } else if (I32(d.data()) != 1) {
            Left(items, 4, 153, "Diagnostic Mismatch");
        } else {
            Left(items, 4, 153, "Diagnostic Connected");
            Left(items, 4, 183, "Fish Power:");
            const std::int32_t power = I32(d.data() + 4);
            const char* powerText = power == 0    ? "Off"
                                    : power == 1  ? "On"
                                    : power == -1 ? "Off - Under Current"
                                    : power == -2 ? "Off - Over Current"
                                    : power == -3 ? "Off - Over Temperature"
                                                  : "Unknown";
            Right(items, 200, 183, powerText);
            // Each lamp has two bits, lamp 0 lowest. A word of 0x9 gives lamp 0 the state 1 and
            // lamp 1 the state 2; LampPlaces leaves out lamps with state 3.
            const auto lampWord = static_cast<std::uint32_t>(I32(d.data() + 16));
            for (int i = 0; i < 9; ++i)
                page.lamps[static_cast<std::size_t>(i)] = static_cast<int>((lampWord >> (2 * i)) & 3);
            Left(items, 460, 243, "Cable Current (mA):");
            Right(items, 675, 243, Printf("%ld", static_cast<long>(I32(d.data() + 8))));
            Left(items, 700, 243, "Surface (C):");
            Right(items, 920, 243, Printf("%ld", static_cast<long>(I32(d.data() + 12))));
            Left(items, 460, 273, "Trigger:");
            const std::int32_t trigger = I32(d.data() + 20);
            Left(items, 700, 273, trigger == -1 ? "Negative" : trigger == 0 ? "Any" : trigger == 1 ? "Positive" : "Unknown");
            Right(items, 675, 273, "Supervisor:");
            // The step through a 32-bit unsigned type stops sign extension where long has 64 bits,
            // so -1 prints as ffffffff on either size.
            Right(items, 920, 273, Printf("%lx", static_cast<unsigned long>(static_cast<std::uint32_t>(I32(d.data() + 24)))));
        }
    }
    // The prefix keeps the text from being empty, so the row appears even when the status text
    // itself is blank.
    if (in.timeStatusOn)
        Left(items, 4, 300, "Time Status: " + in.timeStatusText);
    for (int i = 0; i < 8; ++i)
        page.blinking = page.blinking || page.lamps[static_cast<std::size_t>(i)] == 2;
    return page;
}

// p advances only for lamps that are placed, so those left out make no gap. If lamp 0 has state 3,
// lamp 1 gets the first box, x 19 to 45, and lamp 2 the next, x 74 to 100. The original index goes
// along because the position no longer tells which lamp it is.
std::vector<LampPlace> LampPlaces(const std::array<int, 9>& lamps)
{
    std::vector<LampPlace> places;
    int p = 0;
    for (int i = 0; i < 9; ++i) {
        if (lamps[static_cast<std::size_t>(i)] == 3)
            continue;
        places.push_back({i, {19 + 55 * p, 223, 45 + 55 * p, 249}, 10 + 55 * p, 253});
        ++p;
    }
    return places;
}

DylPage BuildDylPage(const DylInputs& in)
{
    DylPage page;
    PaintItems& items = page.items;
    const StatusReplyBytes& r = in.reply;
    if (!in.linkUp) {
        const char* text = in.pingResult == -10065   ? "Problem:  Network Configuration Error"
                           : in.pingResult == -10060 ? "Problem:  Cannot Ping Towfish Electronics"
                           : in.pingResult != 0      ? "Problem:  Network Error"
                                                     : "Problem:  No Socket Connection to Towfish Electronics";
        Left(items, 4, 3, text, true, kDiagnosticRed);
    } else {
        Left(items, 4, 3, "Connection to Towfish Electronics Good");
        if (r[36] || r[37]) {
            Left(items, 700, 33, "Service Flag:");
            Right(items, 920, 33, Printf("%#x", r[37] * 256 + r[36]));
        }
        Left(items, 700, 3, "Overflow Count:");
        Right(items, 920, 3, Printf("%ld", static_cast<long>(ReplyI32(r, 0))), in.highlight, kDiagnosticRed);
        Left(items, 700, 63, "Activity:");
        Right(items, 920, 63, Activity(r));
        Left(items, 460, 33, "Power (V):");
        Right(items, 675, 33, Printf("%.1f", ReplyI32(r, 52) / 1000.0));
        Left(items, 460, 63, "Ambient (C):");
        Right(items, 675, 63, Printf("%.1f", ReplyI32(r, 48) / 1000.0));
        if (in.bottleTempDisplay == 1) {
            Left(items, 460, 93, "Bottle (C):");
            Right(items, 675, 93, Printf("%.1f", ReplyI32(r, 44) / 1000.0));
        }
    }
    // A port outside 1 to 10 means no multiplexer is monitored. Returning here leaves buttonShown
    // and buttonEnabled at their defaults.
    if (in.pallantPort < 1 || in.pallantPort > 10) {
        Left(items, 4, 243, "Pallant Status Not Monitored:");
        return page;
    }
    page.buttonShown = true;
    std::string line;
    // Starts as true because most statuses are problems; only a good connection and status 1 clear
    // it.
    bool red = true;
    switch (in.muxStatus) {
    case 0: {
        // Either limit alone makes the link slow: a rate of 4200 with an SNR of 9.5 is a problem,
        // while exactly 4000 and 10.0 is good. The readings are shown in both cases, but only
        // under status 0.
        const bool slow = in.mux.uplinkRate < 4000 || in.mux.uplinkSnr < 10.0f;
        line = slow ? "Problem:  Pallant Connection Speed" : "Pallant Connection Good";
        red = slow;
        page.buttonEnabled = true;
        Left(items, 460, 183, "Uplink SNR:");
        Right(items, 675, 183, Printf("%.2f", static_cast<double>(in.mux.uplinkSnr)));
        Left(items, 460, 213, "Uplink Attn:");
        Right(items, 675, 213, Printf("%.2f", static_cast<double>(in.mux.uplinkAttenuation)));
        Left(items, 460, 243, "Uplink Rate:");
        Right(items, 675, 243, Printf("%ld", static_cast<long>(in.mux.uplinkRate)));
        Left(items, 700, 183, "Downlink SNR:");
        Right(items, 920, 183, Printf("%.2f", static_cast<double>(in.mux.downlinkSnr)));
        Left(items, 700, 213, "Downlink Attn:");
        Right(items, 920, 213, Printf("%.2f", static_cast<double>(in.mux.downlinkAttenuation)));
        Left(items, 700, 243, "Downlink Rate:");
        Right(items, 920, 243, Printf("%ld", static_cast<long>(in.mux.downlinkRate)));
        break;
    }
    case 1:
        line = "Establishing Pallant Serial Connection";
        red = false;
        break;
    case 2:
        line = "Problem:  Internal Error";
        break;
    case 3:
        line = "Problem:  Pallant Serial Configuration";
        break;
    case 5:
        line = "Problem:  Pallant No Status";
        // The button is enabled for statuses 0, 5, 6 and 7. The other statuses show it but leave
        // buttonEnabled as the page was created.
        page.buttonEnabled = true;
        break;
    case 6:
        line = "Problem:  Pallant No Connection";
        page.buttonEnabled = true;
        break;
    case 7:
        line = "Problem:  Pallant Status Timeout";
        page.buttonEnabled = true;
        break;
    default:  // 4, and no monitor running
        line = "Problem:  Pallant No Serial Connection";
        break;
    }
    Left(items, 4, 33, line, red, kDiagnosticRed);
    Left(items, 4, 243, "Pallant COM Port:");
    Right(items, 200, 243, Printf("%ld", static_cast<long>(in.pallantPort)));
    return page;
}

// The remainders bound the text width: connection counts to 8 digits, message counts to 9 and byte
// counts to 14. Larger counts wrap without a sign of it, so 100000005 connections show as "5". The
// strings are told apart only by position, so the order must stay fixed.
std::array<std::string, 8> FormatLinkCounters(const LinkCounters& c)
{
    const auto mod = [](std::uint64_t v, std::uint64_t m) {
        return Printf("%lld", static_cast<long long>(v % m));
    };
    return {mod(c.connections, 100000000ull),       mod(c.disconnections, 100000000ull),
            mod(c.messagesIn, 1000000000ull),       mod(c.messagesOut, 1000000000ull),
            mod(c.bytesIn, 100000000000000ull),     mod(c.bytesOut, 100000000000000ull),
            Printf("%d", c.port),                   Printf("%lld", static_cast<long long>(c.dropped % 1000000000))};
}

}  // namespace nerivade
