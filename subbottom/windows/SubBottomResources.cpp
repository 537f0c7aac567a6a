/*
 * Registers the program's strings, menus, icon and main toolbar with the user interface layer, all
 * drawn or spelled out in code. RegisterSubBottomResources does this once per process. A toolbar
 * is a list of command numbers: RegisterGainBar checks the list against the default bar and the
 * customize groups, then registers it with Glyph as the function that draws each button. A new
 * button therefore needs an entry in one of those lists, a branch in Glyph and a string.
 */
#include "subbottom/windows/SubBottomResources.h"

#include "core/windows/ToolBarPictures.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <vector>

namespace subbottom {

using namespace platform::ui;

namespace {

namespace tb = nerivade::toolbar;
using tb::Argb;
using tb::Fill;

constexpr std::uint32_t Black = Argb(0, 0, 0);
constexpr std::uint32_t GainColour = Argb(230, 120, 0);
constexpr std::uint32_t PlayColour = Argb(20, 150, 40);

// A row of n dots under a picture: which channel or sonar a button serves.
void Dots(tb::Picture& p, int n)
{
    // The dots sit on row 14 at every second column from 9, and the end column is included, so
    // there is one dot more than n: 0 gives a dot at 9, and 2 gives dots at 9, 11 and 13.
    Fill(p, Black, [n](int x, int y) { return y == 14 && x >= 9 && x <= 9 + 2 * n && (x - 9) % 2 == 0; });
}

// Each button's picture, drawn in the manner of the other programs' bars.
tb::Picture Glyph(int command)
{
    // The picture starts out blank, and a command without a branch below keeps it so. Where fills
    // overlap, the later one covers the earlier, which makes their order matter.
    tb::Picture p{};
    // True on the one-pixel border of a rectangle, with all four edges included. The inside is
    // left for other fills.
    const auto outline = [](int x, int y, int left, int top, int right, int bottom) {
        return x >= left && x <= right && y >= top && y <= bottom && (x == left || x == right || y == top || y == bottom);
    };
    // The number handed to Dots. Commands of the first channel and those not listed here get 0, so
    // the three gain buttons, alike in their arrows, carry one, two and three dots.
    const int channel = command == ID_GAIN1_SPIN || command == ID_NORMALIZE1 || command == ID_SONAR_SSL ? 1
        : command == ID_GAIN2_SPIN || command == ID_NORMALIZE2 || command == ID_SONAR_SSH                ? 2
                                                                                                          : 0;
    if (command == ID_GAIN0_SPIN || command == ID_GAIN1_SPIN || command == ID_GAIN2_SPIN) {
        // Up and down arrows: a gain stepped by the spin button.
        Fill(p, GainColour, [](int x, int y) {
            // The upper arrow has its tip at column 7 of row 1 and widens to columns 3 to 11 on
            // row 5. The lower one mirrors it from row 8 down to its tip on row 12.
            return (y >= 1 && y <= 5 && std::abs(x - 7) <= y - 1) || (y >= 8 && y <= 12 && std::abs(x - 7) <= 12 - y);
        });
        Dots(p, channel);
    } else if (command == ID_TVG_SPIN) {
        // A gain rising with range.
        Fill(p, Argb(140, 40, 170), [](int x, int y) { return x >= 2 && x <= 13 && y <= 12 && y >= 12 - (x - 2); });
    } else if (command == ID_NORMALIZE0 || command == ID_NORMALIZE1 || command == ID_NORMALIZE2) {
        // Levels made even.
        Fill(p, GainColour, [](int x, int y) { return x >= 2 && x <= 13 && (y == 2 || y == 6 || y == 10); });
        Dots(p, channel);
    } else if (command == ID_SONAR_ON || command == ID_SONAR_SSL || command == ID_SONAR_SSH) {
        // A source and its wave fronts going down into the sea bed.
        Fill(p, Argb(18, 64, 255), [](int x, int y) {
            // The squared distance from the source at column 7, row 1, which avoids a square root.
            // Up to 4 is the source itself, 25 to 36 a front of radius 5 to 6, and 81 to 100 one
            // of radius 9 to 10. The row limits cut away the upper parts, so the fronts only
            // spread downwards.
            const int d = (x - 7) * (x - 7) + (y - 1) * (y - 1);
            return d <= 4 || (d >= 25 && d <= 36 && y > 2) || (d >= 81 && d <= 100 && y > 4);
        });
        // Drawn after the fronts, so the sea bed covers them on row 12.
        Fill(p, Argb(150, 100, 50), [](int x, int y) { return y == 12 && x >= 1 && x <= 14; });
        Dots(p, channel);
    } else if (command == ID_CONTROL_PANEL) {
        // A panel of sliders.
        Fill(p, Argb(60, 60, 60), [&](int x, int y) { return outline(x, y, 1, 1, 14, 13); });
        // Three slider tracks inside the frame. The knobs that follow are three pixels wide, each
        // centred on its track and at a different height, and must be filled after the tracks to
        // show.
        Fill(p, Argb(18, 64, 255), [](int x, int y) { return (x == 4 || x == 8 || x == 11) && y >= 3 && y <= 11; });
        Fill(p, Black, [](int x, int y) {
            return (y == 9 && x >= 3 && x <= 5) || (y == 5 && x >= 7 && x <= 9) || (y == 7 && x >= 10 && x <= 12);
        });
    } else if (command == ID_SHOW_SETUP) {
        // A window with its title bar.
        Fill(p, Argb(60, 60, 60), [&](int x, int y) { return outline(x, y, 1, 2, 14, 12); });
        // The title bar fills the two rows just inside the frame, whose top edge is row 2.
        Fill(p, Argb(18, 64, 255), [](int x, int y) { return x >= 2 && x <= 13 && y >= 3 && y <= 4; });
    } else if (command == ID_NEW_MARK) {
        // A flag on its pole.
        Fill(p, Black, [](int x, int y) { return x == 3 && y >= 1 && y <= 13; });
        // The cloth starts at column 4, right beside the pole.
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return x >= 4 && x <= 11 && y >= 1 && y <= 6; });
    } else if (command == ID_RECORD) {
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return tb::Disc(x, y, 5); });
    } else if (command == ID_PLAYBACK) {
        // Play, then pause.
        Fill(p, PlayColour, [](int x, int y) { return tb::Right(x, y, 1); });
        // Two bars of two columns each, with column 12 left open between them.
        Fill(p, Black, [](int x, int y) { return y >= 3 && y <= 11 && (x == 10 || x == 11 || x == 13 || x == 14); });
    } else if (command == ID_PLAYBACK_SLOWER) {
        // Play behind a bar.
        Fill(p, Black, [](int x, int y) { return x >= 2 && x <= 3 && y >= 4 && y <= 10; });
        Fill(p, PlayColour, [](int x, int y) { return tb::Right(x, y, 6); });
    } else if (command == ID_PLAYBACK_FASTER) {
        // Fast forward.
        Fill(p, PlayColour, [](int x, int y) { return tb::Right(x, y, 1) || tb::Right(x, y, 8); });
    } else if (command == ID_PRINTER) {
        // A printer with its sheet coming out.
        Fill(p, Black, [&](int x, int y) { return outline(x, y, 4, 1, 11, 5); });
        // The body covers rows 6 to 10, directly below the paper feed, which ends on row 5. The
        // sheet drawn next starts on the body's last row, so it seems to come out of it.
        Fill(p, Argb(90, 90, 90), [](int x, int y) { return x >= 1 && x <= 14 && y >= 6 && y <= 10; });
        Fill(p, Black, [&](int x, int y) { return outline(x, y, 4, 10, 11, 14); });
        // A single lit pixel on the body. It has to follow the body's fill, which would otherwise
        // paint over it.
        Fill(p, Argb(20, 170, 40), [](int x, int y) { return x == 12 && y == 8; });
    }
    return p;
}

} // namespace

const std::vector<int>& DefaultGainBar()
{
    // The order here is the order on the bar. A zero is no command but a gap between groups. The
    // list is static, so the returned reference stays valid.
    static const std::vector<int> bar{ID_GAIN0_SPIN, ID_NORMALIZE0, ID_TVG_SPIN, 0, ID_SONAR_ON, 0,
                                      ID_CONTROL_PANEL, 0, ID_NEW_MARK, 0, ID_RECORD, 0, ID_PLAYBACK,
                                      ID_PLAYBACK_SLOWER, ID_PLAYBACK_FASTER, 0, ID_PRINTER};
    return bar;
}

const std::vector<ButtonGroup>& CustomizeButtonGroups()
{
    // The groups offer more than the default bar, such as the gains of channels 1 and 2, but they
    // don't hold ID_TVG_SPIN. Neither list can stand in for the other.
    static const std::vector<ButtonGroup> groups{
        {"Video Gain",
         {ID_GAIN0_SPIN, ID_NORMALIZE0, ID_GAIN1_SPIN, ID_NORMALIZE1, ID_GAIN2_SPIN, ID_NORMALIZE2, 0, 0, ID_SONAR_ON,
          ID_SONAR_SSL, ID_SONAR_SSH, 0, ID_CONTROL_PANEL, ID_SHOW_SETUP, 0, 0, ID_NEW_MARK, 0, ID_RECORD, 0,
          ID_PLAYBACK, ID_PLAYBACK_SLOWER, ID_PLAYBACK_FASTER, 0, ID_PRINTER}},
        {"Sonar Control", {ID_SONAR_ON, ID_SONAR_SSL, ID_SONAR_SSH, 0, ID_CONTROL_PANEL, ID_SHOW_SETUP}},
    };
    return groups;
}

bool RegisterGainBar(int resourceId, const std::vector<int>& commands)
{
    // The whole list is checked before anything is registered, so one unknown command makes the
    // call return false and leaves the toolbar as it was. Repeated commands are accepted, and so
    // is an empty list.
    for (int command : commands) {
        // Both lists have to be searched: ID_TVG_SPIN is found only in the default bar,
        // ID_GAIN1_SPIN only in the groups. Zero passes as a gap.
        bool known = command == 0 || std::find(DefaultGainBar().begin(), DefaultGainBar().end(), command) != DefaultGainBar().end();
        for (const ButtonGroup& g : CustomizeButtonGroups())
            known = known || std::find(g.commands.begin(), g.commands.end(), command) != g.commands.end();
        if (!known)
            return false;
    }
    tb::RegisterDrawnToolBar(resourceId, commands, Glyph);
    return true;
}

void RegisterSubBottomResources()
{
    static std::once_flag once;
    // Later calls do nothing, and a call made while another thread is registering waits until that
    // is finished. If the registration throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        // In the command strings a newline parts the longer prompt from the button's short tip.
        // Strings without one have no separate tip.
        SetStrings({
            {IDR_MAINFRAME, "Quorvane  Nerivade - Sub-Bottom 4.09"},
            {ID_INDICATOR_GPS, "GPS:OFF"},
            {ID_INDICATOR_NET, "NET:OFF"},
            {ID_INDICATOR_RECORD, "Record:OFF"},
            {ID_INDICATOR_ALT, "Alt : Off"},
            {ID_STRING_GPS_ON, "GPS:ON"},
            {ID_STRING_PLAYBACK, "Playback"},
            {ID_STRING_NET_ON, "NET:ON"},
            {IDC_GAIN0, "Current Gain 0\nGain 0"},
            {IDC_GAIN1, "Current Gain 1\nGain 1"},
            {IDC_GAIN2, "Current Gain 2\nGain 2"},
            {IDC_TVG, "Current TVG\nTVG"},
            {131, "Selectable Tools"},
            {ID_STRING_CUSTOMIZE, "Customize"},
            {ID_GAIN_UP, "Increase Gain by 3db\nGain+"},
            {ID_GAIN_DOWN, "Decrease Gain\nGain-"},
            {ID_GAIN_RESET, "Reset Gain\nGain0"},
            {ID_GAIN1_UP, "Increase Gain by 3db\nGain+"},
            {ID_GAIN1_DOWN, "Decrease Gain 1\nGain-"},
            {ID_GAIN1_RESET, "Reset Gain 1\nGain0"},
            {ID_NORMALIZE0, "Normalize 0\nNorm 0"},
            {ID_NORMALIZE1, "Normalize 1\nNorm   1"},
            {ID_NORMALIZE2, "Normalize 2\nNorm 2"},
            {ID_SONAR_ON, "Enable or Disable Pinging SB\nPing SB+-"},
            {ID_SINGLE_PING, "Send a single sonar ping\nPing1"},
            {ID_SONAR_SSL, "Enable or Disable Pinging SSL\nPing SSL+-"},
            {ID_SONAR_SSH, "Enable or Disable Pinging SSH\nPing SSH+-"},
            {ID_UNITS, "Display Units of Meters or ms\nM/ms"},
            {ID_CONTROL_PANEL, "Control Panel\nControl Panel Options"},
            {ID_SHOW_SETUP, "Show Setup\nShow Setup Options"},
            {ID_NEW_MARK, "Insert New Event Mark Number\nNew Mark"},
            {ID_RECORD, "Record On / Off\nRecord"},
            // The menu's words, so that the button's tip is not its bare number.
            {ID_PLAYBACK, "Playback / Pause\nPlayback / Pause"},
            {ID_PLAYBACK_SLOWER, "Playback Slower\nSlow Down Playback Rate"},
            {ID_PLAYBACK_FASTER, "Playback Faster\nIncrease Playback Rate"},
            {ID_PRINTER, "Turn Printer On / Off\nPrinter On"},
            {ID_LOAD_CONFIGURATION, "Load configuration file."},
            {ID_SAVE_CONFIGURATION, "Save Configuration Settings"},
            {ID_EXIT_NO_SAVE, "Exit but do not save settings\nExit no save."},
            {ID_CUSTOMIZE, "Customize Toolbar Dialog\nCustomize"},
            {ID_ZOOM_IN, "Zoom in or out in display window."},
            {ID_ZOOM_OUT, "Zoom in or out in display window."},
            {ID_MISC_CHANGE, "Misc Change Made."},
        });
        // Builds the File menu in two forms. The one for the main frame starts with New, Open and
        // Print Setup, while the one for a display window starts at Load Configuration. Sharing
        // the rest keeps the configuration and exit items the same in both.
        const auto file = [](bool display) {
            std::vector<MenuItemTemplate> items;
            if (!display) {
                items.push_back(Item(57600, "&New\tCtrl+N"));
                items.push_back(Item(57601, "&Open...\tCtrl+O"));
                items.push_back(Item(57606, "P&rint Setup..."));
                items.push_back(Separator());
            }
            items.push_back(Item(ID_LOAD_CONFIGURATION, "&Load Configuration ..."));
            items.push_back(Item(ID_SAVE_CONFIGURATION, "&Save Configuration"));
            items.push_back(Separator());
            items.push_back(Item(ID_EXIT_NO_SAVE, "Exit / &Dont Save Settings"));
            items.push_back(Item(ID_APP_EXIT, "E&xit / Save Settings"));
            return Popup("&File", items);
        };
        // Built once and placed in both menus, as is the Help menu, so the two can't drift apart.
        const auto view = Popup("&View", {Item(ID_VIEW_TOOLBAR, "&Toolbar"), Item(ID_VIEW_STATUS_BAR, "&Status Bar")});
        const auto help = Popup("&Help", {Item(ID_APP_ABOUT, "&About Nerivade...")});
        // The title, the menu and the icon of the main frame are registered under the same
        // identifier, each through its own call.
        SetMenuResource(IDR_MAINFRAME, {file(false), view, help});
        SetMenuResource(IDR_SUBBOTTOMTYPE,
                        {file(true),
                         Popup("&Display", {Item(ID_GAIN_UP, "Increase Gain"), Item(ID_GAIN_DOWN, "Decrease Gain"),
                                            Item(ID_GAIN_RESET, "Reset Gain"), Item(ID_NORMALIZE0, "Normalize"),
                                            Separator(), Item(ID_ZOOM_IN, "Zoom &In"),
                                            Item(ID_ZOOM_OUT, "Zoom &Out")}),
                         Popup("&Sonar", {Item(ID_SONAR_ON, "Sonar On"), Item(ID_CONTROL_PANEL, "Control Panel..."),
                                          Item(ID_NEW_MARK, "New &Mark"), Separator(),
                                          Item(ID_RECORD, "&Record To File"), Item(ID_PLAYBACK, "Playback / Pause"),
                                          Item(ID_PLAYBACK_SLOWER, "Playback S&lower"),
                                          Item(ID_PLAYBACK_FASTER, "Playback &Faster"), Separator(),
                                          Item(ID_PRINTER, "&Printer On")}),
                         view, help});
        // The program's icon: a sounding ping over a sea bed.
        {
            constexpr int size = 32;
            // Each pixel starts as opaque dark blue, the top byte being the alpha, so the loop
            // only has to paint the sea bed and the rings.
            std::vector<std::uint32_t> icon(size * size, 0xFF103060);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Offsets from the ping's source at column 16, row 4. Being near the top edge,
                    // it leaves most of each ring below it.
                    const int dx = x - 16, dy = y - 4;
                    const int r2 = dx * dx + dy * dy;
                    // The bed takes rows 25 to 31 and is tested first, so no ring can be drawn
                    // over it. The rings are one pixel wide, with the inner radius left out and
                    // the outer included: straight below the source, row 12 is at distance 8 and
                    // stays dark, while row 13 is at distance 9 and is lit.
                    if (y > 24)
                        icon[static_cast<std::size_t>(y * size + x)] = 0xFFB08040;
                    else if ((r2 > 8 * 8 && r2 <= 9 * 9) || (r2 > 14 * 14 && r2 <= 15 * 15))
                        icon[static_cast<std::size_t>(y * size + x)] = 0xFFF0F0F0;
                }
            SetImage(IDR_MAINFRAME, size, size, icon);
        }
        // The "Video Gain" bar; the spin buttons take the places of their commands.
        RegisterGainBar(IDR_GAINBAR, DefaultGainBar());
    });
}

} // namespace subbottom
