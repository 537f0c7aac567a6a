/*
 * Builds the input for the navigation tests: NMEA sentences with a computed checksum, and binary
 * sonar messages made from a payload filled at byte offsets. Payload setters return the object so
 * that calls can be chained, Message adds a header sized from the payload, and the result owns its
 * memory through MessagePtr. NmeaText combines these steps for a line of serial text.
 */
#pragma once
// Helpers for the navigation tests: sentences with their checksum, and sonar
// messages built field by field.

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace navtest {

// "$" + body + "*hh" + "\r\n".
inline std::string WithChecksum(const std::string& body, const char* end = "\r\n") {
    unsigned sum = 0;
    // The checksum is the XOR of all characters between the dollar sign and the star. Without the
    // cast, a character above 127 could be sign-extended and print more than two digits.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail + end;
}

struct MessageDeleter {
    void operator()(nerivade::SonarMessage* m) const { nerivade::SonarMessageFree(m); }
};
using MessagePtr = std::unique_ptr<nerivade::SonarMessage, MessageDeleter>;

// A payload written field by field.
class Payload {
public:
    explicit Payload(std::size_t size) : bytes_(size, 0) {}
    Payload& I16(std::size_t at, std::int16_t v) { nerivade::LeWriteI16(bytes_, at, v); return *this; }
    Payload& U16(std::size_t at, std::uint16_t v) { nerivade::LeWrite16(bytes_, at, v); return *this; }
    Payload& I32(std::size_t at, std::int32_t v) { nerivade::LeWriteI32(bytes_, at, v); return *this; }
    Payload& U32(std::size_t at, std::uint32_t v) { nerivade::LeWrite32(bytes_, at, v); return *this; }
    // The checked access throws when an offset lies outside the payload, so a wrong offset in a
    // test does not write past the vector.
    Payload& U8(std::size_t at, std::uint8_t v) { bytes_.at(at) = v; return *this; }
    Payload& F32(std::size_t at, float v) { nerivade::LeWriteFloat(bytes_, at, v); return *this; }
    Payload& F64(std::size_t at, double v) {
        std::uint64_t u;
        static_assert(sizeof u == sizeof v);
        std::memcpy(&u, &v, sizeof u);
        // The low half goes first, which gives the eight bytes of a little-endian double.
        nerivade::LeWrite32(bytes_, at, static_cast<std::uint32_t>(u));
        nerivade::LeWrite32(bytes_, at + 4, static_cast<std::uint32_t>(u >> 32));
        return *this;
    }
    Payload& Text(std::size_t at, const std::string& s) {
        for (std::size_t i = 0; i < s.size(); ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(s[i]);
        return *this;
    }
    // Seconds, milliseconds and source byte at the start.
    Payload& Time(std::int32_t seconds, std::uint32_t ms, std::uint8_t source = 2) {
        // Call this before other setters: in several message types byte 8 holds flags, and a later
        // U8 or U16 at 8 must replace the source byte written here.
        return I32(0, seconds).U32(4, ms).U8(8, source);
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

inline MessagePtr Message(std::uint16_t type, const Payload& payload, std::uint8_t channel = 0,
                          std::uint8_t subsystem = 0, std::uint8_t commandType = 2) {
    auto header = nerivade::SonarMessageHeader::Make(type, commandType, subsystem, channel,
                                                     static_cast<std::uint32_t>(payload.Bytes().size()));
    return MessagePtr(nerivade::SonarMessageCreate(header, payload.Bytes()));
}

// A type-2002 message as the local serial readers build it.
inline MessagePtr NmeaText(const std::string& line, std::int32_t seconds, std::uint32_t ms, std::uint8_t port,
                           std::uint8_t source = 3) {
    // Twelve bytes precede the text, and the extra one stays zero and ends it.
    Payload p(12 + line.size() + 1);
    p.Time(seconds, ms, source).Text(12, line);
    return Message(2002, p, port, 100, 2);
}

}  // namespace navtest
