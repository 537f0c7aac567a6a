// The coverage store and file: arrival order across blocks, the round trip
// through a file, bad files read as far as they hold, unwritable places, and
// the names of new files.

#include "coveragemapper/CoverageStore.h"

#include "core/LittleEndian.h"
#include "coveragemapper/tests/CoverageTestSupport.h"
#include "platform/profile/WindowsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace coveragemapper {
namespace {

namespace fs = std::filesystem;
using test::MakeRecord;
using test::MakeTarget;

// Gives each test an empty folder of its own, named after the process and the test, so that runs
// side by side do not share files.
class CoverageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("coverage-files-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are used again, so a folder left by an earlier run may bear the same
        // name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Full owner rights come back first, since a folder without write permission would keep
        // its contents. The error code overloads keep a failed clean-up from throwing.
        fs::permissions(folder_, fs::perms::owner_all, ec);
        fs::remove_all(folder_, ec);
    }
    // Gives a path without the extension, as SetFileName expects; the store adds ".enl" itself,
    // while ReadCoverageFile takes the full name.
    std::string Base(const std::string& name) const { return (folder_ / name).string(); }
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a wrong
    // size in the caller's check.
    static std::vector<std::uint8_t> Bytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& p, const std::vector<std::uint8_t>& b)
    {
        // Opening truncates, so each write replaces the earlier contents, and the temporary stream
        // closes the file at the end of the statement.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                 static_cast<std::streamsize>(b.size()));
    }
    fs::path folder_;
};

TEST_F(CoverageFiles, RecordsAndTargetsRoundTripInArrivalOrderAcrossBlocks)
{
    CoverageStore store;
    TargetList list;
    store.SetFileName(Base("run"));
    // One more than a block holds, so that the last record has to open a second block.
    const int kRecords = 10001;
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(store.AddRecord(MakeRecord({.fishLon = static_cast<float>(i + 1), .fishLat = 1})), 0);
        // True for 0, 2500, 5000, 7500 and 10000, which makes five targets mixed in among the
        // records.
        if (i % 2500 == 0) {
            ASSERT_EQ(list.Add(MakeTarget(i, 1.0, 2.0), store), 0);
        }
    }
    EXPECT_EQ(store.Count(), static_cast<std::size_t>(kRecords));
    ASSERT_NE(store.FirstBlock().Next(), nullptr);  // record 10,001 went into a second block
    EXPECT_EQ(store.FirstBlock().Next()->Count(), 1u);
    store.CloseFile();
    const auto file = Bytes(Base("run") + ".enl");
    // An 8-byte header, then a 4-byte kind before each 100-byte record and each 680-byte target: 8
    // + 1,040,104 + 3,420 = 1,043,532 bytes.
    EXPECT_EQ(file.size(), 8u + kRecords * 104u + 5 * 684u);
    EXPECT_EQ(nerivade::LeRead32(file, 0), kCoverageFileMagic);
    // The target after record 2500 sits in the file right after it.
    EXPECT_EQ(nerivade::LeReadI32(file, 8 + 104 + 684 + 2500 * 104), kCoverageKindTarget);

    CoverageStore back;
    TargetList targets;
    ASSERT_EQ(ReadCoverageFile(Base("run") + ".enl", back, targets), 0);
    ASSERT_EQ(back.Count(), static_cast<std::size_t>(kRecords));
    // The longitudes were written as 1, 2, 3 and so on, so counting up checks the order across the
    // block boundary as well as the values. Whole numbers of this size are exact in a float.
    float expected = 1;
    back.ForEach([&](const CoverageFields& r) { EXPECT_EQ(r.fishLongitude, expected++); });
    ASSERT_EQ(targets.Count(), 5);
    EXPECT_EQ(targets.Head()->summary.targetNumber, 10000);  // newest first
    EXPECT_FALSE(back.FileOpen());  // reading writes nothing
}

// A survey day of two frequencies at 10 pings a second is kept whole, in the
// memory the README gives for it (55.4 MB); only past it do the oldest go.
TEST(CoverageBounds, ASurveyDayIsKeptWhole)
{
    // 1,728,000 records: two for each of 864,000 pings.
    constexpr std::size_t kDay = 24 * 3600 * 10 * 2;
    CoverageStore store;
    for (std::size_t i = 0; i < kDay; ++i)
        store.Append(MakeRecord({.fishLon = static_cast<float>(i / 2), .fishLat = 1,
                                 .subsystem = static_cast<std::uint16_t>(i % 2 == 0 ? 20 : 21)}));
    EXPECT_EQ(store.Count(), kDay);
    EXPECT_EQ(store.Dropped(), 0u);
    // The day needs 173 blocks of 10,000 records. The limit comes to 320,000 bytes a block, or 32
    // bytes a record, so the store cannot keep the 100-byte form in memory.
    EXPECT_LE(store.MemoryBytes(), 55'360'000u);
    std::size_t high = 0;
    store.ForEach([&](const CoverageFields& r) { high += r.subsystem == 21 ? 1 : 0; });
    EXPECT_EQ(high, kDay / 2);
}

// A flood of distinct records and targets: memory holds the newest within
// the bounds; a target sent again takes its earlier place.
TEST(CoverageBounds, AFloodKeepsTheNewestWithinTheBounds)
{
    CoverageStore store;
    // Three blocks and seven records over the limit, so that old records have to be dropped and
    // the last block is not left at a round number.
    const std::size_t flood = CoverageStore::kMaxRecords + 3 * CoverageBlock::kCapacity + 7;
    for (std::size_t i = 0; i < flood; ++i)
        store.Append(MakeRecord({.fishLon = static_cast<float>(i), .fishLat = 1}));
    EXPECT_LE(store.Count(), CoverageStore::kMaxRecords + CoverageBlock::kCapacity);
    // A record is either still held or counted as dropped; none goes missing without being
    // counted.
    EXPECT_EQ(store.Count() + store.Dropped(), flood);
    float first = -1, last = -1;
    std::size_t seen = 0;
    store.ForEach([&](const CoverageFields& r) {
        const float lon = r.fishLongitude;
        if (seen++ == 0)
            first = lon;
        last = lon;
    });
    EXPECT_EQ(seen, store.Count());
    EXPECT_EQ(last, static_cast<float>(flood - 1));
    // Longitudes count up from 0, so the first one kept equals the number dropped exactly when the
    // oldest went: with 10,000 dropped it would be 10000.
    EXPECT_EQ(first, static_cast<float>(store.Dropped()));

    TargetList list;
    const std::uint64_t before = list.Generation();
    for (int i = 0; i < static_cast<int>(TargetList::kMaxTargets) * 2; ++i)
        list.Push(MakeTarget(i, 1.0, 2.0));
    EXPECT_LE(static_cast<std::size_t>(list.Count()), TargetList::kMaxTargets);
    EXPECT_GT(list.Generation(), before);
    EXPECT_EQ(list.Head()->summary.targetNumber, static_cast<int>(TargetList::kMaxTargets) * 2 - 1);

    const int count = list.Count();
    // Bears the number of the newest target, which is at the head, but with another position and
    // revision.
    auto again = MakeTarget(static_cast<int>(TargetList::kMaxTargets) * 2 - 1, 5.0, 6.0);
    again->summary.revision = 3;
    const TargetNode* head = list.Head();
    // Push returns the node already in the list, at the same address, so pointers to it stay good.
    // The new contents move into it and the count does not change.
    EXPECT_EQ(list.Push(std::move(again)), head);
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.Head()->summary.revision, 3);
}

TEST_F(CoverageFiles, BadFilesGiveWhatTheyHold)
{
    std::vector<std::uint8_t> header(8);
    nerivade::LeWrite32(header, 0, kCoverageFileMagic);
    // The four zero bytes are the kind word of a record; a target has 1 there.
    auto record = [](float lon) {
        const auto r = MakeRecord({.fishLon = lon});
        // Four zero bytes, then the record.
        std::vector<std::uint8_t> b(4 + r.size(), 0);
        std::copy(r.begin(), r.end(), b.begin() + 4);
        return b;
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::vector<std::uint8_t> badMagic = header;
    badMagic[0] ^= 1;
    std::vector<std::uint8_t> secondWord = header;
    // The second header word is not checked: the reader still returns 0 and both records.
    secondWord[4] = 9;
    std::vector<std::uint8_t> unknownKind(4);
    // For a kind it does not know, the reader steps over these four bytes alone and takes the next
    // word as a kind, so it finds the record that follows.
    nerivade::LeWriteI32(unknownKind, 0, 77);
    auto target = MakeTarget(3, 1, 1);
    std::vector<std::uint8_t> targetRecord(4, 0);
    targetRecord[0] = 1;
    targetRecord.insert(targetRecord.end(), target->body.begin(), target->body.end());
    // Takes its bytes by value, so the whole versions remain usable in other rows. drop must not
    // exceed the size, or the subtraction would wrap.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t drop) {
        b.resize(b.size() - drop);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int result;
        std::size_t records;
        int targets;
    } cases[] = {
        {"header only", header, 0, 0, 0},
        {"short header", cut(header, 1), -1, 0, 0},
        {"empty", {}, -1, 0, 0},
        {"another magic", join({badMagic, record(1)}), -1, 0, 0},
        {"second word not 0", join({secondWord, record(1), record(2)}), 0, 2, 0},
        {"unknown kinds are skipped word by word", join({header, unknownKind, record(1), unknownKind, targetRecord}), 0, 1, 1},
        {"cut inside a record", join({header, record(1), cut(record(2), 1)}), 0, 1, 0},
        {"cut inside a target", join({header, record(1), cut(targetRecord, 300)}), 0, 1, 0},
        {"cut inside a kind", join({header, record(1), std::vector<std::uint8_t>{0, 0}}), 0, 1, 0},
    };
    // Without a full header and the right magic the result is -1. After that a cut-off end still
    // gives 0, and the whole entries before it are kept.
    for (const Case& c : cases) {
        const fs::path p = folder_ / "bad.enl";
        Write(p, c.bytes);
        CoverageStore store;
        TargetList list;
        EXPECT_EQ(ReadCoverageFile(p.string(), store, list), c.result) << c.what;
        EXPECT_EQ(store.Count(), c.records) << c.what;
        EXPECT_EQ(list.Count(), c.targets) << c.what;
    }
    CoverageStore store;
    TargetList list;
    EXPECT_EQ(ReadCoverageFile(Base("missing.enl"), store, list), -1);
}

TEST_F(CoverageFiles, UnwritablePlacesKeepRecordsInMemoryAndSayWhy)
{
    CoverageStore store;
    const auto r = MakeRecord({});
    // No name yet: memory only.
    EXPECT_EQ(store.AddRecord(r), -1);
    EXPECT_FALSE(store.WriteProblem().empty());
    // A folder that does not exist.
    store.SetFileName(Base("absent") + "\\run");
    EXPECT_EQ(store.AddRecord(r), -1);
    EXPECT_NE(store.WriteProblem().find("cannot create"), std::string::npos);
    // A file that is not a coverage file is never written into.
    Write(folder_ / "other.enl", {'n', 'o', 't', ' ', 'm', 'i', 'n', 'e', '!'});
    store.SetFileName(Base("other"));
    EXPECT_EQ(store.AddRecord(r), -1);
    EXPECT_NE(store.WriteProblem().find("not a coverage file"), std::string::npos);
    EXPECT_EQ(Bytes(folder_ / "other.enl").size(), 9u);
    // The three failed adds returned -1 for the file, yet each record was kept in memory.
    EXPECT_EQ(store.Count(), 3u);
    // Kinds other than 0 and 1 write nothing.
    EXPECT_EQ(store.WriteToFile(r, 5), 0);
    // A good name works again, and after a clear the same file is appended to.
    store.SetFileName(Base("good"));
    EXPECT_EQ(store.AddRecord(r), 0);
    EXPECT_TRUE(store.WriteProblem().empty());
    // Clear empties the memory but keeps the file name. The next record goes after the first under
    // the same header, which gives 8 + 2 * 104 = 216 bytes.
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.AddRecord(r), 0);
    store.CloseFile();
    EXPECT_EQ(Bytes(Base("good") + ".enl").size(), 8u + 2 * 104u);
}

TEST_F(CoverageFiles, AWindowsFormFolderFromTheSettingsIsWhereTheMappingPutsIt)
{
    const std::string savedRoot = platform::profile::DriveRoot();
    // Drive letters are looked up below this root, so d:\Survey becomes drives/D/Survey. The
    // setting is process-wide, hence the saved value put back at the end.
    platform::profile::SetDriveRoot(Base("drives"));
    // The folder has to exist beforehand, as the store reports "cannot create" for a missing one.
    fs::create_directories(folder_ / "drives" / "D" / "Survey");
    // The lower-case letter and the trailing backslash are deliberate: the file must still land in
    // folder D, with no doubled separator in its name.
    const std::string name = NewCoverageFileName("d:\\Survey\\", 1600000000);
    CoverageStore store;
    store.SetFileName(name);
    ASSERT_EQ(store.AddRecord(MakeRecord({.fishLon = 5, .fishLat = 1})), 0);
    store.CloseFile();
    EXPECT_TRUE(fs::exists(folder_ / "drives" / "D" / "Survey" / "20200913122640.enl")) << name;
    CoverageStore back;
    TargetList targets;
    EXPECT_EQ(ReadCoverageFile(name + ".enl", back, targets), 0);
    EXPECT_EQ(back.Count(), 1u);
    platform::profile::SetDriveRoot(savedRoot);
}

TEST(CoverageFileName, StampsTheUtcTimeAfterTheFolder)
{
    const std::int64_t t = 1600000000;  // 2020-09-13 12:26:40 UTC
    // In the last row, cutting 1 << 40 to 32 bits would leave 0 and the stamp 19700101000000. The
    // expected stamp is a day later, so it tells such a time apart from a real 0.
    struct Case {
        const char* folder;
        std::int64_t seconds;
        const char* name;
    } cases[] = {
        {"D:\\Survey", t, "D:\\Survey\\20200913122640"},
        {" ", t, "20200913122640"},  // the default folder: the working folder
        {"", t, "20200913122640"},
        {"data", 0, "data\\19700101000000"},
        {"data", 1LL << 40, "data\\19700102000000"},  // beyond 32-bit seconds
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewCoverageFileName(c.folder, c.seconds), c.name) << c.folder << " " << c.seconds;
}

} // namespace
} // namespace coveragemapper
