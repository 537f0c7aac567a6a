// The gallery dialog under the offscreen platform: every control kind built
// from the template, every notification driven as a person would, and data
// exchange both ways.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Gallery.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"

using namespace gallery;
namespace pp = platform::process;

namespace {

// Gives each test its own dialog, created and visible, with an empty log. Message boxes go to the
// recorder, so a test can check both that one appeared and that none did.
class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<Gallery>();
    // A fatal failure here keeps the test body from running against a dialog without a window.
    ASSERT_TRUE(dialog->Create());
    dialog->ShowWindow(SW_SHOW);
    // Filling the controls raises notifications too, such as EN_CHANGE for text set from code, and
    // tests should see only what they cause themselves.
    dialog->log.clear();
  }
  std::unique_ptr<Gallery> dialog;
  pp::MessageBoxRecorder boxes;
  DialogDriver Drive() { return DialogDriver(*dialog); }
};

}  // namespace

TEST_F(GalleryTest, BuildsEveryControlFromTheTemplateInDialogUnits) {
  Gallery& d = *dialog;
  EXPECT_EQ(d.GetWindowText(), "Control Gallery");
  const Rect client = d.GetClientRect();
  // The template size describes the client area, so the frame and caption are not part of the
  // comparison.
  const Rect size = d.MapDialogRect({0, 0, 420, 262});
  EXPECT_EQ(client.Width(), size.right);
  EXPECT_EQ(client.Height(), size.bottom);
  // Four units across and eight down make one average character of the dialog font, so the pixel
  // values depend on the font and only their relation is checked.
  const Rect unit = d.MapDialogRect({0, 0, 4, 8});
  EXPECT_GT(unit.right, 3);  // a character is some pixels wide and high
  EXPECT_GT(unit.bottom, unit.right);

  for (const ControlTemplate& c : Gallery::Template.controls) {
    // Controls with this id cannot be told apart by a lookup, so they are passed over.
    if (c.id == IDC_STATIC) continue;
    SCOPED_TRACE(c.id);
    Control control = d.GetDlgItem(c.id);
    ASSERT_TRUE(control.Exists());
    const Rect r = control.GetWindowRect();
    // Both corners are mapped, and the expected size is the distance between them, so rounding is
    // applied to edges rather than to a width or height on its own.
    const Rect expected = d.MapDialogRect({c.x, c.y, c.x + c.cx, c.y + c.cy});
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    // The template's size does not apply to this button: its 30 x 33 picture gives 34 x 37 pixels.
    // The jump to the next control also passes over the visibility and enabled checks below.
    if (c.id == kPlay) {  // sized to its picture
      EXPECT_EQ(r.Width(), 30 + 4);
      EXPECT_EQ(r.Height(), 33 + 4);
      continue;
    }
    EXPECT_EQ(r.Width(), expected.Width());
    if (c.kind == ControlKind::DropList || c.kind == ControlKind::ComboBox) {
      EXPECT_LT(r.Height(), expected.Height());  // the template height includes the dropped list
    } else {
      EXPECT_EQ(r.Height(), expected.Height());
    }
    EXPECT_EQ(control.IsWindowVisible(), (c.style & Style::Hidden) == 0);
    EXPECT_EQ(control.IsWindowEnabled(), (c.style & Style::Disabled) == 0);
  }
  EXPECT_EQ(d.GetDefID(), IDOK);
  // Initial data exchange showed the members.
  EXPECT_EQ(d.GetDlgItemText(kName), "Survey");
  // The format "%6.1f" fills up to six characters, hence the two leading spaces.
  EXPECT_EQ(d.GetDlgItemText(kLevel), "  12.5");
  EXPECT_EQ(d.GetRadioIndex(kInternal), 2);
  EXPECT_EQ(d.GetButton(kAudible).GetCheck(), BST_INDETERMINATE);
  EXPECT_EQ(d.GetComboBox(kBaud).GetWindowText(), " 9600");
  EXPECT_EQ(d.GetSlider(kGain).GetPos(), 30);
  EXPECT_EQ(d.GetDlgItemText(kGainText), "30");

  d.GetDlgItem(kName).SetFocus();
  // UI_SCREENSHOT_DIR has to be a string literal, because it is joined to the file name at compile
  // time.
  ASSERT_TRUE(Drive().SaveScreenshot(UI_SCREENSHOT_DIR "/gallery.png"));
}

TEST_F(GalleryTest, NotificationsReachTheirHandlersById) {
  // One action and the log entries it should leave. The action gets both the driver, to act as a
  // person would, and the dialog, to call it directly. The watch list only refers to its array,
  // which lives as long as the table because the table is initialised in place; a Case returned
  // from a function would lose it.
  struct Case {
    const char* what;
    std::function<void(DialogDriver&, Gallery&)> act;
    std::initializer_list<NotifyCode> watch;
    std::vector<std::string> expected;
  };
  // The cases share one dialog and only the log is emptied between them, so order matters. The
  // focus case expects no EN_SETFOCUS for its first step, which holds because the name box already
  // has the focus. The first spin case needs the default range, where up gives -1, and so comes
  // before those that set one: 0 to 10 turns up into 1, and 100 to 0 turns it back into -1.
  // Dragging the slider from 2 to 5 reports 3, 4 and 5, then two more entries at 5.
  const Case cases[] = {
      {"check box click", [](DialogDriver& x, Gallery&) { x.Click(kActive); }, {BN_CLICKED}, {"1010 BN_CLICKED"}},
      {"disabled button", [](DialogDriver& x, Gallery&) { x.Click(kNever); }, {BN_CLICKED}, {}},
      {"typing", [](DialogDriver& x, Gallery&) { x.Type(kName, "ab"); }, {EN_CHANGE},
       {"1001 EN_CHANGE", "1001 EN_CHANGE"}},
      {"set text raises change", [](DialogDriver&, Gallery& g) { g.SetDlgItemText(kCount, "9"); }, {EN_CHANGE},
       {"1004 EN_CHANGE"}},
      {"focus moves", [](DialogDriver& x, Gallery&) { x.Focus(kName); x.Focus(kCount); x.Focus(kName); },
       {EN_KILLFOCUS, EN_SETFOCUS},
       {"1001 EN_KILLFOCUS", "1004 EN_SETFOCUS", "1004 EN_KILLFOCUS", "1001 EN_SETFOCUS"}},
      {"Enter in a one-line edit", [](DialogDriver& x, Gallery&) { x.PressKey(kLevel, VK_RETURN); },
       {EN_MAXTEXT, BN_CLICKED}, {"1002 EN_MAXTEXT"}},
      {"drop-down choice", [](DialogDriver& x, Gallery&) { x.ChooseComboItem(kPort, 2); },
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELENDCANCEL, CBN_CLOSEUP},
       {"1015 CBN_DROPDOWN", "1015 CBN_SELCHANGE", "1015 CBN_SELENDOK", "1015 CBN_CLOSEUP"}},
      {"drop-down cancelled", [](DialogDriver& x, Gallery&) { x.CancelComboDropDown(kPort); },
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELENDCANCEL, CBN_CLOSEUP},
       {"1015 CBN_DROPDOWN", "1015 CBN_SELENDCANCEL", "1015 CBN_CLOSEUP"}},
      {"combo loses focus", [](DialogDriver& x, Gallery&) { x.Focus(kPort); x.Focus(kName); }, {CBN_KILLFOCUS},
       {"1015 CBN_KILLFOCUS"}},
      {"typing in a drop-down combo", [](DialogDriver& x, Gallery&) { x.Type(kBaud, "7"); }, {CBN_EDITCHANGE},
       {"1016 CBN_EDITCHANGE"}},
      {"list click and double click",
       [](DialogDriver& x, Gallery&) { x.ClickListItem(kSortedList, 1); x.DoubleClickListItem(kSortedList, 3); },
       {LBN_SELCHANGE, LBN_DBLCLK}, {"1030 LBN_SELCHANGE", "1030 LBN_SELCHANGE", "1030 LBN_DBLCLK"}},
      {"programmatic selection is silent",
       [](DialogDriver&, Gallery& g) { g.GetListBox(kSortedList).SetCurSel(2); g.GetComboBox(kPort).SetCurSel(4); },
       {LBN_SELCHANGE, CBN_SELCHANGE}, {}},
      {"spin arrows under the default range",
       [](DialogDriver& x, Gallery&) { x.ClickSpin(kLevelSpin, true); x.ClickSpin(kLevelSpin, false); },
       {UDN_DELTAPOS}, {"1003 UDN_DELTAPOS -1", "1003 UDN_DELTAPOS 1"}},
      {"spin arrows under a rising range",
       [](DialogDriver& x, Gallery& g) { g.GetSpin(kLevelSpin).SetRange(0, 10); x.ClickSpin(kLevelSpin, true); },
       {UDN_DELTAPOS}, {"1003 UDN_DELTAPOS 1"}},
      {"spin arrow keys",
       [](DialogDriver& x, Gallery& g) { g.GetSpin(kLevelSpin).SetRange(100, 0); x.PressKey(kLevelSpin, VK_UP); },
       {UDN_DELTAPOS},
       {"1003 UDN_DELTAPOS -1"}},
      {"slider drag reports every move",
       [](DialogDriver& x, Gallery& g) { g.GetSlider(kGain).SetPos(2); x.DragSlider(kGain, 5); },
       {WM_HSCROLL, NM_RELEASEDCAPTURE},
       {"1020 WM_HSCROLL 5@3", "1020 WM_HSCROLL 5@4", "1020 WM_HSCROLL 5@5", "1020 WM_HSCROLL 4@5",
        "1020 WM_HSCROLL 8@5", "1020 NM_RELEASEDCAPTURE"}},
      {"slider key", [](DialogDriver& x, Gallery& g) { g.GetSlider(kGain).SetPos(10); x.PressKey(kGain, VK_RIGHT); },
       {WM_HSCROLL}, {"1020 WM_HSCROLL 1@11"}},
      {"tree click", [](DialogDriver& x, Gallery& g) { x.ClickTreeItem(kTree, g.subBottom); },
       {NM_CLICK, TVN_SELCHANGED}, {"1040 TVN_SELCHANGED Sub-bottom", "1040 NM_CLICK Sub-bottom"}},
      {"tree check box", [](DialogDriver& x, Gallery& g) { x.ToggleTreeCheck(kTree, g.subBottom); },
       {TVN_ITEMCHANGED}, {"1040 TVN_ITEMCHANGED Sub-bottom"}},
      {"tree key", [](DialogDriver& x, Gallery&) { x.PressKey(kTree, VK_DOWN); }, {TVN_KEYDOWN},
       {"1040 TVN_KEYDOWN"}},
      {"report row click", [](DialogDriver& x, Gallery&) { x.ClickListViewRow(kReport, 1); },
       {NM_CLICK, LVN_ITEMCHANGED}, {"1041 LVN_ITEMCHANGED row1", "1041 NM_CLICK row1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog->log.clear();
    DialogDriver driver = Drive();
    c.act(driver, *dialog);
    // Only the watched codes are compared, so other notifications raised by the same action do not
    // matter, but the order of the watched ones does.
    EXPECT_EQ(dialog->Seen(c.watch), c.expected);
    EXPECT_TRUE(dialog->IsWindowVisible());  // nothing closed the dialog
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GalleryTest, OneLineEditsCommitOnEnterOnTheLimitAndWhenTheBoxIsFull) {
  DialogDriver x = Drive();
  const std::string longName = "A name that is longer than twenty";
  x.Retype(kName, longName);
  EXPECT_EQ(dialog->GetDlgItemText(kName), longName.substr(0, 20));
  // The text has 33 characters and 20 fit, so 13 keys are refused and 13 entries are expected.
  EXPECT_EQ(dialog->Seen({EN_MAXTEXT}).size(), longName.size() - 20);  // each refused key reports

  dialog->log.clear();
  x.Retype(kCount, "12a3-4");
  EXPECT_EQ(dialog->GetDlgItemText(kCount), "1234");  // digits only
  // Characters dropped for not being digits do not count as reaching the limit.
  EXPECT_TRUE(dialog->Seen({EN_MAXTEXT}).empty());

  // The level box does not scroll sideways: typing past its width commits.
  dialog->log.clear();
  // How many digits fit depends on the font, so the checks ask only that some were refused and
  // that at least one EN_MAXTEXT came.
  x.Retype(kLevel, std::string(40, '8'));
  const std::string shown = dialog->GetDlgItemText(kLevel);
  EXPECT_LT(shown.size(), 40u);
  EXPECT_FALSE(dialog->Seen({EN_MAXTEXT}).empty());

  // A multi-line edit with want-return takes Enter as a line break.
  dialog->log.clear();
  // In the level box Enter raises EN_MAXTEXT; here it must raise neither that nor a button click,
  // and the dialog must stay open.
  x.Type(kNotes, "one\ntwo");
  EXPECT_EQ(dialog->GetDlgItemText(kNotes), "one\ntwo");
  EXPECT_TRUE(dialog->Seen({EN_MAXTEXT, BN_CLICKED}).empty());
  EXPECT_TRUE(dialog->IsWindowVisible());
}

// First sets the members and shows them, then changes the controls as a person would and saves.
// Nearly every value differs between the two halves, so one left over from the first would be
// noticed.
TEST_F(GalleryTest, DataExchangeMovesValuesBothWays) {
  Gallery& d = *dialog;
  d.name = "Harbour";
  d.level = 7.25;
  d.count = 42;
  d.active = 0;
  d.audible = BST_CHECKED;
  // No button of the group is selected, which is also what reading the group back gives.
  d.mode = -1;
  d.port = 3;
  d.baud = "1920";  // the first item beginning with it
  d.listChoice = 0;
  d.gain = 64;
  ASSERT_TRUE(d.UpdateData(false));
  // 7.25 lies exactly between 7.2 and 7.3 and is exact in binary, so it rounds to the even digit.
  EXPECT_EQ(d.GetDlgItemText(kLevel), "   7.2");
  EXPECT_EQ(d.GetRadioIndex(kInternal), -1);
  EXPECT_EQ(d.GetComboBox(kPort).GetCurSel(), 3);
  // The exchanged value is the position, not the port number: position 3 is " COM4", whose item
  // data is 4.
  EXPECT_EQ(d.GetComboBox(kPort).GetItemData(3), 4);
  EXPECT_EQ(d.GetComboBox(kBaud).GetWindowText(), "19200");
  EXPECT_EQ(d.GetListBox(kSortedList).GetText(0), "altitude");  // sorted without regard to case
  EXPECT_EQ(d.GetDlgItemText(kGainText), "64");

  DialogDriver x = Drive();
  // Leading spaces and text after the number are accepted, so this reads as 3.5.
  x.Retype(kLevel, "  3.5 m");
  // Leading zeros do not make the number octal; it reads as 99.
  x.Retype(kCount, "0099");
  x.Click(kActive);
  x.Click(kAudible);  // checked -> indeterminate
  x.Click(kExternal);
  x.ChooseComboItem(kPort, 8);
  // This rate is not in the list. It is still accepted, because the baud field exchanges text
  // rather than a position.
  x.Retype(kBaud, "38400");
  x.ClickListItem(kSortedList, 2);
  x.DragSlider(kGain, 66);
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_DOUBLE_EQ(d.level, 3.5);
  EXPECT_EQ(d.count, 99);
  EXPECT_EQ(d.active, 1);
  EXPECT_EQ(d.audible, BST_INDETERMINATE);
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(d.port, 8);
  EXPECT_EQ(d.baud, "38400");
  EXPECT_EQ(d.listChoice, 2);
  EXPECT_EQ(d.gain, 66);
  EXPECT_EQ(d.GetRadioIndex(kInternal), 1);
  EXPECT_EQ(d.GetButton(kInternal).GetCheck(), BST_UNCHECKED);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GalleryTest, ValidationShowsTheStandardMessageAndFocusesTheField) {
  // Text that holds no number never reaches the member; a number out of range
  // does (the range is checked after the exchange), but the exchange fails.
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // 1000 is the first integer above its limit. "nan" needs its own case because the C library's
  // number parsing accepts it, and a NaN compares false with both bounds, so a plain range
  // comparison would let it through. Out-of-range values stay in the members for later cases: the
  // count remains 1000 while the level cases run, and they still get their own message because
  // level is exchanged before count. A count case placed after "2000.5" would report the level
  // instead.
  const Case cases[] = {
      {kCount, "", "Please enter an integer."},
      {kCount, "1000", "Please enter an integer between 0 and 999."},
      {kLevel, "deep", "Please enter a number."},
      {kLevel, "2000.5", "Please enter a number between 0 and 2000."},
      {kLevel, "nan", "Please enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts the members back into the controls, so text that was refused in the previous case is
    // gone.
    ASSERT_TRUE(dialog->UpdateData(false));
    boxes.Clear();
    Drive().Retype(c.id, c.text);
    // Moves the focus away first, so that finding it on the field afterwards shows that the failed
    // exchange put it there.
    Drive().Focus(kName);
    const int countBefore = dialog->count;
    EXPECT_FALSE(dialog->UpdateData(true));
    // Exactly one box: the exchange stops at the first field that fails.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    EXPECT_EQ(boxes.Boxes()[0].flags, pp::MB_OK | pp::MB_ICONEXCLAMATION);
    if (c.id == kCount && std::string(c.text).empty()) {
      EXPECT_EQ(dialog->count, countBefore);
    }
    EXPECT_TRUE(dialog->GetDlgItem(c.id).HasFocus());
  }
}

TEST_F(GalleryTest, ComboAndListBoxesAnswerLikeTheSystemsOnes) {
  ComboBoxCtrl ports = dialog->GetComboBox(kPort);
  EXPECT_EQ(ports.GetCount(), 9);
  // This moves the other items down by one, so from here on the index equals the port number: "
  // COM5" is at 5.
  EXPECT_EQ(ports.InsertString(0, " COM0"), 0);  // at the index asked, never sorted
  EXPECT_EQ(ports.GetLBText(0), " COM0");
  // Case is ignored, but the leading space counts, which is why "COM" is not found further down.
  EXPECT_EQ(ports.FindStringExact(-1, " com5"), 5);
  // -1 starts the search at the top.
  EXPECT_EQ(ports.FindString(-1, " co"), 0);
  EXPECT_EQ(ports.FindString(0, " co"), 1);    // searching after an item
  EXPECT_EQ(ports.FindString(9, " com0"), 0);  // wraps round to the top
  EXPECT_EQ(ports.FindString(-1, "COM"), -1);
  EXPECT_EQ(ports.FindItemData(7), 7);
  // An index outside the list clears the selection instead of keeping the old one.
  EXPECT_EQ(ports.SetCurSel(42), -1);
  EXPECT_EQ(ports.GetCurSel(), -1);
  // The result is the number of items left: ten less one.
  EXPECT_EQ(ports.DeleteString(0), 9);
  ports.ResetContent();
  EXPECT_EQ(ports.GetCount(), 0);
  EXPECT_EQ(ports.GetItemData(0), -1);

  ListBoxCtrl sorted = dialog->GetListBox(kSortedList);
  EXPECT_EQ(sorted.AddString("Beam"), 1);  // after "altitude"
  // Inserting at an index bypasses the sorting, so "zzz" stays at the top.
  EXPECT_EQ(sorted.InsertString(0, "zzz"), 0);
  EXPECT_EQ(sorted.GetText(0), "zzz");
  EXPECT_EQ(sorted.FindString(-1, "hea"), sorted.FindStringExact(-1, "HEAVE"));

  ListBoxCtrl multi = dialog->GetListBox(kMultiList);
  DialogDriver x = Drive();
  x.ClickListItem(kMultiList, 1);
  x.ClickListItem(kMultiList, 4);
  x.ClickListItem(kMultiList, 6);
  x.ClickListItem(kMultiList, 4);  // a second click clears it again
  EXPECT_EQ(multi.GetSelItems(), (std::vector<int>{1, 6}));
  EXPECT_EQ(multi.GetSelCount(), 2);
  // -1 addresses all items at once.
  multi.SetSel(-1, false);
  EXPECT_EQ(multi.GetSelCount(), 0);
}

TEST_F(GalleryTest, TreeAndReportViewsHoldItemsAndEditLabelsInPlace) {
  Gallery& d = *dialog;
  TreeCtrl tree = d.GetTree(kTree);
  EXPECT_EQ(tree.GetRootItem(), d.sonars);
  EXPECT_EQ(tree.GetChildItem(d.sonars), d.sideScan);
  EXPECT_EQ(tree.GetNextSiblingItem(d.sideScan), d.subBottom);
  // Zero is the handle for no item, given here because "Sub-bottom" is the last child.
  EXPECT_EQ(tree.GetNextSiblingItem(d.subBottom), TreeItem{0});
  EXPECT_EQ(tree.GetNextSiblingItem(d.sonars), d.displays);
  EXPECT_EQ(tree.GetParentItem(d.subBottom), d.sonars);
  EXPECT_EQ(tree.GetItemData(d.sideScan), 20);
  EXPECT_TRUE(tree.GetCheck(d.sideScan));
  EXPECT_FALSE(tree.GetCheck(d.subBottom));
  // Two roots, two children under "Sonars" and one under "Displays".
  EXPECT_EQ(tree.GetCount(), 5);

  DialogDriver x = Drive();
  // The flags are the answers the dialog gives; typed is what the person enters, and no value
  // means the edit is cancelled.
  struct Case {
    bool refuse;
    bool keep;
    std::optional<std::string> typed;
    std::string label;
    std::vector<std::string> seen;
  };
  // The first case renames the item, and the other three start from that name and must leave it
  // alone. They cover a rejected text, a cancelled edit and an edit refused before it starts,
  // where no end notification follows.
  const Case cases[] = {
      {false, true, "Low side-scan", "Low side-scan", {"1040 TVN_BEGINLABELEDIT", "1040 TVN_ENDLABELEDIT Low side-scan"}},
      {false, false, "Rejected", "Low side-scan", {"1040 TVN_BEGINLABELEDIT", "1040 TVN_ENDLABELEDIT Rejected"}},
      {false, true, std::nullopt, "Low side-scan", {"1040 TVN_BEGINLABELEDIT", "1040 TVN_ENDLABELEDIT (cancelled)"}},
      {true, true, "Never", "Low side-scan", {"1040 TVN_BEGINLABELEDIT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    d.log.clear();
    d.refuseLabelEdit = c.refuse;
    d.keepLabel = c.keep;
    // The result tells whether editing began, so it is true even when the new text is rejected or
    // the edit cancelled.
    EXPECT_EQ(x.EditTreeLabel(kTree, d.sideScan, c.typed), !c.refuse);
    EXPECT_EQ(tree.GetItemText(d.sideScan), c.label);
    EXPECT_EQ(d.Seen({TVN_BEGINLABELEDIT, TVN_ENDLABELEDIT}), c.seen);
  }
  d.refuseLabelEdit = false;
  EXPECT_TRUE(tree.DeleteItem(d.sonars));  // with its children
  EXPECT_EQ(tree.GetCount(), 2);
  // A handle to a deleted item gives empty text.
  EXPECT_EQ(tree.GetItemText(d.sideScan), "");

  ListCtrl report = d.GetListCtrl(kReport);
  EXPECT_EQ(report.GetColumnCount(), 2);
  EXPECT_EQ(report.GetItemText(1, 1), "12.5");
  // Only the display order changes. Column 0 still means the name column, as the label edit below
  // shows by reading its new text from there.
  EXPECT_TRUE(report.SetColumnOrder({1, 0}));
  EXPECT_EQ(report.GetColumnOrder(), (std::vector<int>{1, 0}));
  d.log.clear();
  d.keepLabel = true;
  EXPECT_TRUE(x.EditListViewLabel(kReport, 2, "Start delay"));
  EXPECT_EQ(report.GetItemText(2, 0), "Start delay");
  EXPECT_EQ(d.Seen({LVN_ENDLABELEDIT}), (std::vector<std::string>{"1041 LVN_ENDLABELEDIT Start delay"}));
}

TEST_F(GalleryTest, ControlsByIdAndToolTips) {
  Gallery& d = *dialog;
  DialogDriver x = Drive();
  EXPECT_EQ(x.ToolTip(kName), "Name of the survey");
  EXPECT_EQ(x.ToolTip(kCount), "");

  d.GetDlgItem(kActive).EnableWindow(false);
  x.Click(kActive);
  // The log has been empty since SetUp, so no click at all was recorded: a disabled control
  // ignores the mouse.
  EXPECT_TRUE(d.Seen({BN_CLICKED}).empty());
  d.GetDlgItem(kHiddenNote).ShowWindow(SW_SHOW);
  EXPECT_TRUE(d.GetDlgItem(kHiddenNote).IsWindowVisible());
  d.SetDlgItemText(kExternal, "Multipulse");  // radio captions are renamed at run time
  EXPECT_EQ(d.GetDlgItemText(kExternal), "Multipulse");
  // The first two ids bound the group and the third is the button to select; the index counts from
  // zero, so the last of three is 2.
  d.CheckRadioButton(kInternal, kCoupled, kCoupled);
  EXPECT_EQ(d.GetRadioIndex(kInternal), 2);
  EXPECT_EQ(d.GetDlgItemText(kPlay), "");  // a picture button shows no text
  x.DoubleClickBackground(false, 5, 6);
  x.DoubleClickBackground(true, 7, 8);
  EXPECT_EQ(d.doubleClicks, (std::vector<std::string>{"left 5,6", "right 7,8"}));
  // No control has this id. The lookup still returns an object, which reports that it does not
  // exist.
  EXPECT_FALSE(d.GetDlgItem(4242).Exists());
  EXPECT_EQ(d.GetDlgItemText(4242), "");

  // Handles kept across the window's end answer empty and do nothing.
  ComboBoxCtrl ports = d.GetComboBox(kPort);
  // Ends the window while the dialog object lives on, so the handle taken before and the dialog
  // itself can still be called.
  d.DestroyWindow();
  EXPECT_FALSE(d.HasWindow());
  EXPECT_EQ(ports.GetCount(), 0);
  // -1 is the failure value, as no item was added.
  EXPECT_EQ(ports.AddString("x"), -1);
  EXPECT_FALSE(d.UpdateData(true));
}
