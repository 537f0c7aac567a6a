// The "Sed Class" tab in a sheet of the test's own: it joins at start-up
// phase 1, shows and stores both settings blocks, keeps the band tree in step
// with the band count and the flag words, recolours through the colour
// chooser, and makes a generated compensation filter the pre-filter only
// when the generator really wrote one.
#include "vantu/extensions/windows/SedClassCfg.h"

#include "core/LittleEndian.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassCompGen.h"
#include "vantu/extensions/windows/SedClassWindows.h"
#include "vantu/extensions/windows/tests/ExtensionStand.h"
#include "core/windows/pages/tests/ScriptedChooser.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using C = SedClassCfg;

// The extension, its window side and its tab shown in the stand's sheet.
struct CfgRig {
    // Declared first so that it is destroyed last: windows keeps pointers to the stand's links and
    // displays, and refers to extension as well.
    ExtensionStand stand;
    SedClassIF extension;
    SedClassWindows windows{extension, {&stand.links(), &stand.displays, {}}};

    CfgRig(int bands = 0)
    {
        // The band count is stored before phase 1 creates the page, so the page starts with the
        // count the test asked for.
        SedClassProcessingSettings p = extension.GetProcessingSettings();
        p.Bands = bands;
        extension.SetProcessingSettings(p);
        stand.displays.SetCfgSheet(&*stand.sheet);
        extension.OnStartupPhase(1);
    }
    // Valid only because the constructor has run phase 1 with a sheet in place; without one
    // CfgPage returns null.
    C& Page() { return *windows.CfgPage(); }
    void Show()
    {
        EXPECT_TRUE(stand.sheet->Create());
        stand.sheet->ShowWindow(SW_SHOW);
        ASSERT_EQ(stand.sheet->SelectPageByCaption("Sed Class"), 1);
        Application::PumpMessages();
        // The page fills its controls and tree from the settings on a refresh, so this tick lets a
        // test read them as soon as Show returns.
        stand.sheet->Tick();
    }
    TreeCtrl Tree() { return Page().GetTree(C::IdTree); }
    // The top item of that data, and its children's labels.
    TreeItem Top(int data)
    {
        // Walks the top level only and compares item data, not labels. It returns 0 when no item
        // carries that value.
        for (TreeItem t = Tree().GetRootItem(); t; t = Tree().GetNextSiblingItem(t))
            if (Tree().GetItemData(t) == data)
                return t;
        return 0;
    }
    std::vector<TreeItem> Children(int data)
    {
        // Items come in tree order. Under the plot and enable groups index 0 is the full band and
        // index b + 1 is "Band b"; under LayerItems index i is "Layer i". The handles belong to
        // the current tree, so fetch them again after a rebuild.
        std::vector<TreeItem> items;
        for (TreeItem c = Tree().GetChildItem(Top(data)); c; c = Tree().GetNextSiblingItem(c))
            items.push_back(c);
        return items;
    }
    std::vector<std::string> Labels(int data)
    {
        std::vector<std::string> labels;
        for (TreeItem c : Children(data))
            labels.push_back(Tree().GetItemText(c));
        return labels;
    }
};

TEST(SedClassPage, JoinsTheSheetAtPhaseOneOnlyWhenThereIsOne)
{
    ExtensionStand stand;
    SedClassIF extension;
    SedClassWindows windows(extension, {&stand.links(), &stand.displays, {}});
    // Runs the phases with no sheet set. The extension must cope with that and must still be able
    // to join when phase 1 comes again with a sheet.
    for (int phase : {1, 2, 3})
        extension.OnStartupPhase(phase);
    EXPECT_EQ(windows.CfgPage(), nullptr) << "no sheet, no page";
    stand.displays.SetCfgSheet(&*stand.sheet);
    // Counted after the sheet is handed over, so the checks below show that phases 2 and 3 add
    // nothing and that phase 1 alone appends its two pages at the end.
    const int pages = stand.sheet->GetPageCount();
    for (int phase : {2, 3})
        extension.OnStartupPhase(phase);
    EXPECT_EQ(stand.sheet->GetPageCount(), pages);
    extension.OnStartupPhase(1);
    ASSERT_NE(windows.CfgPage(), nullptr);
    ASSERT_EQ(stand.sheet->GetPageCount(), pages + 2);
    EXPECT_EQ(stand.sheet->GetTabCaption(pages), "Sed Class");
    EXPECT_EQ(stand.sheet->GetTabCaption(pages + 1), "Sed Class Graphs");
}

TEST(SedClassPage, ShowsBothBlocksAndStoresWhatTheOperatorTypes)
{
    CfgRig rig(3);
    SedClassProcessingSettings p = rig.extension.GetProcessingSettings();
    p.Freq0 = 1500;
    p.PreFilter = "Filters\\Comp.Dat";
    p.InterpolationFactor = 4;
    rig.extension.SetProcessingSettings(p);
    SedClassDisplaySettings d = rig.extension.GetDisplaySettings();
    d.SedimentSoundSpeed = 1600;
    rig.extension.SetDisplaySettings(d);
    rig.Show();
    C& page = rig.Page();
    EXPECT_EQ(page.GetDlgItemText(C::IdBands), "3");
    EXPECT_EQ(page.GetDlgItemText(C::IdFreq0), "1500");
    EXPECT_EQ(page.GetDlgItemText(C::IdPreFilter), "Filters\\Comp.Dat");
    EXPECT_EQ(page.GetDlgItemText(C::IdSoundSpeed), "1600");
    EXPECT_EQ(page.GetDlgItemText(C::IdImpulseOffset), "-1");
    // Six factors, and the two checked here fit two to the power of the index: factor 4 is item 2,
    // and item 5, chosen further down, stores 32.
    EXPECT_EQ(page.GetComboBox(C::IdOversampling).GetCount(), 6);
    EXPECT_EQ(page.GetComboBox(C::IdOversampling).GetCurSel(), 2);

    // The first store keeps only the waterfall bands the tree shows.
    page.Exchange(0);
    // Bits 0 and 1 stay set, and band b has bit b + 2. Three bands therefore leave bits 0 to 4,
    // which is 0x1F; higher bits have no item in the tree and are dropped.
    EXPECT_EQ(rig.extension.GetDisplaySettings().BlendedWaterfallEnable, 0x1F);

    // Each edit is stored when it loses the focus, clamped into its range.
    DialogDriver driver(page);
    // Both ends of the ranges are tried: 17 becomes 16, 2000 becomes 1000, -7 becomes -1 and 0
    // becomes 1. The other rows are within range and must come through unchanged, including the
    // negative gain.
    const struct {
        int id;
        const char* typed;
        std::function<std::int32_t()> stored;
        std::int32_t expected;
    } rows[] = {
        {C::IdChannel, "17", [&] { return rig.extension.GetProcessingSettings().Channel; }, 16},
        {C::IdImpulseOffset, "-7", [&] { return rig.extension.GetProcessingSettings().ImpulseTestOffset; }, -1},
        {C::IdExtraGain, "-12", [&] { return rig.extension.GetProcessingSettings().ExtraGainDB; }, -12},
        {C::IdWindow1, "45", [&] { return rig.extension.GetProcessingSettings().ProcessedDataWindow1; }, 45},
        {C::IdSearchRange, "2000", [&] { return rig.extension.GetDisplaySettings().SearchRange; }, 1000},
        {C::IdSoundSpeed, "0", [&] { return rig.extension.GetDisplaySettings().SedimentSoundSpeed; }, 1},
        {C::IdDispersionRange, "5", [&] { return rig.extension.GetDisplaySettings().DispersionSearchRange; }, 5},
    };
    for (const auto& row : rows) {
        // The two change counts are added up because a row may belong to either block. A sum that
        // grows by exactly one shows that the edit stored its own block once and left the other
        // alone.
        const int processing = rig.extension.GetProcessingChangeCount();
        const int display = rig.extension.GetDisplayChangeCount();
        driver.Retype(row.id, row.typed);
        // Moving the focus away is what commits the edit; Retype only changes the text.
        driver.Focus(C::IdFreqn);
        EXPECT_EQ(row.stored(), row.expected) << row.id;
        // The control must show the clamped value too, or the operator would see a number that is
        // not in use.
        EXPECT_EQ(page.GetDlgItemText(row.id), std::to_string(row.expected)) << row.id;
        EXPECT_EQ(rig.extension.GetProcessingChangeCount() + rig.extension.GetDisplayChangeCount(),
                  processing + display + 1)
            << "one block stored for " << row.id;
    }
    // Text beyond the limit is cut, not refused: of 300 characters the first 79 are stored.
    driver.Retype(C::IdMatlabFile, std::string(300, 'm'));
    driver.Focus(C::IdFreqn);
    EXPECT_EQ(rig.extension.GetDisplaySettings().MatlabFile, std::string(79, 'm'));
    driver.ChooseComboItem(C::IdOversampling, 5);
    EXPECT_EQ(rig.extension.GetProcessingSettings().InterpolationFactor, 32);

    // Settings loaded meanwhile show at the next refresh.
    p = rig.extension.GetProcessingSettings();
    p.Freqn = 9000;
    rig.extension.SetProcessingSettings(p);
    rig.stand.sheet->Tick();
    EXPECT_EQ(page.GetDlgItemText(C::IdFreqn), "9000");
}

TEST(SedClassPage, TheTreeFollowsTheBandCountAndTheFlagWords)
{
    CfgRig rig(0);
    rig.Show();
    C& page = rig.Page();
    // No bands: one colour item for the layer marks, the full band elsewhere.
    EXPECT_EQ(rig.Labels(C::LayerItems), std::vector<std::string>{"Layer 0 Color ff"});
    // The colour is printed as bare hexadecimal: 0xFF gives "ff", and a band without a colour of
    // its own holds -1, which gives "ffffffff".
    EXPECT_EQ(rig.Labels(C::SeabedPlot), std::vector<std::string>{"Full Band Color ffffffff"});
    EXPECT_EQ(rig.Labels(C::LayerPlot), std::vector<std::string>{"Full Band Color ffffffff"});
    EXPECT_EQ(rig.Labels(C::BlendedEnables), std::vector<std::string>{"Full Band"});
    EXPECT_EQ(rig.Labels(C::SeparateEnables), std::vector<std::string>{"Full Band"});
    // Item data is the group's base plus the child's index. Full bands sit on the base, 64 and 128
    // here; the 98 checked after the rebuild is the blended group's 96 plus index 2.
    EXPECT_EQ(rig.Tree().GetItemData(rig.Children(C::LayerPlot)[0]), 64);
    EXPECT_EQ(rig.Tree().GetItemData(rig.Children(C::SeparateEnables)[0]), 128);
    EXPECT_TRUE(rig.Tree().GetCheck(rig.Top(C::LayerItems))) << "LayerShow 7";
    EXPECT_TRUE(rig.Tree().GetCheck(rig.Children(C::LayerItems)[0]));

    // A new band count typed rebuilds the tree at once.
    DialogDriver driver(page);
    driver.Retype(C::IdBands, "2");
    // The focus change stores the count and rebuilds the tree in the same step, so the labels are
    // checked without a tick.
    driver.Focus(C::IdFreq0);
    EXPECT_EQ(rig.extension.GetProcessingSettings().Bands, 2);
    EXPECT_EQ(rig.Labels(C::LayerItems), (std::vector<std::string>{"Layer 0 Color ff", "Layer 1 Color ff00"}));
    EXPECT_EQ(rig.Labels(C::SeabedPlot), (std::vector<std::string>{"Full Band Color ffffffff",
                                                                     "Band 0 Color ffffffff", "Band 1 Color ffffffff"}));
    EXPECT_EQ(rig.Labels(C::BlendedEnables), (std::vector<std::string>{"Full Band", "Band 0", "Band 1"}));
    EXPECT_EQ(rig.Tree().GetItemData(rig.Children(C::BlendedEnables)[2]), 98);

    // The words were read from the tree of no bands before it was rebuilt.
    SedClassDisplaySettings d = rig.extension.GetDisplaySettings();
    // With no bands the tree offered only the full band, so the store kept bits 0 and 1 alone.
    // That is why both new bands start unticked.
    EXPECT_EQ(d.BlendedWaterfallEnable, 0b11);
    EXPECT_EQ(d.SeparateWaterfallEnable, 0b11);

    // Ticks are stored at the next refresh; unticking everything of the
    // separate waterfalls keeps bits 0 and 1.
    const auto set = [&](TreeItem item, bool on) {
        // ToggleTreeCheck flips the box, so it is called only when the state differs. This makes
        // the result independent of how the tree stood before.
        if (rig.Tree().GetCheck(item) != on)
            driver.ToggleTreeCheck(C::IdTree, item);
    };
    set(rig.Top(C::SeabedPlot), true);
    set(rig.Children(C::SeabedPlot)[2], true);
    set(rig.Children(C::BlendedEnables)[2], true);
    set(rig.Top(C::SeparateEnables), false);
    // Includes the full band at index 0, the one item whose bits must survive being unticked.
    for (TreeItem c : rig.Children(C::SeparateEnables))
        set(c, false);
    rig.stand.sheet->Tick();
    d = rig.extension.GetDisplaySettings();
    // Bit 0 is the group's own tick and child i has bit i + 1. The top item and child 2, "Band 1",
    // give 1 + 8, which is binary 1001.
    EXPECT_EQ(d.PlotShow[0], 0b1001);
    EXPECT_EQ(d.SeparateWaterfallEnable, 0b11);
    // Bits 0 and 1 for the full band plus bit 3 for "Band 1": 3 + 8 = 11, binary 1011.
    EXPECT_EQ(d.BlendedWaterfallEnable, 0b1011);
    // The refresh writes the stored word back into the tree, so the full band's tick returns
    // although the test had just removed it.
    EXPECT_TRUE(rig.Tree().GetCheck(rig.Children(C::SeparateEnables)[0])) << "shown again as stored";
    EXPECT_FALSE(rig.Tree().GetCheck(rig.Children(C::SeparateEnables)[1]));

    // A band count loaded from elsewhere rebuilds it too.
    SedClassProcessingSettings p = rig.extension.GetProcessingSettings();
    p.Bands = 20;
    rig.extension.SetProcessingSettings(p);
    // Settings changed from outside reach the tree at the next refresh, unlike a typed count,
    // which rebuilds it at once.
    rig.stand.sheet->Tick();
    // The full band plus 20 bands. Bands are numbered from 0, so the last one is "Band 19".
    EXPECT_EQ(rig.Children(C::SeabedPlot).size(), 21u);
    EXPECT_EQ(rig.Labels(C::SeparateEnables).back(), "Band 19");
}

TEST(SedClassPage, ChangeColorAsksTheChooserForAColourItemOnly)
{
    CfgRig rig(2);
    rig.Show();
    auto chooser = std::make_shared<ScriptedChooser>();
    // The chooser is global to the process, so the previous one is kept and put back before the
    // results are checked.
    const auto previous = SetChoosers(chooser);
    DialogDriver driver(rig.Page());
    // A group's top item and an enable item have no colour, so the button must not open the
    // chooser for them. An empty answer plays the operator cancelling.
    const struct {
        int top;
        int child; // -1: the top item itself
        std::optional<COLORREF> answer;
        bool asked;
    } cases[] = {
        {C::SeabedPlot, -1, RGB(1, 2, 3), false},
        {C::BlendedEnables, 1, RGB(1, 2, 3), false},
        {C::SeabedPlot, 1, std::nullopt, true}, // cancelled
        {C::SeabedPlot, 1, RGB(0x56, 0x34, 0x12), true},
        {C::LayerItems, 1, RGB(0, 0, 0xFF), true},
    };
    for (const auto& c : cases) {
        chooser->colour = c.answer;
        // Cleared for each case, so the size checked below is 0 or 1 for this click alone.
        chooser->coloursAsked.clear();
        // Child -1 stands for the group's top item and must not be used as an index, hence the
        // test before the conversion to size_t.
        const TreeItem item = c.child < 0 ? rig.Top(c.top) : rig.Children(c.top)[std::size_t(c.child)];
        rig.Tree().SelectItem(item);
        driver.Click(C::IdChangeColor);
        EXPECT_EQ(chooser->coloursAsked.size(), c.asked ? 1u : 0u) << c.top << " " << c.child;
    }
    SetChoosers(previous);
    rig.stand.sheet->Tick();
    const SedClassDisplaySettings d = rig.extension.GetDisplaySettings();
    // COLORREF keeps red in the low byte, so RGB(0x56, 0x34, 0x12) is 0x123456 and pure blue is
    // 0xFF0000. The second index is the child's: 1 is "Band 0", and the full band at 0 keeps its
    // -1.
    EXPECT_EQ(d.LayerBandColor[0][1], 0x123456);
    EXPECT_EQ(d.LayerBandColor[0][0], -1);
    EXPECT_EQ(d.LayerColor1, 0xFF0000);
    EXPECT_EQ(rig.Labels(C::SeabedPlot)[1], "Band 0 Color 123456");
    EXPECT_EQ(rig.Labels(C::LayerItems)[1], "Layer 1 Color ff0000");
}

// An impulse response the generator accepts, in a folder of the test's own.
struct FilterFolder {
    // The running test's name keeps the folders of different tests apart. It also means the object
    // can only be created inside a test, since current_test_info is null elsewhere.
    fs::path folder = fs::temp_directory_path()
                      / ("sedclass-cfg-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    FilterFolder()
    {
        // Clears what an interrupted run may have left, so an old filter cannot pass for a new
        // one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A 12-byte header and 64 floats, 268 bytes in all. The samples start at byte 12: 1.0,
        // then 0.5 at byte 16, then 62 zeros.
        std::vector<std::uint8_t> bytes(12 + 4 * 64, 0);
        nerivade::LeWriteI32(bytes, 0, 10000);
        nerivade::LeWriteFloat(bytes, 12, 1.0f);
        nerivade::LeWriteFloat(bytes, 16, 0.5f);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a dialog reads it.
        std::ofstream((folder / "ir.dat").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~FilterFolder() { fs::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }
};

TEST(SedClassPage, CreateFileSetsThePreFilterOnlyAfterAFilterWasWritten)
{
    CfgRig rig(3);
    FilterFolder files;
    rig.Show();
    // Collects the message boxes of all four cases, so that they can be counted after the loop and
    // do not stop the test.
    platform::process::MessageBoxRecorder boxes;
    // The pre-filter may change only when a filter was written and the dialog was closed with OK.
    // Each of the first three cases breaks one of these conditions; "none/c.dat" fails because its
    // folder does not exist.
    const struct {
        const char* what;
        const char* compFile;
        bool generate;
        int close;
        bool set;
    } cases[] = {
        {"OK without a generation", "a.dat", false, IDOK, false},
        {"cancelled after a generation", "b.dat", true, IDCANCEL, false},
        {"a filter that could not be written", "none/c.dat", true, IDOK, false},
        {"a written filter", "d.dat", true, IDOK, true},
    };
    for (const auto& c : cases) {
        SedClassProcessingSettings p = rig.extension.GetProcessingSettings();
        // Each case starts from the same known name, and the tick brings it to the page, so
        // control and settings agree before the button is clicked.
        p.PreFilter = "old.dat";
        rig.extension.SetProcessingSettings(p);
        rig.stand.sheet->Tick();
        // Installed before the click, because the click opens the dialog and returns only once it
        // has closed. The hook plays the operator: it fills in both paths, generates if the case
        // says so, and closes with the case's button.
        const auto previous = Dialog::SetModalHook([&](Dialog& d) {
            EXPECT_EQ(d.TemplateId(), 183);
            DialogDriver driver(d);
            driver.Retype(SedClassCompGen::IdIRFile, files.Path("ir.dat"));
            driver.Retype(SedClassCompGen::IdCompFile, files.Path(c.compFile));
            if (c.generate)
                driver.Click(SedClassCompGen::IdGenerate);
            driver.Click(c.close);
        });
        DialogDriver(rig.Page()).Click(C::IdCreateFile);
        Dialog::SetModalHook(previous);
        EXPECT_EQ(rig.extension.GetProcessingSettings().PreFilter, c.set ? files.Path(c.compFile) : "old.dat")
            << c.what;
    }
    // Only the path in the missing folder reports a failure; the other three cases put up no box.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, SedClassCompGen::NotWrittenText);
    rig.stand.sheet->Tick();
    EXPECT_EQ(rig.Page().GetDlgItemText(C::IdPreFilter), files.Path("d.dat"));

    // Taken after the last case, so the picture shows the page with the new pre-filter in place.
    const fs::path shots = fs::current_path() / "screenshots";
    fs::create_directories(shots);
    const std::string shot = (shots / "vantu-sed-class.png").string();
    ASSERT_TRUE(DialogDriver(*rig.stand.sheet).SaveScreenshot(shot));
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
}

} // namespace
} // namespace vantu::test
