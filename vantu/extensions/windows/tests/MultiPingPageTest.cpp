// The multi-ping page against a fixture sonar on 127.0.0.1: the queries
// every 2 s while the page is shown, the calibration block from the sonar
// in the tree, an item edited in place going back as a block, and the
// commands of the buttons, combo boxes, check box and edit.
#include "core/LittleEndian.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/extensions/windows/MPExtensionIF.h"
#include "vantu/extensions/windows/tests/ExtensionStand.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;

using Bodies = std::vector<std::vector<std::uint8_t>>;

// A single-value command body: four bytes, low byte first. Word(250) gives FA 00 00 00 and
// Word(-2) gives FE FF FF FF.
std::vector<std::uint8_t> Word(std::int32_t v)
{
    std::vector<std::uint8_t> b(4);
    nerivade::LeWriteI32(b, 0, v);
    return b;
}

class MultiPingPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock lambda reads nowMs at each call, so a test moves the page's time by changing
        // that member and needs no real waiting.
        extension.emplace(ExtensionServices{&stand.links(), &stand.displays, [this] { return nowMs; }});
        extension->LoadSettings();
        // Must come before phase 1: without a sheet that phase creates no page, and the assertion
        // on page below would fail.
        stand.displays.SetCfgSheet(&*stand.sheet);
        extension->OnStartupPhase(1);
        page = extension->Page();
        ASSERT_NE(page, nullptr);
        // Holds the test back until the command link is up, since what follows depends on commands
        // reaching the sonar.
        ASSERT_TRUE(Pump([&] { return stand.Connection() & 1; }));
    }
    void TearDown() override
    {
        // Reset by hand because the members are destroyed in reverse order: extension would
        // otherwise go before the stand and its sheet, while the sheet still shows the extension's
        // page.
        stand.sheet.reset();
        extension.reset();
    }
    // Everything sent before has reached the sonar: a marker command sent
    // now arrives after it.
    void Settle()
    {
        // Waits for the count to grow instead of for a first marker, so it also works when reset
        // commands are already in the log. Clearing the log at the end means that a later Bodies
        // or Arrives call sees only what comes after this point.
        const std::size_t before = stand.Bodies(MPMessageHandler::ResetMessage).size();
        extension->SendValue(MPMessageHandler::ResetMessage, 77);
        ASSERT_TRUE(Pump([&] { return stand.Bodies(MPMessageHandler::ResetMessage).size() > before; }));
        stand.commandSonar.ClearReceived();
    }
    bool Arrives(int type, int commandType, const std::vector<std::uint8_t>& body)
    {
        // True as soon as one logged body matches, whatever else arrived, and false when the wait
        // runs out. A match logged earlier counts too, so a test that needs a fresh command calls
        // Settle first.
        return Pump([&] {
            for (const auto& b : stand.Bodies(type, commandType))
                if (b == body)
                    return true;
            return false;
        });
    }
    void Show()
    {
        ASSERT_TRUE(stand.sheet->Create());
        stand.sheet->ShowWindow(SW_SHOW);
        ASSERT_EQ(stand.sheet->SelectPageByCaption("MultiPing"), 1);
        Application::PumpMessages();
    }

    ExtensionStand stand;
    std::optional<MPExtensionIF> extension;
    SetupMP* page = nullptr;
    std::int64_t nowMs = 1000000; // the page's clock
};

TEST(MultiPing, SettingsAndThePageAtPhaseOne)
{
    TempProfile profile;
    DisplaysManager displays;
    // A missing key and an empty value both leave the default of 20; only a real number replaces
    // it.
    const struct {
        const char* text;
        std::int32_t subsystem;
    } cases[] = {{"", 20}, {"[Multiping]\nSubsystem=22\n", 22}, {"[Multiping]\nSubsystem=\n", 20}};
    for (const auto& c : cases) {
        profile.Write(c.text);
        MPExtensionIF extension({nullptr, &displays, {}});
        extension.LoadSettings();
        EXPECT_EQ(extension.Subsystem, c.subsystem) << c.text;
        EXPECT_EQ(extension.changeCount, 1);
        // Zero differs from the default, so reading "0" back shows that saving writes the field as
        // it stands and does not fall back to 20.
        extension.Subsystem = 0;
        extension.SaveSettings();
        EXPECT_EQ(profile.Read("Multiping", "Subsystem"), "0") << "the operator's choice is kept";
        for (int phase : {0, 1, 2, 3})
            extension.OnStartupPhase(phase);
        EXPECT_EQ(extension.Page(), nullptr) << "no sheet, no page";
    }
}

TEST_F(MultiPingPage, QueriesEveryTwoSecondsOnlyWhileShown)
{
    const auto Advance = [this](std::int64_t ms) { nowMs += ms; };
    for (int i = 0; i < 3; ++i)
        stand.sheet->Tick();
    Settle();
    // Hidden: nothing was asked (the marker came after anything sent).
    Show();
    // The first tick after the page is shown asks at once, without waiting for the interval.
    // Queries have command type 1 and an empty body, one for each of the four types.
    stand.sheet->Tick();
    const std::vector<std::uint8_t> none;
    for (int type : {1180, 1181, 1186, 1188})
        EXPECT_TRUE(Arrives(type, 1, none)) << type;
    stand.sheet->Tick();
    Advance(2000);
    stand.sheet->Tick();
    // Drops the first round of queries from the log, so that the wait below can only be met by a
    // new one.
    Settle();
    EXPECT_TRUE(stand.Bodies(1180, 1).empty()) << "not before 2 s have passed";
    // The clock is now 2001 ms past the first round. A round sent at exactly 2000 ms would have
    // restarted the interval and left this tick silent, so the query awaited here also pins the
    // limit as "more than 2000".
    Advance(1);
    stand.sheet->Tick();
    EXPECT_TRUE(Arrives(1180, 1, none));
    Settle();
    stand.sheet->ShowWindow(SW_HIDE);
    Advance(5000);
    stand.sheet->Tick();
    Settle();
    EXPECT_TRUE(stand.Bodies(1180, 1).empty()) << "hidden again";
}

TEST_F(MultiPingPage, TheButtonsAndChoicesSendTheirCommands)
{
    Show();
    // Uses up the queries due when the page is first shown, and Settle removes them from the log.
    // The 1180 query awaited after the button clicks must then come from a button's reset.
    stand.sheet->Tick();
    Settle();
    DialogDriver driver(*page);
    // One click sends two commands, an empty 1182 and an 1183 with value 1. The factory defaults
    // button uses the same 1183 with value 0.
    driver.Click(SetupMP::IdSaveAndReset);
    EXPECT_TRUE(Arrives(1182, 0, {}));
    EXPECT_TRUE(Arrives(1183, 0, Word(1)));
    driver.Click(SetupMP::IdFactoryDefaults);
    EXPECT_TRUE(Arrives(1183, 0, Word(0)));
    // Type 1184 serves two buttons: 0 clears, while an estimate sends 1000, or 250 once
    // IdSeventyFive has been clicked.
    driver.Click(SetupMP::IdClearDac);
    EXPECT_TRUE(Arrives(1184, 0, Word(0)));
    driver.Click(SetupMP::IdEstimateDac);
    EXPECT_TRUE(Arrives(1184, 0, Word(1000)));
    driver.Click(SetupMP::IdSeventyFive);
    driver.Click(SetupMP::IdEstimateDac);
    EXPECT_TRUE(Arrives(1184, 0, Word(250)));
    // The clock stands still, so only a button's reset makes the next tick
    // (the sheet's own timer or this one) ask again.
    stand.sheet->Tick();
    EXPECT_TRUE(Arrives(1180, 1, {})) << "a button asks again at once";

    // The list index is not simply the value sent: item 3 sends 3, but item 5 sends -2.
    driver.ChooseComboItem(SetupMP::IdAlgorithm, 3);
    EXPECT_TRUE(Arrives(1181, 0, Word(3)));
    driver.ChooseComboItem(SetupMP::IdAlgorithm, 5);
    EXPECT_TRUE(Arrives(1181, 0, Word(-2)));
    driver.Click(SetupMP::IdGainBalance);
    EXPECT_TRUE(Arrives(1186, 0, Word(1)));
    // Typing alone does not send the name; moving the focus to the tree on the next line commits
    // the edit.
    driver.Retype(SetupMP::IdFocusTable, "Deep");
    driver.Focus(SetupMP::IdTree);
    // The name travels in a fixed field of 256 bytes with zeros after the text, so the comparison
    // covers the padding as well.
    std::vector<std::uint8_t> name(256, 0);
    std::copy_n("Deep", 4, name.begin());
    EXPECT_TRUE(Arrives(1188, 0, name));

    // The subsystem is the extension's: later commands go there, and it is saved.
    const int before = extension->changeCount;
    // Bodies looks only at subsystem 20, so commands sent after this choice would not show up
    // there. The checks use the extension's field, its change count and the saved profile instead.
    driver.ChooseComboItem(SetupMP::IdSubsystem, 2);
    EXPECT_EQ(extension->Subsystem, 21);
    EXPECT_GT(extension->changeCount, before);
    extension->SaveSettings();
    EXPECT_EQ(stand.profile.Read("Multiping", "Subsystem"), "21");

    // The sonar's answers show on the page.
    stand.commandSonar.SendMessage(1181, 2, Word(2));
    // Answers use command type 2 and the same zero-padded 256-byte layout as the command that sets
    // the name.
    std::vector<std::uint8_t> table(256, 0);
    std::copy_n("Shallow", 7, table.begin());
    stand.commandSonar.SendMessage(1188, 2, table);
    // The tick belongs inside the wait: the answers arrive at an unknown moment and the page shows
    // them when it refreshes.
    EXPECT_TRUE(Pump([&] {
        stand.sheet->Tick();
        return page->GetDlgItemText(SetupMP::IdFocusTable) == "Shallow"
            && page->GetComboBox(SetupMP::IdAlgorithm).GetCurSel() == 2;
    }));
}

TEST_F(MultiPingPage, TheSonarsBlockFillsTheTreeAndAnEditGoesBack)
{
    Show();
    stand.sheet->Tick();
    // Set takes byte offsets of 16-bit words. Offset 82 holds the pulse count that TreePulses
    // reports, 448 and 450 the two numbers of the first "A" row, 406 a statistics word and 416 a
    // word that an edit must carry through unchanged.
    MultiPingCalibrationBlock block;
    block.Set(82, 6);
    block.Set(84, 40);
    block.Set(448, 900);
    block.Set(450, 600);
    block.Set(406, 1234);
    block.Set(416, 500);
    stand.commandSonar.SendMessage(1180, 2, {block.bytes.begin(), block.bytes.end()});
    ASSERT_TRUE(Pump([&] {
        stand.sheet->Tick();
        return page->TreePulses() == 6;
    }));
    TreeCtrl tree = page->GetTree(SetupMP::IdTree);
    EXPECT_EQ(tree.GetItemText(page->FindItem(2, 1, 1)), "A:  0900  0600");
    EXPECT_EQ(page->FindItem(2, 1, 5), TreeItem(0)) << "at most four pulse rows";
    EXPECT_NE(page->FindItem(2, 1, 4), TreeItem(0));
    // Item data packs the three keys given to FindItem, one in each byte from the lowest up: 2 +
    // 256 + 65536 = 65794.
    EXPECT_EQ(tree.GetItemData(page->FindItem(2, 1, 1)), 2 | 1 << 8 | 1 << 16);

    const fs::path folder = fs::current_path() / "screenshots";
    fs::create_directories(folder);
    const std::string shot = (folder / "vantu-multiping.png").string();
    ASSERT_TRUE(DialogDriver(*stand.sheet).SaveScreenshot(shot));
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());

    // Empties the log, so the first 1180 set command found further down is the one caused by the
    // edits.
    Settle();
    DialogDriver driver(*page);
    // A letter drops the edit: the text stays and nothing is sent.
    ASSERT_TRUE(driver.EditTreeLabel(SetupMP::IdTree, page->FindItem(2, 1, 1), "A:  0900  07x0"));
    EXPECT_EQ(tree.GetItemText(page->FindItem(2, 1, 1)), "A:  0900  0600");
    ASSERT_TRUE(driver.EditTreeLabel(SetupMP::IdTree, page->FindItem(2, 1, 1), "A:  0900  "));
    Settle();
    EXPECT_TRUE(stand.Bodies(1180, 0).empty());
    // 600 to 700: the whole calibration goes back with the format word.
    ASSERT_TRUE(driver.EditTreeLabel(SetupMP::IdTree, page->FindItem(2, 1, 1), "A:  0900  0700"));
    EXPECT_EQ(tree.GetItemText(page->FindItem(2, 1, 1)), "A:  0900  0700");
    ASSERT_TRUE(Pump([&] { return !stand.Bodies(1180, 0).empty(); }));
    // The whole block goes back, not just the changed word. 700 is 0x02BC, so byte 450 holds BC
    // and byte 451 holds 02.
    const auto sent = stand.Bodies(1180, 0).front();
    ASSERT_EQ(sent.size(), 804u);
    EXPECT_EQ(sent[450] | sent[451] << 8, 700);
    EXPECT_EQ(sent[448] | sent[449] << 8, 900);
    // The format word is filled in on sending; the test did not set it in the block it sent.
    EXPECT_EQ(sent[0] | sent[1] << 8, 62);
    EXPECT_EQ(sent[416] | sent[417] << 8, 500);
    // The sonar sent 1234 here, so the zero shows that the word was cleared and not merely left
    // out.
    EXPECT_EQ(sent[406] | sent[407] << 8, 0) << "statistics are not sent back";
}

} // namespace
} // namespace vantu::test
