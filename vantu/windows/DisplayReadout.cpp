/*
 * Holds the latest readout line and status text behind one mutex, so threads can set and read them
 * as whole strings. Status text is also passed on to a replaceable sink.
 */
#include "vantu/windows/DisplayReadout.h"

namespace vantu {

DisplayReadout& DisplayReadout::Instance()
{
    static DisplayReadout readout;
    return readout;
}

void DisplayReadout::SetLine0(std::string text)
{
    std::lock_guard<std::mutex> hold(lock_);
    line0_ = std::move(text);
}

std::string DisplayReadout::Line0() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return line0_;
}

void DisplayReadout::SetStatusSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> hold(lock_);
    sink_ = std::move(sink);
}

void DisplayReadout::ShowOnStatusLine(const std::string& text)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = text;
        sink = sink_;
    }
    // Called after the lock is released: a sink that calls back into this object would otherwise
    // deadlock.
    if (sink)
        sink(text);
}

std::string DisplayReadout::LastStatusText() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return status_;
}

} // namespace vantu
