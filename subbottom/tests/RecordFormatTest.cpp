// The record file formats on their own: QDX and legacy block files read
// back, SEG-Y written, recognised and read back, and the XTF ping records.
#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "recording/SegyConversion.h"
#include "subbottom/DatFileFormat.h"
#include "subbottom/QdxFileFormat.h"
#include "subbottom/SegyFileFormat.h"
#include "subbottom/SubBottomXtf.h"
#include "recording/tests/SegyLayoutReader.h"
#include "recording/tests/XtfLayoutReader.h"
#include "subbottom/tests/StorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace subbottom::test {
namespace {

using namespace nerivade;

// Joins four bytes with the most significant first. The bytes are widened to 32 unsigned bits
// before the shift, because a first byte of 0x80 or more would otherwise reach the sign bit of an
// int. There is no bounds check, so at + 3 must lie inside the buffer.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
// The two bytes are joined as an int and then narrowed to a signed value, so the scalars written
// as 0xFC18 read as -1000 and not as 64536.
std::int16_t Be16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]);
}

// Builds a bare 16-byte little-endian header with no payload behind it, whatever length it
// announces. Identify therefore has to judge by these bytes alone.
std::vector<std::uint8_t> QdxHeader(std::uint16_t marker, std::uint8_t version, std::uint32_t payload)
{
    std::vector<std::uint8_t> b(16);
    LeWrite16(b, 0, marker);
    b[2] = version;
    LeWrite16(b, 4, 80);
    LeWrite32(b, 12, payload);
    return b;
}

TEST(SubBottomRecordFormats, QdxIsRecognisedByItsFirstHeaderAndReadToItsEnd)
{
    // The rows sit on both sides of each limit: version 20 and a payload of 1,000,000 pass, 21 and
    // 1,000,001 do not.
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool recognised;
    };
    // Correct in its fields but one byte short of a whole header, so the refusal can only come
    // from the length.
    std::vector<std::uint8_t> fifteen = QdxHeader(0x1601, 11, 0);
    fifteen.pop_back();
    const Row rows[] = {
        {"a header", QdxHeader(0x1601, 20, 1000000), true},
        {"another marker", QdxHeader(0x1602, 11, 0), false},
        {"version above 20", QdxHeader(0x1601, 21, 0), false},
        {"payload above 1,000,000", QdxHeader(0x1601, 11, 1000001), false},
        {"fifteen bytes", fifteen, false},
    };
    for (const Row& r : rows) {
        MemoryFile f(r.bytes);
        QdxFileFormat qdx;
        EXPECT_EQ(qdx.Identify(f.file), r.recognised) << r.what;
        // Whatever the answer, Identify must put the file position back. The same handle is
        // offered to one format after another and then read from its first byte.
        EXPECT_EQ(std::ftell(f.file), 0) << r.what;
    }

    // Two messages read back whole; the end exactly after a message is a
    // clean end, inside one a fault.
    const Message a = Text(MessageTypeNmeaText, "$GPZDA,1*00");
    // The second message is the one that gets cut. Removing 1 byte takes just its tail and
    // removing 300 takes a good part of it, while the first message stays whole in each round.
    const Message b = Ping(TypicalHeader(), 60, [](std::size_t i) { return i; });
    std::vector<std::uint8_t> file = Bytes(a.get());
    const std::vector<std::uint8_t> second = Bytes(b.get());
    file.insert(file.end(), second.begin(), second.end());
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
        MemoryFile f(std::vector<std::uint8_t>(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut)));
        QdxFileFormat qdx;
        std::int64_t count = 0;
        Message m1(qdx.ReadMessage(f.file, count));
        ASSERT_TRUE(m1);
        EXPECT_EQ(Bytes(m1.get()), Bytes(a.get()));
        // The count is what the call consumed, header and payload together, so it equals the size
        // of the message's own bytes.
        EXPECT_EQ(count, static_cast<std::int64_t>(Bytes(a.get()).size()));
        Message m2(qdx.ReadMessage(f.file, count));
        if (cut == 0) {
            ASSERT_TRUE(m2);
            EXPECT_EQ(Bytes(m2.get()), second);
            Message end(qdx.ReadMessage(f.file, count));
            EXPECT_FALSE(end);
            // A null message alone does not say why reading stopped. The count does: 0 for a clean
            // end, -1 for a message that breaks off.
            EXPECT_EQ(count, 0);
        } else {
            EXPECT_FALSE(m2);
            EXPECT_EQ(count, -1) << cut;
        }
    }
}

// A legacy record: its header fields, the trailer switch, the value count.
std::vector<std::uint8_t> LegacyRecord(std::uint32_t ping, std::uint16_t values, std::uint16_t switchWord,
                                       std::int16_t delayMs, std::int16_t rate, float scale)
{
    // The vector starts zeroed, so a field that is not written below reads as 0. The 3976 two-byte
    // values from offset 240 fill the rest: 240 + 7952 = 8192 bytes.
    std::vector<std::uint8_t> r(DatFileFormat::RecordBytes);
    LeWrite32(r, 0, ping);
    LeWrite32(r, 80, 1111);
    LeWrite32(r, 84, 2222);
    LeWrite16(r, 88, 1);
    LeWriteI16(r, 108, delayMs);
    LeWrite16(r, 114, values);
    LeWriteI16(r, 126, 12345);
    LeWriteI16(r, 128, -4567);
    LeWrite16(r, 130, 30);
    LeWriteI16(r, 140, rate);
    LeWrite16(r, 156, 2023);
    LeWrite16(r, 158, 200);
    LeWrite16(r, 184, 6);
    LeWriteI16(r, 192, 270);
    LeWriteFloat(r, 200, scale);
    LeWrite16(r, 210, switchWord);
    LeWrite16(r, 214, 42);
    std::memcpy(r.data() + 216, "LEGACY LINE", 11);
    // Even places hold 1000 and odd places -32768, the lowest 16-bit value, so that scaling is
    // tried on an ordinary number and at the edge of the range.
    for (std::size_t i = 0; i < DatFileFormat::ValueCount; ++i)
        LeWriteI16(r, 240 + 2 * i, static_cast<std::int16_t>(i % 2 ? -32768 : 1000));
    return r;
}

TEST(SubBottomRecordFormats, LegacyBlocksBecomeScaledSonarData)
{
    // A nonzero switch word means that records follow each other directly, and zero means that a
    // trailer stands behind each one. Both layouts must give the same messages.
    for (std::uint16_t switchWord : {std::uint16_t{0x0102}, std::uint16_t{0}}) {
        std::vector<std::uint8_t> file;
        // Takes the record by value and appends the trailer when the layout has one. The 0xEE
        // filling would show up in the fields checked below if the reader took trailer bytes for a
        // record.
        auto add = [&](std::vector<std::uint8_t> r) {
            file.insert(file.end(), r.begin(), r.end());
            if (switchWord == 0)
                file.insert(file.end(), DatFileFormat::TrailerBytes, 0xEE);
        };
        add(LegacyRecord(1, 3976, switchWord, 100, 25000, -3.0f));
        add(LegacyRecord(2, 3976, switchWord, 32767, 32767, 3.0f));
        add(LegacyRecord(3, 3976, switchWord, 0, 0, 0.0f));
        add(LegacyRecord(4, 3976, switchWord, 0, 25000, 3.0f));
        MemoryFile f(file);
        DatFileFormat dat;
        ASSERT_TRUE(dat.Identify(f.file)) << switchWord;
        QdxFileFormat qdx;
        // The file begins with ping number 1, whose first two bytes read as 0x0001 and not as the
        // marker 0x1601. A file must not be claimed by both formats.
        EXPECT_FALSE(qdx.Identify(f.file));

        std::int64_t count = 0;
        Message m(dat.ReadMessage(f.file, count));
        ASSERT_TRUE(m);
        // One record's 8192 bytes in both layouts: the trailer, where there is one, is not part of
        // the count.
        EXPECT_EQ(count, 8192);
        const SonarMessageHeader h = SonarMessageGetHeader(m.get());
        EXPECT_EQ(h.protocolVersion, 11);
        EXPECT_EQ(h.messageType, 80);
        EXPECT_EQ(h.payloadBytes, 8192u);
        SonarDataHeader d;
        ASSERT_TRUE(d.Read(SonarMessagePayload(m.get())));
        EXPECT_EQ(d.PingNumber, 1u);
        EXPECT_EQ(d.GroupCoordX, 1111);
        // Frequencies are divided by ten and cut towards zero: 12345 gives 1234, and -4567 gives
        // -456, where rounding down would give -457.
        EXPECT_EQ(d.StartFreq10Hz, 1234);
        EXPECT_EQ(static_cast<std::int16_t>(d.EndFreq10Hz), -456);
        // One second over the rate: 1,000,000,000 / 25000 = 40000 ns.
        EXPECT_EQ(d.SampleIntervalInNS, 40000u);
        // The delay counted in samples: 100 ms is 100,000,000 ns, and divided by 40000 ns that is
        // 2500.
        EXPECT_EQ(d.StartDepth, 2500);
        // Format 1 holds two values to a sample, so the record's 3976 values make 1988 samples.
        EXPECT_EQ(d.Samples, 1988);
        EXPECT_EQ(d.DataFormat, 1);
        EXPECT_EQ(d.WeightingFactor, -2);
        EXPECT_EQ(d.MarkNumber, 6);
        EXPECT_EQ(d.NMEACourse, 270);
        EXPECT_EQ(d.SoftwareVersionWord[0], switchWord);
        EXPECT_EQ(d.SoftwareVersionWord[2], 42);
        EXPECT_EQ(std::memcmp(SonarMessagePayload(m.get()).data() + 90, "LEGACY LINE", 11), 0) << "annotation";
        // value x 2^-2 x 3, limited and truncated.
        EXPECT_EQ(LeReadI16(SonarMessagePayload(m.get()), 240), 750);
        // -32768 / 4 x 3 = -24576. The same steps turn 1000 into 750 on the line before.
        EXPECT_EQ(LeReadI16(SonarMessagePayload(m.get()), 242), -24576);

        // A delay of 32767 ms at 32767 Hz: the start depth needs 64 bits.
        m.reset(dat.ReadMessage(f.file, count));
        ASSERT_TRUE(m);
        ASSERT_TRUE(d.Read(SonarMessagePayload(m.get())));
        EXPECT_EQ(d.SampleIntervalInNS, 30518u);
        // The depth follows from the interval after it has been cut to whole nanoseconds: 32767 ms
        // is 32,767,000,000 ns, and divided by 30518 that gives 1073694. Multiplying delay and
        // rate directly would give 1073676. The delay in nanoseconds is what no longer fits 32
        // bits.
        EXPECT_EQ(d.StartDepth, 1073694);
        // No rate: the usual interval; no scale: no weighting.
        m.reset(dat.ReadMessage(f.file, count));
        ASSERT_TRUE(m);
        ASSERT_TRUE(d.Read(SonarMessagePayload(m.get())));
        EXPECT_EQ(d.SampleIntervalInNS, 40000u);
        EXPECT_EQ(d.WeightingFactor, 0);
    }

    // A record to skip is counted; an unexpected value count ends with a
    // fault; a short trailer ends the file.
    std::vector<std::uint8_t> file = LegacyRecord(1, 0, 7, 0, 25000, 1.0f);
    const auto good = LegacyRecord(2, 3976, 7, 0, 25000, 1.0f);
    const auto bad = LegacyRecord(3, 1234, 7, 0, 25000, 1.0f);
    file.insert(file.end(), good.begin(), good.end());
    file.insert(file.end(), bad.begin(), bad.end());
    MemoryFile f(file);
    DatFileFormat dat;
    std::int64_t count = 0;
    Message m(dat.ReadMessage(f.file, count));
    ASSERT_TRUE(m);
    // The skipped record and the good one are consumed by a single call, hence 2 x 8192.
    EXPECT_EQ(count, 16384);
    m.reset(dat.ReadMessage(f.file, count));
    EXPECT_FALSE(m);
    // Here the fault shows as a null message with a positive count, the bytes of the refused
    // record. A plain end of file leaves 0, as the trailer case below does.
    EXPECT_EQ(count, 8192);
    std::vector<std::uint8_t> trailered = LegacyRecord(1, 3976, 0, 0, 25000, 1.0f);
    // The switch word is 0, so a full trailer is due, but 100 bytes follow. The record itself is
    // complete and is still not returned.
    trailered.resize(trailered.size() + 100);
    MemoryFile t(trailered);
    m.reset(dat.ReadMessage(t.file, count));
    EXPECT_FALSE(m);
    EXPECT_EQ(count, 0);
}

// A temporary file that lives as long as the object. The object owns the handle and closes it, so
// it is used as a local and not copied.
struct SegyFile {
    std::FILE* file = std::tmpfile();
    ~SegyFile() { std::fclose(file); }
    // Reads back what has been written. The size is taken from the current position, so the writer
    // must have left the file at its end. The final resize keeps just the bytes that were really
    // read.
    std::vector<std::uint8_t> Bytes()
    {
        std::fflush(file);
        std::vector<std::uint8_t> b(static_cast<std::size_t>(std::ftell(file)));
        std::rewind(file);
        b.resize(std::fread(b.data(), 1, b.size(), file));
        return b;
    }
};

TEST(SubBottomRecordFormats, SegyHeadersMatchTheirGoldenBytesAndReadBack)
{
    // The samples run from -50 to 49, so the sign and the first value can be told apart in the
    // trace.
    const Message ping = Ping(TypicalHeader(), 100, [](std::size_t i) { return static_cast<int>(i) - 50; });
    SegyFile out;
    SegyFileFormat segy;
    segy.BeginFile(out.file);
    // The file headers are written together with the first trace and counted in its result: 3200
    // bytes of text and 400 of binary header, then a 240-byte trace header and 100 samples of 4
    // bytes.
    EXPECT_EQ(segy.WriteMessage(out.file, ping.get()), 3600 + 240 + 400);
    const std::vector<std::uint8_t> b = out.Bytes();
    ASSERT_EQ(b.size(), 4240u);
    const std::string text(b.begin(), b.begin() + 3200);
    // Cards are 80 characters wide and numbered from 1, so card 38 starts at 37 x 80. The text
    // must be padded with spaces to the full width.
    EXPECT_EQ(text.substr(37 * 80, 80), "C38 NERIVADE SB" + std::string(65, ' '));
    EXPECT_EQ(text.substr(2 * 80, 80),
              "C 3 FILE NO:          DAY:  60              YEAR: 2024 OBSERVER:                ");
    EXPECT_EQ(text.substr(3 * 80, 30), "C 4 INSTRUMENT: MFG: Quorvane ");
    // The binary header, offsets 12 to 55.
    const std::vector<std::uint8_t> binary(b.begin() + 3200 + 12, b.begin() + 3200 + 56);
    // Read in big-endian pairs, 0x0028 is the interval of 40 microseconds, 0x0064 the 100 samples,
    // and 0x07D0 and 0x2EE0 the sweep from 2000 to 12000 Hz. The closing 0x0001 says metres.
    const std::vector<std::uint8_t> goldenBinary = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0x28, 0x00, 0x28, 0x00, 0x64, 0x00, 0x64, 0x00, 0x05, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x01, 0x07, 0xD0, 0x2E, 0xE0, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(binary, goldenBinary);
    const std::size_t t = 3600;
    EXPECT_EQ(Be32(b, t + 0), 1u);
    EXPECT_EQ(Be32(b, t + 8), 77u);
    EXPECT_EQ(Be32(b, t + 12), 1u);
    EXPECT_EQ(Be32(b, t + 48), 70000u) << "depth in millimetres, big-endian";
    // A negative scalar is a divisor, so the 70000 above stands for 70 m.
    EXPECT_EQ(Be16(b, t + 68), -1000);
    EXPECT_EQ(Be16(b, t + 70), -1000);
    EXPECT_EQ(Be32(b, t + 80), 123456u);
    EXPECT_EQ(Be16(b, t + 114), 100);
    EXPECT_EQ(Be16(b, t + 116), 40);
    EXPECT_EQ(Be16(b, t + 232), 9);
    // The word is copied with memcpy in file order and left to ReadBigEndianFloat to turn round.
    // Copying also avoids reading a float through a byte pointer.
    EXPECT_FLOAT_EQ(ReadBigEndianFloat([&] {
                        std::uint32_t w;
                        std::memcpy(&w, b.data() + t + 240, 4);
                        return w;
                    }()),
                    -50.0f);

    // Every coding is recognised and read back alike; feet are not taken.
    for (auto [floatOption, asciiOption] : {std::pair{3, 1}, std::pair{2, 0}}) {
        SegyFile file;
        SegyFileFormat writer;
        writer.SetOptions({floatOption, asciiOption, 0});
        writer.BeginFile(file.file);
        ASSERT_GT(writer.WriteMessage(file.file, ping.get()), 0);
        // A second trace follows without file headers, so the reader has to find it by the length
        // of the first.
        ASSERT_GT(writer.WriteMessage(file.file, ping.get()), 0);
        std::vector<std::uint8_t> bytes = file.Bytes();
        // The first card begins with the letter C, which has its ASCII code in just one of the two
        // text codings.
        EXPECT_EQ(bytes[0] == 'C', asciiOption == 1);
        SegyFileFormat reader;
        MemoryFile f(bytes);
        ASSERT_TRUE(reader.Identify(f.file)) << floatOption;
        std::int64_t count = 0;
        for (int trace = 0; trace < 2; ++trace) {
            Message m(reader.ReadMessage(f.file, count));
            ASSERT_TRUE(m);
            // Reading counts the trace alone. The 3600 bytes of file headers do not appear in it,
            // not even for the first trace.
            EXPECT_EQ(count, 240 + 400);
            SonarDataHeader d;
            ASSERT_TRUE(d.Read(SonarMessagePayload(m.get())));
            EXPECT_EQ(d.PingNumber, 77u);
            EXPECT_EQ(d.Samples, 100);
            EXPECT_EQ(d.SampleIntervalInNS, 40000u);
            EXPECT_EQ(d.DepthmM, 70000);
            EXPECT_EQ(d.CoordUnits, 1);
            EXPECT_EQ(d.GroupCoordX, 123456);
            EXPECT_EQ(d.GroupCoordY, -654321);
            EXPECT_EQ(d.SourceCoordX, 123);
            EXPECT_EQ(d.StartFreq10Hz, 200);
            EXPECT_EQ(d.MarkNumber, 9);
            EXPECT_EQ(d.WeightingFactor, 9);
            // The floats return as 16-bit values scaled by 2^9, and the weighting factor 9 undoes
            // that. The peak of 50 becomes 25600, while the next power of two would give 51200 and
            // overflow.
            EXPECT_EQ(LeReadI16(SonarMessagePayload(m.get()), 240), -50 * 512);
        }
        Message end(reader.ReadMessage(f.file, count));
        EXPECT_FALSE(end);
        EXPECT_EQ(count, 0);
        // The low byte of the measurement system field: 1 is metres, 2 is feet. Nothing else in
        // the accepted file changes, so the refusal rests on this byte.
        bytes[3200 + 55] = 2;
        MemoryFile feet(bytes);
        EXPECT_FALSE(reader.Identify(feet.file));
    }
}

TEST(SubBottomRecordFormats, LongSegyTracesKeepEachStretchsSignedPeak)
{
    SonarDataHeader d = TypicalHeader();
    // Each pair holds 10 and then -30. Taking every second sample would give 10, and a peak
    // without its sign would give 30, so -30 proves that the larger magnitude is kept with its
    // sign.
    const Message ping = Ping(d, 40000, [](std::size_t i) { return i % 2 ? -30 : 10; });
    SegyFile out;
    SegyFileFormat segy;
    segy.BeginFile(out.file);
    ASSERT_GT(segy.WriteMessage(out.file, ping.get()), 0);
    const std::vector<std::uint8_t> b = out.Bytes();
    // 40000 samples are folded in pairs into 20000 floats. The interval must double with it, or
    // the trace would appear to last half as long.
    ASSERT_EQ(b.size(), 3600u + 240 + 4 * 20000);
    EXPECT_EQ(Be16(b, 3200 + 16), 80) << "file interval doubled";
    EXPECT_EQ(Be16(b, 3200 + 20), 20000);
    EXPECT_EQ(Be16(b, 3600 + 114), 20000);
    EXPECT_EQ(Be16(b, 3600 + 116), 80) << "trace interval doubled";
    // The first and the last output value, made from samples 0 and 1 and from 39998 and 39999, so
    // a slip at either end of the folding would show.
    for (std::size_t k : {std::size_t{0}, std::size_t{19999}}) {
        std::uint32_t w;
        std::memcpy(&w, b.data() + 3840 + 4 * k, 4);
        EXPECT_FLOAT_EQ(ReadBigEndianFloat(w), -30.0f) << k;
    }
}

TEST(SubBottomRecordFormats, SegyLeavesOutWhatCannotBeATraceAndFailsOnWhatItCannotConvert)
{
    SonarDataHeader unknown = TypicalHeader();
    unknown.DataFormat = 12;
    Message shortPayload = Ping(TypicalHeader(), 100, [](std::size_t) { return 1; });
    SonarMessageHeader h = SonarMessageGetHeader(shortPayload.get());
    // Lowers the announced length by one 16-bit value while the sonar header still claims 100
    // samples. The header is a copy and has to be set back into the message to take effect.
    h.payloadBytes -= 2;
    SonarMessageSetHeader(shortPayload.get(), h);
    struct Row {
        const char* what;
        Message message;
        std::int64_t result;
    };
    // A result of 0 means left out without complaint, and -1 means a failure. The short message is
    // moved into its row and must not be used after this.
    Row rows[] = {
        {"another subsystem", Ping(TypicalHeader(), 100, [](std::size_t) { return 1; }, 1), 0},
        {"fewer than 50 samples", Ping(TypicalHeader(), 49, [](std::size_t) { return 1; }), 0},
        {"navigation text", Text(MessageTypeNmeaText, "$GPGGA"), 0},
        {"samples short of the payload", std::move(shortPayload), 0},
        {"unknown data format", Ping(unknown, 100, [](std::size_t) { return 1; }), -1},
    };
    // The echo switch is not tied to an object of this test, so it has to be turned on again at
    // the end or later tests would run without it.
    MessageDiagnosticSetEcho(false);
    for (Row& r : rows) {
        SegyFile out;
        SegyFileFormat segy;
        segy.BeginFile(out.file);
        EXPECT_EQ(segy.WriteMessage(out.file, r.message.get()), r.result) << r.what;
        // BeginFile has already been called, yet the file is empty. File headers wait for the
        // first trace that is accepted, so a refused message leaves no bytes behind.
        EXPECT_TRUE(out.Bytes().empty()) << r.what;
    }
    MessageDiagnosticSetEcho(true);
}

TEST(SubBottomRecordFormats, ATraceLengthChangeAsksForANewSegyFile)
{
    struct Row {
        int flags;
        std::vector<std::uint32_t> samples;
        std::vector<bool> newFile;
    };
    // With flags 0 a change of length is ignored. With 1 even the step from 400 to 401 asks for a
    // new file. With 3 the steps from 100 to 300 and on to 350 are let through, and 1000 asks.
    const Row rows[] = {
        {0, {100, 400}, {false, false}},
        {1, {100, 100, 400, 401}, {false, false, true, true}},
        {3, {100, 300, 350, 1000}, {false, false, false, true}},
    };
    for (const Row& r : rows) {
        SegyFile out;
        SegyFileFormat segy;
        segy.SetOptions({3, 1, r.flags});
        segy.BeginFile(out.file);
        for (std::size_t i = 0; i < r.samples.size(); ++i) {
            const Message m = Ping(TypicalHeader(), r.samples[i], [](std::size_t) { return 1; });
            // The question comes before the write because it judges the message against what was
            // written earlier. The first message has nothing to differ from, so the answer is no.
            EXPECT_EQ(segy.NeedsNewFile(m.get()), r.newFile[i]) << r.flags << " " << i;
            segy.WriteMessage(out.file, m.get());
        }
    }
}

TEST(SubBottomRecordFormats, AnXtfPingOf1024SamplesIsA2432ByteRecord)
{
    SonarDataHeader d = TypicalHeader();
    d.WeightingFactor = 2;
    d.ChannelNumber = 3;
    // The field is unsigned, so -250 is stored as its 16-bit pattern 0xFF06. The check for -0.25
    // below shows that the writer takes it as signed again.
    d.HeaveCompensationSamples = static_cast<std::uint16_t>(-250);
    const Message ping = Ping(d, 1024, [](std::size_t i) { return i == 5 ? -40 : 400; });
    // A view into the ping's own memory, so the ping must outlive it. The samples begin after the
    // 240 bytes of the sonar header.
    const auto payload = SonarMessagePayload(ping.get());
    SonarDataHeader read;
    read.Read(payload);
    for (bool rev18 : {false, true}) {
        std::vector<std::uint8_t> r;
        XtfPingOptions o;
        o.gain = 2.0;
        o.rev18 = rev18;
        o.soundSpeed = 1501;
        o.eventMark = 12;
        ASSERT_TRUE(XtfSubBottomPing(read, payload.subspan(240), o, r));
        // 256 bytes of ping header, 64 of channel header and 2048 of samples make 2368. The record
        // is then filled with zeros to the next multiple of 64, which is 2432.
        ASSERT_EQ(r.size(), 2432u);
        EXPECT_EQ(LeRead16(r, 0), 0xFACE);
        EXPECT_EQ(LeRead32(r, 10), 2432u);
        EXPECT_EQ(r[16], 2) << "day 60 of 2024 is 29 February";
        EXPECT_EQ(r[17], 29);
        EXPECT_EQ(LeReadI32(r, 24), 12);
        // Half the sound speed in whole metres per second: 1501 gives 750 and not 750.5.
        EXPECT_FLOAT_EQ(LeReadFloat(r, 32), 750.0f);
        EXPECT_FLOAT_EQ(LeReadFloat(r, 216), -0.25f) << "heave in millimetres";
        EXPECT_EQ(LeRead16(r, 256), 0) << "the file's only channel";
        // The sweep runs from 2 to 12 kHz, which leaves 10.
        EXPECT_EQ(LeRead16(r, 256 + 32), 10) << "bandwidth of an up-sweep";
        EXPECT_EQ(LeRead32(r, 256 + 42), 1024u);
        EXPECT_EQ(LeReadI16(r, 256 + 58), rev18 ? 2 : 0);
        // With rev18 the samples stay raw and the weighting factor 2 travels in the channel
        // header. Without it the factor is applied here and the field is 0: 400 / 4 x 2 = 200.
        EXPECT_EQ(LeRead16(r, 320), rev18 ? 400 : 200) << "x 2^-2 x gain 2";
        EXPECT_EQ(LeReadI16(r, 330), rev18 ? -40 : -20) << "a bipolar channel keeps the sign";
        EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 2368, r.end()), std::vector<std::uint8_t>(64, 0));
    }
    const auto header = XtfSubBottomFileHeader(read, "/data/line.xtf");
    EXPECT_EQ(std::string(header.begin(), header.begin() + 18), std::string("\x7b\x01QV N-SB 7.50    ", 18));
    // Reads up to the first zero byte, so the name must also be terminated inside its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + 100)), "/data/line.xtf");
    EXPECT_EQ(LeRead16(header, 166), 1);
    EXPECT_EQ(header[182], 177);
    EXPECT_EQ(header[183], 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + 256 + 12)), "subbottom");
    // The middle of the sweep from 2 to 12 kHz.
    EXPECT_FLOAT_EQ(LeReadFloat(header, 256 + 32), 7.0f);
}

// Standard readers take the files as written: SEG-Y in either text coding
// with its revision, one rounded interval and the depth as one big-endian
// field; XTF with a channel-1 ping in the file's one described channel and
// its samples signed. The program's own player reads the SEG-Y file back.
TEST(SubBottomRecordFormats, SegyAndXtfReadRightInStandardReaders)
{
    SonarDataHeader d = TypicalHeader();
    // 6510 ns is no whole number of microseconds, so the 16-bit interval fields have to round it
    // to 7.
    d.SampleIntervalInNS = 6510;
    d.DepthmM = 12345;
    const Message ping = Ping(d, 100, [](std::size_t i) { return static_cast<int>(i) - 50; });
    struct Case {
        std::int32_t floatOption;
        std::int32_t asciiOption;
        int revision;
        const char* card39;
    };
    for (const Case c : {Case{3, 1, 2, "C39 SEG-Y_REV2.0"}, Case{2, 0, 1, "C39 SEG Y REV1"}}) {
        SCOPED_TRACE(c.asciiOption);
        SegyFile file;
        SegyFileFormat writer;
        writer.SetOptions({c.floatOption, c.asciiOption, 0});
        writer.BeginFile(file.file);
        ASSERT_GT(writer.WriteMessage(file.file, ping.get()), 0);
        ASSERT_GT(writer.WriteMessage(file.file, ping.get()), 0);
        const std::vector<std::uint8_t> bytes = file.Bytes();
        const nerivade::test::SegyLayout segy = nerivade::test::ReadSegyLayout(bytes);
        ASSERT_EQ(segy.error, "");
        EXPECT_EQ(segy.revisionMajor, c.revision);
        EXPECT_EQ(segy.Card(39).substr(0, std::string(c.card39).size()), c.card39);
        EXPECT_EQ(segy.Card(38).substr(0, 15), "C38 NERIVADE SB");
        EXPECT_EQ(segy.intervalUs, 7);
        ASSERT_EQ(segy.traces.size(), 2u);
        for (const auto& t : segy.traces) {
            EXPECT_EQ(t.intervalUs, 7);
            EXPECT_EQ(t.sourceDepth, 12345);
            // Together with the depth field this gives 12345 / 1000 = 12.345 m.
            EXPECT_EQ(t.depthScalar, -1000);
            ASSERT_EQ(t.values.size(), 100u);
            EXPECT_EQ(t.values[0], -50.0);
            EXPECT_EQ(t.values[99], 49.0);
        }
        SegyFileFormat reader;
        MemoryFile f(bytes);
        ASSERT_TRUE(reader.Identify(f.file));
        std::int64_t count = 0;
        Message back(reader.ReadMessage(f.file, count));
        ASSERT_TRUE(back);
        SonarDataHeader r;
        ASSERT_TRUE(r.Read(SonarMessagePayload(back.get())));
        // Revision 2 carries the exact interval beside the rounded one.
        EXPECT_EQ(r.SampleIntervalInNS, c.revision == 2 ? 6510u : 7000u);
        EXPECT_EQ(r.DepthmM, 12345);
    }

    SonarDataHeader x = TypicalHeader();
    // The ping comes from channel 1 but the file describes a single channel. The record must
    // therefore name channel 0, or a reader would look for a description that is not there.
    x.ChannelNumber = 1;
    const Message xping = Ping(x, 64, [](std::size_t i) { return static_cast<int>(i) - 32; });
    const auto payload = SonarMessagePayload(xping.get());
    SonarDataHeader sent;
    ASSERT_TRUE(sent.Read(payload));
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(XtfSubBottomPing(sent, payload.subspan(240), XtfPingOptions{}, record));
    const auto header = XtfSubBottomFileHeader(sent, "line.xtf");
    std::vector<std::uint8_t> xtf(header.begin(), header.end());
    // The ping follows the file header directly, which gives the layout reader a complete file
    // with one record.
    xtf.insert(xtf.end(), record.begin(), record.end());
    const nerivade::test::XtfLayout layout = nerivade::test::ReadXtfLayout(xtf);
    ASSERT_EQ(layout.error, "");
    ASSERT_EQ(layout.channels.size(), 1u);
    EXPECT_EQ(LeRead16(header, 256 + 4), 0) << "declared bipolar";
    ASSERT_EQ(layout.pings.size(), 1u);
    ASSERT_EQ(layout.pings[0].channels.size(), 1u);
    const auto& samples = layout.pings[0].channels[0].samples;
    ASSERT_EQ(samples.size(), 64u);
    // The cast reads the 16 stored bits as signed, which is how a file declared bipolar is to be
    // understood.
    EXPECT_EQ(static_cast<std::int16_t>(samples[0]), -32);
    EXPECT_EQ(static_cast<std::int16_t>(samples[63]), 31);
}

} // namespace
} // namespace subbottom::test
