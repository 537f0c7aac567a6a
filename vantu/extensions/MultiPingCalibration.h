#pragma once
// The sonar's multi-ping statistics and calibration: the 804-byte block of
// message 1180 (little-endian 16-bit values at fixed offsets) and the tree
// that shows it, one item per row with its label and values. The page edits
// the calibration items as text; a block to send is read back from them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantu {

struct MultiPingCalibrationBlock {
    static constexpr int Bytes = 804;
    static constexpr int FormatOffset = 0;
    static constexpr std::int16_t FormatWord = 62; // every block Vantu sends
    static constexpr int PulsesOffset = 82;
    static constexpr int PingsOffset = 84;
    static constexpr int MaxPulseRows = 4;

    std::array<std::uint8_t, Bytes> bytes{};

    std::int16_t Get(int offset) const;
    void Set(int offset, std::int16_t value);
    int Pulses() const { return Get(PulsesOffset); }
};

// One value of an item: its offset in the block and how it is shown.
struct CalibrationField {
    int offset = 0;
    const char* format = "  %04d";
    const char* after = "";      // text following the value
    bool floorAt9999 = false;    // values below -9999 show as -9999
};

// An item of the tree: group 1 statistics (shown only), group 2
// calibration (edited); row within the group, element within the row
// (0 for the row itself). A header carries no values.
struct CalibrationItem {
    int group = 0;
    int row = 0;
    int element = 0;
    std::string label; // up to and including ':'
    std::vector<CalibrationField> fields;
    bool header = false;   // the group's own item
    bool combined = false; // "Phases = %d  Pings = %d"

    // Low byte group, second byte row, third byte element.
    std::intptr_t Data() const { return group | row << 8 | element << 16; }
    bool Editable() const { return group == 2 && !fields.empty(); }
};

// Every item in tree order for a block of `pulses` pulses (at most four
// pulse rows); a child follows its parent.
std::vector<CalibrationItem> CalibrationLayout(int pulses);

// The item's text: its label followed by its values from the block.
std::string CalibrationItemText(const CalibrationItem& item, const MultiPingCalibrationBlock& block);

// The values of an edited calibration item: exactly one whole number
// ([-]digits) per field, separated by spaces, each limited to
// -32767 … 32767; nothing when the text is anything else.
std::optional<std::vector<std::int16_t>> ParseCalibrationValues(const CalibrationItem& item, std::string_view text);

// Reads the values after the label of an item text into the block; false
// (and the block unchanged) when they do not read whole.
bool ReadCalibrationItem(const CalibrationItem& item, std::string_view itemText, MultiPingCalibrationBlock& block);

// The end of an in-place edit of an item: the new item text to keep and
// send, or nothing when the edit is dropped (no label in the old text, the
// new text lost its ':', nothing changed, or values that do not read whole).
std::optional<std::string> AcceptCalibrationEdit(const CalibrationItem& item, std::string_view oldText,
                                                 std::string_view newText);

} // namespace vantu
