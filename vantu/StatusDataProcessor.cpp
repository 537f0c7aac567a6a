/*
 * Turns sonar data messages into per-channel status and, when a refresh was requested, into texts,
 * sensor values and alert bits. OnMessage takes newly offered settings blocks, passes pings to
 * OnData and notes from other messages which sensors were heard; a null message drives the
 * missing-sensor check instead. A refresh ends in Evaluate, whose bits go through SetAlerts to
 * wake the beeper thread. snapLock_ guards the snapshot and offerLock_ the offered blocks, while
 * alert bits, counts and beep settings cross threads as atomics.
 */
#include "vantu/StatusDataProcessor.h"

#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/process/Beep.h"
#include "vantu/StatusTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vantu {

using namespace nerivade;

namespace {

constexpr std::uint16_t TypeSonarData = 80;
constexpr std::uint16_t TypeAttitude = 2020;
constexpr std::uint16_t TypePressure = 2060;

std::string AnnotationText(const SonarDataHeader& h)
{
    std::string text;
    // Each word holds two characters, low byte first, so 0x4241 gives "AB". A zero byte or the
    // 31st character ends the text.
    for (std::uint16_t w : h.AnnotationWord) {
        for (char c : {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}) {
            if (c == '\0' || text.size() >= SonarStatusSnapshot::MarkTextMax)
                return text;
            text += c;
        }
    }
    return text;
}

} // namespace

StatusDataProcessor::StatusDataProcessor(StatusSources sources)
    : sources_(std::move(sources)), lastCheckMs_(platform::clock::TickCount())
{
}

// Destroying a joinable std::thread would terminate the program, and the beeper works on this
// object's members.
StatusDataProcessor::~StatusDataProcessor() { StopBeeper(); }

void StatusDataProcessor::OfferCustomBlock(const StatusCustomBlock& block)
{
    std::lock_guard l(offerLock_);
    offeredCustom_ = block;
    offeredCustomCount_ = block.ChangeCount;
}

void StatusDataProcessor::OfferAlertBlock(const StatusAlertBlock& block)
{
    {
        std::lock_guard l(offerLock_);
        offeredAlert_ = block;
        offeredAlertCount_ = block.ChangeCount;
    }
    // Through these atomics the beeper gets new settings at once, without waiting for the hub
    // thread to copy the block.
    beepFlags_ = block.AlertFlags;
    beepInterval_ = block.BeepWarningInterval;
    beepTone_ = block.BeepTone;
    beepDuration_ = block.BeepDuration;
}

void StatusDataProcessor::TakeBlocks()
{
    // Comparing counts first avoids the lock while nothing has changed. The count is read again
    // under the lock so that it belongs to the block just copied, even if another offer came in
    // between.
    if (offeredCustomCount_.load() != customCount_) {
        std::lock_guard l(offerLock_);
        custom_ = offeredCustom_;
        customCount_ = offeredCustomCount_.load();
    }
    if (offeredAlertCount_.load() != alertCount_) {
        std::lock_guard l(offerLock_);
        alert_ = offeredAlert_;
        alertCount_ = offeredAlertCount_.load();
        // Alerts raised under the old limits are dropped; those still due return with the next
        // evaluation or sensor check.
        SetAlerts(0);
    }
}

void StatusDataProcessor::OnMessage(SonarMessage* message, int, int)
{
    if (!message) {
        SensorCheck();
        return;
    }
    TakeBlocks();
    const SonarMessageHeader mh = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    // Pings come as sets from the sonar and as replies from playback.
    const bool ping = mh.messageType == TypeSonarData
        && (mh.commandType == CommandTypeSet || mh.commandType == CommandTypeReply);
    if (!ping) {
        // A sensor is noted under the bit of its own alert, so SensorCheck can mask it straight
        // out of the configured flags.
        if (mh.messageType == TypeAttitude) {
            seen_ |= AlertNoPitchRoll;
        } else if (mh.messageType == TypePressure && payload.size() >= CtdPayloadBytes) {
            // The flags start 12 bytes into the body, at payload byte 24. The size test covers the
            // 12 bytes before the body plus the 64 copied below.
            const std::uint8_t flags = payload[CtdBodyOffset + 12];
            if (flags & 0x10)
                seen_ |= AlertNoSoundSpeed;
            if (flags & 0x01) {
                seen_ |= AlertNoPressure;
                std::lock_guard l(snapLock_);
                std::memcpy(snap_.Ctd.data(), payload.data() + CtdBodyOffset, SonarStatusSnapshot::CtdBytes);
                ++snap_.CtdCount;
            }
        }
        return;
    }
    OnData(payload);
}

void StatusDataProcessor::SensorCheck()
{
    const std::uint32_t now = platform::clock::TickCount();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (now - lastCheckMs_ < SensorCheckMs)
        return;
    lastCheckMs_ = now;
    // TakeBlocks does not run for null messages, so without data the check must pick up a new
    // alert block itself.
    if (offeredAlertCount_.load() != alertCount_) {
        {
            std::lock_guard l(offerLock_);
            alert_ = offeredAlert_;
            alertCount_ = offeredAlertCount_.load();
        }
        SetAlerts(0);
        // Counting every sensor as seen keeps the new block from reporting one missing for time
        // before it took effect.
        seen_ = AlertMissingSensors;
    }
    missing_ = static_cast<std::uint32_t>(alert_.AlertFlags) & ~seen_ & AlertMissingSensors;
    seen_ = 0;
    // Only the sensor bits are replaced; the others stay as last set.
    SetAlerts((alerts_.load() & ~AlertMissingSensors) | missing_);
}

void StatusDataProcessor::OnData(std::span<const std::uint8_t> payload)
{
    SonarDataHeader h;
    if (!h.Read(payload))
        return; // shorter than its header: nothing of it is trusted
    const int c = h.ChannelNumber;
    const bool channelOk = c >= 0 && c < SonarStatusSnapshot::Channels;
    std::lock_guard l(snapLock_);
    if (channelOk) {
        const auto i = static_cast<std::size_t>(c);
        // A channel's first ping has nothing to follow.
        if (pingSeen_[i] && h.PingNumber != snap_.PingNumber[i] + 1) {
            // A gap counts once whatever its length: ping 14 after ping 10 adds one. A repeated
            // number counts too.
            ++snap_.GapCount;
            gapCount_ = snap_.GapCount;
        }
        pingSeen_[i] = true;
        snap_.PingNumber[i] = h.PingNumber;
        snap_.ADCMax[i] = h.ADCMax;
        snap_.ADCGain[i] = h.ADCGain;
        // An interval of 20000 ns gives 50000 Hz.
        snap_.SampleRate[i] = h.SampleIntervalInNS > 0 ? static_cast<float>(1e9 / h.SampleIntervalInNS) : 0.0f;
        if (sources_.LatencyDisplay && sources_.LatencyDisplay()) {
            const std::int64_t ms = platform::clock::WallTimeMilliseconds() % 86400000;
            snap_.LatencyMs[i] = static_cast<std::int32_t>(ms - static_cast<std::int64_t>(h.MillisecondsToday));
        }
    }
    // Channel -1 matches every message. When ReadCustomField yields nothing, the previous value
    // stays.
    for (int k = 0; k < StatusCustomBlock::Fields; ++k) {
        const StatusCustomField& f = custom_.Custom[static_cast<std::size_t>(k)];
        if (f.Channel == c || f.Channel == -1)
            if (auto v = ReadCustomField(payload, f.Field))
                snap_.CustomValue[static_cast<std::size_t>(k)] = *v;
    }
    if (h.MarkNumber != 0) {
        snap_.MarkNumber = static_cast<std::int32_t>(h.MarkNumber20());
        snap_.MarkText = AnnotationText(h);
    }
    // One refresh serves all requests made since the last. Alerts are evaluated only past this
    // point, so without requests they are not re-evaluated.
    const int requests = refreshRequests_.load();
    if (requests == refreshServed_)
        return;
    refreshServed_ = requests;

    int dLat = 0, dLon = 0;
    if (sources_.AntennaOffset)
        sources_.AntennaOffset(payload.first(SonarDataHeader::Size), dLat, dLon);
    snap_.PositionText = FormatPositionText(h, dLat, dLon);
    snap_.TimeText = FormatTimeText(h);
    snap_.SpeedText = FormatSpeedText(h);
    // The words that carry mark text are read here as signed analog values, so 0xFFFF becomes -1.
    for (std::size_t k = 0; k < snap_.Analog.size(); ++k)
        snap_.Analog[k] = static_cast<std::int16_t>(h.AnnotationWord[k]);
    snap_.PressurePSI1000 = h.PressurePSI1000;
    snap_.DepthmM = h.DepthmM;
    // A NaN or a huge value has no valid integer result, so it is stored as 0.
    snap_.SoundSpeed = std::isfinite(h.SoundSpeed) && std::fabs(h.SoundSpeed) < 1e9f
                           ? static_cast<std::int32_t>(std::lround(h.SoundSpeed))
                           : 0;
    snap_.Temperature10 = h.Temperature10DegC;
    if (sources_.Display0Channel && c == sources_.Display0Channel())
        snap_.AltitudemM = h.Altitude;
    const StatusSources::Bottle bottle = sources_.BottleSensor ? sources_.BottleSensor() : StatusSources::Bottle{};
    if (bottle.Channel >= 0 && bottle.Channel < 8) {
        // The value is kept x 10: a reading of 200 with gain 0.125 and offset -5 gives 20, stored
        // as 200. The 1e8 limit keeps the product within 32 bits.
        const double t = snap_.Analog[static_cast<std::size_t>(bottle.Channel)] * static_cast<double>(bottle.Gain)
            + bottle.Offset;
        snap_.BottleTemperature10 = std::isfinite(t) && std::fabs(t) < 1e8 ? static_cast<std::int32_t>(t * 10) : 0;
    }
    snap_.AttitudeText = FormatAttitudeText(h, sources_.WaterSoundSpeed ? sources_.WaterSoundSpeed() : 1500);
    // Evaluate comes last because it reads the analog values and gap count stored above.
    Evaluate(h, c);
}

// Under snapLock_.
void StatusDataProcessor::Evaluate(const SonarDataHeader& h, int)
{
    const StatusAlertBlock& a = alert_;
    const auto tested = static_cast<std::uint32_t>(a.AlertFlags);
    std::uint32_t bits = 0;
    // A range whose upper limit is not above its lower one switches the test off.
    auto outside = [](double v, float lo, float hi) { return hi > lo && (v < lo || v > hi); };
    // Full scale is 180 degrees, so a raw 16384 is 90 degrees.
    if ((tested & AlertRoll) && outside(h.Roll * 180.0 / 32768.0, a.RollMin, a.RollMax))
        bits |= AlertRoll;
    if ((tested & AlertPitch) && outside(h.Pitch * 180.0 / 32768.0, a.PitchMin, a.PitchMax))
        bits |= AlertPitch;
    if (tested & AlertAltitude) {
        std::optional<double> altitude;
        if (a.AltitudeDisplayNumber == -1)
            altitude = h.Altitude / 1000.0;
        else if (a.AltitudeDisplayNumber >= 0 && a.AltitudeDisplayNumber <= 9 && sources_.DisplayStartM)
            altitude = sources_.DisplayStartM(a.AltitudeDisplayNumber);
        // An unknown altitude raises nothing.
        if (altitude && a.AltitudeWarningLevel > *altitude)
            bits |= AlertAltitude;
    }
    const StatusSources::Bottle bottle = sources_.BottleSensor ? sources_.BottleSensor() : StatusSources::Bottle{};
    if ((tested & AlertHot) && bottle.Channel >= 0 && bottle.Channel < 8) {
        const double t = snap_.Analog[static_cast<std::size_t>(bottle.Channel)] * static_cast<double>(bottle.Gain)
            + bottle.Offset;
        if (t > a.TemperatureMax)
            bits |= AlertHot;
    }
    if ((tested & AlertLeak) && a.MiscChan >= 0 && a.MiscChan < 8) {
        // With limits 100 and 900 a reading of 950 is a leak; with 900 and 100 a reading of 500
        // is.
        const std::int32_t v = snap_.Analog[static_cast<std::size_t>(a.MiscChan)];
        // An inverted range names the readings that mean a leak.
        const bool leak = a.MiscMin < a.MiscMax ? (v < a.MiscMin || v > a.MiscMax) : (a.MiscMax <= v && v <= a.MiscMin);
        if (leak)
            bits |= AlertLeak;
    }
    // Playback skips both tests. A missing navigation source raises its alert, but unknown free
    // space does not.
    if (!(sources_.IsPlayback && sources_.IsPlayback())) {
        if ((tested & AlertNav) && (!sources_.NavigationStatus || sources_.NavigationStatus() != 2))
            bits |= AlertNav;
        if ((tested & AlertDisk) && a.MinDiskFree >= 0 && sources_.FreeSpaceMB) {
            const int free = sources_.FreeSpaceMB();
            if (free >= 0 && free <= a.MinDiskFree)
                bits |= AlertDisk;
        }
    }
    if ((tested & AlertAdcClip) && h.ADCMax > ClipLevel)
        bits |= AlertAdcClip;
    if (tested & AlertOverflow) {
        // The alert lasts until an evaluation finds no new gaps.
        const int gaps = snap_.GapCount;
        if (gaps != gapsAtEvaluation_)
            bits |= AlertOverflow;
        gapsAtEvaluation_ = gaps;
    }
    // SetAlerts replaces the whole set, so the sensor check's bits must be added back.
    SetAlerts(bits | missing_);
}

std::string StatusDataProcessor::FormatAlertText() const { return vantu::FormatAlertText(alerts_.load()); }

SonarStatusSnapshot StatusDataProcessor::GetSnapshot() const
{
    std::lock_guard l(snapLock_);
    return snap_;
}

float StatusDataProcessor::GetChannelSampleRate(int channel) const
{
    if (channel < 0 || channel > 7)
        channel = 0;
    std::lock_guard l(snapLock_);
    return snap_.SampleRate[static_cast<std::size_t>(channel)];
}

int StatusDataProcessor::BeepPass()
{
    const std::uint32_t alerts = alerts_.load();
    const int interval = beepInterval_.load();
    // A tone holds the thread (and the program's exit) for its length.
    const int duration = std::min(beepDuration_.load(), MaxBeepMs);
    // An interval outside 1 … 99999 silences the tone, but changes are still logged.
    if (alerts && interval >= 1 && interval <= 99999 && duration > 0 && (beepFlags_.load() & AlertAudible))
        platform::process::Beep(beepTone_.load(), duration);
    if (alerts != beepLastAlerts_) {
        beepLastAlerts_ = alerts;
        if (sources_.Log) {
            char line[64];
            if (alerts)
                std::snprintf(line, sizeof line, "ALERTS : Alerts pending %x", alerts);
            else
                std::snprintf(line, sizeof line, "ALERTS : No alerts");
            sources_.Log(line);
        }
    }
    // The floor of 100 ms keeps an interval of 0 from making the thread spin.
    return std::max(interval, 100);
}

void StatusDataProcessor::SetAlerts(std::uint32_t bits)
{
    // An unchanged set wakes nobody. Taking beepLock_ briefly before the notify keeps the wake-up
    // from slipping between the beeper's test of its condition and its sleep.
    if (alerts_.exchange(bits) == bits)
        return;
    { std::lock_guard l(beepLock_); }
    beepWake_.notify_all();
}

void StatusDataProcessor::StartBeeper()
{
    std::lock_guard l(beepLock_);
    if (beeper_.joinable())
        return;
    beepStop_ = false;
    beeper_ = std::thread([this] {
        std::unique_lock lock(beepLock_);
        while (!beepStop_) {
            // A tone can last 10 s, and SetAlerts and StopBeeper would be blocked for that long if
            // the lock were held.
            lock.unlock();
            const int pause = BeepPass();
            lock.lock();
            // Quiet and logged: nothing to do until an alert is raised.
            if (beepLastAlerts_ == 0 && alerts_.load() == 0)
                beepWake_.wait(lock, [this] { return beepStop_ || alerts_.load() != 0; });
            else
                beepWake_.wait_for(lock, std::chrono::milliseconds(pause), [this] { return beepStop_; });
        }
    });
}

void StatusDataProcessor::StopBeeper()
{
    // The beeper needs beepLock_ to see the stop flag, so joining under the lock would deadlock.
    // The thread is moved out first, which also makes a second call find nothing to join.
    std::thread t;
    {
        std::lock_guard l(beepLock_);
        beepStop_ = true;
        t = std::move(beeper_);
    }
    beepWake_.notify_all();
    if (t.joinable())
        t.join();
}

} // namespace vantu
