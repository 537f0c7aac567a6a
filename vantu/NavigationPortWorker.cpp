/*
 * Reads one serial port on its own thread and posts each complete text line to the host as a
 * message. A pass of the loop looks first for a stop, then for playback, then for changed
 * settings, and reads the port only when none of these holds it back. Settings come as one whole
 * copy fetched through the host when the reload count is not zero, and that copy belongs to the
 * thread. The stop flag is shared under the lock and tied to one condition variable, so both kinds
 * of sleep end early on a stop.
 */
#include "vantu/NavigationPortWorker.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "platform/serial/LineSettings.h"
#include "recording/clock/ClockKeeping.h"

#include <chrono>

namespace vantu {

using namespace nerivade;
namespace ps = platform::serial;

NavigationPort::Variant VantuNavigationPortVariant()
{
    NavigationPort::Variant v;
    v.bauds = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    v.fallbackBaud = 2400;
    v.keepFallback = true;
    v.maxPort = 255;
    v.timeouts = [](int baud) {
        ps::Timeouts t;
        // Whole milliseconds: 4800 baud gives 10 and 115200 gives 0. The rate is a divisor and
        // must not be zero.
        t.readInterval = static_cast<std::uint32_t>(50000 / baud);
        t.readTotalConstant = 100;
        return t;
    };
    return v;
}

NavigationPortWorker::NavigationPortWorker(int index, Host host, NavigationPort::Variant variant)
    : index_(index), host_(std::move(host)), port_(std::move(variant))
{
}

NavigationPortWorker::~NavigationPortWorker() { Stop(); }

void NavigationPortWorker::Start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard l(lock_);
        // Clearing the flag lets a worker that Stop has joined be started again.
        stop_ = false;
    }
    thread_ = std::thread([this] { Run(); });
}

void NavigationPortWorker::Stop()
{
    {
        // The flag changes under the lock so that a thread between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard l(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool NavigationPortWorker::Pause(int milliseconds)
{
    std::unique_lock l(lock_);
    // A reload request also notifies, but the condition sends the thread back to sleep, so the
    // request is seen after the pause.
    wake_.wait_for(l, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
    return !stop_;
}

bool NavigationPortWorker::WaitForReload()
{
    std::unique_lock l(lock_);
    wake_.wait(l, [this] { return stop_ || reload_.load() != 0; });
    return !stop_;
}

void NavigationPortWorker::RequestReload()
{
    {
        // The count is atomic, yet raised under the lock: WaitForReload tests it there and could
        // otherwise sleep through the notification.
        std::lock_guard l(lock_);
        reload_.fetch_add(1);
    }
    wake_.notify_all();
}

SonarMessage* NavigationPortWorker::BuildLineMessage(const std::string& line, int index)
{
    const std::size_t payloadBytes = 12 + line.size() + 1;
    const SonarMessageHeader header = SonarMessageHeader::Make(2002, 2, 100, static_cast<std::uint8_t>(index),
                                                               static_cast<std::uint32_t>(payloadBytes));
    SonarMessage* message = SonarMessageAllocate(SonarMessageHeader::Size + payloadBytes);
    if (!message)
        return nullptr;
    SonarMessageSetHeader(message, header);
    std::span<std::uint8_t> p = SonarMessagePayload(message);
    const TimeValue now = ClockNow();
    LeWriteI32(p, 0, now.seconds);
    LeWriteI32(p, 4, now.milliseconds);
    for (std::size_t i = 0; i < line.size(); ++i)
        p[12 + i] = static_cast<std::uint8_t>(line[i]);
    return message;
}

void NavigationPortWorker::ScopePulse() { scope_.Pulse(copy_.TSScopeOutEnable != 0, copy_.TSScopeOutPort); }

void NavigationPortWorker::Run()
{
    std::string line;
    bool closedForPlayback = false;
    while (true) {
        {
            std::lock_guard l(lock_);
            if (stop_)
                break;
        }
        if (host_.playbackActive && host_.playbackActive()) {
            if (!closedForPlayback) {
                port_.SetPort(0);
                closedForPlayback = true;
                first_ = true; // reopened as configured when playback ends
            }
            if (!Pause(50))
                break;
            continue;
        }
        closedForPlayback = false;
        // The exchange takes the pending requests together, so five requests cause one reload. One
        // raised after it stays for the next pass.
        if (reload_.exchange(0) != 0 || first_) {
            NavigationSettings next = host_.settings ? host_.settings() : NavigationSettings{};
            NavigationSettings::PortEntry& entry = next.Ports[static_cast<std::size_t>(index_)];
            // A disabled port counts as port 0, so switching Enable alone shows as a port change,
            // from 2 to 0 and back.
            if (!entry.Enable)
                entry.Port = 0;
            const NavigationSettings::PortEntry& old = copy_.Ports[static_cast<std::size_t>(index_)];
            if (first_ || entry.Baud != old.Baud)
                port_.SetBaud(entry.Baud);
            if (first_ || entry.Port != old.Port)
                port_.SetPort(entry.Port);
            // The reference old points into copy_, so the comparisons must come before this
            // assignment.
            copy_ = next;
            first_ = false;
            baud_.store(port_.Baud());
            enabled_.store(entry.Enable != 0);
        }
        const NavigationSettings::PortEntry& entry = copy_.Ports[static_cast<std::size_t>(index_)];
        if (!entry.Enable) {
            // Nothing to read until the settings change: the worker sleeps
            // until a reload or its stop instead of coming round every half
            // second.
            if (!WaitForReload())
                break;
            continue;
        }
        if (!port_.IsOpen()) {
            // A port that did not open is tried again every half second.
            if (!Pause(500))
                break;
            port_.SetPort(entry.Port);
            baud_.store(port_.Baud());
            continue;
        }
        if (port_.ReadLine(line)) {
            ScopePulse();
            SonarMessage* message = BuildLineMessage(line, index_);
            // Without a taker the message still belongs to the worker and is freed here.
            if (message && !(host_.post && host_.post(message)))
                SonarMessageFree(message);
        } else if (!Pause(50)) {
            break;
        }
    }
    port_.Close();
}

} // namespace vantu
