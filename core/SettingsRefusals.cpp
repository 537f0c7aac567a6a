/*
 * Puts settings trouble in front of the operator as message boxes. A watch keeps the refusal mark
 * taken when it was made, so a later look finds just the writes refused since then. The save loop
 * makes a new watch, saves, and asks; it goes round again only when the operator names another
 * file, and ends when nothing was refused or the operator declines or cancels.
 */
#include "core/SettingsRefusals.h"

#include "platform/process/MessageBox.h"
#include "platform/process/Program.h"

namespace nerivade {

namespace process = platform::process;

std::vector<platform::profile::RefusedWrite> SettingsSaveWatch::Refused() const
{
    return platform::profile::RefusedWritesSince(mark_);
}

bool SettingsSaveWatch::Tell(bool askElsewhere) const
{
    const std::vector<platform::profile::RefusedWrite> refused = Refused();
    // Once the system asked the program to end, the refusal stays on the
    // standard error stream: a box would hold the end with no one to answer.
    if (refused.empty() || process::EndRequested())
        return false;
    std::string text = "The settings could not be saved:\n";
    for (const platform::profile::RefusedWrite& r : refused)
        text += "\n" + r.file + ": " + r.reason;
    text += "\n\nThe file keeps what it held before.";
    if (!askElsewhere) {
        process::MessageBox(text, Caption, process::MB_OK | process::MB_ICONWARNING);
        return false;
    }
    text += " Save the settings to another file?";
    return process::MessageBox(text, Caption, process::MB_YESNO | process::MB_ICONWARNING) == process::IDYES;
}

void SaveSettingsTelling(const std::string& file, const std::function<void(const std::string&)>& save,
                         const std::function<std::optional<std::string>()>& chooseAnother)
{
    for (std::optional<std::string> target = file; target;) {
        // Made before the save, because its constructor takes the mark. A new one per round keeps
        // the last file's refusal out of the next box.
        const SettingsSaveWatch watch;
        {
            // The inner braces end the hold before Tell looks, so a refusal met when the held
            // writes go out is counted too.
            const platform::profile::HeldWrites once;  // the file written once, not once a key
            save(*target);
        }
        // Cleared first, so the loop ends unless the operator picks another file.
        target.reset();
        if (watch.Tell(static_cast<bool>(chooseAnother)))
            target = chooseAnother();
    }
}

void TellUnreadableSettings(const std::string& file)
{
    const std::string reason = platform::profile::UnreadableReason(file);
    if (reason.empty())
        return;
    process::NoticeBox("The settings file " + file + " cannot be read: " + reason
                           + ".\nThe program runs with its default settings.",
                       "Settings Not Read", process::MB_OK | process::MB_ICONWARNING);
}

}  // namespace nerivade
