/*
 * Owns the status and alert settings and the processor that applies them to incoming pings. A
 * setter stores a copy under the lock and publishes a new change count; the processor compares
 * that count on its next message and fetches the settings when it differs. The status line goes
 * the other way, from the processor's snapshot through a text cache with its own lock. The
 * processor calls in here while holding its lock, so this class must not call the processor while
 * holding lock_.
 */
#include "subbottom/StatusAlertManager.h"

#include "subbottom/SonarIF.h"

namespace subbottom {

// The processor is built from services_, so services_ has to stay declared before processor_. The
// manager is still under construction here, and the processor's constructor only keeps the
// reference.
StatusAlertManager::StatusAlertManager(Services services)
    : services_(std::move(services)),
      processor_(std::make_unique<StatusDataProcessor>(*this, services_.sources))
{
}

StatusAlertManager::~StatusAlertManager() { Stop(); }

void StatusAlertManager::LoadSettings()
{
    StatusSettings status;
    AlertSettings alerts;
    // The settings are read into locals before locking, so readers don't wait for the storage.
    LoadStatusSettings(status, alerts);
    std::lock_guard hold(lock_);
    status.ChangeCount = status_.ChangeCount + 1;
    alerts.ChangeCount = alerts_.ChangeCount + 1;
    status_ = status;
    alerts_ = alerts;
    statusCount_ = status.ChangeCount;
    alertCount_ = alerts.ChangeCount;
    flags_ |= Loaded;
}

void StatusAlertManager::SaveSettings()
{
    StatusSettings status;
    AlertSettings alerts;
    {
        std::lock_guard hold(lock_);
        if (!(flags_ & Loaded))
            return;
        status = status_;
        alerts = alerts_;
    }
    SaveStatusSettings(status, alerts);
}

void StatusAlertManager::Start()
{
    bool load = false;
    {
        std::lock_guard hold(lock_);
        if (flags_ & Started)
            return;
        flags_ |= Started;
        // Only the decision is made under the lock: LoadSettings takes the same mutex, which is
        // not recursive. Loading comes before the processor's start so that its first refresh
        // copies the loaded values.
        load = !(flags_ & Loaded);
    }
    if (load)
        LoadSettings();
    processor_->Start(services_.attach);
}

void StatusAlertManager::Stop() { processor_->Stop(); }

StatusSettings StatusAlertManager::GetStatusSettings() const
{
    std::lock_guard hold(lock_);
    return status_;
}

AlertSettings StatusAlertManager::GetAlertSettings() const
{
    std::lock_guard hold(lock_);
    return alerts_;
}

void StatusAlertManager::SetStatusSettings(const StatusSettings& settings)
{
    std::lock_guard hold(lock_);
    status_ = settings;
    // A caller that read count 5 stores 6, and the processor, still holding 5, sees the
    // difference.
    status_.ChangeCount = settings.ChangeCount + 1;
    statusCount_ = status_.ChangeCount;
}

void StatusAlertManager::SetAlertSettings(const AlertSettings& settings)
{
    std::lock_guard hold(lock_);
    alerts_ = settings;
    alerts_.ChangeCount = settings.ChangeCount + 1;
    alertCount_ = alerts_.ChangeCount;
}

SonarStatusSnapshot StatusAlertManager::GetStatusSnapshot()
{
    Start();
    return processor_->TakeSnapshot();
}

int StatusAlertManager::GetAlertFlags() const { return processor_->GetAlertFlags(); }

std::string StatusAlertManager::FormatStatusBar(std::size_t size)
{
    Start();
    // The size counts a terminator as a C buffer would: 10 gives at most 9 characters. Zero is
    // handled apart because size - 1 would wrap to a huge length.
    return FormatStatusBar().substr(0, size == 0 ? 0 : size - 1);
}

std::string StatusAlertManager::FormatStatusBar() const
{
    StatusLineContext context;
    if (services_.sonar) {
        const SubsystemSettings sonar = services_.sonar->GetSettings();
        context.InputChannels = sonar.InputChannels;
        context.SubsystemChannelOffset = sonar.SubsystemChannelOffset;
    }
    context.ReflectionCoefficient = reflection_.load();
    // The settings are copied before textLock_ is taken, so the two locks of this class are never
    // held together.
    StatusSettings settings = GetStatusSettings();
    std::lock_guard hold(textLock_);
    StatusText& last = text_;
    // Read every time: the next ping rebuilds the snapshot's texts after a read.
    const bool newSnapshot = processor_->TakeSnapshotIfChanged(last.version, last.snapshot);
    // The cached version starts at 0 and the processor's at 1, so the first call always formats.
    if (newSnapshot || !(settings == last.settings) ||
        context.InputChannels != last.context.InputChannels ||
        context.SubsystemChannelOffset != last.context.SubsystemChannelOffset ||
        !(context.ReflectionCoefficient == last.context.ReflectionCoefficient)) {
        last.settings = std::move(settings);
        last.context = context;
        last.text = subbottom::FormatStatusBar(last.snapshot, last.settings, context, StatusBarSize);
    }
    return last.text;
}

std::string StatusAlertManager::FormatPingStatus(std::size_t capacity, const DisplayRecord* ping,
                                                 const DisplayRecord* mark) const
{
    return subbottom::FormatPingStatus(capacity, ping, mark, GetStatusSettings(), services_.antenna);
}

int StatusAlertManager::GetAltitudeSource() const
{
    std::lock_guard hold(lock_);
    return alerts_.AltDisplayNumber;
}

// Peeking doesn't count as a read, so polling the altitude never makes a ping rebuild the texts.
double StatusAlertManager::GetSnapshotAltitudeMm() const { return processor_->PeekAltitude(); }

int StatusAlertManager::GetStatusLineCount() const
{
    std::lock_guard hold(lock_);
    return status_.StatusLines;
}

int StatusAlertManager::GetStatusFontHeight() const
{
    std::lock_guard hold(lock_);
    return status_.FontSize;
}

} // namespace subbottom
