#pragma once
// The main frame's resources: menu 129, tool bar 128 with its pictures drawn
// in code, accelerator table 128 (the help keys), and the strings of the
// commands, the status panes and the status lines. Registered once, before
// the frame is created.

#include <array>

namespace vantu::frame_ids {

constexpr int ToolBar = 128;
constexpr int Menu = 129;

// One gain group per gain-controlled display.
struct GainGroup {
    int increase, decrease, reset, normalize, box;
};
constexpr std::array<GainGroup, 4> GainGroups{{
    {32778, 32783, 32784, 32785, 32845},
    {32820, 32821, 32822, 32823, 32846},
    {32854, 32855, 32857, 32856, 32847},
    {32858, 32859, 32861, 32860, 32848},
}};
// The tool bar item of group i's gain box.
constexpr int GainBoxItem(int group) { return 4 * group + 15; }
constexpr int GainBoxWidth = 56;
// Display 0's gain list at the end of the bar: item n is the gain 3 n + 1,
// up to the largest gain.
constexpr int GainCombo = 133;
constexpr int GainComboWidth = 56;
constexpr int GainComboItems = 134;

constexpr int SetAllGains = 32853;
constexpr std::array<int, 4> PingSub{32799, 32818, 32819, 32844};
constexpr int SinglePing = 32800;
constexpr int Units = 32808;
constexpr int ControlPanel = 32816;
constexpr int SetupOptions = 32817;
constexpr int RecordToFile = 32825;
constexpr int NewMark = 32827;
constexpr int PlaybackSlower = 32828;
constexpr int PlaybackFaster = 32829;
constexpr int PrinterOn = 32830;
constexpr int SaveConfiguration = 32831;
constexpr int ExitWithoutSaving = 32832;
constexpr int LoadConfiguration = 32833;
// The File menu's recent files, newest first (eight ids from here).
constexpr int RecentFileFirst = 57616;
constexpr int Customize = 32793;
constexpr int MiscChangeMade = 32797;
constexpr int AppExit = 57665;
constexpr int AppAbout = 57664;
// Help Topics (menu), context help (Shift+F1), help (F1), default help.
constexpr int HelpFinder = 57667;
constexpr int ContextHelp = 57669;
constexpr int Help = 57670;
constexpr int DefaultHelp = 57671;
constexpr std::array<int, 4> HelpCommands{HelpFinder, ContextHelp, Help, DefaultHelp};
constexpr int Accelerators = 128;

// Status bars: the main bar's panes and the three status lines.
constexpr int MainStatusBar = 0xE801;
constexpr std::array<int, 4> StatusPanes{0xE720, 0xE721, 0xE722, 0xE723};
constexpr std::array<int, 3> StatusLines{32834, 32835, 32836};

} // namespace vantu::frame_ids

namespace vantu {

void RegisterVantuFrameResources();

} // namespace vantu
