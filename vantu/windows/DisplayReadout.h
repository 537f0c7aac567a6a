#pragma once
// What the display windows' mouse readouts show: line 0 of the readout (what
// lies under the cursor), and the longer text of the line under the cursor
// that goes to the main frame's status lines while the left button is held
// (or whenever an extension adds to a strip chart's readout). The main frame
// reads line 0 and hands its status-line entry as the sink; without a sink
// the text is only kept.

#include <functional>
#include <mutex>
#include <string>

namespace vantu {

class DisplayReadout {
public:
    static DisplayReadout& Instance();

    void SetLine0(std::string text);
    std::string Line0() const;

    void SetStatusSink(std::function<void(const std::string&)> sink);
    void ShowOnStatusLine(const std::string& text);
    std::string LastStatusText() const;

private:
    mutable std::mutex lock_;
    std::string line0_;
    std::string status_;
    std::function<void(const std::string&)> sink_;
};

} // namespace vantu
