/*
 * Keeps the sonar in step with the stored settings by comparing them with the copy last posted.
 * The setters only store and raise a change count; Update notices a new sum of the counts or a
 * changed link counter and calls the send methods, which post the differences, or nearly
 * everything when forced. Replies pass from OnMessage to OnReply, which may store settings itself
 * and so cause another send. The converter window is only marked as pending at first, and
 * SendWindow posts it when a converter rate reply arrives, because its lengths are counted in
 * samples.
 */
#include "subbottom/SonarController.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/SonarMessageHeader.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/PulseList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr int Set = CommandTypeSet;
constexpr int Query = CommandTypeQuery;

// Cuts toward zero and saturates instead of overflowing: 5.9 gives 5 and 3e9 gives 2147483647. NaN
// fails the range test and ends as the lowest value.
std::int32_t Trunc(double v)
{
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? 2147483647 : -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// The caller must have checked that the payload holds at least 4 bytes.
std::int32_t FirstWord(std::span<const std::uint8_t> payload) { return LeReadI32(payload, 0); }

} // namespace

SonarController::SonarController(Ports ports) : ports_(std::move(ports)) {}

bool SonarController::Send(int type, int channel, int commandType, int subsystem,
                           std::span<const std::uint8_t> payload)
{
    // A missing port counts as not posted, so the settings senders keep the change for a later
    // update.
    if (!ports_.send)
        return false;
    return ports_.send(payload.data(), static_cast<int>(payload.size()), type, channel, commandType, subsystem) == 0;
}

bool SonarController::SendValue(int type, int channel, int subsystem, std::int32_t value)
{
    std::uint8_t bytes[4];
    LeWriteI32(std::span<std::uint8_t>(bytes), 0, value);
    return Send(type, channel, Set, subsystem, bytes);
}

bool SonarController::QueryPulseList(int subsystem)
{
    // The one query with a payload.
    std::uint8_t bytes[4];
    LeWriteI32(std::span<std::uint8_t>(bytes), 0, 32);
    return Send(122, 0, Query, subsystem, bytes);
}

// Two-way travel time multiplied by the converter rate, which is kept in thousandths of a hertz.
// 75 m at 1500 m/s takes 0.1 s, and with a rate reply of 20000000 that makes 2000 samples. When
// the rate or the speed is not positive, the metres come back truncated but not converted.
int SonarController::SamplesFromMetres(float metres) const
{
    int rate = 0;
    {
        std::lock_guard hold(lock_);
        rate = converterRateReply_;
    }
    const int speed = ports_.waterSoundSpeed ? ports_.waterSoundSpeed() : 1500;
    if (rate > 0 && speed > 0)
        return Trunc(static_cast<double>(metres) * 2.0 / speed * rate * 0.001);
    return Trunc(metres);
}

void SonarController::Update()
{
    const int mode = Storage().GetAcquireMode();
    {
        std::lock_guard hold(lock_);
        // The first update after the mode leaves 0 still runs in full, as does the very first one,
        // where acquireMode_ is -1. Later ones in a non-zero mode stop here and neither send nor
        // poll.
        const bool skip = mode != 0 && acquireMode_ != 0 && acquireMode_ != -1;
        acquireMode_ = mode;
        if (skip)
            return;
    }
    const int counter = ports_.commandLinkCounter ? ports_.commandLinkCounter() : 0;
    bool linkChanged = false;
    bool connected = false;
    bool send = false;
    bool valid = false;
    {
        std::lock_guard hold(lock_);
        linkChanged = counter != linkCounter_;
        const int sum = settingsChangeCount_ + storageChangeCount_ + serialChangeCount_;
        if (sum != changeSum_ || linkChanged) {
            linkCounter_ = counter;
            // While the link is down only its counter is recorded. changeSum_ keeps its old value,
            // so a change made in the meantime still counts as new after the connect.
            if (counter & 1) {
                // Recorded before anything is posted, so a setting changed during the posting
                // raises the sum past this value and goes out with the next update.
                changeSum_ = sum;
                send = true;
                valid = settingsValid_;
            }
        }
        connected = (linkCounter_ & 1) != 0;
    }
    if (send) {
        if (valid)
            SendSubsystemSettings(linkChanged);
        SendSerialSettings(linkChanged);
    }
    if (connected) {
        const std::uint32_t now = ClockMilliseconds();
        bool poll = false;
        {
            std::lock_guard hold(lock_);
            // A clock reading below lastPoll_, as after the 32-bit milliseconds wrap, polls at
            // once. OnReply also sets lastPoll_, so a status reply puts the next poll off by the
            // full interval.
            if (now < lastPoll_ || now - lastPoll_ > StatusPollMs) {
                lastPoll_ = now;
                poll = true;
            }
        }
        if (poll) {
            Send(40, 0, Query, 0);
            Send(124, 0, Query, 0);
        }
    }
}

// Works on copies taken under the lock, so a change made from the other thread during the posting
// cannot mix into this pass.
void SonarController::SendSubsystemSettings(bool forced)
{
    SubsystemSettings s;
    SubsystemSettings last;
    {
        std::lock_guard hold(lock_);
        if (!settingsValid_)
            return;
        s = settings_;
        last = sentSettings_;
    }
    if (s.SubSystem < 0 || s.SubSystem > 128)
        return;
    const int sub = s.SubSystem;
    bool ok = true;
    // SendValue stands before ok in the expression, so the remaining commands are still posted
    // after one has failed.
    auto value = [&](int type, int channel, std::int32_t v) { ok = SendValue(type, channel, sub, v) && ok; };
    // After one of these changes the last sent copy no longer describes the same subsystem or set
    // of channels, so comparing field by field would leave out values that are needed.
    forced = forced || s.Transducers != last.Transducers || s.InputChannels != last.InputChannels ||
             s.SubSystem != last.SubSystem || s.EnableControl != last.EnableControl;
    if (forced) {
        ok = QueryPulseList(sub) && ok;
        value(140, 0, GainProbeValue);
        {
            // -1 marks the reply as awaited. It is set before the query is posted because the
            // answer comes in on another thread, and OnReply ignores it in any other state.
            std::lock_guard hold(lock_);
            gainProbeReply_ = -1;
        }
        ok = Send(140, 0, Query, sub) && ok;
    }
    // The counts are used to index fixed arrays, so they are held to the array size; a negative
    // count sends no channels.
    const int inputs = std::clamp(s.InputChannels, 0, SubsystemSettings::Channels);
    const int transducers = std::clamp(s.Transducers, 0, SubsystemSettings::Channels);
    // Stands outside the EnableControl block, so the channel enables go out even when
    // EnableControl is 0.
    for (int i = 0; i < inputs; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (forced || s.Enable[k] != last.Enable[k])
            value(83, i, s.Enable[k]);
    }
    if (s.EnableControl != 0) {
        // RangeOrRate selects the message type, and the value is sent in thousandths: 5.5 goes out
        // as 5500.
        if (forced || s.PingRate != last.PingRate || s.RangeOrRate != last.RangeOrRate)
            value(s.RangeOrRate == 0 ? 124 : 128, 0, Trunc(static_cast<double>(s.PingRate) * 1000.0));
        if ((forced || s.SpecialOptions != last.SpecialOptions) && s.SpecialOptions != 0)
            value(1101, 0, s.SpecialOptions);
        for (int i = 0; i < transducers; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The power is overall times individual times 0.1, so 100 and 80 give 800. A new
            // overall power therefore resends the value of each transducer.
            if (forced || s.PulsePower[k] != last.PulsePower[k] || s.OverallPulsePower != last.OverallPulsePower) {
                const std::int32_t power =
                    Trunc(static_cast<double>(s.OverallPulsePower) * static_cast<double>(s.PulsePower[k]) * 0.1);
                value(121, i, power);
                // A single transducer drives both power channels.
                if (s.Transducers == 1)
                    value(121, 1, power);
            }
        }
        for (int i = 0; i < inputs; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (forced || s.AGC[k] != last.AGC[k] || s.ADCGain[k] != last.ADCGain[k]) {
                value(140, i, Trunc(static_cast<double>(s.ADCGain[k]) * 1000.0));
                value(141, i, s.AGC[k]);
            }
            if (forced || s.Enable[k] != last.Enable[k])
                value(83, i, s.Enable[k]);
            if (forced || s.DataType != last.DataType)
                value(1080, i, s.DataType);
        }
        if (forced || s.Trigger != last.Trigger)
            value(125, 0, s.Trigger);
        if (forced || s.CouplingSystem != last.CouplingSystem || s.CouplingDelay != last.CouplingDelay ||
            s.CouplingDecimator != last.CouplingDecimator) {
            // Three little-endian words: system, decimator, then the delay times 1000, so a delay
            // of 2.5 goes out as 2500.
            std::uint8_t coupling[12];
            const std::span<std::uint8_t> c(coupling);
            LeWriteI32(c, 0, s.CouplingSystem);
            LeWriteI32(c, 4, s.CouplingDecimator);
            LeWriteI32(c, 8, Trunc(static_cast<double>(s.CouplingDelay) * 1000.0));
            ok = Send(129, 0, Set, sub, c) && ok;
            ok = Send(129, 0, Query, sub) && ok;
        }
        if (!s.Pulse.empty() && (forced || s.Pulse != last.Pulse)) {
            // A zero-filled field of fixed size; a longer name is cut at PulseMax. The 262 query
            // that follows asks for the reflection coefficient, which OnReply stores in the
            // settings.
            std::uint8_t pulse[256] = {};
            std::memcpy(pulse, s.Pulse.data(), std::min(s.Pulse.size(), SubsystemSettings::PulseMax));
            ok = Send(123, 0, Set, sub, pulse) && ok;
            ok = Send(262, 0, Query, 0) && ok;
        }
        // A reconnect alone does not switch the transmitter.
        if (s.SonarOn != last.SonarOn)
            value(120, 0, s.SonarOn);
        // Must be marked before the 142 query below, whose reply makes OnReply call SendWindow.
        // Marked later, a quick reply could find nothing pending and the window would wait for
        // another one.
        if (forced || s.ADCDepth != last.ADCDepth || s.ADCDelay != last.ADCDelay ||
            s.ADCFrameDecimator != last.ADCFrameDecimator || s.ADCPixelDecimator != last.ADCPixelDecimator ||
            s.ADCStorageDepth != last.ADCStorageDepth || s.ADCStorageDelay != last.ADCStorageDelay)
            windowPending_ = true;
    }
    ok = Send(124, 0, Query, sub) && ok;
    ok = Send(142, 0, Query, sub) && ok;
    std::lock_guard hold(lock_);
    // Records the copy that was posted, not settings_, which may have changed since and must then
    // still differ at the next comparison.
    if (ok) {
        sentSettings_ = s;
    } else {
        // Keep the copy of what the sonar has, so that the next update sends
        // the change again.
        MessageDiagnostic("Sub-bottom sonar: a command could not be posted; sent again at the next update\n");
        // No sum of the counts is -1, so the next update finds a change even if no setter was
        // called.
        changeSum_ = -1;
    }
}

void SonarController::SendSerialSettings(bool forced)
{
    SonarSerialSettings s;
    SonarSerialSettings last;
    SonarStorageSettings storage;
    {
        std::lock_guard hold(lock_);
        s = serial_;
        last = sentSerial_;
        storage = storage_;
    }
    bool ok = true;
    if (forced || s.EnableLowRateAnalogInputs != last.EnableLowRateAnalogInputs)
        ok = SendValue(83, 0, 102, s.EnableLowRateAnalogInputs) && ok;
    const std::pair<int, int> channels[] = {{s.PitchRollChannel, last.PitchRollChannel},
                                            {s.PressureChannel, last.PressureChannel},
                                            {s.AltitudeChannel, last.AltitudeChannel}};
    // A channel outside 0 to 255 is passed over without counting as a failure.
    for (const auto& [now, before] : channels)
        if (now >= 0 && now <= 255 && (forced || now != before))
            ok = SendValue(83, now, 101, 1) && ok;
    std::lock_guard hold(lock_);
    if (ok) {
        sentSerial_ = s;
        sentStorage_ = storage;
    } else {
        changeSum_ = -1;
    }
}

void SonarController::SendWindow()
{
    if (!windowPending_.load())
        return;
    const SubsystemSettings s = GetSettings();
    if (s.EnableControl != 0 && s.SubSystem >= 0 && s.SubSystem <= 128) {
        std::uint8_t window[16];
        const std::span<std::uint8_t> w(window);
        // Converted only now, so that the newest converter rate applies.
        const int depth = SamplesFromMetres(s.ADCDepth);
        LeWrite16(w, 0, static_cast<std::uint16_t>(s.ADCFrameDecimator & 0xFFFF));
        LeWrite16(w, 2, static_cast<std::uint16_t>(s.ADCPixelDecimator & 0xFFFF));
        LeWriteI32(w, 4, SamplesFromMetres(s.ADCDelay));
        LeWriteI32(w, 8, depth);
        // Calculated in double and cut by Trunc, so a very large depth saturates instead of
        // overflowing an int. A depth of 2000 samples gives 4000, and depth 0 gives the fixed
        // 250000.
        LeWriteI32(w, 12, depth == 0 ? 250000 : Trunc(2.0 * depth));
        const int inputs = std::clamp(s.InputChannels, 0, SubsystemSettings::Channels);
        for (int i = 0; i < inputs; ++i)
            Send(81, i, Set, s.SubSystem, w);
    }
    // Posted even when the window itself was held back by EnableControl or the subsystem range.
    Send(124, 0, Query, std::clamp(s.SubSystem, 0, 255));
    windowPending_ = false;
}

void SonarController::OnMessage(SonarMessage* message, int source, int)
{
    if (!message || source != CommandLink)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.commandType != CommandTypeReply)
        return;
    // Replies are dropped in a non-zero acquire mode, so the stored values stay as they were until
    // the mode is 0 again.
    if (Storage().GetAcquireMode() != 0)
        return;
    OnReply(h.messageType, h.subsystem, SonarMessagePayload(message));
}

void SonarController::OnReply(int type, int subsystem, std::span<const std::uint8_t> payload)
{
    SubsystemSettings copy;
    bool valid = false;
    {
        // Released before the switch, because the mutex is not recursive and SetSettings and
        // SendWindow take it themselves. Each case below locks only around its own fields.
        std::lock_guard hold(lock_);
        ++replyCount_;
        copy = settings_;
        valid = settingsValid_;
    }
    // The replies that carry a value carry it in their first word.
    const bool hasWord = payload.size() >= 4;
    auto shortReply = [&] {
        MessageDiagnostic("Sub-bottom sonar: reply %d of %zu bytes is too short; ignored\n", type, payload.size());
    };
    switch (type) {
    case 40: {
        std::lock_guard hold(lock_);
        // A status that is too short is dropped, and the previous one goes stale in
        // GetFreshStatus. The poll interval restarts in both cases.
        if (payload.size() >= StatusBytes) {
            status_.assign(payload.begin(), payload.begin() + StatusBytes);
            statusTime_ = ClockMilliseconds();
        }
        lastPoll_ = ClockMilliseconds();
        break;
    }
    case 122: {
        if (!valid || subsystem != 0)
            break;
        // Only whole entries are kept: 800 bytes give 2 entries, and the last 80 bytes are
        // dropped.
        const std::size_t n = payload.size() / PulseEntryBytes;
        {
            std::lock_guard hold(lock_);
            pulseList_.assign(payload.begin(), payload.begin() + static_cast<long>(n * PulseEntryBytes));
            ++pulseListCount_;
            pulseNames_.clear();
            for (PulseListEntry& e : ParsePulseList(pulseList_, n))
                pulseNames_.push_back(std::move(e.name));
            ++replyChangeCount_;
        }
        break;
    }
    case 124:
        if (!hasWord) {
            shortReply();
            break;
        }
        // Replies for a subsystem other than the selected one are ignored.
        if (valid && subsystem == copy.SubSystem) {
            std::lock_guard hold(lock_);
            pingRateReply_ = FirstWord(payload);
            ++replyChangeCount_;
        }
        break;
    case 140: {
        if (!hasWord) {
            shortReply();
            break;
        }
        bool awaited = false;
        {
            std::lock_guard hold(lock_);
            if (gainProbeReply_ == -1) {
                gainProbeReply_ = FirstWord(payload);
                awaited = true;
            }
        }
        // Storing the copy raises the change count, so the next update runs SendSubsystemSettings
        // again. Clearing the awaited state above limits this to the first reply after a probe.
        if (awaited)
            SetSettings(copy);
        break;
    }
    case 142: {
        if (!hasWord) {
            shortReply();
            break;
        }
        if (!(valid && subsystem == copy.SubSystem))
            break;
        bool noList = false;
        {
            std::lock_guard hold(lock_);
            // The window was counted in samples of the old rate, so a new rate makes it due again
            // even though no setting has changed.
            if (FirstWord(payload) != converterRateReply_)
                windowPending_ = true;
            converterRateReply_ = FirstWord(payload);
            ++replyChangeCount_;
            noList = pulseList_.empty();
        }
        // Called after the lock is released, since it reads the settings and the rate through
        // methods that lock.
        SendWindow();
        if (noList)
            QueryPulseList(0);
        break;
    }
    case 262:
        if (!hasWord) {
            shortReply();
            break;
        }
        // Only a different value is stored; otherwise each repeated reply would raise the change
        // count and set off another round of sending.
        if (FirstWord(payload) != copy.ReflectionCoef) {
            copy.ReflectionCoef = FirstWord(payload);
            SetSettings(copy);
        }
        break;
    case 1010: {
        std::lock_guard hold(lock_);
        // Makes the stored counter differ from the real one, which Update takes for a new connect.
        // With a counter of 3 this leaves 2, and the next update sends with forced set.
        --linkCounter_;
        break;
    }
    default:
        break;
    }
}

SubsystemSettings SonarController::GetSettings() const
{
    std::lock_guard hold(lock_);
    return settings_;
}

// Raises the count even when the values are the same, which the 140 reply relies on. Until the
// first call, Update sends no subsystem settings.
void SonarController::SetSettings(const SubsystemSettings& settings)
{
    std::lock_guard hold(lock_);
    settings_ = settings;
    settingsValid_ = true;
    ++settingsChangeCount_;
}

SonarSerialSettings SonarController::GetSerialSettings() const
{
    std::lock_guard hold(lock_);
    return serial_;
}

void SonarController::SetSerialSettings(const SonarSerialSettings& settings)
{
    std::lock_guard hold(lock_);
    serial_ = settings;
    ++serialChangeCount_;
}

SonarStorageSettings SonarController::GetStorageSettings() const
{
    std::lock_guard hold(lock_);
    return storage_;
}

void SonarController::SetStorageSettings(const SonarStorageSettings& settings)
{
    std::lock_guard hold(lock_);
    storage_ = settings;
    ++storageChangeCount_;
}

std::vector<std::string> SonarController::GetPulseNames() const
{
    std::lock_guard hold(lock_);
    return pulseNames_;
}

std::vector<std::uint8_t> SonarController::GetPulseList() const
{
    std::lock_guard hold(lock_);
    return pulseList_;
}

int SonarController::GetPulseListCount() const
{
    std::lock_guard hold(lock_);
    return pulseListCount_;
}

int SonarController::GetSettingsChangeCount() const
{
    std::lock_guard hold(lock_);
    return settingsChangeCount_;
}

int SonarController::GetStorageChangeCount() const
{
    std::lock_guard hold(lock_);
    return storageChangeCount_;
}

int SonarController::GetReplyChangeCount() const
{
    std::lock_guard hold(lock_);
    return replyChangeCount_;
}

int SonarController::GetReplyCount() const
{
    std::lock_guard hold(lock_);
    return replyCount_;
}

// The reply is kept in thousandths; before the first one the default of 1000 reads as 1.0.
double SonarController::GetPingRateReply() const
{
    std::lock_guard hold(lock_);
    return pingRateReply_ * 0.001;
}

int SonarController::GetConverterRateReply() const
{
    std::lock_guard hold(lock_);
    return converterRateReply_;
}

// -2 until a probe has been sent, -1 while its reply is awaited, then the first word of that
// reply.
int SonarController::GetGainProbeReply() const
{
    std::lock_guard hold(lock_);
    return gainProbeReply_;
}

std::optional<std::vector<std::uint8_t>> SonarController::GetFreshStatus() const
{
    const std::uint32_t now = ClockMilliseconds();
    std::lock_guard hold(lock_);
    // Exactly 15000 ms still counts as fresh, which leaves a 10 s poll about 5 s for its reply. A
    // clock reading below statusTime_ counts as stale.
    if (status_.empty() || now < statusTime_ || now - statusTime_ > StatusFreshMs)
        return std::nullopt;
    return status_;
}

// Leaves the stored settings alone; their ReflectionCoef follows only from a 262 reply or
// SetSettings. A failed post is not repeated.
void SonarController::SendReflectionCoef(int value) { SendValue(262, 0, 0, value); }

} // namespace subbottom
