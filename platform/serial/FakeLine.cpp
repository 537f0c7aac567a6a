/*
 * Simulates a serial line in memory. A test drives the FakeLine side, feeding bytes, breaks,
 * errors and modem changes and collecting what was sent, while the program under test uses the
 * Port returned by Open. Both sides work on the same FakeLine fields under its mutex_, and
 * changed_ wakes a blocked read, event wait or WaitWritten. One port can be open at a time, and
 * closing and reopening does not undo a hangup.
 */
#include "platform/serial/FakeLine.h"

#include "platform/serial/TimedRead.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace platform::serial {

// Holds shared ownership, so the line outlives the port even if the test lets go of it. Closing
// frees the line for the next Open and releases a held break, but settings, timeouts and unread
// input stay on the line.
class FakePort final : public Port {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    ~FakePort() override {
        std::lock_guard lock(line_->mutex_);
        line_->open_ = false;
        line_->breakHeld_ = false;
    }
    const std::string& Device() const override { return line_->name_; }
    bool Configure(const LineSettings& s) override {
        std::lock_guard lock(line_->mutex_);
        // A refused call leaves the earlier settings in force.
        if (line_->refuseSettings_ || s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8) return false;
        line_->settings_ = s;
        return true;
    }
    LineSettings Settings() const override {
        std::lock_guard lock(line_->mutex_);
        return line_->settings_;
    }
    void SetTimeouts(const Timeouts& t) override {
        std::lock_guard lock(line_->mutex_);
        line_->timeouts_ = t;
    }
    Timeouts GetTimeouts() const override {
        std::lock_guard lock(line_->mutex_);
        return line_->timeouts_;
    }
    int Read(void* buffer, int count) override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::unique_lock lock(line_->mutex_);
        // Copied once, so SetTimeouts during a read affects only later reads.
        const Timeouts t = line_->timeouts_;
        // The first callback takes whatever is queued, from offset on, without waiting. The second
        // waits up to ms, or without limit if negative, and returns 1 for ready, 0 for time-out
        // and -1 for hangup. The lock is held throughout except inside the waits, which is when
        // Feed can get in.
        return TimedRead(
            t, count,
            [&](int offset) -> int {
                // Checked before the queue, so bytes still unread at a hangup are not delivered.
                if (line_->hungUp_) return -1;
                int n = 0;
                while (offset + n < count && !line_->input_.empty()) {
                    out[offset + n++] = line_->input_.front();
                    line_->input_.pop_front();
                }
                return n;
            },
            [&](int ms) -> int {
                auto ready = [&] { return line_->hungUp_ || !line_->input_.empty(); };
                if (ms < 0) line_->changed_.wait(lock, ready);
                else if (!line_->changed_.wait_for(lock, std::chrono::milliseconds(ms), ready)) return 0;
                return line_->hungUp_ ? -1 : 1;
            });
    }
    int Write(const void* data, int count) override {
        if (count <= 0) return 0;
        std::lock_guard lock(line_->mutex_);
        if (line_->hungUp_) return -1;
        // A negative limit means none. With a limit of 4, a write of 10 bytes stores the first 4
        // and returns 4; a limit of 0 accepts nothing.
        if (line_->writeLimit_ >= 0 && count > line_->writeLimit_) count = line_->writeLimit_;
        if (count == 0) return 0;
        std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(count));
        line_->written_ += bytes;
        // output_ keeps bytes and breaks in order, joining adjacent writes: "AB", "CD", a break,
        // then "E" become three entries, "ABCD", the break and "E".
        if (!line_->output_.empty() && !line_->output_.back().isBreak) line_->output_.back().bytes += bytes;
        else line_->output_.push_back({false, bytes});
        line_->changed_.notify_all();
        return count;
    }
    void Purge(unsigned what) override {
        std::lock_guard lock(line_->mutex_);
        if (what & kPurgeTxClear) ++line_->purgesTx_;
        if (what & kPurgeRxClear) {
            ++line_->purgesRx_;
            // Drops the queued bytes only; latched errors and events stay.
            line_->input_.clear();
        }
    }
    unsigned TakeErrors() override {
        std::lock_guard lock(line_->mutex_);
        return std::exchange(line_->errors_, 0u);
    }
    bool SetBreak(bool on) override {
        std::lock_guard lock(line_->mutex_);
        if (line_->hungUp_) return false;
        // Only the change from off to on counts, so repeating SetBreak(true) records a single
        // break.
        if (on && !line_->breakHeld_) {
            ++line_->breaks_;
            line_->output_.push_back({true, {}});
            line_->changed_.notify_all();
        }
        line_->breakHeld_ = on;
        return true;
    }
    unsigned ModemStatus() override {
        std::lock_guard lock(line_->mutex_);
        return line_->modem_;
    }
    unsigned WaitEvent(unsigned mask, int timeoutMs) override {
        std::unique_lock lock(line_->mutex_);
        auto seen = [&] {
            unsigned e = line_->events_;
            // Derived from the queue instead of latched, so it is reported again on each call
            // until the input has been read or purged.
            if (!line_->input_.empty()) e |= kEventRxChar;
            return e & mask;
        };
        // A timeout of zero or less makes this a poll.
        line_->changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                 [&] { return seen() != 0; });
        const unsigned events = seen();
        // Clears just the events being returned; those outside the mask stay latched for a later
        // call.
        line_->events_ &= ~events;
        return events;
    }

private:
    std::shared_ptr<FakeLine> line_;
};

FakeLine::FakeLine(std::string name) : name_(std::move(name)) {}

void FakeLine::Feed(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
}

// Queues no byte. The error bit waits for TakeErrors and the event bit for WaitEvent, and taking
// one leaves the other.
void FakeLine::FeedBreak() {
    std::lock_guard lock(mutex_);
    errors_ |= kErrorBreak;
    events_ |= kEventBreak;
    changed_.notify_all();
}

void FakeLine::FeedErrors(unsigned errors) {
    std::lock_guard lock(mutex_);
    errors_ |= errors;
    events_ |= kEventError;
    changed_.notify_all();
}

void FakeLine::SetModemLines(unsigned status) {
    std::lock_guard lock(mutex_);
    // status is the complete new state, so a line left out of it drops. Going from CTS to CTS plus
    // DSR differs in DSR alone and raises only kEventDsr.
    const unsigned changed = status ^ modem_;
    modem_ = status;
    if (changed & kModemCts) events_ |= kEventCts;
    if (changed & kModemDsr) events_ |= kEventDsr;
    if (changed & kModemRlsd) events_ |= kEventRlsd;
    if (changed & kModemRing) events_ |= kEventRing;
    changed_.notify_all();
}

void FakeLine::PulseRing() {
    // One pulse is one ring event, whenever a waiting reader wakes.
    std::lock_guard lock(mutex_);
    // With the ring bit left clear, a later SetModemLines without ring sees no change and raises
    // no second event.
    modem_ &= ~kModemRing;
    events_ |= kEventRing;
    changed_.notify_all();
}

std::string FakeLine::TakeWritten() {
    std::lock_guard lock(mutex_);
    // Leaves output_ alone; TakeOutput drains that separately.
    return std::exchange(written_, std::string());
}

std::vector<FakeLine::Output> FakeLine::TakeOutput() {
    std::lock_guard lock(mutex_);
    return std::exchange(output_, {});
}

bool FakeLine::WaitWritten(std::size_t bytes, int timeoutMs) {
    std::unique_lock lock(mutex_);
    // Counts the bytes held since the last TakeWritten, not all bytes ever sent.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return written_.size() >= bytes; });
}

int FakeLine::BreaksSent() const {
    std::lock_guard lock(mutex_);
    return breaks_;
}

bool FakeLine::BreakHeld() const {
    std::lock_guard lock(mutex_);
    return breakHeld_;
}

LineSettings FakeLine::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

Timeouts FakeLine::GetTimeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

bool FakeLine::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t FakeLine::Unread() const {
    std::lock_guard lock(mutex_);
    return input_.size();
}

int FakeLine::OpenCount() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

int FakeLine::PurgeCount(unsigned what) const {
    std::lock_guard lock(mutex_);
    // Asking for both directions returns the sum of the two counters.
    return (what & kPurgeTxClear ? purgesTx_ : 0) + (what & kPurgeRxClear ? purgesRx_ : 0);
}

void FakeLine::SetRefuseOpen(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseOpen_ = refuse;
}

void FakeLine::SetRefuseSettings(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseSettings_ = refuse;
}

void FakeLine::SetWriteLimit(int bytes) {
    std::lock_guard lock(mutex_);
    writeLimit_ = bytes;
}

void FakeLine::Hangup() {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
    // Wakes a blocked Read, whose wait then reports -1.
    changed_.notify_all();
}

std::unique_ptr<Port> FakeLine::Open() {
    std::lock_guard lock(mutex_);
    if (open_ || refuseOpen_) return nullptr;
    open_ = true;
    ++opens_;
    // shared_from_this needs the line to be owned by a shared_ptr already; on a stack object it
    // throws std::bad_weak_ptr.
    return std::make_unique<FakePort>(shared_from_this());
}

}  // namespace platform::serial
