#pragma once
// Serves coverage records (type 1341) to the coverage mapping program over
// the "CoverageMap" link: a listening socket, one worker thread and a queue.
// Records are taken only while a mapper is connected. While none is and
// coverage mapping is switched on, the thread starts the mapper program when
// its window cannot be found.

#include "core/SocketStats.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nerivade {

class TopsideHost;
struct MessageQueue;
struct SonarMessage;

class CoverageState {
public:
    CoverageState() = default;
    virtual ~CoverageState() = default;
    CoverageState(const CoverageState&) = delete;
    CoverageState& operator=(const CoverageState&) = delete;

    std::atomic<std::int32_t> connected{0};
    SocketStats stats;
    std::atomic<std::int32_t> failures{0};
};

class CoverageMapperLink {
public:
    static constexpr std::uint32_t QueueSize = 8192;
    static constexpr const char* MapperWindowTitle = "NerivadeCoverageMapper";
    static constexpr const char* MapperProgram = "NerivadeCoverageMapper.exe";
    // A started mapper gets this long to show its window before another is
    // started; a start that failed is tried again after the shorter wait.
    static constexpr std::uint32_t StartedGraceMs = 30000;
    static constexpr std::uint32_t FailedRetryMs = 5000;
    // While the mapper's window is up the link looks for it this often.
    static constexpr std::uint32_t WindowLookMs = 1000;

    CoverageMapperLink();
    ~CoverageMapperLink();
    CoverageMapperLink(const CoverageMapperLink&) = delete;
    CoverageMapperLink& operator=(const CoverageMapperLink&) = delete;

    static CoverageMapperLink& Instance();
    void SetHost(TopsideHost* host) { host_ = host; }
    // Starts a program by file name: true when it started (tests count starts).
    using Launcher = std::function<bool(const std::string& fileName)>;
    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // The coverage step of start-all: nothing on system types 17 and 19;
    // otherwise once: the queue and the thread.
    void Start();
    // Sets the stop flag and joins the thread.
    void Stop();

    // Takes ownership: 0 queued, -1 refused and freed (no mapper connected,
    // no queue, no marker word, queue full).
    int Post(SonarMessage* message);
    CoverageState& State() { return state_; }

private:
    // How long the link may sleep before it looks again (ms).
    int StartMapperIfMissing();

    TopsideHost* host_ = nullptr;
    Launcher launcher_;
    std::mutex lock_;
    int flags_ = 0;
    std::atomic<MessageQueue*> queue_{nullptr};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    CoverageState state_;
    bool launched_ = false;
    std::uint32_t lastLaunchTick_ = 0;
    bool lastLaunchStarted_ = false;
};

int CoverageMapperLinkPost(SonarMessage* message);

} // namespace nerivade
