#pragma once
// The pictures of the Disk page's buttons: 30 x 33 pixels, four for each of
// the eight words (up, pressed, with the focus, disabled), drawn here and
// registered once as image resources.

namespace nerivade {

enum class DiskWord { Play, Pause, Stop, Start, Rewind, FastForward, End, Record };
enum class DiskButtonLook { Up, Down, Focus, Disabled };

constexpr int kDiskButtonWidth = 30, kDiskButtonHeight = 33;

// The image resource of a word in a look; registers the 32 pictures the
// first time.
int DiskButtonImage(DiskWord word, DiskButtonLook look);

}  // namespace nerivade
