#pragma once
// The pictures of the dialog's nine picture buttons, drawn for this program:
// a sign for each command (folder, disk, cross, the three measuring arrows,
// the hatched area, the two magnifiers) on a button face, in the four states
// a picture button shows.

#include <cstdint>
#include <vector>

namespace contactbook {

enum class PictureButton { Open, Save, Delete, Length, Width, Area, Height, ZoomOut, ZoomIn };
enum class PictureFace { Up, Down, Focus, Disabled };

inline constexpr int PictureButtonSize = 24;

// The names of each button's four pictures, "IDB_BITMAP_<name>_UP" and so on.
const char* PictureButtonName(PictureButton button);

// size x size pixels 0xAARRGGBB, row by row from the top.
std::vector<std::uint32_t> PictureButtonFace(PictureButton button, PictureFace state,
                                             int size = PictureButtonSize);

} // namespace contactbook
