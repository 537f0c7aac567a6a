/*
 * Runs the main window: it joins target reception, picture display, measuring and file outputs,
 * and answers commands, mouse and timer. Tick, called by the timer, takes in waiting messages,
 * then refreshes the controls and the side views. Commands go to reception_, and SyncControls then
 * copies remarks and tag back from it. OnPaint draws from display_ and measure_ and changes
 * neither, so a handler only has to call Invalidate. Three side views stand beside the dialog and
 * follow it until the operator moves them. The link threads get the inbound queue in OnInitDialog
 * and must lose it before reception_ is destroyed.
 */
#include "contactbook/windows/CContactbookDlg.h"

#include "contactbook/SerialTargetOutput.h"
#include "contactbook/TargetLinks.h"
#include "contactbook/windows/CAboutDlg.h"
#include "contactbook/windows/ContactbookInfoWindows.h"
#include "contactbook/windows/ContactbookSettingsDialogs.h"
#include "contactbook/windows/PictureButtonFaces.h"
#include "contactbook/windows/mensurationDisplay.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/Pen.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/WorkArea.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMenu.h"

#include <algorithm>

namespace contactbook {

using namespace platform::ui::tmpl;
using platform::ui::Style;

namespace {

// The picture buttons in control order, and the first of their four pictures.
constexpr std::array<int, 9> PictureButtons = {IDC_OPEN_PICTURE, IDC_SAVE_PICTURE, IDC_DELETE_PICTURE,
                                               IDC_LENGTH,       IDC_WIDTH,        IDC_AREA,
                                               IDC_HEIGHT,       IDC_ZOOM_OUT,     IDC_ZOOM_IN};
// Picture numbers are 4000 + 4 * button + face, so Length, at index 3, has 4012 to 4015. The same
// index also selects the tip text and the PictureButton drawn, so a new button has to go into the
// same place in each list.
constexpr int FirstPicture = 4000;  // four per button: up, down, focus, disabled
// What hovering each picture button shows: the button's own text.
constexpr std::array<const char*, 9> PictureTips = {"Open", "Save", "Delete", "Length", "Width",
                                                    "Area", "Height", "Zoom Out", "Zoom In"};


// Moves a window so that its frame (what the operator sees) has its top
// left at `at`; the client area is what is set, so the frame's margins as
// they are now are allowed for.
void MoveFrameTo(platform::ui::Dialog& w, platform::draw::Point at)
{
    const platform::ui::Rect frame = w.GetWindowRect();
    const platform::ui::Rect client = w.GetWindowPlacement().rcNormalPosition;
    // With the frame's left at 100, the client's at 104 and a target of 300, dx is 200: the client
    // goes to 304 and the frame lands on 300. Both edges shift alike, so the size stays.
    const int dx = at.x - frame.left, dy = at.y - frame.top;
    w.MoveWindow({client.left + dx, client.top + dy, client.right + dx, client.bottom + dy});
}

// Shows a view that is open, or opens it (where its owner places it next).
template <typename View, typename Refresh>
bool OpenView(platform::ui::Dialog& main, std::unique_ptr<View>& view, bool& open, Refresh refresh)
{
    // A window that already exists is only shown and keeps its place. The result is true just for
    // a new one, which tells the caller to place it.
    if (view && view->HasWindow()) {
        view->ShowWindow(platform::ui::SW_SHOW);
        return false;
    }
    // Set before the view is built, because the view is handed this flag and KeepView later takes
    // a false value to mean that the view was closed.
    open = true;
    view = std::make_unique<View>(open, &main);
    view->Create(&main);
    // Filled before it is shown, so the window does not first appear without its values.
    refresh(*view);
    view->ShowWindow(platform::ui::SW_SHOW);
    return true;
}

// A view closed by the operator goes; a visible one is refreshed.
template <typename View, typename Refresh>
void KeepView(std::unique_ptr<View>& view, bool open, Refresh refresh)
{
    if (!view)
        return;
    // The view object is deleted here, on the owner's timer, and not while the view is still
    // handling its own closing. One that is open but hidden, as when the dialog is minimised, is
    // kept and not refreshed.
    if (!open) {
        if (view->HasWindow())
            view->DestroyWindow();
        view.reset();
    } else if (view->IsWindowVisible()) {
        refresh(*view);
    }
}

} // namespace

// The positions from Bottom Confirmation downwards hold only until PlaceControls moves those
// controls under the picture; the row of picture buttons keeps its place. The tag list and the
// label for missing tags share one spot, and the label starts hidden.
const platform::ui::DialogTemplate CContactbookDlg::Template{
    102, "Nerivade Contact Book", 636, 390,
    platform::ui::DS_CAPTION | platform::ui::DS_SYSMENU | platform::ui::DS_RESIZABLE | platform::ui::DS_MINIMIZEBOX, {
        PushButton(IDC_OPEN_PICTURE, "Open", 4, 4, 24, 20),
        PushButton(IDC_SAVE_PICTURE, "Save", 30, 4, 24, 20),
        PushButton(IDC_DELETE_PICTURE, "Delete", 56, 4, 24, 20),
        PushButton(IDC_LENGTH, "Length", 90, 4, 24, 20),
        PushButton(IDC_WIDTH, "Width", 116, 4, 24, 20),
        PushButton(IDC_AREA, "Area", 142, 4, 24, 20),
        PushButton(IDC_HEIGHT, "Height", 168, 4, 24, 20),
        PushButton(IDC_ZOOM_OUT, "Zoom Out", 202, 4, 24, 20),
        PushButton(IDC_ZOOM_IN, "Zoom In", 228, 4, 24, 20),
        Label(IDC_BOTTOM_CONFIRMATION, "Bottom Confirmation", 4, 290, 120, 9),
        Label(IDC_REMARKS_LABEL, "Remarks:", 440, 30, 60, 9),
        Edit(IDC_REMARKS, 440, 42, 190, 120, Style::MultiLine | Style::WantReturn | Style::AutoVScroll),
        Label(IDC_TAG_LABEL, "Tag:", 440, 170, 30, 9),
        DropList(IDC_TAG, 470, 168, 160, 100),
        Label(IDC_TAG_MISSING, "", 470, 168, 160, 18, Style::Hidden),
        PushButton(IDC_SAVE, "Save", 440, 190, 60, 14),
        PushButton(IDC_DELETE, "Delete", 510, 190, 60, 14),
    }};

// The parts need each other: reception_ is built on display_ and outputs_, and both of those need
// reception_. The outputs reach it through a lambda that is run later, the display through
// SetReception once everything exists.
CContactbookDlg::CContactbookDlg(ContactbookSettings& settings, platform::ui::Window* parent)
    : Dialog(Template, parent), settings_(settings), display_(settings, this),
      outputs_(settings, [this] {
          PictureState p;
          p.width = display_.Main().width;
          p.height = display_.Main().height;
          // Points into the display's own buffer instead of copying it, so it must not be held
          // beyond the use it was asked for. It is null while there is no picture.
          p.rgb = display_.HasImage() ? &display_.ImageBuffer() : nullptr;
          p.targetPosition = display_.TargetPosition();
          p.subBottom = display_.SubBottomDrawn();
          p.scale = reception_.Scale();
          return p;
      }),
      reception_(settings, display_, outputs_)
{
    display_.SetReception(&reception_);
    display_.onResetMarkers = [this] { measure_.ResetMarkers(); };
    outputs_.SetReport([this](const std::string& text, const std::string& caption) { Report(text, caption); });
    outputs_.SetPost([](std::string sentence) { return SerialOutputPost(std::move(sentence)); });
    On(platform::ui::BN_CLICKED, IDC_LENGTH, [this] { OnMode(MeasureLength); });
    On(platform::ui::BN_CLICKED, IDC_WIDTH, [this] { OnMode(MeasureWidth); });
    On(platform::ui::BN_CLICKED, IDC_AREA, [this] { OnMode(MeasureArea); });
    On(platform::ui::BN_CLICKED, IDC_HEIGHT, [this] { OnMode(MeasureHeight); });
    On(platform::ui::BN_CLICKED, ID_VIEW_TARGET_INFORMATION, &CContactbookDlg::OnViewTargetInformation);
    On(platform::ui::BN_CLICKED, ID_VIEW_NAVIGATION_OFFSETS, &CContactbookDlg::OnViewNavigationOffsets);
    On(platform::ui::BN_CLICKED, ID_CONFIGURE_TARGET_SETTINGS, &CContactbookDlg::OnConfigureTargetSettings);
    On(platform::ui::BN_CLICKED, ID_TARGET_SETTINGS_ALIAS, &CContactbookDlg::OnConfigureTargetSettings);
    On(platform::ui::BN_CLICKED, ID_CONFIGURE_ASCII_LOGGING, &CContactbookDlg::OnConfigureAsciiLogging);
    On(platform::ui::BN_CLICKED, ID_CONFIGURE_NAVIGATION_OVERRIDES, &CContactbookDlg::OnConfigureNavigationOverrides);
    // Menu items arrive as button clicks too, so the menu entry, the push button and the picture
    // button of a command all lead to one handler.
    On(platform::ui::BN_CLICKED, IDC_SAVE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, ID_FILE_SAVE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, IDC_SAVE_PICTURE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, IDC_DELETE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, ID_FILE_DELETE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, IDC_DELETE_PICTURE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, ID_FILE_OPEN, &CContactbookDlg::OnOpen);
    On(platform::ui::BN_CLICKED, IDC_OPEN_PICTURE, &CContactbookDlg::OnOpen);
    On(platform::ui::BN_CLICKED, ID_FILE_CLOSE, &CContactbookDlg::OnFileClose);
    On(platform::ui::BN_CLICKED, IDC_ZOOM_IN, &CContactbookDlg::OnZoomIn);
    On(platform::ui::BN_CLICKED, IDC_ZOOM_OUT, &CContactbookDlg::OnZoomOut);
    // Typed remarks reach the target when the field loses the focus or is full, not with each key.
    On(platform::ui::EN_KILLFOCUS, IDC_REMARKS, &CContactbookDlg::OnRemarks);
    On(platform::ui::EN_MAXTEXT, IDC_REMARKS, &CContactbookDlg::OnRemarks);
    On(platform::ui::CBN_SELCHANGE, IDC_TAG, &CContactbookDlg::OnTag);
    On(platform::ui::BN_CLICKED, ID_EXIT, &CContactbookDlg::OnExit);
    On(platform::ui::BN_CLICKED, ID_VIEW_MEASUREMENTS, &CContactbookDlg::OnViewMeasurements);
    On(platform::ui::BN_CLICKED, IDM_ABOUTBOX, &CContactbookDlg::OnAbout);
}

CContactbookDlg::~CContactbookDlg()
{
    // The links stop handing blocks over before the queue goes with reception
    // (the program stops the link threads before the dialog goes).
    TargetLinks::Instance().SetInbound(nullptr);
    // Each view's window is destroyed before the object behind it is freed, and all three before
    // the dialog's own window, which is their parent.
    if (measurements_ && measurements_->HasWindow())
        measurements_->DestroyWindow();
    measurements_.reset();
    if (targetInfo_ && targetInfo_->HasWindow())
        targetInfo_->DestroyWindow();
    targetInfo_.reset();
    if (navOffsets_ && navOffsets_->HasWindow())
        navOffsets_->DestroyWindow();
    navOffsets_.reset();
    if (HasWindow())
        DestroyWindow();
}

void CContactbookDlg::RegisterPictures()
{
    // Each button's four pictures (up, pressed, with the focus, disabled),
    // drawn for this program.
    for (std::size_t b = 0; b < PictureButtons.size(); ++b)
        for (int face = 0; face < 4; ++face)
            platform::ui::SetImage(FirstPicture + 4 * static_cast<int>(b) + face, PictureButtonSize, PictureButtonSize,
                                   PictureButtonFace(static_cast<PictureButton>(b), static_cast<PictureFace>(face)));
}

bool CContactbookDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetWindowText(Template.caption);
    if (platform::ui::MenuResource(IDR_MAIN_MENU) == nullptr) {
        // The commands of the settings dialogs and the other two views arrive
        // with the windows that answer them.
        using namespace platform::ui;
        SetMenuResource(IDR_MAIN_MENU, {
            Popup("&File", {Item(ID_FILE_OPEN, "&Open"), Item(ID_FILE_CLOSE, "&Close"), Item(ID_FILE_SAVE, "&Save"),
                            Item(ID_FILE_DELETE, "&Delete"), Separator(), Item(ID_EXIT, "E&xit")}),
            Popup("&Configure", {Item(ID_CONFIGURE_TARGET_SETTINGS, "&Target Settings"),
                                 Item(ID_CONFIGURE_ASCII_LOGGING, "ASCII Logging"),
                                 Item(ID_CONFIGURE_NAVIGATION_OVERRIDES, "Navigation &Overrides")}),
            Popup("&View", {Item(ID_VIEW_TARGET_INFORMATION, "&Target Information"),
                            Item(ID_VIEW_MEASUREMENTS, "&Measurements"),
                            Item(ID_VIEW_NAVIGATION_OFFSETS, "&Navigation Offsets")}),
        });
    }
    SetMenu(IDR_MAIN_MENU);
    // Makes ShowViewChecks set all three ticks on the menu just attached, whatever state it
    // arrives in.
    viewChecksMade_ = false;
    ShowViewChecks();
    platform::ui::AppendSystemMenuSeparator(*this);
    platform::ui::AppendSystemMenuItem(*this, IDM_ABOUTBOX, "&About contactbook...");
    tags_.Load();
    // Filled before any data exchange: DoDataExchange leaves the tag index alone while the list is
    // empty.
    tagBox_.Fill(*this, IDC_TAG, IDC_TAG_LABEL, IDC_TAG_MISSING, tags_);
    // The pictures are registered for the whole program, so a later dialog finds them there. All
    // 36 are registered together, so asking for the first is enough.
    if (!platform::ui::HasImage(FirstPicture))
        RegisterPictures();
    for (std::size_t b = 0; b < PictureButtons.size(); ++b) {
        const int first = FirstPicture + 4 * static_cast<int>(b);
        pictures_[b].AutoLoad(*this, PictureButtons[b], first, first + 1, first + 2, first + 3);
    }
    EnableToolTips();
    // From here on the link threads can put messages into the queue. They wait there until the
    // timer started below runs Tick.
    TargetLinks::Instance().SetInbound(reception_.Inbound());
    // The stored rectangle is applied before the client area is measured, so the first layout is
    // made for the size the window will have.
    if (placement_.HasNormalRect())
        MoveWindow({placement_.left, placement_.top, placement_.right, placement_.bottom});
    const platform::ui::Rect client = GetClientRect();
    display_.Layout(client.right - client.left, client.bottom - client.top, true, ControlRowHeight);
    PlaceControls();
    // Started last, because Tick relies on the controls, the layout and the tag list being ready.
    SetTimer(ReceptionTimer, ReceptionPeriodMs);
    return true;
}

std::string CContactbookDlg::OnToolTipText(int controlId)
{
    for (std::size_t b = 0; b < PictureButtons.size(); ++b)
        if (PictureButtons[b] == controlId)
            return PictureTips[b];
    return {};
}

void CContactbookDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    dx.Text(IDC_REMARKS, remarks_);
    // With no tags in the list there is no selection to read, and exchanging it would replace the
    // stored index with a meaningless one.
    if (GetComboBox(IDC_TAG).GetCount() > 0)
        dx.ComboIndex(IDC_TAG, tagIndex_);
}

void CContactbookDlg::OnTimer(unsigned)
{
    Tick();
}

void CContactbookDlg::Tick()
{
    // Done once: after that, a view the operator has closed is not opened again by the timer.
    if (!viewsOpened_ && HasWindow() && IsWindowVisible()) {
        // Once the dialog stands where it will stay, the two views it keeps
        // beside it open.
        viewsOpened_ = true;
        // Target Information goes first so that Measurements finds it open and is placed below it.
        if (!targetInfo_)
            OnViewTargetInformation();
        if (!measurements_)
            OnViewMeasurements();
    }
    // What the serial output heard (TID, PEE) before any target is created.
    NmeaOutputSettings::Instance().ApplyInputs(settings_);
    // The fields are written only when the reception has taken something in. Doing so on each tick
    // would overwrite remarks while they are being typed.
    if (reception_.Tick()) {
        remarks_ = reception_.RemarksText();
        if (HasWindow())
            UpdateData(false);
    }
    // The measuring code says whether something changed, so an idle dialog is not repainted with
    // each timer period.
    if (measure_.Tick(reception_.Current(), display_.Geometry()) && HasWindow())
        Invalidate();
    RefreshViews();
    // Not while minimised: OnSize has hidden the views then, and the dialog has no place on the
    // screen for them to stand beside.
    if (HasWindow() && IsWindowVisible() && GetWindowPlacement().showCmd != platform::ui::SW_SHOWMINIMIZED)
        KeepViewsBeside();
}

// Each view gets the current target, or null when there is none. The ticks are set last, after
// KeepView has removed the views that were closed.
void CContactbookDlg::RefreshViews()
{
    const target* t = reception_.Current();
    KeepView(targetInfo_, targetInfoOpen_, [&](targetInfoDisplay& v) { v.Refresh(t, settings_.HeadingSource); });
    KeepView(navOffsets_, navOffsetsOpen_, [&](navOffsetsDisplay& v) { v.Refresh(t); });
    KeepView(measurements_, measurementsOpen_, [&](mensurationDisplay& v) { v.Refresh(t); });
    ShowViewChecks();
}

void CContactbookDlg::ShowViewChecks()
{
    const auto shows = [](const auto& view) { return view && view->HasWindow() && view->IsWindowVisible(); };
    const std::array<std::pair<int, bool>, 3> items{{{ID_VIEW_TARGET_INFORMATION, shows(targetInfo_)},
                                                     {ID_VIEW_MEASUREMENTS, shows(measurements_)},
                                                     {ID_VIEW_NAVIGATION_OFFSETS, shows(navOffsets_)}}};
    // Asked of the menu, not remembered: choosing an item flips its tick
    // before its command runs.
    platform::ui::Menu menu = GetMenu();
    // If Measurements is visible and its item is chosen, the menu clears the tick although the
    // view stays. The state read here then differs from `shown`, and the tick is put back. An item
    // that already agrees is not touched.
    for (const auto& [id, shown] : items)
        if (viewChecksMade_ == false || ((menu.GetMenuState(id) & platform::ui::MF_CHECKED) != 0) != shown)
            menu.CheckMenuItem(id, shown ? platform::ui::MF_CHECKED : platform::ui::MF_UNCHECKED);
    viewChecksMade_ = true;
}

void CContactbookDlg::OnSize(int type, int cx, int cy)
{
    // Hands each view's window, or null, with its open flag to the given function, cast to Dialog
    // so that one function serves all three types.
    auto views = [this](auto&& each) {
        each(static_cast<platform::ui::Dialog*>(measurements_.get()), measurementsOpen_);
        each(static_cast<platform::ui::Dialog*>(targetInfo_.get()), targetInfoOpen_);
        each(static_cast<platform::ui::Dialog*>(navOffsets_.get()), navOffsetsOpen_);
    };
    // The views are hidden but their open flags stay, so a restore brings back just those that
    // were open. Returning here keeps the minimised size out of the layout and of the stored
    // placement.
    if (type == platform::ui::SIZE_MINIMIZED) {
        views([](platform::ui::Dialog* v, bool) {
            if (v && v->HasWindow())
                v->ShowWindow(platform::ui::SW_HIDE);
        });
        return;
    }
    views([](platform::ui::Dialog* v, bool open) {
        // Shown in their normal state: a window manager minimised them with
        // the dialog, and shown minimised they would take it down again.
        if (v && v->HasWindow() && open && !v->IsWindowVisible())
            v->ShowWindow(platform::ui::SW_SHOWNORMAL);
    });
    if (cx < MinimumClientWidth || cy < MinimumClientHeight) {
        // Grow the window so that the client area is at least the minimum.
        const platform::ui::Rect r = GetWindowPlacement().rcNormalPosition;
        // A client area 40 pixels too narrow but high enough gives growX 40 and growY 0. The
        // difference is added to the window's right and bottom edges, so its top left corner
        // stays.
        const int growX = std::max(0, MinimumClientWidth - cx);
        const int growY = std::max(0, MinimumClientHeight - cy);
        // Nothing is laid out for the size that is too small; the size message caused by this move
        // does that.
        MoveWindow({r.left, r.top, r.right + growX, r.bottom + growY});
        return;
    }
    // The layout comes first because PlaceControls reads the areas it sets.
    display_.Layout(cx, cy, false, ControlRowHeight);
    PlaceControls();
    FollowWidth(cx);
    RecordPlacement();
}

// lastWidth_ is negative until the first call, which therefore only records the width. Going from
// 900 to 950 afterwards gives a change of 50 and moves the views, while a change of height alone
// does not.
void CContactbookDlg::FollowWidth(int width)
{
    // The views beside the dialog follow its right edge.
    const int change = lastWidth_ >= 0 ? width - lastWidth_ : 0;
    lastWidth_ = width;
    if (change != 0)
        KeepViewsBeside();
}

void CContactbookDlg::RecordPlacement()
{
    if (!HasWindow())
        return;
    // The normal rectangle, as the restore at the next start applies it (the
    // frame the window manager adds is its own).
    const platform::ui::Rect r = GetWindowPlacement().rcNormalPosition;
    // An empty rectangle is not recorded, so the last usable placement remains the one that is
    // stored.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    placement_.left = r.left;
    placement_.top = r.top;
    placement_.right = r.right;
    placement_.bottom = r.bottom;
    placement_.status = 1;
}

const MainPosition& CContactbookDlg::Placement()
{
    RecordPlacement();  // the window may have moved since its last size change
    return placement_;
}

void CContactbookDlg::PlaceControls()
{
    // The bottom-confirmation label above the strip; remarks, tag, Save and
    // Delete in a row below it.
    const ImageLayout& l = display_.Areas();
    // All controls are placed from the picture areas, in client pixels, so display_.Layout must
    // have run for the present size.
    const int left = l.main.left, y = l.strip.bottom + 8;
    const int width = l.main.right - l.main.left;
    GetDlgItem(IDC_BOTTOM_CONFIRMATION).MoveWindow({left, l.strip.top - 17, left + 200, l.strip.top - 3});
    // The 300 pixels left over hold the label, the gaps and the tag column. For a width of 1000
    // the remarks get 700 and the tag list ends at 70 + 700 + 224 = 994. Below a width of 360 the
    // remarks stay at 60.
    const int remarksWidth = std::max(60, width - 300);
    GetDlgItem(IDC_REMARKS_LABEL).MoveWindow({left, y, left + 60, y + 16});
    GetDlgItem(IDC_REMARKS).MoveWindow({left + 62, y, left + 62 + remarksWidth, y + ControlRowHeight - 8});
    const int x = left + 70 + remarksWidth;
    GetDlgItem(IDC_TAG_LABEL).MoveWindow({x, y + 3, x + 32, y + 19});
    GetDlgItem(IDC_TAG).MoveWindow({x + 34, y, x + 224, y + 24});
    GetDlgItem(IDC_TAG_MISSING).MoveWindow({x + 34, y, x + 224, y + 28});
    GetDlgItem(IDC_SAVE).MoveWindow({x + 34, y + 28, x + 124, y + 52});
    GetDlgItem(IDC_DELETE).MoveWindow({x + 134, y + 28, x + 224, y + 52});
}

void CContactbookDlg::OnPaint(platform::draw::DrawingContext& dc)
{
    using platform::draw::Bitmap;
    using platform::draw::COLORREF;
    using platform::draw::RGB;
    // The colour that stands for \"not drawn\": background pixels of a picture are given it, and
    // TransparentBlt leaves those places of the window as they are.
    constexpr COLORREF Key = RGB(255, 0, 255);
    auto blit = [&](const CodeImage& image, const PixelRect& at) {
        // A picture without size, as before the first target, is skipped before a bitmap of that
        // size is made.
        if (image.width <= 0 || image.height <= 0)
            return;
        Bitmap b(image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            std::uint32_t* row = b.Row32(y);
            for (int x = 0; x < image.width; ++x) {
                const std::uint16_t code = image.At(x, y);
                if (code == CodeImage::Background) {
                    row[x] = platform::draw::ToPixel(Key);
                    continue;
                }
                const Rgb c = image.Colour(code, {0, 0, 0});
                row[x] = platform::draw::ToPixel(RGB(c[0], c[1], c[2]));
            }
        }
        dc.TransparentBlt(at.left, at.top, image.width, image.height, b, 0, 0, Key);
    };
    const ImageLayout& l = display_.Areas();
    // The pictures are drawn first so that the marks and measuring figures that follow lie on top
    // of them.
    blit(display_.Main(), l.main);
    blit(display_.Strip(), l.strip);
    const platform::ui::Rect button = ModeButtonRect();
    // All geometry is worked out by measure_; the steps below draw only those parts of the figure
    // that are present.
    const MeasurementFigure f = measure_.Figure(reception_.Current(), display_.Geometry(), display_.TargetPosition(),
                                                {button.left, button.top, button.right, button.bottom});
    if (f.modeMark) {
        dc.SelectPen(platform::draw::Pen(platform::draw::PS_SOLID, 4, RGB(0, 0, 0)));
        dc.MoveTo(f.modeMark->from.x, f.modeMark->from.y);
        dc.LineTo(f.modeMark->to.x, f.modeMark->to.y);
    }
    // This red pen stays selected for the line, the outline of the hatched rectangle and the
    // target mark.
    dc.SelectPen(platform::draw::Pen(platform::draw::PS_SOLID, 1, RGB(255, 0, 0)));
    if (f.line) {
        dc.MoveTo(f.line->from.x, f.line->from.y);
        dc.LineTo(f.line->to.x, f.line->to.y);
    }
    if (f.hatchedRect) {
        // Transparent mode lets the picture show between the hatch lines. The old brush and mode
        // are put back so that later drawing is not hatched.
        const int bk = dc.SetBkMode(platform::draw::TRANSPARENT);
        const platform::draw::Brush old =
            dc.SelectBrush(platform::draw::Brush::Hatch(platform::draw::HS_BDIAGONAL, RGB(255, 0, 0)));
        dc.Rectangle(f.hatchedRect->left, f.hatchedRect->top, f.hatchedRect->right, f.hatchedRect->bottom);
        dc.SelectBrush(old);
        dc.SetBkMode(bk);
    }
    for (const LineSegment& s : f.targetMark) {
        dc.MoveTo(s.from.x, s.from.y);
        dc.LineTo(s.to.x, s.to.y);
    }
    for (int i = 0; i < l.VisibleThumbnails(); ++i)
        blit(display_.Thumbnail(i), l.slots[static_cast<std::size_t>(i)]);
}

platform::ui::Rect CContactbookDlg::ModeButtonRect()
{
    // The measuring mode is the index into this list, so the order must follow the mode numbers.
    // The clamp keeps a value outside 0 to 3 on the first or last button.
    static constexpr std::array<int, 4> Buttons{IDC_LENGTH, IDC_WIDTH, IDC_AREA, IDC_HEIGHT};
    if (!HasWindow())
        return {};
    return GetDlgItem(Buttons[static_cast<std::size_t>(std::clamp(measure_.Mode(), 0, 3))]).GetWindowRect();
}

void CContactbookDlg::OnMouseMove(unsigned keys, platform::draw::Point p)
{
    // Nothing is repainted here. The next Tick asks measure_ whether there is something new to
    // show, which also keeps fast mouse movement from causing a repaint for each message.
    measure_.MouseMove({p.x, p.y}, (keys & platform::ui::MK_RBUTTON) != 0, reception_.Current(), display_.Geometry());
}

void CContactbookDlg::OnRButtonDown(unsigned, platform::draw::Point p)
{
    measure_.RightButtonDown({p.x, p.y}, reception_.Current(), display_.Geometry());
}

void CContactbookDlg::OnRButtonUp(unsigned, platform::draw::Point p)
{
    measure_.RightButtonUp({p.x, p.y}, reception_.Current(), display_.Geometry());
}

void CContactbookDlg::OnLButtonDown(unsigned, platform::draw::Point p)
{
    measure_.LeftButtonDown({p.x, p.y}, reception_.Current(), display_.Geometry());
}

void CContactbookDlg::OnLButtonUp(unsigned, platform::draw::Point p)
{
    // Of the mouse calls only this one is given the display as well. When it returns true, the
    // remarks and the tag may no longer match the current target and are read back from the
    // reception.
    if (measure_.LeftButtonUp({p.x, p.y}, reception_.Current(), display_.Geometry(), display_))
        SyncControls();
}

void CContactbookDlg::OnBackgroundDoubleClick(bool rightButton, int x, int y)
{
    // A left double click on the strip confirms the bottom there; a right
    // one on the main picture picks the target point again.
    target* t = reception_.Current();
    if (!t)
        return;
    // Both functions judge the clicked point themselves and return false when they changed
    // nothing, so a double click elsewhere causes no redraw.
    const bool changed = rightButton ? RepickTarget(*t, display_.Geometry(), {x, y})
                                     : ConfirmBottom(*t, display_.Geometry(), {x, y});
    if (changed)
        display_.RedrawTarget(*t);
}

void CContactbookDlg::OnMode(int mode)
{
    measure_.SetMode(mode);
    if (HasWindow())
        Invalidate();
}

// Values go from the reception to the fields, never back, so remarks typed but not yet handed over
// by OnRemarks are replaced. The members are updated even without a window.
void CContactbookDlg::SyncControls()
{
    remarks_ = reception_.RemarksText();
    tagIndex_ = reception_.TagIndex();
    if (HasWindow()) {
        UpdateData(false);
        Invalidate();
    }
}

void CContactbookDlg::Repaint()
{
    if (!HasWindow())
        return;
    const target* t = reception_.Current();
    // Height cannot be measured on a sub-bottom target, so its button is disabled for one. With no
    // target it stays enabled.
    GetDlgItem(IDC_HEIGHT).EnableWindow(!t || !IsSubBottom(*t));
    Invalidate();
}

void CContactbookDlg::BringToForeground()
{
    if (HasWindow())
        ShowWindow(platform::ui::SW_SHOW);
}

void CContactbookDlg::Report(const std::string& text, const std::string& caption)
{
    platform::process::MessageBox(text, caption, platform::process::MB_OK | platform::process::MB_ICONERROR);
}

void CContactbookDlg::AfterCommand()
{
    // The markers belong to the target as it was before the command, so they must not stay on the
    // picture.
    measure_.ResetMarkers();
    SyncControls();
}

void CContactbookDlg::OnSave()
{
    // The result is not needed: a save that fails is reported by the reception and leaves its
    // target current, and AfterCommand then shows that target's values again.
    reception_.Save();
    AfterCommand();
}

void CContactbookDlg::OnDelete()
{
    reception_.Delete();
    AfterCommand();
}

void CContactbookDlg::OnOpen()
{
    measure_.ResetMarkers();
    platform::ui::FileDialogRequest request;
    request.title = "Select Any Nerivade Target File";
    request.filters = {{"Nerivade Target File", "*.tgt"}, {"Nerivade Candidate File", "*.cdt"}, {"All Files", "*.*"}};
    request.defaultExtension = "tgt";
    request.initialFolder = settings_.targetPath.empty() ? "." : settings_.targetPath;
    // OFN_NOCHANGEDIR matters here: the profile file is named relative to the working directory,
    // and browsing to another folder must not change where the settings are written at the end.
    request.flags = platform::ui::OFN_HIDEREADONLY | platform::ui::OFN_FILEMUSTEXIST | platform::ui::OFN_PATHMUSTEXIST |
                    platform::ui::OFN_NOCHANGEDIR | platform::ui::OFN_EXPLORER;
    request.owner = this;
    const std::optional<platform::ui::FileDialogResult> chosen = platform::ui::ChooseFile(request);
    if (!chosen || chosen->names.empty() || chosen->names.front().empty())
        return;
    const std::string path = chosen->Path();
    // A path of exactly OpenNameLimit characters is refused as well.
    if (path.size() >= static_cast<std::size_t>(OpenNameLimit))
        return;  // longer than the name the chooser may return
    reception_.Open(path);
    // Needed after a failed open too, because the earlier target is gone by then and its remarks
    // must not stay in the field.
    SyncControls();
}

void CContactbookDlg::OnFileClose()
{
    // With nothing to close, the markers and the fields are left as they are.
    if (!reception_.Current())
        return;
    reception_.Close();
    AfterCommand();
}

void CContactbookDlg::OnZoomIn()
{
    reception_.ZoomIn();
    Invalidate();
}

void CContactbookDlg::OnZoomOut()
{
    reception_.ZoomOut();
    Invalidate();
}

void CContactbookDlg::OnRemarks()
{
    // This reads the tag selection along with the remarks, since the exchange covers both fields,
    // but only the remarks are handed over here.
    UpdateData(true);
    reception_.SetRemarks(remarks_);
    UpdateData(false);
}

void CContactbookDlg::OnTag()
{
    UpdateData(true);
    reception_.SetTag(tagIndex_);
    UpdateData(false);
}

void CContactbookDlg::OnCancel()
{
    // Cancel keeps the dialog open, No ends it without saving, and Yes ends it only if the save
    // has left nothing unsaved. With no unsaved target there is no question.
    if (reception_.HasUnsaved()) {
        // One key must not throw away a target the operator has not saved.
        const int answer = platform::process::MessageBox(
            "The target on screen has not been saved. Save it before Nerivade Contact Book ends?",
            Template.caption, platform::process::MB_YESNOCANCEL | platform::process::MB_ICONQUESTION);
        if (answer == platform::process::IDCANCEL)
            return;
        if (answer == platform::process::IDYES) {
            OnSave();
            // The state is asked again instead of trusting Save's result, which is true as well
            // when the flag file holds the save back.
            if (reception_.HasUnsaved())
                return;  // the save failed and said why: the target stays
        }
    }
    OnExit();
}

void CContactbookDlg::OnExit()
{
    // Recorded while the window still exists: without one RecordPlacement returns early, and the
    // program's shut-down then stores what was noted here.
    RecordPlacement();
    EndDialog(platform::ui::IDOK);
}

void CContactbookDlg::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CContactbookDlg::OnViewMeasurements()
{
    // Only a new window is placed; one shown again stays where it was. The ticks are set in both
    // cases, because choosing the menu item has already flipped its own.
    if (OpenView(*this, measurements_, measurementsOpen_,
                 [&](mensurationDisplay& v) { v.Refresh(reception_.Current()); }))
        PlaceView(MeasurementsView);
    ShowViewChecks();
}

void CContactbookDlg::OnViewTargetInformation()
{
    if (OpenView(*this, targetInfo_, targetInfoOpen_,
                 [&](targetInfoDisplay& v) { v.Refresh(reception_.Current(), settings_.HeadingSource); }))
        PlaceView(TargetInformationView);
    ShowViewChecks();
}

void CContactbookDlg::OnViewNavigationOffsets()
{
    if (OpenView(*this, navOffsets_, navOffsetsOpen_, [&](navOffsetsDisplay& v) { v.Refresh(reception_.Current()); }))
        PlaceView(NavigationOffsetsView);
    ShowViewChecks();
}

// Null stands for a view that is not open or has no window, so callers need only one check. Any
// number other than the first two means Navigation Offsets.
platform::ui::Dialog* CContactbookDlg::View(int which) const
{
    switch (which) {
    case MeasurementsView:
        return measurements_ && measurements_->HasWindow() ? measurements_.get() : nullptr;
    case TargetInformationView:
        return targetInfo_ && targetInfo_->HasWindow() ? targetInfo_.get() : nullptr;
    default:
        return navOffsets_ && navOffsets_->HasWindow() ? navOffsets_.get() : nullptr;
    }
}

bool CContactbookDlg::StillPlaced(int which) const
{
    // `put` is the rectangle PutView read back after its last move. A view that differs from it
    // counts as moved by the operator, and resizing it has the same effect as dragging it.
    const platform::ui::Dialog* v = View(which);
    const std::optional<PlacedView>& p = placed_[static_cast<std::size_t>(which)];
    // Until the window manager has answered the dialog's last move of it, a
    // view stands where the manager has it for now (framing or placing it,
    // or answering an earlier move): not where the operator put it.
    return v != nullptr && p && (v->GetWindowPlacement().rcNormalPosition == p->put || v->MoveUnanswered(p->put.left, p->put.top));
}

void CContactbookDlg::PlaceView(int which)
{
    if (!View(which) || !HasWindow())
        return;
    // Target Information and Measurements stand 50 pixels down, each
    // directly under the other where that one stands there: Measurements
    // under an open Target Information, Target Information under open
    // Measurements at its own height.
    int under = -1;
    if (which != NavigationOffsetsView) {
        const int other = which == MeasurementsView ? TargetInformationView : MeasurementsView;
        // With the dialog's top at 100, Measurements standing at 150 gets Target Information below
        // it. If Measurements stands at 400, Target Information takes the free place at 150. In
        // the other direction any open Target Information will do, wherever it stands.
        if (const platform::ui::Dialog* o = View(other))
            if (which == MeasurementsView || o->GetWindowRect().top == GetWindowRect().top + 50)
                under = other;
    }
    // The rectangle is empty until PutView, called next, fills it in.
    placed_[static_cast<std::size_t>(which)] = PlacedView{under, {}};
    PutView(which);
}

void CContactbookDlg::PutView(int which)
{
    platform::ui::Dialog* v = View(which);
    std::optional<PlacedView>& p = placed_[static_cast<std::size_t>(which)];
    if (!v || !p || !HasWindow())
        return;
    // Beside the dialog: right of its client area by a pixel (and clear of
    // the frame round it); Navigation Offsets down by the client height.
    const platform::ui::Rect outer = GetWindowRect();
    const platform::ui::Rect client = GetClientRect();
    // With the dialog's frame from 100 to 1008 and a client width of 900, x is max(1000, 1008) + 1
    // = 1009. For a top of 50 and a client height of 600, Navigation Offsets goes to 650 and the
    // others to 100.
    platform::draw::Point at{std::max(outer.left + client.right, outer.right) + 1,
                             which == NavigationOffsetsView ? outer.top + client.bottom : outer.top + 50};
    // If the view above has been closed, View returns null and this one moves up to the normal
    // height.
    if (p->under >= 0)
        if (const platform::ui::Dialog* o = View(p->under))
            at.y = o->GetWindowRect().bottom + 1;
    // Wholly on the screen: moved back inside the work area where there is
    // no room beside the dialog.
    const platform::ui::Rect frame = v->GetWindowRect();
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const platform::ui::Rect work = platform::ui::WorkAreaOf(*this);
    if (!work.IsEmpty()) {
        // A view 300 wide meant for x 1800 on a work area ending at 1920 goes to 1620. The left
        // and top limits are applied last, so a view larger than the work area keeps its top left
        // corner visible.
        at.x = std::max(work.left, std::min(at.x, work.right - width));
        at.y = std::max(work.top, std::min(at.y, work.bottom - height));
    }
    // Tick comes here again and again, so a view that already stands right must not be sent
    // another move.
    if (frame.left != at.x || frame.top != at.y)
        MoveFrameTo(*v, at);
    // Read back from the window because StillPlaced compares this same client rectangle, whereas
    // `at` is the corner of the frame.
    p->put = v->GetWindowPlacement().rcNormalPosition;
}

void CContactbookDlg::KeepViewsBeside()
{
    // A view still where the dialog put it (the operator has not moved it),
    // or not yet shown there by the window manager, stays beside the dialog
    // as it moves or changes its width, and as a window manager frames it;
    // one the operator moved stays where he put it. A view stacked under
    // another comes after it.
    for (int which = 0; which < ViewCount; ++which)
        if (!StillPlaced(which))
            placed_[static_cast<std::size_t>(which)].reset();
    // The views that were moved by hand have been dropped above and follow no more until they are
    // opened anew. Of the rest, those standing on their own go first, since PutView takes a
    // stacked view's height from the other's new position.
    for (const bool stacked : {false, true})
        for (int which = 0; which < ViewCount; ++which)
            if (const auto& p = placed_[static_cast<std::size_t>(which)]; p && (p->under >= 0) == stacked)
                PutView(which);
}

void CContactbookDlg::OnMove(int, int)
{
    // A hidden dialog does not pull its views along, but its position is recorded all the same.
    if (IsWindowVisible())
        KeepViewsBeside();
    RecordPlacement();
}

void CContactbookDlg::OnConfigureTargetSettings()
{
    CSetupDialog dialog(settings_, this);
    dialog.DoModal();
}

void CContactbookDlg::OnConfigureAsciiLogging()
{
    ASCIILoggingConfiguration dialog(settings_, this);
    dialog.DoModal();
    // The columns may have changed: the next record of each log starts with
    // a header line.
    outputs_.StartNewLogs();
}

void CContactbookDlg::OnConfigureNavigationOverrides()
{
    NavigationOverrides dialog(settings_, this);
    // Only OK can have changed the overrides; after Cancel the picture still agrees with the
    // settings and is not redrawn.
    if (dialog.DoModal() == platform::ui::IDOK)
        if (target* t = reception_.Current())
            display_.RedrawTarget(*t);  // the heading moves the target position
}

} // namespace contactbook
