#pragma once
// One value set of a navigation record: per quantity a slot with its mode,
// filters and age limit, the context of the last accepted update, and the
// value itself; plus the stamping of the set into a sonar data header.

#include "navigation/NavigationTypes.h"
#include "navigation/SensorBlock.h"

#include <array>
#include <cstdint>

namespace nerivade {

struct SonarDataHeader;

struct NavSlotEntry {
    std::int16_t mode = SlotModeAutomatic;  // 0 Automatic, 1 Off, 2 Manual, else a bound DataKind
    std::int16_t channelFilter = 0;         // negative = any
    std::int16_t sourceFilter = -1;         // negative = any
    std::int16_t ageLimit = 0;              // seconds; 0 means 10, negative never expires
    double value1 = 0;
    double value2 = 0;
};

struct NavSlotStatus {
    UpdateContext last;       // context of the last accepted update
    std::int32_t time = 0;    // its time (seconds) as used for freshness
    std::uint32_t count = 0;  // accepted updates
};

struct NavigationValueBlock {
    std::int32_t positionKind = 0;  // 0 geographic, 1 grid
    std::int32_t latitude = 0;      // 1/10000 minute of arc, north positive
    std::int32_t longitude = 0;     // east positive
    double gridX = 0, gridY = 0;
    std::int32_t coordUnits = 0;    // grid: 1 or 3
    std::int32_t fixHour = 0, fixMinute = 0, fixSecond = 0;
    float fixSecondFloat = 0;
    std::int32_t fixMonth = 0, fixDay = 0, fixYear = 0;  // 0 when the sentence has no date
    std::int32_t fixMillisecond = 0;
    double course = 0, speed = 0, heading = 0, pressure = 0;
    double pitch = 0, roll = 0;
    std::int32_t attitudeMillisecond = 0;
    double depth = 0, waterTemperature = 0, heave = 0, altitude = 0;
    std::int32_t markNumber = 0;
    char annotation[40] = {};
    // Time slot: the sentence's time and the receipt time, each as a day
    // number (days since 1970, 0 without a date) and milliseconds of the day.
    std::int32_t timeDay = 0, timeMilliseconds = 0;
    std::int32_t receiptDay = 0, receiptMilliseconds = 0;
    double cableOut = 0, kp = 0, soundSpeed = 0;
};

class NavigationValues {
public:
    NavigationValues();

    // Slots 0..14. Manual mode (2) marks the slot valid with the manual value.
    void ConfigureSlot(int slot, int mode, int channelFilter, int ageLimit, double value1, double value2);

    bool AcceptUpdate(const UpdateContext& context, std::int32_t time, int slot);

    void UpdatePosition(const UpdateContext& c, std::int32_t time, std::int32_t sub, const SensorBlock& b);
    void UpdateGridPosition(const UpdateContext& c, std::int32_t time, std::int32_t sub, const SensorBlock& b);
    void UpdateCourseSpeed(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateCourse(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateSpeed(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateHeading(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdatePressure(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateAttitude(const UpdateContext& c, std::int32_t time, std::int32_t sub, const SensorBlock& b);
    void UpdateAltitude(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateHeave(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateWaterTemperature(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateDepth(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateEvent(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateCableOut(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateKP(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateSoundSpeed(const UpdateContext& c, std::int32_t time, const SensorBlock& b);
    void UpdateTime(const UpdateContext& c, std::int32_t time, std::int32_t sub, const SensorBlock& b);

    // Invalidates values older than their age limit before `pingTime`, more
    // than 5 s after it, or all when pingTime is 0.
    void ExpireStale(std::int32_t pingTime);

    // Writes the set into a sonar data header (after ExpireStale).
    void StampSonarHeader(SonarDataHeader& header, int subsystemIndex, int channel, int protocolVersion);

    void Reset();
    void SetMarkNumber(std::int32_t number);  // MarkNumberLimit and above become 1
    std::int32_t MarkNumber() const { return values_.markNumber; }

    std::uint32_t ValidMask() const { return valid_; }
    std::uint32_t ChangedMask() const { return changed_; }
    void ClearChangedMask() { changed_ = 0; }
    std::uint32_t UpdateCounter() const { return updates_; }
    const NavigationValueBlock& Values() const { return values_; }
    const NavSlotStatus& Status(int slot) const { return status_[static_cast<std::size_t>(slot)]; }
    const NavSlotEntry& Slot(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }
    // True when the annotation is still to be stamped into that channel.
    bool AnnotationPending(int subsystemIndex, int channel) const;

private:
    void MarkUpdated(int slot);
    void MarkAnnotationNew();

    std::array<NavSlotEntry, SlotCount> slots_ {};
    std::array<NavSlotStatus, SlotCount> status_ {};
    std::uint32_t valid_ = 0;
    std::uint32_t changed_ = 0;
    std::uint32_t updates_ = 0;
    NavigationValueBlock values_;
    std::array<std::uint32_t, 32> annotationStamped_ {};  // per subsystem index, bit per channel
};

}  // namespace nerivade
