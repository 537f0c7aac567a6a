// The main frame's tool-bar customisation and spin buttons, About box,
// status-line font and set-up sheet commands, offscreen with a settings file
// of the test's own.
#include "core/tests/TempSettingsProfile.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/windows/CAboutDlg.h"
#include "subbottom/windows/CMainFrame.h"
#include "subbottom/windows/CSpinButtonWithLabel.h"
#include "subbottom/windows/CToolBarCustomize.h"
#include "subbottom/windows/SubBottomResources.h"

// Qt's own headers last: their "slots" would clash with the names above.
#include "platform/ui/QtControls.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace subbottom::test {
namespace {

using namespace platform::ui;

struct StatusLines : StatusAlerts {
    int count = 0, lines = 0, font = 8;
    int GetStatusChangeCount() const override { return count; }
    int GetStatusLineCount() const override { return lines; }
    int GetStatusFontHeight() const override { return font; }
    std::string FormatStatusBar() const override { return "Ping 12| Depth 40.0| Speed 4.1kt| "; }
};

// Fixture that gives each test a settings file named after the test itself, so a bar saved by one
// does not turn up in another. The frame is not built here but by the first call of Frame(), which
// lets a test write settings beforehand.
class MainFrameCustomize : public ::testing::Test {
protected:
    MainFrameCustomize() : profile_("subbottom-frame-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // The profile has to be in place before a frame exists, because a new frame takes its
        // tool-bar layout from it.
        platform::profile::SetApplicationProfile(profile_.File());
        RegisterStatus(&status_);
    }
    ~MainFrameCustomize() override
    {
        // A test may have built no frame, or may have destroyed the window already, so both are
        // asked before the window is destroyed.
        if (frame_ && frame_->HasWindow())
            frame_->DestroyWindow();
        // The frame goes before the status source is withdrawn, and status_ itself dies only after
        // this body, so the frame is not left holding on to a dead source.
        frame_.reset();
        RegisterStatus(nullptr);
    }
    // Hands out the one shown frame, building it when there is none. A test plays a restart by
    // calling DestroyWindow and then resetting frame_; without the reset this would return the old
    // frame with its window gone.
    CMainFrame& Frame()
    {
        if (!frame_) {
            frame_ = std::make_unique<CMainFrame>(CMainFrame::Services{});
            // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and this method
            // has to return a reference.
            EXPECT_TRUE(frame_->Create("Sub-Bottom", IDR_SUBBOTTOMTYPE));
            frame_->ShowWindow(SW_SHOW);
            Application::PumpMessages();
        }
        return *frame_;
    }
    // Reads the command ids from left to right off the live bar, not from a layout object, so a
    // comparison proves what the bar really holds. Separators come out as 0. Calling it builds the
    // frame if needed.
    std::vector<int> BarCommands()
    {
        std::vector<int> ids;
        ToolBar* bar = Frame().GainBar();
        for (int i = 0; i < bar->GetCount(); ++i)
            ids.push_back(bar->GetItemID(i));
        return ids;
    }
    // Runs "Customize" with the hook doing the operator's part.
    void Customize(const std::function<void(PropertySheet&)>& operatorPart)
    {
        // The hook is called while the modal sheet is up, so SendCommand returns after the
        // operator's part is done. The part has to press OK or Cancel itself. The earlier hook is
        // put back afterwards, as this one may refer to the caller's locals.
        auto previous = PropertySheet::SetModalHook(operatorPart);
        Frame().SendCommand(ID_CUSTOMIZE);
        PropertySheet::SetModalHook(previous);
    }

    // Declared ahead of the frame, so it is made first and the settings file outlives whatever
    // uses it.
    nerivade::test::TempSettingsProfile profile_;
    StatusLines status_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST(ToolBarLayoutEdit, InsertRemoveAndMoveStayInsideTheBar)
{
    RegisterSubBottomResources();
    ToolBarLayout l;
    // Three entries, where 0 stands for a separator. The steps below build on one another, so
    // their order matters.
    l.commands = {ID_GAIN0_SPIN, 0, ID_RECORD};
    // Position 99 is far past the end and is taken as "append": the printer lands at index 3, as
    // the comparison further down shows.
    EXPECT_TRUE(l.Insert(99, ID_PRINTER));
    EXPECT_FALSE(l.Insert(0, ID_RECORD)) << "a button stands on the bar once";
    // The rule of one button per bar does not hold for separators: a second 0 is accepted right
    // beside the first.
    EXPECT_TRUE(l.Insert(1, 0));
    EXPECT_EQ(l.commands, (std::vector<int>{ID_GAIN0_SPIN, 0, 0, ID_RECORD, ID_PRINTER}));
    // Moves the gain from index 0 to 1, giving 0, gain, 0, record, printer. The next two moves
    // would leave the bar, one past the last index 4 and one before index 0, and are refused.
    // Remove(5) fails because five entries end at index 4, and Remove(0) then takes the leading
    // separator.
    EXPECT_TRUE(l.Move(0, 1));
    EXPECT_FALSE(l.Move(4, 1));
    EXPECT_FALSE(l.Move(0, -1));
    EXPECT_FALSE(l.Remove(5));
    EXPECT_TRUE(l.Remove(0));
    EXPECT_EQ(l.commands, (std::vector<int>{ID_GAIN0_SPIN, 0, ID_RECORD, ID_PRINTER}));
    // Filled with separators, which may repeat, so the refusal that follows comes from the size
    // limit and not from the duplicate rule.
    l.commands.assign(ToolBarLayout::MaxButtons, 0);
    EXPECT_FALSE(l.Insert(0, 0)) << "the bar is bounded";
    EXPECT_EQ(ToolBarEntryName(0), "---- Separator ----");
    EXPECT_EQ(ToolBarEntryName(ID_PRINTER), "Printer On");
}

TEST_F(MainFrameCustomize, AddedGainSpinIsASpinButtonAndTheBarSurvivesARestart)
{
    EXPECT_EQ(BarCommands()[0], IDC_GAIN0) << "the default bar's gain is a spin button";
    // A null pointer means that the command has no spin button on the bar, which is the starting
    // state this test needs.
    EXPECT_EQ(Frame().SpinButton(IDC_GAIN1), nullptr);
    // The operator picks the "Video Gain" group's third tool ("Gain 1") and
    // adds it after the first bar entry, then removes the printer.
    Customize([](PropertySheet& sheet) {
        ASSERT_EQ(sheet.GetPageCount(), 2);
        EXPECT_EQ(sheet.GetTabCaption(1), "Selectable Tools");
        sheet.SetActivePage(1);
        PropertyPage* page = sheet.GetPage(1);
        DialogDriver d(*page);
        EXPECT_EQ(ComboBoxCtrl(page, CSelectableToolsPage::IDC_GROUP).GetCount(), 2);
        EXPECT_EQ(ListBoxCtrl(page, CSelectableToolsPage::IDC_TOOLS).GetCount(), 25);
        d.ClickListItem(CSelectableToolsPage::IDC_TOOLS, 2);
        // The selected bar entry decides where the new tool goes: with entry 0 selected, "Gain 1"
        // is put after it, at index 1.
        d.ClickListItem(CSelectableToolsPage::IDC_BAR, 0);
        d.Click(CSelectableToolsPage::IDC_ADD);
        // The count is read after the add, which made the bar one longer. It now has 18 entries,
        // so index 17 is the printer at the end.
        ListBoxCtrl bar(page, CSelectableToolsPage::IDC_BAR);
        d.ClickListItem(CSelectableToolsPage::IDC_BAR, bar.GetCount() - 1);
        d.Click(CSelectableToolsPage::IDC_REMOVE);
        d.ChooseComboItem(CSelectableToolsPage::IDC_GROUP, 1);
        EXPECT_EQ(ListBoxCtrl(page, CSelectableToolsPage::IDC_TOOLS).GetCount(), 6);
        sheet.PressButton(PSBTN_OK);
    });
    // The default bar with Gain 1 at index 1 and the printer gone. The separator that stood before
    // the printer stays behind, hence the closing 0.
    const std::vector<int> expected{IDC_GAIN0, IDC_GAIN1, ID_NORMALIZE0, IDC_TVG, 0, ID_SONAR_ON, 0,
                                    ID_CONTROL_PANEL, 0, ID_NEW_MARK, 0, ID_RECORD, 0, ID_PLAYBACK,
                                    ID_PLAYBACK_SLOWER, ID_PLAYBACK_FASTER, 0};
    EXPECT_EQ(BarCommands(), expected);
    CSpinButtonWithLabel* spin = Frame().SpinButton(IDC_GAIN1);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetLabel(), "Gain 1");
    // Its arrows change channel 1's gain, and the value shows.
    const int before = DisplayParameterStore::Instance().PeekRecord(1).Gain;
    Frame().OnToolBarWndNotify(IDC_GAIN1, CSpinButtonWithLabel::Up);
    // One step up adds 3 and stops at 400. The min keeps the check right for a start near the top:
    // from 399 the gain becomes 400, not 402.
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(1).Gain, std::min(before + 3, 400));
    EXPECT_EQ(spin->GetValueText().substr(spin->GetValueText().size() - 2), "db");
    // The store is one instance for the whole process, not part of the frame, so the gain is put
    // back for the tests that follow.
    Frame().SetGain(before, 1);

    // The layout went under "ToolBarState" and a new frame takes it.
    EXPECT_NE(profile_.Read("ToolBarState-Buttons", "Bar0", profile_.File()), "<missing>");
    // With the old frame gone, the next Frame() builds a new one that has the layout to read from
    // the settings file. The spin button is looked up again below, since the earlier pointer came
    // from the old frame.
    frame_->DestroyWindow();
    frame_.reset();
    EXPECT_EQ(BarCommands(), expected);
    EXPECT_NE(Frame().SpinButton(IDC_GAIN1), nullptr);
}

TEST_F(MainFrameCustomize, CancelKeepsTheBarAndResetGivesTheDefaultBack)
{
    const std::vector<int> standard = BarCommands();
    Customize([](PropertySheet& sheet) {
        sheet.SetActivePage(1);
        DialogDriver d(*sheet.GetPage(1));
        d.ClickListItem(CSelectableToolsPage::IDC_BAR, 0);
        // Takes the entry out of the list in the sheet. The bar itself must not follow, because
        // the sheet is cancelled next.
        d.Click(CSelectableToolsPage::IDC_REMOVE);
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(BarCommands(), standard);

    // Puts a two-button bar in place first. Without it the bar would already be the default, and
    // the check would pass even if Reset did nothing.
    ToolBarLayout odd;
    odd.commands = {ID_PRINTER, ID_SONAR_SSL};
    ASSERT_TRUE(Frame().ApplyToolBarLayout(odd));
    Customize([](PropertySheet& sheet) {
        DialogDriver d(*sheet.GetPage(0));
        d.Click(CToolBarsPage::IDC_RESET);
        sheet.PressButton(PSBTN_OK);
    });
    EXPECT_EQ(BarCommands(), standard);

    ToolBarLayout unknown;
    // One unknown id refuses the whole layout: the valid printer beside it is not applied either,
    // and the bar stays as it was.
    unknown.commands = {ID_PRINTER, 12345};
    EXPECT_FALSE(Frame().ApplyToolBarLayout(unknown));
    EXPECT_EQ(BarCommands(), standard);
}

TEST_F(MainFrameCustomize, DamagedSavedButtonsKeepTheDefaultBar)
{
    // Taken from a frame that found no saved buttons, so this is the default bar to compare with.
    const std::vector<int> standard = BarCommands();
    frame_->DestroyWindow();
    frame_.reset();
    // Each text has one bad item: a word, an empty field, or a number the bar does not accept. The
    // default bar must come back whole; keeping the readable items would give a shorter bar and
    // fail the comparison.
    for (const char* saved : {"32830,abc", "32830,,32799", "32830,99999", "32830,4711"}) {
        platform::profile::WriteProfileString("ToolBarState-Buttons", "Bar0", saved);
        EXPECT_EQ(BarCommands(), standard) << saved;
        // The frame is removed at the end of each round, so the next Frame() starts up from the
        // next damaged text.
        frame_->DestroyWindow();
        frame_.reset();
    }
}

TEST_F(MainFrameCustomize, SpinButtonsShowTheirValueAboveTheirLabelInsideTheirCell)
{
    ToolBar* bar = Frame().GainBar();
    // Counts a pixel as ink when its grey value is in the darker half, below 128.
    const auto dark = [](const QImage& shot, int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
    for (int id : {IDC_GAIN0, IDC_TVG}) {
        SCOPED_TRACE(id);
        CSpinButtonWithLabel* spin = Frame().SpinButton(id);
        ASSERT_NE(spin, nullptr);
        const int index = bar->CommandToIndex(id);
        // Seven pixels taller than the buttons, or as tall as the two texts need.
        EXPECT_GE(bar->GetItemRect(index).Height(), bar->GetButtonSize().cy + 7);
        // The cell in the bar's own coordinates, which match the pixels of the grabbed bar. An
        // empty cell would let the loops below run over nothing, so the test stops there.
        const platform::draw::Rect cell = bar->GetItemBarRect(index);
        ASSERT_FALSE(cell.IsEmpty());
        // The text area left of the arrows, with the value and without it:
        // the value's ink ends above the label's, and none touches the edges.
        // The widest value the frame sends: a signed two-digit gain.
        spin->SetWindowText("-40 Gain");
        const std::string value = spin->GetValueText();
        // Two pictures of the same bar, one with value and label and one with the label alone. Ink
        // found only in the first belongs to the value.
        const QImage both = bar->Widget()->grab().toImage();
        spin->SetWindowText("");
        const QImage label = bar->Widget()->grab().toImage();
        spin->SetWindowText(value);
        // The first column of the arrows, which take valueWidth pixels at the right of the cell.
        // The scan stops before it.
        const int textRight = cell.right - spin->GetLayout().valueWidth;
        // Both start at impossible rows, so a value or label without any ink fails the two checks
        // after the loops.
        int valueBottom = -1, labelTop = cell.bottom;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < textRight; ++x) {
                // The label is tested first: a pixel dark without the value is the label's, and
                // what is dark only with the value is the value's. Rows grow downwards, so the
                // label keeps its smallest row and the value its largest.
                if (dark(label, x, y))
                    labelTop = std::min(labelTop, y);
                else if (dark(both, x, y))
                    valueBottom = std::max(valueBottom, y);
                if (dark(both, x, y)) {
                    // Clear of the gripper at the left and of the arrows at the right.
                    EXPECT_TRUE(x >= cell.left + CSpinButtonWithLabel::LeftMargin - 1 && x < textRight - 1 &&
                                y > cell.top && y < cell.bottom - 1)
                        << "ink at " << x << "," << y;
                }
            }
        EXPECT_GT(valueBottom, cell.top);
        EXPECT_LT(labelTop, cell.bottom);
        // The 1 asks for a free row between the texts: a value ending at row 20 needs a label
        // starting at row 22 or below, as 21 would touch it.
        EXPECT_LT(valueBottom + 1, labelTop) << "the value stands above the label, a blank row between them";
    }
}

// A new gain or TVG repaints the bar at once; docked along a side the
// labels hide and come back along the top; the View menu shows and hides the
// tool bar and the status bar; a value list on the bar sets the gain or TVG.
TEST_F(MainFrameCustomize, BarValuesRepaintLabelsFollowTheDockingAndTheViewMenuWorks)
{
    ToolBar* bar = Frame().GainBar();
    // Counts paint events on the bar. Returning false passes the event on, so the bar still paints
    // itself.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    bar->Widget()->installEventFilter(&counter);
    // Lets paints already waiting from the start-up run before the counter is cleared, so that a
    // later count comes from the gain command.
    Application::PumpMessages();
    counter.paints = 0;
    // Worked out before the command, which lowers channel 0's gain by 3.
    const int gain = DisplayParameterStore::Instance().PeekRecord(0).Gain - 3;
    Frame().SendCommand(ID_GAIN_DOWN);
    // A repaint arrives through the message loop, so the test pumps messages until it is seen or
    // the time bound runs out.
    EXPECT_TRUE(Application::PumpUntil([&] { return counter.paints > 0; }, platform::testing::kEventBound))
        << "the bar is painted again with the new value";
    char shown[32];
    // At least two digits, padded with a zero: 7 shows as "07 Gain" and 12 as "12 Gain".
    std::snprintf(shown, sizeof shown, "%02d Gain", gain);
    EXPECT_EQ(Frame().SpinButton(IDC_GAIN0)->GetValueText(), shown);
    bar->Widget()->removeEventFilter(&counter);

    Frame().DockControlBar(bar, CBRS_LEFT);
    Application::PumpMessages();
    EXPECT_FALSE(bar->IsHorizontal());
    EXPECT_FALSE(Frame().SpinButton(IDC_GAIN0)->LabelShown());
    EXPECT_FALSE(Frame().SpinButton(IDC_TVG)->LabelShown());
    Frame().DockControlBar(bar, CBRS_TOP);
    Application::PumpMessages();
    EXPECT_TRUE(Frame().SpinButton(IDC_GAIN0)->LabelShown());

    CmdUI toolbar(ID_VIEW_TOOLBAR);
    Frame().OnUpdateCmdMsg(toolbar);
    EXPECT_TRUE(toolbar.Enabled());
    // The command is a toggle: the first call hides the bar and the second brings it back. The
    // status bar's command below works the same way.
    EXPECT_TRUE(Frame().SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_TRUE(Frame().SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_TRUE(Frame().SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(Frame().StatusBarPanes()->IsVisible());
    EXPECT_TRUE(Frame().SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(Frame().StatusBarPanes()->IsVisible());

    // The second argument picks an entry of the list and is not the gain itself: entry 2 gives a
    // gain of 7. For the TVG, entry 5 gives 5.
    Frame().OnValueListChange(IDC_GAIN0, 2);
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(0).Gain, 7);
    Frame().OnValueListChange(IDC_TVG, 5);
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(0).TVG, 5);
    // An id that is neither of the two value buttons must leave both values alone, as the next two
    // checks show.
    Frame().OnValueListChange(135, 9);
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(0).Gain, 7);
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(0).TVG, 5);
}

// Docked along a side, every spin window spreads over its whole button where
// the label was; along the top again the label is back and the arrows keep
// their value width at the button's right.
TEST_F(MainFrameCustomize, SpinWindowsTakeTheWholeButtonOnAVerticalBar)
{
    ToolBar* bar = Frame().GainBar();
    // Pairs each spin button with its window. The pairs are fetched afresh at each call and not
    // kept across a docking change. A missing button fails an EXPECT and is left out, since a
    // lambda that returns a value cannot use ASSERT.
    const auto spins = [&] {
        std::vector<std::pair<const CSpinButtonWithLabel*, QWidget*>> found;
        for (int id : {IDC_GAIN0, IDC_TVG}) {
            const CSpinButtonWithLabel* spin = Frame().SpinButton(id);
            EXPECT_NE(spin, nullptr) << id;
            if (spin)
                found.emplace_back(spin, SpinCtrl(&Frame(), id).Widget());
        }
        return found;
    };
    // Tells whether both spin windows have the size and place for the given docking. It answers
    // false without failing the test, because PumpUntil asks it again and again while the layout
    // settles.
    const auto laidOut = [&](bool horizontal) {
        for (const auto& [spin, widget] : spins()) {
            if (!widget || !widget->parentWidget())
                return false;
            const int button = widget->parentWidget()->width();
            const int want = horizontal ? spin->GetLayout().valueWidth : spin->GetLayout().wholeWidth;
            // The window must end flush with the right edge of its button. With the label shown it
            // is valueWidth wide and starts further in; without the label it has the whole width
            // and so starts at 0.
            if (spin->LabelShown() != horizontal || widget->width() != want || widget->x() + widget->width() != button)
                return false;
        }
        return true;
    };
    // laidOut is true for an empty list, so without this check the test could pass with no spin
    // buttons at all.
    ASSERT_FALSE(spins().empty());
    ASSERT_TRUE(laidOut(true));
    for (const auto& [spin, widget] : spins()) {
        EXPECT_EQ(widget->width(), 55);
        EXPECT_EQ(widget->parentWidget()->width(), spin->GetLayout().wholeWidth);
    }

    Frame().DockControlBar(bar, CBRS_LEFT);
    // The bar's direction is asked as well, so the wait does not end before the docking itself has
    // taken place.
    EXPECT_TRUE(Application::PumpUntil([&] { return !bar->IsHorizontal() && laidOut(false); }, platform::testing::kEventBound))
        << "docked along the left side the arrows fill each button";
    for (const auto& [spin, widget] : spins()) {
        EXPECT_EQ(widget->x(), 0);
        EXPECT_TRUE(widget->isVisible());
    }

    Frame().DockControlBar(bar, CBRS_TOP);
    EXPECT_TRUE(Application::PumpUntil([&] { return bar->IsHorizontal() && laidOut(true); }, platform::testing::kEventBound))
        << "along the top the label and the 55-pixel arrows are back";
}

TEST_F(MainFrameCustomize, SheetCommandsAreGreyedWithoutTheirSheet)
{
    // Before the start-up's phase 0 there is no "Options" sheet; the second
    // sheet slot stays empty in this program.
    EXPECT_FALSE(Frame().SendCommand(ID_CONTROL_PANEL));
    // SendCommand answers false for a command that is greyed, where the View menu commands above
    // answer true.
    EXPECT_FALSE(Frame().SendCommand(ID_SHOW_SETUP));
}

TEST_F(MainFrameCustomize, StatusLinesFollowTheLineCountAndFontHeight)
{
    struct Case {
        int lines, font, shownLines, height;
    };
    // Given lines and font height, then what the frame must show. Lines stop at 3 and heights stay
    // within 8 to 100: 5 lines become 3, height 3 becomes 8, and 400 becomes 100. No lines at all
    // is allowed.
    const Case cases[] = {{2, 20, 2, 20}, {5, 3, 3, 8}, {1, 400, 1, 100}, {0, 12, 0, 12}};
    Frame();
    for (const Case& c : cases) {
        status_.lines = c.lines;
        status_.font = c.font;
        // The frame takes the new fields when this count has moved, so it is raised after they are
        // set and before the update.
        ++status_.count;
        Frame().PeriodicUpdate();
        EXPECT_EQ(Frame().StatusLinesShown(), c.shownLines) << c.lines;
        EXPECT_EQ(Frame().StatusFontHeight(), c.height) << c.font;
        // The three line windows exist whatever the count is. Those past it are hidden but still
        // get the new font, so they fit when shown later.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Frame().StatusLine(i)->IsVisible(), i < c.shownLines) << i;
            EXPECT_EQ(Frame().StatusLine(i)->GetFont().GetLogFont().height, c.height);
        }
    }
    // A changed height without a moved change count is not taken.
    status_.font = 30;
    Frame().PeriodicUpdate();
    // Still the 12 of the last case, not the 30 just set.
    EXPECT_EQ(Frame().StatusFontHeight(), 12);
    // A bigger font fits fewer items on a line.
    status_.lines = 1;
    status_.font = 8;
    ++status_.count;
    Frame().PeriodicUpdate();
    // The pane text is read after the waiting messages have run, so the line has had its chance to
    // lay itself out in the new font.
    Application::PumpMessages();
    const std::string small = Frame().StatusLine(0)->GetPaneText(0);
    // At height 8 the three items fit on the line, and the closing "| " of the status text is
    // dropped.
    EXPECT_EQ(small, "Ping 12| Depth 40.0| Speed 4.1kt");
    status_.font = 100;
    ++status_.count;
    Frame().PeriodicUpdate();
    Application::PumpMessages();
    const std::string big = Frame().StatusLine(0)->GetPaneText(0);
    EXPECT_LT(big.size(), small.size()) << big;
}

// Every button an operator can put on the bar has a picture of its own,
// and every button on the bar a worded tool tip; the bar's screenshot goes
// to the build tree.
TEST_F(MainFrameCustomize, EveryButtonHasItsOwnPictureAndAWordedToolTip)
{
    ToolBar* bar = Frame().GainBar();
    std::vector<int> all;
    // Gathers the commands of the default bar and of the "Customize" groups, taking repeats once
    // and leaving out separators. The order matters below: picture i of the strip belongs to
    // all[i].
    std::vector<std::vector<int>> lists{DefaultGainBar()};
    for (const ButtonGroup& group : CustomizeButtonGroups())
        lists.push_back(group.commands);
    for (const std::vector<int>& list : lists)
        for (int command : list)
            if (command != 0 && std::find(all.begin(), all.end(), command) == all.end())
                all.push_back(command);
    EXPECT_EQ(all.size(), 18u);
    ASSERT_TRUE(RegisterGainBar(IDR_GAINBAR_CUSTOM, all));
    const QImage strip = ImageResource(IDR_GAINBAR_CUSTOM);
    // Pictures are 16 pixels wide, so 18 commands need 288. The test stops on another width,
    // because the cuts below would then miss their buttons.
    ASSERT_EQ(strip.width(), 16 * static_cast<int>(all.size()));
    std::vector<QImage> pictures;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Cuts out picture i: for i = 2 it is columns 32 to 47.
        const QImage picture = strip.copy(static_cast<int>(i) * 16, 0, 16, strip.height());
        // Counts the pixels that are not fully transparent. More than 8 are asked for, so a blank
        // picture or a few stray dots do not pass.
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) != 0;
        EXPECT_GT(ink, 8) << "button " << all[i] << " has a picture";
        // Compares with the pictures taken so far, so each pair is compared once. Equal pictures
        // would leave two commands looking the same on the bar.
        for (std::size_t j = 0; j < pictures.size(); ++j)
            EXPECT_NE(picture, pictures[j]) << "buttons " << all[i] << " and " << all[j] << " look alike";
        pictures.push_back(picture);
    }

    // The bar's own buttons (the spin arrows have no command of their own).
    std::map<int, std::string> tips;
    // Tool buttons without a default action are passed over, as they carry no command. The others
    // are keyed by the command number stored in their action.
    for (QToolButton* button : bar->Widget()->findChildren<QToolButton*>())
        if (QAction* action = button->defaultAction())
            tips[action->data().toInt()] = button->toolTip().toStdString();
    // The default bar has 11 commands; the gain and TVG spin buttons are not among these, which
    // leaves 9.
    EXPECT_EQ(tips.size(), 9u);
    for (const auto& [command, tip] : tips) {
        EXPECT_FALSE(tip.empty()) << command << " has a tool tip";
        // A tip made up of digits alone is a bare number in place of words, so at least one other
        // character is required.
        EXPECT_NE(tip.find_first_not_of("0123456789"), std::string::npos) << command << ": " << tip;
    }
    EXPECT_EQ(tips[ID_PLAYBACK], "Playback / Pause");
    EXPECT_EQ(tips[ID_SONAR_ON], "Ping SB+-");
    EXPECT_EQ(tips[ID_PRINTER], "Printer On");

    const std::filesystem::path folder = SUBBOTTOM_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(bar->Widget()->grab().save(QString::fromStdString((folder / "subbottom-toolbar.png").string())));
}

TEST_F(MainFrameCustomize, AboutIsDialogHundredAndScreenshotsOfItAndTheSheet)
{
    const std::filesystem::path folder = SUBBOTTOM_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    int shown = 0;
    // Plays the operator for the modal dialog. It has to press OK itself, as nobody else ends
    // DoModal; the count afterwards proves that it ran once.
    auto previous = Dialog::SetModalHook([&](Dialog& d) {
        ++shown;
        EXPECT_EQ(d.GetWindowText(), "About Nerivade Sub-Bottom");
        EXPECT_TRUE(DialogDriver(d).SaveScreenshot((folder / "subbottom-about.png").string()));
        DialogDriver(d).Click(platform::process::IDOK);
    });
    CAboutDlg about(&Frame());
    EXPECT_EQ(about.DoModal(), platform::process::IDOK);
    // The hook refers to this test's locals, so it is taken off before the sheet is opened.
    Dialog::SetModalHook(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CAboutDlg::Template.id, 100);
    ASSERT_NE(CAboutDlg::Template.controls.size(), 0u);

    Customize([&](PropertySheet& sheet) {
        EXPECT_EQ(sheet.GetWindowText(), "Customize");
        EXPECT_TRUE(DialogDriver(sheet).SaveScreenshot((folder / "subbottom-customize-toolbars.png").string()));
        sheet.SetActivePage(1);
        // Lets the newly chosen page paint before its screenshot is taken.
        Application::PumpMessages();
        EXPECT_TRUE(DialogDriver(sheet).SaveScreenshot((folder / "subbottom-customize-tools.png").string()));
        sheet.PressButton(PSBTN_CANCEL);
    });
}

} // namespace
} // namespace subbottom::test
