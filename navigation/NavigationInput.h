#pragma once
// The program's navigation inputs: the navigation settings, the navigation
// merge and the four COM port readers (Nav0..Nav2 and the time port).

#include "navigation/NavigationInputSettings.h"
#include "navigation/NavigationPortReader.h"
#include "navigation/SegyDataProcessor.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nerivade {

class MessageProcessor;
class NavigationHost;

class NavigationInput {
public:
    // `dataHub` receives the merge as an observer; the readers post through the host.
    NavigationInput(NavigationHost& host, MessageProcessor* dataHub);
    ~NavigationInput();  // stops the readers and leaves the hub
    NavigationInput(const NavigationInput&) = delete;
    NavigationInput& operator=(const NavigationInput&) = delete;

    // Once: loads the settings unless loaded, creates the merge and attaches
    // it, then creates and starts the four readers.
    void Start();
    // Stops and joins the readers (program end).
    void Stop();

    void LoadSettings();
    void SaveSettings();  // only after a load

    NavigationInputSettings GetSettings() const;
    // Replaces the block; its change counter becomes the caller's plus one and
    // every reader and the merge take the new settings.
    void SetSettings(const NavigationInputSettings& settings);

    // The navigation lock (the merge's); callers hold it around
    // GetSettings ... SetSettings. Needs Start.
    void Lock();
    void Unlock();

    // 2 position fix within 10 s; 1 other navigation within 10 s; 3 no port
    // configured; 0 configured but silent.
    int GetStatus() const;
    // The n-th most recent sentence of the primary record, without its key bytes.
    std::optional<std::string> RecentSentence(int n);
    bool GetAnalogInputs(std::uint8_t (*out)[24]);
    void ResetMarkCounters();
    // "[Bytes=%d OF=%d] " per enabled open port, else "[Playback Mode] ",
    // "[Device Lost] " (its device went away; reopened at the retry pace) or
    // "[Cannot Open Port] "; at most 99 characters.
    std::string FormatPortStatus() const;

    SegyDataProcessor* Merge() { return merge_.get(); }
    NavigationPortReader* Reader(int i) { return i >= 0 && i < 4 ? readers_[static_cast<std::size_t>(i)].get() : nullptr; }

private:
    NavigationHost& host_;
    MessageProcessor* hub_;
    mutable std::mutex settingsMutex_;  // keeps copies whole; the navigation lock orders the pages
    NavigationInputSettings settings_;
    std::unique_ptr<SegyDataProcessor> merge_;
    std::array<std::unique_ptr<NavigationPortReader>, 4> readers_;
    std::atomic<bool> started_ {false};
    std::atomic<bool> loaded_ {false};
};

}  // namespace nerivade
