#pragma once
// A wake-up for a thread that waits in Select: any thread may signal it, and
// a Select given it returns at once when it was signalled (before or during
// the wait). Signals that come before the waiter looks are kept, so none is
// lost; several count as one.

namespace platform::net {

class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    // False when the system gave no wake-up; then Signal does nothing and a
    // waiter must look again by its own time-out.
    bool Valid() const { return handle_ >= 0; }
    // Callable from any thread, also from the waiting thread itself.
    void Signal();
    // Takes the pending signals away; true when there was one.
    bool Consume();
    // The handle Select watches for reading (-1 when not valid).
    int Handle() const { return handle_; }

private:
    int handle_ = -1;
};

} // namespace platform::net
