/*
 * Turns the stored settings of the sonar's subsystems into commands on the command link and keeps
 * what the replies report. Setters only change the stored copy and raise a change count. Update
 * sees that the count moved, compares the live copies with the ones last sent and sends what
 * differs, or nearly everything on a forced send. OnMessage is the way back: it files the replies,
 * and the answer to a type 142 request releases the window commands, because these are counted in
 * samples and need the reported rate. One lock guards the state both paths share.
 */
#include "vantu/SonarController.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "core/acquisition/NetworkLinks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantu {

using namespace nerivade;

namespace {

constexpr int Source = NetworkLinks::OwnCommandSource;

// A tick count below the last one, as after a wrap, is due at once: last 4294967000 and now 200
// give true, although the unsigned difference is only 496.
bool Due(std::uint32_t now, std::uint32_t last, std::uint32_t interval)
{
    return now < last || now - last >= interval;
}

std::array<std::uint8_t, 256> TextPayload(const std::string& text)
{
    // The array starts as zeros and takes at most 255 bytes of text, so the last byte is always
    // zero and a longer text is cut.
    std::array<std::uint8_t, 256> p{};
    std::memcpy(p.data(), text.data(), std::min<std::size_t>(text.size(), 255));
    return p;
}

// A window edge in samples from its value in the subsystem's window units.
std::int64_t ToSamples(float value, int units, double rateHz)
{
    double v = value;
    // Adding 0.49 makes the truncating cast below round a positive value: 10 in units 1 at a rate
    // of 20000 gives 200.49, hence 200. Any other unit number passes the value through as samples
    // already.
    if (units == 1)
        v = value * rateHz / 1000.0 + 0.49;
    else if (units == 2)
        v = value * rateHz / 750.0 + 0.49;
    // Must come before the clamp, which lets a NaN through; casting that to an integer is
    // undefined.
    if (!std::isfinite(v))
        return 0;
    // The bound also leaves room for the doubling in SendAdcWindows: twice 2.0e9 still fits an
    // unsigned 32-bit field.
    return static_cast<std::int64_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// To the nearest whole unit: a float setting such as 0.01 scaled by 1000
// lies just below 10 and would otherwise be sent as 9.
std::int32_t Scaled(double v)
{
    return std::isfinite(v) ? static_cast<std::int32_t>(std::round(std::clamp(v, -2.0e9, 2.0e9))) : 0;
}

} // namespace

// Registers itself with the hub and keeps only a reference to the links, so they must outlive this
// object; the destructor uses them again to unregister.
SonarController::SonarController(NetworkLinks& links) : links_(links)
{
    links_.CommandHub().AddObserver(this);
}

SonarController::~SonarController()
{
    links_.CommandHub().RemoveObserver(this);
}

void SonarController::SetNumSonars(int n)
{
    std::lock_guard l(lock_);
    // The send and reply loops visit only indexes below this number, so it must stay within the
    // subsystem array.
    numSonars_ = std::clamp(n, 0, MaxSubsystems);
}

void SonarController::SetConfigurationType(int type)
{
    std::lock_guard l(lock_);
    configurationType_ = type;
}

SubsystemSettings SonarController::GetSettings(int n) const
{
    std::lock_guard l(lock_);
    return subsystems_[static_cast<std::size_t>(Index(n))].live;
}

// Replaces the whole live copy, ReportedValue included, and marks the subsystem active; inactive
// ones are skipped both when sending and when matching replies. Nothing goes out until the next
// Update with the link up.
void SonarController::SetSettings(const SubsystemSettings& settings, int n)
{
    std::lock_guard l(lock_);
    Subsystem& s = subsystems_[static_cast<std::size_t>(Index(n))];
    s.active = true;
    s.live = settings;
    ++settingsChangeCount_;
}

QcSettings SonarController::GetQcSettings(int n) const
{
    std::lock_guard l(lock_);
    return subsystems_[static_cast<std::size_t>(Index(n))].qc;
}

void SonarController::SetQcSettings(const QcSettings& settings, int n)
{
    std::lock_guard l(lock_);
    Subsystem& s = subsystems_[static_cast<std::size_t>(Index(n))];
    s.active = true;
    // The version runs on here whatever the caller's copy holds: with 4 stored and 0 passed in,
    // the result is 5. SendSubsystemSettings compares versions only, so setting equal values again
    // still sends them.
    const int version = s.qc.version;
    s.qc = settings;
    s.qc.version = version + 1;
    ++settingsChangeCount_;
}

SonarSerialSettings SonarController::GetSerialSettings() const
{
    std::lock_guard l(lock_);
    return serial_;
}

void SonarController::SetSerialSettings(const SonarSerialSettings& settings)
{
    std::lock_guard l(lock_);
    serial_ = settings;
    ++settingsChangeCount_;
}

SonarStorageSettings SonarController::GetStorageSettings() const
{
    std::lock_guard l(lock_);
    return storage_;
}

void SonarController::SetStorageSettings(const SonarStorageSettings& settings)
{
    std::lock_guard l(lock_);
    storage_ = settings;
    storage_.RecordFile = storage_.RecordFile.substr(0, SonarStorageSettings::RecordFileMax);
    ++settingsChangeCount_;
}

std::vector<std::string> SonarController::GetPulseNames(int n) const
{
    std::lock_guard l(lock_);
    return subsystems_[static_cast<std::size_t>(Index(n))].pulseNames;
}

// Counts only the replies of types 122, 124 and 142 that were taken; GetReceivedReplyCount counts
// every reply from the command link.
int SonarController::GetReplyCount() const
{
    std::lock_guard l(lock_);
    return replyCount_;
}

// Moves with each setter that stores settings, and also with a type 1025 reply, since that one
// writes into the live settings.
int SonarController::GetSettingsChangeCount() const
{
    std::lock_guard l(lock_);
    return settingsChangeCount_;
}

int SonarController::GetReceivedReplyCount() const
{
    std::lock_guard l(lock_);
    return receivedReplies_;
}

std::array<std::uint8_t, 100> SonarController::GetSonarStatus() const
{
    std::lock_guard l(lock_);
    return status_;
}

BottleStorageStatus SonarController::GetBottleStorageStatus() const
{
    std::lock_guard l(lock_);
    return bottle_;
}

int SonarController::GetReportedPingRate(int n) const
{
    std::lock_guard l(lock_);
    return subsystems_[static_cast<std::size_t>(Index(n))].reportedPingRate;
}

int SonarController::GetReportedAdcRate(int n) const
{
    std::lock_guard l(lock_);
    return subsystems_[static_cast<std::size_t>(Index(n))].reportedAdcRate;
}

// Takes only replies from the command link. The lock is held to the end, also while SendAdcWindows
// sends from here.
void SonarController::OnMessage(SonarMessage* message, int source, int)
{
    if (!message || source != NetworkLinks::CommandLinkId || SonarMessageCommandType(message) != CommandTypeReply)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    std::lock_guard l(lock_);
    ++receivedReplies_;
    // Runs the action on every active subsystem with the reply's number, so entries sharing a
    // number all take the same reply.
    auto matching = [&](auto&& action) {
        for (int n = 0; n < numSonars_; ++n) {
            Subsystem& s = subsystems_[static_cast<std::size_t>(n)];
            if (s.active && s.live.SubSystem == h.subsystem)
                action(n, s);
        }
    };
    switch (h.messageType) {
    case 40:
        if (payload.size() >= status_.size())
            std::memcpy(status_.data(), payload.data(), status_.size());
        // Renewed even when the block was too short to copy, so any type 40 reply puts off the
        // next status request.
        statusTick_ = platform::clock::TickCount();
        break;
    case 122: {
        // The division drops an incomplete entry at the end.
        const std::size_t entries = payload.size() / PulseEntryBytes;
        matching([&](int, Subsystem& s) {
            s.pulseList.assign(payload.begin(), payload.end());
            ++s.pulseListVersion;
            s.pulseNames.clear();
            for (std::size_t e = 0; e < entries; ++e) {
                auto entry = payload.subspan(e * PulseEntryBytes, PulseEntryBytes);
                // Without a zero byte the name fills its whole entry; an entry that begins with
                // zero ends the list.
                auto end = std::find(entry.begin(), entry.end(), std::uint8_t{0});
                if (end == entry.begin())
                    break;
                s.pulseNames.emplace_back(entry.begin(), end);
            }
        });
        ++replyCount_;
        break;
    }
    case 124:
    case 142:
    case 1025: {
        if (payload.size() < 4)
            break; // a reply without its value
        const std::int32_t value = LeReadI32(payload, 0);
        std::vector<int> changed;
        matching([&](int n, Subsystem& s) {
            if (h.messageType == 124) {
                s.reportedPingRate = value;
            } else if (h.messageType == 142) {
                // Raised only by a different rate, so repeated equal answers do not send the
                // windows again. Changed window settings raise the same flag in
                // SendSubsystemSettings.
                if (s.reportedAdcRate != value)
                    s.adcRateChanged = true;
                s.reportedAdcRate = value;
                // Noted even for an unchanged rate, because the flag may already be waiting from a
                // settings change; SendAdcWindows returns early if it is not.
                changed.push_back(n);
            } else {
                s.live.ReportedValue = value;
            }
        });
        if (h.messageType == 1025)
            ++settingsChangeCount_;
        else
            ++replyCount_;
        for (int n : changed)
            SendAdcWindows(n);
        break;
    }
    case 444:
        bottle_.Read(payload);
        break;
    default:
        break;
    }
}

// SendCommand takes the channel and command type ahead of the subsystem, unlike this method.
// Settings below go with command type 0, requests with 1.
void SonarController::Send(int type, int subsystem, int channel, int commandType, const void* payload, int size)
{
    links_.SendCommand(payload, size, type, channel, commandType, subsystem, Source);
}

void SonarController::SendValue(int type, int subsystem, int channel, std::int32_t value)
{
    std::uint8_t p[4];
    LeWriteI32(p, 0, value);
    Send(type, subsystem, channel, 0, p, 4);
}

void SonarController::Update()
{
    NetworkStatus status;
    links_.GetLinkState(status);
    // An odd counter means connected. Comparing the whole counter also catches a drop and
    // reconnect between two calls, such as 3 to 5, where the link looks up both times.
    const bool up = (status.command.connectionCounter & 1) != 0;
    const std::uint32_t now = platform::clock::TickCount();
    bool forced = false;
    UpdateLinked(up, status.command.connectionCounter, now, forced);
    // The live video goes with the full send (outside the lock: its window
    // may be made and its settings go out through the links).
    if (videoUpdate_)
        videoUpdate_(forced && up);
}

// Neither this nor the call in Update takes the lock, so the callback must not be replaced while
// Update may be running.
void SonarController::SetVideoUpdate(std::function<void(bool)> update) { videoUpdate_ = std::move(update); }

void SonarController::UpdateLinked(bool up, int state, std::uint32_t now, bool& forced)
{
    std::lock_guard l(lock_);
    // A countdown of 2 delays the full send: the call that sees the new link state sets 2, the
    // next lowers it to 1, and the one after reaches 0 and forces.
    if (forceCountdown_ > 0 && --forceCountdown_ == 0)
        forced = true;
    if (up && (state != lastLinkState_ || !checkedOnce_ || Due(now, lastCheckTick_, LinkCheckMs))) {
        lastCheckTick_ = now;
        if (state != lastLinkState_) {
            lastLinkState_ = state;
            forceCountdown_ = 2;
        } else if (!checkedOnce_ && (storage_.Flags & 1)) {
            // Reached only on the very first check, when the link state gave no reason of its own
            // for a full send.
            forceCountdown_ = 2;
        }
        checkedOnce_ = true;
    }
    // Leaving before the sent count is updated keeps changes made while the link is down pending
    // until it is up.
    if (!up)
        return;
    if (settingsChangeCount_ != sentChangeCount_ || forced) {
        sentChangeCount_ = settingsChangeCount_;
        for (int n = 0; n < numSonars_; ++n)
            if (subsystems_[static_cast<std::size_t>(n)].active)
                SendSubsystemSettings(n, forced);
        SendChangedSettings(forced);
    }
    // The tick is renewed by both the request and its reply, so the interval runs from whichever
    // came last.
    if (!statusRequested_ || Due(now, statusTick_, StatusIntervalMs)) {
        statusRequested_ = true;
        Send(40, 0, 0, 1, nullptr, 0);
        statusTick_ = now;
    }
}

// Sends each field that differs from the sent copy, then asks for the rates. The caller holds the
// lock. A subsystem number outside 0 to 128 sends nothing and leaves the sent copy as it was.
void SonarController::SendSubsystemSettings(int n, bool forced)
{
    Subsystem& s = subsystems_[static_cast<std::size_t>(n)];
    const SubsystemSettings& v = s.live;
    const SubsystemSettings& o = s.sent;
    if (v.SubSystem < 0 || v.SubSystem > 128)
        return;
    const int S = v.SubSystem;
    const bool controlled = (v.Flags & SubsystemSettings::FlagControlled) != 0;
    // These changes make field comparison insufficient. If InputChannels goes from 1 to 2, the
    // second channel's values may equal the sent copy although they never went out.
    forced = forced || !s.everSent || v.Transducers != o.Transducers || v.InputChannels != o.InputChannels
        || v.SubSystem != o.SubSystem || (v.Flags & 4) != (o.Flags & 4);
    if (forced) {
        if (controlled)
            SendValue(133, S, 0, 0);
        std::uint8_t p[4];
        LeWriteI32(p, 0, 32);
        Send(122, S, 0, 1, p, 4);
        Send(1025, S, 0, 1, nullptr, 0);
    }
    if (controlled && (s.qc.version != s.sentQcVersion || forced)) {
        auto qc = s.qc.Bytes();
        Send(87, S, 0, 0, qc.data(), static_cast<int>(qc.size()));
    }
    // The counts are used as array indexes below, so they are held to the array size.
    const int inputs = std::clamp(v.InputChannels, 0, SubsystemSettings::Channels);
    const int transmitters = std::clamp(v.Transducers, 0, SubsystemSettings::Channels);
    for (int j = 0; j < inputs; ++j) {
        const auto k = static_cast<std::size_t>(j);
        if (v.Enable[k] != o.Enable[k] || forced)
            SendValue(83, S, j, v.Enable[k]);
        if (controlled && (v.EnableStorage != o.EnableStorage || forced))
            SendValue(440, S, j, v.EnableStorage);
    }
    if (controlled) {
        // RangeOrRate picks the message type as well, so switching it resends an unchanged
        // PingRate. A value of 12.5 goes out as 12500.
        if (v.PingRate != o.PingRate || v.RangeOrRate != o.RangeOrRate || forced)
            SendValue(v.RangeOrRate == 0 ? 124 : 128, S, 0, Scaled(static_cast<double>(v.PingRate) * 1000.0));
        if ((v.SpecialOptions != o.SpecialOptions || forced) && v.SpecialOptions != 0)
            SendValue(1101, S, 0, v.SpecialOptions);
        for (int j = 0; j < transmitters; ++j) {
            const auto k = static_cast<std::size_t>(j);
            if (v.PulsePower[k] != o.PulsePower[k] || v.OverallPulsePower != o.OverallPulsePower || forced)
                SendValue(121, S, j,
                          Scaled(static_cast<double>(v.PulsePower[k]) * v.OverallPulsePower / 100.0 * 10.0));
        }
        for (int j = 0; j < inputs; ++j) {
            const auto k = static_cast<std::size_t>(j);
            if (v.ADCGain[k] != o.ADCGain[k] || v.AGC[k] != o.AGC[k] || forced) {
                SendValue(140, S, j, Scaled(static_cast<double>(v.ADCGain[k]) * 1000.0));
                SendValue(141, S, j, v.AGC[k]);
            }
            if (v.DataType != o.DataType || forced)
                SendValue(1080, S, j, v.DataType);
        }
        if (v.Trigger != o.Trigger || forced)
            SendValue(125, S, 0, v.Trigger);
        // The three values share one payload, so a change in any sends all, followed by a request
        // for the same type.
        if (v.CouplingSystem != o.CouplingSystem || v.CouplingDelay != o.CouplingDelay
            || v.CouplingDecimator != o.CouplingDecimator || forced) {
            std::uint8_t p[12];
            LeWriteI32(p, 0, v.CouplingSystem);
            LeWriteI32(p, 4, v.CouplingDecimator);
            LeWriteI32(p, 8, Scaled(static_cast<double>(v.CouplingDelay) * 1000.0));
            Send(129, S, 0, 0, p, 12);
            Send(129, S, 0, 1, nullptr, 0);
        }
        // An empty Pulse is never sent, while an empty SecondPulse goes out as 256 zero bytes.
        if (!v.Pulse.empty() && (v.Pulse != o.Pulse || forced)) {
            auto p = TextPayload(v.Pulse);
            Send(123, S, 0, 0, p.data(), static_cast<int>(p.size()));
        }
        if (v.SecondPulse != o.SecondPulse || forced) {
            auto p = TextPayload(v.SecondPulse);
            Send(134, S, 0, 0, p.data(), static_cast<int>(p.size()));
        }
        if (v.SonarOn != o.SonarOn || forced)
            SendValue(120, S, 0, v.SonarOn);
        // The windows are not sent here; the flag makes the answer to the type 142 request below
        // send them at the reported rate.
        if (v.ADCDelay != o.ADCDelay || v.ADCDepth != o.ADCDepth || v.ADCFrameDecimator != o.ADCFrameDecimator
            || v.ADCPixelDecimator != o.ADCPixelDecimator || v.WindowUnits != o.WindowUnits
            || v.ADCStorageDelay != o.ADCStorageDelay || v.ADCStorageDepth != o.ADCStorageDepth || forced)
            s.adcRateChanged = true;
        if (configurationType_ == 3 && (v.Flags != o.Flags || forced)) {
            SendValue(1201, S, 0, v.Flags & 1);
            SendValue(1200, S, 0, (v.Flags >> 1) & 1);
        }
    }
    Send(124, S, 0, 1, nullptr, 0);
    Send(142, S, 0, 1, nullptr, 0);
    // Must follow all comparisons, since o refers to this same copy.
    s.sent = v;
    s.sentQcVersion = s.qc.version;
    s.everSent = true;
}

// Converts the windows to samples and sends them if the flag is up. Runs from OnMessage with the
// lock already held.
void SonarController::SendAdcWindows(int n)
{
    if (n >= numSonars_)
        return;
    Subsystem& s = subsystems_[static_cast<std::size_t>(n)];
    if (!s.adcRateChanged)
        return;
    const SubsystemSettings& v = s.live;
    const int S = v.SubSystem;
    // The reported value is in thousandths: 20000000 becomes a rate of 20000.
    const double rate = s.reportedAdcRate / 1000.0;
    const int inputs = std::clamp(v.InputChannels, 0, SubsystemSettings::Channels);
    // Rounds an odd count up to the next even one: 201 becomes 202.
    auto even = [](std::int64_t x) { return x + (x & 1); };
    auto window = [](std::uint16_t a, std::uint16_t b, std::int64_t delay, std::int64_t depth,
                     std::int64_t third) {
        std::array<std::uint8_t, 16> p{};
        LeWrite16(p, 0, a);
        LeWrite16(p, 2, b);
        LeWrite32(p, 4, static_cast<std::uint32_t>(delay));
        LeWrite32(p, 8, static_cast<std::uint32_t>(depth));
        LeWrite32(p, 12, static_cast<std::uint32_t>(third));
        return p;
    };
    if (v.Flags & SubsystemSettings::FlagControlled) {
        if (S >= 0 && S <= 128) {
            const std::int64_t delay = even(ToSamples(v.ADCStorageDelay, v.WindowUnits, rate));
            const std::int64_t depth = even(ToSamples(v.ADCStorageDepth, v.WindowUnits, rate));
            // The last field is twice the depth, or 250000 when the depth is zero: a depth of 200
            // gives 400.
            const auto p = window(1, 1, delay, depth, 2 * depth != 0 ? 2 * depth : 250000);
            for (int j = 0; j < inputs; ++j)
                Send(441, S, j, 0, p.data(), 16);

            // Zero counts as 1, both in the divisions below and in the value sent.
            const int pixel = v.ADCPixelDecimator != 0 ? v.ADCPixelDecimator : 1;
            std::int64_t adcDelay = ToSamples(v.ADCDelay, v.WindowUnits, rate);
            std::int64_t adcDepth = ToSamples(v.ADCDepth, v.WindowUnits, rate);
            if (v.WindowUnits == 2) {
                adcDelay /= pixel;
                adcDepth /= pixel;
            }
            // Rounding comes after the division, which can make an even count odd: 404 over 4 is
            // 101, sent as 102.
            adcDelay = even(adcDelay);
            adcDepth = even(adcDepth);
            // Computed before the fixed depth below replaces adcDepth, so it still follows the
            // configured depth in configuration 3.
            const std::int64_t third = 2 * adcDepth != 0 ? 2 * adcDepth : 250000;
            if (configurationType_ == 3) {
                adcDepth = 200000;
                adcDelay = 0;
            }
            const auto a = window(static_cast<std::uint16_t>(v.ADCFrameDecimator), static_cast<std::uint16_t>(pixel),
                                  adcDelay, adcDepth, third);
            for (int j = 0; j < inputs; ++j) {
                Send(81, S, j, 0, a.data(), 16);
                if (configurationType_ == 3)
                    Send(81, S + 1, j, 0, a.data(), 16);
            }
        }
    }
    Send(124, S, 0, 1, nullptr, 0);
    s.adcRateChanged = false;
}

void SonarController::SendChangedSettings(bool forced)
{
    if (serial_.EnableLowRateAnalogInputs != sentSerial_.EnableLowRateAnalogInputs || forced)
        SendValue(83, 102, 0, serial_.EnableLowRateAnalogInputs);
    // Not repeated on a forced send, so a reconnect alone does not start another request. Several
    // steps of the count between two sends yield one command.
    if (serial_.PitchRollChannel >= 0 && serial_.CalibrationRequests != sentSerial_.CalibrationRequests)
        Send(2021, 101, serial_.PitchRollChannel, 0, nullptr, 0);
    if ((serial_.Flags & 2) != (sentSerial_.Flags & 2) || forced)
        for (int j = 0; j <= 9; ++j)
            SendValue(83, 101, j, (serial_.Flags >> 1) & 1);
    if (storage_.Flags & 2) {
        if (storage_.RecordFile != sentStorage_.RecordFile || forced) {
            // An empty name is never sent; on a forced send a name goes out ahead of MasterEnable.
            if (!storage_.RecordFile.empty()) {
                auto p = TextPayload(storage_.RecordFile);
                Send(427, 0, 0, 0, p.data(), static_cast<int>(p.size()));
            }
            if (forced)
                SendValue(420, 0, 0, storage_.MasterEnable);
        } else if (storage_.MasterEnable != sentStorage_.MasterEnable) {
            SendValue(420, 0, 0, storage_.MasterEnable);
        }
    }
    sentSerial_ = serial_;
    sentStorage_ = storage_;
}

} // namespace vantu
