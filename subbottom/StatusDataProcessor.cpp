/*
 * Turns sonar data messages into a status snapshot and a set of pending alerts, and sounds and
 * logs those alerts from a second thread. OnMessage refreshes the settings copies, updates the
 * snapshot under lock_, checks the limits and wakes the alerts thread when the set stops being
 * empty. The threads share pending_ as an atomic, the snapshot and settings under lock_, and the
 * stop flag and wake counter under wakeLock_. OnMessage takes wakeLock_ while holding lock_, so
 * lock_ must never be taken inside wakeLock_.
 */
#include "subbottom/StatusDataProcessor.h"

#include "core/MessageDiagnostics.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/FormatText.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/StatusTexts.h"

#include <algorithm>
#include <chrono>

namespace subbottom {

using namespace nerivade;

namespace {

// Degrees per raw angle step: a raw 16384 becomes 90 degrees.
constexpr double AngleUnit = 180.0 / 32768.0;
constexpr int SonarData = 80;
constexpr int RemoteInputs = 8;
constexpr std::int64_t MsPerDay = 86400000;

// The limits themselves count as inside. Equal or reversed limits switch the check off, so 0 and 0
// never alert.
bool Outside(double v, float min, float max) { return min < max && (v < min || v > max); }

} // namespace

StatusDataProcessor::StatusDataProcessor(StatusAlertManager& manager, Sources sources)
    : manager_(manager), sources_(std::move(sources))
{
    // The manager's counts start at 0, so -1 makes the first refresh copy both records.
    status_.ChangeCount = -1;
    alerts_.ChangeCount = -1;
}

StatusDataProcessor::~StatusDataProcessor() { Stop(); }

void StatusDataProcessor::Start(const std::function<void(MessageObserver*)>& attach)
{
    // started_ is never cleared, so a later call does nothing, even after Stop.
    if (started_.exchange(true))
        return;
    if (attach)
        attach(this);
    // The copies must be in place before the thread starts, because its first step reads the beep
    // interval.
    RefreshSettings();
    {
        std::lock_guard hold(wakeLock_);
        stop_ = false;
    }
    thread_ = std::thread([this] { AlertsLoop(); });
}

void StatusDataProcessor::Stop()
{
    {
        std::lock_guard hold(wakeLock_);
        // The flag changes under the lock the sleeper holds while testing it, so the stop cannot
        // slip in between its test and its wait.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void StatusDataProcessor::RefreshSettings()
{
    bool alertsChanged = false;
    {
        std::lock_guard hold(lock_);
        // Comparing the atomic counts first keeps the usual message cheap: the records are copied
        // only after a change.
        if (manager_.GetStatusChangeCount() != status_.ChangeCount)
            status_ = manager_.GetStatusSettings();
        if (manager_.GetAlertChangeCount() != alerts_.ChangeCount) {
            alerts_ = manager_.GetAlertSettings();
            // Alerts found with the old limits are dropped, and the next ping decides afresh. If
            // it finds one, the set rises from zero and wakes the thread.
            pending_ = 0;
            alertsChanged = true;
        }
    }
    // A new beep interval takes effect now, not after the old one.
    if (alertsChanged) {
        {
            std::lock_guard hold(wakeLock_);
            ++wakeups_;
        }
        wake_.notify_all();
    }
}

void StatusDataProcessor::OnMessage(SonarMessage* message, int, int)
{
    // This runs before the type test, so a message of another type also brings in new settings.
    RefreshSettings();
    if (!message || SonarMessageType(message) != SonarData)
        return;
    const SonarMessageHeader mh = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    SonarDataHeader h;
    if (!h.Read(payload)) {
        MessageDiagnostic("Sub-bottom status: data message of %zu bytes has no full header; ignored\n", payload.size());
        return;
    }
    const std::span<const std::uint8_t> header = payload.first(SonarDataHeader::Size);
    const int c = h.ChannelNumber;
    std::lock_guard hold(lock_);
    ++snapshotVersion_;
    SonarStatusSnapshot& s = snapshot_;
    if (c >= 0 && c < SonarStatusSnapshot::Channels) {
        const auto i = static_cast<std::size_t>(c);
        const auto ping = static_cast<std::int32_t>(h.PingNumber);
        // A gap counts once, however long: after ping 41, ping 42 adds nothing and ping 45 adds
        // one. The subtraction is unsigned because the lowest signed number minus one would
        // overflow.
        if (s.PingNumber[i] != static_cast<std::int32_t>(static_cast<std::uint32_t>(ping) - 1u))
            ++s.MissedPings;
        s.PingNumber[i] = ping;
        s.ConverterGain[i] = h.ADCGain;
        const std::uint32_t diff = h.MillisecondsToday - lastMsToday_[i];
        const float smoothed = s.PingInterval[i];
        const auto d = static_cast<float>(diff);
        // Small jitter is averaged while a real change of rate shows at once. From 100 ms, an
        // interval of 110 gives 0.9 * 100 + 0.1 * 110 = 101, but 150 lies outside the window and
        // replaces the value.
        if (smoothed - IntervalWindowMs <= d && d <= smoothed + IntervalWindowMs)
            s.PingInterval[i] = 0.9f * smoothed + 0.1f * d;
        else
            s.PingInterval[i] = d;
        lastMsToday_[i] = h.MillisecondsToday;
        s.ConverterPeak[i] = h.ADCMax;
        // A zero interval would divide by zero, so the last rate stays. 20000 ns gives 50000 Hz.
        if (h.SampleIntervalInNS != 0)
            s.SampleRate[i] = static_cast<float>(1e9 / h.SampleIntervalInNS);
        if (clockOffsets_.load() && sources_.timeOfDayMs) {
            const std::int64_t now = sources_.timeOfDayMs() % MsPerDay;
            // The offset is positive when the computer is ahead: 36000500 against a ping at
            // 36000000 gives 500.
            offsets_[i] = static_cast<std::int32_t>(now - static_cast<std::int64_t>(h.MillisecondsToday));
        }
    }
    for (int n = 0; n < StatusSettings::CustomFields; ++n) {
        const StatusCustomField& f = status_.Custom[static_cast<std::size_t>(n)];
        // A field set to channel -1 takes its value from every channel's pings.
        if (f.Channel != c && f.Channel != -1)
            continue;
        // A field that cannot be read keeps its last value.
        if (const std::optional<std::int32_t> v = ReadCustomField(header, f.Field))
            s.CustomValue[static_cast<std::size_t>(n)] = *v;
    }
    if (h.MarkNumber != 0) {
        s.MarkNumber = h.MarkNumber;
        s.MarkAnnotation = HeaderAnnotation(header);
    }
    // Alerts on every ping, whether or not anyone reads the status.
    const int pending = CheckAlerts(h);
    if (pending_.exchange(pending) == 0 && pending != 0) {
        // A quiet alerts thread sleeps until an alert is raised.
        { std::lock_guard hold(wakeLock_); }
        // Passing through wakeLock_ first means the alerts thread has either seen the new set or
        // is already waiting. Without it the notification could fall between its test and its
        // sleep and be lost.
        wake_.notify_all();
    }
    // The count is loaded once, so a read that arrives during the formatting still differs at the
    // next ping and causes another rebuild.
    const int reads = readCount_.load();
    if (reads == formattedCount_)
        return;
    formattedCount_ = reads;
    s.PositionText = FormatPingPositionText(h);
    s.DateTimeText = FormatDateTimeText(h, status_.TimeSource);
    s.CourseSpeedText = FormatSpeedText(h);
    // Only subsystem 0, channel 0 supplies the pulse values; other pings leave them standing.
    if (mh.subsystem == 0 && mh.channel == 0) {
        s.StartFrequency = h.StartFreq10Hz;
        s.EndFrequency = h.EndFreq10Hz;
        s.SweepLength = h.SweepLengthMS;
        s.PulseId = h.PulseID;
    }
    s.Pressure = h.PressurePSI1000;
    s.Depth = h.DepthmM;
    s.Temperature = h.Temperature10DegC;
    s.KP = h.KP;
    const int altitudeSource = sources_.altitudeSource ? sources_.altitudeSource() : 0;
    s.Altitude = altitudeSource == 0 ? 0 : h.Altitude;
    s.AttitudeText = FormatAttitudeText(h);
}

int StatusDataProcessor::CheckAlerts(const SonarDataHeader& h) const
{
    // The settings copy belongs to the hub's thread, which holds the lock here
    // or is the only writer; tests call it between messages.
    const AlertSettings& a = alerts_;
    int set = 0;
    if (a.RollWarningEnable && Outside(h.Roll * AngleUnit, a.RollMin, a.RollMax))
        set |= AlertRoll;
    if (a.PitchWarningEnable && Outside(h.Pitch * AngleUnit, a.PitchMin, a.PitchMax))
        set |= AlertPitch;
    // Display -1 uses the ping's own altitude, 2500 mm being 2.5 m, and 0 to 7 ask the tracker.
    // Other numbers skip the check. Without a tracker function the altitude counts as 0, which is
    // below any positive level.
    if (a.AltitudeWarningEnable && a.AltDisplayNumber >= -1 && a.AltDisplayNumber <= 7) {
        double v = 0.0;
        if (a.AltDisplayNumber == -1)
            v = h.Altitude * 0.001;
        else if (sources_.trackedAltitude)
            v = sources_.trackedAltitude(a.AltDisplayNumber);
        if (v < a.AltitudeWarningLevel)
            set |= AlertAltitude;
    }
    if (a.TemperatureWarningEnable && h.Temperature10DegC * 0.1 > a.TemperatureMax)
        set |= AlertTemperature;
    if (a.MiscWarningEnable && a.MiscChan >= 0 && a.MiscChan < RemoteInputs) {
        // The word is read as signed, so 0xFFFF compares as -1.
        const auto v = static_cast<std::int16_t>(h.AnnotationWord[static_cast<std::size_t>(a.MiscChan)]);
        const bool alert = a.MiscMin < a.MiscMax ? (v < a.MiscMin || v > a.MiscMax) : (v >= a.MiscMin && v <= a.MiscMax);
        if (alert)
            set |= AlertRemoteInput;
    }
    // Navigation and disk space are not checked during playback. A missing navigation source
    // counts as not valid and alerts, while a negative free space is unknown and doesn't.
    if (!(sources_.playbackActive && sources_.playbackActive())) {
        if (a.GPSWarningEnable && (sources_.navStatus ? sources_.navStatus() : 0) != 2)
            set |= AlertNavigation;
        if (a.DiskWarningEnable && a.MinDiskFree >= 0 && sources_.freeDiskMb) {
            const double free = sources_.freeDiskMb();
            if (free >= 0 && free <= a.MinDiskFree)
                set |= AlertDiskSpace;
        }
    }
    return set;
}

SonarStatusSnapshot StatusDataProcessor::TakeSnapshot()
{
    ++readCount_;
    std::lock_guard hold(lock_);
    return snapshot_;
}

bool StatusDataProcessor::TakeSnapshotIfChanged(std::uint64_t& version, SonarStatusSnapshot& into)
{
    ++readCount_;
    std::lock_guard hold(lock_);
    // On false the target is left untouched, so the caller has to keep its copy together with the
    // version.
    if (version == snapshotVersion_)
        return false;
    version = snapshotVersion_;
    into = snapshot_;
    return true;
}

std::int32_t StatusDataProcessor::PeekAltitude() const
{
    std::lock_guard hold(lock_);
    return snapshot_.Altitude;
}

std::array<std::int32_t, SonarStatusSnapshot::Channels> StatusDataProcessor::GetClockOffsets() const
{
    std::lock_guard hold(lock_);
    return offsets_;
}

void StatusDataProcessor::BeepStep()
{
    int interval = 0, tone = 0, duration = 0;
    {
        // The values are copied out first because a beep blocks, and holding the lock through it
        // would stall OnMessage.
        std::lock_guard hold(lock_);
        interval = alerts_.BeepWarningInterval;
        tone = alerts_.BeepTone;
        duration = alerts_.BeepDuration;
    }
    // Intervals of 0 or less, or from 100000 up, silence the beep. A duration of 15000 is cut to
    // 10000.
    if (pending_.load() != 0 && interval > 0 && interval < MaxBeepIntervalMs && duration > 0 && sources_.beep)
        sources_.beep(tone, std::min(duration, MaxBeepDurationMs));
}

void StatusDataProcessor::LogStep(int& previous)
{
    // One load serves both the comparison and the text, so the logged set is the one remembered.
    const int now = pending_.load();
    if (now == previous)
        return;
    previous = now;
    if (sources_.log)
        sources_.log(now != 0 ? FormatText("ALERTS : Alerts pending %x", static_cast<unsigned>(now))
                              : std::string("ALERTS : No alerts"));
}

int StatusDataProcessor::SleepMs() const
{
    std::lock_guard hold(lock_);
    // The floor keeps the thread from spinning when the interval is 0 or negative: 50 sleeps 100
    // ms, 2000 sleeps 2000.
    return std::max(MinSleepMs, alerts_.BeepWarningInterval);
}

void StatusDataProcessor::AlertsLoop()
{
    // Starting from 0 means no line is logged until a first alert is seen.
    int previous = 0;
    for (;;) {
        BeepStep();
        // SleepMs takes lock_, so it has to be called before wakeLock_ is held.
        const auto sleep = std::chrono::milliseconds(SleepMs());
        {
            std::unique_lock hold(wakeLock_);
            // Comparing with a remembered count needs no flag to be reset after waking.
            const int seen = wakeups_;
            // A settings change ends the sleep, and so does an alert raised
            // after a quiet spell, which is logged and sounded at once.
            const auto woken = [this, seen, previous] {
                return stop_ || wakeups_ != seen || (previous == 0 && pending_.load() != 0);
            };
            // The thread sleeps without a limit only when nothing is pending and that has been
            // logged. If the set just cleared, the timed wait ends, LogStep records it, and the
            // next round sleeps untimed.
            if (pending_.load() == 0 && previous == 0)
                wake_.wait(hold, woken);
            else
                wake_.wait_for(hold, sleep, woken);
            if (stop_)
                return;
        }
        // Logging happens after wakeLock_ is released, so a slow log doesn't hold up OnMessage or
        // Stop.
        LogStep(previous);
    }
}

} // namespace subbottom
