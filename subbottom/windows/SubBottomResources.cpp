#include "subbottom/windows/SubBottomResources.h"

#include "platform/ui/FrameResources.h"
#include "platform/ui/Resources.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace subbottom {

using namespace platform::ui;

namespace {

constexpr int PictureWidth = 16;
constexpr int PictureHeight = 15;

// Each button's picture is a filled disc in the colour of its command.
std::uint32_t PictureColour(int command)
{
    switch (command) {
    case ID_GAIN0_SPIN:
    case ID_GAIN1_SPIN:
    case ID_GAIN2_SPIN:
        return 0xFF2060C0;
    case ID_NORMALIZE0:
    case ID_NORMALIZE1:
    case ID_NORMALIZE2:
        return 0xFF20A040;
    case ID_TVG_SPIN:
        return 0xFF8040C0;
    case ID_SONAR_ON:
    case ID_SONAR_SSL:
    case ID_SONAR_SSH:
        return 0xFFC03020;
    case ID_CONTROL_PANEL:
    case ID_SHOW_SETUP:
        return 0xFF606060;
    case ID_NEW_MARK:
        return 0xFFE0A000;
    case ID_RECORD:
        return 0xFFD02020;
    case ID_PLAYBACK:
        return 0xFF209090;
    case ID_PLAYBACK_SLOWER:
    case ID_PLAYBACK_FASTER:
        return 0xFF4080FF;
    default:
        return 0xFF303030;
    }
}

} // namespace

const std::vector<int>& DefaultGainBar()
{
    static const std::vector<int> bar{ID_GAIN0_SPIN, ID_NORMALIZE0, ID_TVG_SPIN, 0, ID_SONAR_ON, 0,
                                      ID_CONTROL_PANEL, 0, ID_NEW_MARK, 0, ID_RECORD, 0, ID_PLAYBACK,
                                      ID_PLAYBACK_SLOWER, ID_PLAYBACK_FASTER, 0, ID_PRINTER};
    return bar;
}

const std::vector<ButtonGroup>& CustomizeButtonGroups()
{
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
    for (int command : commands) {
        bool known = command == 0 || std::find(DefaultGainBar().begin(), DefaultGainBar().end(), command) != DefaultGainBar().end();
        for (const ButtonGroup& g : CustomizeButtonGroups())
            known = known || std::find(g.commands.begin(), g.commands.end(), command) != g.commands.end();
        if (!known)
            return false;
    }
    // The pictures side by side in the order of the bar's buttons.
    const int n = static_cast<int>(std::count_if(commands.begin(), commands.end(), [](int c) { return c != 0; }));
    const int w = PictureWidth, h = PictureHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * std::max(n, 1) * h), 0xFFC0C0C0);
    int b = 0;
    for (int command : commands) {
        if (command == 0)
            continue;
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                const int dx = 2 * x - (w - 1), dy = 2 * y - (h - 1);
                if (dx * dx + dy * dy <= 11 * 11)
                    pixels[static_cast<std::size_t>(y * w * std::max(n, 1) + b * w + x)] = PictureColour(command);
            }
        ++b;
    }
    SetImage(resourceId, w * std::max(n, 1), h, pixels);
    SetToolBarResource(resourceId, {.image = resourceId, .commands = commands});
    return true;
}

void RegisterSubBottomResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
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
        const auto view = Popup("&View", {Item(ID_VIEW_TOOLBAR, "&Toolbar"), Item(ID_VIEW_STATUS_BAR, "&Status Bar")});
        const auto help = Popup("&Help", {Item(ID_APP_ABOUT, "&About Nerivade...")});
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
            std::vector<std::uint32_t> icon(size * size, 0xFF103060);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int dx = x - 16, dy = y - 4;
                    const int r2 = dx * dx + dy * dy;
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
