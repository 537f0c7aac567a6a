/*
 * Holds the system configuration records of the sonar: a default built from the installed system
 * type, the last live one, the last one from playback and an empty one. BuildExpected must run
 * first to create the default, which RefreshExpected then fills from the live subsystems; Accept
 * stores live messages and updates the host's display split. Readers get copies of whichever
 * record the playback status selects. VerifySystemType separately compares a reported sonar with
 * the installed type and may rewrite the system type file. One mutex guards the records and
 * counters, and the change count rises whenever a record changes.
 */
#include "display/SystemConfiguration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayDiagnostics.h"
#include "display/DisplayServices.h"
#include "display/GeneralSettings.h"

namespace nerivade {

namespace {

bool In(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Mode value of a subsystem entry by system type; -1 leaves it unchanged.
int ModeValue(int t) {
    if (In(t, {1, 10, 26, 27, 33, 38}) || InRange(t, 40, 46) || InRange(t, 50, 53)) {
        return 3;
    }
    if (InRange(t, 4, 6) || t == 11 || t == 12 || InRange(t, 14, 20) || t == 28 || t == 30 || t == 37 ||
        t == 39 || t == 48 || t == 49) {
        return 0;
    }
    if (t == 13 || t == 22) {
        return 1;
    }
    // Types such as 32 and 34 end here, so RefreshExpected leaves the modes that BuildExpected
    // wrote.
    return -1;
}

// What tells one default record from another: the id goes to payload offset 0, the entry count to
// offset 12, and the two modes to offset 48 of the entries for subsystems 20 and 21.
struct DefaultLayout {
    std::uint32_t id;
    int entries;
    int mode20;
    int mode21;
};

// Returns false for a type without a default layout. Types 0 and 29 do succeed, but with no
// entries, so their record is just a head. Type 26, for example, gives id 139 and two entries with
// modes 0 and 3.
bool DefaultFor(int t, DefaultLayout& out) {
    if (t == 0 || t == 29) { out = {0, 0, 0, 0}; return true; }
    if (t == 1 || t == 10) { out = {133, 1, 3, 0}; return true; }
    if (In(t, {12, 16, 18, 30})) { out = {132, 1, 0, 0}; return true; }
    if (In(t, {4, 14, 15})) { out = {131, 2, 0, 0}; return true; }
    if (t == 13) { out = {134, 2, 1, 1}; return true; }
    if (In(t, {20, 27, 28, 33})) { out = {136, 2, 0, 0}; return true; }
    if (t == 22 || t == 32) { out = {138, 2, 1, 1}; return true; }
    if (t == 26) { out = {139, 2, 0, 3}; return true; }
    if (t == 34) { out = {139, 2, 3, 0}; return true; }
    return false;
}

// A complete record: the message header followed by a payload of zeros. Callers write only the
// fields that differ from 0.
std::vector<std::uint8_t> MakeRecord(std::uint32_t payloadBytes) {
    std::vector<std::uint8_t> r(SonarMessageHeader::Size + payloadBytes, 0);
    SonarMessageHeader h;
    h.marker = SonarMessageHeader::Marker;
    h.protocolVersion = 13;
    h.messageType = MessageTypeSystemConfiguration;
    h.commandType = 2;
    h.sequence = 0;
    h.payloadBytes = payloadBytes;
    h.Write(r);
    return r;
}

// Fills one entry at fixed little-endian byte offsets; offsets not written here keep the zeros of
// MakeRecord. RefreshExpected later overwrites many of the same offsets once live values are
// known.
void WriteDefaultEntry(std::span<std::uint8_t> e, std::uint32_t subsystem, int mode) {
    LeWrite32(e, 0, subsystem);
    LeWrite32(e, 8, 65537);
    LeWriteI32(e, 20, 250000);
    LeWriteI32(e, 24, 3);
    LeWrite32(e, 28, 65537);
    LeWriteI32(e, 40, 250000);
    LeWriteI32(e, 44, 3);
    LeWriteI32(e, 48, mode);
    LeWriteI32(e, 56, 16);
    LeWriteI32(e, 60, 100000);
    LeWriteI32(e, 68, 1);
    LeWriteI32(e, 84, -1);
    LeWriteI32(e, 88, 100);
    LeWriteI32(e, 92, 100);
    LeWriteI32(e, 104, 100);
    LeWriteI32(e, 108, 100);
    for (int i = 0; i < 4; ++i) {
        LeWriteI32(e, 120 + 4 * static_cast<std::size_t>(i), 1);
    }
}

std::int32_t Trunc(double v) {
    // The negated test also catches a value that is not a number. Anything outside the range
    // becomes 0 rather than the nearest limit, since converting it to an integer would be
    // undefined: 3.0e9 gives 0, while -1.9 gives -1.
    if (!(v > -2.0e9 && v < 2.0e9)) {
        return 0;
    }
    return static_cast<std::int32_t>(v);
}

// The entry of the first subsystem with this number, or null.
const std::uint8_t* FindEntry(const std::uint8_t* payload, std::size_t bytes, std::uint32_t subsystem) {
    // The entry count comes from the message, so the size is checked before the loop trusts it.
    // The returned pointer lies inside payload and lasts only as long as that does.
    if (!SystemConfiguration::ValidPayload(payload, bytes)) {
        return nullptr;
    }
    const std::uint32_t n = LeRead32({payload, bytes}, 12);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* e = payload + SystemConfiguration::kHeadBytes + i * SystemConfiguration::kEntryBytes;
        if (LeRead32({e, 4}, 0) == subsystem) {
            return e;
        }
    }
    return nullptr;
}

// One rule of the sonar check: for a reported id in ids, an installed type in accepted passes;
// otherwise action and proposed are the outcome that VerifySystemType acts on.
struct Row {
    std::initializer_list<int> ids;
    std::initializer_list<int> accepted;
    int action;
    int proposed;
};

// Each id stands in one row only, so the order of rows has no effect. An empty accepted list means
// that no installed type passes. Where action is 1, the proposed type is itself among the accepted
// ones, so the check passes once that type is installed; keep this so when adding rows.
const Row kRows[] = {
    {{1, 2, 16}, {4, 11, 12, 14, 15, 16, 18, 29, 49}, 2, 0},
    {{3, 4}, {1, 10, 29}, 1, 1},
    {{5, 9}, {29, 48}, 3, 0},
    {{6, 10}, {}, 4, 0},
    {{7, 8, 12, 31}, {48}, 1, 48},
    {{11, 17, 30}, {13, 29}, 1, 13},
    {{13, 15, 22}, {}, 5, 0},
    {{14}, {17, 19, 29, 48}, 6, 0},
    {{18}, {26, 29, 34}, 1, 34},
    {{19}, {20, 29}, 1, 20},
    {{20}, {29, 31}, 1, 31},
    {{21}, {22, 29, 49}, 1, 22},
    {{23}, {27}, 1, 27},
    {{24}, {30}, 1, 30},
    {{25}, {28, 29}, 1, 28},
    {{26}, {29, 32}, 1, 32},
    {{27}, {33}, 1, 33},
    {{32}, {37}, 1, 37},
    {{33}, {38}, 1, 38},
    {{34}, {39, 49}, 1, 39},
    {{35}, {40, 49}, 1, 40},
    {{36}, {43, 49, 50, 52}, 1, 43},
    {{37}, {44, 49, 51, 53}, 1, 44},
    {{38}, {41, 45}, 1, 41},
    {{39}, {42, 46}, 1, 42},
    {{43}, {29, 47, 49}, 1, 47},
};

} // namespace

SystemConfiguration::SystemConfiguration() = default;

// Gives 0 while no services or host are attached, which DefaultFor treats as a layout without
// entries.
int SystemConfiguration::SystemType() const {
    return services_ != nullptr && services_->host != nullptr ? services_->host->SystemType() : 0;
}

bool SystemConfiguration::ValidPayload(const std::uint8_t* payload, std::size_t bytes) {
    if (payload == nullptr || bytes < kHeadBytes) {
        return false;
    }
    const std::span<const std::uint8_t> p(payload, bytes);
    // The two counts are 32-bit values from the message. Widening them to 64 bits keeps a huge
    // count from wrapping round to a small need. Extra bytes after the last block are accepted.
    const std::uint64_t need = kHeadBytes + static_cast<std::uint64_t>(LeRead32(p, 12)) * kEntryBytes +
                               static_cast<std::uint64_t>(LeRead32(p, 16)) * kTrailingBlockBytes;
    return bytes >= need;
}

void SystemConfiguration::BuildExpected() {
    std::lock_guard<std::mutex> hold(lock_);
    // The work is done once, and the flag is set even when the type has no layout, so the services
    // must be attached and the system type known before the first call.
    if (flags_ & 1) {
        return;
    }
    flags_ |= 1;
    if (!defaultRecord_.empty()) {
        return;
    }
    // Stands in during playback until the file supplies a record: its id and counts are all 0.
    emptyRecord_ = MakeRecord(static_cast<std::uint32_t>(kHeadBytes));
    DefaultLayout d{};
    // The host is asked while lock_ is held. The mutex is not recursive, so the host must not call
    // back into this object from there.
    if (!DefaultFor(SystemType(), d)) {
        return;
    }
    const std::uint32_t payloadBytes = static_cast<std::uint32_t>(kHeadBytes + d.entries * kEntryBytes);
    defaultRecord_ = MakeRecord(payloadBytes);
    std::span<std::uint8_t> p = std::span<std::uint8_t>(defaultRecord_).subspan(SonarMessageHeader::Size);
    LeWrite32(p, 0, d.id);
    LeWrite32(p, 12, static_cast<std::uint32_t>(d.entries));
    for (int i = 0; i < d.entries; ++i) {
        WriteDefaultEntry(p.subspan(kHeadBytes + i * kEntryBytes, kEntryBytes), i == 0 ? 20u : 21u,
                          i == 0 ? d.mode20 : d.mode21);
    }
    ++changeCount_;
}

// Shared by the live and playback setters, which must hold lock_. A refused message leaves the
// slot and the change count as they were. The entry counts are not checked here: Accept does that
// beforehand for live messages, and FindEntry again for every lookup.
bool SystemConfiguration::Keep(const SonarMessage* message, std::vector<std::uint8_t>& slot) {
    if (message == nullptr) {
        return false;
    }
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    if (h.marker != SonarMessageHeader::Marker || h.messageType != MessageTypeSystemConfiguration ||
        payload.size() <= 63) {
        return false;
    }
    const std::span<const std::uint8_t> bytes = SonarMessageBytes(message);
    // Copies the header and the payload it announces, leaving out whatever follows them in the
    // message.
    slot.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(SonarMessageHeader::Size + payload.size()));
    ++changeCount_;
    return true;
}

bool SystemConfiguration::SetLive(const SonarMessage* message) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!Keep(message, hubCopy_)) {
        return false;
    }
    // Counts only messages that were kept; ClearLive does not reset it.
    ++receiveCount_;
    return true;
}

bool SystemConfiguration::SetPlayback(const SonarMessage* message) {
    std::lock_guard<std::mutex> hold(lock_);
    return Keep(message, fileCopy_);
}

// Afterwards live readers fall back to the default record.
void SystemConfiguration::ClearLive() {
    std::lock_guard<std::mutex> hold(lock_);
    hubCopy_.clear();
    ++changeCount_;
}

void SystemConfiguration::ClearPlayback() {
    std::lock_guard<std::mutex> hold(lock_);
    fileCopy_.clear();
    ++changeCount_;
}

void SystemConfiguration::MarkChanged() {
    std::lock_guard<std::mutex> hold(lock_);
    ++changeCount_;
}

std::int32_t SystemConfiguration::GetChangeCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return changeCount_;
}

std::int32_t SystemConfiguration::GetReceiveCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return receiveCount_;
}

std::vector<std::uint8_t> SystemConfiguration::DefaultRecord() const {
    std::lock_guard<std::mutex> hold(lock_);
    return defaultRecord_;
}

// Makes the same choice as CurrentLocked, but by the caller's flag instead of the host's status,
// and returns the whole record with its message header. The result is empty if neither the copy
// nor its fallback exists.
std::vector<std::uint8_t> SystemConfiguration::StartRecord(bool playback) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (playback) {
        return !fileCopy_.empty() ? fileCopy_ : emptyRecord_;
    }
    return !hubCopy_.empty() ? hubCopy_ : defaultRecord_;
}

// The caller must hold lock_ and may use the pointer only while holding it, as a setter can
// replace the vector. Status 5 selects the live side and is also assumed without a host. A result
// that is not null has at least a full payload head, so callers can read the head fields without
// another check.
const std::vector<std::uint8_t>* SystemConfiguration::CurrentLocked() const {
    const int playback = services_ != nullptr && services_->host != nullptr ? services_->host->PlaybackStatus() : 5;
    const std::vector<std::uint8_t>* r;
    if (playback == 5) {
        r = !hubCopy_.empty() ? &hubCopy_ : &defaultRecord_;
    } else {
        r = !fileCopy_.empty() ? &fileCopy_ : &emptyRecord_;
    }
    return r->size() >= SonarMessageHeader::Size + kHeadBytes ? r : nullptr;
}

bool SystemConfiguration::GetCurrent(std::vector<std::uint8_t>& payload) const {
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<std::uint8_t>* r = CurrentLocked();
    if (r == nullptr) {
        return false;
    }
    // Strips the message header, so offsets in the result count from the payload's start. On
    // failure the caller's vector is left alone.
    payload.assign(r->begin() + SonarMessageHeader::Size, r->end());
    return true;
}

bool SystemConfiguration::CurrentIdentity(std::uint32_t& systemId, std::uint32_t& word20) const {
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<std::uint8_t>* r = CurrentLocked();
    if (r == nullptr) {
        return false;
    }
    const std::span<const std::uint8_t> p = std::span<const std::uint8_t>(*r).subspan(SonarMessageHeader::Size);
    systemId = LeRead32(p, 0);
    word20 = LeRead32(p, 20);
    return true;
}

bool SystemConfiguration::FindSubsystemEntry(int channelKey, std::vector<std::uint8_t>& entry) const {
    std::uint32_t subsystem = 0;
    if (services_ != nullptr && services_->host != nullptr) {
        // The host is asked before lock_ is taken. A subsystem answers to two keys, its channel
        // offset and the next one: offset 4 matches keys 4 and 5. If several match, the last one
        // wins.
        for (int i = 0; i < 3; ++i) {
            LiveSubsystem s;
            if (services_->host->GetLiveSubsystem(i, s) && s.present &&
                (s.ChannelOffset == channelKey || s.ChannelOffset == channelKey - 1)) {
                subsystem = static_cast<std::uint32_t>(s.SubSystem);
            }
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<std::uint8_t>* r = CurrentLocked();
    if (r == nullptr) {
        return false;
    }
    const std::uint8_t* e = FindEntry(r->data() + SonarMessageHeader::Size, r->size() - SonarMessageHeader::Size,
                                      subsystem);
    if (e == nullptr) {
        return false;
    }
    // A copy, because the record may be replaced as soon as the lock is released.
    entry.assign(e, e + kEntryBytes);
    return true;
}

// Takes a live configuration message: checks its size, stores it and derives the display split
// from its entries. It must be called without lock_, since CurrentIdentity and SetLive each take
// it.
void SystemConfiguration::Accept(const SonarMessage* message) {
    if (message == nullptr || SonarMessageType(message) != MessageTypeSystemConfiguration) {
        return;
    }
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    if (!ValidPayload(payload.data(), payload.size())) {
        DisplayDiagnostics::Report("system configuration of %zu bytes does not hold its entries, ignored",
                                   payload.size());
        return;
    }
    const std::uint32_t reported = LeRead32(payload, 0);
    DisplayHost* host = services_ != nullptr ? services_->host : nullptr;
    std::uint32_t currentId = 0, word20 = 0;
    // The comparison has to come before SetLive, which would replace the very record whose id is
    // compared.
    if (CurrentIdentity(currentId, word20) && currentId != reported && host != nullptr) {
        host->ClearSystemChecked();  // a different sonar is checked again
    }
    SetLive(message);
    if (host == nullptr) {
        return;
    }
    if (reported == 0) {
        host->SetDisplaySplitChoice(0);
        return;
    }
    // These pointers lead into the message, not into the stored copy, so reading them needs no
    // lock.
    const std::uint8_t* e20 = FindEntry(payload.data(), payload.size(), 20);
    const std::uint8_t* e21 = FindEntry(payload.data(), payload.size(), 21);
    // Without an entry for subsystem 20 the host keeps its present choice; with 20 alone the
    // choice is 1.
    if (e20 == nullptr) {
        return;
    }
    if (e21 == nullptr) {
        host->SetDisplaySplitChoice(1);
        return;
    }
    // Reads the word at entry offset 4, where RefreshExpected writes SonarOn. Bit 0 then stands
    // for subsystem 20 and bit 1 for 21: 20 alone gives 1, both give 3. For type 34 the two change
    // places, so 20 alone gives 2.
    int on20 = LeRead32({e20, 8}, 4) != 0 ? 1 : 0;
    int on21 = LeRead32({e21, 8}, 4) != 0 ? 1 : 0;
    if (SystemType() == 34) {
        std::swap(on20, on21);
    }
    host->SetDisplaySplitChoice(on20 | (on21 << 1));
}

// Brings the default record up to date with the live subsystems, entry by entry. It changes only a
// record that BuildExpected has made; the live and playback copies are not touched.
void SystemConfiguration::RefreshExpected() {
    const int t = SystemType();
    if (In(t, {2, 3, 6, 7, 8, 9, 21, 23, 24, 25, 31, 35, 36, 29})) {
        return;
    }
    DisplayHost* host = services_ != nullptr ? services_->host : nullptr;
    if (host == nullptr) {
        return;
    }
    const float water = general_ != nullptr ? general_->GetWaterSoundSpeed() : 1500.0f;
    std::lock_guard<std::mutex> hold(lock_);
    if (defaultRecord_.size() < SonarMessageHeader::Size + kHeadBytes) {
        return;
    }
    std::span<std::uint8_t> p = std::span<std::uint8_t>(defaultRecord_).subspan(SonarMessageHeader::Size);
    const std::uint32_t n = LeRead32(p, 12);
    const bool subBottom = In(t, {5, 17, 19, 48, 49});
    for (std::uint32_t i = 0; i < n && i < 2; ++i) {
        const int slot = i == 0 ? (subBottom ? 0 : 1) : 2;
        LiveSubsystem s;
        // An absent subsystem leaves its entry with the earlier values.
        if (!host->GetLiveSubsystem(slot, s) || !s.present) {
            continue;
        }
        std::span<std::uint8_t> e = p.subspan(kHeadBytes + i * kEntryBytes, kEntryBytes);
        // The divisor below must not be 0, so a sound speed that is zero, negative or not a number
        // is replaced by 1500.
        const float speed = water > 0.0f ? water : 1500.0f;
        // With RangeOrRate 1 the value is worked out from the ping setting: a sample rate of
        // 100000, a PingRate of 150 and a speed of 1500 give 15000000 / 750000 = 20. Otherwise
        // ADCDepth is used directly.
        const std::int32_t v = s.RangeOrRate == 1
                                   ? Trunc(static_cast<double>(s.InputSampleRate) * s.PingRate / (speed * 500.0))
                                   : Trunc(s.ADCDepth);
        LeWrite32(e, 0, static_cast<std::uint32_t>(s.SubSystem));
        LeWrite32(e, 4, s.SonarOn);
        LeWrite32(e, 8, 65537);
        LeWriteI32(e, 12, Trunc(s.ADCDelay));
        LeWriteI32(e, 16, v);
        // Doubled as a floating-point number, so it cannot overflow an integer; a result of 2.0e9
        // or more becomes 0 through Trunc.
        LeWriteI32(e, 20, Trunc(2.0 * v));
        LeWriteI32(e, 24, s.installed ? 3 : 0);
        LeWrite32(e, 28, 65537);
        LeWriteI32(e, 32, Trunc(s.ADCDelay));
        LeWriteI32(e, 36, v);
        LeWriteI32(e, 40, Trunc(2.0 * v));
        if (ModeValue(t) >= 0) {
            LeWriteI32(e, 48, ModeValue(t));
        }
        LeWriteI32(e, 52, s.DataType);
        LeWriteI32(e, 56, s.RangeOrRate != 0 ? 16 : 0);
        LeWriteI32(e, 60, Trunc(s.PingRate * 1000.0));
        LeWriteI32(e, 64, s.CouplingSystem);
        LeWriteI32(e, 68, s.couplingDecimator);
        LeWriteI32(e, 72, s.CouplingDelay);
        LeWriteI32(e, 76, s.Trigger);
        LeWriteI32(e, 80, 0);
        LeWriteI32(e, 84, -1);
        // PulsePower is taken as a percentage of the overall power: 50 overall and 80 for one
        // pulse give 40.
        const auto power = [&](int k) { return Trunc(static_cast<double>(s.OverallPulsePower) * s.PulsePower[k] / 100.0); };
        LeWriteI32(e, 88, power(0));
        LeWriteI32(e, 92, power(1));
        LeWriteI32(e, 96, 0);
        LeWriteI32(e, 100, 0);
        LeWriteI32(e, 104, power(0));
        LeWriteI32(e, 108, power(1));
        LeWriteI32(e, 112, power(2));
        LeWriteI32(e, 116, power(3));
        for (int k = 0; k < 4; ++k) {
            LeWriteI32(e, 120 + 4 * static_cast<std::size_t>(k), Trunc(s.ADCGain[k] * 1000.0));
        }
        // The name field is 80 bytes long. Copying at most 79 into the cleared field keeps a
        // closing zero.
        std::memset(e.data() + 136, 0, 80);
        std::memcpy(e.data() + 136, s.Pulse.data(), std::min<std::size_t>(s.Pulse.size(), 79));
        // Cleared before the lookup, so that a pulse missing from the table does not keep the
        // details of the previous one.
        std::memset(e.data() + 216, 0, 684 - 216);
        PulseTableFields f;
        if (host->GetPulseTableEntry(s.Pulse, f)) {
            LeWrite16(e, 216, f.word216);
            LeWrite32(e, 220, f.word220);
            LeWrite32(e, 224, f.word224);
            for (int row = 0; row < 6; ++row) {
                for (int col = 0; col < 8; ++col) {
                    // The source is indexed column first, the record row by row: row 1, column 2
                    // goes to 228 + 4 * 10 = 268. The 48 words end at offset 420, where the next
                    // field begins.
                    LeWrite32(e, 228 + 4 * static_cast<std::size_t>(row * 8 + col), f.table[col][row]);
                }
            }
            LeWrite16(e, 420, f.word420);
            // At most 255 bytes from offset 424 end before 679, which stays 0 and closes the text
            // ahead of the word at 680.
            std::memcpy(e.data() + 424, f.text.data(), std::min<std::size_t>(f.text.size(), 255));
            LeWrite32(e, 680, f.word680);
        }
    }
    ++changeCount_;
}

// Looks up the outcome for a reported sonar id and an installed system type. Action 0 means that
// they agree; an id found in no row gives action 7.
SystemConfiguration::Decision SystemConfiguration::Decide(std::uint32_t reported, int installed) {
    for (const Row& row : kRows) {
        // Ids from 1000 up are all treated as 1000, which is in no row. Without the limit, a very
        // large id would turn negative when converted to int.
        if (!In(static_cast<int>(std::min<std::uint32_t>(reported, 1000)), row.ids)) {
            continue;
        }
        if (In(installed, row.accepted)) {
            return {0, 0};
        }
        // Installed types 45 and 46 belong to reported ids 38 and 39. If they are crossed, action
        // 8 proposes the matching one in place of the row's own proposal.
        if (reported == 38 && installed == 46) {
            return {8, 45};
        }
        if (reported == 39 && installed == 45) {
            return {8, 46};
        }
        return {row.action, row.proposed};
    }
    return {7, 0};  // 0, 28, 29, 40, 41, 42, 44 and above
}

void SystemConfiguration::Report(const std::string& text, const std::string& title) const {
    if (services_ != nullptr && services_->prompter != nullptr) {
        services_->prompter->Report(text, title);
    }
}

// Puts the proposed type at the start of the system type file and keeps the first four characters
// of the old content after it as a note. With 34 proposed, the file then begins with 34, a blank
// line, and a colon followed by the old characters. Returns true only if everything was written.
bool SystemConfiguration::RewriteSystemTypeFile(int proposed) const {
    // Mode r+ needs an existing file and does not shorten it, so old content beyond the new text
    // remains.
    std::FILE* f = std::fopen(systemTypeFile_.c_str(), "r+");
    if (f == nullptr) {
        return false;
    }
    char old[32] = {};
    const std::size_t got = std::fread(old, 1, 4, f);
    (void)got;
    // A stream open for update must be repositioned between reading and writing; this also makes
    // the new text start at the first byte.
    std::rewind(f);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d\n\n: %s\n", proposed, old);
    const std::size_t length = std::min<std::size_t>(n > 0 ? static_cast<std::size_t>(n) : 0, 31);
    const bool written = std::fwrite(text, 1, length, f) == length;
    // Closing flushes the buffered text, so a failure may show only here. fclose stands first in
    // the condition so that the file is closed even after a short write.
    return std::fclose(f) == 0 && written;
}

// Acts on the decision for a reported configuration: asks, informs or does nothing. It stores no
// record, so it can run before or after Accept.
void SystemConfiguration::VerifySystemType(const SonarMessage* message) {
    if (message == nullptr || SonarMessageType(message) != MessageTypeSystemConfiguration) {
        return;
    }
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    if (!ValidPayload(payload.data(), payload.size())) {
        return;
    }
    const Decision d = Decide(LeRead32(payload, 0), SystemType());
    DisplayHost* host = services_ != nullptr ? services_->host : nullptr;
    SystemCheckPrompter* prompter = services_ != nullptr ? services_->prompter : nullptr;
    const char* const kError = "System Configuration Error";
    switch (d.action) {
    case 1:
    case 8: {
        // Switching needs an answer from the user, so without a prompter nothing is changed.
        if (prompter == nullptr) {
            return;
        }
        const int dialog = d.action == 1 ? 388 : 421;
        // The restart is demanded only after the user chose to switch and the file was rewritten.
        if (prompter->AskVerification(dialog) == SystemCheckPrompter::Choice::Switch &&
            RewriteSystemTypeFile(d.proposed)) {
            Report("Please restart Nerivade", "System Configuration Changed");
            if (host != nullptr) {
                host->SetRestartRequired();
            }
        }
        return;
    }
    case 2:
        if (prompter != nullptr) {
            // The answer is not used: action 2 has no type to propose, so the dialog only informs.
            prompter->AskVerification(389);
        }
        return;
    case 3:
    case 4:
    case 5:
    case 6: {
        static const char* const kTexts[] = {"Nerivade OMBU or Nerivade Sub-Bottom Needed",
                                             "Sonar Type No Longer Supported", "Unsupported Sonar Type",
                                             "Nerivade OMBU, Nerivade Lask, or Nerivade Sub-Bottom Needed"};
        // Actions 3 to 6 select texts 0 to 3, so the order of the texts must follow the action
        // numbers. The restart is required even when no prompter can show the text.
        Report(kTexts[d.action - 3], kError);
        if (host != nullptr) {
            host->SetRestartRequired();
        }
        return;
    }
    case 7:
        // An unknown id is only reported; unlike the cases above it does not require a restart.
        Report("Unknown Sonar Type", kError);
        return;
    default:
        return;
    }
}

} // namespace nerivade
