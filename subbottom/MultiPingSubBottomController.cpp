/*
 * Turns the altitudes of live pings into a ping rate and acquisition window. OnMessage filters the
 * messages, renews the pulse length when the pulse ID changes and feeds AddSample, which sums
 * altitudes until an interval has passed and then runs the computation of the chosen mode. Both
 * modes read the sonar's settings, change the timing fields and hand the record back. The lock
 * covers the status alone; the other members rely on a single calling thread.
 */
#include "subbottom/MultiPingSubBottomController.h"

#include "core/MessageDiagnostics.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "subbottom/PulseList.h"
#include "subbottom/SonarIF.h"

#include <algorithm>
#include <cmath>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr int SonarData = 80;
constexpr float PulseMargin = 0.0006f;
constexpr float ShortestPeriod = 0.01f;
constexpr std::size_t LookupEntries = 50;

} // namespace

MultiPingSubBottomController::MultiPingSubBottomController(MultiPingSubBottomSettings& owner,
                                                           MultiPingSubBottomSettings::Services services)
    : owner_(owner), services_(std::move(services))
{
    // The owner's count starts at 0 and rises, so -1 makes the first null message take the
    // settings. Until then Algorithm is 0 here and data messages are dropped.
    copy_.ChangeCount = -1;
}

void MultiPingSubBottomController::TakeSettings()
{
    copy_ = owner_.GetSettings();
    // Multiplied in 64 bits, then clamped: 0 s becomes 1000 ms, 5 s becomes 5000 ms, and 3000000 s
    // would pass the 32-bit range and ends at INT32_MAX.
    const std::int64_t ms = static_cast<std::int64_t>(copy_.UpdateInterval) * 1000;
    intervalMs_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, MinIntervalMs, INT32_MAX));
    // The average starts afresh, so altitudes taken under the old settings do not enter the next
    // result.
    sum_ = 0.0;
    count_ = 0;
    computedAt_ = platform::clock::TickCount();
}

void MultiPingSubBottomController::OnMessage(SonarMessage* message, int source, int)
{
    if (!message) {
        if (owner_.GetChangeCount() != copy_.ChangeCount)
            TakeSettings();
        return;
    }
    // Altitudes from a played file must not steer the live sonar.
    if (copy_.Algorithm == 0 || source == PlaybackSource || SonarMessageType(message) != SonarData)
        return;
    const SonarMessageHeader mh = SonarMessageGetHeader(message);
    if (mh.subsystem != 0 || mh.channel != 0)
        return;
    SonarDataHeader h;
    if (!h.Read(SonarMessagePayload(static_cast<const SonarMessage*>(message)))) {
        MessageDiagnostic("Sub-bottom multi-ping: data message without a full header; ignored\n");
        return;
    }
    if (static_cast<std::int32_t>(h.PulseID) != pulseId_) {
        pulseId_ = h.PulseID;
        LookUpPulseLength();
    }
    AddSample(h.Altitude);
}

void MultiPingSubBottomController::LookUpPulseLength()
{
    // Set first, so that each early exit leaves "not found"; ComputeMultiPing then looks again
    // before its next result.
    pulseLength_ = -1;
    if (!services_.sonar)
        return;
    // A copy of the list: the command hub may replace it meanwhile.
    const std::vector<std::uint8_t> list = services_.sonar->GetPulseList();
    for (const PulseListEntry& e : ParsePulseList(list, LookupEntries)) {
        if (e.pulseId == pulseId_) {
            pulseLength_ = e.lengthValue;
            return;
        }
    }
}

void MultiPingSubBottomController::AddSample(std::int32_t altitudeMm)
{
    // A negative altitude is left out of the mean; zero counts.
    if (altitudeMm < 0)
        return;
    const int changeCount = owner_.GetChangeCount();
    const float estimated = services_.estimatedAltitude ? services_.estimatedAltitude() : 0.0f;
    bool force = false;
    if (changeCount != lastChangeCount_) {
        lastChangeCount_ = changeCount;
        if (changeCount != copy_.ChangeCount)
            TakeSettings();
        force = true;
    }
    if (estimated != lastEstimatedAltitude_) {
        lastEstimatedAltitude_ = estimated;
        force = true;
    }
    // Must follow TakeSettings, which sets computedAt_ to the present. Zero makes the interval
    // look long past, so a change is acted on at the third sample instead of after a full
    // interval.
    if (force)
        computedAt_ = 0;
    sum_ += altitudeMm;
    ++count_;
    const std::uint32_t now = platform::clock::TickCount();
    // A tick below computedAt_ means the counter has wrapped and counts as due. With 5000 ms and a
    // last result at 20000, tick 25000 still waits and 25001 computes.
    if (count_ > 2 && (now < computedAt_ || now - computedAt_ > static_cast<std::uint32_t>(intervalMs_))) {
        Compute();
        sum_ = 0.0;
        count_ = 0;
        computedAt_ = now;
    }
}

void MultiPingSubBottomController::Compute()
{
    if (copy_.Algorithm == 1)
        ComputeMultiPing();
    else if (copy_.Algorithm == 2)
        ComputeBottomLocation();
}

void MultiPingSubBottomController::ComputeMultiPing()
{
    if (count_ == 0 || copy_.SBDepthPerPing <= 10.0f || !services_.sonar)
        return;
    const int speed = services_.waterSoundSpeed ? services_.waterSoundSpeed() : 1500;
    // Without a sound speed there is no period to set; the sonar keeps its rate.
    if (speed <= 0)
        return;
    if (pulseLength_ < 0)
        LookUpPulseLength();
    const auto a = static_cast<float>(sum_ / count_ * 0.001);
    if (a < 0.0f)
        return;
    const auto c = static_cast<float>(speed);
    const float p = pulseLength_ > 0 ? static_cast<float>(pulseLength_) * c * PulseMargin : 0.0f;
    const float s = p + copy_.SBDepthPerPing;
    const float w = s + copy_.WatercolumnDepthPerPing;
    // Adding 0.9999 rounds a part pulse up, and the cap keeps the conversion to int in range.
    const float pulses = std::min((a + s) / (w + 1.0f) + 0.9999f, 1e6f);
    int n = std::max(1, static_cast<int>(pulses));
    if (copy_.MaxPulsesInWater > 0)
        n = std::min(n, copy_.MaxPulsesInWater);
    const float minPeriod = copy_.MPMaxPingRate > 0.0f ? 1.0f / copy_.MPMaxPingRate : 0.0f;
    const float t = (a + s) / (c / 2.0f);
    float period = 0.0f;
    for (int i = 0; i < MaxTries; ++i) {
        period = t / static_cast<float>(n);
        if (period > minPeriod && a - static_cast<float>(n - 1) * period * c / 2.0f >= copy_.WatercolumnDepthPerPing)
            break;
        if (n == 1)
            break;
        --n;
    }
    // One pulse ends the search even when the tests fail, so the rate limit is applied here.
    if (n == 1 && period < minPeriod)
        period = minPeriod;
    // Written as a negation so that a NaN period is refused too.
    if (!(period > ShortestPeriod))
        return;
    {
        std::lock_guard hold(statusLock_);
        status_.pulsesInWater = n;
        status_.meanAltitude = a;
        ++status_.resultCounter;
    }
    // Read, changed and written back, so the fields not named here keep their values.
    SubsystemSettings sonar = services_.sonar->GetSettings();
    sonar.PingRate = 1.0f / period;
    sonar.RangeOrRate = 0;
    sonar.ADCDelay = a;
    sonar.ADCDepth = 0.0f;
    sonar.ADCFrameDecimator = 1;
    sonar.ADCPixelDecimator = 1;
    services_.sonar->SetSettings(sonar);
}

void MultiPingSubBottomController::ComputeBottomLocation()
{
    if (!services_.sonar)
        return;
    SubsystemSettings sonar = services_.sonar->GetSettings();
    // Skips both the result and the send when the sonar already has this rate and an open window.
    if (sonar.PingRate == copy_.BottomLocationPingRate && sonar.RangeOrRate == 0 && sonar.ADCDelay == 0.0f &&
        sonar.ADCDepth == 0.0f)
        return;
    {
        std::lock_guard hold(statusLock_);
        status_.pulsesInWater = 1;
        status_.meanAltitude = -1.0f;
        ++status_.resultCounter;
    }
    sonar.PingRate = copy_.BottomLocationPingRate;
    sonar.RangeOrRate = 0;
    sonar.ADCDelay = 0.0f;
    sonar.ADCDepth = 0.0f;
    sonar.ADCFrameDecimator = 1;
    sonar.ADCPixelDecimator = 1;
    services_.sonar->SetSettings(sonar);
}

MultiPingResults MultiPingSubBottomController::GetStatus() const
{
    std::lock_guard hold(statusLock_);
    return status_;
}

} // namespace subbottom
