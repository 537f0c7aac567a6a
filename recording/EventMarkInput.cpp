/*
 * Turns ring-indicator activity on a COM port into event mark pulses. Watch runs on its own
 * thread, judges each ring event against the minimum spacing and adds to an atomic count that
 * TakePulse empties. PollPulse is a separate route that keeps its own tick and line state and
 * looks at the line when called. The constructor opens the port before the thread starts, and Stop
 * joins the thread before it releases the port.
 */
#include "recording/EventMarkInput.h"

#include "display/GeneralSettings.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/Port.h"

namespace nerivade {

namespace {

constexpr unsigned RingBit = 0x40;
constexpr unsigned TrailingEdgeBit = 0x04;

} // namespace

EventMarkInput::EventMarkInput(const GeneralSettings& general)
    : lastPolledTick_(platform::clock::TickCount())
{
    const int number = general.MarkPort;
    if (number < 1 || number > 16)
        return;
    port_ = platform::serial::OpenComPort(number);
    if (!port_) {
        stop_ = true;
        return;
    }
    try {
        thread_ = std::thread([this] { Watch(); });
    } catch (const std::exception&) {
        port_.reset();
    }
}

EventMarkInput::~EventMarkInput()
{
    Stop();
}

void EventMarkInput::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Watch uses port_ without a lock, so the port may go only after the join.
    port_.reset();
}

bool EventMarkInput::TakePulse()
{
    // Reading and zeroing in one step loses no pulse that Watch adds meanwhile.
    return pulses_.exchange(0) > 0;
}

void EventMarkInput::Watch()
{
    lastPulseTick_ = 0;
    while (!stop_.load()) {
        const unsigned events = port_->WaitEvent(platform::serial::kEventRing, EventSliceMs);
        if ((events & platform::serial::kEventRing) == 0)
            continue;
        const std::uint32_t now = platform::clock::TickCount();
        if (now - lastPulseTick_ > MinimumSpacingMs) {
            ++pulses_;
            lastPulseTick_ = now;
        }
        // Counted once judged: a caller that saw the count move sees the
        // pulse the event gave, if any.
        ++ringEvents_;
    }
}

bool EventMarkInput::PolledEdge(unsigned previous, unsigned status)
{
    const unsigned s = status & (RingBit | TrailingEdgeBit);
    const bool previousQuiet = previous == 0 || previous == TrailingEdgeBit;
    if (s == TrailingEdgeBit)
        return true;
    // Without the trailing-edge bit, 0x40 then 0 is a pulse, while 0 then 0 is not.
    if (s == (RingBit | TrailingEdgeBit) || s == 0)
        return !previousQuiet;
    return false;
}

bool EventMarkInput::PollPulse()
{
    // The modem lines of the open port stand in for the UART's status
    // register; they show the ring line but not its trailing-edge latch.
    const unsigned raw = port_ ? port_->ModemStatus() : 0;
    const unsigned status = (raw & platform::serial::kModemRing) ? RingBit : 0;
    const bool edge = PolledEdge(lastLineStatus_, status);
    lastLineStatus_ = status;
    if (!edge)
        return false;
    const std::uint32_t now = platform::clock::TickCount();
    const auto since = static_cast<std::int32_t>(now - lastPolledTick_);
    // A negative difference means 2^31 ms or more, about 24.9 days, which counts as far enough
    // apart.
    if (since < 0 || static_cast<std::uint32_t>(since) > MinimumSpacingMs) {
        lastPolledTick_ = now;
        return true;
    }
    return false;
}

} // namespace nerivade
