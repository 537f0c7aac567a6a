#pragma once
// The thread of a serial reader that repeats one pass until stopped, with
// pauses that end at once when it is asked to stop. Without a started thread
// the pauses are skipped, so tests can drive the passes by hand.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace nerivade {

class PassThread {
public:
    PassThread() = default;
    ~PassThread();  // stops and joins the thread
    PassThread(const PassThread&) = delete;
    PassThread& operator=(const PassThread&) = delete;

    // Once: runs pass() until Stop, then end() on the same thread.
    void Start(std::function<void()> pass, std::function<void()> end);
    void Stop();
    // Waits the time out unless stopped; returns at once without a thread.
    void Pause(int milliseconds);
    // Waits until Wake or Stop; a Wake that came before the wait ends it at
    // once. Returns at once without a thread.
    void WaitForWake();
    // Ends a WaitForWake, now or the next one; a Pause goes on.
    void Wake();

private:
    void Run();

    std::function<void()> pass_;
    std::function<void()> end_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    bool threaded_ = false;
    std::thread thread_;
};

}  // namespace nerivade
