#pragma once
// The sub-bottom program's navigation: NMEA sentences (type-2002 messages
// of the serial readers) are dispatched to the navigation folder's parsers,
// kept in a navigation summary (position, time and date, course, speed,
// heading, depth) and a ring of the last eight lines; NMEA time disciplines
// the computer clock; and every sonar data header (type 80) is stamped with
// the summary, the event mark and the sensor values before the display and
// the recording see it. Runs on the data hub's thread; the summary is read
// under the navigation lock.

#include "core/MessageObserver.h"
#include "navigation/SensorBlock.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/SubsystemSettings.h"
#include "subbottom/TransitFixSentence.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

struct GeneralSettingsFields;

struct NavigationSummary {
    double course = 0, speedKnots = 0, speedKmh = 0, heading = 0;
    int hour = 0, minute = 0;
    double second = 0;
    int day = 0, month = 0, year = 0;
    bool dateValid = false;
    int positionKind = 0; // 1 X/Y metres, 2 latitude/longitude, 3 GGU X/Y
    double x = 0, y = 0;
    int latDegrees = 0, lonDegrees = 0;
    double latMinutes = 0, lonMinutes = 0;
    std::int32_t latUnits = 0, lonUnits = 0; // minutes of arc x 10000, exact from the digits
    char ns = 'N', ew = 'E';
    double waterTemperature = 0;
    double dbtMetres = 0, dptDepth = 0, dptOffset = 0;
    std::uint32_t courseTime = 0, headingTime = 0, positionTime = 0, dateTime = 0, updateTime = 0;
    std::uint32_t dbtTime = 0, dptTime = 0;
    bool everUpdated = false;
};

// How many sentences of each kind the dispatcher took, and the text of the
// last event. GLL and GGA give the same position and count together; each
// count stops at its largest value.
struct NavigationCounts {
    int events = 0;
    std::string eventText;
    int gll = 0, ggu = 0, gxy = 0, zda = 0, vtg = 0;
};

class NavigationManager : public nerivade::MessageObserver {
public:
    static constexpr int RingLines = 8;
    static constexpr int MarkChannels = 63;
    static constexpr int PlaybackSource = 5;
    static constexpr int DataLinkSource = 2;

    NavigationManager();
    void ProcessMessage(nerivade::SonarMessage* message, int source, int value) override;

    // One NMEA line as a type-2002 message brings it; true when a parser took it.
    bool Dispatch(std::string_view line, std::uint32_t receptionMs);
    // Stamps a data header of the sub-bottom subsystem (`subsystem`, channel
    // byte and command type of its message); `source` 2 is the data link.
    void Stamp(nerivade::SonarDataHeader& header, int subsystem, int channel, int commandType, int source);

    std::string GetSentenceLine(int i) const;
    NavigationSummary GetSummary() const;
    NavigationCounts GetCounts() const;
    // 2 position updated within 10 s, 1 summary within 10 s, else 0.
    int NavStatus() const;
    // The last and the filtered clock offsets in ms.
    int LastOffsetMs() const { return lastOffset_; }
    double FilteredOffsetMs() const { return filtered_; }
    // The clock discipline of an accepted ZDA or GGA sentence received at
    // receptionMs (ms since 1970).
    void DisciplineClock(std::string_view kind, std::uint32_t tick, std::int64_t receptionMs);
    // The sonar settings the channel numbers follow.
    void SetSonarSettingsSource(std::function<SubsystemSettings()> source) { sonarSettings_ = std::move(source); }
    // The mark input: true once for each pulse, which raises the event mark.
    void SetMarkPulseSource(std::function<bool()> source) { markPulse_ = std::move(source); }
    // The tracked bottom of a display channel as (sample, sample rate); the
    // default reads the display channel records.
    struct TrackedBottom {
        int sample = 0;
        double sampleRate = 0.0;
    };
    void SetBottomSource(std::function<TrackedBottom(int channel)> source) { bottom_ = std::move(source); }

private:
    void UpdateSummary(const char* kind);
    void Count(int index);
    void TakeTimeOfDay(const nerivade::SentenceTimeOfDay& t, std::uint32_t when);
    template <std::size_t N>
    void Keep(std::span<const std::uint8_t> payload, std::array<std::uint8_t, N>& into, std::uint32_t& time);
    void StampSensors(nerivade::SonarDataHeader& h, const GeneralSettingsFields& g, std::uint32_t now);

    mutable std::mutex lock_;
    nerivade::SensorBlock block_;
    std::array<std::string, RingLines> ring_;
    std::uint32_t lineCount_ = 0;
    NavigationSummary summary_;
    NavigationCounts counts_;
    NavigationBlock settings_;
    std::array<std::uint32_t, 64> kindTimes_{};
    std::array<std::int32_t, MarkChannels> marks_{};
    bool marksFilled_ = false;
    float kp_ = 0.0f;
    std::array<std::uint8_t, 32> attitude_{};
    std::uint32_t attitudeTime_ = 0;
    std::array<std::uint8_t, 24> analog_{};
    std::uint32_t analogTime_ = 0;
    std::array<std::uint8_t, 64> pressure_{};
    std::uint32_t pressureTime_ = 0;
    std::array<std::uint8_t, 32> altitude_{};
    std::uint32_t altitudeTime_ = 0;
    TransitFix trf_;
    std::int64_t usedSourceTime_ = -1;
    int lastOffset_ = 0;
    double filtered_ = 0.0;
    double remainder_ = 0.0;
    std::function<SubsystemSettings()> sonarSettings_;
    std::function<bool()> markPulse_;
    std::function<TrackedBottom(int channel)> bottom_;
};

} // namespace subbottom
