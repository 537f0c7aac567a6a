/*
 * Merges navigation input into passing sonar data. ProcessMessage chooses a record by the
 * message's source and decodes sensor messages into it; for sonar data it stamps the record's
 * values into the data header in place, then lays the installation's manual values and derived
 * depth and layback over them. The records, settings and analog block are shared under lock_.
 * Settings are not read in Attach, which only raises a flag that the next ProcessMessage call acts
 * on, even one with a null message.
 */
#include "navigation/SegyDataProcessor.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationHost.h"
#include "navigation/SeaWater.h"
#include "recording/clock/ClockKeeping.h"

#include <cmath>
#include <mutex>

namespace nerivade {

namespace {

constexpr std::uint16_t kTypeSonarData = 80;
constexpr std::uint16_t kTypeNmeaText = 2002;
constexpr std::uint16_t kTypeAnalog = 2040;
constexpr std::uint16_t kTypeCableCounter = 2100;
constexpr std::uint16_t kTypeCableOther = 8060;

// Converting a double that does not fit an int32 is undefined in C++, so the ends are clamped and
// NaN becomes 0. Otherwise the fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
std::int32_t Truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// A tick of 0 means "never"; a real tick that happens to be 0 is moved by one.
std::uint32_t NowTick() {
    const std::uint32_t t = ClockMilliseconds();
    return t == 0 ? 1 : t;
}

}  // namespace

SegyDataProcessor::SegyDataProcessor(NavigationHost& host, std::function<NavigationInputSettings()> settings)
    : host_(host), settingsSource_(std::move(settings)) {
    // Every slot starts as already stamped with the present mark, so only a mark that changes from
    // now on is written into data.
    lastStampedMark_.fill(host_.Installation().markNumber);
    host_.TakeEventMark();  // an edge seen before the merge existed is not a new event
}

SegyDataProcessor::~SegyDataProcessor() {
    if (hub_) hub_->RemoveObserver(this);
}

void SegyDataProcessor::Attach(MessageProcessor& hub) {
    if (hub_) return;
    {
        std::lock_guard guard(lock_);
        playback_.SetEventSentencesIgnored(true);
    }
    // Raised before the observer is added, so the first message delivered already finds the
    // settings loaded.
    reload_.store(1);
    hub_ = &hub;
    hub.AddObserver(this);
}

void SegyDataProcessor::ResetMarkCounters() {
    std::lock_guard guard(lock_);
    lastStampedMark_.fill(host_.Installation().markNumber);
}

std::array<std::uint8_t, 24> SegyDataProcessor::AnalogBlock() {
    std::lock_guard guard(lock_);
    return analog_;
}

NavigationRecord* SegyDataProcessor::RecordFor(int source, int channel) {
    switch (source) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7: return &primary_;
    // Source 4 is split by channel: the configured time port feeds its own record, other channels
    // the primary one.
    case 4: return channel == settings_.ports[NavigationInputSettings::TimePort].port ? &time_ : &primary_;
    case 5: return &playback_;
    default: return nullptr;
    }
}

void SegyDataProcessor::NoteResult(ParseResult result) {
    if (result == ParsePosition || result == ParsePositionTime) positionTick_.store(NowTick());
    // Relies on the order of the enum: results from ParsePosition upwards count as navigation.
    if (result >= ParsePosition) navigationTick_.store(NowTick());
}

void SegyDataProcessor::ProcessMessage(SonarMessage* message, int source, int) {
    // The records are read by other threads (sentence list, time checks)
    // under the navigation lock, so the merge holds it while it works.
    std::lock_guard guard(lock_);
    if (reload_.exchange(0) != 0) {
        settings_ = settingsSource_ ? settingsSource_() : NavigationInputSettings {};
        for (NavigationRecord* r : {&primary_, &time_, &playback_}) {
            if (settings_.gxyAsGgu) r->AddOptions(NavigationRecord::OptionGxyAsGgu);
            else r->RemoveOptions(NavigationRecord::OptionGxyAsGgu);
            // Options stay in a record between reloads, which is why the setting above is removed
            // explicitly when off.
            r->AddOptions(NavigationRecord::OptionPositionGivesTime);
        }
    }
    if (!message) return;
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    NavigationRecord* record = RecordFor(source, header.channel);
    if (!record) return;
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    const bool bathymetric = IsBathymetricSystemType(host_.SystemType());

    switch (header.messageType) {
    case kTypeSonarData:
        StampData(message, *record);
        break;
    case kTypeNmeaText: {
        if (bathymetric) return;
        const NavigationInstallation inst = host_.Installation();
        ParseResult result;
        if (record == &primary_) {
            // The record is first brought to the current mark, so a difference after decoding can
            // only come from the message. With mark 41, a sentence that advances the record to 42
            // makes 42 the current mark.
            if (record->GetMarkNumber(0) != inst.markNumber) record->SetMarkNumber(inst.markNumber);
            result = record->DecodeSensorMessage(message);
            // An EVT or EMA advanced the record's mark: it becomes the current one.
            if (record->GetMarkNumber(0) != inst.markNumber) host_.SetMarkNumber(record->GetMarkNumber(0));
        } else {
            result = record->DecodeSensorMessage(message);
            // Played-back text stops here, so it neither checks the clock nor refreshes the ticks.
            if (record == &playback_) return;
        }
        const int timePort = settings_.ports[NavigationInputSettings::TimePort].port;
        // Once a time port is configured, only the time record may drive the clock check; a time
        // in a primary sentence is then ignored.
        if (inst.timeSyncSource == 1 && (result == ParsePositionTime || result == ParseTimeOnly) &&
            (timePort <= 0 || record == &time_))
            host_.CheckGpsTime(source == 4, *record, payload);
        NoteResult(result);
        break;
    }
    case 2020:
    case 2060:
    case 2070:
    case 2101:
        if (bathymetric) return;
        NoteResult(record->DecodeSensorMessage(message));
        break;
    case 3001:
    case 3002:
    case 3003:
    case 3004:
        NoteResult(record->DecodeSensorMessage(message));
        break;
    case kTypeAnalog:
        // The block is the 24 bytes after the first 12; a shorter payload leaves the previous
        // block and tick in place.
        if (payload.size() >= 36) {
            std::copy(payload.begin() + 12, payload.begin() + 36, analog_.begin());
            analogTick_.store(NowTick());
        }
        break;
    case kTypeCableCounter:
        if (payload.size() >= 24 && LeRead16(payload, 22) != 0) host_.SetCableSpeed(LeReadFloat(payload, 16));
        record->DecodeSensorMessage(message);
        host_.MarkChanged();
        break;
    case kTypeCableOther:
        // The same two fields as in the case above, each 12 bytes earlier: flag at 10 instead of
        // 22, speed at 4 instead of 16.
        if (payload.size() >= 12 && LeRead16(payload, 10) != 0) host_.SetCableSpeed(LeReadFloat(payload, 4));
        record->DecodeSensorMessage(message);
        host_.MarkChanged();
        break;
    default: break;
    }
}

void SegyDataProcessor::StampData(SonarMessage* message, NavigationRecord& record) {
    // Done before the installation is read below, so a new mark already goes into this message.
    if (host_.TakeEventMark()) {
        std::int32_t mark = host_.Installation().markNumber + 1;
        // Wraps to 1 rather than 0, because a mark of 0 is never stamped.
        if (mark > MarkNumberLimit) mark = 1;
        host_.SetMarkNumber(mark);
    }
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    const std::span<std::uint8_t> payload = SonarMessagePayload(message);
    SonarDataHeader h;
    if (!h.Read(payload)) return;  // too short to carry a data header: passed on unstamped
    const NavigationInstallation inst = host_.Installation();
    bool stamped = false;
    for (int index = 0; index < 3; ++index) {
        int subSystem = 0, offset = 0;
        if (!host_.GetSubsystem(index, subSystem, offset) || subSystem != header.subsystem) continue;
        record.DecodeSensorMessage(message);
        record.StampSonarData(h, index, header.channel, 0);
        const int slot = header.channel + offset;
        // Each slot, channel plus subsystem offset, remembers its last mark, so a mark is stamped
        // once per slot and not in every message that follows.
        if (slot >= 0 && slot <= 62 && inst.markNumber != 0 &&
            inst.markNumber != lastStampedMark_[static_cast<std::size_t>(slot)]) {
            if (h.MarkNumber == 0 && (h.MSB1 >> 12) == 0) {
                h.MarkNumber = static_cast<std::uint16_t>(inst.markNumber);
                // The mark is split: the low 16 bits go to MarkNumber, the next four to the top of
                // MSB1. Mark 70000 is 0x11170, so MarkNumber gets 0x1170 and the top four bits get
                // 1.
                h.MSB1 = static_cast<std::uint16_t>((h.MSB1 & 0x0FFF) | (((inst.markNumber >> 16) & 0xF) << 12));
            }
            // Noted even when the header already carried a mark, which is then left as it was.
            lastStampedMark_[static_cast<std::size_t>(slot)] = inst.markNumber;
        }
        // Must follow StampSonarData, or the stamped values would overwrite the manual ones.
        ApplyInstallation(h, inst);
        stamped = true;
    }
    if (stamped) h.Write(payload);
}

void SegyDataProcessor::ApplyInstallation(SonarDataHeader& h, const NavigationInstallation& inst) {
    if (inst.speedOverride) {
        // The speed is kept in tenths, with the hundredths digit in the low four bits of LSB2:
        // 4.25 gives 42 and 5.
        h.NMEASpeed = static_cast<std::int16_t>(Truncate(inst.manualSpeed * 10.0));
        // The digit replaces the stamped one rather than merging with it.
        const std::int32_t digit = Truncate(inst.manualSpeed * 100.0) % 10;
        h.LSB2 = static_cast<std::uint16_t>((h.LSB2 & ~0x000F) | (digit & 0xF));
    }
    if (inst.altitudeOverride) h.Altitude = Truncate(inst.manualBottom * 1000.0);
    if (inst.depthSource == 0) h.DepthmM = Truncate(inst.manualDepth * 1000.0);
    else if (inst.depthSource == 1 && !(h.ValidityFlags & (1u << SlotDepth)))
        DepthFromPressure(h, h.Temperature10DegC / 10.0);

    double cable = 0;
    if (inst.cableOutSource == 0) {
        h.CableOut = static_cast<std::int16_t>(Truncate(inst.manualCableOut * 10.0));
        cable = inst.manualCableOut;
    } else if (inst.cableOutSource >= 1 && inst.cableOutSource <= 8) {
        // The header holds tenths, so 123 is passed on as 12.3. The layback below uses the value
        // read back from the host.
        host_.SetCableOut(static_cast<float>(h.CableOut / 10.0));
        if (!(h.ValidityFlags & (1u << SlotCableOut))) host_.SetCableSpeed(0);
        host_.MarkChanged();
        cable = host_.CableOut();
    }
    switch (inst.laybackSource) {
    case 0: h.LaybackFloat = inst.manualLayback; break;
    case 1: {
        const double d = h.DepthmM / 1000.0 + settings_.offsets[OffsetHeight];
        // Treats the cable as the long side of a right triangle: 50 out at a depth of 30 gives 40.
        // A cable no longer than the depth gives 0, which keeps the root from a negative argument.
        h.LaybackFloat = cable * cable > d * d ? static_cast<float>(std::sqrt(cable * cable - d * d)) : 0.0f;
        break;
    }
    case 2:
        // A CableOut of 500 (50.0) with factor 0.8 gives 40; a factor outside 0..1 is ignored and
        // gives 50.
        h.LaybackFloat = inst.catenaryFactor >= 0 && inst.catenaryFactor <= 1
                             ? static_cast<float>(h.CableOut * inst.catenaryFactor / 10.0)
                             : static_cast<float>(h.CableOut / 10.0);
        break;
    case 3: break;
    default: h.LaybackFloat = 0; break;
    }
}

void SegyDataProcessor::DepthFromPressure(SonarDataHeader& h, double temperature) {
    const double psi = h.PressurePSI1000 / 1000.0;
    if (psi <= 0) {
        h.DepthmM = 0;
        return;
    }
    // Gauge pressure in pascals (6894.757 Pa per psi) over ρg.
    const double gauge = psi - 14.7;
    const double bar = gauge * 6894.757 / 100000.0;
    const double rho = SeaWaterDensity(35.0, temperature, bar);
    double depth = 0;
    // A density of 0 or NaN fails this test and leaves the depth at 0.
    if (rho > 0) {
        depth = gauge * 6894.757 / 9.80665 / rho;
        if (depth < -10000) depth = -10000;
        if (depth > 10000) depth = 10000;
    }
    h.DepthmM = Truncate(depth * 1000.0);
}

}  // namespace nerivade
