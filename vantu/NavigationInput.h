#pragma once
// Vantu's navigation manager: the navigation settings, the three serial port
// workers and the merge on the data hub. Settings reach the workers and the
// merge by copy, through their reload counts.

#include "vantu/NavigationPortWorker.h"
#include "vantu/NavigationSettings.h"
#include "vantu/SegyDataProcessor.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nerivade {
class MessageProcessor;
}

namespace vantu {

class NavigationInput {
public:
    enum Flags { Started = 1, Loaded = 2 };
    static constexpr std::uint32_t StatusWindowMs = 10000;

    struct Services {
        nerivade::MessageProcessor* hub = nullptr;
        std::function<bool()> playbackActive;
        SegyDataProcessor::Options merge;
        nerivade::NavigationPort::Variant port = VantuNavigationPortVariant();
    };

    explicit NavigationInput(Services services);
    // Stops the workers and leaves the hub.
    ~NavigationInput();
    NavigationInput(const NavigationInput&) = delete;
    NavigationInput& operator=(const NavigationInput&) = delete;

    // Vantu's, on its data hub, standing down during playback.
    static NavigationInput& Instance();

    // Once: loads unless loaded, attaches the merge, starts the workers.
    void Start();
    // Joins the workers (program exit).
    void Stop();
    void LoadSettings();
    void SaveSettings();
    NavigationSettings GetSettings();
    // Stores every word; the change count becomes the given one + 1.
    void SetSettings(const NavigationSettings& settings);

    void Lock();
    void Unlock();
    // Valid between Lock and Unlock.
    const NavData& GetNavData();
    std::optional<std::string> RecentSentence(int n);
    // 2 a position within 10 s, 1 any sentence within 10 s, else 0.
    int GetStatus();
    std::string FormatPortStatus();

    SegyDataProcessor& Merge() { return *merge_; }
    NavigationPortWorker* Worker(int i) { return i >= 0 && i < 3 ? workers_[static_cast<std::size_t>(i)].get() : nullptr; }

private:
    void RaiseReloads();

    Services services_;
    std::mutex settingsLock_;
    NavigationSettings settings_;
    std::atomic<unsigned> flags_{0};
    std::unique_ptr<SegyDataProcessor> merge_;
    std::array<std::unique_ptr<NavigationPortWorker>, NavigationSettings::PortCount> workers_;
    bool attached_ = false;
};

} // namespace vantu
