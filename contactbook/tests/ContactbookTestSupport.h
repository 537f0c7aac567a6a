/*
 * Builds sonar messages as raw bytes, assembles a ready-made target from them, and gives tests
 * scratch folders and plain file access. A line description becomes a payload with its fields at
 * fixed offsets behind a 16-byte header, and the ready-made target takes 21 such messages through
 * AddLine. Put cuts a message at byte 16 again to make the block it queues. The functions are
 * inline because more than one test source includes this header.
 */
#pragma once
// Sonar lines, snippets and temporary folders for the target logger's tests.

#include "contactbook/Target.h"
#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace contactbook::test {

using Bytes = std::vector<std::uint8_t>;

// The two channel fields land in different places, one in the payload and one in the message
// header. A test that means one side sets both, as Synthetic does; different values make a message
// that contradicts itself.
struct LineSpec {
    std::int32_t ping = 100;
    std::int32_t channel = 1;       // data header channel number (0 port)
    std::uint8_t headerChannel = 1; // message header channel byte (0 port)
    int samples = 4;
    int sampleBytes = -1;           // bytes actually carried; -1: samples x 2
    std::int32_t startDepth = 0;
    std::int32_t x = 600000, y = 36000000;
    std::int16_t units = 2;
    std::uint32_t intervalNs = 20000;
    std::int32_t altitudeMm = 12000;
    std::uint16_t heading = 9000;
    std::int16_t course = 0;
    std::int32_t bottom = 40;
    std::uint16_t firstSample = 1;
    std::int16_t speedTenths = 0;
    std::uint32_t msToday = 0;
    std::int16_t fixHour = 0, fixMinute = 0, fixSecond = 0, fixDay = 0, fixYear = 0;
    std::int16_t year = 0, day = 0, pitch = 0, roll = 0;
};

// A type-80 message laid out field by field (the rest of the header zero).
inline Bytes MakeLine(const LineSpec& s)
{
    // A count of 0 or more overrides the samples, so the announced and the carried number can
    // differ: samples 4 with sampleBytes 6 still announces 4 at offset 114 but carries 3 in a
    // payload of 246 bytes.
    const int bytes = s.sampleBytes >= 0 ? s.sampleBytes : 2 * s.samples;
    Bytes payload(240 + static_cast<std::size_t>(bytes), 0);
    nerivade::LeWriteI32(payload, 4, s.startDepth);
    nerivade::LeWriteI32(payload, 8, s.ping);
    nerivade::LeWriteI32(payload, 12, s.channel);
    nerivade::LeWriteI32(payload, 80, s.x);
    nerivade::LeWriteI32(payload, 84, s.y);
    nerivade::LeWriteI16(payload, 88, s.units);
    nerivade::LeWrite16(payload, 114, static_cast<std::uint16_t>(s.samples));
    nerivade::LeWrite32(payload, 116, s.intervalNs);
    nerivade::LeWriteI32(payload, 144, s.altitudeMm);
    nerivade::LeWrite16(payload, 172, s.heading);
    nerivade::LeWriteI16(payload, 192, s.course);
    nerivade::LeWriteI32(payload, 232, s.bottom);
    nerivade::LeWriteI16(payload, 156, s.year);
    nerivade::LeWriteI16(payload, 158, s.day);
    nerivade::LeWriteI16(payload, 174, s.pitch);
    nerivade::LeWriteI16(payload, 176, s.roll);
    nerivade::LeWriteI16(payload, 186, s.fixHour);
    nerivade::LeWriteI16(payload, 188, s.fixMinute);
    nerivade::LeWriteI16(payload, 190, s.fixSecond);
    nerivade::LeWriteI16(payload, 194, s.speedTenths);
    nerivade::LeWriteI16(payload, 196, s.fixDay);
    nerivade::LeWriteI16(payload, 198, s.fixYear);
    nerivade::LeWrite32(payload, 200, s.msToday);
    // Only whole 16-bit samples are written, so nothing goes past the payload: with 7 bytes, i
    // runs from 0 to 2 and the last byte stays zero.
    for (int i = 0; 2 * i + 1 < bytes; ++i)
        nerivade::LeWrite16(payload, 240 + 2 * static_cast<std::size_t>(i),
                            static_cast<std::uint16_t>(s.firstSample + i));
    nerivade::SonarMessageHeader h = nerivade::SonarMessageHeader::Make(
        nerivade::MessageTypeSonarData, 0, 20, s.headerChannel, static_cast<std::uint32_t>(payload.size()));
    h.sequence = 0;
    Bytes m(16);
    h.Write(m);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// A message of any type with the given payload.
inline Bytes MakeMessage(std::uint16_t type, const Bytes& payload)
{
    nerivade::SonarMessageHeader h =
        nerivade::SonarMessageHeader::Make(type, 2, 20, 0, static_cast<std::uint32_t>(payload.size()));
    Bytes m(16);
    h.Write(m);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// Lines of pings 100 … 120 with sample i holding the value i, 0.1 m per
// sample, no altitude; the target at sample 300 of ping 110.
inline std::unique_ptr<target> Synthetic(bool port, int kind = 0, std::int16_t speed = 50)
{
    auto t = std::make_unique<target>();
    // Together with the interval of 100000 ns this gives the 0.1 m per sample: 2000 m/s x 0.0001
    // s, halved for the way out and back.
    t->soundSpeed = 2000;
    t->dataKind = kind;
    for (int i = 0; i <= 20; ++i) {
        LineSpec s;
        s.ping = 100 + i;
        s.channel = port ? 0 : 1;
        s.headerChannel = port ? 0 : 1;
        s.samples = 400;
        s.firstSample = 0;
        s.intervalNs = 100000;
        s.altitudeMm = 0;
        s.bottom = kind == 5 ? 50 : 0;
        s.speedTenths = speed;
        s.msToday = 500000 + 100 * static_cast<std::uint32_t>(i);
        t->AddLine(i, MakeLine(s));
    }
    t->storedLines = 21;
    t->SetKeyLine(10);
    t->currentPing = t->markedPing = 110;
    t->currentSample = t->markedSample = 300;
    t->state = target::CandidateComplete;
    t->scale = 0.1;
    // The three planes differ, so a mixed-up plane shows: entry 10 is red 10, green 245, blue 7.
    for (int i = 0; i < 256; ++i) {
        t->palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        t->palette[256 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
        t->palette[512 + static_cast<std::size_t>(i)] = 7;
    }
    return t;
}

// A whole message put into a queue as the links put it (the test fails when refused).
inline void Put(nerivade::MessageQueue* queue, const Bytes& m)
{
    // The message must hold at least the 16 header bytes, and the size given to the queue includes
    // them. A failed assertion leaves only this function; the calling test goes on.
    nerivade::SonarMessageHeader h;
    h.Read(m);
    nerivade::SonarMessage* block = nerivade::SonarMessageCreate(h, std::span(m).subspan(16));
    ASSERT_EQ(nerivade::MessageQueuePut(queue, h.messageType, static_cast<int>(m.size()), block), 1);
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("contactbook-" + name + "-" + std::to_string(::getpid())))
    {
        // Clears what an interrupted run with the same name and process number may have left, so
        // the folder starts empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened gives the same empty result as an empty file; a test that must tell
// them apart has to check that it exists.
inline Bytes ReadAll(const std::string& path)
{
    Bytes out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            out.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
    }
    return out;
}

inline void WriteAll(const std::string& path, const Bytes& bytes)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace contactbook::test
