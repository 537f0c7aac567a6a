/*
 * Judges on each run whether a diagnostic page should come up or go away, and decodes the raw
 * bytes needed for that. Run branches on the system type: 17 and 19 check the analog channels
 * through CheckAnalogAlarms, the other watched types read fields of the status reply, and an
 * unlisted type gets an empty result. A channel beyond an alarm limit goes through Limit, which
 * keeps the time, and Act, which applies the configured action. Alarm words, timers, the last
 * overflow count and the attach flag carry over, so one object must serve all runs.
 */
#include "mainframe/DiagnosticWatch.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace nerivade {

namespace {

bool In(int t, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == t)
            return true;
    return false;
}

float F32(const AnalogTableBytes& t, std::size_t at)
{
    float v;
    std::memcpy(&v, t.data() + at, sizeof v);  // little-endian host
    return v;
}

std::string Text(const AnalogTableBytes& table, std::size_t at, std::size_t capacity)
{
    const char* p = reinterpret_cast<const char*>(table.data() + at);
    // One byte of the field is kept for the terminating zero.
    return std::string(p, strnlen(p, capacity - 1));
}

bool BathymetricWatchType(int t) { return In(t, {27, 33}) || (t >= 41 && t <= 46) || (t >= 50 && t <= 53); }

bool TowfishWatchType(int t)
{
    return In(t, {1, 4, 10, 12, 13, 14, 15, 16, 18, 20, 22, 26, 28, 30, 32, 34, 37, 38, 39, 40, 47});
}

}  // namespace

// Entries are 732 bytes apart, so channel 2 starts at 1464 and its scale lies at 1620. A channel
// outside 0 to 7 gives the default entry, whose named is false.
AnalogChannel AnalogChannel::Read(const AnalogTableBytes& table, int channel)
{
    AnalogChannel c;
    if (channel < 0 || channel >= kAnalogChannels)
        return c;
    const std::size_t e = static_cast<std::size_t>(channel) * kAnalogEntryBytes;
    c.named = table[e] != 0;
    c.lowAction = table[e + 148];
    c.lowDelay = table[e + 149];
    c.highAction = table[e + 150];
    c.highDelay = table[e + 151];
    c.scale = F32(table, e + 156);
    c.offset = F32(table, e + 160);
    c.lowAlarm = F32(table, e + 164);
    c.lowWarning = F32(table, e + 296);
    c.highWarning = F32(table, e + 428);
    c.highAlarm = F32(table, e + 560);
    c.lowestValid = F32(table, e + 692);
    c.highestValid = F32(table, e + 696);
    return c;
}

std::string AnalogChannelName(const AnalogTableBytes& table, int channel)
{
    if (channel < 0 || channel >= kAnalogChannels)
        return {};
    return Text(table, static_cast<std::size_t>(channel) * kAnalogEntryBytes, 148);
}

std::string AnalogLimitText(const AnalogTableBytes& table, int channel, int which)
{
    // Each text follows the four bytes of its limit value: the low alarm is at 164, its text at
    // 168.
    static constexpr std::size_t offsets[] = {168, 300, 432, 564};
    if (channel < 0 || channel >= kAnalogChannels || which < 0 || which > 3)
        return {};
    return Text(table, static_cast<std::size_t>(channel) * kAnalogEntryBytes + offsets[which], 128);
}

AnalogRaw AnalogRawOf(const std::array<std::uint8_t, 24>& block)
{
    AnalogRaw raw{};
    // Low byte first; the cast restores the sign, so bytes FE FF give -2. Only the first 16 of the
    // 24 bytes are read.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::int16_t>(block[2 * i] | (block[2 * i + 1] << 8));
    return raw;
}

std::uint32_t ReplyU32(const StatusReplyBytes& r, int at)
{
    if (at < 0 || at + 4 > kStatusReplyBytes)
        return 0;
    const std::size_t a = static_cast<std::size_t>(at);
    return static_cast<std::uint32_t>(r[a]) | (static_cast<std::uint32_t>(r[a + 1]) << 8) |
           (static_cast<std::uint32_t>(r[a + 2]) << 16) | (static_cast<std::uint32_t>(r[a + 3]) << 24);
}

std::int32_t ReplyI32(const StatusReplyBytes& r, int at) { return static_cast<std::int32_t>(ReplyU32(r, at)); }

// Applies the configured action. Action 3 restarts the timer, so the shutdown countdown runs from
// this moment and not from the first crossing. Action 4 asks for shutdown at once and returns the
// word to Normal, so a value still beyond its limit starts a new round at the next check.
void DiagnosticWatchState::Act(int c, std::uint8_t action, std::uint32_t now, std::uint8_t& result, bool& shutdown)
{
    std::int32_t& state = SensorAlarmState[static_cast<std::size_t>(c)];
    switch (action) {
    case 1:
        state = Warned;
        result = 1;
        break;
    case 2:
        state = Error;
        result = 1;
        break;
    case 3:
        state = Critical;
        m_alarmStart[static_cast<std::size_t>(c)] = now;
        result = 1;
        break;
    case 4:
        shutdown = true;
        state = Normal;
        result = 1;
        break;
    default:  // 0 and actions the table does not know
        state = Normal;
        break;
    }
}

// Advances a channel that is beyond an alarm limit. Both limits share the channel's word and
// timer, so a value that jumps from one side to the other keeps its running state and is then
// judged by the other side's delay and action.
void DiagnosticWatchState::Limit(int c, std::uint8_t action, std::uint8_t delaySeconds, std::uint32_t now,
                            std::uint8_t& result, bool& shutdown)
{
    const std::size_t i = static_cast<std::size_t>(c);
    std::int32_t& state = SensorAlarmState[i];
    switch (state) {
    case Normal:
        if (delaySeconds != 0) {
            state = Waiting;
            m_alarmStart[i] = now;
        } else {
            Act(c, action, now, result, shutdown);
        }
        break;
    case Waiting:
        // The delay byte counts seconds: as milliseconds every delay would be
        // over by the next check.
        m_alarmElapsed[i] = now - m_alarmStart[i];
        // The comparison is strict: with a delay of 5 and checks at 0, 4000 and 8000 ms, the
        // action comes at 8000. Unsigned subtraction keeps the elapsed time right when the tick
        // count wraps.
        if (m_alarmElapsed[i] > static_cast<std::uint32_t>(delaySeconds) * 1000u)
            Act(c, action, now, result, shutdown);
        break;
    case Error:
        result = 1;
        break;
    case Critical:
        m_alarmElapsed[i] = now - m_alarmStart[i];
        // The word goes back to Normal with the request, so a lasting alarm has to pass its delay
        // again before it can escalate anew.
        if (m_alarmElapsed[i] > kShutdownDelayMs) {
            state = Normal;
            shutdown = true;
        }
        result = 1;
        break;
    default:  // warned, overridden: held quietly until the value recovers
        break;
    }
}

std::uint8_t DiagnosticWatchState::CheckAnalogAlarms(const AnalogTableBytes& table, const AnalogRaw& raw,
                                                std::uint32_t now, bool& shutdown)
{
    std::int32_t sum = 0;
    for (std::int16_t v : raw)
        sum += v;
    if (sum == 0)
        return 0;
    std::uint8_t result = 0;
    for (int c = 0; c < kAnalogChannels; ++c) {
        const AnalogChannel ch = AnalogChannel::Read(table, c);
        if (!ch.named)
            continue;
        // Raw 200 with scale 0.5 and offset -20 gives 80, which is what the limits are compared
        // with.
        const float v = static_cast<float>(raw[static_cast<std::size_t>(c)]) * ch.scale + ch.offset;
        std::int32_t& state = SensorAlarmState[static_cast<std::size_t>(c)];
        // A value that is no number is not a valid reading.
        if (std::isnan(v) || v < ch.lowestValid || v > ch.highestValid) {
            state = Normal;
            result = 1;
        } else if (v < ch.lowAlarm) {
            Limit(c, ch.lowAction, ch.lowDelay, now, result, shutdown);
        } else if (v > ch.highAlarm) {
            Limit(c, ch.highAction, ch.highDelay, now, result, shutdown);
        } else {
            state = Normal;
            if (v < ch.lowWarning || v > ch.highWarning)
                result = 1;
        }
    }
    return result;
}

void DiagnosticWatchState::Override()
{
    for (std::int32_t& s : SensorAlarmState)
        if (s == Error || s == Critical)
            s = Overridden;
}

WatchActions DiagnosticWatchState::Run(int t, const WatchInputs& in)
{
    WatchActions out;
    if (t == 17 || t == 19) {
        bool alarm = false;
        if (in.linkUp) {
            alarm = CheckAnalogAlarms(in.analog, in.raw, in.now, out.shutdownRequest) == 1;
        } else {
            out.ping = true;
            // The sonar is meant to run but cannot be reached.
            alarm = in.sonarOn[0] != 0;
        }
        out.page = DiagnosticPageKind::Lask;
        out.show = alarm;
        out.hide = !alarm && !in.hold;
        return out;
    }
    const bool bathymetric = BathymetricWatchType(t);
    if (!bathymetric && !TowfishWatchType(t))
        return out;
    bool alarm = false;
    if (bathymetric && in.linkUp) {
        // Sixteen nibbles in bytes 68 to 75, low half first: k = 5 is the high half of byte 70.
        // Values 0, 1 and 12 raise no alarm.
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t byte = in.reply[68 + static_cast<std::size_t>(k / 2)];
            const int nibble = k % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
            if (nibble != 0 && nibble != 1 && nibble != 12)
                alarm = true;
        }
        if (ReplyU32(in.reply, 76) != 0)
            alarm = true;
    }
    bool overflowChanged = false;
    if (!in.linkUp) {
        out.ping = true;
        alarm = alarm || in.sonarOn[1] != 0 || in.sonarOn[2] != 0;
    } else {
        const bool trouble = ReplyI32(in.reply, 48) > 70000 || in.reply[36] != 0 || in.reply[37] != 0 ||
                             in.reply[40] != 0 || (in.reply[41] & 0x38) != 0;
        alarm = alarm || trouble;
        // The depth warning and the overflow count are judged only in a reply without trouble;
        // otherwise the count last seen stays as it was.
        if (!trouble) {
            if (ReplyU32(in.reply, 76) == 64) {
                out.openDepthWarning = !in.depthWarningOpen && !in.depthWarningAcknowledged;
            } else {
                const std::int32_t count = ReplyI32(in.reply, 0);
                // The first count is only stored, since -1 marks none seen. After that a change
                // from 7 to 9 raises the highlight, while a fall to 0 is stored quietly.
                if (count != m_lastOverflowCount) {
                    overflowChanged = count != 0 && m_lastOverflowCount != -1;
                    m_lastOverflowCount = count;
                }
                out.closeDepthWarning = in.depthWarningOpen;
            }
        }
    }
    const bool dyl = in.pallantPort != 0;
    out.page = dyl ? DiagnosticPageKind::Dyl : DiagnosticPageKind::Jorv;
    bool muxShow = false;
    if (dyl) {
        if (!muxAttached) {
            // Used from the next run on.
            muxAttached = in.muxAvailable && in.generalLoaded && in.pallantPort <= 17;
        } else {
            const int s = in.muxStatus;
            muxShow = (s == 0 && (in.mux.uplinkRate < 4000 || in.mux.uplinkSnr < 10.0f)) || (s >= 3 && s <= 6);
        }
    }
    out.show = muxShow || alarm || overflowChanged;
    out.overflowHighlight = out.show && overflowChanged;
    // If the caller keeps the hold and passes it back, later quiet runs leave the page up, since
    // hide needs the hold to be off.
    out.setHold = out.overflowHighlight;
    out.hide = !out.show && !in.hold;
    return out;
}

}  // namespace nerivade
