#include "platform/serial/LineSettings.h"

#include <charconv>

namespace platform::serial {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ReadInt(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

bool BuildLineSettings(std::string_view mode, LineSettings& settings) {
    LineSettings next = settings;
    int field = 0;
    while (true) {
        std::size_t comma = mode.find(',');
        std::string_view part = Trim(mode.substr(0, comma));
        if (!part.empty()) {
            switch (field) {
            case 0: {
                int baud = 0;
                if (!ReadInt(part, baud) || baud <= 0) return false;
                next.baud = baud;
                break;
            }
            case 1:
                if (part.size() != 1) return false;
                switch (part[0] | 0x20) {
                case 'n': next.parity = Parity::None; break;
                case 'e': next.parity = Parity::Even; break;
                case 'o': next.parity = Parity::Odd; break;
                case 'm': next.parity = Parity::Mark; break;
                case 's': next.parity = Parity::Space; break;
                default: return false;
                }
                break;
            case 2: {
                int bits = 0;
                if (!ReadInt(part, bits) || bits < 5 || bits > 8) return false;
                next.dataBits = bits;
                break;
            }
            case 3:
                if (part == "1") next.stopBits = StopBits::One;
                else if (part == "1.5") next.stopBits = StopBits::OnePointFive;
                else if (part == "2") next.stopBits = StopBits::Two;
                else return false;
                break;
            default:
                return false;
            }
        } else if (field == 0) {
            return false;  // the baud rate is the one field that must be given
        }
        ++field;
        if (comma == std::string_view::npos) break;
        mode.remove_prefix(comma + 1);
    }
    settings = next;
    return true;
}

}  // namespace platform::serial
