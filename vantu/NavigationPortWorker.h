#pragma once
// One serial navigation port of Vantu and the thread that reads it: every
// text line becomes a type-2002 message (source 4) on the data hub. The line
// assembly is the navigation folder's NavigationPort, configured with
// Vantu's rates (an unlisted rate becomes 2400), ports 1 to 255 and read
// time-outs; the sub-bottom program's reader is the same port configured
// by NavigationComReaderVariant. During playback the port stays closed. With
// the scope pulse on, each line writes 0x0F then 0xF0 to a parallel port.

#include "navigation/NavigationComReader.h"
#include "navigation/NavigationPort.h"
#include "navigation/ScopePulse.h"
#include "vantu/NavigationSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nerivade {
struct SonarMessage;
}
namespace platform::serial {
class PortRegisters;
}

namespace vantu {

// Vantu's port: 600 … 115200 baud (others become 2400 and stay so), COM
// 1 … 255, read interval 50000 / baud ms and a 100 ms total.
nerivade::NavigationPort::Variant VantuNavigationPortVariant();
// The sub-bottom program's reader (moved down to the navigation folder).
using nerivade::NavigationComReaderVariant;

class NavigationPortWorker {
public:
    static constexpr int NavigationSource = 4;

    struct Host {
        std::function<NavigationSettings()> settings;
        std::function<bool()> playbackActive;
        // true when the hub took the message (it owns it then).
        std::function<bool(nerivade::SonarMessage*)> post;
    };

    NavigationPortWorker(int index, Host host, nerivade::NavigationPort::Variant variant = VantuNavigationPortVariant());
    // Stops and joins the thread.
    ~NavigationPortWorker();
    NavigationPortWorker(const NavigationPortWorker&) = delete;
    NavigationPortWorker& operator=(const NavigationPortWorker&) = delete;

    void Start();
    void Stop();
    // The settings are taken again at the next pass (a worker of a disabled
    // port waiting for them wakes).
    void RequestReload();

    std::int32_t BytesRead() const { return port_.BytesRead(); }
    std::int32_t Overflows() const { return port_.Overflows(); }
    bool IsOpen() const { return port_.IsOpen(); }
    int Baud() const { return baud_.load(); }
    bool Enabled() const { return enabled_.load(); }

    // The type-2002 message of a line (its LF included): the 12-byte time
    // stamp, the text and a zero; channel = port index.
    static nerivade::SonarMessage* BuildLineMessage(const std::string& line, int index);

private:
    void Run();
    bool Pause(int milliseconds);
    // Sleeps until a reload is asked or the worker stops; false once stopping.
    bool WaitForReload();
    void ScopePulse();

    const int index_;
    Host host_;
    nerivade::NavigationPort port_;
    NavigationSettings copy_;
    bool first_ = true;
    std::atomic<int> reload_{1};
    std::atomic<int> baud_{0};
    std::atomic<bool> enabled_{false};
    nerivade::ScopePulse scope_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace vantu
