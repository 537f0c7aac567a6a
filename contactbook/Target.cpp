/*
 * Collects the sonar lines of one marked target as they arrive and keeps the record in a
 * little-endian binary file. AddLine fills slots by index, WriteFile writes the header, fixed
 * blocks, key line and stored lines in that order, and ReadFile walks the same order back. The key
 * line is either a slot in the line list or a separately owned record, and KeyLine hides the
 * difference. AfterFile moves the state on after a successful save or load. Summary,
 * SummaryMessage and PostSummary turn the current fields into a message for the coverage server.
 */
#include "contactbook/Target.h"

#include "contactbook/TargetLinks.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/TargetSummary.h"
#include "platform/profile/WindowsPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace contactbook {

using namespace nerivade;

namespace {

// The search stops one short of the end, so a field with no terminator still gives at most N - 1
// characters.
template <std::size_t N>
std::string TextOf(const std::array<char, N>& field)
{
    return std::string(field.data(), std::find(field.begin(), field.end() - 1, '\0'));
}

// Longer text is cut without notice. The fill clears old characters behind a shorter text, and the
// last byte stays zero whatever limit is passed.
template <std::size_t N>
void SetText(std::array<char, N>& field, const std::string& text, std::size_t limit = N - 1)
{
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min({text.size(), limit, N - 1}));
}

void ReadPoints(std::span<const std::uint8_t> b, std::size_t at, std::array<std::int32_t, 4>& p)
{
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = LeReadI32(b, at + 4 * i);
}

void WritePoints(std::span<std::uint8_t> b, std::size_t at, const std::array<std::int32_t, 4>& p)
{
    for (std::size_t i = 0; i < 4; ++i)
        LeWriteI32(b, at + 4 * i, p[i]);
}

// A file opened for the target, closed on every way out.
struct File {
    std::FILE* f = nullptr;
    ~File()
    {
        if (f)
            std::fclose(f);
    }
    // f must already be open. An empty span counts as success, so a line without samples can go
    // through the same path.
    bool Put(std::span<const std::uint8_t> bytes)
    {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    bool Get(std::span<std::uint8_t> bytes)
    {
        return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
};

// The sample bytes a line record carries in the file: its header's count
// times two, no more than the line holds.
std::size_t FileSampleBytes(const SonarLine& line)
{
    // The mask rounds an odd byte count down to whole 16-bit samples. With a header count of 1000
    // and 1501 bytes held, the result is 1500 bytes.
    return std::min<std::size_t>(std::size_t{line.SampleCount()} * 2, line.samples.size() & ~std::size_t{1});
}

bool PutLine(File& file, const SonarLine& line)
{
    const std::size_t n = FileSampleBytes(line);
    // The count is corrected in a copy, so the line in memory keeps its header. GetLine takes the
    // record's length from this field, and a count larger than the bytes written would make it
    // read into the next record.
    std::array<std::uint8_t, SonarLine::DataHeaderSize> data = line.dataHeader;
    LeWrite16(data, 114, static_cast<std::uint16_t>(n / 2));
    return file.Put(line.header) && file.Put(data) && file.Put(std::span(line.samples.data(), n));
}

// Reads one line record; `left` counts down the bytes the file still holds,
// so that no count from the file allocates more than the file has.
bool GetLine(File& file, SonarLine& line, long long& left)
{
    if (left < static_cast<long long>(SonarLine::HeaderSize + SonarLine::DataHeaderSize))
        return false;
    if (!file.Get(line.header) || !file.Get(line.dataHeader))
        return false;
    left -= SonarLine::HeaderSize + SonarLine::DataHeaderSize;
    // The count is 16 bits wide, so n is at most 131070. It is compared with what is left before
    // the vector grows. On failure the line may be half filled, and the caller has to drop it.
    const long long n = 2LL * line.SampleCount();
    if (n > left)
        return false;
    line.samples.assign(static_cast<std::size_t>(n), 0);
    left -= n;
    return file.Get(line.samples);
}

} // namespace

// --- SonarLine ---------------------------------------------------------------

SonarDataHeader SonarLine::Data() const
{
    SonarDataHeader h;
    h.Read(dataHeader);
    return h;
}
// The accessors below decode the raw header bytes on each call, so they follow whatever AddLine or
// GetLine last stored there.
std::int32_t SonarLine::PingNumber() const { return LeReadI32(dataHeader, 8); }
std::int32_t SonarLine::ChannelNumber() const { return LeReadI32(dataHeader, 12); }
std::int16_t SonarLine::CoordUnits() const { return LeReadI16(dataHeader, 88); }
std::uint16_t SonarLine::SampleCount() const { return LeRead16(dataHeader, 114); }
std::uint32_t SonarLine::SampleIntervalNs() const { return LeRead32(dataHeader, 116); }
std::int32_t SonarLine::BottomSample() const { return LeReadI32(dataHeader, 232); }

// --- blocks ------------------------------------------------------------------

void MeasurementBlock::Read(std::span<const std::uint8_t, Size> b)
{
    // The order of these pointers is the file order, eight bytes each from offset 0 to 71. Write
    // has to list the same fields in the same order.
    double* values[9] = {&xDistance, &yDistance, &totalDistance, &shadowRange, &shadowLength,
                         &length, &width, &area, &height};
    for (std::size_t i = 0; i < 9; ++i)
        *values[i] = LeReadDouble(b, 8 * i);
    ReadPoints(b, 72, heightPoints);
    ReadPoints(b, 88, lengthPoints);
    lengthAlong = LeReadDouble(b, 104);
    ReadPoints(b, 112, widthPoints);
    widthAlong = LeReadDouble(b, 128);
    ReadPoints(b, 136, areaPoints);
    areaAlong = LeReadDouble(b, 152);
}

void MeasurementBlock::Write(std::span<std::uint8_t, Size> b) const
{
    const double values[9] = {xDistance, yDistance, totalDistance, shadowRange, shadowLength,
                              length, width, area, height};
    for (std::size_t i = 0; i < 9; ++i)
        LeWriteDouble(b, 8 * i, values[i]);
    WritePoints(b, 72, heightPoints);
    WritePoints(b, 88, lengthPoints);
    LeWriteDouble(b, 104, lengthAlong);
    WritePoints(b, 112, widthPoints);
    LeWriteDouble(b, 128, widthAlong);
    WritePoints(b, 136, areaPoints);
    LeWriteDouble(b, 152, areaAlong);
}

void ExportBlock::Read(std::span<const std::uint8_t, Size> b)
{
    marker = LeReadI32(b, 0);
    for (std::size_t i = 0; i < 3; ++i)
        values[i] = LeReadFloat(b, 4 + 4 * i);
    std::memcpy(name.data(), b.data() + 16, NameSize);
    // The name field in a file may be full, so the last byte is forced to zero before the name is
    // used as text.
    name.back() = '\0';
}

void ExportBlock::Write(std::span<std::uint8_t, Size> b) const
{
    std::fill(b.begin(), b.end(), 0);
    LeWriteI32(b, 0, marker);
    for (std::size_t i = 0; i < 3; ++i)
        LeWriteFloat(b, 4 + 4 * i, values[i]);
    // One byte less than the field is copied, and the earlier fill leaves a zero behind it as
    // terminator.
    std::memcpy(b.data() + 16, name.data(), NameSize - 1);
}

// --- target ------------------------------------------------------------------

target::target() = default;

target::~target() { Reset(); }

// Clears what belongs to one recording. The file name, target number, scale, remarks, palette,
// data file name, data kind, navigation, export block and tag keep their values.
void target::Reset()
{
    state = New;
    announcedLines = -1;
    storedLines = -1;
    revision = 0;
    markedSample = markedPing = currentSample = currentPing = -1;
    soundSpeed = 1500;
    bottomConfirmed = 0;
    confirmedAltitude = 0;
    confirmedBottomSample = 0;
    positionX = positionY = groundRange = slantRange = 0;
    measurements = MeasurementBlock{};
    lines_.clear();
    sampleBytes_ = 0;
    keyIndex_ = -1;
    ownKey_.reset();
}

// Takes one whole sonar message into slot index, replacing any line already there. Messages may
// come in any order. The state leaves New even when the message is then refused; apart from that,
// a refusal changes nothing.
bool target::AddLine(int index, std::span<const std::uint8_t> m)
{
    if (state == New)
        state = Receiving;
    SonarMessageHeader h;
    // The header is read before its fields are tested, so the order of these conditions matters.
    // The last one makes sure the announced payload is really present in m before anything is
    // copied.
    if (index < 0 || index >= MaxLines || !h.Read(m) || h.marker != SonarMessageHeader::Marker ||
        h.messageType != MessageTypeSonarData || h.payloadBytes <= SonarLine::DataHeaderSize ||
        m.size() < SonarMessageHeader::Size + std::size_t{h.payloadBytes})
        return false;
    const std::size_t start = SonarLine::HeaderSize + SonarLine::DataHeaderSize;
    // Samples beyond the per-line limit are cut off while the header keeps its original count.
    // FileSampleBytes settles that difference when the line is saved.
    const std::size_t bytes =
        std::min<std::size_t>(SonarMessageHeader::Size + std::size_t{h.payloadBytes} - start, MaxLineSampleBytes);
    const std::size_t replaced = static_cast<std::size_t>(index) < lines_.size() && lines_[static_cast<std::size_t>(index)]
                                     ? lines_[static_cast<std::size_t>(index)]->samples.size()
                                     : 0;
    // The replaced line's bytes are taken out first, so only the net change counts. With 1000
    // bytes held, swapping a 300-byte line for one of 400 is tested as 1100.
    if (sampleBytes_ - replaced + bytes > MaxSampleBytes)
        return false;
    // Skipped indexes become null slots, so users of the list must expect a null line until its
    // message arrives.
    if (lines_.size() <= static_cast<std::size_t>(index))
        lines_.resize(static_cast<std::size_t>(index) + 1);
    auto& line = lines_[static_cast<std::size_t>(index)];
    if (!line)
        line = std::make_unique<SonarLine>();
    std::memcpy(line->header.data(), m.data(), SonarLine::HeaderSize);
    std::memcpy(line->dataHeader.data(), m.data() + SonarLine::HeaderSize, SonarLine::DataHeaderSize);
    line->samples.assign(m.begin() + static_cast<std::ptrdiff_t>(start),
                         m.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    line->samples.shrink_to_fit();
    sampleBytes_ = sampleBytes_ - replaced + bytes;
    // The line with the marked ping becomes the key line by itself. A separate key kept from a
    // file is then dropped, since the slot takes its place.
    if (line->PingNumber() == markedPing) {
        keyIndex_ = index;
        ownKey_.reset();
    }
    return true;
}

// A name shorter than two characters is ignored and the former one stays. The file methods use the
// same limit to tell that no name is set.
void target::SetFileName(const std::string& name)
{
    if (name.size() >= 2)
        fileName_ = name;
}

const SonarLine* target::Line(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size())
        return nullptr;
    return lines_[static_cast<std::size_t>(index)].get();
}

// Searches from the end, so when two lines carry the same ping number the higher index wins. Empty
// slots are skipped, and -1 means not found.
int target::LineIndexOfPing(std::int32_t ping) const
{
    for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i)
        if (lines_[static_cast<std::size_t>(i)] && lines_[static_cast<std::size_t>(i)]->PingNumber() == ping)
            return i;
    return -1;
}

// A chosen slot goes before the separate key. After ReadFile no slot is chosen, so the key stored
// in the file is used. Null when there is neither.
const SonarLine* target::KeyLine() const
{
    if (keyIndex_ >= 0)
        return Line(keyIndex_);
    return ownKey_.get();
}

void target::SetKeyLine(int index)
{
    // An index out of range or an empty slot leaves the present key as it was.
    if (Line(index)) {
        keyIndex_ = index;
        ownKey_.reset();
    }
}

std::string target::Remarks() const { return TextOf(remarks); }
void target::SetRemarks(const std::string& text) { SetText(remarks, text); }
std::string target::DataFileName() const { return TextOf(dataFileName); }
void target::SetDataFileName(const std::string& text) { SetText(dataFileName, text); }

void target::ClearExportBlock() { exportBlock = ExportBlock{}; }

// Decodes fixed offsets without checking values, so the span must hold the whole header block.
// ReadFile checks storedLines afterwards, before it is used as a count.
void target::ReadHeader(std::span<const std::uint8_t> b)
{
    // b is the header block; file offset = block offset + 4.
    state = LeReadI32(b, 0);
    announcedLines = LeReadI32(b, 4);
    storedLines = LeReadI32(b, 8);
    targetNumber = LeReadI32(b, 12);
    revision = LeReadI32(b, 16);
    markedSample = LeReadI32(b, 20);
    markedPing = LeReadI32(b, 24);
    currentSample = LeReadI32(b, 28);
    currentPing = LeReadI32(b, 32);
    soundSpeed = LeReadI32(b, 36);
    bottomConfirmed = LeRead8(b, 40);
    confirmedAltitude = LeReadDouble(b, 48);
    confirmedBottomSample = LeReadI32(b, 56);
    positionX = LeReadDouble(b, 64);
    positionY = LeReadDouble(b, 72);
    groundRange = LeReadDouble(b, 80);
    slantRange = LeReadDouble(b, 88);
    scale = LeReadDouble(b, 96);
    std::memcpy(remarks.data(), b.data() + 104, RemarksSize);
    remarks.back() = '\0';
    std::memcpy(palette.data(), b.data() + 232, palette.size());
    std::memcpy(dataFileName.data(), b.data() + 1000, DataFileNameSize);
    dataFileName.back() = '\0';
    dataKind = LeReadI32(b, 1512);
    navigation.Read(b, 1516);
}

void target::WriteHeader(std::span<std::uint8_t> b) const
{
    // Zeroes the gaps between fields, such as bytes 41 to 47, and supplies the terminators of the
    // two texts, which are copied one byte short.
    std::fill(b.begin(), b.end(), 0);
    LeWriteI32(b, 0, state);
    LeWriteI32(b, 4, announcedLines);
    LeWriteI32(b, 8, storedLines);
    LeWriteI32(b, 12, targetNumber);
    LeWriteI32(b, 16, revision);
    LeWriteI32(b, 20, markedSample);
    LeWriteI32(b, 24, markedPing);
    LeWriteI32(b, 28, currentSample);
    LeWriteI32(b, 32, currentPing);
    LeWriteI32(b, 36, soundSpeed);
    LeWrite8(b, 40, bottomConfirmed);
    LeWriteDouble(b, 48, confirmedAltitude);
    LeWriteI32(b, 56, confirmedBottomSample);
    LeWriteDouble(b, 64, positionX);
    LeWriteDouble(b, 72, positionY);
    LeWriteDouble(b, 80, groundRange);
    LeWriteDouble(b, 88, slantRange);
    LeWriteDouble(b, 96, scale);
    std::memcpy(b.data() + 104, remarks.data(), RemarksSize - 1);
    std::memcpy(b.data() + 232, palette.data(), palette.size());
    std::memcpy(b.data() + 1000, dataFileName.data(), DataFileNameSize - 1);
    LeWriteI32(b, 1512, dataKind);
    navigation.Write(b, 1516);
}

// Called after the bytes are written and again after they are read. The file holds the state from
// before this step, so a target saved while Receiving becomes CandidateIncomplete both in memory
// and when loaded later.
void target::AfterFile()
{
    switch (state) {
    case New: case Receiving: case Incomplete: state = CandidateIncomplete; break;
    case Complete: state = CandidateComplete; break;
    case 4: state = Saved; break;
    case 5: state = 9; break;
    default: break;
    }
}

// Returns 0 when the whole file is written, otherwise -1 with the state unchanged. Name and line
// count are tested before the open, because mode "wb" empties an existing file.
int target::WriteFile()
{
    if (fileName_.size() < 2 || storedLines < 0 || storedLines > MaxLines)
        return -1;
    File file;
    const std::string path = platform::profile::NativePath(fileName_);
    MakeFolderFor(path);
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f)
        return -1;
    std::array<std::uint8_t, 4> magic{};
    LeWrite32(magic, 0, MagicC);
    std::array<std::uint8_t, HeaderBlockSize> header{};
    WriteHeader(header);
    std::array<std::uint8_t, TagBlockSize> tagBlock{};
    LeWrite8(tagBlock, 2, tag);
    std::array<std::uint8_t, MeasurementBlock::Size> measure{};
    measurements.Write(measure);
    // The marker is set to 1 in a copy, so saving does not change the block in memory.
    ExportBlock exported = exportBlock;
    exported.marker = 1;
    std::array<std::uint8_t, ExportBlock::Size> exportBytes{};
    exported.Write(exportBytes);
    if (!file.Put(magic) || !file.Put(header) || !file.Put(tagBlock) || !file.Put(measure) || !file.Put(exportBytes))
        return -1;
    const SonarLine* key = KeyLine();
    // The key record has a fixed place in the file. Without a key a default record fills it, so
    // that the lines after it are still found.
    if (!(key ? PutLine(file, *key) : PutLine(file, SonarLine{})))
        return -1;
    // AddLine does not set storedLines, so it must be set before saving. A gap below that count
    // fails the save, while lines beyond it are not written.
    for (int i = 0; i < storedLines; ++i) {
        const SonarLine* line = Line(i);
        if (!line || !PutLine(file, *line))
            return -1;
    }
    if (std::fflush(file.f) != 0 || std::fclose(file.f) != 0) {
        file.f = nullptr;
        return -1;
    }
    // The file is closed by now, and clearing the pointer keeps the destructor from closing it a
    // second time.
    file.f = nullptr;
    AfterFile();
    return 0;
}

// Returns 0 on success and -1 otherwise. A file that cannot be found or opened leaves the target
// as it was, but a missing name or a damaged file resets it.
int target::ReadFile()
{
    if (fileName_.size() < 2) {
        Reset();
        return -1;
    }
    const std::string path = platform::profile::NativePath(fileName_);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    File file;
    if (!error)
        file.f = std::fopen(path.c_str(), "rb");
    if (!file.f)
        return -1;
    long long left = static_cast<long long>(size);

    // Everything goes into a fresh record first; the target takes it only
    // when the whole file was read.
    target read;
    read.scale = scale;
    read.remarks = remarks;
    auto fail = [&] {
        Reset();
        return -1;
    };
    std::array<std::uint8_t, 4> magic{};
    std::array<std::uint8_t, HeaderBlockSize> header{};
    if (!file.Get(magic) || !file.Get(header))
        return fail();
    left -= 4 + HeaderBlockSize;
    const std::uint32_t m = LeRead32(magic, 0);
    if (m != MagicA && m != MagicB && m != MagicC)
        return fail();
    read.ReadHeader(header);
    // The magic number decides which blocks follow. MagicC has tag, measurement and export blocks,
    // MagicB has no tag block, and MagicA has only the measurement block.
    if (m == MagicC) {
        std::array<std::uint8_t, TagBlockSize> tagBlock{};
        if (!file.Get(tagBlock))
            return fail();
        left -= TagBlockSize;
        read.tag = LeRead8(tagBlock, 2);
    }
    std::array<std::uint8_t, MeasurementBlock::Size> measure{};
    if (!file.Get(measure))
        return fail();
    left -= MeasurementBlock::Size;
    read.measurements.Read(measure);
    if (m == MagicA) {
        read.ClearExportBlock();
    } else {
        std::array<std::uint8_t, ExportBlock::Size> exportBytes{};
        if (!file.Get(exportBytes))
            return fail();
        left -= ExportBlock::Size;
        read.exportBlock.Read(exportBytes);
    }
    // Must come before the reserve and the loop below, which both rely on a count between 0 and
    // MaxLines.
    if (read.storedLines < 0 || read.storedLines > MaxLines)
        return fail();
    auto key = std::make_unique<SonarLine>();
    if (!GetLine(file, *key, left))
        return fail();
    // A record without the message marker only filled the key's place. Its bytes have been
    // consumed, and the target is left without a key of its own.
    if (LeRead16(key->header, 0) == SonarMessageHeader::Marker)
        read.ownKey_ = std::move(key);
    read.lines_.reserve(static_cast<std::size_t>(read.storedLines));
    for (int i = 0; i < read.storedLines; ++i) {
        auto line = std::make_unique<SonarLine>();
        if (!GetLine(file, *line, left))
            return fail();
        read.lines_.push_back(std::move(line));
    }
    read.AfterFile();

    // Nothing can fail from here on. fileName_ is kept, and any field newly stored in the file
    // must also be copied here, or it is lost with the temporary record.
    state = read.state;
    announcedLines = read.announcedLines;
    storedLines = read.storedLines;
    targetNumber = read.targetNumber;
    revision = read.revision;
    markedSample = read.markedSample;
    markedPing = read.markedPing;
    currentSample = read.currentSample;
    currentPing = read.currentPing;
    soundSpeed = read.soundSpeed;
    bottomConfirmed = read.bottomConfirmed;
    confirmedAltitude = read.confirmedAltitude;
    confirmedBottomSample = read.confirmedBottomSample;
    positionX = read.positionX;
    positionY = read.positionY;
    groundRange = read.groundRange;
    slantRange = read.slantRange;
    scale = read.scale;
    remarks = read.remarks;
    palette = read.palette;
    dataFileName = read.dataFileName;
    dataKind = read.dataKind;
    navigation = read.navigation;
    measurements = read.measurements;
    exportBlock = read.exportBlock;
    tag = read.tag;
    lines_ = std::move(read.lines_);
    // Counted again from the loaded lines, because AddLine measures its size limit against this
    // total.
    sampleBytes_ = 0;
    for (const auto& line : lines_)
        if (line)
            sampleBytes_ += line->samples.size();
    // An index into the former lines would mean nothing now, and it would also hide the key just
    // loaded.
    keyIndex_ = -1;
    ownKey_ = std::move(read.ownKey_);
    return 0;
}

// Returns 1 when the file was removed, 0 when removal failed, which includes a file that does not
// exist, and -1 when no name is set.
int target::DeleteFile()
{
    if (fileName_.size() < 2)
        return -1;
    return std::remove(platform::profile::NativePath(fileName_).c_str()) == 0 ? 1 : 0;
}

TargetSummary target::Summary(std::int32_t sequenceNumber) const
{
    TargetSummary s;
    s.sequenceNumber = sequenceNumber;
    s.targetNumber = targetNumber;
    s.revision = revision;
    s.x = positionX;
    s.y = positionY;
    const SonarLine* key = KeyLine();
    // Without a key line the units are unknown to the target, and 0 is sent.
    s.units = key ? key->CoordUnits() : 0;
    s.tag = tag;
    s.SetRemarks(Remarks());
    s.SetFilePath(fileName_);
    return s;
}

std::vector<std::uint8_t> target::SummaryMessage(std::int32_t sequenceNumber) const
{
    std::vector<std::uint8_t> m(SonarMessageHeader::Size + TargetSummary::Size, 0);
    SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeTargetSummary, CommandTypeReply, 240, 0,
                                                    TargetSummary::Size);
    h.clientLink = 31;
    // Only the low byte of the target number fits here, so target 300 gives 44. The summary behind
    // the header carries targetNumber itself.
    h.sequence = static_cast<std::uint8_t>(targetNumber & 0xFF);
    h.reserved = 0;
    h.Write(m);
    Summary(sequenceNumber).Write(std::span(m).subspan(SonarMessageHeader::Size));
    return m;
}

int target::PostSummary(std::int32_t sequenceNumber)
{
    const std::vector<std::uint8_t> m = SummaryMessage(sequenceNumber);
    SonarMessageHeader h;
    // Reading the header back from the finished bytes carries over the link and sequence that
    // SummaryMessage set after Make.
    h.Read(m);
    SonarMessage* block = SonarMessageCreate(h, std::span(m).subspan(SonarMessageHeader::Size));
    if (!block)
        return -1;
    return TargetCoverageServerPost(block);
}

// A bare file name has no parent folder and needs nothing. Errors are not reported here; in
// WriteFile a folder that is still missing shows up as a failed open.
void MakeFolderFor(const std::string& nativeFile)
{
    const std::filesystem::path folder = std::filesystem::path(nativeFile).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        std::filesystem::create_directories(folder, error);
}

} // namespace contactbook
