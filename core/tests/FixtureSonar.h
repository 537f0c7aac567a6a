#pragma once
// A sonar for the tests and the benchmark: a TCP server on 127.0.0.1 that
// speaks the sonar message protocol. It accepts one connection at a time
// (a newcomer replaces the old one), records every whole message it
// receives, answers keep-alive requests, sends what it is told to, streams
// data messages, and misbehaves on request: closes in the middle of a
// message, announces an oversized payload, goes silent, or sends garbage
// before a marker.

#include "core/SonarMessageHeader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nerivade {

class FixtureSonar {
public:
    struct Received {
        SonarMessageHeader header;
        std::vector<std::uint8_t> payload;
    };

    FixtureSonar();
    ~FixtureSonar();
    FixtureSonar(const FixtureSonar&) = delete;
    FixtureSonar& operator=(const FixtureSonar&) = delete;

    int Port() const { return port_; }

    // A whole message of this program's making (marker, version 13, seq 250).
    static std::vector<std::uint8_t> Message(std::uint16_t type, std::uint8_t commandType,
                                             std::vector<std::uint8_t> payload = {},
                                             std::uint8_t subsystem = 0);

    // Queues bytes for the current connection, or for the next one when
    // there is none (a dropped connection takes its unsent bytes with it).
    void Send(const std::vector<std::uint8_t>& bytes);
    void SendMessage(std::uint16_t type, std::uint8_t commandType,
                     std::vector<std::uint8_t> payload = {});
    // Sends a header announcing payloadBytes, `sentBytes` of its payload, and
    // closes the connection.
    void SendHeaderThenClose(std::uint32_t payloadBytes, std::uint32_t sentBytes);
    // Sends `count` type-80 data messages of payloadBytes each (a data header
    // and 16-bit samples) as fast as the connection takes them; 0 stops a
    // stream in progress.
    void StreamData(std::uint64_t count, std::uint32_t payloadBytes);
    std::uint64_t StreamedMessages() const { return streamed_.load(); }

    // Keep-alive requests (type 41, command type 1) are answered with the
    // same counter unless switched off ("silent" sonar).
    void SetAnswerKeepAlives(bool on) { answerKeepAlives_ = on; }
    // Closes the current connection.
    void Drop();

    int Connections() const { return connections_.load(); }
    bool Connected() const;
    std::vector<Received> ReceivedMessages() const;
    int CountReceived(std::uint16_t type, std::uint8_t commandType) const;
    void ClearReceived();

private:
    void Run();
    void ParseIncoming();
    void Flush();
    void CloseClient();

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answerKeepAlives_{true};
    std::atomic<int> connections_{0};
    std::atomic<std::uint64_t> streamed_{0};

    mutable std::mutex lock_;
    std::vector<std::uint8_t> out_;
    std::size_t outSent_ = 0;
    bool closeAfterFlush_ = false;
    bool dropRequested_ = false;
    std::uint64_t streamLeft_ = 0;
    std::vector<std::uint8_t> streamMessage_;
    std::size_t streamSent_ = 0;
    std::vector<std::uint8_t> in_;
    std::vector<Received> received_;
    std::thread thread_;
};

} // namespace nerivade
