/*
 * Turns navigation sentences into sensor fields and hands updates on to the value sets.
 * ParseNmeaSentence checks a sentence, looks up its type, lets the type's parse function fill the
 * shared sensor block and then calls its feed function with this record, through which the Update
 * methods can be reached. Each Update method passes its call, with the sensor block, to every set
 * that exists. Sets fill the array from index 0 without gaps.
 */
#include "navigation/NavigationRecord.h"

#include "navigation/SentenceFields.h"
#include "navigation/SentenceTable.h"

#include <cstring>

namespace nerivade {

// The placeholder text does not raise the history count, so FindRecentSentence does not return it
// and the first sentence overwrites it.
NavigationRecord::NavigationRecord() {
    std::strcpy(history_[0].text, "<== None ==>");
    SetValueSetCount(1);
}

void NavigationRecord::SetValueSetCount(int n) {
    // A count outside 1..9 leaves the sets as they are.
    if (n < 1 || n > 9) return;
    for (int i = 0; i < MaxValueSets; ++i) {
        auto& set = sets_[static_cast<std::size_t>(i)];
        // Existing sets below n keep their values: going from 1 to 3 adds sets 1 and 2 and leaves
        // set 0 alone. Going down destroys sets, and pointers obtained from Values, ValueBlock or
        // SlotStatus for them go stale.
        if (i < n && !set) set = std::make_unique<NavigationValues>();
        if (i >= n) set.reset();
    }
    valueSetCount_ = n;
}

void NavigationRecord::AddHistory(const UpdateContext& context, bool parsed, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // The count keeps growing and its remainder picks the place, so the 31st sentence (count 30)
    // replaces the one at 0.
    HistoryEntry& e = history_[historyCount_ % HistorySize];
    e.source = static_cast<std::uint8_t>(context.source);
    // Only the low byte is kept, and searches compare with that: channel 300 is stored as 44.
    e.channel = static_cast<std::uint8_t>(context.channel);
    std::memcpy(e.text, parsed ? "OK:" : "??:", 3);
    // 3 characters of prefix, 74 of text and the final zero fill the 78 bytes exactly.
    const std::size_t n = std::min<std::size_t>(text.size(), 74);
    std::memcpy(e.text + 3, text.data(), n);
    e.text[3 + n] = 0;
    ++historyCount_;
}

ParseResult NavigationRecord::ParseNmeaSentence(UpdateContext& context, std::string_view text,
                                                std::int32_t timeSeconds, std::int32_t timeSub) {
    // BuildNmeaTextMessage ends its text with a zero; cutting there keeps it out of the checksum
    // test and the history.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::string_view body;
    const SentenceType* type = nullptr;
    // A checksum that is present must match: line noise must not become survey data.
    const SentenceCheck check = CheckSentence(text, body);
    if (check == SentenceCheck::NoChecksum || check == SentenceCheck::ChecksumGood)
        type = FindSentenceType(body, (options_ & OptionGxyAsGgu) != 0);
    // An ignored event is handled like an unknown sentence, so it gives ParseNothing.
    if (type && type->isEvent && ignoreEvents_) type = nullptr;

    ParseResult result = ParseNothing;
    bool parsed = false;
    if (type) {
        SentenceFields fields;
        fields.Split(body);
        // The minimum counts from the type's first field: a first field of 1 and a minimum of 5
        // need 6 fields. This test must come first, so that parse is not called on a shorter
        // sentence.
        if (fields.Count() >= type->firstField + type->minFields &&
            type->parse(fields, type->firstField, sensors_, timeSeconds)) {
            parsed = true;
            (type->maskB ? seenB_ : seenA_) |= 1u << type->seenBit;
            // Set before the feed, which receives the context; a type without a kind leaves the
            // caller's value.
            if (type->kind != KindNone) context.kind = type->kind;
            result = type->feed(*this, context, timeSeconds, timeSub, options_);
        }
    }
    AddHistory(context, parsed, text);
    return result;
}

const NavigationRecord::HistoryEntry* NavigationRecord::FindRecentSentence(int& n, int sourceKey,
                                                                           int channelKey) const {
    if (n < 0 || n > HistorySize) return nullptr;
    while (n >= 0 && n < HistorySize && static_cast<std::uint32_t>(n) < historyCount_) {
        // The newest entry lies just before the count: after 32 sentences, n = 0 reads place 31 %
        // 30 = 1 and n = 29 reads place 2, the oldest.
        const HistoryEntry& e = history_[(historyCount_ - 1 - static_cast<std::uint32_t>(n)) % HistorySize];
        // On a match n stays at the entry found, so a caller must add 1 to look for the next older
        // one.
        if ((sourceKey == -1 || sourceKey == e.source) && (channelKey == -1 || channelKey == e.channel)) return &e;
        ++n;
    }
    return nullptr;
}

void NavigationRecord::StampSonarData(SonarDataHeader& header, int subsystemIndex, int channel, int valueSet) {
    // Without such a set the header is left untouched.
    if (valueSet < 0 || valueSet >= MaxValueSets || !sets_[static_cast<std::size_t>(valueSet)]) return;
    sets_[static_cast<std::size_t>(valueSet)]->StampSonarHeader(header, subsystemIndex, channel, protocolVersion_);
}

std::int32_t NavigationRecord::GetMarkNumber(int valueSet) const {
    const NavigationValues* v = Values(valueSet);
    // 0 is also the answer for a set that does not exist.
    return v ? v->MarkNumber() : 0;
}

void NavigationRecord::SetMarkNumber(std::int32_t number, int valueSet) {
    for (int i = 0; i < MaxValueSets; ++i) {
        auto& set = sets_[static_cast<std::size_t>(i)];
        // An index that names no existing set changes nothing.
        if (set && (valueSet == -1 || valueSet == i)) set->SetMarkNumber(number);
    }
}

void NavigationRecord::ConfigureSlot(int slot, int mode, int channelFilter, int ageLimit, double value1,
                                     double value2, int valueSet) {
    for (int i = 0; i < MaxValueSets; ++i) {
        auto& set = sets_[static_cast<std::size_t>(i)];
        if (set && (valueSet == -1 || valueSet == i))
            set->ConfigureSlot(slot, mode, channelFilter, ageLimit, value1, value2);
    }
}

void NavigationRecord::Reset() {
    // The sensor block, the history and the options survive a reset.
    seenA_ = seenB_ = 0;
    for (auto& set : sets_)
        if (set) set->Reset();
}

void NavigationRecord::ClearChangedMasks() {
    for (auto& set : sets_)
        if (set) set->ClearChangedMask();
}

const NavigationValues* NavigationRecord::Values(int valueSet) const {
    if (valueSet < 0 || valueSet >= MaxValueSets) return nullptr;
    return sets_[static_cast<std::size_t>(valueSet)].get();
}

const NavSlotStatus* NavigationRecord::SlotStatus(int valueSet, int slot) const {
    const NavigationValues* v = Values(valueSet);
    // The pointer leads into the set itself, so it shows later updates and is valid only while the
    // set exists.
    return v && slot >= 0 && slot < SlotCount ? &v->Status(slot) : nullptr;
}

const NavigationValueBlock* NavigationRecord::ValueBlock(int valueSet) const {
    const NavigationValues* v = Values(valueSet);
    return v ? &v->Values() : nullptr;
}

// The call is pasted in as text, so its arguments are the parameters of the method that uses the
// macro.
#define NAVIGATION_FOR_EACH_SET(call)                \
    for (auto& set : sets_) {                        \
        if (set) set->call;                          \
    }

void NavigationRecord::UpdatePosition(const UpdateContext& c, std::int32_t t, std::int32_t sub) {
    NAVIGATION_FOR_EACH_SET(UpdatePosition(c, t, sub, sensors_))
}
void NavigationRecord::UpdateGridPosition(const UpdateContext& c, std::int32_t t, std::int32_t sub) {
    NAVIGATION_FOR_EACH_SET(UpdateGridPosition(c, t, sub, sensors_))
}
// Takes no sub: only the position, grid position, attitude and time updates pass one on.
void NavigationRecord::UpdateCourseSpeed(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateCourseSpeed(c, t, sensors_))
}
void NavigationRecord::UpdateCourse(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateCourse(c, t, sensors_))
}
void NavigationRecord::UpdateSpeed(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateSpeed(c, t, sensors_))
}
void NavigationRecord::UpdateHeading(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateHeading(c, t, sensors_))
}
void NavigationRecord::UpdatePressure(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdatePressure(c, t, sensors_))
}
void NavigationRecord::UpdateAttitude(const UpdateContext& c, std::int32_t t, std::int32_t sub) {
    NAVIGATION_FOR_EACH_SET(UpdateAttitude(c, t, sub, sensors_))
}
void NavigationRecord::UpdateAltitude(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateAltitude(c, t, sensors_))
}
void NavigationRecord::UpdateHeave(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateHeave(c, t, sensors_))
}
void NavigationRecord::UpdateWaterTemperature(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateWaterTemperature(c, t, sensors_))
}
void NavigationRecord::UpdateDepth(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateDepth(c, t, sensors_))
}
void NavigationRecord::UpdateEvent(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateEvent(c, t, sensors_))
}
void NavigationRecord::UpdateCableOut(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateCableOut(c, t, sensors_))
}
void NavigationRecord::UpdateKP(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateKP(c, t, sensors_))
}
void NavigationRecord::UpdateSoundSpeed(const UpdateContext& c, std::int32_t t) {
    NAVIGATION_FOR_EACH_SET(UpdateSoundSpeed(c, t, sensors_))
}
void NavigationRecord::UpdateTime(const UpdateContext& c, std::int32_t t, std::int32_t sub) {
    NAVIGATION_FOR_EACH_SET(UpdateTime(c, t, sub, sensors_))
}

#undef NAVIGATION_FOR_EACH_SET

}  // namespace nerivade
