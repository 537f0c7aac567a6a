/*
 * Repeats a caller's function on its own thread until Stop. stop_ and woken_ change under the
 * mutex and are tested by the wait conditions, so a notification that comes just before a wait is
 * not lost. stop_ is not cleared again, so an object serves for one run.
 */
#include "navigation/PassThread.h"

#include <chrono>
#include <utility>

namespace nerivade {

PassThread::~PassThread() { Stop(); }

void PassThread::Start(std::function<void()> pass, std::function<void()> end) {
    if (threaded_) return;
    pass_ = std::move(pass);
    end_ = std::move(end);
    // Set before the thread exists, because the first pass may call Pause at once and would skip
    // the wait if this were still false.
    threaded_ = true;
    thread_ = std::thread([this] { Run(); });
}

void PassThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PassThread::Pause(int milliseconds) {
    if (!threaded_) return;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
}

void PassThread::WaitForWake() {
    if (!threaded_) return;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stop_ || woken_; });
    woken_ = false;
}

void PassThread::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void PassThread::Run() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        if (pass_) pass_();
    }
    if (end_) end_();
}

}  // namespace nerivade
