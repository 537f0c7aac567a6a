/*
 * Checks the system type table, the channel setups, and how the type number and the base folder
 * are read from files. The table tests look rows up by number. The file tests write small files
 * into a folder of their own and compare the outcome, the value and the path reported. The base
 * folder test also changes the current folder and the drive root, which belong to the whole
 * process, and puts both back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/app/SystemTypes.h"
#include "platform/profile/WindowsPath.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;

// Owns a folder on disk for the life of the object and deletes it with its contents at the end.
// The process id keeps parallel test runs apart, and the counter keeps apart several folders
// within one run.
class TempFolder {
public:
    TempFolder()
    {
        path_ = fs::temp_directory_path() / ("nerivade-app-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string Path() const { return path_.string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk when Write
    // returns.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }

private:
    fs::path path_;
    static inline int count_ = 0;
};

TEST(SystemTypes, TableRowsFollowTheirActions)
{
    struct Case { int type; SystemTypeAction action; int frame; const char* current; char channels; };
    const Case cases[] = {
        {0, SystemTypeAction::Runs, 179, "NerivadeLastUsed.Qnf", 'A'},
        {2, SystemTypeAction::Discontinued, 0, "", 'A'},
        {5, SystemTypeAction::Unimplemented, 0, "", 'A'},
        {8, SystemTypeAction::Illegal, 0, "", 'A'},
        {4, SystemTypeAction::Runs, 170, "NerivadeLastVorn.Qnf", 'A'},
        {17, SystemTypeAction::Runs, 316, "NerivadeLastLask.Qnf", 'B'},
        {29, SystemTypeAction::Runs, 379, "NerivadeLastOMBU.Qnf", 'C'},
        {48, SystemTypeAction::Runs, 1671, "NerivadeLastDFSB.Qnf", 'D'},
        {51, SystemTypeAction::Runs, 406, "NerivadeLastRulmEMBH.Qnf", 'C'},
    };
    for (const Case& c : cases) {
        const SystemTypeInfo& row = SystemTypeLookup(c.type);
        EXPECT_EQ(row.action, c.action) << c.type;
        EXPECT_EQ(row.frameResource, c.frame) << c.type;
        EXPECT_EQ(row.currentFile, c.current) << c.type;
        EXPECT_EQ(row.channels, c.channels) << c.type;
    }
    EXPECT_EQ(SystemTypeLookup(11).runsAs, 15);
    for (int t : {31, 35, 36})
        EXPECT_EQ(SystemTypeLookup(t).runsAs, 0);
    // Every running type has its titles, files and frame.
    for (int t = 0; t < kSystemTypeCount; ++t) {
        const SystemTypeInfo& row = SystemTypeLookup(t);
        if (row.action != SystemTypeAction::Runs)
            continue;
        EXPECT_FALSE(row.checkTitles.empty()) << t;
        EXPECT_FALSE(row.windowTitle.empty()) << t;
        EXPECT_NE(row.frameResource, 0) << t;
        // rfind with start position 0 can match at the front alone, which makes this a prefix
        // test.
        EXPECT_EQ(row.factoryFile.rfind("NerivadeDefaults", 0), 0u) << t;
    }
    EXPECT_EQ(SystemTypeLookup(1).checkTitles, SystemTypeLookup(10).checkTitles);
    EXPECT_EQ(SystemTypeLookup(4).windowTitle, "Quorvane  Nerivade - Vorn-C  Dual Frequency Side-Scan");
    EXPECT_EQ(SystemTypeLookup(26).checkTitles.front(), "Quorvane  Nerivade - Turv      ");
    EXPECT_FALSE(SystemTypeLookup(27).portDriver);
    // A number beyond the table falls back to row 0 instead of indexing past the end.
    EXPECT_EQ(SystemTypeLookup(99).type, 0);
}

TEST(SystemTypes, BathymetricGroupsDiffer)
{
    // The two groups overlap without being equal: 27, 33, 41 and 46 are in both, 50 and 51 just in
    // the first, 52 and 53 just in the second.
    for (int t : {27, 33, 41, 46, 50, 51})
        EXPECT_TRUE(SystemTypeHasBathymetricModules(t)) << t;
    for (int t : {52, 53, 4, 0})
        EXPECT_FALSE(SystemTypeHasBathymetricModules(t)) << t;
    for (int t : {27, 33, 41, 46, 52, 53})
        EXPECT_TRUE(SystemTypeIsPlacementGroup(t)) << t;
    for (int t : {50, 51, 4})
        EXPECT_FALSE(SystemTypeIsPlacementGroup(t)) << t;
}

TEST(SystemTypes, ChannelSetups)
{
    auto a = SystemTypeChannelSetup('A');
    // In setup A, entry 2 joins channels 2 and 3. A channel of -1, as in entry 0, marks an entry
    // without a channel.
    EXPECT_EQ(a[2].channel, 2);
    EXPECT_EQ(a[2].channel2, 3);
    EXPECT_EQ(a[3].pairingMode, 1);
    EXPECT_EQ(a[0].channel, -1);
    auto d = SystemTypeChannelSetup('D');
    EXPECT_EQ(d[1].channel, 1);
    EXPECT_EQ(d[2].channel, -1);
}

TEST(SystemTypes, TypeFileReadsOneLeadingInteger)
{
    using Outcome = SystemTypeReading::Outcome;
    struct Case { const char* text; Outcome outcome; int type; long long value; };
    const Case cases[] = {
        {"27 further text", Outcome::Read, 27, 27}, {"  \n 4\n", Outcome::Read, 4, 4},
        {"53", Outcome::Read, 53, 53}, {"-3", Outcome::OutOfRange, 0, -3}, {"54", Outcome::OutOfRange, 0, 54},
        {"99999999999999999999", Outcome::OutOfRange, 0, 0}, {"", Outcome::NoNumber, 0, 0},
        {"garbage 12", Outcome::NoNumber, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        folder.Write("systemType.ncf", c.text);
        const SystemTypeReading r = SystemTypeRead(folder.Path());
        EXPECT_EQ(r.outcome, c.outcome) << '"' << c.text << '"';
        EXPECT_EQ(r.type, c.type) << '"' << c.text << '"';
        // The twenty-digit number does not fit a long long, so its row carries 0 and the value is
        // left unchecked. For -3 and 54 the rejected number itself must be reported.
        if (c.outcome != Outcome::OutOfRange || c.value != 0) {
            EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        }
        // The path is reported with a backslash, although the file was written through the host's
        // own path; the read has to translate it to find the file.
        EXPECT_EQ(r.path, folder.Path() + "\\systemType.ncf");
    }
    TempFolder empty;
    EXPECT_EQ(SystemTypeRead(empty.Path()).outcome, Outcome::Missing);
    EXPECT_EQ(SystemTypeRead(empty.Path()).type, 0);
    EXPECT_EQ(SystemTypeRead(empty.Path() + "/gone").outcome, Outcome::NoBaseFolder);
}

TEST(SystemTypes, BaseFolderFromTheBaseSettingsFile)
{
    TempFolder work;
    const fs::path before = fs::current_path();
    // The base settings file is looked up relative to the current folder. The checks up to the
    // restore are EXPECTs, since an ASSERT would return early and leave later tests in a deleted
    // folder.
    fs::current_path(work.Path());
    EXPECT_EQ(SystemTypeBaseFolder(), ".");  // no file
    work.Write("QuorvaneNerivade.ini", "[QuorvaneNerivade]\nBaseFolder=/opt/survey\n");
    std::string used;
    EXPECT_EQ(SystemTypeBaseFolder(&used), "/opt/survey");
    EXPECT_EQ(used, ".\\QuorvaneNerivade.ini");
    // An empty key sends the lookup to the Windows folder's file, which has none here.
    const std::string root = platform::profile::DriveRoot();
    // With this root, C:\Windows stands for drives/C/Windows inside the test folder, so the
    // machine's real files play no part.
    platform::profile::SetDriveRoot(work.Path() + "/drives");
    work.Write("QuorvaneNerivade.ini", "[QuorvaneNerivade]\nBaseFolder=\n");
    EXPECT_EQ(SystemTypeBaseFolder(&used), ".");
    EXPECT_EQ(used, "C:\\Windows\\QuorvaneNerivade.ini");
    // Opening a stream creates a file but no folders, so the folder must exist before Write.
    fs::create_directories(work.Path() + "/drives/C/Windows");
    work.Write("drives/C/Windows/QuorvaneNerivade.ini", "[QuorvaneNerivade]\nBaseFolder=/srv/base\n");
    EXPECT_EQ(SystemTypeBaseFolder(), "/srv/base");
    platform::profile::SetDriveRoot(root);
    fs::current_path(before);

    EXPECT_EQ(SystemTypeFilePath("", "a.Qnf"), ".\\a.Qnf");
    EXPECT_EQ(SystemTypeFilePath("/opt/survey", "a.Qnf"), "/opt/survey\\a.Qnf");
}

}  // namespace
}  // namespace nerivade
