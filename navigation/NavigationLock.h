#pragma once
// The navigation lock: a recursive lock that counts its holders. Released only
// by a thread that holds it; an unlock by any other thread shows
// "Nav Data Lock Error" (or the text the owner gave) and releases nothing.

#include <atomic>
#include <mutex>
#include <thread>

namespace nerivade {

class NavigationLock {
public:
    NavigationLock() = default;
    // A lock of another store, named by its error text.
    explicit NavigationLock(const char* errorText) : errorText_(errorText) {}

    void Lock();
    void Unlock();
    int HoldCount() const { return holds_.load(); }

    // For scoped use (std::lock_guard).
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    const char* errorText_ = "Nav Data Lock Error";
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_ {};
    int depth_ = 0;  // the owner's nesting; touched only by the owner
    std::atomic<int> holds_ {0};
};

}  // namespace nerivade
