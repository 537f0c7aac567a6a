#pragma once
// The audible alarm: while the alarm is on, a beep thread sounds a two-tone
// warning (253 Hz then 1000 Hz, 400 ms each) through the loudspeaker;
// otherwise it sleeps until the alarm goes on or the alerter ends. The program's one Alerter is made by
// the start-all step and deleted by the stop-all step; the status check
// switches the alarm through SetCurrentAlarm.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nerivade {

class Alerter {
public:
    static constexpr int LowToneHz = 253;
    static constexpr int HighToneHz = 1000;
    static constexpr int ToneMs = 400;

    // Switches the alarm off and starts the beep thread.
    Alerter();
    // Stops the beep thread and waits for it (at most the tone in progress).
    virtual ~Alerter();
    Alerter(const Alerter&) = delete;
    Alerter& operator=(const Alerter&) = delete;

    void SetAlarm(bool on);
    bool GetAlarm() const { return alarm_.load(); }

    // The program's alerter: Create replaces it, Delete ends it; the alarm
    // state is kept between them.
    static void Create();
    static void Delete();
    static void SetCurrentAlarm(bool on);
    static bool CurrentAlarm();

private:
    void Run();

    std::atomic<bool> alarm_{false};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace nerivade
