#pragma once
// One sonar target as the target logger keeps it: the sonar lines around the
// operator's mark, the target's numbers, position, navigation offsets,
// palette, remarks, tag, measurements and the name of its file; and the
// target file that holds it (".tgt" saved targets, ".cdt" candidates).
//
// Target file, little-endian, written with magic 0xBEEF411C:
//      0    4 magic (0xBEEF411A and 0xBEEF411B are read too)
//      4 1560 header block (file offsets below)
//   1564   64 tag block: i16 0, u8 tag, 61 zero      (not in 411A and 411B)
//   1628  160 measurement block                        (1564 in 411A and 411B)
//   1788   40 export block: i32 marker, 3 f32, char[24] (1724 in 411B; not in 411A)
//   1828      key line: 16-byte message header, 240-byte data header, samples
//   then      the stored lines in index order, the same three pieces each
//
// Header block (file offsets): 4 state, 8 announced lines, 12 stored lines,
// 16 target number, 20 revision, 24 marked sample, 28 marked ping, 32 current
// sample, 36 current ping, 40 sound speed, 44 u8 bottom confirmed, 52 f64
// confirmed altitude, 60 confirmed bottom sample, 68 f64 X / longitude, 76
// f64 Y / latitude, 84 f64 ground range, 92 f64 slant range, 100 f64 scale,
// 108 char[128] remarks, 236 768-byte palette, 1004 char[512] data file name,
// 1516 data kind, 1520 ten f32 navigation offsets; the rest is zero.
//
// Every line record in the file holds exactly the sample count of its data
// header (offset 114) times two bytes: a line received with fewer sample
// bytes than its header announces is written with the count it holds, one
// with more has the surplus left out. A target without a key line writes a
// record of zeros in its place, which reads back as no key line. Every block
// is checked on writing and on reading; a file that ends early, has a bad
// magic or a line count outside 0 … 1000 is refused and leaves the target
// reset.

#include "core/TargetStartBody.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nerivade {
struct SonarDataHeader;
struct TargetSummary;
} // namespace nerivade

namespace contactbook {

// One type-80 message as received: header, data header, samples.
struct SonarLine {
    static constexpr std::size_t HeaderSize = 16;
    static constexpr std::size_t DataHeaderSize = 240;
    std::array<std::uint8_t, HeaderSize> header{};
    std::array<std::uint8_t, DataHeaderSize> dataHeader{};
    std::vector<std::uint8_t> samples;

    nerivade::SonarDataHeader Data() const;
    std::uint8_t Channel() const { return header[8]; }
    std::int32_t PingNumber() const;
    std::int32_t ChannelNumber() const;
    std::int16_t CoordUnits() const;
    std::uint16_t SampleCount() const;
    std::uint32_t SampleIntervalNs() const;
    std::int32_t BottomSample() const;
};

struct MeasurementBlock {
    static constexpr std::size_t Size = 160;
    double xDistance = 0, yDistance = 0, totalDistance = 0, shadowRange = 0, shadowLength = 0;
    double length = 0, width = 0, area = 0, height = 0;
    // first sample, first ping, second sample, second ping
    std::array<std::int32_t, 4> heightPoints{-1, -1, -1, -1};
    std::array<std::int32_t, 4> lengthPoints{-1, -1, -1, -1};
    double lengthAlong = -1.0;
    std::array<std::int32_t, 4> widthPoints{-1, -1, -1, -1};
    double widthAlong = -1.0;
    std::array<std::int32_t, 4> areaPoints{-1, -1, -1, -1};
    double areaAlong = -1.0;

    void Read(std::span<const std::uint8_t, Size> b);
    void Write(std::span<std::uint8_t, Size> b) const;
};

struct ExportBlock {
    static constexpr std::size_t Size = 40;
    static constexpr std::size_t NameSize = 24;
    std::int32_t marker = 0;
    std::array<float, 3> values{};
    std::array<char, NameSize> name{};

    void Read(std::span<const std::uint8_t, Size> b);
    void Write(std::span<std::uint8_t, Size> b) const;
};

class target {
public:
    static constexpr std::uint32_t MagicA = 0xBEEF411A;
    static constexpr std::uint32_t MagicB = 0xBEEF411B;
    static constexpr std::uint32_t MagicC = 0xBEEF411C;
    static constexpr std::size_t HeaderBlockSize = 1560;
    static constexpr std::size_t TagBlockSize = 64;
    static constexpr int MaxLines = 1000;
    // What one target keeps of its lines' samples: a line's samples past
    // the most a file takes (65535 two-byte samples) are not kept, and a
    // line past the target's budget is refused, so a peer that sends huge
    // lines cannot make a target (or the recent targets) grow without end.
    static constexpr std::size_t MaxLineSampleBytes = 2 * 65535;
    static constexpr std::size_t MaxSampleBytes = 32u << 20;
    static constexpr std::size_t RemarksSize = 128;
    static constexpr std::size_t DataFileNameSize = 512;

    enum State { New = 0, Receiving = 1, Incomplete = 2, Complete = 3, CandidateIncomplete = 6,
                 CandidateComplete = 7, Saved = 8 };

    target();
    virtual ~target();
    target(const target&) = delete;
    target& operator=(const target&) = delete;

    // Header fields back to their defaults (except target number, scale,
    // remarks, palette, data file name, data kind and navigation offsets),
    // measurements to theirs, every line deleted, no key line.
    void Reset();
    // Stores a type-80 message as line `index` (0 … 999); refuses others
    // and a line past MaxSampleBytes. True when the line was stored.
    bool AddLine(int index, std::span<const std::uint8_t> message);
    // Takes a name of at least 2 characters; shorter ones leave the old name.
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    int ReadFile();
    int WriteFile();
    // Non-zero when deleted, 0 when the file could not be deleted, -1 for a
    // name of fewer than 2 characters.
    int DeleteFile();
    // The 1263 message of this target (header and 680-byte summary).
    std::vector<std::uint8_t> SummaryMessage(std::int32_t sequenceNumber) const;
    nerivade::TargetSummary Summary(std::int32_t sequenceNumber) const;
    // Queues the summary for the coverage mapper: 0 queued, -1 dropped.
    int PostSummary(std::int32_t sequenceNumber);
    void ClearExportBlock();

    // The bytes of samples the stored lines hold.
    std::size_t SampleBytes() const { return sampleBytes_; }
    // The stored line of an index, or null.
    const SonarLine* Line(int index) const;
    // The line whose ping number is the given one (the last such), or -1.
    int LineIndexOfPing(std::int32_t ping) const;
    const SonarLine* KeyLine() const;
    // Makes a stored line the key line (a re-pick).
    void SetKeyLine(int index);

    std::string Remarks() const;
    void SetRemarks(const std::string& text);  // at most 127 characters kept
    std::string DataFileName() const;
    void SetDataFileName(const std::string& text);

    // Header block.
    std::int32_t state = New;
    std::int32_t announcedLines = -1;
    std::int32_t storedLines = -1;
    std::int32_t targetNumber = 0;
    std::int32_t revision = 0;
    std::int32_t markedSample = -1;
    std::int32_t markedPing = -1;
    std::int32_t currentSample = -1;
    std::int32_t currentPing = -1;
    std::int32_t soundSpeed = 1500;
    std::uint8_t bottomConfirmed = 0;
    double confirmedAltitude = 0;
    std::int32_t confirmedBottomSample = 0;
    double positionX = 0;
    double positionY = 0;
    double groundRange = 0;
    double slantRange = 0;
    double scale = 0;
    std::array<char, RemarksSize> remarks{};
    std::array<std::uint8_t, nerivade::TargetStartBody::PaletteSize> palette{};
    std::array<char, DataFileNameSize> dataFileName{};
    std::int32_t dataKind = 0;
    nerivade::TargetNavigationOffsets navigation;

    MeasurementBlock measurements;
    ExportBlock exportBlock;
    std::uint8_t tag = 0;
    std::int32_t candidateNumber = 0;

private:
    void ReadHeader(std::span<const std::uint8_t> b);
    void WriteHeader(std::span<std::uint8_t> b) const;
    void AfterFile();

    std::string fileName_;
    std::vector<std::unique_ptr<SonarLine>> lines_;
    std::size_t sampleBytes_ = 0;
    int keyIndex_ = -1;                   // a stored line, or
    std::unique_ptr<SonarLine> ownKey_;   // a record of its own (after a read)
};

// Makes the folder a file is about to be written in (a native path) when it
// is missing: the default folders, like any the settings name, are made when
// first used. What cannot be made shows when the file cannot be opened.
void MakeFolderFor(const std::string& nativeFile);

} // namespace contactbook
