#pragma once
// Telling the operator that settings were not saved or could not be read,
// rather than only the standard error stream: a settings file the file
// system refuses (read-only, a full disk, a folder in its place) keeps what
// it held, and what the operator set since is lost at the next start unless
// they hear of it before the program ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/Profile.h"

namespace nerivade {

// The writes of one save (an exit's, a save command's), from its start on.
class SettingsSaveWatch {
public:
    SettingsSaveWatch() : mark_(platform::profile::RefusalMark()) {}

    // The files refused since the start, each with why.
    std::vector<platform::profile::RefusedWrite> Refused() const;
    // The box naming each refused file and why; nothing when none was. With
    // `askElsewhere` it asks whether to save to another file, and says true
    // when the operator answers Yes.
    bool Tell(bool askElsewhere) const;

    static constexpr const char* Caption = "Settings Not Saved";

private:
    std::uint64_t mark_;
};

// A save told as above: `save` writes `file`; while the file system refuses
// and the operator asks for another file, `chooseAnother` (the program's
// save dialog; nothing when cancelled) gives it and the save goes there.
// Without `chooseAnother` the box only tells.
void SaveSettingsTelling(const std::string& file, const std::function<void(const std::string&)>& save,
                         const std::function<std::optional<std::string>()>& chooseAnother = {});

// At start: a settings file that is there but cannot be read is told in a
// box that holds nothing up (the program runs with its defaults).
void TellUnreadableSettings(const std::string& file);

}  // namespace nerivade
