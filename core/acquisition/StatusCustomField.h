#pragma once
// One of the eight operator-defined status values that Vantu and the
// sub-bottom program read from the sonar data header and show with a label
// of the operator's ("scale,offset,width,decimals|text"), in section
// "Status" of their settings files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantu {

struct StatusCustomField {
    static constexpr std::size_t DescMax = 31;
    static constexpr std::size_t LabelMax = 39;

    std::int32_t Enable = 0;
    // Byte offset into the 240-byte data header: odd the 16-bit field at
    // offset - 1, even the 32-bit field at the offset.
    std::int32_t Field = 169;
    // Channel whose messages supply the value; -1 any.
    std::int32_t Channel = 0;
    std::string Label;
    std::string Desc;
    bool operator==(const StatusCustomField&) const = default;
};

} // namespace vantu
