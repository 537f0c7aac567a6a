/*
 * Composes a recorder's status text and notices refusals by comparing report counts: Start takes a
 * count as seen, IsNews moves it on when it differs, and Tell spends the dialog choice and posts a
 * box when one is needed.
 */
#include "core/windows/pages/PlaybackRefusals.h"

#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"

namespace vantu {

std::string RecorderStatusLine(std::string_view state, std::string_view file, std::string_view figures,
                               std::string_view refusal)
{
    std::string line(state);
    line += "  File:";
    line += file;
    if (refusal.empty()) {
        line += figures;
    } else {
        line += "  ";
        line += refusal;
    }
    return line;
}

void PlaybackRefusals::Start(std::uint32_t count, bool chosenInDialog)
{
    seen_ = count;
    chosenInDialog_ = chosenInDialog;
}

bool PlaybackRefusals::IsNews(std::uint32_t count)
{
    if (count == seen_)
        return false;
    seen_ = count;
    return true;
}

void PlaybackRefusals::Tell(const std::string& problem, bool pageVisible)
{
    // Worked out before the flag is cleared below, because NeedsBox reads it.
    const bool box = !problem.empty() && NeedsBox(pageVisible);
    // A file chosen next plays by its own start; any other is no choice.
    chosenInDialog_ = false;
    if (!box)
        return;
    // The posted call captures no this, only a weak pointer that expires with the object.
    std::weak_ptr<int> alive = alive_;
    platform::ui::Application::PostToUiThread([alive, problem] {
        if (alive.lock())
            platform::process::MessageBox(problem, "Playback", platform::process::MB_ICONERROR | platform::process::MB_OK);
    });
}

} // namespace vantu
