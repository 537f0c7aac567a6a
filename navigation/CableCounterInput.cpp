/*
 * Reads text lines from a cable counter on a COM port and posts each understood one to the data
 * hub as a message. RunPass does the work: it opens the port when needed, reads a block, collects
 * it in the line ring, and hands whole lines to ParseLine, BuildMessage and the host. The port,
 * the ring and the state are worked on by the passes, while status, event count and reopen request
 * are atomics, so other threads can read or set them without a lock. Settings are fetched in Open,
 * so a changed port or line format takes effect at the next open.
 */
#include "navigation/CableCounterInput.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationHost.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/Port.h"
#include "recording/clock/ClockKeeping.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace nerivade {

namespace ps = platform::serial;

namespace {

constexpr std::uint16_t kTypeCableCounter = 2100;
constexpr std::uint8_t kSubsystemSensors = 101;
constexpr int kSourceSerialInput = 4;

// A number at the start of `text` (leading blanks allowed), as "%f" reads it.
bool Number(std::string_view text, double& value) {
    // A string_view need not end in a zero, which strtod needs, so at most 63 characters are
    // copied and terminated here.
    char buffer[64];
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
    char* end = nullptr;
    value = std::strtod(buffer, &end);
    // The end pointer stays at the start when no number was found. Text after the number is
    // ignored: "12.5M" gives 12.5.
    return end != buffer;
}

// The text from `at` on, or empty past the end.
std::string_view From(std::string_view line, std::size_t at) {
    // substr throws when the start lies past the end, so callers can pass an offset such as at + 9
    // without checking the length first.
    return at < line.size() ? line.substr(at) : std::string_view {};
}

// The first L or S in the line decides, and it must be followed by '='. "L=12.5" sets cable out to
// 12.5, while "SL=5" is refused because its S comes first.
std::optional<CableCounterReading> LengthOrSpeed(std::string_view line) {
    const std::size_t at = line.find_first_of("LS");
    if (at == std::string_view::npos || at + 1 >= line.size() || line[at + 1] != '=') return std::nullopt;
    double v = 0;
    if (!Number(From(line, at + 2), v)) return std::nullopt;
    CableCounterReading r;
    if (line[at] == 'L') {
        r.cableOut = static_cast<float>(v);
        r.cableOutValid = true;
    } else {
        r.cableSpeed = static_cast<float>(v);
        r.cableSpeedValid = true;
    }
    return r;
}

// Comma-separated fields of `text`.
std::vector<std::string_view> Fields(std::string_view text, char separator) {
    // Empty fields are kept, so "a,,b" gives three fields and positions stay fixed. The views
    // point into the caller's text and must not outlive it.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Expects "RD", one character that is skipped, then auxiliary, speed and cable out in that order.
// "RD,1.5,0.2,340" gives auxiliary 1.5, speed 0.2 and cable out 340. Further fields are ignored,
// and one unreadable number refuses the whole line.
std::optional<CableCounterReading> ReadingTriple(std::string_view line) {
    const std::size_t at = line.find('R');
    if (at == std::string_view::npos || at + 1 >= line.size() || line[at + 1] != 'D') return std::nullopt;
    const auto fields = Fields(From(line, at + 3), ',');
    double v[3] = {};
    if (fields.size() < 3) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!Number(fields[static_cast<std::size_t>(i)], v[i])) return std::nullopt;
    CableCounterReading r;
    r.auxiliary = static_cast<float>(v[0]);
    r.cableSpeed = static_cast<float>(v[1]);
    r.cableOut = static_cast<float>(v[2]);
    r.auxiliaryValid = r.cableSpeedValid = r.cableOutValid = true;
    return r;
}

std::optional<CableCounterReading> EleventhField(std::string_view line) {
    // Every single blank separates, so two blanks in a row make an empty field and move the later
    // ones up by one.
    const auto fields = Fields(line, ' ');
    double v = 0;
    if (fields.size() < 11 || !Number(fields[10], v)) return std::nullopt;
    CableCounterReading r;
    r.cableOut = static_cast<float>(v);
    r.cableOutValid = true;
    return r;
}

std::optional<CableCounterReading> Transducer(std::string_view line) {
    const std::size_t at = line.find('$');
    // The two characters after '$' may be anything. With '$' at 0, "XDR,D," must fill positions 3
    // to 8 and the number starts at 9.
    if (at == std::string_view::npos || From(line, at + 3).substr(0, 6) != "XDR,D,") return std::nullopt;
    double v = 0;
    if (!Number(From(line, at + 9), v)) return std::nullopt;
    CableCounterReading r;
    r.cableOut = static_cast<float>(v);
    // A negative length still counts as an understood line and is posted, but with its valid flag
    // off.
    r.cableOutValid = v >= 0;
    return r;
}

std::optional<CableCounterReading> SignedAfterColon(std::string_view line) {
    const std::size_t at = line.find(':');
    if (at == std::string_view::npos || at + 1 >= line.size() || (line[at + 1] != '+' && line[at + 1] != '-'))
        return std::nullopt;
    double v = 0;
    // Reading starts at the sign, so the value keeps it: ":+12.5" gives 12.5 marked valid, ":-3"
    // gives -3 marked not valid.
    if (!Number(From(line, at + 1), v)) return std::nullopt;
    CableCounterReading r;
    r.cableOut = static_cast<float>(v);
    r.cableOutValid = line[at + 1] == '+';
    return r;
}

// Fixed columns counted from '$': "CC", a channel letter A to D, seven characters of number, then
// the unit. In "$CCA0100.00F" the number is 100 and the unit, at offset 11, is F. The channel is
// checked but not passed on.
std::optional<CableCounterReading> ChannelWithUnit(std::string_view line) {
    const std::size_t at = line.find('$');
    if (at == std::string_view::npos || at + 11 >= line.size() || line.substr(at + 1, 2) != "CC")
        return std::nullopt;
    const char channel = line[at + 3];
    if (!((channel >= 'A' && channel <= 'D') || (channel >= 'a' && channel <= 'd'))) return std::nullopt;
    double v = 0;
    if (!Number(line.substr(at + 4, 7), v)) return std::nullopt;
    const char unit = line[at + 11];
    // Feet become metres, so 100 F is stored as 30.48. A line with any unit other than F or M is
    // refused.
    if (unit == 'F' || unit == 'f') v *= 0.3048;
    else if (unit != 'M' && unit != 'm') return std::nullopt;
    CableCounterReading r;
    r.cableOut = static_cast<float>(v);
    r.cableOutValid = v >= 0;
    return r;
}

// The line must begin with a number from 1 to 32, and the fields are counted from the fourth
// character. "05,1.5,x,340,y,0.2" gives auxiliary 1.5, cable out 340 and speed 0.2; the second and
// fourth fields are not looked at.
std::optional<CableCounterReading> NumberedFields(std::string_view line) {
    char* end = nullptr;
    const std::string head(line.substr(0, 8));
    const long id = std::strtol(head.c_str(), &end, 10);
    if (end == head.c_str() || id < 1 || id > 32) return std::nullopt;
    const auto fields = Fields(From(line, 3), ',');
    double aux = 0, out = 0, speed = 0;
    if (fields.size() < 5 || !Number(fields[0], aux) || !Number(fields[2], out) || !Number(fields[4], speed))
        return std::nullopt;
    CableCounterReading r;
    r.auxiliary = static_cast<float>(aux);
    r.cableOut = static_cast<float>(out);
    r.cableSpeed = static_cast<float>(speed);
    r.auxiliaryValid = r.cableOutValid = r.cableSpeedValid = true;
    return r;
}

}  // namespace

// The length checks turn away short lines before a parser runs, and an unknown format understands
// nothing.
std::optional<CableCounterReading> CableCounterInput::ParseLine(std::string_view line, int format) {
    switch (format) {
    case 0: return line.size() >= 5 ? LengthOrSpeed(line) : std::nullopt;
    case 1: return line.size() >= 14 ? ReadingTriple(line) : std::nullopt;
    // The empty reading is still a reading, so each such line is posted with zero values and all
    // three valid flags 0.
    case 2: return CableCounterReading {};
    case 3: return line.size() >= 49 ? EleventhField(line) : std::nullopt;
    case 4: return line.size() >= 10 ? Transducer(line) : std::nullopt;
    case 5: return line.size() >= 4 ? SignedAfterColon(line) : std::nullopt;
    case 6: return line.size() >= 12 ? ChannelWithUnit(line) : std::nullopt;
    case 7: return line.size() >= 10 ? NumberedFields(line) : std::nullopt;
    default: return std::nullopt;
    }
}

// The caller owns the returned message and must post or free it; null means the allocation failed.
SonarMessage* CableCounterInput::BuildMessage(const CableCounterReading& reading, int port, std::uint8_t sequence) {
    SonarMessageHeader h = SonarMessageHeader::Make(kTypeCableCounter, CommandTypeReply, kSubsystemSensors,
                                                    static_cast<std::uint8_t>(port & 0xFF), MessagePayloadSize);
    h.sequence = sequence;
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + MessagePayloadSize);
    if (!m) return nullptr;
    SonarMessageSetHeader(m, h);
    const std::span<std::uint8_t> p = SonarMessagePayload(m);
    const TimeValue now = ClockNow();
    // Offsets are bytes from the payload start, and values of more than one byte are
    // little-endian. The last float fills bytes 28 to 31, which is exactly the end of
    // MessagePayloadSize, so a further field needs a larger size.
    LeWriteI32(p, 0, now.seconds);
    LeWriteI32(p, 4, now.milliseconds);
    LeWrite8(p, 8, 3);
    LeWriteFloat(p, 12, reading.cableOut);
    LeWriteFloat(p, 16, reading.cableSpeed);
    LeWrite16(p, 20, reading.cableOutValid ? 1 : 0);
    LeWrite16(p, 22, reading.cableSpeedValid ? 1 : 0);
    LeWrite16(p, 26, reading.auxiliaryValid ? 1 : 0);
    LeWriteFloat(p, 28, reading.auxiliary);
    return m;
}

CableCounterInput::CableCounterInput(NavigationHost& host, bool startThread) : host_(host) {
    // Started in the body, after all members are built, because the first pass may run at once and
    // uses them through this.
    if (startThread) thread_.Start([this] { RunPass(); }, [this] { Close(); });
}

CableCounterInput::~CableCounterInput() {
    // The thread must have ended before the port is released, as a pass could still be reading
    // from it.
    Stop();
    Close();
}

void CableCounterInput::Stop() { thread_.Stop(); }

void CableCounterInput::RequestReopen() {
    // The flag is set before the wake, so a reader woken by it finds the request.
    reopen_.store(true);
    thread_.Wake();
}

void CableCounterInput::SettingsChanged() { thread_.Wake(); }

int CableCounterInput::GetStatus(std::int32_t* time) const {
    if (!time) return StatusNotConfigured;
    *time = 0;
    return status_.load();
}

void CableCounterInput::Pause(int milliseconds) { thread_.Pause(milliseconds); }

void CableCounterInput::Close() { line_.reset(); }

void CableCounterInput::Open() {
    // Set first so that the early returns below leave the right status behind; a missing port
    // number and a successful open then replace it.
    status_.store(StatusCannotOpen);
    Close();
    // Whatever the old line left half-read does not belong to the new one.
    SerialLineRingClear(ring_);
    const CableCounterConfiguration c = host_.CableCounterSettings();
    port_ = c.port;
    parser_ = c.parser;
    if (c.port < 1 || c.port > 254) {
        // The reader waits for the settings to name a port (see RunPass).
        status_.store(StatusNotConfigured);
        return;
    }
    auto line = ps::OpenComPort(c.port);
    if (!line) return;
    ps::LineSettings settings;
    settings.baud = c.baud;
    // A rate the line cannot take leaves the port unusable: it counts as not opened.
    if (!line->Configure(settings)) return;
    ps::Timeouts t;
    t.readInterval = 0;
    // The wait is kept short so that a silent line soon gives control back to RunPass, which can
    // then see a reopen request.
    t.readTotalConstant = 10;
    line->SetTimeouts(t);
    // The port is kept only once it is fully set up, so a non-null line_ means one that can be
    // read.
    line_ = std::move(line);
    status_.store(StatusNoData);
}

bool CableCounterInput::HandleLine(std::string_view line) {
    // Lines that are not understood are counted too. The low byte becomes the message's sequence
    // number, so event 256 gives 0 and 257 gives 1.
    const std::int32_t event = events_.fetch_add(1) + 1;
    const std::optional<CableCounterReading> reading = ParseLine(line, parser_);
    if (!reading) return false;
    SonarMessage* m = BuildMessage(*reading, port_, static_cast<std::uint8_t>(event & 0xFF));
    // A hub that accepts the message owns it; a refused one is freed here. The line still counts
    // as understood either way.
    if (m && !host_.PostToDataHub(m, kSourceSerialInput)) SonarMessageFree(m);
    return true;
}

void CableCounterInput::RunPass() {
    const auto now = [] { return platform::clock::TickCount(); };
    if (!begun_) {
        begun_ = true;
        Open();
        state_ = State::NoData;
        // goodTick_ starts at the same moment, so the time-outs below have a base before any good
        // line has come.
        startTick_ = goodTick_ = now();
    }
    if (reopen_.load()) {
        Close();
        Open();
        events_.fetch_add(1);
        Pause(100);
        reopen_.store(false);
        state_ = State::NoData;
    }
    if (!line_) {
        // Without a configured port nothing changes until the settings do: a
        // page's reopen request or a settings load wakes the reader. A port
        // that did not open is tried again every 500 ms.
        if (status_.load() == StatusNotConfigured)
            thread_.WaitForWake();
        else
            Pause(500);
        Open();
        state_ = State::NoData;
        return;
    }
    const int n = line_->Read(readBuffer_.data(), ReadBufferSize);
    // A negative count is a failed read, and the port is opened afresh. If that fails line_ is
    // null, which the next pass handles by retrying.
    if (n < 0) {
        Open();
        events_.fetch_add(1);
        state_ = State::NoData;
        Pause(100);
        return;
    }
    if (n > 0) {
        SerialLineRingAppend(ring_, readBuffer_.data(), n);
        int length;
        // One read can bring several lines, so the ring is emptied of whole ones. An unfinished
        // line stays there until later bytes complete it.
        while ((length = SerialLineRingTakeLine(ring_, lineBuffer_.data(), LineBufferSize)) >= 0) {
            if (length == 0) continue;
            if (HandleLine(std::string_view(lineBuffer_.data(), static_cast<std::size_t>(length)))) {
                status_.store(StatusPosted);
                state_ = State::Good;
                seenGood_ = true;
                goodTick_ = now();
            } else {
                // A few bad lines do not change the status at once. After a good line it takes
                // more than 10 s without another; if none ever came, at least 60 s since the
                // start.
                if ((seenGood_ || now() - startTick_ >= 60000u) && now() - goodTick_ > 10000u)
                    status_.store(StatusNotUnderstood);
                state_ = State::Bad;
            }
        }
        Pause(50);
        return;
    }
    switch (state_) {
    case State::NoData:
    case State::Idle:
        events_.fetch_add(1);
        state_ = State::Idle;
        break;
    case State::Stale:
        status_.store(StatusNoData);
        events_.fetch_add(1);
        state_ = State::Idle;
        break;
    case State::Good:
    case State::Bad:
        // Silence and bad lines both leave goodTick_ alone, so the 5 s run from the last
        // understood line, not from the last byte.
        if (now() - goodTick_ > 5000u) {
            int expected = StatusPosted;
            // Only a posted status turns into data stopped; a status such as not understood is
            // left as it is. The next silent pass, in Stale, then sets no data.
            if (status_.compare_exchange_strong(expected, StatusDataStopped)) events_.fetch_add(1);
            state_ = State::Stale;
        }
        break;
    }
    Pause(50);
    Pause(50);
}

}  // namespace nerivade
