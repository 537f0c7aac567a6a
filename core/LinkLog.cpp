#include "core/LinkLog.h"

#include "platform/clock/Clock.h"

#include <deque>
#include <iostream>
#include <mutex>

namespace nerivade {

namespace {

struct Log {
    std::mutex lock;
    std::deque<std::string> kept;
    std::uint32_t windowTick = 0;
    int inWindow = 0;
    std::size_t dropped = 0;
};

Log& TheLog()
{
    static Log log;
    return log;
}

} // namespace

void LinkLogReport(const std::string& line)
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    const std::uint32_t now = platform::clock::TickCount();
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
    if (log.dropped > 0) {
        text += " (" + std::to_string(log.dropped) + " more link messages not shown)";
        log.dropped = 0;
    }
    std::cerr << "Nerivade link: " << text << '\n';
    log.kept.push_back(std::move(text));
    while (log.kept.size() > LinkLogKept)
        log.kept.pop_front();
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
