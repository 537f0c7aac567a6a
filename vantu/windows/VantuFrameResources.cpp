/*
 * Builds the main frame's tool bar, menu, accelerators and strings in code and registers them
 * under their resource numbers, once per process. The parts are tied together by command number:
 * the same number selects a button, its picture, its menu item and its help text. The gain
 * commands of the displays are generated from GainGroups in the tool bar, menu and strings alike,
 * so those loops must stay in step with the fields of a group. Button pictures are painted by
 * Glyph from small tests on pixel coordinates.
 */
#include "vantu/windows/VantuFrameResources.h"

#include "core/windows/ToolBarPictures.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vantu {

namespace {

using namespace frame_ids;
using nerivade::toolbar::Argb;
using nerivade::toolbar::Disc;
using nerivade::toolbar::Down;
using nerivade::toolbar::Fill;
using nerivade::toolbar::Picture;
using nerivade::toolbar::Right;
using nerivade::toolbar::Up;
using platform::ui::Item;
using platform::ui::Popup;
using platform::ui::Separator;

std::vector<int> ToolBarCommands()
{
    // The order here is the order of the tool bar, with zeros parting the groups of commands. Each
    // gain group then adds four entries; its reset command is left to the menu.
    std::vector<int> c = {PingSub[0], PingSub[1], PingSub[2], PingSub[3], 0, ControlPanel, 0, NewMark, 0,
                          RecordToFile, 0, PlaybackSlower, PlaybackFaster, 0, SetAllGains};
    for (const GainGroup& g : GainGroups) {
        c.push_back(g.box);
        c.push_back(g.decrease);
        c.push_back(g.increase);
        c.push_back(g.normalize);
    }
    c.push_back(0);
    c.push_back(GainCombo);
    return c;
}

// The member pointer picks which field to compare, so one loop serves every kind of gain command.
// Gives the index of the first group that matches, or -1 when none does.
int GroupOf(int id, int GainGroup::*field)
{
    for (int i = 0; i < static_cast<int>(GainGroups.size()); ++i)
        if (GainGroups[static_cast<std::size_t>(i)].*field == id)
            return i;
    return -1;
}

// The colour of a subsystem's ping button.
std::uint32_t SubsystemColour(int n)
{
    static constexpr std::uint32_t colours[4] = {Argb(18, 64, 255), Argb(20, 150, 40), Argb(230, 120, 0),
                                                 Argb(160, 30, 170)};
    // The mask keeps the index within the four colours: 5 would use colour 1.
    return colours[n & 3];
}

// Each Fill colours the pixels its test accepts, and later ones paint over earlier ones, so the
// order of calls matters. Pixels no test accepts keep the zero they start with.
Picture Glyph(int id)
{
    Picture p{};
    const std::uint32_t black = Argb(0, 0, 0);
    const std::uint32_t gain = Argb(230, 120, 0);
    for (int n = 0; n < 4; ++n)
        if (id == PingSub[static_cast<std::size_t>(n)]) {
            // A ping: a source and its wave fronts, one dot per subsystem number.
            Fill(p, SubsystemColour(n), [](int x, int y) {
                // d is the squared distance from the source at (2, 7). Up to 4 is the dot itself,
                // 25 to 36 the near wave front and 81 to 100 the far one. The limits on x keep
                // only the right-hand arcs: (8, 7) has d = 36 and is painted, while (2, 12) has d
                // = 25 but fails x > 3.
                const int d = (x - 2) * (x - 2) + (y - 7) * (y - 7);
                return d <= 4 || (d >= 25 && d <= 36 && x > 3) || (d >= 81 && d <= 100 && x > 5);
            });
            // Draws n + 1 dots in row 13 at every second column: subsystem 0 has one at x = 9,
            // subsystem 3 has four at 9, 11, 13 and 15.
            Fill(p, black, [n](int x, int y) { return y == 13 && x >= 9 && x <= 9 + 2 * n && (x - 9) % 2 == 0; });
            return p;
        }
    // Gain commands are found by searching GainGroups, not by case labels, so a further group gets
    // its pictures without a change here.
    if (GroupOf(id, &GainGroup::increase) >= 0) {
        Fill(p, gain, Up);
        return p;
    }
    if (GroupOf(id, &GainGroup::decrease) >= 0) {
        Fill(p, gain, Down);
        return p;
    }
    if (GroupOf(id, &GainGroup::normalize) >= 0) {
        Fill(p, gain, [](int x, int y) { return x >= 2 && x <= 13 && (y == 3 || y == 7 || y == 11); });
        return p;
    }
    if (GroupOf(id, &GainGroup::box) >= 0 || id == GainCombo) {
        // The ranges bound a rectangle and the last bracket keeps only its edge, which leaves the
        // inside of the box open.
        Fill(p, Argb(128, 128, 128), [](int x, int y) {
            return x >= 1 && x <= 14 && y >= 3 && y <= 11 && (x == 1 || x == 14 || y == 3 || y == 11);
        });
        return p;
    }
    switch (id) {
    case ControlPanel: // a panel of sliders
        Fill(p, Argb(60, 60, 60), [](int x, int y) {
            return x >= 1 && x <= 14 && y >= 1 && y <= 13 && (x == 1 || x == 14 || y == 1 || y == 13);
        });
        Fill(p, Argb(18, 64, 255), [](int x, int y) {
            return (x == 4 && y >= 3 && y <= 11) || (x == 8 && y >= 3 && y <= 11) || (x == 11 && y >= 3 && y <= 11);
        });
        // Painted after the three slider tracks so that the knobs cover them, each three pixels
        // wide and centred on its track at x = 4, 8 or 11.
        Fill(p, black, [](int x, int y) {
            return (y == 9 && x >= 3 && x <= 5) || (y == 5 && x >= 7 && x <= 9) || (y == 7 && x >= 10 && x <= 12);
        });
        break;
    case NewMark: // a flag
        Fill(p, black, [](int x, int y) { return x == 3 && y >= 1 && y <= 13; });
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return x >= 4 && x <= 11 && y >= 1 && y <= 6; });
        break;
    case RecordToFile:
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return Disc(x, y, 5); });
        break;
    case PlaybackSlower: // play behind a bar
        Fill(p, black, [](int x, int y) { return x >= 2 && x <= 3 && y >= 4 && y <= 10; });
        Fill(p, Argb(20, 150, 40), [](int x, int y) { return Right(x, y, 6); });
        break;
    case PlaybackFaster: // fast forward
        Fill(p, Argb(20, 150, 40), [](int x, int y) { return Right(x, y, 1) || Right(x, y, 8); });
        break;
    // Meant for SetAllGains, but any number without a picture of its own lands here too, so a new
    // button needs a case above to look different.
    default: // set all gains the same: equal bars
        Fill(p, gain, [](int x, int y) { return x >= 2 && x <= 13 && (y == 5 || y == 6 || y == 9 || y == 10); });
        break;
    }
    return p;
}

std::vector<platform::ui::MenuItemTemplate> MenuItems()
{
    // Built ahead of the menu because its length depends on the number of gain groups. Labels
    // count from 0 like the displays: the third group reads "Increase Gain 2".
    std::vector<platform::ui::MenuItemTemplate> gains;
    for (int i = 0; i < static_cast<int>(GainGroups.size()); ++i) {
        const GainGroup& g = GainGroups[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        // Separators go between groups, so the popup does not open with one.
        if (i > 0)
            gains.push_back(Separator());
        gains.push_back(Item(g.increase, "Increase Gain " + n));
        gains.push_back(Item(g.decrease, "Decrease Gain " + n));
        gains.push_back(Item(g.reset, "Reset Gain " + n));
        gains.push_back(Item(g.normalize, "Normalize " + n));
    }
    gains.push_back(Separator());
    gains.push_back(Item(SetAllGains, "Set All Gains The Same"));
    // An ampersand marks the letter that picks the item from the keyboard, as x in "E&xit"; a new
    // item should take a letter still free in its popup.
    return {
        Popup("&File", {Item(LoadConfiguration, "&Load Configuration ..."),
                        Item(SaveConfiguration, "&Save Configuration ..."), Separator(),
                        Item(PrinterOn, "&Printer On"), Separator(), Item(AppExit, "E&xit / Save Settings"),
                        Item(ExitWithoutSaving, "Exit / &Dont Save Settings")}),
        Popup("&Sonar", {Item(PingSub[0], "Ping SUB0"), Item(PingSub[1], "Ping SUB1"), Item(PingSub[2], "Ping SUB2"),
                         Item(PingSub[3], "Ping SUB3"), Item(SinglePing, "Ping1"), Separator(),
                         Item(RecordToFile, "&Record To File"), Item(NewMark, "New &Mark"), Separator(),
                         Item(PlaybackSlower, "Playback S&lower"), Item(PlaybackFaster, "Playback &Faster")}),
        Popup("&Gain", gains),
        Popup("&View", {Item(Units, "Display Units of Meters or ms"), Separator(),
                        Item(ControlPanel, "Control Panel..."), Item(SetupOptions, "Setup Options..."),
                        Item(Customize, "Customize")}),
        Popup("&Help", {Item(HelpFinder, "&Help Topics"), Item(AppAbout, "&About Vantu...")}),
    };
}

void RegisterStrings()
{
    // By the MFC convention the text before the line break is the long help for the status bar and
    // the text after it the short tip. Entries without a break, such as those for the status
    // panes, are a single text.
    std::vector<std::pair<int, std::string>> strings = {
        {PingSub[0], "Ping subsystem 0 on or off\nPing SUB0"},
        {PingSub[1], "Ping subsystem 1 on or off\nPing SUB1"},
        {PingSub[2], "Ping subsystem 2 on or off\nPing SUB2"},
        {PingSub[3], "Ping subsystem 3 on or off\nPing SUB3"},
        {SinglePing, "One ping of subsystem 0\nPing1"},
        {ControlPanel, "Show or hide the Status And Control window\nControl Panel"},
        {SetupOptions, "Installation options\nSetup Options"},
        {NewMark, "Next event mark\nNew Mark"},
        {RecordToFile, "Record to file on or off\nRecord To File"},
        {PlaybackSlower, "Play back at half the rate\nPlayback Slower"},
        {PlaybackFaster, "Play back at twice the rate\nPlayback Faster"},
        {SetAllGains, "Give every display the gain of display 0\nSet All Gains The Same"},
        {Units, "Display units of meters or ms\nUnits"},
        {PrinterOn, "Printer on or off\nPrinter On"},
        {SaveConfiguration, "Save the settings to a file\nSave Configuration"},
        {LoadConfiguration, "Load the settings from a file\nLoad Configuration"},
        {ExitWithoutSaving, "Exit without saving the settings\nExit / Dont Save Settings"},
        {AppExit, "Save the settings and exit\nExit / Save Settings"},
        {GainCombo, "Gain of display 0\nGain 0"},
        {HelpFinder, "List the help topics\nHelp Topics"},
        {ContextHelp, "Help for the item clicked next\nHelp"},
        {Help, "Help for the window in use\nHelp"},
        {DefaultHelp, "Help\nHelp"},
        {MiscChangeMade, "Misc Change Made."},
        {StatusPanes[0], "GPS:OFF"},
        {StatusPanes[1], "NET:OFF"},
        {StatusPanes[2], "Record:OFF"},
        {StatusPanes[3], "Alt : Off"},
        {StatusLines[0], "Status Line 1"},
        {StatusLines[1], "Status Line 2"},
        {StatusLines[2], "Status Line 3"},
    };
    // Adds the same two-part texts for the gain commands, including reset and the gain box, with
    // the group's index as the display number.
    for (int i = 0; i < static_cast<int>(GainGroups.size()); ++i) {
        const GainGroup& g = GainGroups[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        strings.push_back({g.increase, "Increase the gain of display " + n + "\nIncrease Gain " + n});
        strings.push_back({g.decrease, "Decrease the gain of display " + n + "\nDecrease Gain " + n});
        strings.push_back({g.reset, "Gain of display " + n + " to 0\nReset Gain " + n});
        strings.push_back({g.normalize, "Normalize display " + n + "\nNormalize " + n});
        strings.push_back({g.box, "Gain of display " + n + "\nGain " + n});
    }
    // The texts are moved out, so the list must not be read after this loop.
    for (auto& [id, text] : strings)
        platform::ui::SetString(id, std::move(text));
}

} // namespace

void RegisterVantuFrameResources()
{
    static std::once_flag once;
    // Further calls return without registering again, and a call from another thread waits until
    // the first has finished. Should the first one throw, the next call tries again from the
    // start.
    std::call_once(once, [] {
        nerivade::toolbar::RegisterDrawnToolBar(ToolBar, ToolBarCommands(), Glyph);
        platform::ui::SetMenuResource(Menu, MenuItems());
        // Both entries use the F1 key; FVIRTKEY says the code is a virtual key and not a
        // character, and FSHIFT separates help for a clicked item from help for the window in use.
        platform::ui::SetAcceleratorResource(Accelerators, {
            {platform::ui::FVIRTKEY, platform::ui::VK_F1, Help},
            {platform::ui::FVIRTKEY | platform::ui::FSHIFT, platform::ui::VK_F1, ContextHelp},
        });
        RegisterStrings();
    });
}

} // namespace vantu
