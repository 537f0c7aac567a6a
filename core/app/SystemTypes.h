#pragma once
// The system types Nerivade serves, and the start-up files that fix the type
// of an installation: the base settings file naming the base folder, and the
// system-type file in that folder.
//
// One table row per type, 0 to 53: what start-up does with it, the titles
// that refuse a second instance, the main window's title and frame resource,
// the pair of settings files, the display channel set-up, what the end of
// start-up restores, and which module groups the type has.

#include <array>
#include <string>
#include <vector>

namespace nerivade {

enum class SystemTypeAction { Runs, Discontinued, Unimplemented, Illegal, RunsAsOther };
enum class SystemTypeRestore { Nothing, Placement, Minimized };

struct SystemTypeInfo {
    int type = 0;
    SystemTypeAction action = SystemTypeAction::Runs;
    int runsAs = -1;                       // RunsAsOther: the type run instead
    std::vector<std::string> checkTitles;  // a running window with one of these refuses the start
    std::string windowTitle;
    int frameResource = 0;
    bool titleSet = false;                 // the window title is set explicitly after loading
    std::string factoryFile;               // defaults
    std::string currentFile;               // last used
    char channels = 'A';                   // display channel set-up A..D
    SystemTypeRestore restore = SystemTypeRestore::Nothing;
    bool portDriver = true;
    std::string about;
};

// One display channel's keys in a set-up: "Channel", "Channel2", export
// suppress and pairing mode.
struct DisplayChannelSetup {
    int channel = -1;
    int channel2 = -1;
    int exportSuppress = 0;
    int pairingMode = 0;
};

inline constexpr int kSystemTypeCount = 54;
// The type held before the system-type file has been read.
inline constexpr int kSystemTypeBeforeRead = 8;

// The row of a type; a type outside 0..53 gives the row of type 0.
const SystemTypeInfo& SystemTypeLookup(int type);
// The four display channels of set-up A..D (anything else: A).
std::array<DisplayChannelSetup, 4> SystemTypeChannelSetup(char setup);

// The types whose start-all, stop-all, load-all and save-all include the
// bathymetric modules (not the same group as the placement restore's).
bool SystemTypeHasBathymetricModules(int type);
// The types whose "maximized" flag defaults to 0.
bool SystemTypeIsPlacementGroup(int type);

// The base folder: key "BaseFolder" of section "QuorvaneNerivade" in
// ".\QuorvaneNerivade.ini", or, when that key is present but empty, in
// "C:\Windows\QuorvaneNerivade.ini"; "." when missing. Also returns the
// profile file the key was read from.
std::string SystemTypeBaseFolder(std::string* profileUsed = nullptr);

// What reading "systemType.ncf" of the base folder found. A base folder that
// does not exist, and a file that holds no integer at its start or one outside
// 0..53, are configuration errors the start-up reports; a missing file in an
// existing folder is type 0.
struct SystemTypeReading {
    enum class Outcome { Read, Missing, NoBaseFolder, NoNumber, OutOfRange };
    Outcome outcome = Outcome::Missing;
    int type = 0;            // the type: 0 unless read
    long long value = 0;     // the number read, in range or not
    std::string path;        // the file looked for, as the system names it
};
SystemTypeReading SystemTypeRead(const std::string& baseFolder);

// A file of the base folder as the system names it ("<base>\<name>", "."
// standing in for an empty base folder).
std::string SystemTypeFilePath(const std::string& baseFolder, const std::string& name);

}  // namespace nerivade
