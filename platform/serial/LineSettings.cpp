/*
 * Turns a mode string, positional or keyword, into LineSettings. BuildLineSettings picks the form
 * by looking for an equals sign and works on a copy of the caller's settings; small readers each
 * check one value and write one field of that copy. The copy goes back to the caller only after
 * the whole string has been read, so a bad field near the end undoes the good ones before it.
 */
#include "platform/serial/LineSettings.h"

#include <charconv>

namespace platform::serial {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// from_chars takes no leading blank or plus sign and reports a number too large for int as an
// error. Comparing p with end also refuses trailing text, so "9600x" fails instead of reading as
// 9600.
bool ReadInt(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool ReadBaud(std::string_view s, LineSettings& next) {
    int baud = 0;
    if (!ReadInt(s, baud) || baud <= 0) return false;
    next.baud = baud;
    return true;
}

bool ReadParity(std::string_view s, LineSettings& next) {
    if (s.size() != 1) return false;
    // Setting bit 0x20 turns an upper-case ASCII letter into lower case: 'N' is 0x4E and becomes
    // 0x6E, 'n'.
    switch (s[0] | 0x20) {
    case 'n': next.parity = Parity::None; return true;
    case 'e': next.parity = Parity::Even; return true;
    case 'o': next.parity = Parity::Odd; return true;
    case 'm': next.parity = Parity::Mark; return true;
    case 's': next.parity = Parity::Space; return true;
    default: return false;
    }
}

bool ReadDataBits(std::string_view s, LineSettings& next) {
    int bits = 0;
    if (!ReadInt(s, bits) || bits < 5 || bits > 8) return false;
    next.dataBits = bits;
    return true;
}

bool ReadStopBits(std::string_view s, LineSettings& next) {
    if (s == "1") next.stopBits = StopBits::One;
    else if (s == "1.5") next.stopBits = StopBits::OnePointFive;
    else if (s == "2") next.stopBits = StopBits::Two;
    else return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

// "baud=38400 parity=N data=8 stop=1": words apart by blanks, any order.
bool BuildFromKeywords(std::string_view mode, LineSettings& next) {
    mode = Trim(mode);
    while (!mode.empty()) {
        std::size_t end = mode.find_first_of(" \t");
        std::string_view word = mode.substr(0, end);
        // Trimming the rest removes the whole run of blanks, so the next word starts at a key.
        // Blanks around the equals sign are refused: "baud = 9600" gives the word "baud", which
        // has no sign.
        mode = end == std::string_view::npos ? std::string_view() : Trim(mode.substr(end));
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view key = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        bool ok = false;
        // A key given twice is read twice and the later value stays; an unknown key leaves ok
        // false.
        if (EqualsNoCase(key, "baud")) ok = ReadBaud(value, next);
        else if (EqualsNoCase(key, "parity")) ok = ReadParity(value, next);
        else if (EqualsNoCase(key, "data")) ok = ReadDataBits(value, next);
        else if (EqualsNoCase(key, "stop")) ok = ReadStopBits(value, next);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool BuildLineSettings(std::string_view mode, LineSettings& settings) {
    LineSettings next = settings;
    if (mode.find('=') != std::string_view::npos) {
        if (!BuildFromKeywords(mode, next)) return false;
        settings = next;
        return true;
    }
    int field = 0;
    while (true) {
        std::size_t comma = mode.find(',');
        std::string_view part = Trim(mode.substr(0, comma));
        // An empty field is skipped but still counted: "9600,,7" keeps the parity and sets 7 data
        // bits. A fifth field that is not empty meets the default case and is refused.
        if (!part.empty()) {
            bool ok = false;
            switch (field) {
            case 0: ok = ReadBaud(part, next); break;
            case 1: ok = ReadParity(part, next); break;
            case 2: ok = ReadDataBits(part, next); break;
            case 3: ok = ReadStopBits(part, next); break;
            default: break;
            }
            if (!ok) return false;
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

