/*
 * Holds the navigation settings and runs the merge and the four port readers that work from them.
 * The settings are changed as a whole block under a mutex, after which the merge and readers are
 * asked to reload and fetch their own copy through GetSettings. The merge and readers exist only
 * from Start on, so the other methods check for null and do nothing or give an empty answer before
 * that.
 */
#include "navigation/NavigationInput.h"

#include "core/SettingsSection.h"
#include "navigation/NavigationHost.h"
#include "recording/clock/ClockKeeping.h"

#include <cstdio>
#include <cstring>

namespace nerivade {

namespace {

// Ties a settings key to its slot in the offsets array. Loading and saving both walk the table, so
// a new entry is handled by both.
struct OffsetKey {
    const char* key;
    int index;
};

// In the order they are loaded.
constexpr OffsetKey kOffsetKeys[] = {
    {"XOffset", OffsetX},         {"YOffset", OffsetY},           {"LatOffset", OffsetLat},
    {"LonOffset", OffsetLon},     {"DepthOffset", OffsetDepth},   {"HeadingOffset", OffsetHeading},
    {"PitchOffset", OffsetPitch}, {"RollOffset", OffsetRoll},     {"YawOffset", OffsetYaw},
    {"AftOffset", OffsetAft},     {"StarboardOffset", OffsetStarboard}, {"HeightOffset", OffsetHeight},
};

constexpr const char* kPortSections[4] = {"Nav0", "Nav1", "Nav2", "NavTime"};

// A tick of zero means that nothing has arrived yet.
bool Recent(std::uint32_t tick, std::uint32_t now) {
    // A tick later than now (a huge unsigned age) does not count.
    return tick != 0 && now - tick <= 10000u;
}

}  // namespace

NavigationInput::NavigationInput(NavigationHost& host, MessageProcessor* dataHub) : host_(host), hub_(dataHub) {}

NavigationInput::~NavigationInput() {
    // The readers end first, so none of their threads runs while the merge is taken down.
    Stop();
    merge_.reset();
}

void NavigationInput::Start() {
    // Stop does not clear the flag, so a second Start does nothing, even after a Stop.
    if (started_.exchange(true)) return;
    if (!loaded_.load()) LoadSettings();
    // The merge and the readers keep this function and call it for a current copy. It captures
    // this, so they must not outlive the object.
    auto settings = [this] { return GetSettings(); };
    merge_ = std::make_unique<SegyDataProcessor>(host_, settings);
    // Attached before any reader starts, so the merge is already observing when their first
    // messages reach the hub.
    if (hub_) merge_->Attach(*hub_);
    for (int i = 0; i < 4; ++i) {
        readers_[static_cast<std::size_t>(i)] = std::make_unique<NavigationPortReader>(host_, i, settings);
        readers_[static_cast<std::size_t>(i)]->StartThread();
    }
}

void NavigationInput::Stop() {
    for (auto& reader : readers_)
        if (reader) reader->Stop();
}

void NavigationInput::LoadSettings() {
    // Starting from the present block keeps the values that are not read below, among them the
    // change counters and, on system types 17 and 19, the second and third port.
    NavigationInputSettings s = GetSettings();
    SettingsSection section;
    SettingsOpenSection(section, "Nav");
    for (const OffsetKey& k : kOffsetKeys)
        s.configuredOffsets[static_cast<std::size_t>(k.index)] = SettingsReadFloat(section, k.key, 0.0f);
    s.gxyAsGgu = SettingsReadInt(section, "GXYasGGU", 0);
    const int systemType = host_.SystemType();
    const int portCount = systemType == 17 || systemType == 19 ? 1 : 3;
    for (int i = 0; i < portCount; ++i) {
        SettingsOpenSection(section, kPortSections[i]);
        NavigationPortSettings& p = s.ports[static_cast<std::size_t>(i)];
        p.baud = NavigationPort::ValidBaud(SettingsReadInt(section, "Baud", 4800));
        p.enable = SettingsReadInt(section, "Enable", 0);
        p.port = SettingsReadInt(section, "Port", 0);
    }
    SettingsOpenSection(section, "NavTime");
    NavigationPortSettings& time = s.ports[NavigationInputSettings::TimePort];
    time.baud = NavigationPort::ValidBaud(SettingsReadInt(section, "Baud", 4800));
    time.port = SettingsReadInt(section, "Port", 0);
    // The time port has no enable key; its port number alone decides whether it is in use, and
    // SaveSettings writes none for it.
    time.enable = 1;
    s.portConfigured = 0;
    for (int i = 0; i < 3; ++i)
        if (s.ports[static_cast<std::size_t>(i)].enable && s.ports[static_cast<std::size_t>(i)].port != 0)
            s.portConfigured = 1;
    if (time.port != 0) s.portConfigured = 1;
    // A load puts the live offsets back to the configured ones, dropping any other values set in
    // the meantime.
    s.offsets = s.configuredOffsets;
    ++s.offsetsChangeCount;
    ++s.configuredOffsetsChangeCount;
    ++s.changeCounter;
    {
        // The lock covers just the swap, so other threads see either the old block or the complete
        // new one, never a half-loaded mix.
        std::lock_guard lock(settingsMutex_);
        settings_ = s;
    }
    loaded_.store(true);
    // When Start itself calls this, started_ is already true but the merge and readers are not yet
    // made, hence the null checks.
    if (started_.load()) {
        if (merge_) merge_->RequestReload();
        for (auto& reader : readers_)
            if (reader) reader->RequestReload();
    }
}

void NavigationInput::SaveSettings() {
    // Before a load the block holds defaults, and saving would write them over the stored
    // settings.
    if (!loaded_.load()) return;
    const NavigationInputSettings s = GetSettings();
    SettingsSection section;
    SettingsOpenSection(section, "Nav");
    for (const OffsetKey& k : kOffsetKeys)
        SettingsWriteFloat(section, k.key, s.configuredOffsets[static_cast<std::size_t>(k.index)]);
    SettingsWriteInt(section, "GXYasGGU", s.gxyAsGgu);
    for (int i = 0; i < 3; ++i) {
        SettingsOpenSection(section, kPortSections[i]);
        const NavigationPortSettings& p = s.ports[static_cast<std::size_t>(i)];
        SettingsWriteInt(section, "Baud", p.baud);
        SettingsWriteInt(section, "Port", p.port);
        SettingsWriteInt(section, "Enable", p.enable);
    }
    SettingsOpenSection(section, "NavTime");
    SettingsWriteInt(section, "Baud", s.ports[NavigationInputSettings::TimePort].baud);
    SettingsWriteInt(section, "Port", s.ports[NavigationInputSettings::TimePort].port);
}

NavigationInputSettings NavigationInput::GetSettings() const {
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

void NavigationInput::SetSettings(const NavigationInputSettings& settings) {
    {
        std::lock_guard lock(settingsMutex_);
        settings_ = settings;
        // The count goes on from the caller's copy, so a block handed in with 7 is stored with 8.
        ++settings_.changeCounter;
    }
    // Sent after the mutex is released, because fetching the new settings through GetSettings
    // takes the same mutex.
    for (auto& reader : readers_)
        if (reader) reader->RequestReload();
    if (merge_) merge_->RequestReload();
}

void NavigationInput::Lock() {
    if (merge_) merge_->Lock().Lock();
}

void NavigationInput::Unlock() {
    if (merge_) merge_->Lock().Unlock();
}

int NavigationInput::GetStatus() const {
    const std::uint32_t now = ClockMilliseconds();
    if (merge_) {
        // Position is tested first, since a recent fix outranks other recent navigation data.
        if (Recent(merge_->LastPositionTick(), now)) return 2;
        if (Recent(merge_->LastNavigationTick(), now)) return 1;
    }
    return GetSettings().portConfigured ? 0 : 3;
}

std::optional<std::string> NavigationInput::RecentSentence(int n) {
    if (!merge_) return std::nullopt;
    // Held until the text is copied, because the entry found belongs to the merge's record and
    // could change once the lock is gone.
    std::lock_guard guard(merge_->Lock());
    const NavigationRecord::HistoryEntry* e = merge_->Primary().FindRecentSentence(n, -1, -1);
    if (!e) return std::nullopt;
    return std::string(e->text);
}

bool NavigationInput::GetAnalogInputs(std::uint8_t (*out)[24]) {
    if (!out || !merge_) return false;
    const auto block = merge_->AnalogBlock();
    std::memcpy(*out, block.data(), block.size());
    return true;
}

void NavigationInput::ResetMarkCounters() {
    if (merge_) merge_->ResetMarkCounters();
}

std::string NavigationInput::FormatPortStatus() const {
    std::string text;
    for (const auto& reader : readers_) {
        if (!reader || !reader->Entry().enable) continue;
        char piece[64];
        // For a closed port, playback is named before a lost device, as it applies to all readers.
        if (reader->IsOpen())
            std::snprintf(piece, sizeof piece, "[Bytes=%d OF=%d] ", reader->BytesRead(), reader->Overflows());
        else
            std::snprintf(piece, sizeof piece, "%s",
                          host_.PlaybackActive() ? "[Playback Mode] "
                          : reader->DeviceLost() ? "[Device Lost] "
                                                 : "[Cannot Open Port] ");
        text += piece;
    }
    // Four open ports with large counters can exceed the limit, so the last piece may be cut in
    // the middle.
    if (text.size() > 99) text.resize(99);
    return text;
}

}  // namespace nerivade
