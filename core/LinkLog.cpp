/*
 * Keeps a bounded, rate-limited log of link messages behind one mutex. A line that LinkLogReport
 * lets through goes to standard error, into the kept lines and then to the sink. Readers get
 * copies made under the lock; to see what some work reported, a caller takes LinkLogTotal before
 * it and passes that to LinkLogSince or LinkLogBoxText afterwards.
 */
#include "core/LinkLog.h"

#include "platform/clock/Clock.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <iostream>
#include <mutex>

namespace nerivade {

namespace {

// The mutex guards the other members. The total counts lines let through and is never lowered, so
// a count taken earlier stays usable even after LinkLogClear.
struct Log {
    std::mutex lock;
    std::deque<std::string> kept;
    std::uint32_t windowTick = 0;
    int inWindow = 0;
    std::size_t dropped = 0;
    std::uint64_t total = 0;
    std::function<void(const std::string&)> sink;
    std::string program = program_invocation_short_name;
};

// Kept until the process is gone: a link thread may still report while the
// program's static objects are being destroyed.
Log& TheLog()
{
    static auto* log = new Log;
    return *log;
}

} // namespace

void LinkLogReport(const std::string& line)
{
    Log& log = TheLog();
    std::unique_lock<std::mutex> hold(log.lock);
    const std::uint32_t now = platform::clock::TickCount();
    // Windows are fixed, not sliding, so ten lines late in one and ten early in the next can pass
    // close together. The second test also starts a new window when the tick count has wrapped.
    if (now - log.windowTick >= 1000 || now < log.windowTick) {
        log.windowTick = now;
        log.inWindow = 0;
    }
    if (log.inWindow >= LinkLogLinesPerSecond) {
        ++log.dropped;
        return;
    }
    ++log.inWindow;
    std::string text = line;
    // After 25 reports in one window, 10 got through, and the first line of the next window
    // carries the count 15.
    if (log.dropped > 0) {
        text += " (" + std::to_string(log.dropped) + " more link messages not shown)";
        log.dropped = 0;
    }
    std::cerr << log.program << " link: " << text << '\n';
    log.kept.push_back(text);
    ++log.total;
    while (log.kept.size() > LinkLogKept)
        log.kept.pop_front();
    // The sink is copied and called after unlocking, so it may use the log itself without
    // deadlock.
    const auto sink = log.sink;
    hold.unlock();
    if (sink)
        sink(text);
}

std::uint64_t LinkLogTotal()
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    return log.total;
}

std::vector<std::string> LinkLogSince(std::uint64_t total)
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    // A count of 70 with the total now 75 gives the last 5 lines; a count ahead of the total gives
    // none.
    const std::uint64_t fresh = log.total > total ? log.total - total : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(fresh, log.kept.size()));
    return {log.kept.end() - static_cast<std::ptrdiff_t>(n), log.kept.end()};
}

void SetLinkLogProgram(const std::string& program)
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.program = program;
}

void SetLinkLogSink(std::function<void(const std::string&)> sink)
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.sink = std::move(sink);
}

std::string LinkLogBoxText(std::uint64_t total)
{
    const std::vector<std::string> lines = LinkLogSince(total);
    if (lines.empty())
        return {};
    std::string text = "The link settings were not all taken as they stand:\n";
    std::vector<std::string> shown;
    for (const std::string& line : lines)
        if (std::find(shown.begin(), shown.end(), line) == shown.end()) {
            shown.push_back(line);
            text += "\n" + line;
        }
    return text;
}

std::vector<std::string> LinkLogRecent()
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    return {log.kept.begin(), log.kept.end()};
}

std::size_t LinkLogCount(const std::string& text)
{
    std::size_t n = 0;
    // Works on a copy, since LinkLogRecent takes the lock itself.
    for (const std::string& line : LinkLogRecent())
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

void LinkLogClear()
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.kept.clear();
    log.dropped = 0;
    log.inWindow = 0;
}

} // namespace nerivade
