/*
 * Runs the navigation port workers and the merge that observes the message hub. Workers post what
 * they receive to the hub, and the merge keeps the navigation data and sentence history that the
 * queries here read. Both fetch settings through GetSettings, so a change is stored under the
 * settings lock first and then announced by reload requests. Start loads settings if none are
 * present, attaches the merge and then starts the workers.
 */
#include "vantu/NavigationInput.h"

#include "core/MessageProcessor.h"
#include "platform/process/MessageBox.h"
#include "recording/clock/ClockKeeping.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"
#include "vantu/StorageSettings.h"

#include <cstdio>

namespace vantu {

using namespace nerivade;

NavigationInput::NavigationInput(Services services) : services_(std::move(services))
{
    merge_ = std::make_unique<SegyDataProcessor>([this] { return GetSettings(); }, services_.merge);
    for (int i = 0; i < NavigationSettings::PortCount; ++i) {
        NavigationPortWorker::Host host;
        host.settings = [this] { return GetSettings(); };
        host.playbackActive = services_.playbackActive;
        nerivade::MessageProcessor* hub = services_.hub;
        // The hub pointer is captured by value, since the local goes out of scope with each pass.
        // Without a hub the post reports failure.
        host.post = [hub](SonarMessage* m) {
            return hub && hub->Post(m, NavigationPortWorker::NavigationSource, 0) == 0;
        };
        workers_[static_cast<std::size_t>(i)] = std::make_unique<NavigationPortWorker>(i, host, services_.port);
    }
}

NavigationInput::~NavigationInput()
{
    // The workers stop before the merge is detached, and the merge is detached before it is
    // destroyed, because the hub was given a bare pointer to it.
    Stop();
    if (attached_ && services_.hub)
        services_.hub->RemoveObserver(merge_.get());
}

NavigationInput& NavigationInput::Instance()
{
    // What the workers and the merge call is made first, so that it outlives them.
    StorageSettingsStore::Instance();
    GeneralSettings::Instance();
    SonarIF::Instance();
    static NavigationInput input([] {
        Services s;
        s.hub = &NetworkLinks::Instance().DataHub();
        s.playbackActive = [] { return StorageSettingsStore::Instance().IsPlayback(); };
        s.merge.channelBase = [](int subsystem) { return SonarChannelBase(subsystem); };
        return s;
    }());
    return input;
}

void NavigationInput::Start()
{
    // fetch_or returns the flags as they were, so of several callers, even simultaneous ones, only
    // the first goes on.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
    if (services_.hub && !attached_) {
        // Attached before the workers start, so the merge is already observing when their first
        // message is posted.
        services_.hub->AddObserver(merge_.get());
        attached_ = true;
    }
    for (auto& w : workers_)
        w->Start();
}

void NavigationInput::Stop()
{
    for (auto& w : workers_)
        w->Stop();
}

void NavigationInput::LoadSettings()
{
    NavigationSettings s;
    s.Load();
    {
        std::lock_guard l(settingsLock_);
        // The count continues from the settings being replaced, so a holder of an older copy can
        // tell that they changed; with 4 held, the loaded set gets 5.
        s.ChangeCount = settings_.ChangeCount + 1;
        settings_ = s;
    }
    flags_.fetch_or(Loaded);
    if (flags_.load() & Started)
        RaiseReloads();
}

void NavigationInput::SaveSettings()
{
    // Until settings have been loaded or set, the object holds mere defaults, which must not
    // overwrite the stored ones.
    if (!(flags_.load() & Loaded))
        return;
    GetSettings().Save();
}

NavigationSettings NavigationInput::GetSettings()
{
    std::lock_guard l(settingsLock_);
    return settings_;
}

void NavigationInput::SetSettings(const NavigationSettings& settings)
{
    {
        std::lock_guard l(settingsLock_);
        settings_ = settings;
        // The new count follows from the one passed in, not from the one held.
        settings_.ChangeCount = settings.ChangeCount + 1;
    }
    flags_.fetch_or(Loaded);
    RaiseReloads();
}

void NavigationInput::RaiseReloads()
{
    // Callers must have released the settings lock, since whoever reloads takes it again in
    // GetSettings.
    merge_->RequestReload();
    for (auto& w : workers_)
        w->RequestReload();
}

void NavigationInput::Lock() { merge_->Lock(); }

void NavigationInput::Unlock() { merge_->Unlock(); }

const NavData& NavigationInput::GetNavData()
{
    // The reference is meant to be used between Lock and Unlock. A lock count of 0 brings up an
    // error box, but the reference is still returned.
    if (merge_->LockCount() == 0)
        platform::process::MessageBox("Nav Data Lock Error", "Lock Error",
                                      platform::process::MB_OK | platform::process::MB_ICONERROR);
    return merge_->GetNavData();
}

std::optional<std::string> NavigationInput::RecentSentence(int n)
{
    merge_->Lock();
    int skip = n;
    const NavigationRecord::HistoryEntry* e = merge_->Record().FindRecentSentence(skip, -1, -1);
    std::optional<std::string> text;
    // The text is copied while the lock is held, because the entry belongs to the merge's record
    // and may change after Unlock.
    if (e)
        text = std::string(e->text);
    merge_->Unlock();
    return text;
}

int NavigationInput::GetStatus()
{
    const std::uint32_t now = ClockMilliseconds();
    // A recent fix outranks a recent record. The Have tests come first, so a time that was never
    // set is not taken for a recent one.
    if (merge_->HaveFix() && now - merge_->LastFixMs() < StatusWindowMs)
        return 2;
    if (merge_->HaveRecord() && now - merge_->LastRecordMs() < StatusWindowMs)
        return 1;
    return 0;
}

std::string NavigationInput::FormatPortStatus()
{
    const NavigationSettings s = GetSettings();
    const bool playback = services_.playbackActive && services_.playbackActive();
    std::string text;
    char part[64];
    for (int i = 0; i < NavigationSettings::PortCount; ++i) {
        if (!s.Ports[static_cast<std::size_t>(i)].Enable)
            continue;
        const NavigationPortWorker& w = *workers_[static_cast<std::size_t>(i)];
        // An enabled port that is not open reads as playback while a playback runs, and as a
        // failure to open otherwise. Each part ends in a blank, which separates it from the next.
        if (w.IsOpen())
            std::snprintf(part, sizeof part, "[Bytes=%d OF=%d] ", w.BytesRead(), w.Overflows());
        else
            std::snprintf(part, sizeof part, playback ? "[Playback Mode] " : "[Cannot Open Port] ");
        text += part;
    }
    if (s.TSEnable) {
        std::snprintf(part, sizeof part, "[Time(Cur=%d Avg=%d)] ", merge_->CurrentOffsetMs(),
                      static_cast<int>(merge_->FilteredOffsetMs()));
        text += part;
    }
    return text;
}

} // namespace vantu
