/*
 * Keeps per-channel statistics from the sonar data messages and, on request, turns one message's
 * header and the host's state into alert flags and an alarm. OnMessage takes over changed
 * settings, maps the message to an input channel, updates the statistics, and runs Check if a
 * request came in since the last one. lock_ guards the statistics, the settings copy and the sink;
 * the flags, request count and external alarm are atomics. The sink and the host are called with
 * lock_ released.
 */
#include "core/StatusDataProcessor.h"

#include "core/Alerter.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "core/StatusHost.h"
#include "core/StatusSettingsStore.h"

namespace nerivade {

StatusDataProcessor::StatusDataProcessor(StatusSettingsStore& store, SonarIF* sonar)
    : store_(store), sonar_(sonar), alarmSink_([](bool on) { Alerter::SetCurrentAlarm(on); })
{
}

void StatusDataProcessor::SetAlarmSink(std::function<void(bool)> sink)
{
    // Check calls a copy of the sink, so a check already under way may still use the old one after
    // this returns.
    std::lock_guard<std::mutex> hold(lock_);
    alarmSink_ = std::move(sink);
}

void StatusDataProcessor::TakeSettings(const AlertSettings& settings)
{
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
}

ChannelStatus StatusDataProcessor::GetStatistics() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return status_;
}

float StatusDataProcessor::GetSampleRate(int channel) const
{
    if (channel < 0 || channel >= ChannelStatus::Channels)
        channel = 0;
    std::lock_guard<std::mutex> hold(lock_);
    return status_.SampleRate[static_cast<std::size_t>(channel)];
}

void StatusDataProcessor::OnMessage(SonarMessage* message, int /*source*/, int /*value*/)
{
    if (!message)
        return;
    // Taken before the processor's own lock, never inside it.
    const AlertSettings current = store_.GetAlertSettings();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The flags were raised against the replaced limits; they stay 0 until the next requested
        // check.
        if (current.ChangeCounter != settings_.ChangeCounter) {
            settings_ = current;
            alertFlags_ = 0;
        }
    }

    const SonarMessageHeader h = SonarMessageGetHeader(message);
    SonarIF& sonar = sonar_ ? *sonar_ : SonarIF::Instance();
    // Stays -1 when no slot carries the subsystem: the statistics are skipped then, but a
    // requested check still runs. If two slots match, the later one wins.
    int channel = -1;
    for (int slot = 0; slot < SubsystemSettings::Slots; ++slot) {
        const auto s = sonar.GetSettingsPointer(slot);
        if (s->SubSystem == h.subsystem)
            channel = h.channel + s->SubsystemChannelOffset;
    }
    if (h.messageType != MessageTypeSonarData)
        return;

    SonarDataHeader data;
    if (!data.Read(SonarMessagePayload(static_cast<const SonarMessage*>(message)))) {
        MessageDiagnostic("Sonar data of subsystem %u channel %u is shorter than its %zu-byte header; not checked",
                          h.subsystem, h.channel, SonarDataHeader::Size);
        // Leaves before the request is marked done, so the check waits for a complete message.
        return;
    }

    if (channel >= 0 && channel < ChannelStatus::Channels) {
        const auto c = static_cast<std::size_t>(channel);
        std::lock_guard<std::mutex> hold(lock_);
        if (status_.PingNumber[c] + 1 != data.PingNumber)
            ++status_.GapCount;
        status_.PingNumber[c] = data.PingNumber;
        status_.ADCMax[c] = data.ADCMax;
        // An interval of 0 names no rate.
        status_.SampleRate[c] = data.SampleIntervalInNS ? 1.0e9f / static_cast<float>(data.SampleIntervalInNS) : 0.0f;
        const std::uint32_t difference = data.MillisecondsToday - lastMilliseconds_[c];
        const float interval = status_.PingInterval[c];
        const auto d = static_cast<float>(difference);
        // Within 5 ms of the average a ping moves it by 1 %: at 100 ms, 104 gives 99 + 1.04 =
        // 100.04. A larger jump, such as 110, replaces it at once.
        if (interval - 5.0f <= d && d <= interval + 5.0f)
            status_.PingInterval[c] = 0.99f * interval + 0.01f * d;
        else
            status_.PingInterval[c] = d;
        lastMilliseconds_[c] = data.MillisecondsToday;
    }

    const int requests = checkRequests_.load();
    // Requests made since the last check collapse into one.
    if (requests != checksDone_) {
        checksDone_ = requests;
        Check(data);
    }
}

void StatusDataProcessor::Check(const SonarDataHeader& header)
{
    AlertSettings a;
    std::function<void(bool)> sink;
    {
        std::lock_guard<std::mutex> hold(lock_);
        a = settings_;
        sink = alarmSink_;
    }
    bool alarm = externalAlarm_.load();
    int flags = 0;
    auto raise = [&](int flag, std::int32_t audible) {
        flags |= flag;
        if (audible)
            alarm = true;
    };

    if (a.DepthWarningEnable && header.DepthmM / 1000.0 > a.DepthWarningLevel)
        raise(AlertDepth, a.DepthWarningAudibleEnable);
    if (a.RollWarningEnable) {
        // 32768 counts make 180 degrees, so 8192 becomes 45.
        const double roll = header.Roll * 180.0 / 32768.0;
        if (roll < -a.RollWarningLevel || roll > a.RollWarningLevel)
            raise(AlertRoll, a.RollWarningAudibleEnable);
    }
    if (a.PitchWarningEnable) {
        const double pitch = header.Pitch * 180.0 / 32768.0;
        if (pitch < -a.PitchWarningLevel || pitch > a.PitchWarningLevel)
            raise(AlertPitch, a.PitchWarningAudibleEnable);
    }
    if (a.TemperatureWarningEnable && header.Temperature10DegC / 10.0 > a.TemperatureWarningLevel)
        raise(AlertTemperature, a.TemperatureWarningAudibleEnable);
    StatusHost* host = host_.load();
    if (host && !host->PlaybackActive() && a.NavigationWarningEnable && host->NavigationState() != 2)
        raise(AlertNavigation, a.NavigationWarningAudibleEnable);
    // The shift turns bytes into MiB: 1,610,612,736 becomes 1536, and a limit of 1536 already
    // warns. A negative limit disables the test and never reaches the unsigned cast.
    if (host && a.DiskWarningEnable && a.MinDiskFree >= 0
        && (host->FreeDiskBytes() >> 20) <= static_cast<std::uint64_t>(a.MinDiskFree))
        raise(AlertDiskSpace, a.DiskWarningAudibleEnable);

    // Replaces the whole set, so a condition that has ended drops out. The sink is told false as
    // well, so an alarm can end.
    alertFlags_ = flags;
    if (sink)
        sink(alarm);
}

} // namespace nerivade
