/*
 * Runs a reader thread that cuts serial input into lines and posts a message for each value it can
 * read. Run owns the port and the line buffer; other threads reach it through atomic flags and
 * read back an atomic status and count. SetHost must come before Start, because the thread takes
 * port, baud and parser settings from the host. After a failed opening or read the loop opens the
 * port again, and Stop cuts its waits short and joins it.
 */
#include "recording/KPInput.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "display/GeneralSettings.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/Port.h"
#include "recording/TopsideHost.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace nerivade {

namespace {

constexpr int ReadBytes = 1024;
constexpr std::uint32_t StoppedAfterMs = 4000;
constexpr std::uint32_t NoValuesAfterMs = 10000;
constexpr std::uint32_t FirstValueWithinMs = 60000;

std::uint32_t Now()
{
    return platform::clock::TickCount();
}

} // namespace

KPInput::~KPInput()
{
    Stop();
}

KPInput& KPInput::Instance()
{
    static KPInput input;
    return input;
}

void KPInput::Start()
{
    if (thread_.joinable() || !host_)
        return;
    // The flags are cleared before the thread exists: a stop flag left from an earlier Stop would
    // end Run's loop at once.
    reopen_ = false;
    activity_ = 0;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void KPInput::Stop()
{
    {
        // The flag changes under the lock Wait holds while testing it, so the notification cannot
        // fall between the test and the sleep and be lost.
        std::lock_guard<std::mutex> hold(wakeLock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::int32_t KPInput::GetStatus(std::uint64_t* field) const
{
    if (field)
        *field = field_.load();
    return status_.load();
}

bool KPInput::Wait(int ms) const
{
    std::unique_lock<std::mutex> hold(wakeLock_);
    wake_.wait_for(hold, std::chrono::milliseconds(std::max(ms, 0)), [this] { return stop_.load(); });
    return !stop_.load();
}

std::vector<std::uint8_t> KPInput::BuildMessage(float value, int port, std::uint8_t sequence, std::uint8_t version)
{
    // The 16 header bytes are followed by 20 of payload, with the value's raw float bits at 28.
    // The time stamp is taken when the message is built, not when the line's bytes arrived.
    SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeKilometrePost, CommandTypeReply, 101,
                                                    static_cast<std::uint8_t>(port & 0xFF), MessageBytes - 16);
    h.protocolVersion = version;
    h.clientLink = 0;
    h.sequence = sequence;
    std::vector<std::uint8_t> m(MessageBytes);
    h.Write(m);
    const TimeValue now = ClockNow();
    LeWrite32(m, 16, static_cast<std::uint32_t>(now.seconds));
    LeWrite32(m, 20, static_cast<std::uint32_t>(now.milliseconds));
    LeWriteI32(m, 24, 3);
    LeWrite32(m, 28, std::bit_cast<std::uint32_t>(value));
    LeWriteI32(m, 32, 1);
    return m;
}

std::optional<float> KPInput::ParseLine(std::string_view line)
{
    const std::string text(line);
    float value = 0;
    // Leading spaces are skipped and text after the number is ignored: "12.5 km" gives 12.5, while
    // "KP 12.5" and an empty line give nothing.
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return std::nullopt;
    return value;
}

void KPInput::ClosePort()
{
    port_.reset();
}

void KPInput::OpenPort()
{
    status_ = Opening;
    field_ = 0;
    ClosePort();
    // A partial line from the earlier opening must not be joined to the first bytes of the new
    // one.
    ring_.clear();
    discarding_ = false;
    const int number = host_->General().KPPort;
    if (number < 1 || number > 255) {
        status_ = NoPort;
        Wait(5000);
        return;
    }
    port_ = platform::serial::OpenComPort(number);
    if (!port_) {
        status_ = Opening;
        Wait(2500);
        return;
    }
    platform::serial::LineSettings line;
    line.baud = host_->General().KPBaud;
    port_->Configure(line);
    platform::serial::Timeouts t;
    t.readInterval = 0;
    t.readTotalMultiplier = 0;
    t.readTotalConstant = 10;
    port_->SetTimeouts(t);
    status_ = OpenNoData;
    Wait(50);
}

void KPInput::HandleLine(const std::string& line)
{
    Activity();
    const std::uint32_t now = Now();
    const auto value = host_->General().KPParser == 0 ? ParseLine(line) : std::nullopt;
    if (!value) {
        // Until a value has been read, unreadable lines get 60 seconds from the thread's start.
        // Backdating the last value to that start then makes the 10-second test below succeed at
        // once.
        if (!valueSeen_ && now - startTick_ > FirstValueWithinMs) {
            valueSeen_ = true;
            lastValueTick_ = startTick_;
        }
        if (valueSeen_ && now - lastValueTick_ > NoValuesAfterMs)
            status_ = NoValues;
        // A CR LF pair ends two lines, and the empty second one lands here after a good value.
        // That does no harm: Run treats phases 2 and 3 alike, and the status stands until 10
        // seconds pass without a value.
        phase_ = 2;
        return;
    }
    const auto bytes = BuildMessage(*value, host_->General().KPPort, static_cast<std::uint8_t>(activity_.load()),
                                    version_);
    SonarMessageHeader h;
    h.Read(bytes);
    SonarMessage* m = SonarMessageCreate(h, std::span<const std::uint8_t>(bytes).subspan(SonarMessageHeader::Size));
    MessageProcessor* hub = host_->DataHub();
    // With no hub, or when Post returns non-zero, the message is freed here; after a zero it is
    // left to the hub.
    if (m && (!hub || hub->Post(m, MessageSourceSerialInput, 0) != 0))
        SonarMessageFree(m);
    status_ = ValuesArriving;
    lastValueTick_ = now;
    valueSeen_ = true;
    phase_ = 3;
}

void KPInput::Run()
{
    startTick_ = Now();
    OpenPort();
    phase_ = 0;
    valueSeen_ = false;
    std::vector<char> buffer(ReadBytes);
    while (!stop_.load()) {
        if (reopen_.load()) {
            ClosePort();
            OpenPort();
            Activity();
            reopen_ = false;
            phase_ = 0;
        } else if (!port_) {
            Wait(500);
            if (stop_.load())
                break;
            OpenPort();
            phase_ = 0;
            continue;
        } else {
            const int n = port_->Read(buffer.data(), ReadBytes);
            if (n < 0) {
                OpenPort();
                Activity();
                phase_ = 0;
            } else if (n == 0) {
                // Phases on an empty read: 0 and 1 wait for a first line, 2 and 3 follow a line
                // and time the silence since the last value, and 4 means that time ran out, so the
                // next empty read reports an open port without data.
                if (phase_ <= 1) {
                    Activity();
                    phase_ = 1;
                } else if (phase_ <= 3) {
                    if (Now() - lastValueTick_ > StoppedAfterMs) {
                        if (status_.load() == ValuesArriving) {
                            status_ = DataStopped;
                            Activity();
                        }
                        phase_ = 4;
                    }
                } else {
                    Activity();
                    status_ = OpenNoData;
                    phase_ = 1;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    const char c = buffer[static_cast<std::size_t>(i)];
                    if (c == '\r' || c == '\n') {
                        // After an overlong line the terminator just ends the discarding, and
                        // nothing is parsed.
                        if (!discarding_)
                            HandleLine(ring_);
                        ring_.clear();
                        discarding_ = false;
                    } else if (!discarding_) {
                        ring_.push_back(c);
                        if (ring_.size() > MaxLine) {
                            // Too long to be a value: dropped up to its end.
                            ring_.clear();
                            discarding_ = true;
                        }
                    }
                }
            }
        }
        Wait(50);
    }
    ClosePort();
}

void KpInputStartThread() { KPInput::Instance().Start(); }
void KpInputStop() { KPInput::Instance().Stop(); }
void KpInputRequestReopen() { KPInput::Instance().RequestReopen(); }
std::int32_t KpInputGetStatus(std::uint64_t* field) { return KPInput::Instance().GetStatus(field); }
std::int32_t KpInputGetActivityCount() { return KPInput::Instance().GetActivityCount(); }

} // namespace nerivade
