// A frame with a menu, a tool bar with an embedded edit and a status bar with a
// colour pane over a splitter of two views, and an MDI frame with two
// children, written the way the system's own frames and views are. A test
// pattern with every drawing operation (and a palette waterfall that scrolls)
// is checked pixel by pixel where the result is exact; screenshots go to the
// build tree.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <signal.h>
#include <string>
#include <vector>

#include "platform/draw/BitmapImage.h"
#include "platform/draw/SystemColours.h"
#include "platform/process/MessageBox.h"
#include "platform/process/Program.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/MdiFrameWindow.h"
#include "platform/ui/TerminationAsExit.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ScrollBarCtrl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/View.h"
#include "platform/testing/Wait.h"

namespace {

using namespace platform::ui;
namespace draw = platform::draw;
using draw::COLORREF;
using draw::Point;
using draw::RGB;

enum : int {
  kFrame = 179, kContext = 180, kLoad = 1031, kExit = 57665, kToolbar = 32854, kControls = 32852,
  kReset = 32834, kNavigation = 32872, kRate = 1675, kZoom = 2001, kStatusRange = 59142, kStatusPing = 59143,
};

constexpr COLORREF kRed = RGB(200, 0, 0);

void Pump() {
  for (int i = 0; i < 5; ++i) Application::PumpMessages();
}

void RegisterResources() {
  SetStrings({{kFrame, "Nerivade Test Frame\nFrame"},
              {kLoad, "Load a configuration\nLoad"},
              {kToolbar, "Show or hide the tool bar\nTool bar"},
              {kZoom, "Zoom the waterfall\nZoom"},
              {kStatusRange, "Range 9999 m"},
              {kStatusPing, "Ping 999999"}});
  SetMenuResource(kFrame, {
      Popup("&File", {Item(kLoad, "&Load Configuration ..."), Separator(), Item(kExit, "E&xit / Save Settings")}),
      Popup("&View", {Item(kReset, "&Reset"), Separator(), Item(kToolbar, "&Toolbar"),
                      Item(kControls, "&Control dialogs"), Item(kNavigation, "&Navigation")}),
  });
  SetMenuResource(kContext, {Popup("", {Item(kZoom, "&Zoom"), Item(kReset, "&Reset")})});
  // Three 16 x 15 pictures: red, green, blue squares.
  std::vector<std::uint32_t> strip(48 * 15);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 48; ++x) strip[y * 48 + x] = x < 16 ? 0xFFC80000 : x < 32 ? 0xFF00A000 : 0xFF0000C8;
  SetImage(kFrame, 48, 15, strip);
  SetToolBarResource(kFrame, {.image = kFrame, .commands = {kLoad, kToolbar, 0, kZoom, 0}});
}

// The document: a sample line source with a log of who got which command.
class SurveyDocument : public Document {
 public:
  SurveyDocument() {
    OnCommand(kZoom, [this] { log.push_back("document zoom"); });
    OnCommand(kLoad, [this] { log.push_back("document load"); });
  }
  bool SaveModified() override { return allowClose; }
  std::vector<std::string> log;
  bool allowClose = true;
};

// A waterfall: every update scrolls the image one line down and draws the
// line's samples through the palette at the top.
class WaterfallView : public View {
 public:
  WaterfallView() {
    for (int i = 0; i < 256; ++i) palette[i] = draw::ToQuad(RGB(i, 255 - i, 128));
    OnCommand(kZoom, [this] { zooms++; });
  }
  draw::ColourTable palette;
  int zooms = 0;
  std::vector<std::string> mouse;

  void OnSize(int, int cx, int cy) override {
    draw::DrawingContext dc(Surface());
    dc.FillSolidRect({0, 0, cx, cy}, RGB(223, 223, 223));
    MarkChanged();
  }
  void OnUpdate(View*, std::intptr_t hint, void* object) override {
    if (hint != 1000 || object == nullptr) return;
    const auto& line = *static_cast<const std::vector<std::uint8_t>*>(object);
    draw::DrawingContext dc(Surface());
    dc.ScrollRect({0, 0, Surface().Width(), Surface().Height()}, 0, 1);
    dc.DrawIndexedRow(0, 0, line.data(), static_cast<int>(line.size()), palette);
    MarkChanged();
  }
  void OnMouseMove(unsigned flags, Point p) override {
    SetCursor(IDC_CROSS);
    if (flags & MK_LBUTTON) SetRubberBand(draw::Rect{start_.x, start_.y, p.x, p.y});
  }
  void OnLButtonDown(unsigned flags, Point p) override {
    start_ = p;
    SetCapture();
    mouse.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) + ((flags & MK_LBUTTON) ? " L" : ""));
  }
  void OnLButtonUp(unsigned, Point p) override {
    ReleaseCapture();
    SetRubberBand(std::nullopt);
    mouse.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnLButtonDblClk(unsigned, Point) override { mouse.push_back("double"); }
  bool OnMouseWheel(unsigned, int delta, Point) override {
    mouse.push_back("wheel " + std::to_string(delta));
    return true;
  }
  void OnKeyDown(int key, int, unsigned) override { mouse.push_back("key " + std::to_string(key)); }

 private:
  Point start_;
};

// A view drawing a test pattern with every drawing operation.
class PatternView : public View {
 public:
  std::vector<std::pair<Point, COLORREF>> exact;  // pixels whose colour is known exactly
  void OnSize(int, int cx, int cy) override {
    if (cx < 200 || cy < 150) return;
    draw::DrawingContext dc(Surface());
    dc.FillSolidRect({0, 0, cx, cy}, RGB(255, 255, 255));
    dc.SelectPen(draw::Pen(draw::PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(5, 5);
    dc.LineTo(60, 5);
    dc.SelectPen(draw::Pen(draw::PS_DOT, 1, RGB(0, 0, 255)));
    dc.SetBkMode(draw::TRANSPARENT);
    dc.MoveTo(5, 9);
    dc.LineTo(60, 9);
    dc.SelectPen(draw::Pen(draw::PS_DASH, 1, RGB(0, 128, 0)));
    const Point zig[] = {{5, 20}, {20, 12}, {35, 20}, {50, 12}, {65, 20}};
    dc.Polyline(zig);
    dc.SelectPen(draw::Pen(draw::PS_SOLID, 3, RGB(128, 0, 128)));
    dc.MoveTo(70, 5);
    dc.LineTo(120, 20);
    dc.SelectPen(draw::Pen(draw::PS_SOLID, 1, kRed));
    dc.SelectBrush(draw::Brush::Solid(RGB(255, 255, 0)));
    dc.Rectangle(5, 25, 45, 55);
    dc.SelectBrush(draw::Brush::Hatch(draw::HS_DIAGCROSS, RGB(0, 0, 255)));
    dc.Ellipse(50, 25, 100, 55);
    draw::Bitmap tile(4, 4, draw::BitmapFormat::Mono1);
    tile.SetPixel(0, 0, RGB(255, 255, 255));
    tile.SetPixel(2, 2, RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 96, 0));
    dc.SetBkColor(RGB(255, 255, 255));
    dc.FillRect({105, 25, 145, 55}, draw::Brush::Pattern(tile));
    dc.FrameRect({150, 25, 190, 55}, draw::Brush::Solid(RGB(0, 0, 0)));
    dc.SetPixel(170, 40, kRed);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(draw::OPAQUE);
    dc.SetBkColor(RGB(255, 255, 160));
    dc.TextOut(5, 60, "TextOut 123");
    dc.SetTextAlign(draw::TA_RIGHT | draw::TA_TOP);
    dc.SetBkMode(draw::TRANSPARENT);
    dc.SelectFont(draw::Font("MS Sans Serif", -13, draw::FW_BOLD));
    dc.TextOut(cx - 5, 60, "right-aligned");
    dc.SetTextAlign(draw::TA_LEFT | draw::TA_TOP);
    // A small picture: copied, stretched twice its size and mirrored.
    draw::Bitmap pic(8, 8);
    draw::DrawingContext pdc(pic);
    pdc.FillSolidRect({0, 0, 4, 8}, RGB(0, 160, 255));
    pdc.FillSolidRect({4, 0, 8, 8}, RGB(255, 128, 0));
    dc.BitBlt(5, 80, 8, 8, pic, 0, 0);
    dc.StretchBlt(20, 80, 16, 16, pic, 0, 0, 8, 8);
    dc.StretchBlt(60, 80, -16, 16, pic, 0, 0, 8, 8);
    // Palette rows and columns, then a scroll of part of them.
    std::vector<std::uint8_t> ramp(64);
    for (int i = 0; i < 64; ++i) ramp[i] = static_cast<std::uint8_t>(i * 4);
    draw::ColourTable grey = draw::GreyRamp();
    for (int y = 0; y < 16; ++y) dc.DrawIndexedRow(70, 80 + y, ramp.data(), 64, grey);
    dc.DrawIndexedColumn(140, 80, ramp.data(), 16, grey);
    dc.ScrollRect({70, 80, 134, 96}, 0, 4);
    dc.DrawFocusRect({150, 80, 190, 100});
    exact = {{{5, 5}, RGB(0, 0, 0)},       {{59, 5}, RGB(0, 0, 0)},         {{60, 5}, RGB(255, 255, 255)},
             {{5, 9}, RGB(0, 0, 255)},     {{8, 9}, RGB(255, 255, 255)},    {{5, 25}, kRed},
             {{20, 40}, RGB(255, 255, 0)}, {{44, 54}, kRed},                {{108, 28}, RGB(255, 255, 255)},
             {{105, 25}, RGB(0, 96, 0)},   {{150, 25}, RGB(0, 0, 0)},       {{170, 40}, kRed},
             {{5, 80}, RGB(0, 160, 255)},  {{12, 80}, RGB(255, 128, 0)},    {{20, 80}, RGB(0, 160, 255)},
             {{35, 95}, RGB(255, 128, 0)}, {{59, 80}, RGB(0, 160, 255)},    {{44, 80}, RGB(255, 128, 0)},
             {{70, 84}, RGB(0, 0, 0)},     {{75, 90}, RGB(20, 20, 20)},     {{140, 81}, RGB(4, 4, 4)},
             {{150, 80}, RGB(0, 0, 0)}};
    MarkChanged();
  }
};

// The system's colour status bar, reduced to what the framework must allow:
// panes painted in their own colours.
class ColourStatusBar : public StatusBar {
 public:
  COLORREF paneColour = kRed;

 protected:
  void DrawPane(int index, draw::DrawingContext& dc) override {
    if (index == 1) {
      const Rect r = GetItemRect(index);
      dc.FillSolidRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, paneColour);
      dc.SetTextColor(RGB(255, 255, 255));
    }
    StatusBar::DrawPane(index, dc);
  }
};

class TestFrame : public FrameWindow {
 public:
  TestFrame() {
    OnCommand(kLoad, [this] { log.push_back("frame load"); });
    OnUpdateCommand(kLoad, [this](CmdUI& ui) { ui.Enable(loadEnabled); });
    OnCommand(kToolbar, [this] { ShowControlBar(toolBar, !toolBar->IsVisible()); });
    OnUpdateCommand(kToolbar, [this](CmdUI& ui) { ui.SetCheck(toolBar != nullptr && toolBar->IsVisible()); });
    OnCommand(kControls, [this] { controlsShown = !controlsShown; });
    OnUpdateCommand(kControls, [this](CmdUI& ui) {
      ui.SetCheck(controlsShown);
      ui.SetText(controlsShown ? "Hide &Control dialogs" : "Show &Control dialogs");
    });
    OnCommand(kReset, [this] { log.push_back("frame reset"); });
    OnUpdateCommand(kExit, [](CmdUI& ui) { ui.Enable(false); });
    OnCommand(kExit, [this] { log.push_back("exit ran"); });
    On(EN_MAXTEXT, kRate, [this] { log.push_back("rate " + EditCtrl(this, kRate).GetWindowText()); });
  }
  std::vector<std::string> log;
  bool controlsShown = true;
  bool loadEnabled = true;
  ToolBar* toolBar = nullptr;
  ColourStatusBar* status = nullptr;
  StatusBar* second = nullptr;
  std::vector<std::string> sizes;

 protected:
  int OnCreate() override {
    toolBar = CreateToolBar(kFrame);
    if (toolBar == nullptr) return -1;
    toolBar->SetButtonInfo(2, kRate, TBBS_SEPARATOR, 46);
    const Rect r = toolBar->GetItemRect(2);
    toolBar->CreateControl(ControlKind::Edit, kRate, {r.left + 5, r.top + 2, r.right - 5, r.bottom - 2},
                           Style::RightAlign);
    const int panes[] = {ID_SEPARATOR, kStatusRange, kStatusPing};
    status = static_cast<ColourStatusBar*>(AddStatusBar(std::make_unique<ColourStatusBar>(), panes));
    second = CreateStatusBar({ID_SEPARATOR});
    return 0;
  }
  void OnSize(int type, int cx, int cy) override {
    sizes.push_back(std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
};

std::string Screenshot(QWidget* w, const std::string& name) {
  std::filesystem::create_directories(UI_SCREENSHOT_DIR);
  const std::string path = std::string(UI_SCREENSHOT_DIR) + "/" + name;
  w->grab().save(QString::fromStdString(path));
  return path;
}

class Framework : public ::testing::Test {
 protected:
  void SetUp() override { RegisterResources(); }
};

TEST_F(Framework, MenuItemsAreEnabledCheckedAndRetitledByTheirUpdateHandlers) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  EXPECT_EQ(frame.GetWindowText(), "Nerivade Test Frame");
  frame.ShowWindow(SW_SHOW);
  Pump();
  Menu menu = frame.GetMenu();
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  EXPECT_EQ(menu.GetMenuItemID(0), -1);
  Menu view = menu.GetSubMenu(1);
  EXPECT_EQ(view.GetMenuString(0, MF_BYPOSITION), "&Reset");
  EXPECT_EQ(view.GetMenuItemID(1), 0);  // the separator
  frame.UpdateCommandUI();
  struct Case {
    int id;
    int state;
  } cases[] = {
      {kToolbar, MF_CHECKED},  // checked by its handler
      {kNavigation, MF_GRAYED},  // no handler anywhere: disabled
      {kExit, MF_GRAYED},        // disabled by its handler
      {kLoad, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(menu.GetMenuState(c.id, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), c.state) << c.id;
  // Only the toggles their handlers check show a check box; the other items none.
  for (int id : {kToolbar, kNavigation, kExit, kLoad, kControls}) {  // kControls: checked by its handler too
    ASSERT_NE(menu.Find(id, MF_BYCOMMAND), nullptr) << id;
    EXPECT_EQ(menu.Find(id, MF_BYCOMMAND)->isCheckable(), id == kToolbar || id == kControls) << id;
  }
  EXPECT_EQ(menu.GetMenuString(kControls), "Hide &Control dialogs");
  EXPECT_FALSE(frame.SendCommand(kExit));
  EXPECT_FALSE(frame.SendCommand(kNavigation));
  EXPECT_TRUE(frame.SendCommand(kControls));
  frame.UpdateCommandUI();
  EXPECT_EQ(menu.GetMenuString(kControls), "Show &Control dialogs");
  EXPECT_EQ(menu.GetMenuState(kControls) & MF_CHECKED, 0);
  // Checks by position, as the frame's layout reset addresses View items 2 and 3.
  EXPECT_EQ(view.CheckMenuItem(3, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(view.GetMenuState(kControls) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(view.EnableMenuItem(kReset, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(menu.CheckMenuItem(99999, MF_CHECKED), -1);
  EXPECT_TRUE(frame.log.empty());
}

TEST_F(Framework, CommandsGoToTheActiveViewThenItsDocumentThenTheFrame) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  SurveyDocument doc;
  WaterfallView view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  frame.SetClient(&view);
  view.SetDocument(&doc);
  view.SetParentFrame(&frame);
  frame.SetActiveView(&view);
  EXPECT_TRUE(frame.SendCommand(kZoom));   // the view's own
  EXPECT_TRUE(frame.SendCommand(kLoad));   // the document's before the frame's
  EXPECT_TRUE(frame.SendCommand(kReset));  // only the frame has it
  EXPECT_EQ(view.zooms, 1);
  EXPECT_EQ(doc.log, (std::vector<std::string>{"document load"}));
  EXPECT_EQ(frame.log, (std::vector<std::string>{"frame reset"}));
  frame.SetActiveView(nullptr);
  EXPECT_FALSE(frame.SendCommand(kZoom));
  EXPECT_TRUE(frame.SendCommand(kLoad));
  EXPECT_EQ(frame.log.back(), "frame load");
  // A context menu from a resource: its first pop-up, routed the same way.
  Menu context = LoadContextMenu(kContext);
  ASSERT_FALSE(context.IsNull());
  EXPECT_EQ(context.GetMenuItemCount(), 2);
  EXPECT_EQ(context.GetMenuItemID(0), kZoom);
}

TEST_F(Framework, ToolBarButtonsEmbeddedEditAndBarState) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  Pump();
  ToolBar& bar = *frame.toolBar;
  EXPECT_EQ(bar.GetCount(), 5);
  EXPECT_EQ(bar.GetItemRect(2).Width(), 46);
  EXPECT_EQ(bar.GetItemRect(3).left, 23 + 23 + 46);
  EXPECT_EQ(bar.GetButtonStyle(2), TBBS_SEPARATOR);
  EditCtrl rate(&frame, kRate);
  ASSERT_TRUE(rate.Exists());
  EXPECT_EQ(rate.Widget()->width(), 36);
  rate.SetWindowText("12.5");
  // Enter in the one-line edit reports it full: the frame's handler takes it by id.
  rate.SetFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(rate.Widget(), &enter);
  Pump();
  EXPECT_EQ(frame.log, (std::vector<std::string>{"rate 12.5"}));
  // Tool tips from the command strings; a command without a handler is disabled.
  frame.UpdateCommandUI();
  const QList<QAction*> actions = bar.Widget()->findChildren<QAction*>();
  int tips = 0;
  for (QAction* a : actions) {
    const int id = a->data().toInt();
    if (id == kLoad) {
      EXPECT_EQ(a->toolTip().toStdString(), "Load");
      ++tips;
    } else if (id == kZoom) {
      EXPECT_FALSE(a->isEnabled());
      ++tips;
    } else if (id == kToolbar) {
      EXPECT_TRUE(a->isChecked());
      ++tips;
    }
  }
  EXPECT_EQ(tips, 3);
  Screenshot(frame.Widget(), "frame-toolbar.png");

  // Hide, float and save; a new frame restores it from the profile.
  const auto profile = std::filesystem::temp_directory_path() / "framework_bars.ini";
  std::filesystem::remove(profile);
  platform::profile::SetApplicationProfile(profile.string());
  EXPECT_TRUE(frame.SendCommand(kToolbar));
  EXPECT_FALSE(bar.IsVisible());
  frame.FloatControlBar(&bar, Point{40, 50});
  EXPECT_TRUE(bar.IsFloating());
  frame.SaveBarState("ToolBarState");
  TestFrame again;
  ASSERT_TRUE(again.LoadFrame(kFrame));
  again.ShowWindow(SW_SHOW);
  again.LoadBarState("ToolBarState");
  EXPECT_TRUE(again.toolBar->IsFloating());
  EXPECT_FALSE(again.toolBar->IsVisible());
  again.DockControlBar(again.toolBar, CBRS_LEFT);
  EXPECT_FALSE(again.toolBar->IsFloating());
  std::filesystem::remove(profile);
}

TEST_F(Framework, AFrameDestroyedBeforeItsObjectNoLongerUpdatesItsBars) {
  // The idle update must not reach tool bar buttons that went with the window.
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  Pump();
  frame.DestroyWindow();
  EXPECT_FALSE(frame.HasWindow());
  int ticks = 0;
  Application::PumpUntil([&] { return ++ticks > 1000000; }, std::chrono::milliseconds(600));
  frame.UpdateCommandUI();
}

TEST_F(Framework, StatusPanesTakeTheirWidthFromTheirTextsAndPaintTheirOwnColours) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(700, 400);
  Pump();
  ColourStatusBar& status = *frame.status;
  ASSERT_EQ(status.GetCount(), 3);
  draw::DrawingContext measure;
  measure.SelectFont(status.GetFont());
  const Rect range = status.GetItemRect(1), ping = status.GetItemRect(2), first = status.GetItemRect(0);
  EXPECT_EQ(range.Width(), measure.GetTextExtent("Range 9999 m").cx + 8);
  EXPECT_EQ(ping.Width(), measure.GetTextExtent("Ping 999999").cx + 8);
  EXPECT_GT(first.Width(), range.Width());  // the first pane stretches
  EXPECT_EQ(status.CommandToIndex(kStatusPing), 2);
  EXPECT_TRUE(status.SetPaneText(1, "Range 100 m"));
  EXPECT_FALSE(status.SetPaneText(3, "nothing"));
  draw::Bitmap painted(status.GetClientRect().Width(), status.GetClientRect().Height());
  status.Render(painted);
  EXPECT_EQ(painted.GetPixel(range.left + 2, range.top + 2), kRed);
  EXPECT_EQ(painted.GetPixel(first.left + 2, first.top + 2), draw::GetSysColor(draw::COLOR_BTNFACE));
  // Two bars stacked at the bottom, the second below the first.
  EXPECT_GT(frame.second->Widget()->mapToGlobal(QPoint(0, 0)).y(), status.Widget()->mapToGlobal(QPoint(0, 0)).y());
  frame.ShowControlBar(frame.second, false);
  EXPECT_FALSE(frame.second->IsVisible());
}

TEST_F(Framework, AStatusBarsFontSetsItsHeightAndPaneWidths) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(700, 400);
  Pump();
  ColourStatusBar& status = *frame.status;
  const draw::Font big("MS Sans Serif", 40);
  status.SetFont(big);
  Pump();
  draw::DrawingContext measure;
  measure.SelectFont(big);
  EXPECT_EQ(status.Widget()->height(), measure.GetTextMetrics().height + 8);
  EXPECT_EQ(status.GetItemRect(1).Width(), measure.GetTextExtent("Range 9999 m").cx + 8);
  EXPECT_TRUE(status.GetFont() == big);
}

// A first pane's text too long for the bar: the bar grows by rows, the text
// broken at its runs of blanks above, the other panes in the row below, so
// that no pane covers another and every one lies within the bar; wide
// again, it gives the rows back. A bar of the long text alone likewise.
TEST_F(Framework, AStatusBarTooNarrowForItsTextGrowsByRows) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(900, 400);
  Pump();
  std::string line;
  for (int i = 0; i < 14; ++i) line += " Reading " + std::to_string(i) + ": 1234.5  ";
  for (StatusBar* bar : {static_cast<StatusBar*>(frame.status), frame.second}) {
    const int height = bar->Widget()->height();
    bar->SetPaneText(0, line);
    Pump();
    ASSERT_GT(bar->Rows(), 1);
    EXPECT_EQ(bar->Widget()->height(), bar->Rows() * bar->RowHeight());
    const Rect client = bar->GetClientRect();
    draw::DrawingContext measure;
    measure.SelectFont(bar->GetFont());
    for (int i = 0; i < bar->GetCount(); ++i) {
      const Rect r = bar->GetItemRect(i);
      EXPECT_GE(r.left, 0) << i;
      EXPECT_LE(r.right, client.right) << i;
      EXPECT_LE(r.bottom, client.bottom) << i;
      for (int j = i + 1; j < bar->GetCount(); ++j) {
        const Rect o = bar->GetItemRect(j);
        EXPECT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
            << "panes " << i << " and " << j << " overlap";
      }
    }
    // Every reading shown whole, each row within the first pane.
    const std::string shown = bar->GetPaneShownText(0);
    std::size_t from = 0;
    int rows = 0;
    while (from <= shown.size()) {
      const std::size_t end = std::min(shown.find('\n', from), shown.size());
      EXPECT_LE(measure.GetTextExtent(shown.substr(from, end - from)).cx + 8, bar->GetItemRect(0).Width());
      from = end + 1;
      ++rows;
    }
    EXPECT_GT(rows, 1);
    for (int i = 0; i < 14; ++i)
      EXPECT_NE(shown.find("Reading " + std::to_string(i) + ": 1234.5"), std::string::npos) << i;
    // A shorter text keeps the rows (no new layout at every reading); a
    // wide bar gives them back.
    bar->SetPaneText(0, " short");
    Pump();
    EXPECT_GT(bar->Rows(), 1);
    frame.Widget()->resize(3000, 400);
    Pump();
    EXPECT_EQ(bar->Rows(), 1);
    EXPECT_EQ(bar->Widget()->height(), height);
    frame.Widget()->resize(900, 400);
    Pump();
  }
}

// Counts the paint events of the widgets it is installed on.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The idle update keeps the shown bars' buttons current; a bar shown again
// shows its buttons' state at once.
TEST_F(Framework, ToolBarButtonsFollowTheirHandlersWhileShownAndAsTheyAreShown) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  Pump();
  ToolBar& bar = *frame.toolBar;
  QAction* load = nullptr;
  for (QAction* a : bar.Widget()->findChildren<QAction*>())
    if (a->data().toInt() == kLoad) load = a;
  ASSERT_NE(load, nullptr);
  frame.loadEnabled = false;
  EXPECT_TRUE(Application::PumpUntil([&] { return !load->isEnabled(); }, platform::testing::kEventBound));
  for (const bool viaMenu : {false, true}) {
    SCOPED_TRACE(viaMenu ? "shown from the dock's menu" : "shown by the frame");
    frame.ShowControlBar(&bar, false);
    Pump();
    frame.loadEnabled = !load->isEnabled();
    if (viaMenu)
      bar.Widget()->toggleViewAction()->trigger();
    else
      frame.ShowControlBar(&bar, true);
    Pump();
    ASSERT_TRUE(bar.IsVisible());
    EXPECT_EQ(load->isEnabled(), frame.loadEnabled);
  }
}

TEST_F(Framework, StatusPaneRepaintsOnlyWhenItsTextChanges) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(700, 400);
  ColourStatusBar& status = *frame.status;
  ASSERT_TRUE(status.SetPaneText(1, "Range 100 m"));
  Pump();
  PaintCounter counter;
  status.Widget()->installEventFilter(&counter);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(status.SetPaneText(1, "Range 100 m"));
  Pump();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_TRUE(status.SetPaneText(1, "Range 200 m"));
  Pump();
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(status.GetPaneText(1), "Range 200 m");
  status.Widget()->removeEventFilter(&counter);
}

TEST_F(Framework, PlacementRecordSizeLimitsAndSizeKinds) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  Pump();
  WindowPlacement p;
  p.showCmd = SW_SHOWNORMAL;
  p.rcNormalPosition = {30, 40, 530, 440};
  ASSERT_TRUE(frame.SetWindowPlacement(p));
  Pump();
  const WindowPlacement back = frame.GetWindowPlacement();
  EXPECT_EQ(back.length, 44);
  EXPECT_EQ(back.showCmd, SW_SHOWNORMAL);
  EXPECT_EQ(back.rcNormalPosition.Width(), 500);
  EXPECT_EQ(back.rcNormalPosition.Height(), 400);
  WindowPlacement wrong = p;
  wrong.length = 40;
  EXPECT_FALSE(frame.SetWindowPlacement(wrong));
  frame.SetMinTrackSize({300, 200});
  frame.Widget()->resize(100, 100);
  EXPECT_EQ(frame.Widget()->width(), 300);
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  Pump();
  EXPECT_TRUE(frame.IsZoomed());
  EXPECT_EQ(frame.GetWindowPlacement().showCmd, SW_SHOWMAXIMIZED);
  EXPECT_EQ(frame.sizes.back().substr(0, 1), "2");
}

// A frame first shown maximised fills the screen; the operator's Restore
// then gives a window smaller than the screen, not one of the screen's size.
TEST_F(Framework, FirstShownMaximisedRestoresSmallerThanTheScreen) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  Pump();
  ASSERT_TRUE(frame.IsZoomed());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  frame.ShowWindow(SW_RESTORE);
  Pump();
  EXPECT_FALSE(frame.IsZoomed());
  const QRect g = frame.Widget()->geometry();
  EXPECT_LT(g.width(), area.width() * 9 / 10);
  EXPECT_LT(g.height(), area.height() * 9 / 10);
  EXPECT_TRUE(area.contains(g.center()));
  // Maximised again and restored, it comes back to that rectangle.
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  Pump();
  frame.ShowWindow(SW_RESTORE);
  Pump();
  EXPECT_EQ(frame.Widget()->geometry().size(), g.size());
}

TEST_F(Framework, SplitterGivesIdealSizesHidesSmallPanesAndSharesScrollBars) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  Splitter outer, inner;
  ASSERT_TRUE(outer.CreateStatic(frame.ClientParent(), 2, 1));
  frame.SetClient(&outer);
  ASSERT_TRUE(inner.CreateStatic(outer, 0, 0, 1, 2, WS_HSCROLL));
  WaterfallView left, right, bottom;
  ASSERT_TRUE(inner.CreateView(0, 0, left));
  ASSERT_TRUE(inner.CreateView(0, 1, right));
  ASSERT_TRUE(outer.CreateView(1, 0, bottom));
  outer.Widget()->setFixedSize(400, 310);
  outer.SetRowInfo(0, 200, 10);
  inner.SetColumnInfo(0, 150, 10);
  outer.RecalcLayout();
  inner.RecalcLayout();
  int cur = 0, min = 0;
  outer.GetRowInfo(0, cur, min);
  EXPECT_EQ(cur, 200);
  EXPECT_EQ(min, 10);
  outer.GetRowInfo(1, cur, min);
  EXPECT_EQ(cur, 310 - 200 - Splitter::kBarSize);  // the last row takes the rest
  inner.GetColumnInfo(1, cur, min);
  EXPECT_EQ(cur, 400 - 150 - Splitter::kBarSize);
  EXPECT_EQ(outer.GetPane(1, 0), &bottom);
  // A row below its minimum is hidden and the next takes its room.
  outer.SetRowInfo(0, 5, 10);
  outer.RecalcLayout();
  outer.GetRowInfo(0, cur, min);
  EXPECT_EQ(cur, 0);
  outer.GetRowInfo(1, cur, min);
  EXPECT_EQ(cur, 310);
  // The shared horizontal bar of column 0 reaches the view of that column only.
  ScrollBarCtrl* shared = inner.GetScrollBar(SB_HORZ, 0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(left.GetScrollBarCtrl(SB_HORZ), shared);
  left.SetScrollInfo(SB_HORZ, ScrollInfo{0, 999, 100, 250, 0});
  EXPECT_EQ(shared->GetScrollPos(), 250);
  std::vector<int> codes;
  class Recorder : public WaterfallView {
   public:
    std::vector<int>* codes = nullptr;
    void OnHScroll(int code, int pos) override { codes->push_back(code * 10000 + pos); }
  };
  Recorder r1;
  r1.codes = &codes;
  shared->AddListener(&r1);
  shared->Scroll(SB_LINEDOWN);
  shared->Scroll(SB_THUMBTRACK, 400);
  shared->RemoveListener(&r1);
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN * 10000, SB_THUMBTRACK * 10000 + 400}));
  EXPECT_EQ(shared->GetScrollPos(), 250);  // only a view moves the position
  // Past the end the position stops at max - page + 1.
  EXPECT_EQ(left.SetScrollPos(SB_HORZ, 5000), 250);
  EXPECT_EQ(left.GetScrollPos(SB_HORZ), 900);
}

TEST_F(Framework, ScrollViewAppliesTheScrollCodesWithinThePicture) {
  class Picture : public ScrollView {};
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  Picture view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  view.Widget()->setFixedSize(200, 100);
  frame.ShowWindow(SW_SHOW);
  Pump();
  view.SetScrollSizes({100, 1000}, {0, 100}, {0, 10});
  struct Case {
    int code, pos, expected;
  } cases[] = {{SB_LINEDOWN, 0, 10}, {SB_PAGEDOWN, 0, 110}, {SB_LINEUP, 0, 100}, {SB_THUMBTRACK, 600, 600},
               {SB_THUMBPOSITION, 2000, 1000 - 100 + 0}, {SB_TOP, 0, 0}, {SB_LINEUP, 0, 0}, {SB_BOTTOM, 0, 900}};
  for (const Case& c : cases) {
    view.OnVScroll(c.code, c.pos);
    EXPECT_EQ(view.GetScrollPosition().y, c.expected) << c.code;
  }
  EXPECT_EQ(view.GetScrollPosition().x, 0);
}

TEST_F(Framework, ViewDrawsEveryOperationIntoItsBitmapAndTheWindowShowsIt) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  Splitter split;
  ASSERT_TRUE(split.CreateStatic(frame.ClientParent(), 1, 2));
  frame.SetClient(&split);
  PatternView pattern;
  WaterfallView waterfall;
  SurveyDocument doc;
  ASSERT_TRUE(split.CreateView(0, 0, pattern));
  ASSERT_TRUE(split.CreateView(0, 1, waterfall));
  waterfall.SetDocument(&doc);
  split.SetColumnInfo(0, 260, 50);
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(620, 420);
  Pump();
  split.RecalcLayout();
  Pump();
  ASSERT_GE(pattern.Surface().Width(), 200);
  ASSERT_FALSE(pattern.exact.empty());
  for (const auto& [p, c] : pattern.exact) EXPECT_EQ(pattern.Surface().GetPixel(p.x, p.y), c) << p.x << "," << p.y;
  // The waterfall: each ping scrolls one line down and draws its row at the top.
  for (int ping = 0; ping < 60; ++ping) {
    std::vector<std::uint8_t> line(400);
    for (int i = 0; i < 400; ++i) line[i] = static_cast<std::uint8_t>((i + ping * 4) & 0xFF);
    doc.UpdateAllViews(nullptr, 1000, &line);
  }
  const draw::Bitmap& s = waterfall.Surface();
  EXPECT_EQ(s.GetPixel(0, 0), draw::FromQuad(waterfall.palette[59 * 4]));
  EXPECT_EQ(s.GetPixel(0, 59), draw::FromQuad(waterfall.palette[0]));
  EXPECT_EQ(s.GetPixel(0, 60), RGB(223, 223, 223));
  // The window copies the bitmap only when it changed.
  EXPECT_TRUE(waterfall.IsChanged());
  EXPECT_TRUE(waterfall.CopyToScreen());
  EXPECT_FALSE(waterfall.CopyToScreen());
  Pump();
  const draw::Bitmap shown = waterfall.Snapshot();
  EXPECT_EQ(shown.GetPixel(3, 10), s.GetPixel(3, 10));
  const draw::Bitmap shownPattern = pattern.Snapshot();
  for (const auto& [p, c] : pattern.exact) EXPECT_EQ(shownPattern.GetPixel(p.x, p.y), c) << p.x << "," << p.y;
  // A rubber band lies over the picture and leaves the bitmap alone.
  waterfall.SetRubberBand(draw::Rect{20, 20, 80, 70});
  Pump();
  EXPECT_EQ(waterfall.Surface().GetPixel(20, 20), s.GetPixel(20, 20));
  const draw::Bitmap banded = waterfall.Snapshot();
  const COLORREF edge = banded.GetPixel(20, 40);
  EXPECT_TRUE(edge == RGB(0, 0, 0) || edge == RGB(255, 255, 255));
  Screenshot(frame.Widget(), "frame-splitter.png");
  draw::ImageView(pattern.Surface()).save(QString::fromStdString(std::string(UI_SCREENSHOT_DIR) + "/pattern.png"));
  waterfall.SetRubberBand(std::nullopt);
  Pump();
  EXPECT_EQ(waterfall.Snapshot().GetPixel(20, 40), s.GetPixel(20, 40));
}

// A view that keeps its own picture hands it to the window, which shows it
// as it is; a picture that is not the client's size leaves the window to OnDraw.
TEST_F(Framework, AViewsOwnPictureIsShownAsItIsAndOnDrawOtherwise) {
  class OwnPicture : public View {
   public:
    draw::Bitmap picture;
    int draws = 0;
    const draw::Bitmap* Picture() override { return &picture; }
    void OnDraw(draw::DrawingContext& dc) override {
      ++draws;
      dc.FillSolidRect({0, 0, 1000, 1000}, RGB(255, 0, 0));
    }
  };
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  OwnPicture view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  frame.SetClient(&view);
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(300, 240);
  Pump();
  const int w = view.Surface().Width(), h = view.Surface().Height();
  ASSERT_GT(w, 20);
  ASSERT_GT(h, 20);
  struct Case {
    const char* what;
    int width, height;
    bool own;
  };
  const Case cases[] = {{"client size", w, h, true}, {"narrower", w - 1, h, false}, {"taller", w, h + 5, false}};
  for (const Case& c : cases) {
    view.picture = draw::Bitmap(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) view.picture.Row32(y)[x] = draw::ToPixel(RGB(x & 0xFF, y & 0xFF, 77));
    const int drawsBefore = view.draws;
    view.CopyToScreen(true);
    Pump();
    const draw::Bitmap shown = view.Snapshot();
    ASSERT_EQ(shown.Width(), w) << c.what;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 5)
        ASSERT_EQ(shown.GetPixel(x, y), c.own ? RGB(x & 0xFF, y & 0xFF, 77) : RGB(255, 0, 0)) << c.what << " " << x << "," << y;
    EXPECT_EQ(view.draws > drawsBefore, !c.own) << c.what;
  }
  // The rubber band still lies over the picture.
  view.picture = draw::Bitmap(w, h);
  view.SetRubberBand(draw::Rect{10, 10, 40, 30});
  Pump();
  const COLORREF edge = view.Snapshot().GetPixel(10, 20);
  EXPECT_TRUE(edge == RGB(0, 0, 0) || edge == RGB(255, 255, 255));
  EXPECT_EQ(view.Snapshot().GetPixel(20, 20), view.picture.GetPixel(20, 20));
}

// A picture that keeps its lower rows as a ring shows them from the ring's
// top row on, then the ring's rows above it, under the rows above the ring.
TEST_F(Framework, APictureRingShowsFromItsTopRow) {
  class RingPicture : public View {
   public:
    draw::Bitmap picture;
    PictureRows ring;
    const draw::Bitmap* Picture() override { return &picture; }
    PictureRows PictureRing() const override { return ring; }
  };
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  RingPicture view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  frame.SetClient(&view);
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(300, 240);
  Pump();
  const int w = view.Surface().Width(), h = view.Surface().Height();
  ASSERT_GT(h, 40);
  view.picture = draw::Bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) view.picture.Row32(y)[x] = draw::ToPixel(RGB(x & 0xFF, y & 0xFF, 77));
  struct Case {
    int first, top;
  };
  // Turned and not, by one row, to the last row, with and without rows above the ring.
  const Case cases[] = {{17, 17}, {17, 18}, {17, 30}, {17, h - 1}, {0, 0}, {0, 1}, {0, h / 2}};
  for (const Case& c : cases) {
    view.ring = {c.first, c.top};
    view.CopyToScreen(true);
    Pump();
    const draw::Bitmap shown = view.Snapshot();
    ASSERT_EQ(shown.Height(), h);
    for (int y = 0; y < h; ++y) {
      int from = y;  // the picture's row shown at y
      if (y >= c.first) from = c.first + (y - c.first + c.top - c.first) % (h - c.first);
      for (int x = 0; x < w; x += 9)
        ASSERT_EQ(shown.GetPixel(x, y), RGB(x & 0xFF, from & 0xFF, 77)) << c.first << " " << c.top << " row " << y;
    }
  }
}

// A view repainted as its picture changes leaves its scroll bar alone: the
// bar repaints when its own position or range changes.
TEST_F(Framework, RepaintingAViewsPictureLeavesItsScrollBarAlone) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  View view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  frame.SetClient(&view);
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(300, 240);
  view.SetScrollInfo(SB_VERT, ScrollInfo{0, 1000, 100, 10, 0});
  view.ShowScrollBar(SB_VERT, true);
  Pump();
  PaintCounter bar, client;
  view.GetScrollBarCtrl(SB_VERT)->Widget()->installEventFilter(&bar);
  view.Widget()->installEventFilter(&client);
  for (int i = 0; i < 3; ++i) {
    view.Invalidate(false);
    view.CopyToScreen(true);
    // The view's own settings, unchanged, as a waterfall sets them each tick.
    view.SetScrollInfo(SB_VERT, ScrollInfo{0, 1000, 100, 10, 0});
    view.ShowScrollBar(SB_VERT, true);
    Pump();
  }
  EXPECT_GE(client.paints, 1);
  EXPECT_EQ(bar.paints, 0);
  view.SetScrollPos(SB_VERT, 500);
  Pump();
  EXPECT_GE(bar.paints, 1);
  view.GetScrollBarCtrl(SB_VERT)->Widget()->removeEventFilter(&bar);
  view.Widget()->removeEventFilter(&client);
}

TEST_F(Framework, MouseButtonsWheelKeysCaptureAndCursor) {
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  WaterfallView view;
  ASSERT_TRUE(view.Create(frame.ClientParent()));
  frame.SetClient(&view);
  frame.ShowWindow(SW_SHOW);
  Pump();
  QWidget* w = view.Widget();
  auto send = [w](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, {10, 12}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(view.HasCapture());
  send(QEvent::MouseMove, {50, 40}, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(view.GetRubberBand().has_value());
  EXPECT_EQ(*view.GetRubberBand(), (draw::Rect{10, 12, 50, 40}));
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
  send(QEvent::MouseButtonRelease, {50, 40}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(view.HasCapture());
  EXPECT_FALSE(view.GetRubberBand().has_value());
  send(QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -WHEEL_DELTA), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(w, &key);
  EXPECT_EQ(view.mouse, (std::vector<std::string>{"down 10,12 L", "up 50,40", "double", "wheel -120",
                                                  "key " + std::to_string(VK_LEFT)}));
  view.SetCursorPos(view.ClientToScreen({7, 9}));
  EXPECT_EQ(view.ScreenToClient(View::GetCursorPos()), (Point{7, 9}));
}

TEST_F(Framework, MdiChildrenAreTitledTiledActivatedAndClosedByTheirDocumentsRules) {
  MdiFrameWindow frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  frame.Widget()->resize(640, 480);
  auto* doc = static_cast<SurveyDocument*>(frame.AddDocument(std::make_unique<SurveyDocument>()));
  doc->SetTitle("Survey");
  MdiChildWindow* first = frame.CreateChild(*doc, std::make_unique<WaterfallView>());
  ASSERT_NE(first, nullptr);
  Pump();
  bool maximised = false;
  EXPECT_EQ(frame.MDIGetActive(&maximised), first);
  EXPECT_TRUE(maximised);  // the first child comes maximised
  EXPECT_EQ(first->GetWindowText(), "Survey");
  MdiChildWindow* second = frame.CreateChild(*doc, std::make_unique<PatternView>());
  ASSERT_NE(second, nullptr);
  Pump();
  EXPECT_EQ(first->GetWindowText(), "Survey:1");
  EXPECT_EQ(second->GetWindowText(), "Survey:2");
  doc->SetTitle("Line 7");
  EXPECT_EQ(second->GetWindowText(), "Line 7:2");
  frame.MDITile(false);
  Pump();
  EXPECT_FALSE(first->Widget()->isMaximized());
  EXPECT_EQ(first->Widget()->width(), second->Widget()->width());
  EXPECT_LT(first->Widget()->x(), second->Widget()->x());
  frame.MDIActivate(first);
  Pump();
  EXPECT_EQ(frame.MDIGetActive(), first);
  EXPECT_EQ(frame.GetActiveView(), first->GetView());
  EXPECT_TRUE(frame.SendCommand(kZoom));
  EXPECT_EQ(static_cast<WaterfallView*>(first->GetView())->zooms, 1);
  for (int i = 0; i < 30; ++i) {
    std::vector<std::uint8_t> line(300, static_cast<std::uint8_t>(i * 8));
    doc->UpdateAllViews(nullptr, 1000, &line);
  }
  static_cast<View*>(first->GetView())->CopyToScreen();
  Pump();
  Screenshot(frame.Widget(), "mdi.png");
  // Closing one of two children leaves the document; the last asks it first.
  EXPECT_TRUE(frame.CloseChild(second));
  Pump();
  EXPECT_EQ(frame.GetChildren().size(), 1u);
  EXPECT_EQ(first->GetWindowText(), "Line 7");
  doc->allowClose = false;
  EXPECT_FALSE(frame.CloseChild(first));
  EXPECT_EQ(frame.GetChildren().size(), 1u);
  doc->allowClose = true;
  first->Widget()->close();  // the close box takes the same road
  Pump();
  EXPECT_TRUE(frame.GetChildren().empty());
  EXPECT_EQ(frame.MDIGetActive(), nullptr);
}

}  // namespace

namespace {

// Each of the two signals runs the exit once on the user-interface thread;
// once the object goes, the earlier action is back.
TEST(TerminationAsExit, EachSignalRunsTheExitOnTheUserInterfaceThread)
{
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  int runs = 0;
  bool onUiThread = false;
  {
    platform::ui::TerminationAsExit exit([&] {
      ++runs;
      onUiThread = platform::ui::Application::IsUiThread();
    });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(platform::ui::Application::PumpUntil([&] { return runs == 1; }, platform::testing::kEventBound));
    EXPECT_TRUE(onUiThread);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(platform::ui::Application::PumpUntil([&] { return runs == 2; }, platform::testing::kEventBound));
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A box up when the signal comes (the program's window not up yet) is
// closed as its Cancel; the exit waits until the program is ready, then
// runs once, and the end counts as asked for.
TEST(TerminationAsExit, ABoxUpIsClosedFirstAndTheExitWaitsUntilReady)
{
  bool ready = false;
  int closes = 0;
  platform::ui::TerminationAsExit exit(platform::ui::TerminationAsExit::UntilDone{},
                                       platform::ui::TerminationAsExit::CloseOnceReady([&] { return ready; },
                                                                                      [&] { ++closes; }));
  platform::ui::Application::PostToUiThread([] { ASSERT_EQ(std::raise(SIGTERM), 0); });
  // The toolkit's box, as a program shows it (the test main records boxes).
  const int answer = platform::ui::ShowMessageBox({"Is Already Running", "contactbook", platform::process::MB_OKCANCEL});
  EXPECT_EQ(answer, platform::process::IDCANCEL);
  EXPECT_TRUE(platform::process::EndRequested());
  EXPECT_EQ(closes, 0);
  ready = true;
  ASSERT_TRUE(platform::ui::Application::PumpUntil([&] { return closes == 1; }, platform::testing::kEventBound));
}

// A notice holds nothing up: it is shown while the caller goes on, and a
// window shown while a modal box runs goes below the box.
TEST(ModalWindows, ANoticeHoldsNothingUpAndGoesBelowAModalBox)
{
  platform::ui::ShowMessageBox({"Port 70000 refused", "Link Settings", platform::process::MB_OK, false});
  platform::ui::Application::PostToUiThread([] {
    const auto titles = platform::ui::Application::WindowTitlesTopFirst();
    EXPECT_FALSE(titles.empty());
    if (!titles.empty()) {
      EXPECT_EQ(titles.front(), "Question");
    }
    platform::ui::Dialog::EndAllModal();
  });
  platform::ui::ShowMessageBox({"Save?", "Question", platform::process::MB_YESNO});
  const auto titles = platform::ui::Application::WindowTitlesTopFirst();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Link Settings"), titles.end());
}

}  // namespace
