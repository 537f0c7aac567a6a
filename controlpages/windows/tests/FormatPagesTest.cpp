// The "Display" pages of the display window's strip: the zoom code rules,
// palette discovery, and the pages driven by control id from tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "controlpages/PageRules.h"
#include "controlpages/windows/FormatPages.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using D = CSubBottomData;

TEST(ZoomCodes, PercentToCode)
{
    const std::pair<double, int> cases[] = {{100, 100}, {150, 100}, {850, 800}, {799.9, 700}, {99, 2},   {50, 2},
                                            {40, 3},    {30, 4},    {25, 4},    {1.32, 75},   {1, 75},   {0, 75},
                                            {-5, 75}};
    for (const auto& [percent, code] : cases)
        EXPECT_EQ(DisplayLineRateFromPercent(percent), code) << percent;
}

TEST(ZoomCodes, ClampLadderAndPercent)
{
    // Codes in the gap between the largest divisor and 100 fall back to 75, and those below 1
    // become 100. Divisors such as 2 and 50 pass through.
    const std::pair<int, int> clamp[] = {{90, 75}, {150, 100}, {0, 100}, {-3, 100}, {900, 800}, {50, 50}, {2, 2}};
    for (const auto& [code, clamped] : clamp)
        EXPECT_EQ(DisplayLineRateClamp(code), clamped) << code;
    struct Step {
        int code, smaller, larger;
    };
    // Among divisors a larger code means a smaller picture, so the ladder runs backwards there:
    // from 40, smaller is 41 and larger is 39. It goes straight from 2 to 100, and the ends 800
    // and 75 stay put. A code off the ladder, such as 90, moves to the neighbour on the side asked
    // for.
    const Step ladder[] = {{800, 700, 800}, {700, 600, 800}, {300, 200, 400}, {100, 2, 200},
                           {2, 3, 100},     {40, 41, 39},    {75, 75, 74},    {90, 75, 100}};
    for (const Step& s : ladder) {
        EXPECT_EQ(ZoomLadderStep(s.code, -1), s.smaller) << s.code;
        EXPECT_EQ(ZoomLadderStep(s.code, +1), s.larger) << s.code;
        // A step of 0 returns the code as given, even 90, which the clamp would have changed.
        EXPECT_EQ(ZoomLadderStep(s.code, 0), s.code) << s.code;
    }
    // The result is optional and is dereferenced directly, which needs a code that has a
    // percentage. 75 is a divisor, 100 / 75 = 1.33, while 300 stands for itself.
    EXPECT_EQ(FormatNumber("%7.2f", *ZoomPercentOf(75)), "   1.33");
    EXPECT_EQ(FormatNumber("%7.2f", *ZoomPercentOf(3)), "  33.33");
    EXPECT_EQ(FormatNumber("%7.2f", *ZoomPercentOf(300)), " 300.00");
    EXPECT_FALSE(ZoomPercentOf(0).has_value());
}

// A temporary palette folder.
struct PaletteFolder {
    // Creates the folder with the given number of small palettes. The tag keeps folders of
    // different tests apart, so two live at once need different tags.
    explicit PaletteFolder(int files, const char* tag)
        : path(std::filesystem::temp_directory_path() / ("nerivade-palettes-" + std::string(tag)))
    {
        // Clears what an interrupted run may have left, since stray files would change the counts
        // the tests expect.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        // Written from the highest number down, so a sorted list cannot come merely from the order
        // of creation. The two-digit names make text order match number order.
        for (int i = files - 1; i >= 0; --i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02d.qsp", i);
            std::ofstream(path / name) << "0 0 0 0\n255 255 255 255\n";
        }
    }
    ~PaletteFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(PaletteFileNames, SortedPlainPaletteFilesAtMost31)
{
    // A missing folder must give an empty list rather than an exception.
    EXPECT_TRUE(PaletteFileNames("/nonexistent/nerivade-palettes").empty());
    PaletteFolder none(0, "none");
    std::ofstream(none.path / "notes.txt") << "x";
    // A directory with the palette extension checks that the name alone is not enough to be
    // listed.
    std::filesystem::create_directories(none.path / "sub.qsp");
    EXPECT_TRUE(PaletteFileNames(none.path.string()).empty());
    PaletteFolder one(1, "one");
    EXPECT_EQ(PaletteFileNames(one.path.string()), std::vector<std::string>{"p00.qsp"});
    PaletteFolder many(32, "many");
    const auto names = PaletteFileNames(many.path.string());
    // Asserted rather than expected, because front and back on an empty vector are undefined. Of
    // p00 to p31, the last in sorted order is the one dropped.
    ASSERT_EQ(names.size(), 31u);
    EXPECT_EQ(names.front(), "p00.qsp");
    EXPECT_EQ(names.back(), "p30.qsp");
}

enum class Act { Type, Up, Down };

TEST(FormatPage, FieldsAndSpinsReachTheDisplayData)
{
    using K = FormatKind;
    // One action on one display. Value picks the array that stored is compared with, and display
    // is the index into it. zoomBefore is set on all rows, though it matters mainly to those that
    // change the zoom.
    struct Case {
        K kind;
        int type;
        Act act;
        int id;
        const char* text;
        int zoomBefore;
        int display;
        int Value;  // 0 zoom, 1 video delay, 2 lines
        int stored;
        const char* shown;
    };
    // A typed zoom comes back as what its code stands for: 30 becomes code 4 and shows 25.00.
    // Delays are held to 0 through 40000 and lines to 1 through 8. The padding is part of the
    // check, as a typed line count shows three wide and a stepped one two wide.
    const Case cases[] = {
        {K::Format, 4, Act::Type, 220, "100", 300, D::LowPort, 0, 100, " 100.00"},
        {K::Format, 4, Act::Type, 220, "150", 100, D::LowPort, 0, 100, " 100.00"},
        {K::Format, 4, Act::Type, 222, "850", 100, D::LowStarboard, 0, 800, " 800.00"},
        {K::Format, 4, Act::Type, 238, "50", 100, D::HighPort, 0, 2, "  50.00"},
        {K::Format, 4, Act::Type, 240, "30", 100, D::HighStarboard, 0, 4, "  25.00"},
        {K::Format, 4, Act::Type, 220, "1", 100, D::LowPort, 0, 75, "   1.33"},
        {K::Format, 4, Act::Type, 220, "abc", 300, D::LowPort, 0, 300, " 300.00"},
        {K::Format, 4, Act::Type, 220, "nan", 300, D::LowPort, 0, 300, " 300.00"},
        {K::Format, 4, Act::Down, 221, "", 100, D::LowPort, 0, 2, "  50.00"},
        {K::Format, 4, Act::Down, 221, "", 2, D::LowPort, 0, 3, "  33.33"},
        {K::Format, 4, Act::Up, 221, "", 2, D::LowPort, 0, 100, " 100.00"},
        {K::Format, 4, Act::Type, 225, "50000", 100, D::LowPort, 1, 40000, "40000"},
        {K::Format, 4, Act::Type, 234, "12", 100, D::HighPort, 1, 12, " 12"},
        {K::Format, 4, Act::Down, 237, "", 100, D::HighStarboard, 1, 0, "  0"},
        {K::Format, 4, Act::Type, 248, "0", 100, D::LowPort, 2, 1, "  1"},
        {K::Format, 4, Act::Type, 244, "12", 100, D::LowStarboard, 2, 8, "  8"},
        {K::Format, 4, Act::Type, 242, "-3", 100, D::HighPort, 2, 1, "  1"},
        {K::Format, 4, Act::Up, 247, "", 100, D::HighStarboard, 2, 2, " 2"},
        {K::FormatSS, 1, Act::Type, 222, "200", 100, D::LowStarboard, 0, 200, " 200.00"},
        {K::FormatSS, 1, Act::Type, 244, "4", 100, D::LowStarboard, 2, 4, "  4"},
        {K::FormatSB, 5, Act::Type, 220, "40", 100, D::SB, 0, 3, "  33.33"},
        {K::FormatSB, 5, Act::Type, 225, "7", 100, D::SB, 1, 7, "  7"},
        {K::FormatSBPP, 48, Act::Type, 1663, "400", 100, D::SBC1, 0, 400, " 400.00"},
        {K::FormatSBPP, 48, Act::Type, 250, "5", 100, D::SBC1, 2, 5, "  5"},
        {K::FormatSBPP, 48, Act::Type, 248, "6", 100, D::SB, 2, 6, "  6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        PageRig r(c.type);
        r.data->zoom[static_cast<std::size_t>(c.display)] = c.zoomBefore;
        // Copies taken after zoomBefore is in place, to compare the other displays against. One
        // auto covers all three, so the arrays must share a type.
        const auto zoom = r.data->zoom, lines = r.data->lines, delays = r.data->videoDelay;
        auto& page = r.Show<FormatPage>(c.kind, r.data.get());
        if (c.act == Act::Type)
            Enter(page, c.id, c.text);
        else
            DialogDriver(page).ClickSpin(c.id, c.act == Act::Up);
        const auto d = static_cast<std::size_t>(c.display);
        const std::int32_t value =
            c.Value == 0 ? r.data->zoom[d] : c.Value == 1 ? r.data->videoDelay[d] : r.data->lines[d];
        EXPECT_EQ(value, c.stored);
        // A spin's id is one above its edit's, so a step on 221 is read back from 220.
        EXPECT_EQ(page.GetDlgItemText(c.id - (c.act == Act::Type ? 0 : 1)), c.shown);
        // Nothing else moved (no link is set).
        for (std::size_t other = 0; other < 6; ++other)
            if (other != d) {
                EXPECT_EQ(r.data->zoom[other], zoom[other]);
                EXPECT_EQ(r.data->lines[other], lines[other]);
                EXPECT_EQ(r.data->videoDelay[other], delays[other]);
            }
        EXPECT_TRUE(r.rig.boxes.Boxes().empty());
    }
}

TEST(FormatPage, TheLinkCopiesTheEditedSide)
{
    PageRig r(4);
    auto& page = r.Show<FormatPage>(FormatKind::Format, r.data.get());
    DialogDriver(page).Click(1051);
    EXPECT_EQ(r.data->linkedLow, 1);
    EXPECT_EQ(r.data->zoom[D::LowPort], 100);  // setting the link copies nothing
    // The link works from either side: this zoom goes from starboard to port, and the delay
    // stepped below goes from port to starboard.
    Enter(page, 222, "300");
    EXPECT_EQ(r.data->zoom[D::LowStarboard], 300);
    EXPECT_EQ(r.data->zoom[D::LowPort], 300);
    DialogDriver(page).ClickSpin(226, true);
    EXPECT_EQ(r.data->videoDelay[D::LowPort], 1);
    EXPECT_EQ(r.data->videoDelay[D::LowStarboard], 1);
    // The high row is not linked.
    Enter(page, 240, "200");
    EXPECT_EQ(r.data->zoom[D::HighStarboard], 200);
    EXPECT_EQ(r.data->zoom[D::HighPort], 100);
    // The other side shows at the next refresh.
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(220), " 300.00");
    // A refresh writes the delay five wide, while typing or stepping writes it three wide, so the
    // expected text depends on what last filled the field.
    EXPECT_EQ(page.GetDlgItemText(225), "    1");
}

TEST(FormatPage, RefreshShowsChangesAndGreysRowsBySlantRangeAndSpeedCorrection)
{
    PageRig r(4);
    auto& page = r.Show<FormatPage>(FormatKind::Format, r.data.get());
    r.data->zoom[D::HighPort] = 5;
    r.data->lines[D::LowStarboard] = 3;
    r.data->slantRangeLow = 1;
    page.RefreshIfChanged();
    EXPECT_EQ(page.GetDlgItemText(238), "  20.00");
    EXPECT_EQ(page.GetDlgItemText(244), " 3");
    // Slant range greys the zoom and delay of its own row. The line counts and the High row stay
    // usable, as the next loop checks.
    for (int id : {220, 221, 222, 223, 225, 226, 227, 228})
        EXPECT_FALSE(page.GetDlgItem(id).IsWindowEnabled()) << id;
    for (int id : {248, 249, 244, 245, 238, 239, 234})
        EXPECT_TRUE(page.GetDlgItem(id).IsWindowEnabled()) << id;
    // One flag goes on and another off before a single refresh, so greying and releasing are
    // checked together. Speed correction takes the High line counts and leaves the High zoom
    // enabled.
    r.data->speedCorrectHigh = 1;
    r.data->slantRangeLow = 0;
    page.RefreshIfChanged();
    for (int id : {242, 243, 246, 247})
        EXPECT_FALSE(page.GetDlgItem(id).IsWindowEnabled()) << id;
    for (int id : {220, 221, 238, 248})
        EXPECT_TRUE(page.GetDlgItem(id).IsWindowEnabled()) << id;
}

TEST(FormatPage, PaletteListsFromThePaletteFolder)
{
    PaletteFolder folder(32, "page");
    PageRig r(4);
    r.data->paletteHigh = "p01.qsp";
    auto& page = r.Show<FormatPage>(FormatKind::Format, r.data.get(), folder.path.string());
    auto high = page.GetComboBox(1029);
    auto low = page.GetComboBox(1030);
    ASSERT_EQ(high.GetCount(), 31);
    EXPECT_EQ(low.GetCount(), 31);
    // The stored name is matched to its place in the sorted list, p01 being index 1. The Low
    // palette matches no listed file, so that list has no selection.
    EXPECT_EQ(high.GetCurSel(), 1);
    EXPECT_EQ(low.GetCurSel(), -1);
    // Every listed palette applies, the last one too.
    DialogDriver(page).ChooseComboItem(1030, 30);
    EXPECT_EQ(r.data->paletteLow, "p30.qsp");
    DialogDriver(page).ChooseComboItem(1029, 2);
    EXPECT_EQ(r.data->paletteHigh, "p02.qsp");
    EXPECT_EQ(r.data->paletteLow, "p30.qsp");
}

TEST(FormatPage, AnEmptyPaletteFolderLeavesTheListsEmpty)
{
    PaletteFolder folder(0, "empty");
    PageRig r(48);
    auto& page = r.Show<FormatPage>(FormatKind::FormatSBPP, r.data.get(), folder.path.string());
    EXPECT_EQ(page.GetComboBox(1030).GetCount(), 0);
    EXPECT_EQ(page.GetComboBox(1031).GetCount(), 0);
    // Index 0 is already past the end of an empty list, so the choice must be ignored rather than
    // used to look up a name.
    DialogDriver(page).ChooseComboItem(1030, 0);
    EXPECT_EQ(r.data->paletteSB, "");
}

// Saves a picture of each of the four page kinds for viewing; it compares nothing. The target
// folder comes from a macro that the build has to define.
TEST(StripGallery, DisplayFormatPages)
{
    const std::filesystem::path shots(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    PaletteFolder folder(3, "gallery");
    struct Shot {
        FormatKind kind;
        int type;
        const char* name;
    };
    for (const Shot s : {Shot{FormatKind::Format, 4, "proppageFormat"}, Shot{FormatKind::FormatSS, 1, "proppageFormatSS"},
                         Shot{FormatKind::FormatSB, 5, "proppageFormatSB"},
                         Shot{FormatKind::FormatSBPP, 48, "proppageFormatSBPP"}}) {
        PageRig r(s.type);
        // Different values per display make a field wired to the wrong display visible in the
        // picture. The zooms mix percentages with the divisors 3, 75 and 2.
        r.data->zoom = {100, 200, 3, 75, 400, 2};
        r.data->lines = {1, 2, 3, 4, 5, 6};
        r.data->videoDelay = {0, 10, 200, 3000, 40000, 5};
        r.data->linkedLow = 1;
        r.data->paletteLow = r.data->paletteSB = "p01.qsp";
        r.data->slantRangeHigh = 1;
        r.Show<FormatPage>(s.kind, r.data.get(), folder.path.string());
        SavePageShot(*r.page, shots, s.name);
    }
}

}  // namespace
}  // namespace nerivade::test
