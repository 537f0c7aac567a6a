/*
 * Exercises the profile functions on real files: each test writes a file in a temporary folder,
 * calls the functions, and compares both what they return and the bytes left on disk. Checking
 * both sides matters because a read may be served from a parsed copy or from writes still held
 * back. The application profile, the drive root, the current directory and the list of refused
 * writes belong to the whole process, so tests that change the first three put them back, or empty
 * the profile, and tests of refusals look only past a mark they took.
 */
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace platform::profile {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WithCrlf;
using testing::WriteText;

namespace fs = std::filesystem;

// One file with the awkward cases together: a key before any section, quotes that match and that
// do not, a comment line that looks like a key, a line without '=', and a second [general] whose
// keys must stay hidden behind the first.
const std::string kSample =
    "; settings written by hand\n"
    "orphan=1\n"
    "[General]\n"
    "Name = Sonar One  \t\n"
    "quoted=\"  padded  \"\n"
    "single='x'\n"
    "half=\"abc\n"
    "inner=a\"b\"c\n"
    "empty=\n"
    "blank=   \n"
    "comment=5 ; kept\n"
    ";hidden=1\n"
    "no equals sign\n"
    "\n"
    "[ Spaced Section ]\n"
    "a=1\n"
    "[general]\n"
    "Name=second\n"
    "later=2\n";

TEST(Profile, ReadsWithWindowsRulesFromLfAndCrlfFiles)
{
    const struct {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"General", "Name", "Sonar One"},
        {"GENERAL", "name", "Sonar One"},            // names match without case
        {"General", "quoted", "  padded  "},         // one pair of quotes removed, inside kept
        {"General", "single", "x"},
        {"General", "half", "\"abc"},                // unmatched quote stays
        {"General", "inner", "a\"b\"c"},
        {"General", "empty", ""},                    // empty is not missing
        {"General", "blank", ""},
        {"General", "comment", "5 ; kept"},          // no comments inside values
        {"General", ";hidden", "dflt"},
        {"General", "no equals sign", "dflt"},
        {"Spaced Section", "a", "1"},
        {" spaced section ", " A ", "1"},
        {"General", "later", "dflt"},                // the first section of a name wins
        {"", "orphan", "dflt"},                      // lines before any section belong to none
        {"Missing", "Name", "dflt"},
        {"General", "Missing", "dflt"},
    };
    TempFolder dir;
    // The same text runs with both line endings; a carriage return left on a value would make the
    // CRLF round fail.
    for (const bool crlf : {false, true}) {
        const std::string file = dir / (crlf ? "crlf.ini" : "lf.ini");
        WriteText(file, crlf ? WithCrlf(kSample) : kSample);
        for (const auto& c : cases) {
            // The default is passed with two trailing blanks and expected without them, so each
            // "dflt" row also checks that trimming.
            EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt  ", file), c.expected)
                << (crlf ? "CRLF " : "LF ") << "[" << c.section << "] " << c.key;
        }
        // [general] adds no second name, since it differs from the first only in case, and the
        // padding inside "[ Spaced Section ]" is gone.
        EXPECT_EQ(GetPrivateProfileSectionNames(file),
                  (std::vector<std::string>{"General", "Spaced Section"}));
        // The names keep the file's spelling and order. The ";hidden" line and the one without '='
        // are not keys, and "later" is missing because it stands in the second [general].
        EXPECT_EQ(GetPrivateProfileKeyNames("general", file),
                  (std::vector<std::string>{"Name", "quoted", "single", "half", "inner", "empty", "blank",
                                            "comment"}));
        // Entries carry values under the same rules as single reads, so the quotes are removed
        // here too; the count of 8 matches the key names above.
        const auto entries = GetPrivateProfileSection("General", file);
        ASSERT_EQ(entries.size(), 8u);
        EXPECT_EQ(entries[1].key, "quoted");
        EXPECT_EQ(entries[1].value, "  padded  ");
    }
    EXPECT_EQ(GetPrivateProfileString("General", "Name", "none", dir / "absent.ini"), "none");
    // A folder given as the file is unreadable rather than missing, and still yields the default.
    EXPECT_EQ(GetPrivateProfileString("General", "Name", "none", dir.Path().string()), "none");
    EXPECT_TRUE(GetPrivateProfileSectionNames(dir / "absent.ini").empty());
}

TEST(Profile, WritesInPlaceAndKeepTheRestOfTheFile)
{
    const std::string before =
        "; operator notes\n"
        "[Link]\n"
        "Host=10.0.0.1 ; deck unit\n"
        "; port below\n"
        "Port=5000\n"
        "\n"
        "; display section\n"
        "[Display]\n"
        "Gain=3\n";
    // Setting Host replaces the whole value, so "; deck unit" goes with it, as it was part of the
    // value and no comment. Timeout lands after the last key and before the blank line, which
    // keeps the gap and the comment with [Display]. A new section goes to the end.
    const std::string after =
        "; operator notes\n"
        "[Link]\n"
        "Host=192.168.1.5\n"
        "; port below\n"
        "Port=5000\n"
        "Timeout=30\n"
        "\n"
        "; display section\n"
        "[Display]\n"
        "Gain=3\n"
        "[New]\n"
        "Key=\"quoted\"\n";
    TempFolder dir;
    for (const bool crlf : {false, true}) {
        const std::string file = dir / "edit.ini";
        // The CRLF round expects CRLF in the added lines as well, so a write has to follow the
        // line ending the file already uses.
        WriteText(file, crlf ? WithCrlf(before) : before);
        EXPECT_TRUE(WritePrivateProfileString("link", "HOST", "192.168.1.5", file)); // spelling kept
        EXPECT_TRUE(WritePrivateProfileString("Link", "Timeout", "30", file));
        EXPECT_TRUE(WritePrivateProfileString("New", "Key", "\"quoted\"", file));
        EXPECT_EQ(ReadText(file), crlf ? WithCrlf(after) : after);
        // The quotes were stored as given and are removed on reading, so a quoted value does not
        // come back as it was written.
        EXPECT_EQ(GetPrivateProfileString("New", "key", "", file), "quoted");
    }
}

TEST(Profile, WriteCreatesTheFileAndKeepsLongValues)
{
    TempFolder dir;
    const std::string file = dir / "new.ini";
    // 5000 characters make sure that no fixed line buffer cuts the value on the way out or back
    // in.
    const std::string longValue(5000, 'v');
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", file));
    // A file made from nothing starts with the section header, without a blank line before it, and
    // uses plain LF.
    EXPECT_EQ(ReadText(file), "[S]\nk=v\n");
    EXPECT_TRUE(WritePrivateProfileString("S", "long", longValue, file));
    EXPECT_EQ(GetPrivateProfileString("S", "long", "", file), longValue);
}

TEST(Profile, DeletesKeysAndSections)
{
    TempFolder dir;
    const std::string file = dir / "del.ini";
    // [A] and [a] are the same section to a lookup, so this file holds it twice, with x in both.
    WriteText(file, "[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nx=4\n");
    EXPECT_TRUE(DeletePrivateProfileKey("A", "X", file));
    // The key goes from both sections, not just from the first that reads would use; the emptied
    // [a] keeps its header.
    EXPECT_EQ(ReadText(file), "[A]\ny=2\n[B]\nz=3\n[a]\n");
    // Both sections of the name must go. If just the first went, the later one would become the
    // first and its keys would show up in reads.
    EXPECT_TRUE(DeletePrivateProfileSection("a", file));
    EXPECT_EQ(ReadText(file), "[B]\nz=3\n");
    // Deleting what is not there succeeds and neither creates nor touches a file.
    EXPECT_TRUE(DeletePrivateProfileKey("B", "none", file));
    // Success here means that the section is absent afterwards, not that something was removed.
    EXPECT_TRUE(DeletePrivateProfileSection("none", file));
    EXPECT_EQ(ReadText(file), "[B]\nz=3\n");
    EXPECT_TRUE(DeletePrivateProfileKey("B", "z", dir / "absent.ini"));
    EXPECT_FALSE(fs::exists(dir / "absent.ini"));
}

TEST(Profile, WholeSectionWriteReplacesItsKeys)
{
    TempFolder dir;
    const std::string file = dir / "sec.ini";
    WriteText(file, "[A]\nold=1\n; gone with the keys\nold2=2\n\n[B]\nb=1\n");
    EXPECT_TRUE(WritePrivateProfileSection("a", {{"n1", "x"}, {"n2", "y"}}, file));
    // The header keeps its spelling although the call says "a". Comments between the old keys go
    // with them, while the blank line before [B] stays.
    EXPECT_EQ(ReadText(file), "[A]\nn1=x\nn2=y\n\n[B]\nb=1\n");
    // An empty list still makes the section when it is missing, which the names read next confirm.
    EXPECT_TRUE(WritePrivateProfileSection("C", {}, file));
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Profile, RawSectionReadKeepsLinesWithoutEquals)
{
    TempFolder dir;
    const std::string file = dir / "raw.ini";
    // Blanks at both ends of a line are trimmed, comment and blank lines are skipped, and blanks
    // inside stay. With a budget of 12, "3" costs 1 + 1 and "-1.5 0.25" costs 9 + 1, which fills
    // it exactly, so "key = v" is left out.
    WriteText(file, "[Table0]\n 3 \n; note\n\n-1.5 0.25\nkey = v\n[Other]\nx=1\n");
    EXPECT_EQ(GetPrivateProfileSectionLines("table0", file, 99999),
              (std::vector<std::string>{"3", "-1.5 0.25", "key = v"}));
    // The character budget counts one separator per line.
    EXPECT_EQ(GetPrivateProfileSectionLines("Table0", file, 12), (std::vector<std::string>{"3", "-1.5 0.25"}));
    EXPECT_TRUE(GetPrivateProfileSectionLines("Missing", file, 99999).empty());
}

TEST(Profile, RefusedWritesReturnFalseAndLeaveFilesAlone)
{
    TempFolder dir;
    const std::string original = "[S]\nk=1\n";
    const std::string readOnly = dir / "readonly.ini";
    WriteText(readOnly, original);
    // This takes the owner's write permission away, which is what marks a file read-only for the
    // profile functions.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const std::string plain = dir / "plain.ini";
    WriteText(plain, original);
    // A regular file standing where a path needs a folder, for the "afile/sub.ini" row.
    WriteText(dir / "afile", "x");

    // The first five rows are refused because of the file, the others because of the text. "[k"
    // would read back as a section header, and the value with a line break would add a section
    // [Injected] to the file.
    const struct {
        std::string file;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {readOnly, "S", "k", "2"},
        {dir / "missing/folder.ini", "S", "k", "2"},
        {dir / "afile/sub.ini", "S", "k", "2"},
        {dir.Path().string(), "S", "k", "2"},  // a folder, not a file
        {"", "S", "k", "2"},                   // no profile named
        {plain, "S]", "k", "2"},
        {plain, "S", "k=x", "2"},
        {plain, "S", "[k", "2"},
        {plain, "S", "", "2"},
        {plain, "S", "k", "2\n[Injected]\nx=1"},
        {plain, "S\n", "k", "2"},
    };
    // All rows run before the files are compared, so a single row that got through would show in
    // the checks below.
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, c.file))
            << c.file << " [" << c.section << "] " << c.key;
    }
    // Deleting a key that exists needs a write, so the read-only mark refuses it as well.
    EXPECT_FALSE(DeletePrivateProfileKey("S", "k", readOnly));
    // One bad key in the list refuses the whole section write; k=1 must still be there afterwards.
    EXPECT_FALSE(WritePrivateProfileSection("S", {{"a=", "1"}}, plain));
    EXPECT_EQ(ReadText(readOnly), original);
    EXPECT_EQ(ReadText(plain), original);
    // A refused write must not leave the folder it lacked behind.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // Read-only stops writes alone; reading goes on as usual.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", readOnly), "1");
}

// What the file system refused is kept for the program to tell: each file
// once with its reason, not a value no file can hold, and no longer once
// the file was written; a file size limit stands for a full disk.
TEST(Profile, RefusalsAreKeptForTheOperatorUntilTheFileIsWritten)
{
    TempFolder dir;
    const std::string readOnly = dir / "readonly.ini";
    WriteText(readOnly, "[S]\nk=1\n");
    fs::permissions(readOnly, fs::perms::owner_read);
    const std::string folder = dir / "folder.ini";
    fs::create_directories(folder);
    const std::string plain = dir / "plain.ini";
    const std::string big = dir / "big.ini";
    // Taken before the first refusal, so that the list read later holds just what this test
    // caused.
    const std::uint64_t mark = RefusalMark();
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", readOnly));
    // A second refusal of the same file with another key; it must update the file's one entry, not
    // add another.
    EXPECT_FALSE(WritePrivateProfileString("S", "j", "3", readOnly));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", folder));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", dir / "missing/x.ini"));
    // A bad key and an empty file name are refused as well, but not by the file system, so neither
    // may appear in the list.
    EXPECT_FALSE(WritePrivateProfileString("S", "k=", "2", plain));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", ""));
    {
        // Going past the size limit raises SIGXFSZ, whose default action ends the process.
        // Ignored, it lets the write fail with an error that the code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t was = limit.rlim_cur;
        // The new file needs 115 bytes: 10 for "[Section]" and its line end, 4 for "key=", 100 for
        // the value and 1 for the last line end. A limit of 16 therefore stops it part way.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_FALSE(WritePrivateProfileString("Section", "key", std::string(100, 'v'), big));
        // The limit covers every file the process writes, so it is lifted before anything else is
        // done.
        limit.rlim_cur = was;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Keyed by file name, so that emplace fails when a file is listed twice.
    std::map<std::string, std::string> refused;
    for (const RefusedWrite& r : RefusedWritesSince(mark))
        EXPECT_TRUE(refused.emplace(r.file, r.reason).second) << r.file << " twice";
    // The read-only file, the folder, the missing folder and the file past the limit. This comes
    // before the lookups below, because operator[] would add an empty entry for an absent name.
    EXPECT_EQ(refused.size(), 4u);
    EXPECT_EQ(refused[readOnly], "the file is read-only");
    EXPECT_EQ(refused[folder], "a folder is in its place");
    EXPECT_EQ(refused[dir / "missing/x.ini"], "its folder does not exist");
    // Looks for the system's own error text inside the reason, leaving the words around it free.
    EXPECT_NE(refused[big].find("File too large"), std::string::npos) << refused[big];
    // The failed write stopped in the middle, yet no partial file may stand under the real name.
    EXPECT_FALSE(fs::exists(big));
    // A mark taken now lies after every refusal so far, so nothing counts as newer than it.
    EXPECT_TRUE(RefusedWritesSince(RefusalMark()).empty());

    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    // A write that succeeds drops the file's entry, even for a mark older than the refusal.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", readOnly));
    for (const RefusedWrite& r : RefusedWritesSince(mark))
        EXPECT_NE(r.file, readOnly);

    // At start: what cannot be read says why; a missing file reads as empty.
    EXPECT_EQ(UnreadableReason(folder), "a folder is in its place");
    // Its earlier refusals concerned writing, so they must not make the file count as unreadable.
    EXPECT_EQ(UnreadableReason(readOnly), "");
    EXPECT_EQ(UnreadableReason(dir / "none.ini"), "");
}

// A save of many keys writes its file once: held back while the object
// lives, read back meanwhile, written whole as it goes; the file keeps its mode.
TEST(Profile, HeldWritesReachTheFileOnceAsTheyEnd)
{
    TempFolder dir;
    const std::string kept = dir / "kept.ini";
    WriteText(kept, "; comment\n[S]\nk=1\n");
    // Owner access alone, so that a replacement made with the usual default mode would show in the
    // check at the end.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    const std::string made = dir / "made.ini";
    {
        // The block sets the lifetime: the files are written when this object goes at its closing
        // brace.
        const HeldWrites held;
        for (int i = 0; i < 200; ++i)
            EXPECT_TRUE(WritePrivateProfileString("S", "key" + std::to_string(i), std::to_string(i), kept));
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", kept));
        EXPECT_TRUE(WritePrivateProfileString("N", "a", "b", made));
        // Read straight from disk, past the profile functions: no held write has arrived, and a
        // file that is to be made does not exist yet.
        EXPECT_EQ(ReadText(kept), "; comment\n[S]\nk=1\n");
        EXPECT_FALSE(fs::exists(made));
        // The same files through the profile functions already show the pending values.
        EXPECT_EQ(GetPrivateProfileString("S", "key150", "", kept), "150");
        EXPECT_EQ(GetPrivateProfileString("N", "a", "", made), "b");
    }
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", kept), "2");
    EXPECT_EQ(GetPrivateProfileString("S", "key199", "", kept), "199");
    // Finding the text at position 0 checks the start alone: the comment is kept and k is changed
    // in its place, ahead of the 200 added keys.
    EXPECT_EQ(ReadText(kept).rfind("; comment\n[S]\nk=2\n", 0), 0u);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(GetPrivateProfileString("N", "a", "", made), "b");

    // The writing itself refused (a full disk): told as the file is written.
    const std::uint64_t mark = RefusalMark();
    // As in the test above, the signal must be ignored for the write to return an error instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit on file size while it lives and puts the former value back as it goes,
    // so the order of declarations decides whether the held write meets the limit.
    struct FileSizeLimit {
        rlim_t was = 0;
        explicit FileSizeLimit(rlim_t bytes)
        {
            rlimit l{};
            ::getrlimit(RLIMIT_FSIZE, &l);
            was = l.rlim_cur;
            l.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        ~FileSizeLimit()
        {
            rlimit l{};
            ::getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = was;
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
    };
    {
        // Locals are destroyed in reverse order, so the limit outlives the held writes and is
        // still in force when they reach the disk. Declared the other way round, the write would
        // succeed.
        const FileSizeLimit full(64);  // goes after the writes are let go
        const HeldWrites held;
        // This returns true although the value can never fit into 64 bytes, because the size is
        // not met until the file is written.
        EXPECT_TRUE(WritePrivateProfileString("S", "long", std::string(500, 'x'), kept));
        {
            // Ends at once while the outer object still lives. If its end wrote the file, the
            // limit would refuse it and the next check would find an entry.
            const HeldWrites inner;
        }
        EXPECT_TRUE(RefusedWritesSince(mark).empty());  // still held by the outer one
    }
    const std::vector<RefusedWrite> refused = RefusedWritesSince(mark);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.front().file, kept);
    // After the failed write the pending value is dropped, so reads agree with the disk again.
    EXPECT_EQ(GetPrivateProfileString("S", "long", "none", kept), "none");  // the file as it is
}

TEST(Profile, ReplacesTheFileWholeKeepingModeAndLinks)
{
    TempFolder dir;
    const std::string target = dir / "target.ini";
    const std::string link = dir / "link.ini";
    WriteText(target, "[S]\nk=1\n");
    // Group read is set as well, so the mode differs both from owner-only access and from a common
    // default such as 0644.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);

    // Writing goes through the link to its target. A rename onto the link's own name would replace
    // the link by a regular file and leave the target with k=1.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), "[S]\nk=2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing of the temporary file is left beside it.
    std::vector<std::string> names;
    // Lists the whole folder, so a leftover temporary file shows up whatever its name is.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.ini", "target.ini"}));
}

TEST(Profile, ConcurrentWritersAndReadersOfOneFileLoseNothing)
{
    TempFolder dir;
    const std::string file = dir / "shared.ini";
    constexpr int kWriters = 4;
    constexpr int kKeys = 40;
    std::atomic<bool> writing{true};
    std::atomic<int> tornReads{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer has its own section but all share the file. Every write reads, changes and
        // replaces the whole file, so two that overlapped would lose one's key.
        writers.emplace_back([&, w] {
            for (int k = 0; k < kKeys; ++k) {
                WritePrivateProfileString("W" + std::to_string(w), "k" + std::to_string(k), std::to_string(k),
                                          file);
            }
        });
    }
    std::thread reader([&] {
        // Writer 0's keys appear in order, so once a key is there every
        // earlier one must be too.
        while (writing) {
            const auto keys = GetPrivateProfileKeyNames("W0", file);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // New keys go to the end of their section, so position i must hold "k" + i; a gap
                // or another order means that a read saw a file in an impossible state.
                if (keys[i] != "k" + std::to_string(i)) {
                    ++tornReads;
                }
            }
        }
    });
    for (auto& t : writers) {
        t.join();
    }
    // Cleared after the writers are joined, so the reader runs beside them for as long as they
    // write.
    writing = false;
    reader.join();
    EXPECT_EQ(tornReads, 0);
    for (int w = 0; w < kWriters; ++w) {
        // The results of the single writes are not checked in the threads; a refused or lost one
        // shows here as fewer than 40 keys.
        EXPECT_EQ(GetPrivateProfileKeyNames("W" + std::to_string(w), file).size(), std::size_t{kKeys});
    }
}

// A file is parsed once and then read key by key; every read still returns
// what the file holds at that moment, however it was changed in between,
// whether it was written just now or long enough ago that its stamp alone
// is trusted.
TEST(Profile, EveryReadSeesTheFileAsItIsOnDisk)
{
    // A way of changing the file and the value of k expected after it, where "none" means that the
    // key is gone. The function is a plain pointer, which works because the lambdas capture
    // nothing.
    struct Change {
        const char* name;
        void (*apply)(const std::string& file);
        const char* expected;
    };
    const Change changes[] = {
        {"rewritten in place, same size", [](const std::string& f) { WriteText(f, "[S]\nk=2\n"); }, "2"},
        {"rewritten in place, same size and time",
         [](const std::string& f) {
             // Putting the old time back leaves size and modification time as they were, so a
             // check of those two alone would return the stale 1.
             const auto time = fs::last_write_time(f);
             WriteText(f, "[S]\nk=2\n");
             fs::last_write_time(f, time); // only the inode change time tells
         },
         "2"},
        {"replaced by another file",
         [](const std::string& f) {
             // The rename brings in another inode under the same name, with the same size as
             // before.
             WriteText(f + ".new", "[S]\nk=3\n");
             fs::rename(f + ".new", f);
         },
         "3"},
        {"emptied", [](const std::string& f) { WriteText(f, ""); }, "none"},
        {"removed", [](const std::string& f) { fs::remove(f); }, "none"},
        {"written through the profile", [](const std::string& f) { WritePrivateProfileString("S", "k", "4", f); },
         "4"},
    };
    TempFolder dir;
    auto run = [&](const std::string& age) {
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            const Change& c = changes[i];
            SCOPED_TRACE(age + ", " + c.name);
            const std::string file = dir / (age + std::to_string(i) + ".ini");
            // Reading several times first makes sure that a copy kept from an earlier read is in
            // use when the file changes.
            for (int read = 0; read < 3; ++read) {
                EXPECT_EQ(GetPrivateProfileString("S", "k", "none", file), "1");
            }
            c.apply(file);
            EXPECT_EQ(GetPrivateProfileString("S", "k", "none", file), c.expected);
            // The second read, in other case, checks that the state kept after the change is right
            // too, not just the first answer.
            EXPECT_EQ(GetPrivateProfileString("s", "K", "none", file), c.expected);
        }
    };
    // Both sets of files are made here, but just the "new" one is changed right away. The "old"
    // one is left to age and runs after the wait.
    for (const std::string age : {"new", "old"}) {
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            WriteText(dir / (age + std::to_string(i) + ".ini"), "[S]\nk=1\n");
        }
        if (age == "new") {
            run(age);
        }
    }
    // File times are coarse: a stamp is trusted once the file's last change is
    // a little while back.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    // These files are read for the first time now, when their last change is over two seconds
    // back, so the path that relies on the stamp is the one tested.
    run("old");
}

// Many keys in many sections of one large file: every read finds its own
// value, the first section and key of a name win, and edits show at once.
TEST(Profile, LargeFilesReadKeyByKey)
{
    TempFolder dir;
    const std::string file = dir / "large.ini";
    std::string text;
    for (int s = 0; s < 200; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 50; ++k) {
            // The value names its place: section 7, key 1 holds 7001, so a read that hits the
            // wrong section or key gives a recognisable number.
            text += "Key" + std::to_string(k) + " = " + std::to_string(s * 1000 + k) + "\n";
        }
    }
    // Repeats two sections in other case or with another key spelling; were the later ones to win,
    // the reads of 7001 and 8002 below would give these texts.
    text += "[section7]\nKey1=later section\n[Section8]\nkey2=later key\n";
    WriteText(file, text);
    // Steps of 13 and 7 sample 16 sections with 8 keys each, from the first section and key to
    // nearly the last.
    for (int s = 0; s < 200; s += 13) {
        for (int k = 0; k < 50; k += 7) {
            ASSERT_EQ(GetPrivateProfileString("Section" + std::to_string(s), "KEY" + std::to_string(k), "", file),
                      std::to_string(s * 1000 + k));
        }
    }
    EXPECT_EQ(GetPrivateProfileString("Section7", "Key1", "", file), "7001");
    EXPECT_EQ(GetPrivateProfileString("Section8", "Key2", "", file), "8002");
    EXPECT_EQ(GetPrivateProfileString("Section8", "Key50", "none", file), "none");
    // Change, add and delete in one section after many reads: a lookup kept from before would
    // still find the old places.
    EXPECT_TRUE(WritePrivateProfileString("Section9", "Key3", "changed", file));
    EXPECT_TRUE(WritePrivateProfileString("Section9", "Key50", "added", file));
    EXPECT_TRUE(DeletePrivateProfileKey("Section9", "Key4", file));
    EXPECT_EQ(GetPrivateProfileString("Section9", "Key3", "", file), "changed");
    EXPECT_EQ(GetPrivateProfileString("Section9", "Key50", "", file), "added");
    EXPECT_EQ(GetPrivateProfileString("Section9", "Key4", "gone", file), "gone");
    // Key5 stood right after the deleted key, so it would be the first to be misread if positions
    // were not brought up to date.
    EXPECT_EQ(GetPrivateProfileString("Section9", "Key5", "", file), "9005");
}

TEST(Profile, ApplicationProfileSwitchesTheFileOfProfileReadsAndWrites)
{
    TempFolder dir;
    const std::string first = dir / "first.ini";
    const std::string second = dir / "second.ini";
    SetApplicationProfile(first);
    EXPECT_EQ(ApplicationProfile(), first);
    EXPECT_TRUE(WriteProfileString("S", "k", "one"));
    SetApplicationProfile(second);
    // The second file does not exist yet, so nothing from the first may shine through.
    EXPECT_EQ(GetProfileString("S", "k", "none"), "none");
    EXPECT_TRUE(WriteProfileString("S", "k", "two"));
    // Reading the first file by name shows that the later write did not reach it.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", first), "one");
    EXPECT_EQ(GetProfileString("S", "k", ""), "two");
    // Naming no file also leaves the process without an application profile for the tests that
    // follow.
    SetApplicationProfile("");
    EXPECT_EQ(GetProfileString("S", "k", "none"), "none");
    EXPECT_FALSE(WriteProfileString("S", "k", "lost"));
}

TEST(Profile, MapsWindowsPaths)
{
    TempFolder dir;
    const std::string saved = DriveRoot();
    const std::string root = (dir.Path() / "drives").string();
    // The root is given with a trailing slash and the expected names have a single one, so the
    // setter has to drop it.
    SetDriveRoot(root + "/");
    // "C:capimg" has no separator after the drive and is still taken from the drive's root. The
    // two ".." in the D: row stop at the drive, giving "/D/etc/x.ini" under the root. A trailing
    // separator is kept below a drive, but "C:\" gives the bare drive folder.
    const struct {
        const char* windows;
        std::string native;
    } cases[] = {
        // relative forms stay relative
        {".\\temp.ini", "./temp.ini"},
        {"..\\x\\y.ini", "../x/y.ini"},
        {".\\filters\\comp.dat", "./filters/comp.dat"},
        {"QuorvaneNerivade.ini", "QuorvaneNerivade.ini"},
        // drive letters, either case, with or without a separator after them
        {"C:\\Windows\\QuorvaneNerivade.ini", root + "/C/Windows/QuorvaneNerivade.ini"},
        {"c:\\Windows\\a.INI", root + "/C/Windows/a.INI"},
        {"C:", root + "/C"},
        {"d:", root + "/D"},
        {"C:\\", root + "/C"},
        {"C:capimg", root + "/C/capimg"},
        {"D:\\..\\..\\etc\\x.ini", root + "/D/etc/x.ini"},
        // mixed and doubled separators, trailing separators
        {"C:/capimg\\day1/a.jpg", root + "/C/capimg/day1/a.jpg"},
        {"C:\\\\capimg\\\\a.jpg", root + "/C/capimg/a.jpg"},
        {"C:\\capimg\\", root + "/C/capimg/"},
        {".\\filters/", "./filters/"},
        {"..\\data\\", "../data/"},
        // the current drive and network names
        {"\\Windows\\x.ini", root + "/C/Windows/x.ini"},
        {"\\\\server\\share\\a.ini", root + "/UNC/server/share/a.ini"},
        // native names are kept
        {"/tmp/native.ini", "/tmp/native.ini"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativePath(c.windows), c.native) << c.windows;
    }
    // A drive always exists: its folder is made, nothing below it.
    EXPECT_TRUE(fs::is_directory(root + "/C"));
    EXPECT_TRUE(fs::is_directory(root + "/D"));
    EXPECT_FALSE(fs::exists(root + "/C/capimg"));
    // Just the one-letter drive folders are made by mapping; a network name creates nothing.
    EXPECT_FALSE(fs::exists(root + "/UNC"));
    SetDriveRoot(saved);
}

TEST(Profile, DriveAndRelativePathsReachRealFiles)
{
    TempFolder dir;
    const std::string savedRoot = DriveRoot();
    const fs::path savedCwd = fs::current_path();
    SetDriveRoot((dir.Path() / "drives").string());
    // Relative names resolve against the current directory, so it is moved into the test's own
    // folder for the ".\" names.
    fs::current_path(dir.Path());

    // The drive's folders are made on first write; elsewhere a missing folder refuses.
    EXPECT_TRUE(WritePrivateProfileString("QuorvaneNerivade", "BaseFolder", ".", "C:\\Windows\\QuorvaneNerivade.ini"));
    EXPECT_EQ(ReadText(dir / "drives/C/Windows/QuorvaneNerivade.ini"), "[QuorvaneNerivade]\nBaseFolder=.\n");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", ".\\temp.ini"));
    // Read back by its full name, which proves that ".\temp.ini" landed in the current directory.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", dir / "temp.ini"), "v");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ".\\nofolder\\temp.ini"));

    // Both settings hold for the whole process, and later tests would otherwise work in this
    // test's folder.
    fs::current_path(savedCwd);
    SetDriveRoot(savedRoot);
}

} // namespace
} // namespace platform::profile
