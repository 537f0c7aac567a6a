// The target record and its file: storing lines, the three file layouts, the
// golden file, refusals of bad files, and the summary for the coverage mapper.

#include "contactbook/Target.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/TargetSummary.h"

#include <gtest/gtest.h>

namespace contactbook {
namespace {

using namespace test;

// Checks that a target survives the way from received sonar messages through its file and back,
// and that malformed input is turned away. Lines enter through AddLine, WriteFile stores as many
// as storedLines says, and a second target reads the file for comparison. The marked ping selects
// the key line, which the file holds as a record of its own ahead of the numbered lines. The
// fixtures in kData pin the byte layout, while other tests write into temporary folders. The last
// test follows the same record into the message sent to the coverage mapper.
const std::string kData = CONTACTBOOK_TEST_DATA;

// The target the golden file holds: two lines (pings 99 and 100), the mark on ping 100.
std::unique_ptr<target> GoldenTarget()
{
    // The values set here must match golden.tgt byte for byte, so a change to one of them needs a
    // new fixture too.
    auto t = std::make_unique<target>();
    t->markedPing = t->currentPing = 100;
    t->markedSample = t->currentSample = 10;
    t->announcedLines = 2;
    t->scale = 0.05;
    t->SetRemarks("wreck");
    for (int i = 0; i < 256; ++i) {
        t->palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        t->palette[256 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    }
    t->SetDataFileName("survey.qdx");
    t->navigation.AftOffset = 2.5f;
    std::copy_n("Target", 6, t->exportBlock.name.begin());
    t->tag = 3;
    EXPECT_TRUE(t->AddLine(0, MakeLine({.ping = 99, .samples = 4, .firstSample = 1})));
    Bytes l1 = MakeLine({.ping = 100, .samples = 4});
    // Samples begin at byte 256 of a message, after the 16-byte message header and the 240-byte
    // data header. The four values are 500, 600, 700 and 800.
    for (int i = 0; i < 4; ++i)
        nerivade::LeWrite16(l1, 256 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(500 + 100 * i));
    EXPECT_TRUE(t->AddLine(1, l1));
    // State comes after the lines because AddLine puts a new target into Receiving, which would
    // replace a value set earlier.
    t->state = target::Complete;
    t->storedLines = 2;
    return t;
}

TEST(TargetFile, WritesTheGoldenFileByteForByte)
{
    TempFolder dir("golden");
    auto t = GoldenTarget();
    t->SetFileName(dir / "T.tgt");
    ASSERT_EQ(t->WriteFile(), 0);
    // Writing also changes the target in memory: Complete becomes CandidateComplete.
    EXPECT_EQ(t->state, target::CandidateComplete);
    const Bytes written = ReadAll(dir / "T.tgt");
    const Bytes golden = ReadAll(kData + "/golden.tgt");
    // Three records for two lines: the key line (ping 100) is stored once more on its own. Each
    // takes 256 header bytes plus 4 samples of 2 bytes, so the file has 1828 + 3 x 264 = 2620
    // bytes.
    ASSERT_EQ(golden.size(), 1828u + 3 * (256 + 8));
    EXPECT_EQ(written, golden);
}

TEST(TargetFile, ThousandLinesRoundTrip)
{
    TempFolder dir("round");
    target t;
    t.markedPing = t.currentPing = 1500;
    // A thousand lines is the most a target takes, with indices 0 to 999. Sample counts run from
    // 50 to 56, so records differ in length and a reader assuming a fixed stride would fail.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(t.AddLine(i, MakeLine({.ping = 1000 + i, .samples = 50 + i % 7, .firstSample = static_cast<std::uint16_t>(i)})));
    t.storedLines = 1000;
    t.state = target::Incomplete;
    t.measurements.lengthPoints = {1, 2, 3, 4};
    t.measurements.area = 12.5;
    t.SetRemarks(std::string(200, 'r'));
    t.SetFileName(dir / "Candidate1.cdt");
    ASSERT_EQ(t.WriteFile(), 0);

    target back;
    back.SetFileName(dir / "Candidate1.cdt");
    ASSERT_EQ(back.ReadFile(), 0);
    EXPECT_EQ(back.state, target::CandidateIncomplete);
    EXPECT_EQ(back.storedLines, 1000);
    // Remarks keep 127 characters, leaving room for a terminating zero in a 128-byte field.
    EXPECT_EQ(back.Remarks(), std::string(127, 'r'));
    EXPECT_EQ(back.measurements.lengthPoints, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(back.measurements.area, 12.5);
    // The test never sets the marker, yet it reads back as 1; a file in the old layout gives 0.
    EXPECT_EQ(back.exportBlock.marker, 1);
    ASSERT_NE(back.KeyLine(), nullptr);
    EXPECT_EQ(back.KeyLine()->PingNumber(), 1500);
    for (int i : {0, 499, 999}) {
        const SonarLine* a = t.Line(i);
        const SonarLine* b = back.Line(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->header, b->header);
        EXPECT_EQ(a->dataHeader, b->dataHeader);
        EXPECT_EQ(a->samples, b->samples);
    }
}

TEST(TargetFile, ReadsTheOldLayoutAndWritesItBackLonger)
{
    TempFolder dir("old");
    target t;
    t.SetFileName(kData + "/old411a.tgt");
    ASSERT_EQ(t.ReadFile(), 0);
    EXPECT_EQ(t.Remarks(), "old format");
    EXPECT_EQ(t.state, target::CandidateComplete);
    // Tag and export block come back as zeros and an empty name from the old file.
    EXPECT_EQ(t.tag, 0);
    EXPECT_EQ(t.exportBlock.marker, 0);
    EXPECT_EQ(t.exportBlock.values, (std::array<float, 3>{}));
    EXPECT_EQ(std::string(t.exportBlock.name.data()), "");
    EXPECT_EQ(t.storedLines, 2);
    EXPECT_EQ(t.KeyLine()->PingNumber(), 100);
    EXPECT_EQ(t.Line(0)->PingNumber(), 99);
    EXPECT_DOUBLE_EQ(t.scale, 0.05);
    EXPECT_FLOAT_EQ(t.navigation.AftOffset, 2.5f);
    t.SetFileName(dir / "new.tgt");
    ASSERT_EQ(t.WriteFile(), 0);
    // With the same two lines, the rewritten file is 104 bytes longer, so reading an old file and
    // saving it moves it to the longer layout.
    EXPECT_EQ(ReadAll(dir / "new.tgt").size(), ReadAll(kData + "/old411a.tgt").size() + 104);
}

TEST(TargetFile, BadFilesAreRefusedAndLeaveTheTargetReset)
{
    TempFolder dir("bad");
    const Bytes golden = ReadAll(kData + "/golden.tgt");
    // Patches one 32-bit word in a copy, so each case differs from the valid file in just one
    // place. Offset 0 holds the magic and offset 12 the line count.
    auto withWord = [&](std::size_t at, std::int32_t v) {
        Bytes b = golden;
        nerivade::LeWriteI32(b, at, v);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"bad magic", withWord(0, 0x12345678)},
        {"shorter than the header", Bytes(golden.begin(), golden.begin() + 1563)},
        {"truncated in the last line", Bytes(golden.begin(), golden.end() - 3)},
        {"truncated in the key line", Bytes(golden.begin(), golden.begin() + 1900)},
        {"1001 lines", withWord(12, 1001)},
        {"a negative line count", withWord(12, -5)},
        {"more lines claimed than held", withWord(12, 3)},
        {"a sample count beyond the file", [&] { Bytes b = golden; nerivade::LeWrite16(b, 1828 + 16 + 114, 60000); return b; }()},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir / "bad.tgt", c.bytes);
        target t;
        // A value other than -1, so that the check below can tell a reset from a field that was
        // never touched.
        t.markedPing = 5;
        t.SetFileName(dir / "bad.tgt");
        EXPECT_EQ(t.ReadFile(), -1);
        EXPECT_EQ(t.state, target::New);
        EXPECT_EQ(t.markedPing, -1);
        EXPECT_EQ(t.Line(0), nullptr);
    }
    target none;
    none.SetFileName(dir / "missing.tgt");
    EXPECT_EQ(none.ReadFile(), -1);
}

TEST(TargetFile, LinesAreWrittenAsTheReaderReadsThem)
{
    TempFolder dir("asym");
    target t;
    t.markedPing = 7;  // no line has it: no key line
    ASSERT_TRUE(t.AddLine(0, MakeLine({.ping = 1, .samples = 10, .sampleBytes = 8})));   // fewer bytes than counted
    ASSERT_TRUE(t.AddLine(1, MakeLine({.ping = 2, .samples = 3, .sampleBytes = 11})));   // more, and odd
    t.storedLines = 2;
    t.SetFileName(dir / "a.cdt");
    ASSERT_EQ(t.WriteFile(), 0);
    target back;
    back.SetFileName(dir / "a.cdt");
    ASSERT_EQ(back.ReadFile(), 0);
    EXPECT_EQ(back.KeyLine(), nullptr);
    // The count is cut to what is held: 8 bytes make 4 samples, although the header said 10.
    EXPECT_EQ(back.Line(0)->SampleCount(), 4);
    EXPECT_EQ(back.Line(0)->samples.size(), 8u);
    EXPECT_EQ(back.Line(1)->SampleCount(), 3);
    // Here the count is the limit: 3 samples are 6 bytes, and the other 5 of the 11 held are not
    // written.
    EXPECT_EQ(back.Line(1)->samples, Bytes(t.Line(1)->samples.begin(), t.Line(1)->samples.begin() + 6));
}

TEST(TargetFile, WritingRefusesShortNamesNegativeCountsAndMissingLines)
{
    TempFolder dir("refuse");
    target t;
    t.SetFileName("x");
    // A name this short is dropped, so the target has none, and both writing and deleting then
    // return -1.
    EXPECT_EQ(t.FileName(), "");
    EXPECT_EQ(t.WriteFile(), -1);
    EXPECT_EQ(t.DeleteFile(), -1);
    t.SetFileName(dir / "n.cdt");
    t.storedLines = -1;
    EXPECT_EQ(t.WriteFile(), -1);
    t.storedLines = 2;  // no lines held
    EXPECT_EQ(t.WriteFile(), -1);
    // Zero lines is a valid count and gives a file, unlike a negative count or one above the lines
    // held.
    t.storedLines = 0;
    EXPECT_EQ(t.WriteFile(), 0);
    // Nonzero reports that the file was deleted; the second call finds nothing left and returns 0.
    EXPECT_NE(t.DeleteFile(), 0);
    EXPECT_EQ(t.DeleteFile(), 0);
    // A missing folder is made; a file standing in its place cannot be.
    t.SetFileName(dir.Path().string() + "/new/folder/n.cdt");
    EXPECT_EQ(t.WriteFile(), 0);
    test::WriteAll(dir / "blocked", test::Bytes{1});
    t.SetFileName(dir.Path().string() + "/blocked/n.cdt");
    EXPECT_EQ(t.WriteFile(), -1);
}

TEST(TargetRecord, AddLineRefusalsKeyLineAndStates)
{
    target t;
    t.markedPing = 100;
    Bytes wrongMarker = MakeLine({});
    wrongMarker[0] = 0;
    Bytes wrongType = MakeLine({});
    nerivade::LeWrite16(wrongType, 4, 81);
    Bytes lying = MakeLine({});
    // Bytes 12 to 15 of the message header give the payload size, which must not exceed the bytes
    // that follow.
    nerivade::LeWrite32(lying, 12, 5000);  // more payload than the message holds
    Bytes headerOnly = MakeLine({});
    headerOnly.resize(10);
    struct Case {
        const char* what;
        int index;
        Bytes m;
        bool stored;
    } cases[] = {
        {"marker", 0, wrongMarker, false},
        {"type", 0, wrongType, false},
        {"no samples", 0, MakeLine({.samples = 0}), false},
        {"index 1000", 1000, MakeLine({}), false},
        {"negative index", -1, MakeLine({}), false},
        {"lying payload count", 0, lying, false},
        {"header only", 0, headerOnly, false},
        {"a good line", 0, MakeLine({.ping = 100, .firstSample = 1}), true},
        {"the same ping later", 5, MakeLine({.ping = 100, .firstSample = 9}), true},
    };
    // One target serves the whole table, with the refused messages first. The last case leaves
    // indices 1 to 4 empty, which AddLine accepts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.AddLine(c.index, c.m), c.stored);
    }
    EXPECT_EQ(t.state, target::Receiving);
    ASSERT_NE(t.KeyLine(), nullptr);
    EXPECT_EQ(t.KeyLine(), t.Line(5));  // the later line with the marked ping

    struct Transition {
        // Writing lifts states 0 to 2 to 6, and 3, 4 and 5 to 7, 8 and 9. States 7 and 8 stay, so
        // saving again does not move them further.
        int before, after;
    } transitions[] = {{0, 6}, {1, 6}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {7, 7}, {8, 8}};
    TempFolder dir("states");
    for (const Transition& tr : transitions) {
        target s;
        s.storedLines = 0;
        s.state = tr.before;
        s.SetFileName(dir / "s.cdt");
        ASSERT_EQ(s.WriteFile(), 0);
        EXPECT_EQ(s.state, tr.after);
        target r;
        r.SetFileName(dir / "s.cdt");
        ASSERT_EQ(r.ReadFile(), 0);
        // The file holds the state after the change, not the one before it.
        EXPECT_EQ(r.state, tr.after) << tr.before;
    }
}

TEST(TargetRecord, SummaryCarriesWholeZeroTerminatedTextsAndZeroedReserves)
{
    target t;
    t.targetNumber = 0x1234;
    t.revision = 2;
    t.positionX = 600000.5;
    // Needs a double: a float has too few digits to keep the quarter at this size.
    t.positionY = -36000000.25;
    t.tag = 9;
    t.markedPing = 100;
    ASSERT_TRUE(t.AddLine(0, MakeLine({.ping = 100, .units = 2})));
    t.SetRemarks(std::string(127, 'a') + "overflow");
    t.SetFileName(std::string(600, 'p'));
    const Bytes m = t.SummaryMessage(3);
    ASSERT_EQ(m.size(), 696u);
    nerivade::SonarMessageHeader h;
    h.Read(m);
    EXPECT_EQ(h.messageType, 1263);
    EXPECT_EQ(h.protocolVersion, 13);
    EXPECT_EQ(h.clientLink, 31);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 240);
    EXPECT_EQ(h.channel, 0);
    // The header's sequence is the low byte of target number 0x1234; the argument 3 appears in the
    // payload as sequenceNumber.
    EXPECT_EQ(h.sequence, 0x34);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.payloadBytes, 680u);
    nerivade::TargetSummary s;
    ASSERT_TRUE(s.Read(std::span(m).subspan(16)));
    EXPECT_EQ(s.sequenceNumber, 3);
    EXPECT_EQ(s.targetNumber, 0x1234);
    EXPECT_EQ(s.revision, 2);
    EXPECT_EQ(s.x, 600000.5);
    EXPECT_EQ(s.y, -36000000.25);
    // Units come from the key line, so the summary depends on a stored line with the marked ping.
    EXPECT_EQ(s.units, 2);
    EXPECT_EQ(s.tag, 9);
    EXPECT_EQ(s.Remarks(), std::string(127, 'a'));
    EXPECT_EQ(s.FilePath(), std::string(511, 'p'));
    // Offsets count from the payload, which starts after the 16-byte header.
    for (std::size_t at : {12u, 13u, 14u, 15u, 34u, 36u, 37u, 38u, 39u})
        EXPECT_EQ(m[16 + at], 0) << at;
    // Last bytes of the two texts: remarks fill payload bytes 40 to 167 and the path 168 to 679.
    // Both inputs were too long, so these zeros show that cutting keeps the terminator.
    EXPECT_EQ(m[16 + 167], 0);
    EXPECT_EQ(m[16 + 679], 0);
}

} // namespace
} // namespace contactbook
