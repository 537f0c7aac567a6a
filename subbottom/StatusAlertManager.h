#pragma once
// The sub-bottom program's status and alerts: the status line settings and
// the alert settings (section "Status"), the status processing on the data
// hub and its alerts thread, and the texts of the main frame's status lines.
// The program's start-up makes one, registers it as the status module and
// runs its load, start and save in the module sequences; the frame, the
// pages and the printer read it from any thread (settings and snapshots
// leave it as copies).

#include "subbottom/ModuleSeams.h"
#include "subbottom/SonarStatusSnapshot.h"
#include "subbottom/StatusDataProcessor.h"
#include "subbottom/StatusSettings.h"
#include "subbottom/StatusTexts.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace nerivade {
class MessageObserver;
}

namespace subbottom {

class SonarIF;
struct DisplayRecord;

class StatusAlertManager : public StatusAlerts {
public:
    static constexpr std::size_t StatusBarSize = 800;

    struct Services {
        // The sonar's settings name the channels of the status line.
        SonarIF* sonar = nullptr;
        // Joins the data hub as an observer.
        std::function<void(nerivade::MessageObserver*)> attach;
        StatusDataProcessor::Sources sources;
        // The antenna correction of a ping position in the read-out.
        AntennaCorrection antenna;
    };

    explicit StatusAlertManager(Services services);
    ~StatusAlertManager() override;
    StatusAlertManager(const StatusAlertManager&) = delete;
    StatusAlertManager& operator=(const StatusAlertManager&) = delete;

    void LoadSettings();
    // Only once loaded.
    void SaveSettings();
    // Once: loads when not loaded, then starts the processing.
    void Start();
    // Ends the alerts thread (the shut-down).
    void Stop();

    StatusSettings GetStatusSettings() const;
    AlertSettings GetAlertSettings() const;
    // The stored change count becomes the caller's plus one.
    void SetStatusSettings(const StatusSettings& settings);
    void SetAlertSettings(const AlertSettings& settings);
    int GetStatusChangeCount() const override { return statusCount_.load(); }
    int GetAlertChangeCount() const { return alertCount_.load(); }

    // Starts the module when it never was; the next ping rebuilds the texts.
    SonarStatusSnapshot GetStatusSnapshot();
    int GetAlertFlags() const override;
    float GetReflectionCoefficient() const { return reflection_.load(); }

    std::string FormatStatusBar(std::size_t size);
    std::string FormatPingStatus(std::size_t capacity, const DisplayRecord* ping, const DisplayRecord* mark) const;

    // The main frame's view. The text is formatted again only when the
    // snapshot, the status settings or the sonar's channels changed.
    std::string FormatStatusBar() const override;
    int GetAltitudeSource() const override;
    double GetSnapshotAltitudeMm() const override;
    int GetStatusLineCount() const override;
    int GetStatusFontHeight() const override;
    void SetReflectionCoefficient(float value) override { reflection_.store(value); }

    StatusDataProcessor& Processor() { return *processor_; }

private:
    enum { Started = 1, Loaded = 2 };

    Services services_;
    mutable std::mutex lock_;
    StatusSettings status_;
    AlertSettings alerts_;
    std::atomic<int> statusCount_{0};
    std::atomic<int> alertCount_{0};
    std::atomic<float> reflection_{0.0f};
    int flags_ = 0;
    std::unique_ptr<StatusDataProcessor> processor_;

    // The status line text last formatted, and what it was formatted from.
    struct StatusText {
        std::uint64_t version = 0;
        SonarStatusSnapshot snapshot;
        StatusSettings settings;
        StatusLineContext context;
        std::string text;
    };
    mutable std::mutex textLock_;
    mutable StatusText text_;
};

} // namespace subbottom
