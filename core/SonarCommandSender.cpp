/*
 * Brings the sonar electronics in line with the controller's settings by comparing each record
 * with the copy last sent and sending the differences, or most of the settings again after a
 * reconnect. Update drives this: SendSubsystem for each active slot, then the serial and responder
 * settings, then ApplyCouplingRules when something sent may have disturbed the coupling. Sample
 * windows take a second path because their lengths depend on the ADC rate the sonar reports:
 * SendSubsystem only marks them pending, and TakeAdcRate sends them through SendWindow. Both paths
 * hold sendLock_, which guards the last-sent copies and the pending flags.
 */
#include "core/SonarCommandSender.h"

#include "core/LittleEndian.h"
#include "core/SonarCommandLink.h"
#include "core/SonarControlHost.h"
#include "core/SonarController.h"
#include "core/SonarMessageHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace nerivade {
namespace {

constexpr int kSubsystemSensors = 100;
constexpr int kSubsystemAuxiliary = 101;
constexpr int kSubsystemAnalog = 102;
constexpr int kSubsystemResponder = 90;

bool OneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Truncation toward zero as the sonar's integers expect, kept inside the
// 32-bit range (a float beyond it, or not a number, has no integer).
std::int32_t Trunc32(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    // Both limits are exact as doubles, so testing them before the cast keeps out values whose
    // conversion to an integer would be undefined.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Keeps a channel count from a settings record within the per-channel arrays; a negative count
// becomes 0, so the loops over it do not run.
int ChannelLimit(std::int32_t count) { return std::clamp(count, 0, SubsystemSettings::Channels); }

// A name in a 256-byte payload: at most 255 characters, NUL-terminated and
// zero-filled.
std::array<std::uint8_t, 256> NamePayload(const std::string& text)
{
    // The array starts as zeros and at most 255 bytes are copied, so the last byte stays the
    // terminator even for a longer name.
    std::array<std::uint8_t, 256> out{};
    std::memcpy(out.data(), text.data(), std::min<std::size_t>(text.size(), 255));
    return out;
}

// Tells for which system types SendSubsystem picks the pulse from the pulse table; types 1 and 10
// qualify only on subsystem 20.
bool AutomaticPulseType(int type, int subsystem)
{
    return OneOf(type, {13, 18, 20, 22, 26, 27, 28, 30, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 50, 51})
        || ((type == 1 || type == 10) && subsystem == 20);
}

} // namespace

SonarCommandSender::SonarCommandSender(SonarController& controller) : c_(controller)
{
    // The controller's blocks as constructed; a first send after a connect
    // is forced anyway.
    lastResponder_.TriggerRate = 1.0f;
}

// Samples for the two-way travel over a distance, with the rate in thousandths of a sample per
// second. At 20,000,000, 1500 m/s and 75 m the result is 20,000,000 * 75 / 750,000 = 2000, the
// same as 0.1 s at 20,000 samples per second.
std::int32_t SonarCommandSender::SampleCount(double adcRate, double soundSpeed, double metres)
{
    // Written as a negated comparison so that a sound speed that is not a number also gives 0, as
    // zero and negative speeds do.
    if (!(soundSpeed > 0.0))
        return 0;
    return Trunc32(adcRate * metres / (soundSpeed * 500.0));
}

// Once an Update has stored the link's counter, lowering it by one makes the next Update see a
// difference and resend as after a reconnect, although the link did not drop.
void SonarCommandSender::ForgetLinkCounter()
{
    std::lock_guard<std::mutex> hold(sendLock_);
    --lastLinkCounter_;
}

void SonarCommandSender::Update(int numSonars)
{
    std::lock_guard<std::mutex> hold(sendLock_);
    SonarCommandLink* link = c_.Link();
    SonarControlHost* host = c_.Host();
    const int type = c_.SystemType();
    // Without a link the counter reads 0, which is even and so counts as not connected.
    const int counter = link ? link->GetConnectionCounter() : 0;
    const bool reconnected = counter != lastLinkCounter_;
    const bool connected = (counter & 1) != 0;

    // Any change of the counter lands here, a drop as well as a connect, so the host's
    // acknowledgements are cleared in both cases while the queries go out only when the link is
    // up.
    if (reconnected) {
        if (host) {
            host->ClearSystemChecked();
            host->ClearFishOutOfWaterAcknowledgement();
        }
        if (connected) {
            c_.Send(2042, CommandTypeQuery, kSubsystemAnalog, 0, {});
            c_.Send(182, CommandTypeQuery, 0, 0, {});
            c_.Send(200, CommandTypeQuery, 0, 0, {});
        }
    }

    // Read before the settings, so a change counted while this pass is sending leaves the saved
    // count behind and the next Update sends it.
    const int count = c_.GetSettingsChangeCount();
    if (count == changeCountSent_ && !reconnected)
        return;
    if (count != changeCountSent_ && c_.GetSettingsPointer(1)->StatusRequest == 0 && host)
        host->RefreshExpectedConfiguration();
    // The link counter is stored even when the link is down, so one drop is handled once. The
    // change count is stored only past the connected test, so edits made while down still count as
    // unsent.
    lastLinkCounter_ = counter;
    if (!connected)
        return;
    changeCountSent_ = count;

    const bool coupled = SubsystemSettings::IsCoupledSystemType(type);
    // ChoosePulse uses the other side's ping rate for a side that follows it, so a change on
    // either side asks both to choose again. This must come before the sending loop, which reads
    // the live records. A negative PulseReselect switches the automatic choice off and is left
    // alone.
    if (coupled) {
        bool moved = false;
        for (int slot = 1; slot <= 2; ++slot) {
            const auto s = c_.GetSettingsPointer(slot);
            const SubsystemSettings& p = lastSent_[static_cast<std::size_t>(slot)];
            moved = moved || s->SonarOn != p.SonarOn || s->PingRate != p.PingRate || s->Trigger != p.Trigger
                || s->couplingDecimator != p.couplingDecimator;
        }
        if (moved)
            for (int slot = 1; slot <= 2; ++slot)
                c_.EditLive(slot, [](SubsystemSettings& r) {
                    if (r.PulseReselect >= 0)
                        r.PulseReselect = 2;
                });
    }

    for (int slot = 0; slot < SubsystemSettings::Slots; ++slot)
        if (c_.IsSlotActive(slot) && slot < numSonars)
            SendSubsystem(slot, reconnected);
    SendSerialAndResponder(reconnected);

    // Runs after both slots were sent, because the rules weigh the two records against each other.
    // While slot 1 hands the coupling to external control, the pending flag stays set and the
    // rules run once control comes back.
    if (coupled && c_.GetSettingsPointer(1)->ExternalCouplingControl == 0 && couplingPending_) {
        couplingPending_ = false;
        for (int slot = 1; slot <= 2; ++slot)
            c_.EditLive(slot, [](SubsystemSettings& r) {
                if (r.PulseReselect >= 0)
                    r.PulseReselect = 2;
            });
        ApplyCouplingRules();
    }
}

// Picks a pulse for the range the slot really runs at, within the ceiling given by the two class
// limits. It changes only the caller's copy; SendSubsystem carries the result into the live
// record. Without a table or a fitting entry the present pulse name stays, and the reselect
// request is cleared either way.
void SonarCommandSender::ChoosePulse(int slot, SubsystemSettings& s) const
{
    std::shared_ptr<const PulseTable> table = c_.GetPulseTable(slot);
    s.PulseReselect = 0;
    if (!table)
        return;
    float range = s.PingRate;
    // A side triggered by the other one pings at a multiple of the leader's value: with decimator
    // 3 and a leader PingRate of 10 the table is asked for 30. If the leader is off, the slot's
    // own value holds.
    if (SubsystemSettings::IsCoupledSystemType(c_.SystemType()) && s.Trigger == 2) {
        const auto leader = c_.GetSettingsPointer(slot == 1 ? 2 : 1);
        if (leader->SonarOn != 0)
            range = static_cast<float>(s.couplingDecimator) * leader->PingRate;
    }
    const auto choice = table->Choose(range, PulseTable::ClassCeiling(s.PulseClassLimitA, s.PulseClassLimitB));
    if (choice)
        s.Pulse = PulseTable::Name(table->Entry(*choice));
}

// Sends the differences between one slot's record and its last-sent copy; force resends the
// settings regardless. The caller must hold sendLock_, as lastSent_ and the pending flags are
// changed here.
void SonarCommandSender::SendSubsystem(int slot, bool force)
{
    if (slot < 0 || slot > 2 || !c_.IsSlotActive(slot))
        return;
    const std::shared_ptr<const SubsystemSettings> taken = c_.GetSettingsPointer(slot);
    // Work goes on in a private copy, so the pulse choice and the cleared status request can be
    // made without touching a record that others are reading.
    SubsystemSettings s = *taken;
    const SubsystemSettings& p = lastSent_[static_cast<std::size_t>(slot)];
    if (s.SubSystem < 0 || s.SubSystem > 128)
        return;
    const int type = c_.SystemType();
    const int sub = s.SubSystem;
    auto set = [&](int messageType, int channel, std::int32_t v) { c_.SendValue(messageType, sub, channel, v); };
    auto query = [&](int messageType, int subsystem, int channel) {
        c_.Send(messageType, CommandTypeQuery, subsystem, channel, {});
    };

    // With another subsystem number, other channel counts or control just switched, the last-sent
    // values no longer describe what the addressed channels hold, so everything is compared as if
    // new.
    force = force || s.Transducers != p.Transducers || s.InputChannels != p.InputChannels
        || s.SubSystem != p.SubSystem || s.EnableControl != p.EnableControl;

    if (force && s.EnableControl && type != 29) {
        set(133, 0, 0);
        std::array<std::uint8_t, 4> thirty{};
        LeWriteI32(thirty, 0, 30);
        c_.Send(122, CommandTypeQuery, sub, 0, thirty);
        c_.Send(132, CommandTypeQuery, sub, 0, thirty);
    }

    // Only slot 0 carries the remote file settings. The file name goes out ahead of RemoteRecord,
    // and force does not repeat either of them.
    if (slot == 0 && type != 29) {
        if (s.RemoteFileName.substr(0, 256) != p.RemoteFileName.substr(0, 256))
            c_.Send(427, CommandTypeSet, 0, 0, NamePayload(s.RemoteBaseName + s.RemoteFileName));
        if (s.RemoteRecord != p.RemoteRecord)
            c_.SendValue(420, 0, 0, s.RemoteRecord);
    }

    bool pulseChosen = false;
    // A positive PulseReselect demands a choice, zero leaves it to the changes listed here, and a
    // negative value forbids it. A manual override or a sonar that is off also blocks it. The
    // choice comes this early so that a new name differs from the last one when the pulse is
    // compared below.
    if (AutomaticPulseType(type, sub) && s.PulseReselect >= 0
        && (s.PulseReselect > 0 || force || s.PingRate != p.PingRate || s.RangeOrRate != p.RangeOrRate
            || s.PulseClassLimitA != p.PulseClassLimitA || s.PulseClassLimitB != p.PulseClassLimitB
            || s.SonarOn != p.SonarOn || s.PulseMode != p.PulseMode || s.manualPulseOverride != p.manualPulseOverride)
        && s.manualPulseOverride == 0 && s.SonarOn != 0) {
        ChoosePulse(slot, s);
        pulseChosen = true;
    }

    const int inputs = ChannelLimit(s.InputChannels);
    // For an installed slot without EnableControl this is the loop that sends the channel enables;
    // the later one needs control.
    if (s.Installed) {
        for (int ch = 0; ch < inputs; ++ch) {
            const auto i = static_cast<std::size_t>(ch);
            if (s.Enable[i] != p.Enable[i] || force)
                set(83, ch, s.Enable[i]);
            if (force && s.EnableControl)
                set(440, ch, 1);
        }
    }

    bool statusCleared = false;
    if (s.EnableControl) {
        if (s.PingRate != p.PingRate || s.RangeFactor != p.RangeFactor || s.RangeOrRate != p.RangeOrRate || force) {
            // The value travels in thousandths: 10.5 is sent as 10500. With RangeOrRate non-zero
            // it is also scaled if RangeFactor lies between 1 and 4, so 50 with a range factor of
            // 2 and a retardation factor of 1 gives 100000.
            std::int32_t v = Trunc32(static_cast<double>(s.PingRate * 1000.0f));
            if (s.RangeOrRate == 0) {
                set(124, 0, v);
            } else {
                if (s.RangeFactor >= 1.0f && s.RangeFactor <= 4.0f)
                    v = Trunc32(static_cast<double>(static_cast<float>(v) * s.RangeFactor * s.RetardationFactor));
                set(128, 0, v);
            }
            couplingPending_ = true;
        }
        const int transmitters = ChannelLimit(s.Transducers);
        for (int ch = 0; ch < transmitters; ++ch) {
            const auto i = static_cast<std::size_t>(ch);
            // The overall power scales every transmitter, so a change in it resends all of them.
            // An overall 50 and a channel value of 80 give 40, sent in tenths as 400.
            if (s.PulsePower[i] != p.PulsePower[i] || s.OverallPulsePower != p.OverallPulsePower || force)
                set(121, ch, Trunc32(static_cast<double>(s.OverallPulsePower * s.PulsePower[i] / 100.0f * 10.0f)));
        }
        for (int ch = 0; ch < inputs; ++ch) {
            const auto i = static_cast<std::size_t>(ch);
            if (s.AGC[i] != p.AGC[i] || s.ADCGain[i] != p.ADCGain[i] || force) {
                set(140, ch, Trunc32(static_cast<double>(s.ADCGain[i] * 1000.0f)));
                set(141, ch, s.AGC[i]);
            }
            if (s.Enable[i] != p.Enable[i] || force)
                set(83, ch, s.Enable[i]);
            if (s.DataType != p.DataType || force)
                set(1080, ch, s.DataType);
        }
        if (s.DirectPath != p.DirectPath || force) {
            set(101, 0, s.DirectPath);
            set(101, 1, s.DirectPath);
        }
        // Requests are counters compared with the last-sent value: several raised between two
        // passes give one message, and a reconnect alone gives none.
        if (s.Request1005Count != p.Request1005Count && s.Request1005Count > 0)
            c_.SendValue(1005, 0, 0, 1);
        if (s.AuxPortResetCount != p.AuxPortResetCount && type != 29) {
            for (int ch = 0; ch <= 10; ++ch)
                c_.Send(2061, CommandTypeSet, kSubsystemAuxiliary, ch, {});
            couplingPending_ = true;
        }

        // When the controller does the coupling, trigger and coupling are not sent from the record
        // here; a change only marks them pending and ApplyCouplingRules sends them. The choice
        // belongs to slot 1, which reads its own copy, while the other slots look it up.
        const bool controllerCouples =
            SubsystemSettings::IsCoupledSystemType(type)
            && (slot == 1 ? s.ExternalCouplingControl : c_.GetSettingsPointer(1)->ExternalCouplingControl) == 0;
        if (controllerCouples) {
            if (slot == 1
                && (s.CouplingMode != p.CouplingMode || s.InternalCouplingDecimator != p.InternalCouplingDecimator
                    || s.ExternalCouplingDecimator != p.ExternalCouplingDecimator
                    || s.ExternalCouplingDelay != p.ExternalCouplingDelay || force))
                couplingPending_ = true;
        } else {
            if (s.Trigger != p.Trigger || force) {
                set(125, 0, s.Trigger);
                couplingPending_ = true;
            }
            if (s.CouplingSystem != p.CouplingSystem || s.CouplingDelay != p.CouplingDelay
                || s.couplingDecimator != p.couplingDecimator || force) {
                std::array<std::uint8_t, 12> coupling{};
                LeWriteI32(coupling, 0, s.CouplingSystem);
                LeWriteI32(coupling, 4, s.couplingDecimator);
                // Multiplied as a double because a large delay would overflow 32 bits: 3,000,000
                // becomes 3,000,000,000, which Trunc32 holds at 2,147,483,647.
                LeWriteI32(coupling, 8, Trunc32(static_cast<double>(s.CouplingDelay) * 1000.0));
                c_.Send(129, CommandTypeSet, sub, 0, coupling);
                couplingPending_ = true;
            }
        }

        // An empty name is not sent, even when forced. The alternate pulse differs: an empty one
        // goes out as 256 zero bytes, which clears the earlier name in the message.
        if (!s.Pulse.empty() && (s.Pulse != p.Pulse || force))
            c_.Send(123, CommandTypeSet, sub, 0, NamePayload(s.Pulse));
        if ((s.AlternatePulse != p.AlternatePulse || force) && (type == 48 || type == 49))
            c_.Send(134, CommandTypeSet, sub, 0, NamePayload(s.AlternatePulse));

        // The on/off value follows rate, power, gain and pulse, so a subsystem being switched on
        // has been sent those first.
        if (s.SonarOn != p.SonarOn || force) {
            if (s.SonarOn != 0 || force) {
                if ((type == 48 || type == 49) && slot == 0) {
                    if (SonarControlHost* host = c_.Host())
                        host->SetSinglePulse(s.SonarOn != 0 && s.AlternatePulse.empty() ? 1 : 0);
                }
                if ((OneOf(type, {27, 33, 41, 43, 45, 50}) && sub == 20)
                    || (OneOf(type, {42, 44, 46, 51}) && sub == 21)) {
                    // The bathymetric sides need their array information and
                    // calibration before their data can be processed.
                    query(1009, sub, 0);
                    query(1011, sub, 0);
                    query(1011, sub, 1);
                }
            }
            set(120, 0, s.SonarOn);
            couplingPending_ = true;
        }

        // A status request is answered once: it is cleared in the copy here and in the live record
        // at the end, for otherwise each later pass would repeat the queries.
        if (s.StatusRequest == 1) {
            s.StatusRequest = 0;
            statusCleared = true;
            if (type != 0) {
                query(40, 0, 0);
                if (s.RemoteRecord != 0 || force)
                    query(444, 0, 0);
            }
        }

        // Only marked here, since the sample counts need the ADC rate; SendWindow does the work
        // when TakeAdcRate brings one.
        if (s.ADCDepth != p.ADCDepth || s.ADCDelay != p.ADCDelay || force)
            windowPending_[static_cast<std::size_t>(slot)] = true;
    }

    if (s.Installed) {
        query(124, sub, 0);
        query(142, sub, 0);
    }

    // The stored copy includes the chosen pulse and the cleared request, matching what goes into
    // the live record below, so the next pass does not take them for changes.
    lastSent_[static_cast<std::size_t>(slot)] = s;
    // Put the sender's own adjustments into the live record. A page may have
    // stored a newer record meanwhile; only these fields are touched, and its
    // change is sent by the next Update.
    if (pulseChosen || statusCleared) {
        const std::string pulse = s.Pulse;
        c_.EditLive(slot, [&](SubsystemSettings& r) {
            if (pulseChosen) {
                r.PulseReselect = 0;
                r.Pulse = pulse;
            }
            if (statusCleared)
                r.StatusRequest = 0;
        });
    }
}

// Sends the settings that belong to no slot, under the sendLock_ that Update holds. Each group has
// its own last-sent copy.
void SonarCommandSender::SendSerialAndResponder(bool force)
{
    const SonarSerialSettings serial = c_.GetSerialSettings();
    if (force || serial.RawInput != lastSerial_.RawInput) {
        // Channels 0 to 16 on two subsystems make 34 messages.
        for (int sub : {kSubsystemSensors, kSubsystemAuxiliary})
            for (int ch = 0; ch <= 16; ++ch)
                c_.SendValue(83, sub, ch, 1);
    }
    if (force || serial.EnableLowRateAnalogInputs != lastSerial_.EnableLowRateAnalogInputs)
        c_.SendValue(83, kSubsystemAnalog, 0, serial.EnableLowRateAnalogInputs);
    if (serial.Request2021Count != lastSerial_.Request2021Count)
        c_.Send(2021, CommandTypeSet, kSubsystemAuxiliary, serial.PitchRollChannel, {});
    lastSerial_ = serial;

    ResponderSettings responder = c_.GetResponderSettings();
    if (force || responder.ResponderParameter != lastResponder_.ResponderParameter
        || responder.TriggerRate != lastResponder_.TriggerRate || responder.TriggerMode != lastResponder_.TriggerMode) {
        responder.MessageWord = ResponderSettings::SendMessageWord;
        {
            // The controller's lock_ is taken inside sendLock_, the same order as in TakeAdcRate,
            // and is released before the message is sent.
            std::lock_guard<std::mutex> hold(c_.lock_);
            c_.responder_.MessageWord = ResponderSettings::SendMessageWord;
        }
        c_.Send(1210, CommandTypeSet, kSubsystemResponder, 0, responder.ToBytes());
    }
    lastResponder_ = responder;
}

// Takes a reported ADC rate and sends the slot's window if one is due. The slot is used directly
// as an index, so it must be a valid one.
void SonarCommandSender::TakeAdcRate(int slot, int rate)
{
    std::lock_guard<std::mutex> hold(sendLock_);
    const auto i = static_cast<std::size_t>(slot);
    const auto s = c_.GetSettingsPointer(slot);
    // Compared before the new rate overwrites the old. In range mode a changed PingRate also makes
    // the window due: going from 50 to 75 needs a longer window at the same rate.
    if (c_.GetReportedAdcRate(slot) != rate || (s->RangeOrRate == 1 && windowRange_[i] != s->PingRate)) {
        windowRange_[i] = s->PingRate;
        windowPending_[i] = true;
    }
    {
        // The rate must be stored before SendWindow, which reads it back through
        // GetReportedAdcRate.
        std::lock_guard<std::mutex> data(c_.lock_);
        c_.adcRate_[i] = rate;
    }
    ++c_.replyCount_;
    SendWindow(slot);
}

// Turns the slot's distances into a start and a length in samples and sends them to each input
// channel, if a window is pending. The caller holds sendLock_.
void SonarCommandSender::SendWindow(int slot)
{
    const auto i = static_cast<std::size_t>(slot);
    if (!windowPending_[i])
        return;
    const auto s = c_.GetSettingsPointer(slot);
    if (!s->EnableControl) {
        windowPending_[i] = false;
        return;
    }
    const double rate = c_.GetReportedAdcRate(slot);
    SonarControlHost* host = c_.Host();
    const double speed = host ? host->WaterSoundSpeed() : 1500.0;
    auto samples = [&](float metres) { return SampleCount(rate, speed, static_cast<double>(metres)); };

    const int type = c_.SystemType();
    std::int32_t start = 0;
    std::int32_t length = 0;
    // Types 17 and 19 take a fixed 100 m after the delay, types 5, 48 and 49 take ADCDepth after
    // it, and the others start at 0 and use PingRate as the distance.
    if (type == 17 || type == 19) {
        start = samples(s->ADCDelay);
        length = samples(100.0f);
    } else if (OneOf(type, {5, 48, 49})) {
        start = samples(s->ADCDelay);
        length = samples(s->ADCDepth);
    } else {
        length = samples(s->PingRate);
    }
    // An odd length is rounded up to even, 2001 to 2002. The largest 32-bit value is odd too, but
    // adding one would overflow, so it stays.
    if (length % 2 != 0 && length < std::numeric_limits<std::int32_t>::max())
        length += 1;
    // Doubled in 64 bits and capped, so a length of 2002 gives 4004 and a huge one stays in range;
    // an empty window gets 250000 instead.
    const std::int32_t third =
        length == 0 ? 250000 : static_cast<std::int32_t>(std::min<std::int64_t>(2LL * length, std::numeric_limits<std::int32_t>::max()));

    if (s->Installed) {
        std::array<std::uint8_t, 16> window{};
        LeWrite16(window, 0, 1);
        LeWrite16(window, 2, 1);
        LeWriteI32(window, 4, start);
        LeWriteI32(window, 8, length);
        LeWriteI32(window, 12, third);
        const int inputs = ChannelLimit(s->InputChannels);
        for (int ch = 0; ch < inputs; ++ch) {
            c_.Send(81, CommandTypeSet, s->SubSystem, ch, window);
            c_.Send(441, CommandTypeSet, s->SubSystem, ch, window);
        }
        c_.Send(124, CommandTypeQuery, s->SubSystem, 0, {});
    }
    windowPending_[i] = false;
}

// Decides from slots 1 and 2 which side leads, sends the triggers and couplings, and writes the
// outcome to the live records. With both sides off and PulseMode not 1 it sends nothing.
void SonarCommandSender::ApplyCouplingRules()
{
    SubsystemSettings s1 = *c_.GetSettingsPointer(1);
    SubsystemSettings s2 = *c_.GetSettingsPointer(2);
    const int type = c_.SystemType();

    auto trigger = [&](SubsystemSettings& s, std::int32_t v) { c_.SendValue(125, s.SubSystem, 0, v); };
    auto couple = [&](SubsystemSettings& s, std::int32_t system, std::int32_t decimator, std::int32_t delay) {
        std::array<std::uint8_t, 12> payload{};
        LeWriteI32(payload, 0, system);
        LeWriteI32(payload, 4, decimator);
        LeWriteI32(payload, 8, delay);
        c_.Send(129, CommandTypeSet, s.SubSystem, 0, payload);
    };
    // Keeps the delay unscaled, unlike the payload's thousandfold value, because SendSubsystem
    // multiplies the stored delay itself.
    auto keep = [](SubsystemSettings& s, std::int32_t t, std::int32_t decimator, std::int32_t delay) {
        s.Trigger = t;
        s.couplingDecimator = decimator;
        s.CouplingDelay = delay;
    };
    auto free = [&](SubsystemSettings& s) {
        trigger(s, 0);
        keep(s, 0, 1, 0);
    };
    // Decimator and delay come from slot 1 even when slot 2 is the side being coupled.
    auto external = [&](SubsystemSettings& s) {
        const std::int32_t d = s1.ExternalCouplingDecimator;
        const std::int32_t t = s1.ExternalCouplingDelay;
        couple(s, s.SubSystem, d, Trunc32(static_cast<double>(t) * 1000.0));
        keep(s, 1, d, t);
        trigger(s, 1);
    };
    auto follow = [&](SubsystemSettings& s, std::int32_t source, std::int32_t d) {
        couple(s, source, d, 0);
        keep(s, 2, d, 0);
        trigger(s, 2);
    };

    const bool on1 = s1.SonarOn != 0;
    const bool on2 = s2.SonarOn != 0;
    if (s1.PulseMode == 1 || s2.PulseMode == 1) {
        if (c_.SystemFlag() && on1 && on2) {
            // The side with the higher PingRate leads with trigger 0 and the other follows one to
            // one; slot 1 wins a tie. With 20 and 15, slot 2 follows slot 1.
            if (s1.PingRate >= s2.PingRate) {
                trigger(s2, 2);
                couple(s2, s1.SubSystem, 1, 0);
                keep(s2, 2, 1, 0);
                trigger(s1, 0);
                couple(s1, s1.SubSystem, 1, 0);
                keep(s1, 0, 1, 0);
            } else {
                trigger(s2, 0);
                couple(s2, s2.SubSystem, 1, 0);
                keep(s2, 0, 1, 0);
                couple(s1, s2.SubSystem, 1, 0);
                trigger(s1, 2);
                keep(s1, 2, 1, 0);
            }
        } else {
            free(s2);
            free(s1);
        }
    } else if (on1 && !on2) {
        // Only the running side is sent anything; mode 257 puts it on the external trigger, any
        // other mode lets it run free.
        s1.CouplingMode == 257 ? external(s1) : free(s1);
    } else if (on2 && !on1) {
        s1.CouplingMode == 257 ? external(s2) : free(s2);
    } else if (on1 && on2) {
        // Mode 20 makes slot 1 the leader. In the other modes slot 2 leads, externally triggered
        // for 257 and free otherwise, and slot 1 follows with the internal decimator.
        if (s1.CouplingMode == 20) {
            trigger(s1, 0);
            keep(s1, 0, 1, 0);
            // For type 34 the follower names its own subsystem as the source instead of the
            // leader's.
            follow(s2, type == 34 ? s2.SubSystem : s1.SubSystem, s1.InternalCouplingDecimator);
        } else if (s1.CouplingMode == 257) {
            external(s2);
            follow(s1, s2.SubSystem, s1.InternalCouplingDecimator);
        } else {
            free(s2);
            follow(s1, type == 34 ? s1.SubSystem : s2.SubSystem, s1.InternalCouplingDecimator);
        }
    }

    // The coupling is the controller's own business: the live records take
    // it without a change count, so pages do not reload for it.
    for (SubsystemSettings* s : {&s1, &s2}) {
        const int slot = s == &s1 ? 1 : 2;
        c_.EditLive(slot, [&](SubsystemSettings& r) { keep(r, s->Trigger, s->couplingDecimator, s->CouplingDelay); });
    }
}

} // namespace nerivade
