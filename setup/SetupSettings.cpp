/*
 * Loads the wizard's choices from sectioned settings files into a SetupState and stores them
 * again, with a session that stages the edit in a working copy. Control runs from Begin through
 * ReadSettings and the pages to Finish or Cancel; the chosen values live in the state, while the
 * session keeps just the two file names. Reading and writing are not mirror images: some keys hold
 * a port and its on/off flag in one number, so the port of a switched-off device is not kept.
 */
#include "setup/SetupSettings.h"

#include "core/SettingsSection.h"
#include "platform/profile/WindowsPath.h"

#include <filesystem>
#include <system_error>

namespace setup {

namespace fs = std::filesystem;

namespace {

// A handle on one section of one file. The names the wizard uses are short
// relative ones; a longer one would be cut by the handle and miss its file.
struct Section {
    // The length is compared with the handle's own buffer, leaving one place for the closing zero.
    // A name that does not fit turns every read into its fallback and every write into nothing,
    // with no error to the caller.
    Section(const char* name, const std::string& file)
    {
        nerivade::SettingsOpenSectionInFile(handle, name, file.c_str());
        valid = file.size() < sizeof handle.file;
    }
    int Int(const char* key, int fallback) { return valid ? nerivade::SettingsReadInt(handle, key, fallback) : fallback; }
    // Returns a std::string by value, so a caller may read through a temporary Section that is
    // gone at the end of the statement.
    std::string Text(const char* key, const char* fallback)
    {
        return valid ? std::string(nerivade::SettingsReadString(handle, key, fallback)) : std::string(fallback);
    }
    void Write(const char* key, int value)
    {
        if (valid) nerivade::SettingsWriteInt(handle, key, value);
    }
    void Write(const char* key, const std::string& value)
    {
        if (valid) nerivade::SettingsWriteString(handle, key, value);
    }
    nerivade::SettingsSection handle;
    bool valid = false;
};

std::string Native(const std::string& file) { return platform::profile::NativePath(file); }

std::string Problem(const std::string& what, const std::error_code& error)
{
    return what + ": " + error.message();
}

}  // namespace

// magnetometerEnabled is not set here: it has no key of its own, and a stored port of 0 or -1 does
// not clear it.
void ReadSettings(SetupState& state, const std::string& file)
{
    state.dataFolder = Section("Storage", file).Text("RecordDir", "C:\\Data");
    Section nav0("Nav0", file);
    state.primaryEnabled = nav0.Int("Enable", 1);
    state.primaryBaud = nav0.Int("Baud", 4800);
    state.primaryPort = nav0.Int("Port", 1);
    Section nav1("Nav1", file);
    state.secondaryEnabled = nav1.Int("Enable", 0);
    state.secondaryBaud = nav1.Int("Baud", 4800);
    state.secondaryPort = nav1.Int("Port", 2);
    state.navigationTimeStamps = 1;
    state.timeSync = 1;
    Section remote("REMOTESERIAL0", file);
    state.auxiliaryPort = remote.Int("port", 0);
    state.auxiliaryBaud = remote.Int("baud", 9600);
    Section general("General", file);
    // Any non-zero source counts as on, because WriteSettings stores 2 for on: a 1 in the defaults
    // reads as 1, is written as 2 and reads as 1 again.
    state.pressureSensor = general.Int("PressureSource", 1) != 0 ? 1 : 0;
    const int pallant = general.Int("PallantPort", 0);
    // The port key doubles as the flag: 7 means enabled on port 7, while 0 means disabled with 4
    // as the port to propose.
    state.multiplexerEnabled = pallant != 0 ? 1 : 0;
    state.multiplexerPort = pallant != 0 ? pallant : 4;
}

void ReadTargetSettings(SetupState& state, const std::string& targetFile)
{
    state.targetFolder = Section("Main", targetFile).Text("targetPath", "C:\\Targets");
}

void WriteSettings(const SetupState& state, const std::string& file)
{
    Section storage("Storage", file);
    storage.Write("RecordDir", state.dataFolder);
    storage.Write("PlaybackDir", state.dataFolder);
    Section("Nav", file).Write("TSEnable", 1);
    Section nav0("Nav0", file);
    nav0.Write("Baud", state.primaryBaud);
    nav0.Write("Port", state.primaryPort);
    nav0.Write("Enable", state.primaryEnabled);
    Section nav1("Nav1", file);
    nav1.Write("Baud", state.secondaryBaud);
    nav1.Write("Port", state.secondaryPort);
    nav1.Write("Enable", state.secondaryEnabled);
    Section("Message", file).Write("EnableTimeSync", 1);
    Section remote("REMOTESERIAL0", file);
    // With the magnetometer off, -1 goes out in place of the port, so a chosen 6 is not remembered
    // for the next run.
    remote.Write("port", state.magnetometerEnabled ? state.auxiliaryPort : -1);
    remote.Write("baud", state.auxiliaryBaud);
    Section general("General", file);
    general.Write("PressureSource", state.pressureSensor ? 2 : 0);
    general.Write("PallantPort", state.multiplexerEnabled ? state.multiplexerPort : 0);
}

std::string CandidatesFolder(const std::string& targetFolder) { return targetFolder + "\\Candidates"; }

void WriteTargetSettings(const SetupState& state, const std::string& targetFile)
{
    Section main("Main", targetFile);
    main.Write("targetPath", state.targetFolder);
    main.Write("candidatePath", CandidatesFolder(state.targetFolder));
}

SettingsSession::SettingsSession(const SetupState& state)
    : lastUsed_(state.lastUsedFile), defaults_(state.defaultsFile)
{
}

std::vector<std::string> SettingsSession::Begin()
{
    std::vector<std::string> problems;
    const std::string lastUsed = Native(lastUsed_);
    const std::string backup = Native(BackupFile());
    const std::string working = Native(WorkingFile());
    const std::string defaults = Native(defaults_);
    std::error_code error;

    if (fs::exists(lastUsed, error)) {
        // A failed backup is noted but does not stop the run.
        fs::copy_file(lastUsed, backup, fs::copy_options::overwrite_existing, error);
        if (error) problems.push_back(Problem("Cannot back up " + lastUsed_ + " to " + BackupFile(), error));
    }
    // A working copy left by an unfinished run has to go first; if nothing can be copied below,
    // its old values would otherwise pass for this run's.
    fs::remove(working, error);
    const bool haveDefaults = fs::exists(defaults, error);
    const std::string& source = haveDefaults ? defaults : lastUsed;
    if (!haveDefaults) problems.push_back("The defaults file " + defaults_ + " is missing");
    if (fs::exists(source, error)) {
        error.clear();
        fs::copy_file(source, working, fs::copy_options::overwrite_existing, error);
        if (error) problems.push_back(Problem("Cannot copy " + source + " to " + WorkingFile(), error));
        // The copy can inherit the read-only mark that an earlier Begin put on the defaults, and
        // WriteSettings must be able to change it.
        fs::permissions(working, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        if (error) problems.push_back(Problem("Cannot make " + WorkingFile() + " writable", error));
    }
    if (haveDefaults) {
        fs::permissions(defaults, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
        if (error) problems.push_back(Problem("Cannot make " + defaults_ + " read-only", error));
    }
    return problems;
}

// The keys go in before the rename, because afterwards the working name no longer exists. A failed
// rename is reported, yet the target folders are still written.
std::vector<std::string> SettingsSession::Finish(const SetupState& state, const std::string& targetFile)
{
    std::vector<std::string> problems;
    WriteSettings(state, WorkingFile());
    std::error_code error;
    fs::rename(Native(WorkingFile()), Native(lastUsed_), error);
    if (error) problems.push_back(Problem("Cannot replace " + lastUsed_, error));
    if (state.systemType != 17 && state.systemType != 19) WriteTargetSettings(state, targetFile);
    return problems;
}

// Removing a file that does not exist is no error for std::filesystem, so this may be called
// without a Begin before it.
void SettingsSession::Cancel()
{
    std::error_code error;
    fs::remove(Native(WorkingFile()), error);
}

}  // namespace setup
