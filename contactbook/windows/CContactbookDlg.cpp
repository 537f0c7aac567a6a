#include "contactbook/windows/CContactbookDlg.h"

#include "contactbook/TargetLinks.h"
#include "contactbook/windows/CAboutDlg.h"
#include "contactbook/windows/mensurationDisplay.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FrameResources.h"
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
constexpr int FirstPicture = 4000;  // four per button: up, down, focus, disabled
constexpr int PictureSize = 24;

} // namespace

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
        Label("Remarks:", 440, 30, 60, 9),
        Edit(IDC_REMARKS, 440, 42, 190, 120, Style::MultiLine | Style::WantReturn | Style::AutoVScroll),
        Label(IDC_TAG_LABEL, "Tag:", 440, 170, 30, 9),
        DropList(IDC_TAG, 470, 168, 160, 100),
        PushButton(IDC_SAVE, "Save", 440, 190, 60, 14),
        PushButton(IDC_DELETE, "Delete", 510, 190, 60, 14),
    }};

CContactbookDlg::CContactbookDlg(ContactbookSettings& settings, platform::ui::Window* parent)
    : Dialog(Template, parent), settings_(settings), reception_(settings, *this, writer_)
{
    On(platform::ui::BN_CLICKED, IDC_SAVE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, ID_FILE_SAVE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, IDC_SAVE_PICTURE, &CContactbookDlg::OnSave);
    On(platform::ui::BN_CLICKED, IDC_DELETE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, ID_FILE_DELETE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, IDC_DELETE_PICTURE, &CContactbookDlg::OnDelete);
    On(platform::ui::BN_CLICKED, ID_FILE_OPEN, &CContactbookDlg::OnOpen);
    On(platform::ui::BN_CLICKED, IDC_OPEN_PICTURE, &CContactbookDlg::OnOpen);
    On(platform::ui::BN_CLICKED, ID_FILE_CLOSE, &CContactbookDlg::OnClose);
    On(platform::ui::BN_CLICKED, IDC_ZOOM_IN, &CContactbookDlg::OnZoomIn);
    On(platform::ui::BN_CLICKED, IDC_ZOOM_OUT, &CContactbookDlg::OnZoomOut);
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
    if (measurements_ && measurements_->HasWindow())
        measurements_->DestroyWindow();
    measurements_.reset();
    if (HasWindow())
        DestroyWindow();
}

void CContactbookDlg::RegisterPictures()
{
    // Plain coloured faces: each button a hue of its own, darker when pressed,
    // framed when it has the focus, grey when disabled.
    for (std::size_t b = 0; b < PictureButtons.size(); ++b) {
        const std::uint32_t hue = 0xFF000000u | (static_cast<std::uint32_t>(40 + 24 * b) << 16) |
                                  (static_cast<std::uint32_t>(200 - 18 * b) << 8) | 0x60u;
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<std::uint32_t> pixels(PictureSize * PictureSize);
            for (int y = 0; y < PictureSize; ++y)
                for (int x = 0; x < PictureSize; ++x) {
                    const bool edge = x == 0 || y == 0 || x == PictureSize - 1 || y == PictureSize - 1;
                    std::uint32_t c = hue;
                    if (kind == 1)
                        c = 0xFF000000u | ((hue >> 1) & 0x7F7F7Fu);
                    else if (kind == 3)
                        c = 0xFFA0A0A0u;
                    if (edge)
                        c = kind == 2 ? 0xFF000000u : 0xFF606060u;
                    pixels[static_cast<std::size_t>(y * PictureSize + x)] = c;
                }
            platform::ui::SetImage(FirstPicture + 4 * static_cast<int>(b) + kind, PictureSize, PictureSize, pixels);
        }
    }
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
            Popup("&View", {Item(ID_VIEW_MEASUREMENTS, "&Measurements")}),
        });
    }
    SetMenu(IDR_MAIN_MENU);
    platform::ui::AppendSystemMenuSeparator(*this);
    platform::ui::AppendSystemMenuItem(*this, IDM_ABOUTBOX, "&About contactbook...");
    tags_.Load();
    tagBox_.Fill(*this, IDC_TAG, IDC_TAG_LABEL, tags_);
    if (!platform::ui::HasImage(FirstPicture))
        RegisterPictures();
    for (std::size_t b = 0; b < PictureButtons.size(); ++b) {
        const int first = FirstPicture + 4 * static_cast<int>(b);
        pictures_[b].AutoLoad(*this, PictureButtons[b], first, first + 1, first + 2, first + 3);
    }
    TargetLinks::Instance().SetInbound(reception_.Inbound());
    SetTimer(ReceptionTimer, ReceptionPeriodMs);
    return true;
}

void CContactbookDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    dx.Text(IDC_REMARKS, remarks_);
    if (GetComboBox(IDC_TAG).GetCount() > 0)
        dx.ComboIndex(IDC_TAG, tagIndex_);
}

void CContactbookDlg::OnTimer(unsigned)
{
    Tick();
}

void CContactbookDlg::Tick()
{
    if (reception_.Tick()) {
        remarks_ = reception_.RemarksText();
        if (HasWindow())
            UpdateData(false);
    }
    RefreshViews();
}

void CContactbookDlg::RefreshViews()
{
    if (!measurements_)
        return;
    if (!measurementsOpen_) {
        if (measurements_->HasWindow())
            measurements_->DestroyWindow();
        measurements_.reset();
        return;
    }
    if (measurements_->IsWindowVisible())
        measurements_->Refresh(reception_.Current());
}

void CContactbookDlg::OnSize(int type, int cx, int cy)
{
    if (type == platform::ui::SIZE_MINIMIZED) {
        if (measurements_ && measurements_->HasWindow())
            measurements_->ShowWindow(platform::ui::SW_HIDE);
        return;
    }
    if (measurements_ && measurements_->HasWindow() && measurementsOpen_ && !measurements_->IsWindowVisible())
        measurements_->ShowWindow(platform::ui::SW_SHOW);
    if (cx < MinimumClientWidth || cy < MinimumClientHeight) {
        // Grow the window so that the client area is at least the minimum.
        const platform::ui::Rect outer = GetWindowRect();
        const int growX = std::max(0, MinimumClientWidth - cx);
        const int growY = std::max(0, MinimumClientHeight - cy);
        MoveWindow({outer.left, outer.top, outer.right + growX, outer.bottom + growY});
    }
}

void CContactbookDlg::RedrawTarget(target&)
{
    if (HasWindow())
        Invalidate();
}

void CContactbookDlg::ClearImageAreas()
{
    remarks_.clear();
    if (HasWindow())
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
    remarks_ = reception_.RemarksText();
    tagIndex_ = reception_.TagIndex();
    if (HasWindow()) {
        UpdateData(false);
        Invalidate();
    }
}

void CContactbookDlg::OnSave()
{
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
    platform::ui::FileDialogRequest request;
    request.title = "Select Any Nerivade Target File";
    request.filters = {{"Nerivade Target File", "*.tgt"}, {"Nerivade Candidate File", "*.cdt"}, {"All Files", "*.*"}};
    request.defaultExtension = "tgt";
    request.initialFolder = settings_.targetPath.empty() ? "." : settings_.targetPath;
    request.flags = platform::ui::OFN_HIDEREADONLY | platform::ui::OFN_FILEMUSTEXIST | platform::ui::OFN_PATHMUSTEXIST |
                    platform::ui::OFN_NOCHANGEDIR | platform::ui::OFN_EXPLORER;
    request.owner = this;
    const std::optional<platform::ui::FileDialogResult> chosen = platform::ui::ChooseFile(request);
    if (!chosen || chosen->names.empty() || chosen->names.front().empty())
        return;
    const std::string path = chosen->Path();
    if (path.size() >= static_cast<std::size_t>(OpenNameLimit))
        return;  // longer than the name the chooser may return
    reception_.Open(path);
    remarks_ = reception_.RemarksText();
    tagIndex_ = reception_.TagIndex();
    if (HasWindow()) {
        UpdateData(false);
        Invalidate();
    }
}

void CContactbookDlg::OnClose()
{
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

void CContactbookDlg::OnExit()
{
    EndDialog(platform::ui::IDOK);
}

void CContactbookDlg::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CContactbookDlg::OnViewMeasurements()
{
    if (measurements_ && measurements_->HasWindow()) {
        measurements_->ShowWindow(platform::ui::SW_SHOW);
        return;
    }
    measurementsOpen_ = true;
    measurements_ = std::make_unique<mensurationDisplay>(measurementsOpen_, this);
    measurements_->Create(this);
    measurements_->Refresh(reception_.Current());
    measurements_->ShowWindow(platform::ui::SW_SHOW);
    // Beside the main dialog: right by its client width and a pixel, down by 50.
    const platform::ui::Rect main = GetWindowRect();
    const platform::ui::Rect client = GetClientRect();
    const platform::ui::Rect own = measurements_->GetWindowRect();
    const int left = main.left + client.right + 1;
    const int top = main.top + 50;
    measurements_->MoveWindow({left, top, left + (own.right - own.left), top + (own.bottom - own.top)});
}

} // namespace contactbook
