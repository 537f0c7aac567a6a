#pragma once
// The sub-bottom program's numbered resources: its two menus (128 while no
// display window is open, 129 with one), the string table of its commands
// and panes, and the tool bar of the gain and sonar buttons with pictures
// drawn here.

#include <string>
#include <vector>

namespace subbottom {

enum SubBottomIds : int {
    IDR_MAINFRAME = 128,
    IDR_SUBBOTTOMTYPE = 129,
    IDR_GAINBAR = 136,
    IDR_GAINBAR_CUSTOM = 139,
    ID_STRING_SELECTABLE_TOOLS = 131,
    ID_STRING_CUSTOMIZE = 20538,
    IDD_ABOUTBOX = 100,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_GPS = 59146,
    ID_INDICATOR_NET = 59143,
    ID_INDICATOR_RECORD = 59144,
    ID_INDICATOR_ALT = 59155,
    ID_STRING_GPS_ON = 59147,
    ID_STRING_PLAYBACK = 59148,
    ID_STRING_NET_ON = 59150,
    ID_GAIN_UP = 32778,
    ID_GAIN_DOWN = 32783,
    ID_GAIN_RESET = 32784,
    ID_GAIN1_UP = 32820,
    ID_GAIN1_DOWN = 32821,
    ID_GAIN1_RESET = 32822,
    ID_NORMALIZE0 = 32785,
    ID_NORMALIZE1 = 32823,
    ID_NORMALIZE2 = 32824,
    ID_GAIN0_SPIN = 32794,
    ID_TVG_SPIN = 32796,
    ID_GAIN1_SPIN = 32798,
    ID_GAIN2_SPIN = 32809,
    ID_SONAR_ON = 32799,
    ID_SINGLE_PING = 32800,
    ID_SONAR_SSL = 32818,
    ID_SONAR_SSH = 32819,
    ID_UNITS = 32808,
    ID_CONTROL_PANEL = 32816,
    ID_SHOW_SETUP = 32817,
    ID_NEW_MARK = 32827,
    ID_RECORD = 32825,
    ID_PLAYBACK = 32839,
    ID_PLAYBACK_SLOWER = 32828,
    ID_PLAYBACK_FASTER = 32829,
    ID_PRINTER = 32830,
    ID_LOAD_CONFIGURATION = 32833,
    ID_SAVE_CONFIGURATION = 32831,
    ID_EXIT_NO_SAVE = 32832,
    ID_APP_EXIT = 57665,
    ID_CUSTOMIZE = 32793,
    ID_ZOOM_IN = 32771,
    ID_ZOOM_OUT = 32772,
    ID_APP_ABOUT = 57664,
    ID_MISC_CHANGE = 32797,
    ID_STATUS_LINE1 = 32834,
    ID_STATUS_LINE2 = 32835,
    ID_STATUS_LINE3 = 32836,
    IDC_GAIN0 = 133,
    IDC_TVG = 134,
    IDC_GAIN1 = 159,
    IDC_GAIN2 = 160,
};

// Registers menus, strings and the tool bar (once per process).
void RegisterSubBottomResources();

// The "Video Gain" bar as the program defines it (0 is a separator).
const std::vector<int>& DefaultGainBar();

// The button groups the tool-bar customisation offers.
struct ButtonGroup {
    std::string name;
    std::vector<int> commands; // 0 is a separator
};
const std::vector<ButtonGroup>& CustomizeButtonGroups();

// Registers a tool bar resource (and its pictures) of these commands under
// the number; false, and nothing registered, for a command neither in a
// group nor on the default bar.
bool RegisterGainBar(int resourceId, const std::vector<int>& commands);

} // namespace subbottom
