// Floods the target logger or the coverage mapper with targets, for the soak
// script: it listens where they connect and sends as fast as they take it.
//
//   target-flood snippets <port> <seconds>
//       as a topside's target output: target snippets (start, 20 sonar lines
//       of 1 MB each, header included, end), one after another, each target new;
//   target-flood mapper <target port> <coverage port> <seconds>
//       as the target logger's coverage server and a topside's coverage link:
//       summaries of distinct targets on the first, distinct coverage records
//       on the second.
//
// Prints how many it sent and ends after the given time or on SIGTERM.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/CoverageRecordLayout.h"
#include "core/ESocket.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/TargetStartBody.h"
#include "core/TargetSummary.h"

namespace {

using nerivade::ESocket;
using Bytes = std::vector<std::uint8_t>;

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

Bytes Message(std::uint16_t type, const Bytes& payload, std::uint8_t subsystem = 0)
{
    nerivade::SonarMessageHeader h = nerivade::SonarMessageHeader::Make(
        type, 2, subsystem, 0, static_cast<std::uint32_t>(payload.size()));
    Bytes m(nerivade::SonarMessageHeader::Size + payload.size());
    h.Write(m);
    std::memcpy(m.data() + nerivade::SonarMessageHeader::Size, payload.data(), payload.size());
    return m;
}

// A listening endpoint that keeps one client and sends whole messages to it.
class Server {
public:
    explicit Server(int port)
    {
        socket_.SetSettingsSource(1);
        socket_.SetHandlerType(ESocket::TcpServer);
        socket_.SetHostName("127.0.0.1");
        socket_.SetPort(port);
        socket_.SetTransmitBufferSize(ESocket::MaxBufferSize);
        socket_.Open();
    }
    // True when sent; false (after a short wait) without a client.
    bool Send(const Bytes& m)
    {
        Drain();
        if (!socket_.IsOpen()) {
            socket_.Open();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        if (socket_.Write(m.data(), static_cast<int>(m.size()), 2000) != static_cast<int>(m.size())) {
            socket_.Close(false);
            return false;
        }
        return true;
    }

private:
    // Takes what the client sends (keep-alives) so that it never blocks.
    void Drain()
    {
        std::uint8_t scratch[4096];
        while (socket_.IsOpen() && socket_.ReadAvailable(scratch, sizeof scratch) > 0) {
        }
    }
    ESocket socket_;
};

Bytes SonarLine(std::int32_t ping, std::size_t bytes)
{
    Bytes payload(240 + bytes, 0x40);
    nerivade::LeWriteI32(payload, 8, ping);
    nerivade::LeWriteI32(payload, 12, ping & 1);
    nerivade::LeWrite16(payload, 114, 1000);  // what a file keeps of each line
    nerivade::LeWrite32(payload, 116, 20000);
    nerivade::LeWriteI16(payload, 88, 2);
    return Message(nerivade::MessageTypeSonarData, payload);
}

std::uint64_t FloodSnippets(int port, std::chrono::steady_clock::time_point end)
{
    Server server(port);
    std::uint64_t targets = 0;
    constexpr int kLines = 20;
    std::int32_t ping = 1;
    while (stopRequested == 0 && std::chrono::steady_clock::now() < end) {
        nerivade::TargetStartBody body;
        body.lineCount = kLines;
        body.pingNumber = ping + kLines / 2;
        body.sample = 10;
        body.soundSpeed = 1500;
        body.metresPerPixel = 0.2;
        body.systemType = 12;
        body.fileName = "flood.qdx";
        Bytes start(nerivade::TargetStartBody::Size);
        body.Write(std::span<std::uint8_t, nerivade::TargetStartBody::Size>(start.data(), start.size()));
        if (!server.Send(Message(nerivade::MessageTypeTargetStart, start)))
            continue;
        bool whole = true;
        // Lines of 1 MB whole, the most a target link takes in one message.
        constexpr std::size_t kSampleBytes = (1u << 20) - nerivade::SonarMessageHeader::Size - 240;
        for (int i = 0; i < kLines && whole; ++i)
            whole = server.Send(SonarLine(ping++, kSampleBytes));
        Bytes count(4);
        nerivade::LeWriteI32(count, 0, kLines);
        if (whole && server.Send(Message(nerivade::MessageTypeTargetEnd, count)))
            ++targets;
    }
    return targets;
}

void FloodMapper(int targetPort, int coveragePort, std::chrono::steady_clock::time_point end,
                 std::atomic<std::uint64_t>& targets, std::atomic<std::uint64_t>& records)
{
    std::thread summaries([&] {
        Server server(targetPort);
        std::int32_t number = 1;
        while (stopRequested == 0 && std::chrono::steady_clock::now() < end) {
            nerivade::TargetSummary s;
            s.sequenceNumber = 1;
            s.targetNumber = number;
            s.revision = 1;
            s.x = (60.0 + (number % 1000) * 0.001) * 10000.0;
            s.y = (3000.0 + (number / 1000 % 1000) * 0.001) * 10000.0;
            s.units = 2;
            s.SetRemarks("flood");
            s.SetFilePath("C:\\Targets\\Target-1-" + std::to_string(number) + ".tgt");
            Bytes body(nerivade::TargetSummary::Size);
            s.Write(body);
            if (server.Send(Message(nerivade::MessageTypeTargetSummary, body))) {
                ++number;
                ++targets;
            }
        }
    });
    Server server(coveragePort);
    std::uint32_t n = 0;
    while (stopRequested == 0 && std::chrono::steady_clock::now() < end) {
        using L = nerivade::CoverageRecordLayout;
        Bytes r(L::Size, 0);
        nerivade::LeWrite32(r, L::PingNumber, n);
        nerivade::LeWriteFloat(r, L::Heading, static_cast<float>(n % 360));
        nerivade::LeWriteFloat(r, L::GroundRange, 50.0f);
        nerivade::LeWriteFloat(r, L::Speed, 5.0f);
        const float lon = 60.0f + static_cast<float>(n % 2000) * 0.0005f;
        const float lat = 3000.0f + static_cast<float>(n / 2000 % 2000) * 0.0005f;
        nerivade::LeWriteFloat(r, L::FishLongitude, lon);
        nerivade::LeWriteFloat(r, L::FishLatitude, lat);
        nerivade::LeWriteFloat(r, L::ShipLongitude, lon);
        nerivade::LeWriteFloat(r, L::ShipLatitude, lat);
        nerivade::LeWrite16(r, L::CoordUnits, 2);
        nerivade::LeWrite16(r, L::Subsystem, 20);
        if (server.Send(Message(nerivade::MessageTypeCoverageRecord, r, 20))) {
            ++n;
            ++records;
        }
    }
    summaries.join();
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "snippets" && argc == 4) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
        std::printf("target-flood: %llu targets sent\n",
                    static_cast<unsigned long long>(FloodSnippets(std::atoi(argv[2]), end)));
        return 0;
    }
    if (mode == "mapper" && argc == 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
        std::atomic<std::uint64_t> targets{0}, records{0};
        FloodMapper(std::atoi(argv[2]), std::atoi(argv[3]), end, targets, records);
        std::printf("target-flood: %llu target summaries and %llu coverage records sent\n",
                    static_cast<unsigned long long>(targets.load()), static_cast<unsigned long long>(records.load()));
        return 0;
    }
    std::fprintf(stderr, "target-flood snippets <port> <seconds> | mapper <target port> <coverage port> <seconds>\n");
    return 2;
}
