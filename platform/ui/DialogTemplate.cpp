/*
 * Builds the control records that a dialog template lists, and finds one of them by id. The
 * builder functions pass their arguments to one shared helper, adding the control's kind and, for
 * some, a fixed style bit or an extra field. They only fill in data: no window is created and no
 * value is checked here.
 */
#include "platform/ui/DialogTemplate.h"

#include <utility>

namespace platform::ui {

// Returns the first control with the id, or null. Captions built without an id share IDC_STATIC,
// so a search for that value reaches only the first of them. The pointer refers into the
// template's own list and holds only while that list is unchanged.
const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const ControlTemplate& c : controls) {
    if (c.id == controlId) return &c;
  }
  return nullptr;
}

namespace tmpl {
namespace {
// cx and cy are a width and a height, not a far corner: an edit at x 96 with cx 40 ends at 136.
// Fields not set here, such as image and textLimit, keep their defaults unless the builder fills
// them afterwards.
ControlTemplate Make(ControlKind kind, int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  ControlTemplate c;
  c.kind = kind;
  c.id = id;
  c.caption = std::move(text);
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style;
  return c;
}
}  // namespace

// For text the program never addresses; a label whose text changes at run time needs the overload
// with an id.
ControlTemplate Label(std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Label, IDC_STATIC, std::move(text), x, y, cx, cy, style);
}
ControlTemplate Label(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Label, id, std::move(text), x, y, cx, cy, style);
}
ControlTemplate Picture(int id, int image, int x, int y, int cx, int cy, std::uint32_t style) {
  ControlTemplate c = Make(ControlKind::Picture, id, {}, x, y, cx, cy, style);
  c.image = image;
  return c;
}
ControlTemplate GroupBox(std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::GroupBox, IDC_STATIC, std::move(text), x, y, cx, cy, style);
}
ControlTemplate GroupBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::GroupBox, id, std::move(text), x, y, cx, cy, style);
}
// The limit is set after Make because only edits carry one from their builder.
ControlTemplate Edit(int id, int x, int y, int cx, int cy, std::uint32_t style, int textLimit) {
  ControlTemplate c = Make(ControlKind::Edit, id, {}, x, y, cx, cy, style);
  c.textLimit = textLimit;
  return c;
}
ControlTemplate PushButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::PushButton, id, std::move(text), x, y, cx, cy, style);
}
// The same kind as PushButton; only the Default bit, added to the caller's styles, sets it apart.
ControlTemplate DefPushButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::PushButton, id, std::move(text), x, y, cx, cy, style | Style::Default);
}
ControlTemplate CheckBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::CheckBox, id, std::move(text), x, y, cx, cy, style);
}
// Shares its kind with CheckBox, so code that must tell the two apart has to test the AutoCheck
// bit.
ControlTemplate AutoCheckBox(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::CheckBox, id, std::move(text), x, y, cx, cy, style | Style::AutoCheck);
}
ControlTemplate RadioButton(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::RadioButton, id, std::move(text), x, y, cx, cy, style);
}
ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::ComboBox, id, {}, x, y, cx, cy, style);
}
// A kind of its own and not a ComboBox with a style bit, so code that switches on the kind must
// handle both.
ControlTemplate DropList(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::DropList, id, {}, x, y, cx, cy, style);
}
ControlTemplate ListBox(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::ListBox, id, {}, x, y, cx, cy, style);
}
ControlTemplate Spin(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Spin, id, {}, x, y, cx, cy, style);
}
ControlTemplate Slider(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Slider, id, {}, x, y, cx, cy, style);
}
ControlTemplate Progress(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Progress, id, {}, x, y, cx, cy, style);
}
ControlTemplate Tree(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::Tree, id, {}, x, y, cx, cy, style);
}
ControlTemplate ListView(int id, int x, int y, int cx, int cy, std::uint32_t style) {
  return Make(ControlKind::ListView, id, {}, x, y, cx, cy, style);
}
}  // namespace tmpl

}  // namespace platform::ui
