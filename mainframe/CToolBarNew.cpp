/*
 * Chooses the coloured background bands of the main frame's tool bar and paints them. Bands maps a
 * system type and two layout flags to fixed edges through Make, and OnEraseBkgnd clips the result
 * to the bar's actual width. The bands are worked out again at each erase, so a changed flag shows
 * the next time the background is drawn.
 */
#include "mainframe/CToolBarNew.h"

#include <algorithm>
#include <initializer_list>

#include "platform/draw/SystemColours.h"

namespace nerivade {

namespace {

using platform::draw::COLORREF;
using platform::draw::RGB;

constexpr COLORREF kBlue = RGB(18, 64, 255);
constexpr COLORREF kYellow = RGB(244, 255, 40);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

bool DualType(int t)
{
    return t == 4 || t == 14 || t == 15 || t == 20 || t == 26 || t == 28 || t == 32 || t == 34 || (t >= 37 && t <= 47) ||
           (t >= 50 && t <= 53);
}

// Bands from boundaries: colours[i] runs from edges[i] to edges[i + 1], the
// last colour to the right edge.
std::vector<ToolBarBand> Make(std::initializer_list<int> edges, std::initializer_list<COLORREF> colours)
{
    // Needs at least as many edges as colours, since both lists are walked together. Make({0, 119,
    // 536}, {F, B, F}) gives 0 to 119, 119 to 536, and 536 to -1.
    std::vector<ToolBarBand> bands;
    auto e = edges.begin();
    for (auto c = colours.begin(); c != colours.end(); ++c, ++e) {
        const int right = (e + 1) == edges.end() ? -1 : *(e + 1);
        bands.push_back({*e, right, *c});
    }
    return bands;
}

}  // namespace

std::vector<ToolBarBand> CToolBarNew::Bands(int t, int a, int b)
{
    const COLORREF F = platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE);
    const COLORREF B = kBlue, Y = kYellow, M = kMagenta;
    if (t == 0)
        return Make({0, 298, 449, 756}, {B, F, Y, F});
    if (t == 29)
        return Make({0, 298, 339, 646, 889}, {B, F, Y, M, F});
    if (t == 48 || t == 49)
        return a == 0 ? Make({0, 32, 298, 449, 715}, {F, B, F, Y, F}) : Make({0, 142, 408, 513, 779}, {F, B, F, Y, F});
    if (DualType(t)) {
        if (a == 0 && b == 0)
            return Make({0, 339, 490, 838}, {B, F, Y, F});
        if (a == 1 && b == 1)
            return Make({0, 449, 577, 1035}, {B, F, Y, F});
        if (a == 1 && b == 0)
            return Make({0, 449, 577, 728}, {B, F, Y, F});
        // Reached with a = 0 and b = 1, and with flag values other than 0 and 1.
        return Make({0, 142, 270, 728}, {B, F, Y, F});
    }
    if (t == 13 || t == 22) {
        if (a == 0 && b == 0)
            return Make({0, 142, 449, 756}, {F, B, Y, F});
        if (a == 1 && b == 1)
            return Make({0, 119, 536, 953}, {F, B, Y, F});
        if (a == 1 && b == 0)
            return Make({0, 119, 536}, {F, B, F});
        return Make({0, 119, 536}, {F, Y, F});
    }
    return Make({0}, {F});
}

int CToolBarNew::OnEraseBkgnd(platform::draw::DrawingContext& dc, int width, int height, int systemType) const
{
    for (const ToolBarBand& band : Bands(systemType, m_bandLayoutA, m_bandLayoutB)) {
        // At width 400, type 0 paints blue from 0 to 298 and the face colour from 298 to 400; the
        // bands starting at 449 and 756 are skipped.
        const int right = band.right < 0 ? width : std::min(band.right, width);
        if (right > band.left)
            dc.FillSolidRect({band.left, 0, right, height}, band.colour);
    }
    return 0;
}

}  // namespace nerivade
