/*
 * Paints button pictures in memory and hands them back as pixels. PictureButtonFace fills a square
 * bitmap, gives it an edge that suits the state and has DrawSign draw the command's sign through a
 * Glyph. The Glyph scales a 24-unit grid to the picture, shifts it and can force a single colour,
 * so one set of sign drawings serves the four states. The pixels are read back once the drawing is
 * finished.
 */
#include "contactbook/windows/PictureButtonFaces.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/Pen.h"

#include <optional>

namespace contactbook {

namespace {

using platform::draw::Brush;
using platform::draw::COLORREF;
using platform::draw::DrawingContext;
using platform::draw::Pen;
using platform::draw::RGB;

constexpr COLORREF Face = RGB(212, 208, 200);
constexpr COLORREF Light = RGB(255, 255, 255);
constexpr COLORREF Shadow = RGB(128, 128, 128);
constexpr COLORREF Dark = RGB(64, 64, 64);

// Draws the signs on a 24-pixel grid scaled to the picture; every colour is
// `mono` when it is set (the embossed disabled picture).
class Glyph {
public:
    // The shift dx, dy is in picture pixels and is added after scaling, so a shift of 1 stays one
    // pixel at any size.
    Glyph(DrawingContext& dc, int size, int dx, int dy, std::optional<COLORREF> mono)
        : dc_(dc), size_(size), dx_(dx), dy_(dy), mono_(mono)
    {
    }

    // The width is in pixels, not grid units, so strokes do not thicken in larger pictures. The
    // previous pen is put back so that this one does not carry over into later drawing.
    void Line(int x0, int y0, int x1, int y1, COLORREF c, int width = 2)
    {
        const Pen old = dc_.SelectPen(Pen(platform::draw::PS_SOLID, width, Colour(c)));
        dc_.MoveTo(X(x0), Y(y0));
        dc_.LineTo(X(x1), Y(y1));
        dc_.SelectPen(old);
    }
    void Fill(int l, int t, int r, int b, COLORREF c) { dc_.FillSolidRect({X(l), Y(t), X(r), Y(b)}, Colour(c)); }
    void Box(int l, int t, int r, int b, COLORREF outline, const Brush& inside)
    {
        const Pen oldPen = dc_.SelectPen(Pen(platform::draw::PS_SOLID, 1, Colour(outline)));
        // The brush arrives with its colour already fixed, so Colour cannot change it. With mono
        // set the inside is left unpainted, or the disabled picture would show the sign's real
        // fill.
        const Brush oldBrush = dc_.SelectBrush(mono_ ? Brush::Null() : inside);
        dc_.Rectangle(X(l), Y(t), X(r), Y(b));
        dc_.SelectBrush(oldBrush);
        dc_.SelectPen(oldPen);
    }
    void Ring(int l, int t, int r, int b, COLORREF outline, COLORREF inside)
    {
        const Pen oldPen = dc_.SelectPen(Pen(platform::draw::PS_SOLID, 2, Colour(outline)));
        // A lens filled with the mono colour would swallow the minus or plus drawn on it in that
        // same colour.
        const Brush oldBrush = dc_.SelectBrush(mono_ ? Brush::Null() : Brush::Solid(inside));
        dc_.Ellipse(X(l), Y(t), X(r), Y(b));
        dc_.SelectBrush(oldBrush);
        dc_.SelectPen(oldPen);
    }
    // A double-headed arrow between two points on one axis, with end ticks.
    void Measure(bool across, COLORREF c)
    {
        // The shaft runs from 5 to 19, the heads reach back 4 units and the ticks stand 2 units
        // outside, at 3 and 21. The other branch is the same figure with x and y exchanged.
        if (across) {
            Line(5, 12, 19, 12, c);
            Line(5, 12, 9, 8, c);
            Line(5, 12, 9, 16, c);
            Line(19, 12, 15, 8, c);
            Line(19, 12, 15, 16, c);
            Line(3, 6, 3, 18, c);
            Line(21, 6, 21, 18, c);
        } else {
            Line(12, 5, 12, 19, c);
            Line(12, 5, 8, 9, c);
            Line(12, 5, 16, 9, c);
            Line(12, 19, 8, 15, c);
            Line(12, 19, 16, 15, c);
            Line(6, 3, 18, 3, c);
            Line(6, 21, 18, 21, c);
        }
    }

private:
    // Multiplying before dividing keeps the scale in whole numbers: at size 36, v = 5 gives 180 /
    // 24 = 7, whereas 36 / 24 first would give 1 and then 5. At size 24 grid units are pixels.
    int X(int v) const { return v * size_ / 24 + dx_; }
    int Y(int v) const { return v * size_ / 24 + dy_; }
    COLORREF Colour(COLORREF c) const { return mono_ ? *mono_ : c; }

    DrawingContext& dc_;
    int size_;
    int dx_, dy_;
    std::optional<COLORREF> mono_;
};

void DrawSign(Glyph& g, PictureButton button)
{
    // Later strokes cover earlier ones, so in each sign the large shapes come before the details
    // that lie on them.
    switch (button) {
    case PictureButton::Open:  // a folder with its flap open
        g.Fill(4, 6, 10, 8, RGB(176, 132, 32));
        g.Box(3, 8, 19, 19, RGB(120, 88, 16), Brush::Solid(RGB(232, 192, 72)));
        g.Line(7, 12, 21, 12, RGB(120, 88, 16), 1);
        g.Line(21, 12, 18, 19, RGB(120, 88, 16), 1);
        g.Line(7, 12, 3, 19, RGB(120, 88, 16), 1);
        break;
    case PictureButton::Save:  // a disk with its label and shutter
        g.Box(4, 4, 20, 20, RGB(16, 32, 96), Brush::Solid(RGB(40, 72, 160)));
        g.Fill(7, 5, 17, 11, RGB(255, 255, 255));
        g.Line(8, 7, 15, 7, RGB(40, 72, 160), 1);
        g.Line(8, 9, 15, 9, RGB(40, 72, 160), 1);
        g.Fill(8, 14, 16, 20, RGB(176, 176, 176));
        g.Fill(13, 15, 15, 19, RGB(40, 40, 40));
        break;
    case PictureButton::Delete:  // a red cross
        g.Line(6, 6, 18, 18, RGB(200, 24, 24), 3);
        g.Line(18, 6, 6, 18, RGB(200, 24, 24), 3);
        break;
    case PictureButton::Length:
        g.Measure(true, RGB(16, 64, 160));
        break;
    case PictureButton::Width:
        g.Measure(false, RGB(16, 128, 64));
        break;
    case PictureButton::Area:  // a hatched patch in its frame
        g.Box(4, 6, 20, 18, RGB(16, 96, 48), Brush::Hatch(platform::draw::HS_BDIAGONAL, RGB(16, 128, 64)));
        break;
    case PictureButton::Height:  // an object on the seabed and its height
        g.Line(2, 20, 22, 20, RGB(136, 96, 48), 2);
        g.Box(11, 10, 19, 20, RGB(64, 64, 64), Brush::Solid(RGB(160, 160, 160)));
        g.Line(6, 10, 6, 19, RGB(160, 24, 160), 2);
        g.Line(6, 10, 4, 13, RGB(160, 24, 160), 1);
        g.Line(6, 10, 8, 13, RGB(160, 24, 160), 1);
        g.Line(3, 9, 10, 9, RGB(160, 24, 160), 1);
        break;
    case PictureButton::ZoomOut:
    case PictureButton::ZoomIn:  // a magnifier with minus or plus
        // The handle is drawn first, so the lens covers its inner end; the two zoom signs differ
        // only by the upright stroke added for ZoomIn.
        g.Line(14, 14, 20, 20, RGB(64, 48, 32), 3);
        g.Ring(3, 3, 16, 16, RGB(32, 32, 32), RGB(224, 240, 255));
        g.Line(6, 9, 13, 9, RGB(32, 32, 32), 2);
        if (button == PictureButton::ZoomIn)
            g.Line(9, 6, 9, 13, RGB(32, 32, 32), 2);
        break;
    }
}

// The bottom and right strips are drawn last and so own the two corners they share with the top
// and left ones.
void Edge(DrawingContext& dc, int size, COLORREF topLeft, COLORREF bottomRight)
{
    dc.FillSolidRect({0, 0, size, 1}, topLeft);
    dc.FillSolidRect({0, 0, 1, size}, topLeft);
    dc.FillSolidRect({0, size - 1, size, size}, bottomRight);
    dc.FillSolidRect({size - 1, 0, size, size}, bottomRight);
}

} // namespace

const char* PictureButtonName(PictureButton button)
{
    switch (button) {
    case PictureButton::Open: return "OPEN";
    case PictureButton::Save: return "SAVE";
    case PictureButton::Delete: return "DELETE";
    case PictureButton::Length: return "LENGTH";
    case PictureButton::Width: return "WIDTH";
    case PictureButton::Area: return "AREA";
    case PictureButton::Height: return "HEIGHT";
    case PictureButton::ZoomOut: return "ZOOM_OUT";
    case PictureButton::ZoomIn: return "ZOOM_IN";
    }
    // Each enumerator has returned by now; this serves a value cast from an integer outside the
    // enum.
    return "";
}

std::vector<std::uint32_t> PictureButtonFace(PictureButton button, PictureFace state, int size)
{
    platform::draw::Bitmap picture(size, size);
    DrawingContext dc(picture);
    dc.FillSolidRect({0, 0, size, size}, Face);
    // Pressed: the edge is dark at the top left instead of light, and the sign moves one pixel
    // right and down.
    if (state == PictureFace::Down) {
        Edge(dc, size, Dark, Light);
        Glyph g(dc, size, 1, 1, std::nullopt);
        DrawSign(g, button);
    } else if (state == PictureFace::Disabled) {
        Edge(dc, size, Light, Shadow);
        // The light copy must come first. The grey one, drawn one pixel up and left, covers most
        // of it and leaves a light rim at the lower right, which makes the sign look embossed.
        Glyph relief(dc, size, 1, 1, Light);
        DrawSign(relief, button);
        Glyph grey(dc, size, 0, 0, Shadow);
        DrawSign(grey, button);
    } else {
        Edge(dc, size, Light, Shadow);
        Glyph g(dc, size, 0, 0, std::nullopt);
        DrawSign(g, button);
        // Focus is the Up picture plus a focus rectangle, set in by 2 pixels to stay clear of the
        // edge.
        if (state == PictureFace::Focus)
            dc.DrawFocusRect({2, 2, size - 2, size - 2});
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    // Pixel (x, y) goes to y * size + x; at size 24, (3, 2) is element 51.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y * size + x)] = platform::draw::ToPixel(picture.GetPixel(x, y));
    return pixels;
}

} // namespace contactbook
