/*
 * Builds a dialog full of controls and keeps a text log of the notifications they raise, so that
 * tests can drive it and read back what happened. The constructor registers the pictures and binds
 * one handler to the notification codes; that handler appends to the log and sets the answer the
 * control receives, steered by the public flags. The lists, views and ranges are filled while the
 * dialog initialises. Data exchange carries the public members to the controls and back through a
 * single function that serves both directions.
 */
#include "Gallery.h"

#include <cstdio>

#include "platform/ui/Resources.h"

namespace gallery {

using namespace platform::ui::tmpl;

// Besides being the picture the template shows, this number is the one tested to decide whether
// all five images are registered.
constexpr int kIconImage = 128;
constexpr int kPlayUp = 140, kPlayDown = 141, kPlayFocus = 142, kPlayDisabled = 143;

// A play triangle on a 30 x 33 face, in the colours of one button state.
std::vector<std::uint32_t> PlayPicture(std::uint32_t face, std::uint32_t mark) {
  std::vector<std::uint32_t> pixels(30 * 33, face);
  for (int y = 8; y < 25; ++y) {
    // The right edge grows by one pixel a row down to row 16, then shrinks again: row 8 marks only
    // x = 10, row 16 marks 10 to 18, row 24 marks only x = 10.
    const int reach = 10 + (y <= 16 ? y - 8 : 24 - y);
    for (int x = 10; x <= reach; ++x) pixels[static_cast<std::size_t>(y * 30 + x)] = mark;
  }
  return pixels;
}

// Positions and sizes are dialog units, turned into pixels by MapDialogRect. The three radio
// buttons must stay together and in this order, since the exchanged mode counts from the one that
// starts the group: 0 Internal, 1 External, 2 Coupled. A new control needs an id from 1000 to 1099
// to appear in the log.
const DialogTemplate Gallery::Template{
    300, "Control Gallery", 420, 262, kPopupWithClose, {
        GroupBox("Text", 7, 4, 200, 98),
        Label("Name:", 14, 19, 44, 8),
        Edit(kName, 62, 17, 138, 12, 0, 20),
        Label("Level (M):", 14, 35, 44, 8),
        Edit(kLevel, 62, 33, 50, 12, Style::RightAlign),
        Spin(kLevelSpin, 113, 33, 10, 12),
        Label("Count:", 14, 51, 44, 8),
        Edit(kCount, 62, 49, 50, 12, Style::RightAlign | Style::DigitsOnly),
        Label("Notes:", 14, 67, 44, 8),
        Edit(kNotes, 62, 65, 138, 30, Style::MultiLine | Style::WantReturn | Style::VScroll),

        GroupBox("Choices", 7, 106, 200, 90),
        AutoCheckBox(kActive, "Active", 14, 119, 80, 10),
        AutoCheckBox(kAudible, "Audible Alarm", 14, 133, 80, 10, Style::ThreeState),
        RadioButton(kInternal, "Internal", 110, 119, 80, 10, Style::Group),
        RadioButton(kExternal, "External", 110, 133, 80, 10),
        RadioButton(kCoupled, "Coupled", 110, 147, 80, 10),
        Label("Port:", 14, 163, 28, 8),
        DropList(kPort, 44, 161, 60, 80),
        Label("Baud:", 110, 163, 24, 8),
        ComboBox(kBaud, 136, 161, 64, 80),
        AutoCheckBox(kPause, "Pause", 14, 177, 50, 14, Style::PushLike),
        Label(kHiddenNote, "Never shown", 110, 180, 80, 8, Style::Hidden),

        GroupBox("Levels", 7, 200, 200, 36),
        Slider(kGain, 12, 212, 116, 18),
        Label(kGainText, "", 132, 214, 30, 12, Style::Border | Style::RightAlign),
        Progress(kProgress, 166, 216, 34, 8),

        GroupBox("Lists", 214, 4, 199, 98),
        ListBox(kSortedList, 221, 17, 89, 78, Style::Sort),
        ListBox(kMultiList, 317, 17, 89, 78, Style::MultipleSel),

        GroupBox("Views", 214, 106, 199, 130),
        Tree(kTree, 221, 119, 89, 110, Style::CheckBoxes | Style::EditLabels),
        ListView(kReport, 317, 119, 89, 110, Style::EditLabels),

        Picture(kPicture, kIconImage, 7, 242, 16, 16),
        Label("Every control kind of the framework.", 28, 246, 130, 8),
        PushButton(kPlay, "PLAY", 214, 242, 22, 14),
        PushButton(kNever, "Never", 250, 242, 50, 14, Style::Disabled),
        DefPushButton(IDOK, "OK", 306, 242, 50, 14),
        PushButton(IDCANCEL, "Cancel", 363, 242, 50, 14),
    }};

// The numeric value of the code is the index, so the names must stand in the same order as the
// enumeration. A value beyond the table gives "?".
const char* CodeName(NotifyCode code) {
  static const char* const names[] = {
      "BN_CLICKED", "BN_DOUBLECLICKED", "EN_CHANGE", "EN_SETFOCUS", "EN_KILLFOCUS", "EN_MAXTEXT",
      "CBN_SELCHANGE", "CBN_SELENDOK", "CBN_SELENDCANCEL", "CBN_DROPDOWN", "CBN_CLOSEUP", "CBN_EDITCHANGE",
      "CBN_SETFOCUS", "CBN_KILLFOCUS", "CBN_DBLCLK", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SETFOCUS",
      "LBN_KILLFOCUS", "UDN_DELTAPOS", "NM_CLICK", "NM_DBLCLK", "NM_RCLICK", "NM_SETFOCUS", "NM_KILLFOCUS",
      "NM_RELEASEDCAPTURE", "WM_HSCROLL", "WM_VSCROLL", "TVN_SELCHANGED", "TVN_ITEMCHANGED", "TVN_KEYDOWN",
      "TVN_BEGINLABELEDIT", "TVN_ENDLABELEDIT", "LVN_ITEMCHANGED", "LVN_KEYDOWN", "LVN_BEGINLABELEDIT",
      "LVN_ENDLABELEDIT"};
  const auto i = static_cast<std::size_t>(code);
  return i < std::size(names) ? names[i] : "?";
}

Gallery::Gallery(Window* parent) : Dialog(Template, parent) {
  if (!HasImage(kIconImage)) {
    // A small sonar-ping icon drawn in code: rings on a dark blue field.
    std::vector<std::uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Squared distance from the point (6, 26) near the lower left corner, which avoids a
        // square root. Pixel (16, 26) gives 100 and falls in the first ring; pixel (6, 8) gives
        // 324 and falls in the second.
        const int dx = x - 6, dy = y - 26, r2 = dx * dx + dy * dy;
        const bool ring = (r2 > 90 && r2 < 130) || (r2 > 300 && r2 < 350) || (r2 > 600 && r2 < 660);
        pixels[static_cast<std::size_t>(y * 32 + x)] = ring ? 0xFF40E0FFu : 0xFF12305Au;
      }
    }
    SetImage(kIconImage, 32, 32, pixels);
    SetImage(kPlayUp, 30, 33, PlayPicture(0xFFE0E0E0u, 0xFF107010u));
    SetImage(kPlayDown, 30, 33, PlayPicture(0xFFB0B0B0u, 0xFF0A500Au));
    SetImage(kPlayFocus, 30, 33, PlayPicture(0xFFE8F0FFu, 0xFF10A010u));
    SetImage(kPlayDisabled, 30, 33, PlayPicture(0xFFE0E0E0u, 0xFF909090u));
  }
  // Walks the enumeration by number, so a code placed after LVN_ENDLABELEDIT would not be bound
  // until this end point moves.
  for (int code = BN_CLICKED; code <= LVN_ENDLABELEDIT; ++code) {
    OnRange(static_cast<NotifyCode>(code), 1000, 1099, [this](Notification& n) { Record(n); });
  }
}

// The id and code name come first, because Seen relies on that layout; details follow after a
// space.
void Gallery::Record(Notification& n) {
  std::string entry = std::to_string(n.id) + " " + CodeName(n.code);
  switch (n.code) {
    case UDN_DELTAPOS:
      entry += " " + std::to_string(n.delta);
      n.result = refuseSpin ? 1 : 0;
      break;
    case WM_HSCROLL:
      entry += " " + std::to_string(n.scrollCode) + "@" + std::to_string(n.pos);
      // The label and bar follow the slider at once, while the gain member changes only when data
      // is saved. Slider and bar share the range 0 to 100, so no scaling is needed.
      SetDlgItemText(kGainText, std::to_string(n.pos));
      GetProgress(kProgress).SetPos(n.pos);
      break;
    case TVN_BEGINLABELEDIT:
    case LVN_BEGINLABELEDIT:
      // A result of 1 refuses here, but at the end of a label edit 1 accepts the new text.
      n.result = refuseLabelEdit ? 1 : 0;
      break;
    case TVN_ENDLABELEDIT:
    case LVN_ENDLABELEDIT:
      entry += " " + (n.text ? *n.text : std::string("(cancelled)"));
      n.result = keepLabel ? 1 : 0;
      break;
    case NM_CLICK:
    case TVN_SELCHANGED:
    case TVN_ITEMCHANGED:
    case LVN_ITEMCHANGED:
      // NM_CLICK can come from the tree or the report, so the id decides: the tree logs the item's
      // text, as in "1040 NM_CLICK Sub-bottom", the report its row, as in "1041 NM_CLICK row1".
      entry += n.id == kTree ? " " + GetTree(kTree).GetItemText(n.item) : " row" + std::to_string(n.index);
      break;
    default:
      break;
  }
  log.push_back(entry);
}

// Returns the matching entries in log order, whatever the order of the codes. A code passed twice
// would return its entries twice.
std::vector<std::string> Gallery::Seen(std::initializer_list<NotifyCode> codes) const {
  std::vector<std::string> out;
  for (const std::string& e : log) {
    for (const NotifyCode c : codes) {
      const std::string name = CodeName(c);
      const std::size_t at = e.find(' ');
      // The name must begin right after the first space and end at a space or the end of the
      // entry. For "1003 UDN_DELTAPOS -1" the name fills positions 5 to 16 and position 17 is a
      // space, so it matches.
      if (e.compare(at + 1, name.size(), name) == 0 &&
          (e.size() == at + 1 + name.size() || e[at + 1 + name.size()] == ' ')) {
        out.push_back(e);
      }
    }
  }
  return out;
}

bool Gallery::OnInitDialog() {
  ButtonCtrl play = GetButton(kPlay);
  play.SetBitmaps(kPlayUp, kPlayDown, kPlayFocus, kPlayDisabled);
  // Must follow SetBitmaps, as the size comes from the picture and replaces the 22 x 14 units of
  // the template.
  play.SizeToContent();
  GetDlgItem(kGainText).SetBackColor(RGB(255, 255, 224));
  GetDlgItem(kGainText).SetTextColor(RGB(0, 0, 160));

  ComboBoxCtrl ports = GetComboBox(kPort);
  for (int i = 1; i <= 9; ++i) {
    const int at = ports.AddString(" COM" + std::to_string(i));
    // The item data is the port number, one more than the index: index 3 holds 4.
    ports.SetItemData(at, i);
  }
  ComboBoxCtrl bauds = GetComboBox(kBaud);
  for (const int b : {1200, 2400, 4800, 9600, 19200}) {
    char text[16];
    // Padded to five characters, so 9600 becomes " 9600", which is how the baud member spells its
    // default.
    std::snprintf(text, sizeof text, "%5d", b);
    bauds.SetItemData(bauds.AddString(text), b);
  }
  ListBoxCtrl sorted = GetListBox(kSortedList);
  // The box sorts these itself, so listChoice counts in sorted order and 0 is "altitude".
  for (const char* s : {"Sub-bottom", "altitude", "Heave", "depth", "Roll"}) sorted.AddString(s);
  ListBoxCtrl multi = GetListBox(kMultiList);
  for (int i = 0; i < 8; ++i) multi.AddString("Channel " + std::to_string(i));

  TreeCtrl tree = GetTree(kTree);
  sonars = tree.InsertItem("Sonars");
  sideScan = tree.InsertItem("Side-scan", sonars);
  subBottom = tree.InsertItem("Sub-bottom", sonars);
  displays = tree.InsertItem("Displays");
  tree.InsertItem("Waterfall", displays);
  tree.SetItemData(sideScan, 20);
  tree.SetItemData(subBottom, 0);
  tree.SetCheck(sideScan, true);
  tree.Expand(sonars);
  tree.Expand(displays);

  ListCtrl report = GetListCtrl(kReport);
  // With a left edge of 0, the mapped right edge is the column width in pixels.
  report.InsertColumn(0, "Name", LVCFMT_LEFT, MapDialogRect({0, 0, 44, 0}).right);
  report.InsertColumn(1, "Value", LVCFMT_RIGHT, MapDialogRect({0, 0, 38, 0}).right);
  const char* rows[][2] = {{"Range", "150"}, {"Rate", "12.5"}, {"Delay", "0"}};
  for (const auto& row : rows) {
    const int at = report.InsertItem(report.GetItemCount(), row[0]);
    report.SetItemText(at, 1, row[1]);
  }

  GetSlider(kGain).SetRange(0, 100);
  GetSlider(kGain).SetTicFreq(10);
  GetProgress(kProgress).SetRange(0, 100);
  EnableToolTips();
  // Called last, so that the base class finds the lists and ranges already set up.
  return Dialog::OnInitDialog();
}

// Each limit directly follows the field it checks. The order also decides which field is reported
// first when several are wrong, since the exchange ends at the first failure.
void Gallery::DoDataExchange(DataExchange& dx) {
  dx.Text(kName, name);
  dx.MaxChars(name, 20);
  dx.Text(kLevel, level, "%6.1f");
  dx.MinMax(level, 0.0, 2000.0);
  dx.Text(kCount, count);
  dx.MinMax(count, 0, 999);
  dx.Text(kNotes, notes);
  dx.Check(kActive, active);
  dx.Check(kAudible, audible);
  dx.Radio(kInternal, mode);
  dx.ComboIndex(kPort, port);
  dx.ComboString(kBaud, baud);
  dx.ListIndex(kSortedList, listChoice);
  dx.SliderPos(kGain, gain);
  // Moving the slider from code raises no WM_HSCROLL, so the label and bar are brought into line
  // here when the members are shown.
  if (!dx.SaveAndValidate()) {
    SetDlgItemText(kGainText, std::to_string(gain));
    GetProgress(kProgress).SetPos(gain);
  }
}

void Gallery::OnBackgroundDoubleClick(bool rightButton, int x, int y) {
  doubleClicks.push_back(std::string(rightButton ? "right " : "left ") + std::to_string(x) + "," + std::to_string(y));
}

std::string Gallery::OnToolTipText(int id) {
  switch (id) {
    case kName: return "Name of the survey";
    case kLevel: return "Minimum altitude in metres";
    default: return {};
  }
}

}  // namespace gallery
