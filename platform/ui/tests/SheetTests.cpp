// Property sheets and pages: embedded, modeless, modal and as a wizard.
#include <gtest/gtest.h>

#include <memory>

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

using namespace platform::ui;
namespace pp = platform::process;

namespace {

using namespace platform::ui::tmpl;

const DialogTemplate kTransmit{108, "Transmit", 230, 70, kPage, {
    GroupBox("Pulse", 7, 4, 216, 60),
    Label("Range (M):", 14, 19, 50, 8),
    Edit(1100, 70, 17, 40, 12, Style::RightAlign | Style::DigitsOnly),
    AutoCheckBox(1101, "Sonar On", 130, 18, 60, 10),
    Label("Pulse:", 14, 37, 50, 8),
    DropList(1102, 70, 35, 90, 60),
}};
// Spin 1201 has to come right after edit 1200, because an auto-buddy spin pairs with the control
// before it; another control placed between them would become its buddy.
const DialogTemplate kDisplay{109, "Display", 200, 60, kPage, {
    Label("Gain (dB):", 7, 9, 50, 8),
    Edit(1200, 60, 7, 40, 12, Style::RightAlign),
    Spin(1201, 101, 7, 10, 12, Style::AutoBuddy),
    Slider(1202, 7, 28, 150, 16),
}};
// The template number doubles as the page's address in a wizard: the wizard test answers 110 from
// OnWizardNext to land here, so the two must change together.
const DialogTemplate kDisk{110, "Disk", 200, 50, kPage, {
    Label("Record File:", 7, 9, 50, 8),
    Edit(1300, 60, 7, 130, 12, Style::AutoHScroll),
    PushButton(1301, "Browse ...", 140, 26, 50, 14),
}};

// Counts what the sheet asks of a page, and can refuse to be left.
class CountingPage : public PropertyPage {
 public:
  // One class serves all three templates; field is the id of the edit that value is exchanged
  // with, so it must exist in the template passed beside it.
  explicit CountingPage(const DialogTemplate& t, int field) : PropertyPage(t), field_(field) {}
  int inits = 0, activations = 0, kills = 0, applies = 0, resets = 0;
  int value = 5;
  // 0 moves on to the page that follows in the order of adding; another value is the template
  // number of the page to go to.
  int next = 0;  // what OnWizardNext answers
  unsigned wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;

 protected:
  bool OnInitDialog() override {
    ++inits;
    // Only the Transmit template has list 1102, so the other pages skip the filling.
    if (ComboBoxCtrl pulses = GetComboBox(1102); pulses.Exists()) {
      for (const char* p : {"CW 2 ms", "FM 4 ms", "FM 8 ms"}) pulses.AddString(p);
      pulses.SetCurSel(1);
    }
    return PropertyPage::OnInitDialog();
  }
  void DoDataExchange(DataExchange& dx) override {
    // The value is exchanged before its range is checked, so that on the way in MinMax judges what
    // was just typed: 250 is read, then refused against 0 to 100.
    dx.Text(field_, value);
    dx.MinMax(value, 0, 100);
  }
  bool OnSetActive() override {
    ++activations;
    // The buttons belong to the whole wizard, so each page sets its own on every activation;
    // otherwise those of the page before would stay.
    if (GetSheet() != nullptr && GetSheet()->IsWizard()) GetSheet()->SetWizardButtons(wizardButtons);
    return PropertyPage::OnSetActive();
  }
  bool OnKillActive() override {
    // Counted before the base class answers, so a refused attempt to leave counts too.
    ++kills;
    return PropertyPage::OnKillActive();
  }
  bool OnApply() override {
    ++applies;
    return PropertyPage::OnApply();
  }
  void OnReset() override { ++resets; }
  int OnWizardNext() override { return next; }

 private:
  int field_;
};

// The sheets keep pointers to these pages, so each test declares its Pages before its sheet, and
// the sheet is destroyed first.
struct Pages {
  CountingPage transmit{kTransmit, 1100};
  CountingPage display{kDisplay, 1200};
  CountingPage disk{kDisk, 1300};
};

const DialogTemplate kHost{400, "Display Window", 260, 120, kPopupWithClose, {
    Label("Views go below the control strip.", 7, 100, 200, 8),
}};

}  // namespace

TEST(PropertySheets, EmbeddedStripMakesPagesWhenFirstShown) {
  Dialog host(kHost);
  ASSERT_TRUE(host.Create());
  host.ShowWindow(SW_SHOW);
  Pages p;
  PropertySheet strip("", &host);
  strip.AddPage(&p.transmit);
  strip.AddPage(&p.display);
  strip.AddPage(&p.disk);
  // Before the window exists a page answers empty and exchanges nothing.
  EXPECT_FALSE(p.transmit.HasWindow());
  EXPECT_FALSE(p.transmit.UpdateData(true));
  ASSERT_TRUE(strip.CreateChild(&host, 0, 0));

  EXPECT_TRUE(p.transmit.HasWindow());
  EXPECT_FALSE(p.display.HasWindow());
  EXPECT_FALSE(p.disk.HasWindow());
  EXPECT_EQ(p.transmit.inits, 1);
  EXPECT_EQ(p.transmit.GetDlgItemText(1100), "5");
  EXPECT_EQ(strip.GetTabCaption(0), "Transmit");

  ASSERT_TRUE(strip.SetActivePage(2));
  EXPECT_TRUE(p.disk.HasWindow());
  EXPECT_FALSE(p.display.HasWindow());
  EXPECT_TRUE(p.disk.IsWindowVisible());
  EXPECT_FALSE(p.transmit.IsWindowVisible());
  EXPECT_EQ(p.transmit.kills, 1);

  // Coming back shows the members again (a later activation).
  p.transmit.value = 42;
  // The 42 was set while the page was hidden. Activation alone carries it into the edit: inits
  // stays at 1 while activations goes from 1 to 2.
  ASSERT_TRUE(strip.SetActivePage(&p.transmit));
  EXPECT_EQ(p.transmit.inits, 1);
  EXPECT_EQ(p.transmit.activations, 2);
  EXPECT_EQ(p.transmit.GetDlgItemText(1100), "42");

  // A page whose values fail validation keeps the tab.
  pp::MessageBoxRecorder boxes;
  DialogDriver(p.transmit).Retype(1100, "250");
  // 250 is over the limit of 100, so the switch returns false and index 0 stays active. The
  // recorder is already in place to take the message this raises.
  EXPECT_FALSE(strip.SetActivePage(1));
  EXPECT_EQ(strip.GetActiveIndex(), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Please enter an integer between 0 and 100.");

  // Page 1 has not been shown yet, as the switch to it was refused; its caption changes all the
  // same.
  strip.SetTabCaption(1, "SSL");
  EXPECT_EQ(strip.GetTabCaption(1), "SSL");
  EXPECT_EQ(p.display.Caption(), "SSL");
}

TEST(PropertySheets, SpinWithABuddyShowsTheNewPositionOnlyAfterTheNotification) {
  Pages p;
  PropertySheet sheet("Status And Control");
  sheet.AddPage(&p.display);
  ASSERT_TRUE(sheet.Create());
  std::vector<std::string> seenDuring;
  // The handler reads the edit while the notification is running, which shows that the text is
  // still the old one and that pos is the position before delta is added.
  p.display.On(UDN_DELTAPOS, 1201, [&](Notification& n) {
    seenDuring.push_back(p.display.GetDlgItemText(1200) + " " + std::to_string(n.pos) + " " +
                         std::to_string(n.delta));
  });
  SpinCtrl spin = p.display.GetSpin(1201);
  // The range has to take in the 120 typed below, and its upper end is what later cuts 9000 down
  // to 5000.
  spin.SetRange(-5000, 5000);
  DialogDriver x(p.display);
  x.Retype(1200, "120");
  x.ClickSpin(1201, true);
  EXPECT_EQ(p.display.GetDlgItemText(1200), "121");
  x.ClickSpin(1201, false);
  x.ClickSpin(1201, false);
  EXPECT_EQ(p.display.GetDlgItemText(1200), "119");
  EXPECT_EQ(spin.GetPos(), 119);
  // Setting the position from code sends no UDN_DELTAPOS: the three entries expected below come
  // from the three clicks.
  spin.SetPos(9000);
  EXPECT_EQ(p.display.GetDlgItemText(1200), "5000");
  EXPECT_EQ(seenDuring, (std::vector<std::string>{"120 120 1", "121 121 -1", "120 120 -1"}));
}

TEST(PropertySheets, ModelessSheetHidesWhenClosed) {
  Pages p;
  PropertySheet sheet("Status And Control");
  sheet.AddPage(&p.transmit);
  sheet.AddPage(&p.display);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  sheet.SetTabCaption(0, "SB");
  sheet.SetActivePage(1);
  EXPECT_EQ(sheet.GetWindowText(), "Status And Control");
  ASSERT_TRUE(DialogDriver(sheet).SaveScreenshot(UI_SCREENSHOT_DIR "/sheet.png"));
  sheet.SetActivePage(0);
  ASSERT_TRUE(DialogDriver(p.transmit).SaveScreenshot(UI_SCREENSHOT_DIR "/sheet-transmit.png"));

  DialogDriver(sheet).Close();
  EXPECT_TRUE(sheet.HasWindow());
  EXPECT_FALSE(sheet.IsWindowVisible());
  // Pages added after the window exists get their tab at the end.
  sheet.AddPage(&p.disk);
  EXPECT_EQ(sheet.GetPageCount(), 3);
  EXPECT_EQ(sheet.GetTabCaption(2), "Disk");
}

TEST(PropertySheets, ModalSheetAppliesCreatedPagesOnOkAndResetsOnCancel) {
  // Pages and sheet are made anew for each button, so the counters start from 0 both times.
  for (const int button : {PSBTN_OK, PSBTN_CANCEL}) {
    Pages p;
    PropertySheet sheet("Settings");
    sheet.AddPage(&p.transmit);
    sheet.AddPage(&p.display);
    sheet.AddPage(&p.disk);
    // DoModal does not return until the sheet ends, so the steps must be set up beforehand and run
    // from inside it.
    PropertySheet::SetModalHook([&](PropertySheet& s) {
      // The Disk page gets its window only when first shown, so it must be activated before its
      // edit can be typed into.
      s.SetActivePage(2);
      DialogDriver(p.disk).Retype(1300, "77");
      s.PressButton(button);
    });
    const int result = sheet.DoModal();
    // The hook is shared by all sheets and captures this pass's locals by reference, so it is
    // cleared before they go.
    PropertySheet::SetModalHook(nullptr);
    if (button == PSBTN_OK) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(p.disk.value, 77);
      // Transmit was left before OK was pressed, yet it is applied, since its window had been
      // created as the first page.
      EXPECT_EQ(p.transmit.applies, 1);
      EXPECT_EQ(p.display.applies, 0);  // never shown, never applied
      EXPECT_EQ(p.disk.applies, 1);
    } else {
      EXPECT_EQ(result, IDCANCEL);
      // Cancel never reads the edit back, so the typed 77 is dropped and the initial 5 remains.
      EXPECT_EQ(p.disk.value, 5);
      EXPECT_EQ(p.disk.resets, 1);
      EXPECT_EQ(p.disk.applies, 0);
    }
    EXPECT_FALSE(sheet.HasWindow());
    EXPECT_FALSE(p.disk.HasWindow());
  }
}

TEST(PropertySheets, WizardStepsBackNextAndFinish) {
  Pages p;
  p.transmit.wizardButtons = PSWIZB_NEXT;
  p.transmit.next = 110;  // straight on to the disk page
  p.disk.wizardButtons = PSWIZB_BACK | PSWIZB_FINISH;
  PropertySheet wizard("Set-up");
  wizard.SetWizardMode();
  wizard.AddPage(&p.transmit);
  wizard.AddPage(&p.display);
  wizard.AddPage(&p.disk);
  std::vector<int> visited;
  PropertySheet::SetModalHook([&](PropertySheet& w) {
    visited.push_back(w.GetActiveIndex());
    w.PressButton(PSBTN_NEXT);
    visited.push_back(w.GetActiveIndex());
    // Back goes by page order, not by the path taken: from 2 it reaches 1, which Next had jumped
    // over. Display answers 0, so the following Next leads to 2 again.
    w.PressButton(PSBTN_BACK);
    visited.push_back(w.GetActiveIndex());
    w.PressButton(PSBTN_NEXT);
    visited.push_back(w.GetActiveIndex());
    DialogDriver(w).SaveScreenshot(UI_SCREENSHOT_DIR "/wizard.png");
    w.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  PropertySheet::SetModalHook(nullptr);
  EXPECT_EQ(visited, (std::vector<int>{0, 2, 1, 2}));
}
