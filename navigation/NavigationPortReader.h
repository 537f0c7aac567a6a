#pragma once
// One navigation input thread: reads lines from its COM port and posts each
// as an NMEA text message (type 2002) to the data hub with source 4.

#include "navigation/NavigationInputSettings.h"
#include "navigation/NavigationPort.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nerivade {

class NavigationHost;
struct SonarMessage;

class NavigationPortReader {
public:
    NavigationPortReader(NavigationHost& host, int index, std::function<NavigationInputSettings()> settings);
    ~NavigationPortReader();  // stops and joins the thread
    NavigationPortReader(const NavigationPortReader&) = delete;
    NavigationPortReader& operator=(const NavigationPortReader&) = delete;

    void StartThread();
    void Stop();
    // The settings have changed: the reader takes its entry again (and wakes
    // if it was waiting for a port to read).
    void RequestReload();

    std::int32_t BytesRead() const { return port_.BytesRead(); }
    std::int32_t Overflows() const { return port_.Overflows(); }
    bool IsOpen() const { return port_.IsOpen(); }
    // The port's device went away and has not been opened again since.
    bool DeviceLost() const { return port_.DeviceLost(); }
    // The entry of the settings copy in use.
    NavigationPortSettings Entry() const;

    // The type-2002 message for one received line (its LF included).
    static SonarMessage* BuildNmeaTextMessage(const std::string& line, int port);

private:
    void Run();
    // The reader's entry of the current settings (port 0 when not enabled).
    NavigationPortSettings CurrentEntry() const;
    // Sleeps unless asked to stop; false once stopping.
    bool Pause(int milliseconds);
    // Sleeps until a reload is asked or the reader stops; false once stopping.
    bool WaitForReload();

    NavigationHost& host_;
    const int index_;
    std::function<NavigationInputSettings()> settingsSource_;
    NavigationPort port_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    NavigationPortSettings entry_;
    bool configured_ = false;
    bool stop_ = false;
    std::atomic<int> reload_ {0};
    std::thread thread_;
};

}  // namespace nerivade
