#pragma once
// Everything known about the vessel and towfish from one group of navigation
// sources: the parsed fields of every sentence and sensor message (the
// SensorBlock), one or more value sets, and the last 30 sentences received.
// Not thread-safe: the navigation merge writes it on the data hub's thread
// under the navigation lock, and readers on other threads take that lock.

#include "navigation/NavigationTypes.h"
#include "navigation/NavigationValues.h"
#include "navigation/SensorBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace nerivade {

struct SonarDataHeader;
struct SonarMessage;

class NavigationRecord {
public:
    static constexpr int MaxValueSets = 10;
    static constexpr int HistorySize = 30;

    // Option bits.
    static constexpr std::uint32_t OptionGxyAsGgu = 0x1;       // GXY sentences parse as GGU
    static constexpr std::uint32_t OptionPositionGivesTime = 0x2;

    struct HistoryEntry {
        std::uint8_t source = 0;
        std::uint8_t channel = 0;
        char text[78] = {};  // "OK:" or "??:" and the first 74 characters of the sentence
    };

    struct TimeStamp {
        std::int32_t seconds = 0;
        std::int32_t milliseconds = 0;
    };

    NavigationRecord();
    NavigationRecord(const NavigationRecord&) = delete;
    NavigationRecord& operator=(const NavigationRecord&) = delete;

    // Parses one sentence (it may end with CR and/or LF), updates the sensor
    // block and the slots, and enters it in the history. The context's kind
    // becomes the sentence's DataKind.
    ParseResult ParseNmeaSentence(UpdateContext& context, std::string_view text, std::int32_t timeSeconds,
                                  std::int32_t timeSub);

    // Decodes one sonar message carrying navigation or sensor data.
    ParseResult DecodeSensorMessage(const SonarMessage* message);

    // The time a message's values count at: a pending container time when the
    // message time lies more than 5 s from it, else the message time when its
    // seconds are set, else the current time.
    TimeStamp SelectTime(TimeStamp messageTime) const;

    void StampSonarData(SonarDataHeader& header, int subsystemIndex, int channel, int valueSet);

    const nerivade::SensorBlock& SensorBlock() const { return sensors_; }

    // The entry n + 1 entries back (n = 0 the newest) whose source and channel
    // match the keys (-1 = any); n counts the entries skipped. Null when none.
    const HistoryEntry* FindRecentSentence(int& n, int sourceKey, int channelKey) const;
    std::uint32_t HistoryCount() const { return historyCount_; }

    std::int32_t GetMarkNumber(int valueSet) const;
    void SetMarkNumber(std::int32_t number, int valueSet = -1);
    void ConfigureSlot(int slot, int mode, int channelFilter, int ageLimit, double value1, double value2,
                       int valueSet = -1);
    void SetValueSetCount(int n);
    int ValueSetCount() const { return valueSetCount_; }

    void Reset();
    void ClearChangedMasks();
    void AddOptions(std::uint32_t bits) { options_ |= bits; }
    void RemoveOptions(std::uint32_t bits) { options_ &= ~bits; }
    std::uint32_t OptionBits() const { return options_; }
    void SetEventSentencesIgnored(bool ignored) { ignoreEvents_ = ignored; }

    const NavSlotStatus* SlotStatus(int valueSet, int slot) const;
    const NavigationValueBlock* ValueBlock(int valueSet) const;
    const NavigationValues* Values(int valueSet) const;

    std::uint32_t SeenMaskA() const { return seenA_; }
    std::uint32_t SeenMaskB() const { return seenB_; }
    int LastProtocolVersion() const { return protocolVersion_; }
    TimeStamp LastNmeaTextTime() const { return lastNmeaText_; }

    // The slot updates, applied to every value set in turn.
    void UpdatePosition(const UpdateContext& c, std::int32_t t, std::int32_t sub);
    void UpdateGridPosition(const UpdateContext& c, std::int32_t t, std::int32_t sub);
    void UpdateCourseSpeed(const UpdateContext& c, std::int32_t t);
    void UpdateCourse(const UpdateContext& c, std::int32_t t);
    void UpdateSpeed(const UpdateContext& c, std::int32_t t);
    void UpdateHeading(const UpdateContext& c, std::int32_t t);
    void UpdatePressure(const UpdateContext& c, std::int32_t t);
    void UpdateAttitude(const UpdateContext& c, std::int32_t t, std::int32_t sub);
    void UpdateAltitude(const UpdateContext& c, std::int32_t t);
    void UpdateHeave(const UpdateContext& c, std::int32_t t);
    void UpdateWaterTemperature(const UpdateContext& c, std::int32_t t);
    void UpdateDepth(const UpdateContext& c, std::int32_t t);
    void UpdateEvent(const UpdateContext& c, std::int32_t t);
    void UpdateCableOut(const UpdateContext& c, std::int32_t t);
    void UpdateKP(const UpdateContext& c, std::int32_t t);
    void UpdateSoundSpeed(const UpdateContext& c, std::int32_t t);
    void UpdateTime(const UpdateContext& c, std::int32_t t, std::int32_t sub);

    // Mutable access for the sentence and message decoders.
    nerivade::SensorBlock& Sensors() { return sensors_; }

private:
    void AddHistory(const UpdateContext& context, bool parsed, std::string_view text);
    ParseResult DecodeMessage(const SonarMessage* message);

    nerivade::SensorBlock sensors_;
    std::array<std::unique_ptr<NavigationValues>, MaxValueSets> sets_;
    int valueSetCount_ = 0;
    std::array<HistoryEntry, HistorySize> history_ {};
    std::uint32_t historyCount_ = 0;
    std::uint32_t options_ = 0;
    std::uint32_t seenA_ = 0;
    std::uint32_t seenB_ = 0;
    TimeStamp containerTime_ {};
    TimeStamp lastNmeaText_ {};
    int protocolVersion_ = 0;
    bool ignoreEvents_ = false;
};

}  // namespace nerivade
