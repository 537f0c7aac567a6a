#pragma once
// Tool bar button pictures drawn in code: each picture is 16 x 15 pixels on a
// transparent background, made of simple shapes filled in one colour. A
// program lists its bar's commands and says which picture each button gets;
// the strip of pictures and the bar resource are registered together.
//
//   Picture p{};
//   Fill(p, Argb(220, 0, 0), [](int x, int y) { return Disc(x, y, 5); });

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace nerivade::toolbar {

constexpr int PictureWidth = 16;
constexpr int PictureHeight = 15;
using Picture = std::array<std::uint32_t, PictureWidth * PictureHeight>;

constexpr std::uint32_t Argb(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

template <typename Inside>
void Fill(Picture& p, std::uint32_t colour, Inside inside)
{
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            if (inside(x, y))
                p[static_cast<std::size_t>(y * PictureWidth + x)] = colour;
}

// Shapes around the picture's centre (7, 7).
inline bool Disc(int x, int y, int r) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) <= r * r; }
inline bool Up(int x, int y) { return y >= 3 && y <= 11 && std::abs(x - 7) <= (y - 3); }
inline bool Down(int x, int y) { return y >= 3 && y <= 11 && std::abs(x - 7) <= (11 - y); }
// A triangle pointing right whose left edge stands at x0.
inline bool Right(int x, int y, int x0) { return x >= x0 && x <= x0 + 6 && std::abs(y - 7) <= (x0 + 6 - x); }

// Registers tool bar resource `resource` with its commands (0: separator) and
// an image of the same number: the picture of each button, left to right.
void RegisterDrawnToolBar(int resource, std::vector<int> commands, const std::function<Picture(int command)>& picture);

}  // namespace nerivade::toolbar
