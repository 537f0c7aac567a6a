#pragma once
// The settings files the wizard prepares.
//
// At the start the operator's last-used file of the system type is copied to
// "<last-used>.old" and the type's factory defaults to a working copy beside
// it ("<last-used>.setup"); the pages start from the values read there. On
// Finish the wizard's keys are written into the working copy, which then
// replaces the last-used file in one rename; Cancel, or a run that never
// finishes, leaves the last-used file as it was. Failures to copy, to change
// a file's attributes or to replace the file are returned as texts for the
// operator, never passed over.

#include "setup/SetupState.h"

#include <string>
#include <vector>

namespace setup {

// The keys the pages edit, from a settings file (missing keys take their
// defaults; a key that does not hold a number takes its default too).
void ReadSettings(SetupState& state, const std::string& file);
void ReadTargetSettings(SetupState& state, const std::string& targetFile);
// The wizard's keys into a settings file, and the target logger's folders.
void WriteSettings(const SetupState& state, const std::string& file);
void WriteTargetSettings(const SetupState& state, const std::string& targetFile);
// The candidates folder as written: the target folder followed by "\Candidates".
std::string CandidatesFolder(const std::string& targetFolder);

class SettingsSession {
public:
    // The state's last-used and defaults files name the pair to work on.
    explicit SettingsSession(const SetupState& state);

    std::string BackupFile() const { return lastUsed_ + ".old"; }
    std::string WorkingFile() const { return lastUsed_ + ".setup"; }

    // Backs the last-used file up and makes the working copy from the
    // defaults (from the last-used file when there are no defaults); the
    // defaults file is made read-only. Returns the problems met.
    std::vector<std::string> Begin();
    // Writes the keys, replaces the last-used file with the working copy and,
    // unless the system type is 17 or 19, writes the target folders.
    std::vector<std::string> Finish(const SetupState& state, const std::string& targetFile);
    // Drops the working copy; the last-used file is untouched.
    void Cancel();

private:
    std::string lastUsed_;
    std::string defaults_;
};

}  // namespace setup
