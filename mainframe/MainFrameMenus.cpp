/*
 * Composes the main frame's menu for a system type out of tables whose rows pair a command and its
 * text with a written list of types. TypesOf turns such a list into a set, Items keeps the rows
 * that name the type, and MainFrameMenuFor then inserts and rewords entries according to the frame
 * resource the type uses. MainFrameRegisterResources goes through the types in ascending order and
 * registers one menu and one title per frame, so several types can share a result.
 */
#include "mainframe/MainFrameMenus.h"

#include <cstdlib>
#include <set>
#include <string>

#include "core/app/SystemTypes.h"
#include "platform/ui/Resources.h"

namespace nerivade {

namespace {

using platform::ui::Item;
using platform::ui::MenuItemTemplate;
using platform::ui::Popup;
using platform::ui::Separator;

// A list of types as the command tables write it: "1, 4, 10-16", "all",
// "all but 17, 19". "all" means every type that has a menu.
std::set<int> TypesOf(const std::string& text)
{
    // Built once, at the first call, then reused. A number left out here has no menu: HasMenu
    // tests this same set, so a new type must be added here before a row that says "all" can reach
    // it.
    static const std::set<int> all = [] {
        std::set<int> s{0, 1, 4, 5, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 26, 27, 28, 29, 30, 32, 33, 34};
        for (int t = 37; t <= 53; ++t)
            s.insert(t);
        return s;
    }();
    std::string list = text;
    std::set<int> result;
    bool except = false;
    // "all" alone has length 3, so the set is returned whole and nothing is left to parse. A
    // longer text must contain "but": for "all but 17, 19" the set starts full, the list becomes "
    // 17, 19" and the numbers found below are taken out.
    if (list.rfind("all", 0) == 0) {
        result = all;
        except = list.size() > 3;
        list = except ? list.substr(list.find("but") + 3) : std::string();
    }
    const char* p = list.c_str();
    // strtol skips blanks by itself; at a comma it converts nothing, end stays at p and the loop
    // steps one character on. "10, 12-16" gives 10, then 12 with a hyphen straight after it, so
    // last becomes 16. A blank before the hyphen would make the next pass read -16 as a number of
    // its own.
    while (*p) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            p = end;
        }
        for (long t = first; t <= last; ++t) {
            if (except)
                result.erase(static_cast<int>(t));
            else
                result.insert(static_cast<int>(t));
        }
    }
    return result;
}

struct Entry {
    int id;
    const char* text;
    const char* types;
};

// Items of the View menu after the layout items.
constexpr Entry kViewItems[] = {
    {32865, "Altitude Display", "all but 17, 19, 29"},
    {32875, "Depth Display", "all but 17, 19"},
    {32876, "Pitch/Roll Display", "all but 17, 18, 19"},
    {32864, "Cable Counter Display", "1, 4, 5, 10, 12-16, 20, 22, 26, 28, 30, 32, 34, 37-40, 47-49"},
    {32895, "Water Depth Display", "all but 17, 18, 19"},
    {32887, "Ice Draft Display", "18"},
};

// The first three rows matter by position, because MainFrameMenuFor inserts entries at index 3.
// The two Image Capture rows have different commands and no type in common; types that get the
// Image Capture popup instead are in neither.
constexpr Entry kConfigurationItems[] = {
    {32776, "&Display", "all but 29"},
    {32869, "&Record", "all but 29"},
    {32833, "&Printer", "all but 27, 29, 33, 41-46, 50-53"},
    {32930, "&Image Capture", "5, 17, 19"},
    {32943, "&Image Capture", "1, 10, 12, 16, 18, 27, 30, 33"},
    {32848, "Navigation &Offsets", "0, 1, 4, 5, 10, 12-16, 20, 22, 26, 28, 30, 32, 34, 37-40, 47-49"},
    {32874, "Navigation O&utputs", "1, 4, 5, 13-15, 20, 22, 26, 28, 32, 34, 37-40, 47-49"},
    {32853, "&External Features", "all but 17, 18, 19, 29, 49"},
    {32923, "S&ystem Time Set", "all but 0, 17, 19"},
    {32835, "&Trigger", "4, 5, 12-16, 19, 20, 22, 26, 28, 30, 32, 34, 37-53"},
    {32836, "Net&work", "all but 0, 17, 19"},
    {32867, "&Serial Ports", "1, 4, 5, 10, 12-16, 20, 22, 26, 28-30, 32, 34, 37-40, 47-49"},
    {32772, "&MultiPulse Calibration", "1, 10, 13, 22, 26, 27, 34"},
    {32866, "&Alerts", "all but 0, 17, 18, 19, 29"},
    {32868, "&Layback", "0, 1, 4, 5, 10, 12-16, 20, 22, 26, 28, 30, 32, 34, 37-40, 47-49"},
    {32863, "&Tow Vehicle", "17, 19"},
    {32888, "Sensor Placement", "18"},
    {32907, "Auxiliary &Sensors", "27, 33, 41-46, 50-53"},
    {32925, "&Frequency Selection", "45, 46"},
    {32926, "Sonar &Port Settings", "27, 33, 41-46, 50-53"},
};

constexpr Entry kControlItems[] = {
    {32773, "&Advanced Sonar Controls", "1, 10"},
    {32815, "&Advanced Sonar Controls", "4, 13-15, 20, 22, 26, 28, 32, 34, 37-47, 50-53"},
    {32849, "&Advanced Sonar Controls", "5, 12, 16-19, 27, 30, 33, 48, 49"},
    {32860, "External Device Controls", "1, 4, 10, 12-16, 18, 20, 22, 26, 28, 30, 32, 34, 37-40, 47"},
    {32878, "&Connection Information", "all but 0, 17, 18, 19"},
    {32840, "&Diagnostic Information", "all but 0"},
    {32879, "Sonar Diagnostics", "all but 0, 18"},
    {32847, "&XTF Output Control", "0, 1, 4, 5, 10, 12-16, 20, 22, 26, 28, 30, 32, 34, 37-40, 47"},
    {32927, "SEG-Y Output Control", "5"},
};

// Each row says "all" since the frame, not the type, decides in MainFrameMenuFor whether this
// popup exists. That method rewords the row at index 4 by position, so a row added above it would
// send the new text to the wrong entry.
constexpr Entry kBathymetryItems[] = {
    {32893, "Basic &Controls", "all"},
    {32903, "&Advanced Controls", "all"},
    {32894, "&Engineering Controls", "all"},
    {32896, "Bathymetry &Display", "all"},
    {32911, "Binned Data Display", "all"},
    {32912, "&Seafloor Display", "all"},
};

template <std::size_t N>
std::vector<MenuItemTemplate> Items(const Entry (&entries)[N], int type)
{
    std::vector<MenuItemTemplate> items;
    for (const Entry& e : entries)
        if (TypesOf(e.types).count(type))
            items.push_back(Item(e.id, e.text));
    return items;
}

bool HasMenu(int type) { return TypesOf("all").count(type) != 0; }

int FrameOf(int type)
{
    // Type 5 has a menu of its own although its start-up refuses it.
    return type == 5 ? 148 : SystemTypeLookup(type).frameResource;
}

}  // namespace

std::vector<MenuItemTemplate> MainFrameMenuFor(int type)
{
    if (!HasMenu(type))
        return {};
    std::vector<MenuItemTemplate> file = {
        Item(1031, "&Load Configuration ..."), Item(1032, "&Save Configuration"), Separator(),
        Item(57665, "E&xit / Save Settings"), Item(1033, "Exit / &Don't Save Settings"),
    };
    // The tool bars and the control dialogs show from the start: their items start checked.
    constexpr unsigned checked = platform::ui::MF_STRING | platform::ui::MF_CHECKED;
    std::vector<MenuItemTemplate> view = {Item(32834, "&Reset"), Item(32854, "&Toolbar", checked),
                                          Item(32852, "&Control dialogs", checked), Separator()};
    for (MenuItemTemplate& item : Items(kViewItems, type)) {
        if (item.id == 32865 && FrameOf(type) == 334)
            item.text = "Ice Clearance Display";
        view.push_back(std::move(item));
    }
    std::vector<MenuItemTemplate> configuration = Items(kConfigurationItems, type);
    // Navigation entries: under "&Navigation", or directly in menus 342 and 379.
    if (!TypesOf("0, 17, 18, 27, 33, 41-46, 50-53").count(type)) {
        // Insertion at index 3 needs at least three entries. Type 29 has exactly three (system
        // time, network, serial ports), so its navigation entry lands at the end; type 4 gets it
        // after Display, Record and Printer.
        const int frame = FrameOf(type);
        if (frame == 342)
            configuration.insert(configuration.begin() + 3, Item(32778, "&Navigation"));
        else if (frame == 379)
            configuration.insert(configuration.begin() + 3, Item(32778, "&NMEA Navigation"));
        else
            configuration.insert(configuration.begin() + 3, Popup("&Navigation", {Item(32778, "&NMEA Navigation")}));
    }
    // Inserted at the same index after Navigation, so where a type has both, as type 4 does, Image
    // Capture ends up in front of Navigation.
    if (TypesOf("0, 4, 13-15, 20, 22, 26, 28, 32, 34, 37-47, 50-53").count(type))
        configuration.insert(configuration.begin() + 3,
                             Popup("&Image Capture", {Item(32932, "SideScan &High"), Item(32933, "SideScan &Low")}));
    // The rewordings search by command id since the insertions above have shifted the positions.
    // When the menu lacks the command, the loop changes nothing.
    if (FrameOf(type) == 379)
        for (MenuItemTemplate& item : configuration)
            if (item.id == 32836)
                item.text = "Net&work Info";
    if (FrameOf(type) == 365)
        for (MenuItemTemplate& item : configuration)
            if (item.id == 32867)
                item.text = "Serial Ports";
    if (FrameOf(type) == 342)
        for (MenuItemTemplate& item : configuration)
            if (item.id == 32863)
                item.text = "Tow &Vehicle";
    if (FrameOf(type) == 316)
        configuration.push_back(Item(32872, "&Navigation"));

    std::vector<MenuItemTemplate> menu = {Popup("&File", file), Popup("&View", view),
                                          Popup("&Configuration", configuration)};
    std::vector<MenuItemTemplate> control = Items(kControlItems, type);
    if (!control.empty())
        menu.push_back(Popup("Co&ntrol", control));
    const int frame = FrameOf(type);
    if (frame == 385 || frame == 395 || frame == 406 || frame == 418) {
        std::vector<MenuItemTemplate> bathymetry = Items(kBathymetryItems, type);
        if (frame == 395)
            bathymetry[4].text = "&Binned Data Display";
        menu.push_back(Popup("Bathymetry", bathymetry));
    }
    menu.push_back(Popup("&Help", {Item(57664, "&About Nerivade...")}));
    return menu;
}

void MainFrameRegisterResources()
{
    std::set<int> done;
    for (int type = 0; type < kSystemTypeCount; ++type) {
        if (!HasMenu(type))
            continue;
        const int frame = FrameOf(type);
        // The lowest type that uses a frame supplies its menu and title; later types with the same
        // frame are skipped. Types sharing a frame therefore need equal rows in the tables, or the
        // differences of the higher ones never show in the registered menu.
        if (!done.insert(frame).second)
            continue;
        platform::ui::SetMenuResource(frame, MainFrameMenuFor(type));
        const SystemTypeInfo& row = SystemTypeLookup(type);
        platform::ui::SetString(frame, row.windowTitle.empty() ? std::string("Quorvane  Nerivade") : row.windowTitle);
    }
}

}  // namespace nerivade
