#pragma once
// Dialog templates as C++ data beside each dialog class: the template number,
// caption, size in dialog units, font and styles, and the controls with id,
// kind, caption, rectangle (dialog units) and styles. A dialog's .cpp file
// writes its template with the builders of namespace `tmpl`:
//
//   using namespace platform::ui::tmpl;
//   const DialogTemplate ConfigAlerts::Template{163, "Alert Configuration", 680, 143, kPopupCentred, {
//       GroupBox("Minimum Altitude", 7, 7, 136, 60),
//       AutoCheckBox(1219, "Active", 14, 20, 60, 10),
//       Label("Minimum Altitude (M):", 14, 44, 80, 8),
//       Edit(1098, 96, 42, 40, 12, Style::RightAlign),
//       DefPushButton(IDOK, "Done", 620, 122, 50, 14),
//   }};

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Messages.h"

namespace platform::ui {

enum class ControlKind {
  Label,        // static text
  Picture,      // static image or frame
  GroupBox,
  Edit,         // one line unless Style::MultiLine
  PushButton,
  CheckBox,     // Style::AutoCheck toggles by itself, Style::ThreeState adds the third state
  RadioButton,  // consecutive radio buttons form a group; Style::Group starts a new one
  ComboBox,     // drop-down with an edit field
  DropList,     // drop-down list without an edit field
  ListBox,
  Spin,         // up-down arrow pair, no buddy
  Slider,
  Progress,
  Tree,
  ListView,     // report view: columns, rows
};

// Control and dialog styles (or-ed).
struct Style {
  enum : std::uint32_t {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    RightAlign = 1u << 2,   // edits and labels
    Centre = 1u << 3,       // edits and labels
    DigitsOnly = 1u << 4,   // edits accept digits alone
    ReadOnly = 1u << 5,
    MultiLine = 1u << 6,
    WantReturn = 1u << 7,   // multi-line edits take Enter as a line break; spin arrows swallow it
    AutoHScroll = 1u << 8,  // edits scroll sideways instead of reporting the box full
    AutoVScroll = 1u << 9,
    AutoCheck = 1u << 10,
    ThreeState = 1u << 11,
    Group = 1u << 12,       // starts a radio group
    Sort = 1u << 13,        // combo and list boxes keep added strings sorted
    MultipleSel = 1u << 14, // list box: each click toggles an item
    ExtendedSel = 1u << 15, // list box: shift and control extend the selection
    Default = 1u << 16,     // the default push button
    PushLike = 1u << 17,    // check box drawn as a push button
    Border = 1u << 18,      // sunken frame around labels (read-outs)
    Vertical = 1u << 19,    // sliders and progress bars
    Horizontal = 1u << 20,  // spin arrows left and right
    CheckBoxes = 1u << 21,  // tree items carry check boxes
    EditLabels = 1u << 22,  // tree and list view labels are edited in place
    NoColumnHeader = 1u << 23,
    VScroll = 1u << 24,
    EtchedFrame = 1u << 25, // pictures: an etched frame instead of an image
    NoTabStop = 1u << 26,
    ShowSelAlways = 1u << 27,
    AutoBuddy = 1u << 28,   // spins: the edit before them shows the position
  };
};

// Dialog styles.
enum : std::uint32_t {
  DS_CAPTION = 1u << 0,     // title bar
  DS_SYSMENU = 1u << 1,     // close box
  DS_CENTER = 1u << 2,      // centred on the owner when created
  DS_CHILD = 1u << 3,       // property pages and embedded forms
  DS_TOPMOST = 1u << 4,
  DS_RESIZABLE = 1u << 5,
  DS_MINIMIZEBOX = 1u << 6,
};
constexpr std::uint32_t kPopupCentred = DS_CAPTION | DS_CENTER;
constexpr std::uint32_t kPopupWithClose = DS_CAPTION | DS_SYSMENU | DS_CENTER;
constexpr std::uint32_t kPage = DS_CHILD;

struct DialogFont {
  std::string face = "MS Sans Serif";
  int points = 8;
};

struct ControlTemplate {
  ControlKind kind = ControlKind::Label;
  int id = IDC_STATIC;
  std::string caption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::uint32_t style = 0;
  int textLimit = 0;  // edits: 0 = no limit
  int image = 0;      // pictures: image resource number
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // client size in dialog units
  std::uint32_t style = kPopupCentred;
  std::vector<ControlTemplate> controls;
  DialogFont font;

  DialogTemplate() = default;
  DialogTemplate(int id_, std::string caption_, int cx_, int cy_, std::uint32_t style_,
                 std::vector<ControlTemplate> controls_, DialogFont font_ = {})
      : id(id_), caption(std::move(caption_)), cx(cx_), cy(cy_), style(style_), controls(std::move(controls_)),
        font(std::move(font_)) {}

  const ControlTemplate* Find(int controlId) const;
};

// Builders that read like a template listing.
namespace tmpl {
ControlTemplate Label(std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Label(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Picture(int id, int image, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate GroupBox(std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate GroupBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Edit(int id, int x, int y, int cx, int cy, std::uint32_t style = 0, int textLimit = 0);
ControlTemplate PushButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate DefPushButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate CheckBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate AutoCheckBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate RadioButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate DropList(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate ListBox(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Spin(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Slider(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Progress(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate Tree(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
ControlTemplate ListView(int id, int x, int y, int cx, int cy, std::uint32_t style = 0);
}  // namespace tmpl

}  // namespace platform::ui
