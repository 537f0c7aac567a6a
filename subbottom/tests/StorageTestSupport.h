/*
 * Builds sonar messages in memory and moves bytes to and from files, so tests can compare what was
 * recorded or played byte for byte. Ping and Text assemble a header and payload into an owned
 * Message, and TypicalHeader supplies the known field values that tests look for later. Bytes
 * gives the form a message has in a QDX file, which FileBytes and WriteFile read and write.
 */
#pragma once
// Sonar messages and files for the recording and playback tests.

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace subbottom::test {

// Messages are released by the library's own free function, so a Message must hold only pointers
// that function accepts.
struct MessageDeleter {
    void operator()(nerivade::SonarMessage* m) const { nerivade::SonarMessageFree(m); }
};
using Message = std::unique_ptr<nerivade::SonarMessage, MessageDeleter>;

// A sub-bottom ping: `samples` 16-bit values value(i) after a data header
// the caller may adjust first.
template <typename Value>
Message Ping(nerivade::SonarDataHeader d, std::uint32_t samples, Value value, std::uint8_t subsystem = 0,
             std::uint8_t channel = 0)
{
    using namespace nerivade;
    // The count must be set before the header is written into the payload, or the ping would
    // announce a different number of samples than it carries.
    d.SetSampleCount(samples);
    // Some formats hold several values per sample. With two, 60 samples mean 120 calls of value(i)
    // and 240 bytes of data after the header.
    const auto per = static_cast<std::size_t>(SampleFormatValuesPerSample(d.SampleFormat()));
    std::vector<std::uint8_t> payload(SonarDataHeader::Size + 2 * per * samples);
    d.Write(payload);
    for (std::size_t i = 0; i < per * samples; ++i)
        LeWriteI16(payload, SonarDataHeader::Size + 2 * i, static_cast<std::int16_t>(value(i)));
    return Message(SonarMessageCreate(
        SonarMessageHeader::Make(MessageTypeSonarData, 0, subsystem, channel, static_cast<std::uint32_t>(payload.size())),
        payload));
}

// Fixed values that tests compare against, such as ping 77 and mark 9; changing one breaks those
// expectations.
inline nerivade::SonarDataHeader TypicalHeader()
{
    nerivade::SonarDataHeader d;
    d.PingNumber = 77;
    d.SampleIntervalInNS = 40000;
    d.StartFreq10Hz = 200;
    d.EndFreq10Hz = 1200;
    d.SweepLengthMS = 20;
    d.Year = 2024;
    d.Day = 60;
    d.Hour = 12;
    d.Minute = 34;
    d.Second = 56;
    d.DepthmM = 70000;
    d.CoordUnits = 1;
    d.GroupCoordX = 123456;
    d.GroupCoordY = -654321;
    d.MarkNumber = 9;
    return d;
}

inline Message Text(std::uint16_t type, const std::string& text)
{
    using namespace nerivade;
    return Message(SonarMessageCreate(SonarMessageHeader::Make(type, 0, 0, 0, static_cast<std::uint32_t>(text.size())),
                                      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

inline std::vector<std::uint8_t> Bytes(const nerivade::SonarMessage* m)
{
    const auto b = nerivade::SonarMessageBytes(m);
    return {b.begin(), b.end()};
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file, so tests
    // check existence separately where it matters.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. Existing content is replaced.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// A read-only file over bytes in memory.
struct MemoryFile {
    // The open file reads straight from this buffer, so it must not be resized while `file` is in
    // use.
    std::vector<std::uint8_t> bytes;
    std::FILE* file = nullptr;
    explicit MemoryFile(std::vector<std::uint8_t> b) : bytes(std::move(b))
    {
        // Opening a memory file of size zero may fail, so empty input gets an empty temporary file
        // instead.
        file = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "rb");
    }
    ~MemoryFile()
    {
        if (file)
            std::fclose(file);
    }
    // A copy would close the same file twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
};

} // namespace subbottom::test
