/*
 * Turns a processed line or line pair into one coverage record with the ship and towfish
 * positions, heading and ranges, and hands it to the outputs service. Build drops lines it cannot
 * use or whose position repeats, places the towfish by walking back through a ring of earlier ship
 * fixes, fills the record, and only then stores the current fix, so the walk sees earlier pings
 * only. The ring, the last position and the last converted time carry over between calls without a
 * lock here, so lines must arrive in ping order and not concurrently.
 */
#include "display/CoverageTrack.h"

#include <cmath>
#include <ctime>

#include "core/CoverageRecordLayout.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"

namespace nerivade {

// Build sizes its buffer with this constant and writes both parts into it, so a changed body
// layout must stop the build until the constant follows.
static_assert(CoverageTrack::kRecordBytes == SonarMessageHeader::Size + CoverageRecordLayout::Size);

namespace {
// One minute of arc in radians, pi / (180 * 60). Geographic positions are held in minutes, so they
// need this factor before a cosine.
constexpr double kMinuteToRadian = 0.0002908882086657216;
// A minute of latitude is taken as one nautical mile.
constexpr double kMetresPerMinute = 1852.0;

// These types are built from a single line and get a slant range of zero.
bool SubBottomType(int t) { return t == 5 || t == 17 || t == 19 || t == 48 || t == 49; }

} // namespace

// The whole ring is allocated up front with time 0 in each slot, so Newest() on a fresh track
// returns an empty fix and Build computes no step.
CoverageTrack::CoverageTrack() : history_(kHistory) {}

std::int32_t CoverageTrack::PingTime(std::uint16_t year, std::uint16_t day, std::uint16_t hour, std::uint16_t minute,
                                     std::uint16_t second) {
    const std::array<std::uint16_t, 5> fields{year, day, hour, minute, second};
    if (lastTime_.valid && lastTime_.fields == fields) {
        return lastTime_.seconds;
    }
    std::tm tm{};
    tm.tm_year = static_cast<int>(year) - 1900;
    tm.tm_mon = 0;
    // For example, day 60 of 2023 goes in as 60 January and comes out as 1 March.
    tm.tm_mday = static_cast<int>(day);  // day of year; mktime normalises the month
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    lastTime_ = LocalTime{fields, t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int32_t>(t), true};
    return lastTime_.seconds;
}

int CoverageTrack::SubsystemFor(int t, int key) {
    switch (t) {
    case 1:
    case 12:
        return 20;
    case 27:
    case 33:
        return key == 4 || key == 5 ? 40 : 20;
    case 2: case 3: case 6: case 7: case 8: case 9: case 11: case 21: case 23: case 24: case 25:
    case 29: case 31: case 35: case 36:
        return -1;
    default:
        // Types not listed above end up here, including the 0 that Build passes when there is no
        // host; that one gets 20 or 21 by its key.
        if (SubBottomType(t)) {
            return 0;
        }
        return key == 4 || key == 5 ? 21 : 20;
    }
}

void CoverageTrack::Build(const DisplayMessage& first, const DisplayMessage* second,
                          const DisplayProcessingParameters& parameters, DisplayParameterStore& store) {
    const DisplayServices& services = store.Services();
    const int systemType = services.host != nullptr ? services.host->SystemType() : 0;
    const SonarDataHeader& h = first.header;
    const int subsystem = SubsystemFor(systemType, h.ChannelNumber);
    // Leaves before the last position or the ring is touched, so an unusable line does not affect
    // the next one.
    if (subsystem < 0 || (!SubBottomType(systemType) && second == nullptr)) {
        return;
    }
    const GeneralSettings& general = store.General();
    const NavigationOffsets nav = services.navigation != nullptr ? services.navigation->GetOffsets()
                                                                 : NavigationOffsets{};

    // Heading and the towfish offset behind the ship.
    const double courseDegrees = h.NMEACourse + (h.LSB1 >> 8) / 100.0;
    // With any other heading source this stays 0 and only the configured offset is sent.
    double heading = 0.0;
    if (general.CoverageHeadingSource == 0 || general.CoverageHeadingSource == 1) {
        heading = h.Heading100Degrees / 100.0;
    } else if (general.CoverageHeadingSource == 2) {
        heading = courseDegrees;
    }
    heading += nav.headingOffset;
    const double along = static_cast<double>(h.LaybackFloat) + nav.alongOffset;
    const double across = nav.acrossOffset;
    const double r = std::sqrt(along * along + across * across);
    // Turns the offset from ship axes to north and east; the minus signs below put the towfish
    // behind the ship. With course 90, along 50 and across 0, north is 0 and east is -50, which is
    // 50 m to the west.
    const double theta = courseDegrees * 3.1415926535 / 180.0 - std::atan2(across, along);
    const double north = -(std::cos(theta) * r);
    const double east = -(std::sin(theta) * r);

    // Ship position.
    double shipX = 0, shipY = 0, towX = 0, towY = 0;
    std::uint16_t units = 0;
    double stepDistance = 0.0, stepBearing = 0.0;
    switch (h.CoordUnits) {
    case 0:
        // Without coordinates one line still goes on with a zero position; zeroing the last
        // position then stops the ones that follow until a real position arrives.
        if (lastX_ == 0.0f && lastY_ == 0.0f) {
            return;
        }
        lastX_ = lastY_ = 0.0f;
        break;
    case 1:
    case 3: {
        // Only the scale differs between the two codes: 1234500 under code 1 and 12345 under code
        // 3 both give 1234.5. No layback is applied here, the towfish takes the ship's position.
        const double div = h.CoordUnits == 1 ? 1000.0 : 10.0;
        shipX = towX = h.GroupCoordX / div;
        shipY = towY = h.GroupCoordY / div;
        units = 1;
        break;
    }
    case 2:
        // The header holds ten-thousandths of a minute, so 600000 becomes 60 minutes, or one
        // degree.
        shipX = h.GroupCoordX / 10000.0;
        shipY = h.GroupCoordY / 10000.0;
        units = 2;
        break;
    default:
        return;
    }
    if (h.CoordUnits != 0) {
        // Compared as float because the last position is kept as float; the unrounded double would
        // rarely match. A repeated position makes neither a record nor a fix.
        if (static_cast<float>(shipX) == lastX_ && static_cast<float>(shipY) == lastY_) {
            return;
        }
        lastX_ = static_cast<float>(shipX);
        lastY_ = static_cast<float>(shipY);
    }

    if (units == 2) {
        const Fix& newest = Newest();
        if (newest.time != 0) {
            const double lat = shipY, lon = shipX;
            const double n = (lat - newest.y) * kMetresPerMinute;
            // A minute of longitude shrinks with the cosine of the latitude: at 60 degrees it is
            // 926 m.
            const double e = std::cos(lat * kMinuteToRadian) * (lon - newest.x) * kMetresPerMinute;
            stepDistance = std::sqrt(n * n + e * e);
            // East goes first, so the bearing runs clockwise from north: a step due east gives pi
            // / 2.
            stepBearing = std::atan2(e, n);
            // Walk back along the track until it is as long as the layback.
            bool fallback = stepDistance > 10.0;
            double sum = stepDistance;
            double entryLat = lat, entryLon = lon, entryBearing = stepBearing;
            double entryStep = newest.stepDistance;
            if (!fallback && along > stepDistance) {
                int index = (write_ + kHistory - 1) % kHistory;
                int walked = 0;
                // Each fix holds the step that led to it, so the sum reaches back to the fix
                // before it. With a layback of 12 m, a current step of 3 and earlier steps of 4
                // and 6, the sum goes 3, 7, 13 and the walk stops at the fix with step 6, which
                // lies 7 m behind the ship.
                for (;;) {
                    const Fix& f = history_[index];
                    // An empty slot, a jump of more than 10 m or a fully walked ring means the
                    // track cannot be followed that far, so the straight offset is used instead.
                    if (f.time == 0 || f.stepDistance > 10.0f || walked >= kHistory) {
                        fallback = true;
                        break;
                    }
                    sum += f.stepDistance;
                    ++walked;
                    if (sum >= along) {
                        entryLat = f.y;
                        entryLon = f.x;
                        entryBearing = f.stepBearing;
                        entryStep = f.stepDistance;
                        break;
                    }
                    // Adding kHistory - 1 steps back one slot without a negative index: slot 0
                    // leads to 9999.
                    index = (index + kHistory - 1) % kHistory;
                }
            }
            if (fallback) {
                // The fixed offsets are multiplied by 60 to reach minutes, and metres are divided
                // by 1852: 185.2 m north adds 0.1 minute.
                towY = nav.fixedLatitudeOffset * 60.0 + lat + north / kMetresPerMinute;
                towX = nav.fixedLongitudeOffset * 60.0 + lon;
                const double c = std::cos(towY * kMinuteToRadian);
                if (c != 0.0) {
                    towX += east / (c * kMetresPerMinute);
                }
            } else if (sum < 5000.0) {
                // The distance still to go back from the fix found by the walk: in the example
                // above 6 + 12 - 13 = 5 m.
                const double a = entryStep + along - sum;
                // Negative so that the terms below point backwards against the bearing of the
                // step.
                const double q = -std::sqrt(a * a + across * across);
                const double angle = entryBearing - std::atan2(across, 0.0);
                towY = entryLat + std::cos(angle) * q / kMetresPerMinute;
                const double c = std::cos(towY * kMinuteToRadian);
                towX = c != 0.0 ? entryLon + std::sin(angle) * q / (c * kMetresPerMinute) : entryLon;
            }
        }
    }

    // Altitude, slant range and reach.
    const bool pair = second != nullptr;
    // The line's own altitude is already in metres, the header's is in millimetres.
    const double altitude = pair || general.AltitudeOverride ? first.altitude : h.Altitude / 1000.0;
    double slant = 0.0;
    if (!SubBottomType(systemType)) {
        // Samples times nanoseconds / 1e6 is the two-way time in ms, and / 2000 makes it one-way
        // metres: 1000 samples of 100000 ns at 1500 m/s give 75 m. The cast comes first so the
        // product is formed in double.
        slant = static_cast<double>(h.SampleCount()) * h.SampleIntervalInNS / 1.0e6 * parameters.SoundSpeed / 2000.0;
    }
    // Ground range by Pythagoras: slant 50 over altitude 30 gives 40. The test avoids the root of
    // a negative number when the altitude exceeds the slant range.
    const double reach = slant * slant > altitude * altitude ? std::sqrt(slant * slant - altitude * altitude) : 0.0;

    std::uint32_t systemId = 0, word20 = 0;
    if (!store.Configuration().CurrentIdentity(systemId, word20)) {
        return;  // no configuration in force
    }

    std::vector<std::uint8_t> record(kRecordBytes, 0);
    std::span<std::uint8_t> b(record);
    SonarMessageHeader mh;
    mh.marker = SonarMessageHeader::Marker;
    mh.protocolVersion = 13;
    mh.clientLink = 29;
    mh.messageType = MessageTypeCoverageRecord;
    mh.commandType = 2;
    mh.subsystem = static_cast<std::uint8_t>(subsystem);
    mh.channel = 0;
    mh.sequence = 0;
    mh.payloadBytes = CoverageRecordLayout::Size;
    mh.Write(b);
    using L = CoverageRecordLayout;
    std::span<std::uint8_t> body = b.subspan(16, L::Size);
    const std::int32_t pingTime = PingTime(h.Year, h.Day, h.Hour, h.Minute, h.Second);
    LeWriteI32(body, L::PingTime, pingTime);
    LeWriteI32(body, L::PingMilliseconds, static_cast<std::int32_t>(h.MillisecondsToday));
    LeWrite32(body, L::PingNumber, h.PingNumber);
    LeWrite32(body, L::SystemId, systemId);
    LeWrite32(body, L::ConfigurationWord, word20);
    // The mean of two values in units of 10 Hz, times 10 for Hz: 10000 and 12000 give 110000.
    LeWriteFloat(body, L::Frequency, static_cast<float>((h.StartFrequency10Hz() + h.EndFrequency10Hz()) / 2.0 * 10.0));
    LeWriteFloat(body, L::Heading, static_cast<float>(heading));
    LeWriteFloat(body, L::SlantRange, static_cast<float>(slant));
    LeWriteFloat(body, L::Altitude, static_cast<float>(altitude));
    LeWriteFloat(body, L::GroundRange, static_cast<float>(reach));
    // Tenths from the header plus hundredths from the low four bits: 45 and 3 give 4.53.
    LeWriteFloat(body, L::Speed, static_cast<float>(h.NMEASpeed / 10.0 + (h.LSB2 & 0x000F) / 100.0));
    LeWriteFloat(body, L::WaterTemperature, static_cast<float>(h.WaterTemperature / 10.0));
    LeWriteFloat(body, L::FishLongitude, static_cast<float>(towX));
    LeWriteFloat(body, L::FishLatitude, static_cast<float>(towY));
    LeWriteFloat(body, L::ShipLongitude, static_cast<float>(shipX));
    LeWriteFloat(body, L::ShipLatitude, static_cast<float>(shipY));
    LeWrite16(body, L::CoordUnits, units);
    LeWrite16(body, L::RecordVersion, 3);
    LeWrite16(body, L::PulseId, h.PulseID);
    LeWrite16(body, L::Subsystem, static_cast<std::uint16_t>(subsystem));
    // Without an outputs service the record is dropped, but the fix below is still stored so the
    // track stays continuous.
    if (services.outputs != nullptr) {
        services.outputs->PostCoverageRecord(std::move(record));
    }

    Fix& fix = history_[write_];
    // Time 0 marks an empty slot, so a failed time conversion is stored as 1; the record itself
    // carries the 0.
    fix.time = pingTime != 0 ? pingTime : 1;
    fix.x = static_cast<float>(shipX);
    fix.y = static_cast<float>(shipY);
    fix.units = units;
    fix.stepDistance = static_cast<float>(stepDistance);
    fix.stepBearing = stepBearing;
    write_ = (write_ + 1) % kHistory;
}

} // namespace nerivade
