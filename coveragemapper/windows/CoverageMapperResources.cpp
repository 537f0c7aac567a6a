/*
 * Builds the program's resources in code and registers them under the frame's number.
 * RegisterCoverageMapperResources does the work once: it enters the strings, menu and
 * accelerators, then calls RegisterToolBar and RegisterIcon. The tool bar's pictures are drawn
 * pixel by pixel, Glyph painting one button through Fill and RegisterToolBar laying the results
 * side by side in one strip. Command numbers tie the parts together, so a new button needs an
 * entry in the command list, a case in Glyph and a string.
 */
#include "coveragemapper/windows/CoverageMapperResources.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace coveragemapper {

namespace {

using namespace platform::ui;

// Fifteen rows have a true centre at row 7, but sixteen columns have none. The arrows and the ring
// use column 7, which leaves seven columns to its left and eight to its right.
constexpr int kW = 16, kH = 15;
using Picture = std::vector<std::uint32_t>;

// Packs an opaque pixel with alpha in the top byte: Argb(20, 70, 190) gives 0xFF1446BE. Each part
// must lie in 0 to 255, or it spills into its neighbour. A pixel left at plain 0 has zero alpha,
// which is how the unpainted part of a button differs from black.
constexpr std::uint32_t Argb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Paints the pixels for which the test holds and leaves the others as they were. Later calls
// therefore paint over earlier ones, and the order of the calls in Glyph decides what ends up on
// top.
void Fill(Picture& p, std::uint32_t colour, const std::function<bool(int, int)>& inside)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (inside(x, y))
                p[static_cast<std::size_t>(y * kW + x)] = colour;
}

// An arrow from the centre towards one side: 0 north, 1 east, 2 south, 3 west.
bool Arrow(int x, int y, int direction)
{
    // u counts pixels inwards from the side the arrow points to, and v is the offset from its long
    // axis, so one shape serves all four directions. For east, x = 13 and y = 7 give u = 2 and v =
    // 0, the tip.
    const int u = direction == 0 ? y : direction == 2 ? kH - 1 - y : direction == 3 ? x : kW - 1 - x;
    const int v = direction == 0 || direction == 2 ? x - 7 : y - 7;
    // The head grows from one pixel at u = 2 to eleven at u = 7, where v runs from -5 to 5. The
    // shaft is three pixels wide from u = 8 to u = 12.
    return (u >= 2 && u <= 7 && std::abs(v) <= u - 2) || (u > 7 && u <= 12 && std::abs(v) <= 1);
}

Picture Glyph(int id)
{
    Picture p(static_cast<std::size_t>(kW * kH), 0u);
    const std::uint32_t black = Argb(0, 0, 0), blue = Argb(20, 70, 190), green = Argb(20, 150, 40);
    switch (id) {
    case ID_NEW:  // a blank sheet
        Fill(p, black, [](int x, int y) { return x >= 3 && x <= 12 && y >= 1 && y <= 13 && (x == 3 || x == 12 || y == 1 || y == 13); });
        Fill(p, Argb(255, 255, 255), [](int x, int y) { return x > 3 && x < 12 && y > 1 && y < 13; });
        break;
    case ID_OPEN:  // a folder
        Fill(p, Argb(220, 170, 40), [](int x, int y) { return x >= 1 && x <= 14 && y >= 4 && y <= 12; });
        Fill(p, black, [](int x, int y) { return (y == 12 && x >= 1 && x <= 14) || (x == 1 && y >= 3 && y <= 12); });
        break;
    case ID_CLEAR_TRACK_BUTTON:  // a crossed-out track
        // The track is a line on row 7 that drops to row 8 at every fourth column (4, 8 and 12),
        // which makes it look uneven.
        Fill(p, green, [](int x, int y) { return y == 7 + (x % 4 == 0 ? 1 : 0) && x >= 1 && x <= 14; });
        // The two diagonals meet at (7, 7). They are painted after the track so that the cross
        // lies over it; column 15 stays empty.
        Fill(p, Argb(210, 0, 0), [](int x, int y) { return std::abs(x - y) <= 0 || std::abs(x + y - 14) <= 0; });
        break;
    case ID_ZOOM_IN_BUTTON:
    case ID_ZOOM_OUT_BUTTON: {  // a lens with plus or minus
        // d is the squared distance from (6, 6), so 16 to 30 gives a ring with radii from 4 to
        // about 5.5 without a square root.
        Fill(p, black, [](int x, int y) { const int d = (x - 6) * (x - 6) + (y - 6) * (y - 6); return d >= 16 && d <= 30; });
        // The handle is a diagonal three pixels wide that starts at (10, 10), just outside the
        // ring, and runs to the lower right corner.
        Fill(p, black, [](int x, int y) { return x >= 10 && y >= 10 && std::abs(x - y) <= 1; });
        const bool plus = id == ID_ZOOM_IN_BUTTON;
        // Both lenses get the bar on row 6; only zoom in adds the upright on column 6 that turns
        // the minus into a plus.
        Fill(p, blue, [plus](int x, int y) { return (y == 6 && x >= 4 && x <= 8) || (plus && x == 6 && y >= 4 && y <= 8); });
        break;
    }
    case ID_MEASURE_DISTANCE:  // a ruler line with end marks
        Fill(p, blue, [](int x, int y) { return (y == 7 && x >= 2 && x <= 13) || ((x == 2 || x == 13) && y >= 4 && y <= 10); });
        break;
    case ID_MEASURE_AREA:  // a hatched box
        // Inside the border a pixel is set where x + y divides by 4, for example (3, 5) and (4,
        // 4), which gives slanting lines four pixels apart.
        Fill(p, blue, [](int x, int y) {
            return x >= 2 && x <= 13 && y >= 2 && y <= 12 && (x == 2 || x == 13 || y == 2 || y == 12 || (x + y) % 4 == 0);
        });
        break;
    case ID_PAN_NORTH: Fill(p, green, [](int x, int y) { return Arrow(x, y, 0); }); break;
    case ID_PAN_EAST: Fill(p, green, [](int x, int y) { return Arrow(x, y, 1); }); break;
    case ID_PAN_SOUTH: Fill(p, green, [](int x, int y) { return Arrow(x, y, 2); }); break;
    case ID_PAN_WEST: Fill(p, green, [](int x, int y) { return Arrow(x, y, 3); }); break;
    // ID_RECENTRE_BUTTON arrives here, and so would a button added to the tool bar without a case
    // of its own. The ring has squared radii from 20 to 30, and d <= 2 fills a block of three by
    // three pixels in the middle.
    default:  // recentre: a target ring
        Fill(p, Argb(200, 0, 200), [](int x, int y) {
            const int d = (x - 7) * (x - 7) + (y - 7) * (y - 7);
            return (d >= 20 && d <= 30) || d <= 2;
        });
        break;
    }
    return p;
}

void RegisterToolBar()
{
    // A 0 stands between groups and has no picture. The list goes to the tool bar with its zeros,
    // while the strip is built without them, so the pictures must follow the order of the non-zero
    // commands.
    const std::vector<int> commands = {ID_NEW, ID_OPEN, ID_CLEAR_TRACK_BUTTON, 0, ID_ZOOM_IN_BUTTON,
                                       ID_ZOOM_OUT_BUTTON, 0, ID_MEASURE_DISTANCE, ID_MEASURE_AREA, 0,
                                       ID_PAN_WEST, ID_PAN_NORTH, ID_PAN_SOUTH, ID_PAN_EAST, 0, ID_RECENTRE_BUTTON};
    std::vector<int> buttons;
    for (int id : commands)
        if (id != 0)
            buttons.push_back(id);
    // Twelve buttons of 16 pixels make a strip 192 pixels wide.
    const int width = static_cast<int>(buttons.size()) * kW;
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(width * kH), 0u);
    // Picture b fills columns b * 16 to b * 16 + 15 of the strip. Zoom in is picture 3, so its row
    // 2 starts at 2 * 192 + 48 = 432.
    for (std::size_t b = 0; b < buttons.size(); ++b) {
        const Picture p = Glyph(buttons[b]);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                strip[static_cast<std::size_t>(y * width) + b * kW + static_cast<std::size_t>(x)] =
                    p[static_cast<std::size_t>(y * kW + x)];
    }
    // The strip is image 1128 because RegisterIcon stores the program icon as image 128; sharing
    // one number would make the two collide.
    SetImage(kFrameResource + 1000, width, kH, strip);
    SetToolBarResource(kFrameResource, {.image = kFrameResource + 1000, .commands = commands});
}

void RegisterIcon()
{
    // The program icon: a swath fan on blue.
    const int n = 32;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(n * n), Argb(24, 52, 92));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The middle line, columns 15 to 17, is tested first so that the cross lines cannot
            // cover it. Those lie on every fourth row from column 4 to 27, green to the left of
            // the middle and orange to the right.
            if (std::abs(x - 16) <= 1)
                px[static_cast<std::size_t>(y * n + x)] = Argb(244, 255, 40);
            else if (y % 4 == 0 && x >= 4 && x <= 27)
                px[static_cast<std::size_t>(y * n + x)] = x < 16 ? Argb(64, 239, 64) : Argb(255, 138, 21);
        }
    SetImage(kFrameResource, n, n, px);
}

} // namespace

void RegisterCoverageMapperResources()
{
    static std::once_flag once;
    // Callers on other threads wait here until the first registration has finished. If it throws,
    // the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        // A command's string holds two texts split by a newline. A menu command and its button,
        // such as ID_ZOOM_IN and ID_ZOOM_IN_BUTTON, have separate numbers, so a change of wording
        // has to be made in both entries.
        SetStrings({
            {kFrameResource, "NerivadeCoverageMapper\n\nNerivadeCoverageMapper\n\n\nNerivadeCoverageMapper.Document\n"},
            {ID_FILE_NEW, "Start a new file\nNew"},
            {ID_NEW, "Start a new file\nNew"},
            {ID_FILE_OPEN, "Open an existing file\nOpen"},
            {ID_OPEN, "Open an existing file\nOpen"},
            {ID_IMPORT_MARKS, "Import Marks\nImport Marks"},
            {ID_EXPORT_MARKS, "Export Marks\nExport Marks"},
            {ID_CLEAR_TRACK, "Clear Track\nClear Track"},
            {ID_CLEAR_TRACK_BUTTON, "Clear Track\nClear Track"},
            {ID_EXIT, "Exit Nerivade Coverage Mapper\nExit"},
            {ID_FOLDER_SELECTION, "Choose Folders\nFolder Configuration"},
            {ID_EXPORT_CONFIGURATION, "Set Export Options\nExport Configuration"},
            {ID_AUTO_ZOOM, "Automatic Zoom\nAutomatic Zoom"},
            {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
            {ID_VIEW_SHIP, "View Ship position\nShip position"},
            {ID_VIEW_FISH, "View Fish position\nFish position"},
            {ID_VIEW_TARGETS, "View Targets\nTargets"},
            {ID_VIEW_HF, "View High Frequency Coverage\nHigh Frequency Coverage"},
            {ID_VIEW_LF, "View Low Frquency Coverage\nLow Frquency Coverage"},
            {ID_ZOOM_IN, "Zoom In\nZoom In"},
            {ID_ZOOM_IN_BUTTON, "Zoom In\nZoom In"},
            {ID_ZOOM_OUT, "Zoom Out\nZoom Out"},
            {ID_ZOOM_OUT_BUTTON, "Zoom Out\nZoom Out"},
            {ID_MEASURE_DISTANCE, "Measure Distance\nMeasure Distance"},
            {ID_MEASURE_AREA, "Measure Area\nMeasure Area"},
            {ID_PAN_NORTH, "Pan North\nPan North"},
            {ID_PAN_EAST, "Pan East\nPan East"},
            {ID_PAN_SOUTH, "Pan South\nPan South"},
            {ID_PAN_WEST, "Pan West\nPan West"},
            {ID_RECENTRE, "Recenter Display\nRecenter Display"},
            {ID_RECENTRE_BUTTON, "Recenter Display\nRecenter Display"},
            {ID_COLOUR_SHIP, "Ship Position color\nSet Ship Position color"},
            {ID_COLOUR_FISH, "Fish position color\nSet Fish position color"},
            {ID_COLOUR_TARGET, "Target color\nSet Target color"},
            {ID_COLOUR_HF_PORT, "HF Port color\nSet HF Port color"},
            {ID_COLOUR_HF_STBD, "HF Starboard color\nSet HF Starboard color"},
            {ID_COLOUR_LF_PORT, "LF Port color\nSet LF Port color"},
            {ID_COLOUR_LF_STBD, "LF Starboard color\nSet LF Starboard color"},
            {ID_COLOUR_NAV, "Navigation color\nSet Navigation color"},
            {ID_COLOUR_GRID, "Mensuration color\nSet Mensuration color"},
            {ID_COLOUR_BACK, "Background color\nSet Background color"},
            {ID_COLOUR_RESET, "Restore default color assignments\nUse default colors"},
            {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
            {59137, "CAP"},
            {59138, "NUM"},
            {59139, "SCRL"},
        });
        // The check marks and the greyed item given here are the menu's starting state. The text
        // after a tab, such as Ctrl+N, is only a label; the key itself comes from the accelerator
        // table below, so the two have to be changed together.
        SetMenuResource(kFrameResource, {
            Popup("File", {Item(ID_FILE_NEW, "&New\tCtrl+N"), Item(ID_FILE_OPEN, "&Open\tCtrl+O"), Separator(),
                           Popup("&Maptech", {Item(ID_IMPORT_MARKS, "&Import Marks"),
                                              Item(ID_EXPORT_MARKS, "&Export Marks")}),
                           Separator(), Item(ID_CLEAR_TRACK, "&Clear Track"), Separator(), Item(ID_EXIT, "&Exit")}),
            Popup("Configure", {Item(ID_FOLDER_SELECTION, "&Folder Selection"),
                                Item(ID_EXPORT_CONFIGURATION, "&Export Configuration", MF_GRAYED), Separator(),
                                Item(ID_AUTO_ZOOM, "Automatic Zoom", MF_CHECKED), Item(ID_AUTO_PAN, "Automatic Pan")}),
            Popup("View", {Item(ID_VIEW_TOOLBAR, "Tool&bar", MF_CHECKED), Separator(),
                           Item(ID_VIEW_SHIP, "&Ship position"), Item(ID_VIEW_FISH, "&Fish position", MF_CHECKED),
                           Item(ID_VIEW_TARGETS, "&Targets", MF_CHECKED), Item(ID_VIEW_HF, "Coverage &HF", MF_CHECKED),
                           Item(ID_VIEW_LF, "Coverage &LF", MF_CHECKED), Separator(), Item(ID_ZOOM_IN, "Zoom &In"),
                           Item(ID_ZOOM_OUT, "Zoom &Out"), Separator(),
                           Popup("&Colors", {Item(ID_COLOUR_SHIP, "&Ship Position"),
                                             Item(ID_COLOUR_FISH, "&Fish Position"),
                                             Item(ID_COLOUR_TARGET, "&Targets"),
                                             Item(ID_COLOUR_HF_PORT, "Coverage &HF Port"),
                                             Item(ID_COLOUR_HF_STBD, "Coverage HF Starboard"),
                                             Item(ID_COLOUR_LF_PORT, "Coverage &LF Port"),
                                             Item(ID_COLOUR_LF_STBD, "Coverage LF Starboard"),
                                             Item(ID_COLOUR_NAV, "&Navigation"), Item(ID_COLOUR_GRID, "&Mensuration"),
                                             Item(ID_COLOUR_BACK, "&Background"), Separator(),
                                             Item(ID_COLOUR_RESET, "&Reset colors")}),
                           Separator(), Item(ID_RECENTRE, "Recenter Display")}),
            Popup("Help", {Item(ID_APP_ABOUT, "&About Nerivade Coverage Mapper")}),
        });
        // With FVIRTKEY the key is a virtual key code, and for letters that is the capital's
        // character code. A small 'n' would name a different key, the decimal point of the number
        // pad.
        SetAcceleratorResource(kFrameResource, {
            {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
            {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
            {FVIRTKEY, VK_F1, ID_HELP},
            {FVIRTKEY | FSHIFT, VK_F1, ID_CONTEXT_HELP},
        });
        RegisterToolBar();
        RegisterIcon();
    });
}

} // namespace coveragemapper
