/*
 * Runs a thread that turns the lines of one serial port into messages for the data hub and follows
 * changes of the settings. Each pass of Run handles, in this order, a stop, playback, new
 * settings, a closed port and then one line. The mutex guards the stop flag and the entry in use;
 * the port is opened, read and closed on the thread itself.
 */
#include "navigation/NavigationPortReader.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationHost.h"
#include "navigation/NavigationTypes.h"
#include "recording/clock/ClockKeeping.h"

#include <chrono>

namespace nerivade {

NavigationPortReader::NavigationPortReader(NavigationHost& host, int index,
                                           std::function<NavigationInputSettings()> settings)
    : host_(host), index_(index), settingsSource_(std::move(settings)) {}

NavigationPortReader::~NavigationPortReader() { Stop(); }

void NavigationPortReader::StartThread() {
    if (thread_.joinable()) return;
    // The entry is known from the start, so that the port status shows this
    // port before the thread has run at all.
    const NavigationPortSettings entry = CurrentEntry();
    {
        std::lock_guard lock(mutex_);
        // Cleared so that the reader can be started again after a Stop.
        stop_ = false;
        entry_ = entry;
    }
    thread_ = std::thread([this] { Run(); });
}

NavigationPortSettings NavigationPortReader::CurrentEntry() const {
    const NavigationInputSettings settings = settingsSource_ ? settingsSource_() : NavigationInputSettings {};
    NavigationPortSettings entry = settings.ports[static_cast<std::size_t>(index_)];
    // Port 0 fails NamesAPort, so a disabled entry opens nothing.
    if (!entry.enable) entry.port = 0;
    return entry;
}

void NavigationPortReader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

NavigationPortSettings NavigationPortReader::Entry() const {
    std::lock_guard lock(mutex_);
    return entry_;
}

bool NavigationPortReader::Pause(int milliseconds) {
    std::unique_lock lock(mutex_);
    // The predicate tests the stop flag alone, so a reload does not cut this wait short; it is
    // picked up on the next pass of Run.
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
    return !stop_;
}

bool NavigationPortReader::WaitForReload() {
    std::unique_lock lock(mutex_);
    // The count is only tested here; Run clears it when it takes the new entry.
    wake_.wait(lock, [this] { return stop_ || reload_.load() != 0; });
    return !stop_;
}

void NavigationPortReader::RequestReload() {
    {
        std::lock_guard lock(mutex_);
        // Raised under the mutex although it is atomic: otherwise the wake-up could fall between a
        // waiter's test and its sleep and be lost.
        reload_.fetch_add(1);
    }
    wake_.notify_all();
}

SonarMessage* NavigationPortReader::BuildNmeaTextMessage(const std::string& line, int port) {
    // 12 bytes stand before the text and one zero after it: a line of 20 bytes gives a payload of
    // 33, with the text at 12..31 and the zero at 32.
    const std::size_t payloadBytes = line.size() + 13;
    const auto header = SonarMessageHeader::Make(2002, CommandTypeReply, 100, static_cast<std::uint8_t>(port),
                                                 static_cast<std::uint32_t>(payloadBytes));
    SonarMessage* message = SonarMessageAllocate(SonarMessageHeader::Size + payloadBytes);
    if (!message) return nullptr;
    SonarMessageSetHeader(message, header);
    std::span<std::uint8_t> payload = SonarMessagePayload(message);
    const TimeValue now = ClockNow();
    LeWriteI32(payload, 0, now.seconds);
    LeWrite32(payload, 4, static_cast<std::uint32_t>(now.milliseconds));
    payload[8] = NavigationSourceLocalSerial;
    for (std::size_t i = 0; i < line.size(); ++i) payload[12 + i] = static_cast<std::uint8_t>(line[i]);
    payload[12 + line.size()] = 0;
    return message;
}

void NavigationPortReader::Run() {
    std::string line;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        if (host_.PlaybackActive()) {
            // Playback owns the navigation: the port is closed meanwhile.
            if (port_.Port() != 0) port_.SetPort(0);
            // Makes the first pass after playback apply the settings again, since the port number
            // was set to 0.
            configured_ = false;
            if (!Pause(50)) break;
            continue;
        }
        // The exchange merges several requests into one reload, and a request that arrives after
        // it stays for the next pass.
        if (reload_.exchange(0) != 0 || !configured_) {
            const NavigationPortSettings entry = CurrentEntry();
            {
                std::lock_guard lock(mutex_);
                entry_ = entry;
            }
            port_.SetBaud(NavigationPort::ValidBaud(entry.baud));
            // SetPort opens the port even when the number is unchanged, so the last open uses both
            // new values.
            port_.SetPort(entry.port);
            configured_ = true;
        }
        const NavigationPortSettings entry = Entry();
        if (!entry.enable || !port_.NamesAPort()) {
            // Nothing to read, nor a port to try again, until the settings
            // change: the reader sleeps until a reload or its stop instead of
            // coming round every half second.
            if (!WaitForReload()) break;
            continue;
        }
        if (!port_.IsOpen()) {
            if (!Pause(500)) break;
            port_.SetPort(entry.port);  // retry
            continue;
        }
        if (port_.ReadLine(line)) {
            SonarMessage* message = BuildNmeaTextMessage(line, entry.port);
            // A message that was not posted still belongs to this thread and is freed here.
            if (message && !host_.PostToDataHub(message, NavigationSourceSerialInputHub)) SonarMessageFree(message);
        } else if (!Pause(50)) {
            break;
        }
    }
    port_.Close();
}

}  // namespace nerivade
