/*
 * Keeps a client connection to the diagnostic endpoint on one thread, asks it for its status and
 * sends it two settings. The setters only store a value and raise a change count; Run notices the
 * count on a later pass and does the sending, so callers never wait for the network. Status comes
 * back the other way: Run copies it in under statusLock_ and GetStatus copies it out. The time
 * since lastActivity drives the rest: a quiet link is asked, checked and in the end reopened.
 */
#include "recording/DiagInterfaceLink.h"

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/NetworkSettings.h"
#include "core/SonarMessageHeader.h"
#include "display/GeneralSettings.h"
#include "platform/clock/Clock.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideHost.h"

#include <cstring>
#include <limits>
#include <vector>

namespace nerivade {

namespace {

constexpr int WriteTimeoutMs = 2000;

std::vector<std::uint8_t> DiagMessage(std::uint16_t type, std::uint8_t commandType, std::uint8_t sequence,
                                      const std::int32_t* value)
{
    // A null value gives a bare header, as the status query needs; otherwise four payload bytes
    // follow it.
    SonarMessageHeader h = SonarMessageHeader::Make(type, commandType, 0, 0, value ? 4 : 0);
    h.clientLink = 1;
    h.sequence = sequence;
    std::vector<std::uint8_t> out(SonarMessageHeader::Size + (value ? 4 : 0));
    h.Write(out);
    if (value)
        LeWriteI32(out, SonarMessageHeader::Size, *value);
    return out;
}

} // namespace

DiagInterfaceLink::DiagInterfaceLink() = default;

DiagInterfaceLink::~DiagInterfaceLink()
{
    Stop();
}

DiagInterfaceLink& DiagInterfaceLink::Instance()
{
    static DiagInterfaceLink link;
    return link;
}

void DiagInterfaceLink::Start()
{
    std::lock_guard<std::mutex> lock(lock_);
    if ((flags_ & 1) || !host_)
        return;
    // Set before the settings are looked at, so a start they rule out also counts as the one
    // start.
    flags_ |= 1;
    if (host_->General().RemoteDiagnostic == 0 || host_->General().PallantPort != 0)
        return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void DiagInterfaceLink::Stop()
{
    std::lock_guard<std::mutex> lock(lock_);
    // The flag goes up before the wake-up, so a woken wait finds it set. Run never takes lock_, so
    // joining while holding it cannot deadlock.
    stop_ = true;
    AuxiliaryLink::WakeWaiters();
    if (thread_.joinable())
        thread_.join();
}

int DiagInterfaceLink::SetFishPower(std::int32_t value)
{
    if (value != 0 && value != 1)
        return 1;
    // Stored before the count moves. Run reads the count first and the value after it, so a count
    // it has seen never comes with the older value.
    fishPower_ = value;
    ++changeCount_;
    return 0;
}

int DiagInterfaceLink::SetTriggerPolarity(std::int32_t value)
{
    if (value < -1 || value > 1)
        return 1;
    triggerPolarity_ = value;
    ++changeCount_;
    return 0;
}

void DiagInterfaceLink::GetLinkState(std::int32_t& linkState, std::int32_t& sendFailures) const
{
    linkState = state_.linkState.load();
    sendFailures = state_.sendFailures.load();
}

void DiagInterfaceLink::GetStatus(std::uint8_t out[StatusBytes]) const
{
    std::lock_guard<std::mutex> lock(statusLock_);
    std::memcpy(out, status_.data(), StatusBytes);
}

void DiagInterfaceLink::Run()
{
    const NetworkSettings table = host_->LinkTable();
    const LinkEndpoint& endpoint = table[NetworkSettings::DiagnosticIO];
    AuxiliaryLink link(endpoint, 0, ESocket::TcpClient, {&state_.linkState, &state_.stats, &state_.sendFailures},
                       stop_);
    link.Socket().SetNagle(false);
    std::vector<std::uint8_t> buffer(4096);
    std::uint8_t requestSequence = 0;
    std::uint8_t settingsSequence = 0;
    bool outstanding = false;
    bool resend = false;
    int checkPasses = 0;
    std::int32_t lastChange = changeCount_.load();
    // Outside the range of both setters, so it differs from any real setting and means "not sent
    // yet".
    std::int32_t sentPower = std::numeric_limits<std::int32_t>::min();
    std::int32_t sentPolarity = std::numeric_limits<std::int32_t>::min();

    link.Socket().Open();
    std::uint32_t lastActivity = platform::clock::TickCount();
    const auto first = DiagMessage(MessageTypeDiagnosticStatus, CommandTypeQuery, 0, nullptr);
    // Written straight to the socket, so it neither counts nor marks the link connected. The
    // result is not needed: the loop finds out through Receive and its own requests.
    link.Socket().Write(first.data(), static_cast<int>(first.size()), WriteTimeoutMs);

    auto reconnect = [&] {
        lastActivity = platform::clock::TickCount();
        requestSequence = 0;
        settingsSequence = 0;
        outstanding = false;
        checkPasses = 0;
        {
            // An old status must not outlive its connection; readers get zeros until a new one
            // arrives.
            std::lock_guard<std::mutex> lock(statusLock_);
            status_.fill(0);
        }
        link.Reopen(100);
    };
    // A send that brings the link up asks for both settings again.
    auto send = [&](const std::vector<std::uint8_t>& message) {
        const bool was = state_.linkState.load() != 0;
        const bool ok = link.Send(message, WriteTimeoutMs);
        if (ok && !was)
            resend = true;
        return ok;
    };
    auto request = [&] { return send(DiagMessage(MessageTypeDiagnosticStatus, CommandTypeQuery, ++requestSequence, nullptr)); };

    while (!stop_.load()) {
        // Read before Receive, which marks the link connected itself; afterwards the change from
        // down to up could not be seen.
        const bool wasConnected = state_.linkState.load() != 0;
        const int n = link.Receive(buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) {
            if (!wasConnected)
                resend = true;
            lastActivity = platform::clock::TickCount();
            outstanding = false;
            SonarMessageHeader h;
            h.Read(buffer);
            // The type, the announced length and the received length must all match. The last also
            // keeps bytes left in the buffer by an earlier message from passing as status. Other
            // messages still count as activity.
            if (h.messageType == MessageTypeDiagnosticStatus && h.payloadBytes == StatusBytes
                && n == static_cast<int>(SonarMessageHeader::Size) + StatusBytes) {
                std::lock_guard<std::mutex> lock(statusLock_);
                std::memcpy(status_.data(), buffer.data() + SonarMessageHeader::Size, StatusBytes);
            }
        } else if (n < 0) {
            reconnect();
            continue;
        } else if (state_.linkState.load() != 0) {
            const std::int32_t change = changeCount_.load();
            // The count only says that a setter ran. If power goes 0, 1, 0 between two passes, the
            // count has moved by two but the value equals sentPower, so nothing is sent unless a
            // resend is due.
            if (change != lastChange || resend) {
                lastChange = change;
                bool sent = false;
                bool ok = true;
                const std::int32_t power = fishPower_.load();
                const std::int32_t polarity = triggerPolarity_.load();
                const bool all = resend;
                resend = false;
                // Timed from when the settings start to go: the processor
                // may have them, and the clock have moved on, before this
                // thread would read it after the sends.
                const std::uint32_t sentAt = platform::clock::TickCount();
                if (power != sentPower || all) {
                    // Both settings share one sequence: after a reconnect power goes out as 1 and
                    // polarity as 2. If this send fails the second is skipped, but sent still
                    // leads to the failure branch.
                    ok = link.Send(DiagMessage(MessageTypeDiagnosticSettings1, CommandTypeSet, ++settingsSequence, &power),
                                   WriteTimeoutMs);
                    sentPower = power;
                    sent = true;
                }
                if (ok && (polarity != sentPolarity || all)) {
                    ok = link.Send(DiagMessage(MessageTypeDiagnosticSettings2, CommandTypeSet, ++settingsSequence,
                                               &polarity),
                                   WriteTimeoutMs);
                    sentPolarity = polarity;
                    sent = true;
                }
                if (sent && ok) {
                    lastActivity = sentAt;
                } else if (sent) {
                    // Both settings go again once the link is back.
                    link.CountFailure();
                    sentPower = sentPolarity = std::numeric_limits<std::int32_t>::min();
                    reconnect();
                    continue;
                }
            }
        }

        const std::uint32_t now = platform::clock::TickCount();
        // Signed, so a step back shows as negative: 4990 after 5000 gives -10 and restarts the
        // timing, where an unsigned value would look like a very long silence.
        const auto elapsed = static_cast<std::int32_t>(now - lastActivity);
        if (elapsed < 0) {
            lastActivity = now; // the clock went backwards
        } else if (static_cast<std::uint32_t>(elapsed) > LostAfterMs) {
            // A request still unanswered after this long means the link is lost. With none
            // outstanding and a link that passes its check, the timer restarts and one more
            // request goes out.
            if (outstanding || link.Socket().CheckLink()) {
                reconnect();
                continue;
            }
            lastActivity = now;
            if (!request()) {
                reconnect();
                continue;
            }
            outstanding = true;
        } else {
            // The counter moves only on passes quiet for longer than CheckAfterMs, so the socket
            // is checked on every 11th of them, at 100 ms a pass no more than about once in 1.1 s.
            if (static_cast<std::uint32_t>(elapsed) > CheckAfterMs && ++checkPasses % 11 == 0
                && link.Socket().CheckLink()) {
                reconnect();
                continue;
            }
            // One request at a time. lastActivity is not moved here, so the time to LostAfterMs
            // keeps running from the last activity, not from this request.
            if (static_cast<std::uint32_t>(elapsed) > RequestAfterMs && !outstanding) {
                if (!request()) {
                    reconnect();
                    continue;
                }
                outstanding = true;
            }
        }
        link.Wait(100);
    }
    {
        // After the thread ends GetStatus reports zeros, not the last status received.
        std::lock_guard<std::mutex> lock(statusLock_);
        status_.fill(0);
    }
    link.Socket().Close(true);
    link.MarkDisconnected();
}

} // namespace nerivade
