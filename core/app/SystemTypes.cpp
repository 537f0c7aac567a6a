/*
 * Holds the table of system types and reads the start-up files that choose a row of it. The
 * intended path is base folder, then the type number in that folder, then the table row, whose
 * channel letter in turn selects a display channel set-up. The table is built once on the first
 * lookup and is constant afterwards. Reading the type reports its result as an outcome and does
 * not throw for a missing folder or file, leaving the reaction to the caller.
 */
#include "core/app/SystemTypes.h"

#include <cstdio>
#include <filesystem>

#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"

namespace nerivade {

namespace {

constexpr const char* kPrefix = "Quorvane  Nerivade - ";

// Padding inside and at the end of the titles is part of the text and is kept as written.
std::string T(const char* rest) { return std::string(kPrefix) + rest; }

// Titles, file names and the frame resource keep their empty defaults, so the action must be
// checked before a row is used.
SystemTypeInfo Refused(int type, SystemTypeAction action)
{
    SystemTypeInfo r;
    r.type = type;
    r.action = action;
    return r;
}

// The lookup does not follow runsAs. For type 11 the caller gets a row without titles or files and
// has to look up type 15 itself.
SystemTypeInfo RunsAs(int type, int other)
{
    SystemTypeInfo r;
    r.type = type;
    r.action = SystemTypeAction::RunsAsOther;
    r.runsAs = other;
    return r;
}

// A running type. `check` empty means the window title is the check title.
SystemTypeInfo Row(int type, std::vector<std::string> check, std::string title, int frame, bool titleSet,
                   const char* files, char channels, const char* about,
                   SystemTypeRestore restore = SystemTypeRestore::Nothing, bool port = true)
{
    SystemTypeInfo r;
    r.type = type;
    // The check title is copied from `title` here, before the next statement moves it away;
    // swapping the two would leave an empty check title.
    r.checkTitles = check.empty() ? std::vector<std::string>{title} : std::move(check);
    r.windowTitle = std::move(title);
    r.frameResource = frame;
    r.titleSet = titleSet;
    // "Vorn" gives NerivadeDefaultsVorn.Qnf and NerivadeLastVorn.Qnf. Types given the same word
    // share both files, as 12, 14, 16 and 18 do with "Dulv".
    r.factoryFile = std::string("NerivadeDefaults") + files + ".Qnf";
    r.currentFile = std::string("NerivadeLast") + files + ".Qnf";
    r.channels = channels;
    r.restore = restore;
    r.portDriver = port;
    r.about = about;
    return r;
}

SystemTypeInfo Bathymetric(int type, int frame, bool titleSet, const char* files, char channels,
                           SystemTypeRestore restore, bool port)
{
    return Row(type, {}, T("Bathymetric "), frame, titleSet, files, channels, "Nerivade Bathymetric", restore, port);
}

std::array<SystemTypeInfo, kSystemTypeCount> BuildTable()
{
    using A = SystemTypeAction;
    using R = SystemTypeRestore;
    // The index is the type number, and every index from 0 to 53 is assigned below. An index left
    // out would keep the default row, which claims to be type 0 and to run, but has no titles or
    // files.
    std::array<SystemTypeInfo, kSystemTypeCount> t;
    for (int type : {2, 3, 7, 9, 21, 23, 24, 25})
        t[type] = Refused(type, A::Discontinued);
    for (int type : {5, 6})
        t[type] = Refused(type, A::Unimplemented);
    t[8] = Refused(8, A::Illegal);
    t[11] = RunsAs(11, 15);
    for (int type : {31, 35, 36})
        t[type] = RunsAs(type, 0);

    t[0] = Row(0, {T("Playback")}, T("Playback  "), 179, false, "", 'A', "Nerivade Playback");
    // The empty file word made this NerivadeLast.Qnf; type 0 uses its own name instead, while its
    // defaults file stays NerivadeDefaults.Qnf.
    t[0].currentFile = "NerivadeLastUsed.Qnf";
    // Types 1 and 10 both check for both titles, so a running window of either type refuses a
    // start of the other. They share their settings files too.
    const std::vector<std::string> kald{T("Kald-DYL  "), T("Kald-DYL Demo")};
    t[1] = Row(1, kald, T("Kald-DYL  "), 147, false, "Kald", 'A', "Nerivade Kald-DYL");
    t[4] = Row(4, {}, T("Vorn-C  Dual Frequency Side-Scan"), 170, true, "Vorn", 'A', "Nerivade Vorn-C");
    t[10] = Row(10, kald, T("Kald-DYL Demo"), 191, false, "Kald", 'A', "Nerivade Kald-DYL  Demo");
    for (int type : {12, 16})
        t[type] = Row(type, {}, T("Dulv-M  Single Frequency Side-Scan"), 289, false, "Dulv", 'A', "Nerivade Dulv-M");
    t[13] = Row(13, {}, T("Jorv-MP   "), 301, false, "JorvMP", 'A', "Nerivade Jorv-MP");
    t[14] = Row(14, {}, T("Dulv-M  Dual Frequency Side-Scan"), 170, true, "Dulv", 'A', "Nerivade Dulv-M");
    t[15] = Row(15, {}, T("Morv-C  Dual Frequency Side-Scan"), 170, true, "Morv", 'A', "Nerivade Morv-C");
    t[17] = Row(17, {}, T("Lask      "), 316, false, "Lask", 'B', "Nerivade Lask");
    t[18] = Row(18, {}, T("Dulv-M  Single Frequency Side-Scan"), 334, false, "Dulv", 'A', "Nerivade Dulv-M");
    t[19] = Row(19, {}, T("Lask      "), 342, false, "Lask", 'B', "Nerivade Lask");
    t[20] = Row(20, {T("Jorv-SP   ")}, T("Jorv-SP  Dual Frequency Side-Scan"), 170, true, "JorvSP", 'A',
                "Nerivade Jorv-SP");
    t[22] = Row(22, {}, T("Dulv-MP   "), 363, false, "DulvMP", 'A', "Nerivade Dulv-MP");
    for (int type : {26, 34})
        t[type] = Row(type, {T("Turv      ")}, T("Turv    Focused Side-Scan"), 365, false, "Turv", 'A',
                      "Nerivade Turv   ");
    t[27] = Bathymetric(27, 385, false, "Rulm", 'A', R::Placement, false);
    t[28] = Row(28, {T("HeskD     ")}, T("HeskD  Dual Frequency Side-Scan"), 170, true, "HeskD", 'A', "Nerivade HeskD");
    t[29] = Row(29, {T("Interface")}, T("Interface "), 379, false, "OMBU", 'C', "Nerivade Interface");
    t[30] = Row(30, {T("Jorv-DF   ")}, T("Jorv-DF  Dynamically Focused Side-Scan"), 289, true, "JorvDF", 'A',
                "Nerivade Jorv-DF");
    t[32] = Row(32, {T("Dulv-DF   ")}, T("Dulv-DF  "), 170, true, "DulvDF", 'A', "Nerivade Dulv-DF");
    t[33] = Bathymetric(33, 395, false, "RulmM", 'A', R::Placement, false);
    t[37] = Row(37, {T("Tesk      ")}, T("Tesk   Dual Frequency Side-Scan"), 170, true, "Tesk", 'A', "Nerivade Tesk");
    t[38] = Row(38, {T("Tesk-DF   ")}, T("TeskDF   Focused Side-Scan"), 170, true, "TeskDF", 'A', "Nerivade Tesk-DF");
    t[39] = Row(39, {T("Tesk-SBSS ")}, T("TeskSBSS  Dual Frequency Side-Scan"), 170, true, "Tesk", 'A',
                "Nerivade Tesk-SBSS");
    t[40] = Row(40, {T("Tesk-SBDF ")}, T("TeskSBDF   Focused Side-Scan"), 170, true, "TeskDF", 'A',
                "Nerivade Tesk-SBDF");
    // The odd types of 41 to 44 use the DSSL files and the even ones the DSSH files; the rest of
    // their rows is the same apart from the type number.
    for (int type : {41, 43})
        t[type] = Bathymetric(type, 406, true, "RulmDSSL", 'A', R::Placement, true);
    for (int type : {42, 44})
        t[type] = Bathymetric(type, 406, true, "RulmDSSH", 'A', R::Placement, true);
    t[45] = Bathymetric(45, 418, true, "RulmDSSL", 'A', R::Placement, true);
    t[46] = Bathymetric(46, 418, true, "RulmDSSH", 'A', R::Placement, true);
    t[47] = Row(47, {}, T("Tesk MP DF "), 170, true, "TeskMPDF", 'A', "Nerivade Tesk MP DF");
    t[48] = Row(48, {}, T("Dual Frequency SBP"), 1671, false, "DFSB", 'D', "Nerivade Dual Frequency SBP");
    t[49] = Row(49, {}, T("Dual Frequency SBP"), 1683, false, "DFSB", 'D', "Nerivade Dual Frequency SBP");
    // Unlike the other bathymetric rows, 50 and 51 use channel set-up C and restore minimized,
    // which is why SystemTypeIsPlacementGroup leaves them out.
    t[50] = Bathymetric(50, 406, true, "RulmEMBL", 'C', R::Minimized, true);
    t[51] = Bathymetric(51, 406, true, "RulmEMBH", 'C', R::Minimized, true);
    t[52] = Bathymetric(52, 406, true, "RulmDSSL", 'A', R::Placement, true);
    t[53] = Bathymetric(53, 406, true, "RulmDSSH", 'A', R::Placement, true);
    return t;
}

}  // namespace

const SystemTypeInfo& SystemTypeLookup(int type)
{
    // Initialisation of a local static is thread-safe, and the returned references stay valid
    // until the program exits.
    static const std::array<SystemTypeInfo, kSystemTypeCount> table = BuildTable();
    // -1 and 54 both end up at the playback row, so the caller cannot tell a bad type from type 0
    // by the row alone.
    if (type < 0 || type >= kSystemTypeCount)
        type = 0;
    return table[static_cast<std::size_t>(type)];
}

std::array<DisplayChannelSetup, 4> SystemTypeChannelSetup(char setup)
{
    // The values in each group are channel, channel2, export suppress and pairing mode, with -1
    // for no channel. Set-up C is the default one with channel 0 added to the first display.
    switch (setup) {
    case 'B':
        return {{{0, -1, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 1}, {-1, -1, 0, 1}}};
    case 'C':
        return {{{0, -1, 0, 0}, {-1, -1, 0, 0}, {2, 3, 0, 1}, {4, 5, 0, 1}}};
    case 'D':
        return {{{0, -1, 0, 0}, {1, -1, 0, 0}, {-1, -1, 0, 1}, {-1, -1, 0, 1}}};
    default:
        return {{{-1, -1, 0, 0}, {-1, -1, 0, 0}, {2, 3, 0, 1}, {4, 5, 0, 1}}};
    }
}

bool SystemTypeHasBathymetricModules(int type)
{
    // Differs from the placement group in its last pair: 50 and 51 here, 52 and 53 there. A new
    // bathymetric type has to be considered for both lists.
    return type == 27 || type == 33 || (type >= 41 && type <= 46) || type == 50 || type == 51;
}

bool SystemTypeIsPlacementGroup(int type)
{
    return type == 27 || type == 33 || (type >= 41 && type <= 46) || type == 52 || type == 53;
}

std::string SystemTypeBaseFolder(std::string* profileUsed)
{
    using platform::profile::GetPrivateProfileString;
    std::string file = ".\\QuorvaneNerivade.ini";
    // A missing file or key yields the default ".", which is not empty, so the search ends here.
    // The second file is consulted just for a key that is present without a value.
    std::string base = GetPrivateProfileString("QuorvaneNerivade", "BaseFolder", ".", file);
    if (base.empty()) {
        file = "C:\\Windows\\QuorvaneNerivade.ini";
        base = GetPrivateProfileString("QuorvaneNerivade", "BaseFolder", ".", file);
    }
    // Names the last file asked, even if the key was not in it and the folder is the default.
    if (profileUsed)
        *profileUsed = file;
    return base;
}

std::string SystemTypeFilePath(const std::string& baseFolder, const std::string& name)
{
    // An empty base folder and "a.Qnf" give ".\a.Qnf".
    return (baseFolder.empty() ? std::string(".") : baseFolder) + "\\" + name;
}

SystemTypeReading SystemTypeRead(const std::string& baseFolder)
{
    SystemTypeReading r;
    r.path = baseFolder.empty() ? std::string("systemType.ncf") : baseFolder + "\\systemType.ncf";
    std::error_code error;
    // The error_code overload does not throw, so a folder that cannot be examined also counts as
    // no base folder. An empty base folder skips the test and the file is looked for in the
    // current directory.
    if (!baseFolder.empty() && !std::filesystem::is_directory(platform::profile::NativePath(baseFolder), error)) {
        r.outcome = SystemTypeReading::Outcome::NoBaseFolder;
        return r;
    }
    std::FILE* f = std::fopen(platform::profile::NativePath(r.path).c_str(), "r");
    if (!f) {
        r.outcome = SystemTypeReading::Outcome::Missing;
        return r;
    }
    // Read wide so that a huge number is simply out of range.
    long long type = 0;
    // Leading white space is skipped and anything after the number is ignored: "14 x" reads as 14,
    // while "x14" or an empty file gives NoNumber.
    const bool read = std::fscanf(f, "%lld", &type) == 1;
    std::fclose(f);
    if (!read) {
        r.outcome = SystemTypeReading::Outcome::NoNumber;
        return r;
    }
    // Stored before the range check so that an error report can show the number: 99 gives value 99
    // with type still 0.
    r.value = type;
    if (type < 0 || type >= kSystemTypeCount) {
        r.outcome = SystemTypeReading::Outcome::OutOfRange;
        return r;
    }
    r.outcome = SystemTypeReading::Outcome::Read;
    r.type = static_cast<int>(type);
    return r;
}

}  // namespace nerivade
