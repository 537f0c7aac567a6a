/*
 * Decides which tool bars and status panes a system type gets and builds them in the frame window.
 * The type selects a layout, the layout selects up to four plans, and a plan pairs a picture
 * resource with a contents string in which a number is a button, a dot a separator and a bracketed
 * number an edit box. The same string feeds both the registered button list and the live bar,
 * which keeps their item positions in step. Create registers the resources, makes bar 2 visible
 * and the others hidden, and adds the status bar last.
 */
#include "mainframe/MainFrameToolBars.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>

#include "core/windows/CColorStatusBar.h"
#include "core/windows/ToolBarPictures.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolBar.h"

namespace nerivade {

namespace {

using platform::ui::FrameWindow;
using platform::ui::ToolBar;

constexpr int kToolBarId = 59392;
constexpr int kStatusBarId = 59393;
// Width of the gap in the bar, not of the box: CreateBar insets the box by 5 on either side, so 46
// leaves 36.
constexpr int kEditWidth = 46;
// The rate box shows "%.2f" of a rate the settings may hold up to "100.00":
// in this platform's font that needs more than the other boxes' width, and a
// box that cannot scroll would show only its last digits ("00.00").
constexpr int kRateEditWidth = 64;
constexpr int kSeparatorWidth = 18;

// Bar contents, left to right.
const char* const kSingleA1 = "32787 . 32789 [1072] 32788 . 32790 32792 [1073] 32791 . 32858 32794 [1074] 32793 . 32873 . "
                              "32795 32796 32797 . 32798 . 32855";
// The bars of a layout repeat button commands but not edit ids: the gain box is [1073] in bar 1
// and [1077] in bar 2, so both can exist in one frame.
const char* const kSingleA2 = "32799 32800 32801 32802 . 32786 . 32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . "
                              "32873 . 32798 . 32855";
const char* const kSingleB1Base = "32787 . 32789 [1072] 32788 . 32790 32792 [1073] 32791 . 32858 32794 [1074] 32793 . "
                                  "32795 32796 32797 . 32798 . 32855 .";
const char* const kSingleB2Base = "32799 32800 32801 32802 . 32786 . 32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . "
                                  "32798 . 32855 .";
const char* const kDelay1 = "32787 . 32862 [1233] 32861 . 32790 32792 [1073] 32791 . 32794 [1074] 32793 . 32795 32796 32797 "
                            ". 32798 . 32855";
const char* const kDelay2 = "32786 . 32790 32792 [1077] 32791 . 32794 [1078] 32793 . 32799 32800 32801 32802 . 32798 . 32855";
const char* const kRate1 = "32787 . 32946 [1675] 32945 . 32790 32792 [1073] 32791 . 32858 32794 [1074] 32793 . 32795 32797 "
                           ". 32798 . 32820 32822 [1122] 32821 . 32859 32824 [1120] 32823 . 32855";
const char* const kRate2 = "32786 . 32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . 32799 32800 32801 32802 . 32798 . "
                           "32820 32822 [1123] 32821 . 32859 32824 [1121] 32823 . 32855";
const char* const kDual1 = "32787 . 32789 [1072] 32788 . 32790 32792 [1073] 32791 . 32858 32794 [1074] 32793 . 32856 . "
                           "32795 32796 32797 . 32798 . 32817 . 32819 [1124] 32818 . 32820 32822 [1122] 32821 . 32859 "
                           "32824 [1120] 32823 . 32857 . 32855";
const char* const kDual4 = "32787 . 32789 [1215] 32788 . 32790 32792 [1211] 32791 . 32858 32794 [1213] 32793 . 32873 . "
                           "32795 32796 32797 . 32798 . 32816 . 32819 [1216] 32818 . 32855";
const char* const kDual3 = "32786 . 32789 [1274] 32788 . 32795 32796 32797 . 32798 . 32817 . 32819 [1275] 32818 . 32820 "
                           "32822 [1212] 32821 . 32859 32824 [1214] 32823 . 32857 . 32855";
const char* const kDual2 = "32786 . 32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . 32856 . 32799 32800 32801 32802 . "
                           "32798 . 32816 . 32820 32822 [1123] 32821 . 32859 32824 [1121] 32823 . 32857 . 32855";
const char* const kDualRec1 = "32795 32796 32797 . 32798 . 32789 [1072] 32788 . 32790 32792 [1073] 32791 . 32858 32794 [1074] "
                              "32793 . 32856 . 32819 [1124] 32818 . 32820 32822 [1122] 32821 . 32859 32824 [1120] 32823 . "
                              "32857 . 32855";
const char* const kDualRec4 = "32795 32796 32797 . 32798 . 32789 [1215] 32788 . 32790 32792 [1211] 32791 . 32858 32794 [1213] "
                              "32793 . 32873 . 32855";
const char* const kDualRec3 = "32795 32796 32797 . 32798 . 32819 [1216] 32818 . 32820 32822 [1212] 32821 . 32859 32824 [1214] "
                              "32823 . 32857 . 32855";
const char* const kDualRec2 = "32799 32800 32801 32802 . 32798 . 32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . 32856 . "
                              "32820 32822 [1123] 32821 . 32859 32824 [1121] 32823 . 32857 . 32855";
const char* const kPlayback = "32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . 32856 . 32799 32800 32801 32802 . 32798 . "
                              "32820 32822 [1123] 32821 . 32859 32824 [1121] 32823 . 32857 . 32855";
const char* const kInterface = "32790 32792 [1077] 32791 . 32858 32794 [1078] 32793 . 32856 . 32798 . 32820 32822 [1123] "
                               "32821 . 32859 32824 [1121] 32823 . 32857 . 32880 32882 [1440] 32881 . 32884 [1441] 32883 . "
                               "32855";

bool DualType(int t)
{
    return t == 4 || t == 14 || t == 15 || t == 20 || t == 26 || t == 28 || t == 32 || t == 34 || (t >= 37 && t <= 47) ||
           (t >= 50 && t <= 53);
}

// Status pane indicators.
constexpr int kSonar = 32804, kGps = 32814, kRecord = 32803, kNet = 32805, kPower = 32813, kAgc = 32812,
              kReceive = 32844;

// Both bases end in a dot, so the tail starts a new group of buttons. The blank keeps the words
// apart for the parsers: "32855 ." and "32873" become "32855 . 32873".
std::string SingleB(const char* base, const char* tail) { return std::string(base) + " " + tail; }

}  // namespace

// The type sets of the tests do not overlap, so their order has no effect. A number that no test
// names, such as type 0 or one out of range, falls through to Playback.
ToolBarLayout ToolBarLayoutFor(int t)
{
    if (t == 1 || t == 6 || t == 10)
        return ToolBarLayout::SingleA;
    if (DualType(t))
        return ToolBarLayout::Dual;
    if (t == 5 || t == 17 || t == 19)
        return ToolBarLayout::Delay;
    if (t == 12 || t == 30 || t == 27 || t == 33)
        return ToolBarLayout::SingleB;
    if (t == 13 || t == 22)
        return ToolBarLayout::DualRecord;
    if (t == 16)
        return ToolBarLayout::SingleC;
    if (t == 18)
        return ToolBarLayout::ManualValues;
    if (t == 29)
        return ToolBarLayout::Interface;
    if (t == 48 || t == 49)
        return ToolBarLayout::Rate;
    return ToolBarLayout::Playback;
}

// Entry 0 is bar 1, entry 1 is bar 2 and so on. Each layout fills entries 0 and 1, which Create
// relies on, while a resource of 0 marks a bar that does not exist. The two numbers after the
// contents are the band flags, copied into the bar by CreateBar.
std::array<ToolBarPlan, 4> ToolBarPlansFor(int t)
{
    const bool b385 = t == 27 || t == 33;
    switch (ToolBarLayoutFor(t)) {
    case ToolBarLayout::SingleA:
        return {{{128, kSingleA1}, {1075, kSingleA2}, {}, {}}};
    case ToolBarLayout::SingleB:
        return {{{b385 ? 385 : 289, SingleB(kSingleB1Base, "32873")}, {b385 ? 386 : 291, SingleB(kSingleB2Base, "32873")},
                 {}, {}}};
    case ToolBarLayout::SingleC:
        return {{{383, SingleB(kSingleB1Base, "32856 32857")}, {384, SingleB(kSingleB2Base, "32856 32857")}, {}, {}}};
    case ToolBarLayout::ManualValues:
        return {{{334, SingleB(kSingleB1Base, "32873 . 32889 [1474] 32890 . 32891 [1475] 32892 .")},
                 {392, SingleB(kSingleB2Base, "32873 . 32889 [1476] 32890 . 32891 [1477] 32892 .")},
                 {},
                 {}}};
    case ToolBarLayout::Delay:
        return {{{316, kDelay1}, {318, kDelay2}, {}, {}}};
    case ToolBarLayout::Rate:
        // Type 49 differs only in the resource of bar 1; contents, band flags and bar 2 are those
        // of type 48.
        return {{{t == 49 ? 1683 : 1671, kRate1, 1, 0}, {1673, kRate2}, {}, {}}};
    case ToolBarLayout::Dual:
        // The flags follow the sonar buttons: 1 goes with a bar that offers off (32787 for the
        // first flag, 32817 for the second), 0 with one that offers on (32786, 32816). Bar 3 with
        // 0 and 1 thus has 32786 and 32817, and bar 4 the reverse pair. The order here is bar 1,
        // 2, 3, 4, unlike that of the strings above.
        return {{{352, kDual1, 1, 1}, {1107, kDual2, 0, 0}, {350, kDual3, 0, 1}, {348, kDual4, 1, 0}}};
    case ToolBarLayout::DualRecord:
        return {{{301, kDualRec1, 1, 1}, {303, kDualRec2, 0, 0}, {307, kDualRec3, 0, 1}, {309, kDualRec4, 1, 0}}};
    case ToolBarLayout::Interface:
        // Bars 1 and 2 are the same plan here and in Playback, so the frame still has two bars;
        // CreateBar leaves the edit boxes out of the hidden one.
        return {{{379, kInterface}, {379, kInterface}, {}, {}}};
    case ToolBarLayout::Playback:
        break;
    }
    return {{{179, kPlayback}, {179, kPlayback}, {}, {}}};
}

// Apart from the leading 0, the entries are ids of strings registered below, whose texts give the
// panes their widths. The default branch serves SingleB, SingleC, Dual and ManualValues, which
// have neither the AGC nor the Receive pane.
std::vector<int> StatusIndicatorsFor(int t)
{
    switch (ToolBarLayoutFor(t)) {
    case ToolBarLayout::Playback:
        return {0, kSonar, kRecord};
    case ToolBarLayout::Interface:
        return {0, kNet, kGps};
    case ToolBarLayout::SingleA:
    case ToolBarLayout::DualRecord:
        return {0, kSonar, kGps, kRecord, kNet, kPower, kAgc, kReceive};
    case ToolBarLayout::Delay:
    case ToolBarLayout::Rate:
        return {0, kSonar, kGps, kRecord, kNet, kPower, kReceive};
    default:
        return {0, kSonar, kGps, kRecord, kNet, kPower};
    }
}

// Gives one entry per word, so the position in the result is the item's position in the bar.
// Separators and edit boxes both become 0: "32787 . 32789 [1072] 32788" yields 32787, 0, 32789, 0,
// 32788. CreateBar later sets up the zero items by the same count.
std::vector<int> ToolBarCommands(const std::string& contents)
{
    std::vector<int> commands;
    std::istringstream in(contents);
    std::string word;
    while (in >> word)
        commands.push_back(word == "." || word.front() == '[' ? 0 : std::stoi(word));
    return commands;
}

// Keeps the order of the string. stoi stops at the closing bracket, so "[1072]" without its first
// character reads as 1072.
std::vector<int> ToolBarEdits(const std::string& contents)
{
    std::vector<int> edits;
    std::istringstream in(contents);
    std::string word;
    while (in >> word)
        if (word.front() == '[')
            edits.push_back(std::stoi(word.substr(1)));
    return edits;
}

namespace {

// Button pictures, drawn here: one simple shape per kind of command,
// coloured by the value it acts on.
using toolbar::Argb;
using toolbar::Disc;
using toolbar::Down;
using toolbar::Fill;
using toolbar::Picture;
using toolbar::Right;
using toolbar::Up;

// Colour goes by the value, not by band or direction, so the increase and decrease arrows of one
// value match. Of the ids Glyph passes in, only 32891 and 32892 reach the default.
std::uint32_t ValueColour(int id)
{
    switch (id) {
    case 32788: case 32789: case 32818: case 32819: return Argb(10, 24, 90);      // range: dark, seen on either band
    case 32791: case 32792: case 32821: case 32822: case 32881: case 32882: return Argb(230, 120, 0);  // gain
    case 32793: case 32794: case 32823: case 32824: case 32883: case 32884: return Argb(140, 40, 170);  // TVG
    case 32861: case 32862: return Argb(0, 140, 140);   // delay
    case 32945: case 32946: return Argb(0, 120, 40);    // rate
    case 32889: case 32890: return Argb(140, 90, 30);   // manual speed
    default: return Argb(0, 150, 200);                  // manual depth
    }
}

// Each Fill colours the points its test accepts, and a later one paints over an earlier one, so
// the white stroke of the sonar buttons must follow the disc. y grows downward.
Picture Glyph(int id)
{
    Picture p{};
    const std::uint32_t black = Argb(0, 0, 0);
    switch (id) {
    case 32786: case 32816:  // sonar on
        Fill(p, Argb(20, 170, 40), [](int x, int y) { return Disc(x, y, 6); });
        Fill(p, Argb(255, 255, 255), [](int x, int y) { return x == 7 && y >= 3 && y <= 11; });
        break;
    case 32787: case 32817:  // sonar off
        Fill(p, Argb(200, 30, 30), [](int x, int y) { return Disc(x, y, 6); });
        Fill(p, Argb(255, 255, 255), [](int x, int y) { return y == 7 && x >= 3 && x <= 11; });
        break;
    case 32788: case 32818: case 32791: case 32821: case 32793: case 32823: case 32861: case 32945: case 32890:
    case 32892: case 32881: case 32883:
        Fill(p, ValueColour(id), Up);
        break;
    case 32789: case 32819: case 32792: case 32822: case 32794: case 32824: case 32862: case 32946: case 32889:
    case 32891: case 32882: case 32884:
        Fill(p, ValueColour(id), Down);
        break;
    case 32790: case 32820: case 32880:  // normalise: level bars
        Fill(p, Argb(230, 120, 0), [](int x, int y) { return x >= 2 && x <= 13 && (y == 3 || y == 7 || y == 11); });
        break;
    case 32858: case 32859:  // automatic TVG: a ramp
        // Column x = 2 gets the single point y = 12; each column to the right gets one more, up to
        // y = 1 to 12 at x = 13.
        Fill(p, Argb(140, 40, 170), [](int x, int y) { return x >= 2 && x <= 13 && y <= 12 && y >= 12 - (x - 2); });
        break;
    case 32795:  // record
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return Disc(x, y, 5); });
        break;
    case 32796: case 32800:  // pause
        Fill(p, black, [](int x, int y) { return y >= 3 && y <= 11 && ((x >= 4 && x <= 6) || (x >= 9 && x <= 11)); });
        break;
    case 32797: case 32801:  // stop
        Fill(p, black, [](int x, int y) { return x >= 3 && x <= 11 && y >= 3 && y <= 11; });
        break;
    case 32799:  // play
        Fill(p, Argb(20, 150, 40), [](int x, int y) { return Right(x, y, 4); });
        break;
    case 32802:  // fast forward
        Fill(p, Argb(20, 150, 40), [](int x, int y) { return Right(x, y, 1) || Right(x, y, 8); });
        break;
    case 32798:  // mark: a flag
        Fill(p, black, [](int x, int y) { return x == 3 && y >= 1 && y <= 13; });
        Fill(p, Argb(220, 0, 0), [](int x, int y) { return x >= 4 && x <= 11 && y >= 1 && y <= 6; });
        break;
    case 32855:  // reset displays: four panes
        Fill(p, Argb(60, 60, 60), [](int x, int y) {
            return x >= 1 && x <= 14 && y >= 1 && y <= 13 && (x == 1 || x == 14 || x == 7 || y == 1 || y == 13 || y == 7);
        });
        break;
    default: {  // speed corrections: a double arrow, with a mark for top or bottom
        // A head point lies as far from its tip column as it does from row 7: the left head runs
        // from (2, 7) to (5, 4) and (5, 10), and the right one mirrors it from (13, 7). Command
        // 32873 keeps this plain arrow; 32856 and 32857 add a blue line below or above.
        Fill(p, black, [](int x, int y) {
            return (y == 7 && x >= 2 && x <= 13) || (std::abs(y - 7) <= 3 && (x - 2 == std::abs(y - 7) || 13 - x == std::abs(y - 7)));
        });
        if (id == 32856)
            Fill(p, Argb(18, 64, 220), [](int x, int y) { return y >= 12 && x >= 2 && x <= 13; });
        if (id == 32857)
            Fill(p, Argb(18, 64, 220), [](int x, int y) { return y <= 2 && x >= 2 && x <= 13; });
        break;
    }
    }
    return p;
}

void RegisterBar(int resource, const std::string& contents)
{
    toolbar::RegisterDrawnToolBar(resource, ToolBarCommands(contents), Glyph);
}

}  // namespace

// Covers each type from 0 to 53, not just the running one. Types that share a resource have the
// same contents for it, so registering the first occurrence is enough; a resource given two
// different contents would keep only the first.
void MainFrameToolBarsRegisterResources()
{
    std::set<int> done;
    for (int t = 0; t <= 53; ++t)
        for (const ToolBarPlan& plan : ToolBarPlansFor(t))
            if (plan.resource != 0 && done.insert(plan.resource).second)
                RegisterBar(plan.resource, plan.contents);
    platform::ui::SetStrings({
        {32786, "Sonar On\nSonar On"}, {32787, "Sonar Off\nSonar Off"}, {32788, "Increase Range\nIncrease Range"},
        {32789, "Decrease Range\nDecrease Range"}, {32790, "Normalize Data\nNormalize Data"},
        {32791, "Increase Gain\nIncrease Gain"}, {32792, "Decrease Gain\nDecrease Gain"},
        {32793, "Increase TVG\nIncrease TVG"}, {32794, "Decrease TVG\nDecrease TVG"}, {32795, "Record\nRecord"},
        {32796, "Pause Record\nPause Record"}, {32797, "Stop Record\nStop Record"}, {32798, "Mark\nMark"},
        {32799, "Playback\nPlayback"}, {32800, "Pause Playback\nPause Playback"},
        {32801, "Stop Playback\nStop Playback"}, {32802, "Fast Forward\nFast Forward"},
        {32816, "Sonar On\nSonar On"}, {32817, "Sonar Off\nSonar Off"}, {32818, "Increase Range\nIncrease Range"},
        {32819, "Decrease Range\nDecrease Range"}, {32820, "Normalize Data\nNormalize Data"},
        {32821, "Increase Gain\nIncrease Gain"}, {32822, "Decrease Gain\nDecrease Gain"},
        {32823, "Increase TVG\nIncrease TVG"}, {32824, "Decrease TVG\nDecrease TVG"},
        {32855, "Reset Displays\nReset Displays"},
        {32856, "Toggle Bottom Speed Correction\nToggle Bottom Speed Correction"},
        {32857, "Toggle Top Speed Correction\nToggle Top Speed Correction"}, {32858, "Auto Set TVG\nAuto Set TVG"},
        {32859, "Auto Set TVG\nAuto Set TVG"}, {32861, "Increase Delay\nIncrease Delay"},
        {32862, "Decrease Delay\nDecrease Delay"}, {32873, "Toggle Speed Correction\nToggle Speed Correction"},
        {32945, "Increase Rate\nIncrease Rate"}, {32946, "Decrease Rate\nDecrease Rate"},
        {32889, "Decrease Manual Speed\nDecrease Manual Speed"}, {32890, "Increase Manual Speed\nIncrease Manual Speed"},
        {32891, "Decrease Manual Depth\nDecrease Manual Depth"}, {32892, "Increase Manual Depth\nIncrease Manual Depth"},
        // Edit boxes: prompt and tool tip.
        {1072, "Range\nRange"}, {1233, "Delay\nDelay"}, {1675, "Rate\nRate"}, {1215, "Range\nRange"},
        {1124, "Range\nRange"}, {1216, "Range\nRange"}, {1073, "Video Gain\nVideo Gain"},
        {1077, "Video Gain\nVideo Gain"}, {1211, "Video Gain\nVideo Gain"}, {1122, "Video Gain\nVideo Gain"},
        {1123, "Video Gain\nVideo Gain"}, {1212, "Video Gain\nVideo Gain"}, {1074, "TVG\nTVG"}, {1078, "TVG\n TVG"},
        {1213, "TVG\n TVG"}, {1120, "TVG\n TVG"}, {1121, "TVG\n TVG"}, {1214, "TVG\n TVG"},
        {1474, "Manual Speed\nManual Speed"}, {1475, "Manual Depth\nManual Depth"},
        {1476, "Manual Speed\nManual Speed"}, {1477, "Manual Depth\nManual Depth"},
        // Status panes: their starting texts, which also set their widths.
        {kSonar, "Sonar: ERROR"}, {kGps, "GPS: ERROR"}, {kRecord, "Record: ERROR"}, {kNet, "Net: ERROR"},
        {kPower, "Power: ERROR"}, {kAgc, "AGC: ERROR  "}, {kReceive, "Receive: NONE"},
    });
}

// Takes what follows the first line break, since a registered text holds the prompt before it and
// the tool tip after it. A text without a break, such as that of a status pane, gives an empty
// string.
std::string MainFrameToolTip(int id)
{
    const std::string text = platform::ui::LoadString(id);
    const auto nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

// Builds the bar of one plan and stores it in bars_[index]. plan.contents must be the string its
// resource was registered with, since items are addressed by word count. Returns 0, or -1 when the
// bar or one of its boxes cannot be made; a bar already made is not taken back here.
int MainFrameToolBars::CreateBar(FrameWindow& frame, int index, const ToolBarPlan& plan, bool visible)
{
    ToolBar* bar = frame.CreateToolBar(plan.resource,
                                       platform::ui::TBSTYLE_FLAT | platform::ui::CBRS_TOP | platform::ui::CBRS_GRIPPER |
                                           platform::ui::CBRS_TOOLTIPS | platform::ui::CBRS_SIZE_DYNAMIC,
                                       kToolBarId);
    if (!bar)
        return -1;
    std::istringstream in(plan.contents);
    std::string word;
    // The boxes are created only after the loop below has set all the widths, because an item's
    // rectangle depends on the widths of the items to its left.
    std::vector<std::pair<int, int>> edits;  // item index, control id
    for (int i = 0; in >> word; ++i) {
        if (word == ".")
            bar->SetButtonInfo(i, 0, platform::ui::TBBS_SEPARATOR, kSeparatorWidth);
        else if (word.front() == '[') {
            const int id = std::stoi(word.substr(1));
            bar->SetButtonInfo(i, id, platform::ui::TBBS_SEPARATOR, id == 1675 ? kRateEditWidth : kEditWidth);
            edits.emplace_back(i, id);
        }
    }
    const bool copy = layout_ == ToolBarLayout::Playback || layout_ == ToolBarLayout::Interface;
    // The hidden copy of a one-bar layout carries no edit boxes of its own:
    // two boxes with one control id would make the visible one ambiguous.
    if (!(copy && index == 0)) {
        for (const auto& [item, id] : edits) {
            const platform::draw::Rect r = bar->GetItemRect(item);
            if (!bar->CreateControl(platform::ui::ControlKind::Edit, id, {r.left + 5, r.top + 2, r.right - 5, r.bottom - 2},
                                    platform::ui::Style::RightAlign))
                return -1;
            // The box was made through the bar but is reached through the frame by its id, so the
            // ids must differ across all bars that carry boxes.
            platform::ui::EditCtrl edit(&frame, id);
            edit.SetWindowText(id == 1675 ? "0.00" : "0");
            // The manual speed and depth boxes of bar 2 start hidden though the bar itself is
            // shown. On a hidden bar each box is hidden as well, so whoever brings that bar up
            // must show its boxes too.
            const bool manualOff = layout_ == ToolBarLayout::ManualValues && (id == 1476 || id == 1477);
            if (!visible || manualOff)
                edit.ShowWindow(platform::ui::SW_HIDE);
        }
    }
    // The flags must be set before the painter below is made, since it captures a copy of barNew:
    // a later change to the flags in bars_ leaves the painted bands as they were until a new
    // painter is set.
    CToolBarNew& barNew = bars_[static_cast<std::size_t>(index)];
    barNew.Attach(bar);
    barNew.m_bandLayoutA = static_cast<std::uint8_t>(plan.bandA);
    barNew.m_bandLayoutB = static_cast<std::uint8_t>(plan.bandB);
    // The bands are painted behind the buttons; the painter holds its own
    // copy of the band flags, so it never reaches back into this object.
    bar->SetBackgroundPainter([painter = barNew, type = systemType_](platform::draw::DrawingContext& dc,
                                                                     platform::draw::Size size) {
        painter.OnEraseBkgnd(dc, size.cx, size.cy, type);
    });
    if (!visible)
        frame.ShowControlBar(bar, false);
    return 0;
}

// Returns 0, or -1 at the first part that fails, without undoing the parts already made. The
// resources must be registered before a bar is created from them, and systemType_ and layout_ set
// before CreateBar, which reads both.
int MainFrameToolBars::Create(FrameWindow& frame, int systemType)
{
    MainFrameToolBarsRegisterResources();
    systemType_ = systemType;
    layout_ = ToolBarLayoutFor(systemType);
    const std::array<ToolBarPlan, 4> plans = ToolBarPlansFor(systemType);
    // Bar 2 first, so that it is the one on the top row; then 1, 3 and 4, hidden.
    if (CreateBar(frame, 1, plans[1], true) != 0)
        return -1;
    // Entries 2 and 3 are empty in the layouts other than Dual and DualRecord and are skipped. Bar
    // 2 needs no such test above, as each layout fills entry 1.
    for (int i : {0, 2, 3})
        if (plans[static_cast<std::size_t>(i)].resource != 0 && CreateBar(frame, i, plans[static_cast<std::size_t>(i)], false) != 0)
            return -1;
    const std::vector<int> indicators = StatusIndicatorsFor(systemType);
    // The frame takes ownership of the status bar through the unique_ptr; the plain pointer kept
    // in status_ is valid only while the frame keeps that bar. The cast relies on AddStatusBar
    // returning the object it was given.
    auto* status = static_cast<CColorStatusBar*>(
        frame.AddStatusBar(std::make_unique<CColorStatusBar>(), indicators, kStatusBarId));
    if (!status)
        return -1;
    status->AddDefaultPaneInfos();
    status_ = status;
    return 0;
}

}  // namespace nerivade
