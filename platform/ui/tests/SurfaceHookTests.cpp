// What windows draw on their own surfaces and how they follow the mouse: the
// paint hook of dialogs and pages under their controls, a tool bar's painted
// background under its buttons, mouse and size notifications of a dialog,
// and its placement. Nothing reaches a hook while the window is hidden or
// going. Pictures of the dialog and the bar go to the build tree.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/SystemColours.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolBar.h"

using namespace platform::ui;
namespace draw = platform::draw;
using draw::Point;

namespace {

using namespace platform::ui::tmpl;

constexpr COLORREF kFigure = RGB(0, 90, 200);
constexpr COLORREF kMark = RGB(230, 40, 40);
constexpr COLORREF kBlue = RGB(18, 64, 255);
constexpr COLORREF kYellow = RGB(244, 255, 40);
enum : int { kPicture = 1500, kCaption = 1501, kBar = 6100, kLoad = 6101, kRecord = 6102, kStop = 6103 };

void Pump() {
  for (int i = 0; i < 5; ++i) Application::PumpMessages();
}

COLORREF At(const QImage& image, QPoint p) {
  const QColor c = image.pixelColor(p);
  return RGB(c.red(), c.green(), c.blue());
}

std::string Keys(unsigned keys) {
  std::string s;
  for (auto [bit, name] : {std::pair{MK_LBUTTON, "L"}, {MK_RBUTTON, "R"}, {MK_SHIFT, "S"}, {MK_CONTROL, "C"}})
    if (keys & bit) s += name;
  return s.empty() ? "-" : s;
}

// A target picture: a filled figure with a cross, painted under a push button
// that covers part of it. Every hook writes to a log the test keeps, so that
// the log outlives the dialog.
const DialogTemplate kTargetPicture{4100, "Target Picture", 200, 110, kPopupWithClose | DS_RESIZABLE, {
    PushButton(kPicture, "Picture", 60, 40, 60, 20),
    Label(kCaption, "Target 12", 7, 96, 80, 8),
    DefPushButton(IDOK, "Done", 143, 90, 50, 14),
}};

class TargetPictureDialog : public Dialog {
 public:
  explicit TargetPictureDialog(std::vector<std::string>& log) : Dialog(kTargetPicture), log_(log) {}
  ~TargetPictureDialog() override { log_.push_back("gone"); }
  draw::Rect figure{20, 20, 260, 140};
  int paints = 0;
  draw::Size painted;

 protected:
  void OnPaint(draw::DrawingContext& dc) override {
    ++paints;
    painted = dc.GetBitmap()->GetSize();
    dc.FillSolidRect(figure, kFigure);
    dc.SelectPen(draw::Pen(draw::PS_SOLID, 1, kMark));
    dc.MoveTo(figure.left, figure.top);
    dc.LineTo(figure.right, figure.bottom);
    dc.MoveTo(figure.right - 1, figure.top);
    dc.LineTo(figure.left - 1, figure.bottom);
    log_.push_back("paint");
  }
  void OnMouseMove(unsigned keys, Point p) override { Log("move", keys, p); }
  void OnLButtonDown(unsigned keys, Point p) override { Log("ldown", keys, p); }
  void OnLButtonUp(unsigned keys, Point p) override { Log("lup", keys, p); }
  void OnLButtonDblClk(unsigned keys, Point p) override {
    Log("ldbl", keys, p);
    Dialog::OnLButtonDblClk(keys, p);
  }
  void OnRButtonDown(unsigned keys, Point p) override { Log("rdown", keys, p); }
  void OnRButtonUp(unsigned keys, Point p) override { Log("rup", keys, p); }
  void OnRButtonDblClk(unsigned keys, Point p) override {
    Log("rdbl", keys, p);
    Dialog::OnRButtonDblClk(keys, p);
  }
  void OnBackgroundDoubleClick(bool right, int x, int y) override {
    log_.push_back(std::string("background ") + (right ? "R " : "L ") + std::to_string(x) + "," + std::to_string(y));
  }
  void OnSize(int type, int cx, int cy) override {
    log_.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }

 private:
  void Log(const char* what, unsigned keys, Point p) {
    log_.push_back(std::string(what) + " " + Keys(keys) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string>& log_;
};

// A status page with a lamp painted under its label.
const DialogTemplate kStatusPage{4101, "Status", 200, 80, kPage, {
    Label(kCaption, "Towfish link", 40, 30, 60, 8),
}};

class StatusPage : public PropertyPage {
 public:
  StatusPage() : PropertyPage(kStatusPage) {}
  draw::Rect lamp{10, 10, 200, 90};
  int paints = 0;

 protected:
  void OnPaint(draw::DrawingContext& dc) override {
    ++paints;
    dc.FillSolidRect(lamp, kFigure);
  }
};

std::vector<std::string> Without(const std::vector<std::string>& log, const std::string& word) {
  std::vector<std::string> kept;
  for (const std::string& line : log)
    if (line != word) kept.push_back(line);
  return kept;
}

}  // namespace

TEST(SurfaceHooks, ADialogPaintsItsFigureUnderItsControls) {
  std::vector<std::string> log;
  TargetPictureDialog d(log);
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  Pump();
  const QImage shot = d.Widget()->grab().toImage();
  ASSERT_GT(d.paints, 0);
  const Rect client = d.GetClientRect();
  EXPECT_EQ(d.painted.cx, client.Width());
  EXPECT_EQ(d.painted.cy, client.Height());
  const Rect button = d.MapDialogRect({60, 40, 120, 60});
  ASSERT_LT(button.right, d.figure.right);  // the button lies over the figure
  EXPECT_EQ(At(shot, {d.figure.left + 5, d.figure.top + 30}), kFigure);  // the figure where no control is
  EXPECT_EQ(At(shot, {d.figure.left + 20, d.figure.top + 10}), kMark);    // its cross
  const QPoint middle((button.left + button.right) / 2, button.top + 3);
  EXPECT_NE(At(shot, middle), kFigure);  // the button on top
  EXPECT_NE(At(shot, middle), kMark);
  EXPECT_EQ(At(shot, {3, 3}), At(shot, {client.right - 3, 3}));  // the background around it
  EXPECT_NE(At(shot, {3, 3}), kFigure);
  ASSERT_TRUE(DialogDriver(d).SaveScreenshot(UI_SCREENSHOT_DIR "/dialog-paint-hook.png"));

  // Painting again on request; nothing while hidden.
  const int before = d.paints;
  d.Invalidate();
  Pump();
  EXPECT_GT(d.paints, before);
  d.ShowWindow(SW_HIDE);
  const int hidden = d.paints;
  d.Invalidate();
  Pump();
  (void)d.Widget()->grab();
  EXPECT_EQ(d.paints, hidden);
}

TEST(SurfaceHooks, APropertyPagePaintsUnderItsControlsAndLetsTheTabShowElsewhere) {
  StatusPage status;
  PropertySheet sheet("Status And Diagnostics");
  sheet.AddPage(&status);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  Pump();
  QWidget* top = sheet.Widget();
  const QImage shot = top->grab().toImage();
  ASSERT_GT(status.paints, 0);
  QWidget* page = status.Widget();
  auto onSheet = [&](int x, int y) { return page->mapTo(top, QPoint(x, y)); };
  EXPECT_EQ(At(shot, onSheet(status.lamp.left + 3, status.lamp.bottom - 3)), kFigure);
  const Rect label = status.MapDialogRect({40, 30, 100, 38});
  const QPoint onLabel = onSheet(label.left + 1, (label.top + label.bottom) / 2);
  EXPECT_EQ(At(shot, onLabel), kFigure);  // a label is transparent: the lamp shows under it
  // Its text is drawn over the lamp.
  bool text = false;
  for (int x = label.left; x < label.right && !text; ++x)
    for (int y = label.top; y < label.bottom && !text; ++y) text = At(shot, onSheet(x, y)) != kFigure;
  EXPECT_TRUE(text);
  // Outside the lamp the page shows the tab pane, as a page that paints nothing does.
  const QPoint outside = onSheet(page->width() - 3, page->height() - 3);
  const QTabWidget* tabs = top->findChild<QTabWidget*>();
  const QPoint pane = tabs->mapTo(top, QPoint(4, tabs->height() - 4));
  EXPECT_EQ(At(shot, outside), At(shot, pane));
  ASSERT_TRUE(DialogDriver(sheet).SaveScreenshot(UI_SCREENSHOT_DIR "/page-paint-hook.png"));
}

TEST(SurfaceHooks, MouseAndSizeSequencesReachTheDialogWithButtonKeysAndClientPositions) {
  std::vector<std::string> log;
  TargetPictureDialog d(log);
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  Pump();
  log.clear();
  DialogDriver x(d);
  x.MouseMove(40, 30);
  x.MouseDown(false, 40, 30, MK_SHIFT);
  x.MouseMove(52, 35, MK_LBUTTON | MK_SHIFT);
  x.MouseUp(false, 52, 35, MK_LBUTTON);
  x.DoubleClickBackground(false, 60, 12);
  x.MouseDown(true, 70, 20, MK_CONTROL);
  x.MouseUp(true, 70, 20, MK_RBUTTON | MK_CONTROL);
  x.DoubleClickBackground(true, 71, 21);
  x.Click(kPicture);  // on a control: the button's, not the dialog's
  EXPECT_EQ(Without(log, "paint"), (std::vector<std::string>{
      "move - 40,30",
      "ldown LS 40,30",
      "move LS 52,35",
      "lup - 52,35",
      "ldbl L 60,12",
      "background L 60,12",
      "rdown RC 70,20",
      "rup C 70,20",
      "rdbl R 71,21",
      "background R 71,21",
  }));

  // A resize reports the new client size.
  log.clear();
  const Rect at = d.GetWindowRect();
  d.Widget()->resize(d.GetClientRect().Width() + 40, d.GetClientRect().Height() + 25);
  Pump();
  const Rect client = d.GetClientRect();
  ASSERT_FALSE(Without(log, "paint").empty());
  EXPECT_EQ(Without(log, "paint").back(),
            "size 0 " + std::to_string(client.Width()) + "x" + std::to_string(client.Height()));
  EXPECT_EQ(d.GetWindowRect().left, at.left);

  // Hidden: the mouse is not delivered.
  log.clear();
  d.ShowWindow(SW_HIDE);
  x.MouseDown(false, 40, 30);
  x.MouseMove(41, 30);
  EXPECT_TRUE(Without(log, "paint").empty());
}

TEST(SurfaceHooks, NothingReachesTheHooksOnceTheWindowIsGoing) {
  std::vector<std::string> log;
  auto d = std::make_unique<TargetPictureDialog>(log);
  ASSERT_TRUE(d->Create());
  d->ShowWindow(SW_SHOW);
  Pump();
  // DestroyWindow with a paint pending: the window goes, nothing is painted.
  log.clear();
  d->Invalidate();
  d->DestroyWindow();
  Pump();
  EXPECT_TRUE(log.empty());
  // The object deleted with its window shown and a paint pending.
  ASSERT_TRUE(d->Create());
  d->ShowWindow(SW_SHOW);
  Pump();
  d->Invalidate();
  d.reset();
  Pump();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "gone");
}

TEST(SurfaceHooks, DialogPlacementRoundTrip) {
  std::vector<std::string> log;
  TargetPictureDialog d(log);
  EXPECT_FALSE(d.SetWindowPlacement(WindowPlacement{}));  // no window yet
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  Pump();
  WindowPlacement p = d.GetWindowPlacement();
  EXPECT_EQ(p.length, 44);
  EXPECT_EQ(p.showCmd, SW_SHOWNORMAL);
  const Rect client = d.GetClientRect();
  EXPECT_EQ(p.rcNormalPosition.Width(), client.Width());
  EXPECT_EQ(p.rcNormalPosition.Height(), client.Height());
  p.rcNormalPosition = {p.rcNormalPosition.left + 33, p.rcNormalPosition.top + 21,
                        p.rcNormalPosition.right + 33, p.rcNormalPosition.bottom + 21};
  ASSERT_TRUE(d.SetWindowPlacement(p));
  Pump();
  EXPECT_EQ(d.GetWindowPlacement(), p);
  WindowPlacement wrong = p;
  wrong.length = 40;
  EXPECT_FALSE(d.SetWindowPlacement(wrong));
  EXPECT_EQ(d.GetWindowPlacement(), p);
}

TEST(SurfaceHooks, ATallerSeparatorGrowsTheBarAndThePainterFindsItsItems) {
  SetImage(kBar, 48, 15, std::vector<std::uint32_t>(48 * 15, 0xFFC80000));
  SetToolBarResource(kBar, {.image = kBar, .commands = {kLoad, kRecord, 0, kStop, 0}});
  FrameWindow frame;
  ASSERT_TRUE(frame.Create("Tall Separator Test"));
  for (int id : {kLoad, kRecord, kStop}) frame.OnCommand(id, [] {});
  ToolBar* bar = frame.CreateToolBar(kBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetButtonSize().cx, 23);
  EXPECT_EQ(bar->GetButtonSize().cy, 22);
  bar->SetButtonInfo(2, 0, TBBS_SEPARATOR, 60, bar->GetButtonSize().cy + 7);
  EXPECT_EQ(bar->GetItemRect(2).Height(), 29);
  EXPECT_EQ(bar->GetItemRect(3).Height(), 22);
  EXPECT_TRUE(bar->GetItemBarRect(9).IsEmpty());
  bar->SetBackgroundPainter([bar](draw::DrawingContext& dc, draw::Size) {
    dc.FillSolidRect(bar->GetItemBarRect(2), kYellow);
  });
  frame.ShowWindow(SW_SHOW);
  Pump();
  QToolBar* w = bar->Widget();
  const QImage shot = w->grab().toImage();
  const draw::Rect tall = bar->GetItemBarRect(2), button = bar->GetItemBarRect(1);
  EXPECT_EQ(tall.Height(), 29);
  EXPECT_GE(w->height(), 29);
  // The buttons are centred beside it, and the painter's rectangle is the item's.
  EXPECT_EQ(button.Height(), 22);
  EXPECT_EQ(button.top - tall.top, 3);
  EXPECT_EQ(button.right, tall.left);
  EXPECT_EQ(At(shot, {tall.left + 1, tall.top + 1}), kYellow);
  EXPECT_EQ(At(shot, {tall.right - 2, tall.bottom - 2}), kYellow);
  EXPECT_NE(At(shot, {tall.right + 1, tall.top + 1}), kYellow);
  EXPECT_EQ(At(shot, {(button.left + button.right) / 2, (button.top + button.bottom) / 2}), RGB(200, 0, 0));
  bar->SetBackgroundPainter({});
}

TEST(SurfaceHooks, AToolBarPaintsItsBandsUnderItsButtons) {
  // Three 16 x 15 pictures: red, green and blue squares.
  std::vector<std::uint32_t> strip(48 * 15);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 48; ++x) strip[y * 48 + x] = x < 16 ? 0xFFC80000 : x < 32 ? 0xFF00A000 : 0xFF0000C8;
  SetImage(kBar, 48, 15, strip);
  SetToolBarResource(kBar, {.image = kBar, .commands = {kLoad, kRecord, 0, kStop, 0}});
  FrameWindow frame;
  ASSERT_TRUE(frame.Create("Band Test"));
  frame.OnCommand(kLoad, [] {});
  frame.OnCommand(kRecord, [] {});
  frame.OnCommand(kStop, [] {});
  ToolBar* bar = frame.CreateToolBar(kBar);
  ASSERT_NE(bar, nullptr);
  bar->SetButtonInfo(4, 0, TBBS_SEPARATOR, 60);
  frame.ShowWindow(SW_SHOW);
  Pump();
  QToolBar* w = bar->Widget();
  // Blue behind the first two buttons, yellow from the third on.
  int split = w->width() / 2;
  for (QToolButton* b : w->findChildren<QToolButton*>()) {
    if (b->defaultAction() != nullptr && b->defaultAction()->data().toInt() == kStop)
      split = b->mapTo(w, QPoint(0, 0)).x() - 3;
  }
  std::vector<draw::Size> sizes;
  bar->SetBackgroundPainter([&](draw::DrawingContext& dc, draw::Size size) {
    sizes.push_back(size);
    dc.FillSolidRect({0, 0, split, size.cy}, kBlue);
    dc.FillSolidRect({split, 0, size.cx, size.cy}, kYellow);
  });
  Pump();
  const QImage shot = w->grab().toImage();
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().cx, w->width());
  EXPECT_EQ(sizes.back().cy, w->height());
  // Each button's picture on top of the band behind it; the band shows around it.
  const COLORREF pictures[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
  int buttons = 0;
  for (QToolButton* b : w->findChildren<QToolButton*>()) {
    if (b->isHidden() || b->defaultAction() == nullptr) continue;
    const int id = b->defaultAction()->data().toInt();
    const int picture = id == kLoad ? 0 : id == kRecord ? 1 : 2;
    const QPoint centre = b->mapTo(w, b->rect().center());
    const QPoint corner = b->mapTo(w, QPoint(1, 1));
    SCOPED_TRACE(id);
    EXPECT_EQ(At(shot, centre), pictures[picture]);
    EXPECT_EQ(At(shot, corner), corner.x() < split ? kBlue : kYellow);
    ++buttons;
  }
  EXPECT_EQ(buttons, 3);
  EXPECT_LT(split, w->width() / 2);
  EXPECT_EQ(At(shot, {w->width() - 3, w->height() / 2}), kYellow);  // past the last item
  std::filesystem::create_directories(UI_SCREENSHOT_DIR);
  ASSERT_TRUE(w->grab().save(UI_SCREENSHOT_DIR "/toolbar-bands.png"));
  ASSERT_TRUE(frame.Widget()->grab().save(UI_SCREENSHOT_DIR "/frame-toolbar-bands.png"));

  // Hidden, or with the painter taken away, the bar paints no bands.
  const std::size_t painted = sizes.size();
  frame.ShowControlBar(bar, false);
  (void)w->grab();
  Pump();
  EXPECT_EQ(sizes.size(), painted);
  frame.ShowControlBar(bar, true);
  bar->SetBackgroundPainter({});
  Pump();
  const QImage plain = w->grab().toImage();
  EXPECT_EQ(sizes.size(), painted);
  EXPECT_NE(At(plain, {w->width() - 4, w->height() / 2}), kYellow);
}
