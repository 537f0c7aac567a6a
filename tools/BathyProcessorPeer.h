#pragma once
// A stand-in for the bathymetry processing program on 127.0.0.1: it connects
// to the three bathymetry links (command, data out, data in), sends a
// keep-alive on each every interval, records what arrives on each (the last
// 2000 messages a link), and sends what a test gives it on the data in link.
// With answerPings set, each type-80 ping of subsystem 40 that arrives is
// answered with a pair of seafloor results (port, starboard) of the next
// sequence number. It can reorder a pair or corrupt a result on request.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace nerivade {

class BathyProcessorPeer {
public:
    enum Link { Command = 0, DataIn = 1, DataOut = 2 };
    enum class Fault { None, SwapPair, ShortResult };

    // swathSoundings: when above 0, pings are answered with a full swath of
    // that many soundings a side over an undulating seafloor (for looking at)
    // instead of the few of Result, each pair followed by a processor status
    // (3060) with the pings answered so far.
    BathyProcessorPeer(std::array<int, 3> ports, int keepAliveMs = 200, bool answerPings = false,
                       int swathSoundings = 0);
    ~BathyProcessorPeer();
    BathyProcessorPeer(const BathyProcessorPeer&) = delete;
    BathyProcessorPeer& operator=(const BathyProcessorPeer&) = delete;

    void SetFault(Fault fault) { fault_ = fault; }
    // Sends a whole message on a link (from the peer's thread, in order).
    void Send(Link link, std::vector<std::uint8_t> message);
    // Message types received on a link so far, in order.
    std::vector<std::uint16_t> Types(Link link) const;
    std::vector<std::vector<std::uint8_t>> Received(Link link) const;

    // A seafloor result of a side and sequence with a few soundings.
    static std::vector<std::uint8_t> Result(int side, std::uint32_t sequence, int soundings = 4);
    // A side of a swath from 3 to 72 degrees over a seafloor about 20 m down,
    // with a few soundings flagged by the quality filter.
    static std::vector<std::uint8_t> SwathResult(int side, std::uint32_t sequence, int soundings);
    static std::vector<std::uint8_t> Message(std::uint16_t type, std::span<const std::uint8_t> payload,
                                             std::uint8_t subsystem = 0, std::uint8_t channel = 0);

private:
    void Run();

    std::array<int, 3> ports_;
    int keepAliveMs_;
    bool answerPings_;
    int swathSoundings_;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::array<std::deque<std::vector<std::uint8_t>>, 3> received_;
    std::deque<std::pair<Link, std::vector<std::uint8_t>>> outbox_;
    std::uint32_t sequence_ = 0;
    std::thread thread_;
};

} // namespace nerivade
