#pragma once
// The coverage mapper's resources: string table, menu, tool bar and its
// pictures, accelerator table and the program icon, all number 128.

namespace coveragemapper {

enum CommandId : int {
    ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_APP_ABOUT = 57664, ID_HELP = 57670, ID_CONTEXT_HELP = 57671,
    ID_VIEW_TOOLBAR = 59392,
    ID_NEW = 32775, ID_OPEN = 32776, ID_ZOOM_IN_BUTTON = 32778, ID_ZOOM_OUT_BUTTON = 32779,
    ID_MEASURE_DISTANCE = 32780, ID_MEASURE_AREA = 32781, ID_VIEW_SHIP = 32782, ID_VIEW_TARGETS = 32784,
    ID_VIEW_HF = 32785, ID_VIEW_LF = 32786, ID_ZOOM_IN = 32787, ID_ZOOM_OUT = 32788, ID_FOLDER_SELECTION = 32791,
    ID_VIEW_FISH = 32793, ID_EXIT = 32794, ID_EXPORT_CONFIGURATION = 32795, ID_PAN_NORTH = 32797,
    ID_PAN_SOUTH = 32799, ID_PAN_WEST = 32800, ID_PAN_EAST = 32801, ID_AUTO_ZOOM = 32802,
    ID_COLOUR_SHIP = 32803, ID_COLOUR_FISH = 32804, ID_COLOUR_TARGET = 32805, ID_COLOUR_HF_PORT = 32806,
    ID_COLOUR_LF_PORT = 32807, ID_COLOUR_NAV = 32808, ID_COLOUR_GRID = 32809, ID_COLOUR_BACK = 32810,
    ID_COLOUR_RESET = 32811, ID_AUTO_PAN = 32812, ID_RECENTRE_BUTTON = 32813, ID_COLOUR_HF_STBD = 32814,
    ID_COLOUR_LF_STBD = 32815, ID_RECENTRE = 32816, ID_CLEAR_TRACK = 32817, ID_CLEAR_TRACK_BUTTON = 32818,
    ID_IMPORT_MARKS = 32819, ID_EXPORT_MARKS = 32820,
};

inline constexpr int kFrameResource = 128;
inline constexpr int kAboutDialog = 100;

// Registers every resource (once per process; later calls do nothing).
void RegisterCoverageMapperResources();

} // namespace coveragemapper
