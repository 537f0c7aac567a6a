/*
 * Paints the button pictures pixel by pixel and hands out their image numbers. The first
 * DiskButtonImage call runs Draw for every word and look and registers the results; later calls
 * only compute a number. Draw lays down face, edges and focus frame, then the glyph that Covers
 * describes.
 */
#include "controlpages/windows/DiskButtonImages.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/ui/Resources.h"

namespace nerivade {

namespace {

// The 32 pictures take the numbers 21400 to 21431.
constexpr int kFirstImage = 21400;
constexpr int W = kDiskButtonWidth, H = kDiskButtonHeight;

// The glyph of a word: true where the glyph covers (x, y), in a 30 x 33 box
// whose centre is (15, 16).
bool Covers(DiskWord word, int x, int y)
{
    const int dy = std::abs(y - 16);
    // Both triangles are 9 columns wide and 17 rows high at the base. The right one shrinks from
    // dy 8 at its left column to a single pixel at left + 8; the left one is its mirror image.
    auto rightTriangle = [&](int left) { return x >= left && x <= left + 8 && dy <= (left + 8 - x); };
    auto leftTriangle = [&](int left) { return x >= left && x <= left + 8 && dy <= (x - left); };
    auto bar = [&](int left, int width) { return x >= left && x < left + width && dy <= 8; };
    switch (word) {
    // Integer form of a slope of 0.8: at x = 10 dy may reach 8, at x = 15 it may reach 4, and at x
    // = 20 only the centre row is left.
    case DiskWord::Play: return x >= 10 && x <= 20 && dy * 10 <= (20 - x) * 8;
    case DiskWord::Pause: return bar(9, 4) || bar(17, 4);
    case DiskWord::Stop: return x >= 8 && x <= 21 && y >= 9 && y <= 23;
    case DiskWord::Start: return bar(7, 3) || leftTriangle(11) || leftTriangle(17);
    case DiskWord::Rewind: return leftTriangle(7) || leftTriangle(15);
    case DiskWord::FastForward: return rightTriangle(7) || rightTriangle(15);
    case DiskWord::End: return rightTriangle(5) || rightTriangle(12) || bar(21, 3);
    case DiskWord::Record: return (x - 15) * (x - 15) + (y - 16) * (y - 16) <= 36;
    }
    return false;
}

std::uint32_t GlyphColour(DiskWord word)
{
    switch (word) {
    case DiskWord::Play:
    case DiskWord::FastForward: return 0xFF148C28u;
    case DiskWord::Record: return 0xFFD00000u;
    default: break;
    }
    return 0xFF000000u;
}

std::vector<std::uint32_t> Draw(DiskWord word, DiskButtonLook look)
{
    const std::uint32_t face = look == DiskButtonLook::Down ? 0xFFB4B4B4u : 0xFFD4D0C8u;
    const std::uint32_t light = 0xFFFFFFFFu, shade = 0xFF808080u, dark = 0xFF404040u;
    const std::uint32_t glyph = look == DiskButtonLook::Disabled ? 0xFF9A9A9Au : GlyphColour(word);
    // A pressed glyph moves one pixel right and down, as Covers is asked about x - 1 and y - 1.
    const int shift = look == DiskButtonLook::Down ? 1 : 0;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(W * H), face);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint32_t& p = px[static_cast<std::size_t>(y * W + x)];
            // "top" includes the left column and "bottom" the right one. Where they meet in a
            // corner, top wins because it is tested first.
            const bool top = y == 0 || x == 0, bottom = y == H - 1 || x == W - 1;
            const bool inner = y == H - 2 || x == W - 2;
            if (look == DiskButtonLook::Down) {
                if (top) p = dark;
                else if (bottom) p = light;
            } else {
                if (top) p = light;
                else if (bottom) p = dark;
                else if (inner) p = shade;
            }
            // The focus frame: a dotted rectangle inside the edge.
            if (look == DiskButtonLook::Focus && (x == 3 || x == W - 4 || y == 3 || y == H - 4) && x >= 3 &&
                x <= W - 4 && y >= 3 && y <= H - 4 && (x + y) % 2 == 0)
                p = 0xFF000000u;
            // Tested after the frame so that the glyph paints over it, and before the highlight so
            // that the highlight shows only beside the glyph.
            if (!top && !bottom && Covers(word, x - shift, y - shift))
                p = glyph;
            // A disabled glyph gets the engraved highlight below and right.
            else if (look == DiskButtonLook::Disabled && !top && !bottom && !inner && Covers(word, x - 1, y - 1))
                p = light;
        }
    }
    return px;
}

}  // namespace

int DiskButtonImage(DiskWord word, DiskButtonLook look)
{
    static std::once_flag drawn;
    // The loop bounds 8 and 4 match the two enums and must grow with them.
    std::call_once(drawn, [] {
        for (int w = 0; w < 8; ++w)
            for (int l = 0; l < 4; ++l)
                platform::ui::SetImage(kFirstImage + w * 4 + l, W, H,
                                       Draw(static_cast<DiskWord>(w), static_cast<DiskButtonLook>(l)));
    });
    // The enum order is part of the numbering: Stop with Focus gives 21400 + 2 * 4 + 2 = 21410.
    return kFirstImage + static_cast<int>(word) * 4 + static_cast<int>(look);
}

}  // namespace nerivade
