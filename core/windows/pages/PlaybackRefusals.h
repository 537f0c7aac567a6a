#pragma once
// A recorder that refuses a playback file (it cannot be opened, is of a
// format the player does not read, or ends with nothing played) reports
// why, with the file's name, and counts its reports. A playback page tells
// the operator each report once: on the page while it is on the screen,
// and in a box as well when the operator has just chosen the file in a file
// dialog (the choice starts it, so the page is not where the eyes are) or
// the page is not on the screen.
//
//   refusals.Start(status.PlaybackProblemCount, false);   // the Play button
//   ...
//   if (refusals.IsNews(status.PlaybackProblemCount))      // each refresh
//       refusals.Tell(status.PlaybackProblem, visible);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantu {

// A recorder's status line: its state and file, then the figures, or the
// reason of a refusal in their place when there is one.
std::string RecorderStatusLine(std::string_view state, std::string_view file, std::string_view figures,
                               std::string_view refusal);

class PlaybackRefusals {
public:
    // A playback starts: the reports counted so far (`count`) are of files
    // before it. `chosenInDialog`: the operator has just chosen the file.
    void Start(std::uint32_t count, bool chosenInDialog);
    // True once for each report made since the last Start (the recorder's
    // count moved).
    bool IsNews(std::uint32_t count);
    // Whether a box tells the refusal too.
    bool NeedsBox(bool pageVisible) const { return chosenInDialog_ || !pageVisible; }
    // Opens the box when one is needed: after the current timer tick, since
    // the box is modal, and not once the owner of this has gone. The file
    // chosen has then been told of: a later refusal is of another start.
    void Tell(const std::string& problem, bool pageVisible);

private:
    std::uint32_t seen_ = 0;
    bool chosenInDialog_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace vantu
