/*
 * One background thread owns the three sockets and does all the sending and receiving, while
 * callers only touch two queues guarded by lock_. Each pass of Run opens closed links and sends
 * keep-alives when due, empties the outbox, then takes at most one message from each link. A
 * matching ping on DataOut is answered on DataIn before it is recorded, using the static builders
 * that callers can also use directly. The builders write little-endian payloads by byte offset,
 * and Message puts the header in front.
 */
#include "tools/BathyProcessorPeer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "core/ESocket.h"
#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/clock/Clock.h"

namespace nerivade {

namespace {
constexpr std::size_t kKept = 2000;
constexpr int kBuffer = 1 << 20;
} // namespace

// The thread starts inside the initialiser list, which works because thread_ is the last member
// declared: the lock, queues and flags that Run uses are built before it. A member added after
// thread_ would break this.
BathyProcessorPeer::BathyProcessorPeer(std::array<int, 3> ports, int keepAliveMs, bool answerPings, int swathSoundings)
    : ports_(ports), keepAliveMs_(keepAliveMs), answerPings_(answerPings), swathSoundings_(swathSoundings),
      thread_([this] { Run(); })
{
}

// Messages still in the outbox when the flag is seen are dropped, not sent.
BathyProcessorPeer::~BathyProcessorPeer()
{
    stop_ = true;
    thread_.join();
}

std::vector<std::uint8_t> BathyProcessorPeer::Message(std::uint16_t type, std::span<const std::uint8_t> payload,
                                                      std::uint8_t subsystem, std::uint8_t channel)
{
    std::vector<std::uint8_t> m(SonarMessageHeader::Size + payload.size());
    SonarMessageHeader::Make(type, 0, subsystem, channel, static_cast<std::uint32_t>(payload.size())).Write(m);
    std::copy(payload.begin(), payload.end(), m.begin() + SonarMessageHeader::Size);
    return m;
}

// The payload is an 80-byte head followed by 8 bytes a sounding, so the default four give 112
// bytes.
std::vector<std::uint8_t> BathyProcessorPeer::Result(int side, std::uint32_t sequence, int soundings)
{
    std::vector<std::uint8_t> p(80 + 8 * static_cast<std::size_t>(soundings), 0);
    LeWrite32(p, 8, sequence);
    LeWrite16(p, 12, static_cast<std::uint16_t>(soundings));
    LeWriteFloat(p, 48, 1.0e-5f);
    LeWriteFloat(p, 56, 0.1f);
    // The two-way travel time in nanoseconds: 2 * 20 / 1500 s = 0.026666666 s.
    LeWrite32(p, 64, 26666666);  // 20 m to the seafloor at 1500 m/s
    for (int i = 0; i < soundings; ++i) {
        const std::size_t at = 80 + 8 * static_cast<std::size_t>(i);
        // In steps of the 1.0e-5 s written at offset 48: 2700 steps are 27 ms, a slant range of
        // 20.25 m.
        LeWrite16(p, at, static_cast<std::uint16_t>(2700 + 40 * i));  // a flat seafloor
        // In the 0.1 degree units written at offset 56: 15, 25, 35 and 45 degrees for four
        // soundings.
        LeWriteI16(p, at + 2, static_cast<std::int16_t>(150 + 100 * i));
        p[at + 4] = 100;
        p[at + 5] = 20;
    }
    return Message(3000, p, 20, static_cast<std::uint8_t>(side));
}

std::vector<std::uint8_t> BathyProcessorPeer::SwathResult(int side, std::uint32_t sequence, int soundings)
{
    soundings = std::clamp(soundings, 1, 2000);
    std::vector<std::uint8_t> p(80 + 8 * static_cast<std::size_t>(soundings), 0);
    constexpr double kInterval = 1.0e-5;  // s per range step
    constexpr double kSoundSpeed = 1500.0;
    LeWrite32(p, 8, sequence);
    LeWrite16(p, 12, static_cast<std::uint16_t>(soundings));
    LeWriteFloat(p, 48, static_cast<float>(kInterval));
    LeWriteFloat(p, 56, 0.1f);  // tenths of a degree
    LeWrite32(p, 64, 26666666);
    p[68] = 1;  // the soundings carry filter flags
    const double sign = side == 0 ? -1.0 : 1.0;
    for (int i = 0; i < soundings; ++i) {
        // The max keeps a single sounding from dividing by zero; it then lies at 3 degrees.
        const double degrees = 3.0 + 69.0 * i / std::max(1, soundings - 1);
        const double a = degrees * 3.14159265358979 / 180.0;
        // The slant range to a seafloor whose depth changes across the track.
        double range = 20.0 / std::cos(a);
        // Depth depends on the across-track position, which itself depends on the range, so the
        // two are refined in turn from a flat 20 m start. The sequence term shifts the undulation
        // a little with each ping.
        for (int k = 0; k < 3; ++k) {
            const double across = sign * range * std::sin(a);
            range = (20.0 + 2.0 * std::sin(across / 9.0 + sequence * 0.05)) / std::cos(a);
        }
        // The side is not part of the hash, so port and starboard flag the same sounding indexes,
        // and a given sequence gives the same swath again.
        const std::uint32_t hash = (sequence * 2654435761u) ^ (static_cast<std::uint32_t>(i) * 40503u);
        const bool flagged = hash % 29 == 0;
        // A flagged sounding lies 1.2 m too far out; the others get 0 to 0.3 m of jitter.
        range += flagged ? 1.2 : 0.05 * static_cast<double>(hash % 7);
        const std::size_t at = 80 + 8 * static_cast<std::size_t>(i);
        LeWrite16(p, at, static_cast<std::uint16_t>(std::min(65535.0, range * 2.0 / kSoundSpeed / kInterval)));
        // Angles are positive on both sides; the side is told only by the channel in the message
        // header.
        LeWriteI16(p, at + 2, static_cast<std::int16_t>(degrees * 10.0));
        p[at + 4] = 100;
        p[at + 5] = static_cast<std::uint8_t>(10 + degrees / 2 + hash % 9);
        p[at + 6] = flagged ? 0x08 : 0;
    }
    return Message(3000, p, 20, static_cast<std::uint8_t>(side));
}

void BathyProcessorPeer::Send(Link link, std::vector<std::uint8_t> message)
{
    std::lock_guard<std::mutex> hold(lock_);
    outbox_.emplace_back(link, std::move(message));
}

std::vector<std::vector<std::uint8_t>> BathyProcessorPeer::Received(Link link) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return {received_[link].begin(), received_[link].end()};
}

std::vector<std::uint16_t> BathyProcessorPeer::Types(Link link) const
{
    std::vector<std::uint16_t> types;
    // Received takes lock_ itself, so holding it here as well would deadlock.
    for (const auto& m : Received(link)) {
        types.push_back(LeRead16(m, 4));
    }
    return types;
}

void BathyProcessorPeer::Run()
{
    std::array<std::unique_ptr<ESocket>, 3> links;
    for (int i = 0; i < 3; ++i) {
        links[i] = std::make_unique<ESocket>();
        links[i]->SetSettingsSource(1);
        links[i]->SetHandlerType(ESocket::TcpClient);
        links[i]->SetHostName("127.0.0.1");
        // ports_ follows the order of Link: command, data in, data out.
        links[i]->SetPort(ports_[static_cast<std::size_t>(i)]);
        links[i]->SetStopFlag(&stop_);
    }
    std::vector<std::uint8_t> buffer(kBuffer);
    std::uint32_t counter = 0;
    // Set one interval back so that the first pass opens the links at once.
    std::uint32_t lastKeepAlive = platform::clock::TickCount() - static_cast<std::uint32_t>(keepAliveMs_);
    while (!stop_) {
        if (platform::clock::TickCount() - lastKeepAlive >= static_cast<std::uint32_t>(keepAliveMs_)) {
            lastKeepAlive = platform::clock::TickCount();
            std::array<std::uint8_t, 4> c{};
            LeWrite32(c, 0, ++counter);
            for (auto& l : links) {
                // A link that fails to open misses this keep-alive and is tried again at the next
                // interval.
                if (!l->IsOpen()) l->Open();
                if (l->IsOpen()) putSonarMessage(l.get(), Message(41, c), 1000);
            }
        }
        std::deque<std::pair<Link, std::vector<std::uint8_t>>> out;
        {
            // The queue is swapped out so that the lock is not held during socket writes and Send
            // returns quickly.
            std::lock_guard<std::mutex> hold(lock_);
            out.swap(outbox_);
        }
        for (auto& [link, m] : out) {
            putSonarMessage(links[link].get(), m, 1000);
        }
        bool any = false;
        for (int i = 0; i < 3; ++i) {
            if (!links[i]->IsOpen()) continue;
            const int n = getSonarMessage(links[i].get(), buffer.data(), kBuffer);
            if (n <= 0) continue;
            any = true;
            std::vector<std::uint8_t> m(buffer.begin(), buffer.begin() + n);
            if (answerPings_ && i == DataOut && LeRead16(m, 4) == 80 && m[7] == 40) {
                // Both sides carry the same sequence number, which moves on only after the pair is
                // built.
                auto port = swathSoundings_ > 0 ? SwathResult(0, sequence_, swathSoundings_) : Result(0, sequence_);
                auto stbd = swathSoundings_ > 0 ? SwathResult(1, sequence_, swathSoundings_) : Result(1, sequence_);
                ++sequence_;
                // Drops the last sounding and corrects the header's payload length, but leaves the
                // sounding count as it was. With four soundings, 128 bytes become 120 and the
                // length 104, while the count still says 4.
                if (fault_ == Fault::ShortResult) port.resize(port.size() - 8), LeWrite32(port, 12, static_cast<std::uint32_t>(port.size() - 16));
                if (fault_ == Fault::SwapPair) std::swap(port, stbd);
                putSonarMessage(links[DataIn].get(), port, 1000);
                putSonarMessage(links[DataIn].get(), stbd, 1000);
                if (swathSoundings_ > 0) {
                    // The processor's counters for the results window's strip.
                    std::vector<std::uint8_t> status(24, 0);
                    // sequence_ has already moved on, so after the first ping, answered as
                    // sequence 0, this says 1.
                    LeWrite32(status, 0, sequence_);
                    LeWrite32(status, 8, sequence_);
                    LeWrite32(status, 12, static_cast<std::uint32_t>(swathSoundings_));
                    LeWrite32(status, 16, static_cast<std::uint32_t>(swathSoundings_));
                    putSonarMessage(links[DataIn].get(), Message(3060, status), 1000);
                }
            }
            // Recorded after the answer is written, so a caller that sees the ping in Received
            // knows its results were already handed to the socket.
            std::lock_guard<std::mutex> hold(lock_);
            received_[static_cast<std::size_t>(i)].push_back(std::move(m));
            if (received_[static_cast<std::size_t>(i)].size() > kKept) received_[static_cast<std::size_t>(i)].pop_front();
        }
        // Sleeps only when no link had a message, so a backlog is read without delay.
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace nerivade
