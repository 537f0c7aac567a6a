#pragma once
// The sentence formats the navigation inputs understand: for each, its
// address, DataKind, seen-mask bit, the number of value fields it needs, the
// parser that fills its sensor-block sub-record and the feed that passes the
// values on to the slots.

#include "navigation/NavigationTypes.h"

#include <cstdint>
#include <string_view>

namespace nerivade {

class NavigationRecord;
class SentenceFields;
struct SensorBlock;

struct SentenceType {
    const char* name;
    int kind;           // DataKind, 0 for sentences that feed no slot
    bool maskB;         // which seen mask holds its bit
    int seenBit;
    int firstField;     // index of its first value field
    int minFields;      // value fields that must be present
    bool isEvent;       // EVT, EMA: skipped on records that ignore events
    // Fills the sub-record; false when a required field does not read.
    bool (*parse)(const SentenceFields& f, int first, SensorBlock& b, std::int32_t receipt);
    // Feeds the slots and returns the result.
    ParseResult (*feed)(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub,
                        std::uint32_t options);
};

// The format of a sentence body (the text after "$"), or null. With
// `gxyAsGgu` a GXY sentence is taken as GGU.
const SentenceType* FindSentenceType(std::string_view body, bool gxyAsGgu);

}  // namespace nerivade
