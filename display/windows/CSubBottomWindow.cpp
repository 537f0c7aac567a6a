/*
 * Runs the display window: it owns the document, the splitter frame with the views and the sheet
 * of control pages, and a 100 ms timer drives them all. OnCreate builds them in that order,
 * because the frame and the pages are handed a reference to the document. A tick moves finished
 * lines from the queue into the document unless a drain is already under way; every second tick
 * refreshes the pages and every tenth sends the depth, altitude and heading outputs. The system
 * type decides which page slots are filled, and later passes find a page by trying the slots of a
 * group in order.
 */
#include "display/windows/CSubBottomWindow.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <vector>

#include "core/MessageQueue.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSplitterFrame.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayControlPage.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/PropertySheet.h"

namespace nerivade {

using platform::draw::Rect;

// Counts the ticks now inside Tick. It is static, so a drain in one window also holds off the
// drain of another.
int CSubBottomWindow::drainGuard_ = 0;
int CSubBottomWindow::exceptionCount_ = 0;
// What this holds depends on the transmit page in use: the last seen version of table 0 for slots
// 3, 10 and 13, of table 1 for the other slots that PulseTableStep handles.
int CSubBottomWindow::pulseVersion1_ = 0;
int CSubBottomWindow::pulseVersion2_ = 0;

namespace {

constexpr unsigned kTimerId = 3;
constexpr int IC = -1;   // the image capture page of the type
constexpr int D = CSubBottomWindow::kDisk;
constexpr int S = CSubBottomWindow::kStatus;

bool In(int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); }
bool Range(int t, int a, int b) { return t >= a && t <= b; }

// The pages of a system type in sheet order.
std::vector<int> PagesOf(int t) {
    // IC is only a placeholder here; CreatePages swaps it for the real slot through
    // ImageCapturePageOf. Type 4, for example, gets 1, 16, 24, D, 34, 29, IC, 38, S, 14, while
    // type 20 starts with 6 and ends at S.
    const std::vector<int> type0{16, 24, D, 34, 29, IC, 38, S, 14};
    const std::vector<int> jorv{16, 24, D, 34, 29, IC, 38, S};
    auto with = [](int first, const std::vector<int>& rest) {
        std::vector<int> v{first};
        v.insert(v.end(), rest.begin(), rest.end());
        return v;
    };
    if (t == 0) return type0;
    if (In(t, {4, 14, 15})) return with(1, type0);
    if (t == 13) return with(7, type0);
    if (In(t, {1, 10})) return {2, 17, 25, D, 32, 37, IC, 30, S};
    if (t == 12) return {4, 17, 25, D, 32, 37, IC, 30, S};
    if (t == 16) return {4, 17, 24, D, 32, 37, IC, 29, S};
    if (t == 30) return {11, 17, 25, D, 32, 37, IC, 30, S};
    if (t == 18) return {5, 23, 25, D, 33, 37, IC, 30, S};
    if (In(t, {20, 28, 32}) || Range(t, 37, 40)) return with(6, jorv);
    if (In(t, {22, 26, 34, 47})) return with(8, jorv);
    if (In(t, {27, 33})) return {9, 17, 25, D, 30, IC, S};
    if (Range(t, 41, 46) || Range(t, 50, 53)) return {12, 16, 24, D, 32, 29, IC, S};
    if (t == 5) return {3, 19, 26, D, 35, 31, IC, 40, S};
    if (In(t, {17, 19})) return {10, 22, D, IC, 40};
    if (In(t, {48, 49})) return {13, 20, 27, D, 36, 31, 28, 40, S};
    if (t == 29) return {S, 15};
    // An unlisted type gets no pages in the sheet, so CreatePages never creates the sheet's
    // window.
    return {};
}

// The image capture page of a type: slot and capture channel, or slot 0.
std::pair<int, int> ImageCapturePageOf(int t) {
    if (In(t, {0, 4, 13, 14, 15, 20, 22, 26, 28, 32, 34}) || Range(t, 37, 47) || Range(t, 50, 53))
        return {CSubBottomWindow::kImageCaptureDual, 0};
    if (In(t, {1, 10, 12, 16, 18, 27, 30, 33})) return {CSubBottomWindow::kImageCaptureSingle, 1};
    if (In(t, {5, 17, 19})) return {CSubBottomWindow::kImageCaptureSingle, 0};
    return {0, 0};
}

// Refresh groups: the first slot holding a page decides the group.
enum class Action { Refresh, Transmit, Disk, Status };
// Slots are tried from left to right and the search stops at the first page found, so at most one
// page per group is served in a pass. A new page slot must be entered in a group here, or
// RefreshPages passes it over.
struct Group {
    std::vector<int> slots;
    Action action;
};
const std::vector<Group>& RefreshGroups() {
    static const std::vector<Group> groups{
        {{14, 15}, Action::Refresh},
        {{1, 2, 3, 13, 4, 11, 6, 7, 10, 5, 8, 9, 12}, Action::Transmit},
        {{37, 38, 39, 40}, Action::Refresh},
        {{16, 17, 18, 19, 20, 21, 22, 23}, Action::Refresh},
        {{24, 25, 26, 27}, Action::Refresh},
        {{D}, Action::Disk},
        {{28}, Action::Refresh},
        {{29, 30, 31}, Action::Refresh},
        {{35, 32, 34, 33, 36}, Action::Refresh},
        {{S}, Action::Status},
        {{CSubBottomWindow::kImageCaptureDual}, Action::Refresh},
        {{CSubBottomWindow::kImageCaptureSingle}, Action::Refresh},
    };
    return groups;
}

} // namespace

CSubBottomWindow::CSubBottomWindow(DisplayWindowHost& host) : host_(host) {}

CSubBottomWindow::~CSubBottomWindow() {
    if (HasWindow()) KillTimer(kTimerId);
    // Views first (they refer to the document), then the sheet and the pages
    // (the transmit and receive pages leave the document's page slots), then
    // the document.
    frame_.reset();
    sheet_.reset();
    for (auto& p : pages_) p.reset();
    document_.reset();
}

// Slots count from 1 and index the array directly. Slot 0 or one above kPageSlots gives null, as
// does a slot whose page was not built for this type, so callers must test the result.
DisplayControlPage* CSubBottomWindow::Page(int slot) const {
    return slot >= 1 && slot <= kPageSlots ? pages_[static_cast<std::size_t>(slot)].get() : nullptr;
}

bool CSubBottomWindow::Create(platform::ui::FrameWindow* mainFrame) {
    mainFrame_ = mainFrame;
    if (mainFrame == nullptr) {
        platform::process::MessageBoxThenExit("Frame Creation Error", "System Error", platform::process::MB_ICONERROR, -3);
        return false;
    }
    if (!View::Create(mainFrame->ClientParent())) return false;
    mainFrame->SetClient(this);
    SetWindowText("Nerivade");
    ShowWindow(platform::ui::SW_SHOW);
    return true;
}

int CSubBottomWindow::OnCreate() {
    // The document exists before the views, which register with it as they are created.
    document_ = std::make_unique<CSubBottomData>(host_);
    frame_ = std::make_unique<CSplitterFrame>(host_);
    frame_->Create(Widget(), *document_);  // a type without views leaves the frame empty
    CreatePages();
    // The timer starts last, so that the first tick finds the document, the frame and the pages in
    // place.
    SetTimer(kTimerId, 100);
    return 0;
}

void CSubBottomWindow::CreatePages() {
    const int t = host_.App().SystemType.load();
    const std::vector<int> order = PagesOf(t);
    sheet_ = std::make_unique<platform::ui::PropertySheet>("", this);
    // Builds a page once and returns the existing one on later calls. The Disk and Status pages
    // made ahead of the loop are therefore reused when the loop reaches their slots, and they
    // exist even for a type whose list leaves them out.
    auto build = [&](int slot, int channel) -> DisplayControlPage* {
        auto& p = pages_[static_cast<std::size_t>(slot)];
        if (!p) {
            try {
                p.reset(host_.CreatePage(slot, channel, *this, *document_));
            } catch (const std::exception&) {
                // A page that cannot be built leaves the program without its controls.
                platform::process::MessageBoxThenExit("Property Page Creation Error", "System Error",
                                                      platform::process::MB_ICONERROR, -2);
            }
        }
        return p.get();
    };
    // The Disk page exists for every type, the Status page for all but 17 and 19.
    build(D, 0);
    if (!In(t, {17, 19})) build(S, 0);
    int added = 0;
    for (int slot : order) {
        int channel = 0;
        if (slot == IC) {
            // Both values land in loop-local copies, so the page order itself stays as it was.
            // Slot 0 means the type has no image capture page, and the entry is skipped.
            std::tie(slot, channel) = ImageCapturePageOf(t);
            if (slot == 0) continue;
        }
        if (t == 29 && slot == D) continue;
        if (DisplayControlPage* page = build(slot, channel)) {
            sheet_->AddPage(page);
            ++added;
        }
    }
    if (added > 0 && sheet_->CreateChild(this, 0, 0)) {
        // The height is taken once, at creation, and OnSize keeps that much free below the views
        // from then on. An empty rectangle stands for no sheet.
        sheetRect_ = sheet_->GetWindowRect();
    } else {
        sheetRect_ = Rect{};
    }
}

// Only the value 1 shows the sheet; any other value hides it. The division between views and sheet
// is not worked out here but in OnSize, which reads pagesShown_.
void CSubBottomWindow::ShowControlPages(std::uint8_t show) {
    pagesShown_ = show;
    if (sheet_ && sheet_->HasWindow()) sheet_->ShowWindow(show == 1 ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
}

void CSubBottomWindow::Resize(int type, int width, int height) { OnSize(type, width, height); }

void CSubBottomWindow::OnSize(int type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    // With no area to divide, as when the window is minimised, the last placement of the frame and
    // the sheet is kept.
    if (cx < 1 || cy < 1) return;
    const bool sheet = sheet_ && sheet_->HasWindow();
    if (pagesShown_ == 1 && sheet) {
        const int band = sheetRect_.Height();
        const int sheetHeight = sheet_->GetClientRect().Height();
        // With a band and a sheet height of 300, a client height of 900 gives the views 0 to 600
        // and the sheet 600 to 900. At a height of 200 the views get nothing and the sheet starts
        // at 0, running past the lower edge, because neither value may go negative.
        if (frame_) frame_->Place(Rect{0, 0, cx, cy > band ? cy - band : 0});
        const int y = cy < sheetHeight ? 0 : cy - sheetHeight;
        sheet_->MoveWindow(Rect{0, y, cx, y + sheetHeight});
    } else if (frame_) {
        frame_->Place(Rect{0, 0, cx, cy});
    }
    Invalidate(true);
}

void CSubBottomWindow::OnDraw(platform::draw::DrawingContext& dc) {
    const Rect r = GetClientRect();
    dc.FillSolidRect(r, platform::draw::RGB(255, 255, 255));
}

void CSubBottomWindow::UpdateSideScanLayout() {
    ApplicationState& app = host_.App();
    // The selection is stored before the relayout, so that the frame is laid out with the new mask
    // already in place.
    app.channelSelection1 = app.SideScanOnMask.load();
    if (frame_) frame_->Relayout();
}

void CSubBottomWindow::UpdateSubBottomLayout() {
    ApplicationState& app = host_.App();
    app.selectedTraceChannel = app.channelSelection2;
    if (frame_) frame_->Relayout();
}

// The document reads the settings first, then the pages follow. Each chain loads only the first
// page it finds, and groups without a page are passed over. The image capture pages and the Status
// page have their own load calls.
void CSubBottomWindow::ReloadSettings() {
    if (document_) document_->LoadSettings();
    auto first = [this](std::initializer_list<int> chain) -> DisplayControlPage* {
        for (int slot : chain)
            if (DisplayControlPage* p = Page(slot)) return p;
        return nullptr;
    };
    auto load = [](DisplayControlPage* p) {
        if (p != nullptr) p->LoadFromSettings();
    };
    load(first({1, 2, 3, 13, 4, 11, 6, 7, 10, 5, 8, 9, 12}));
    load(first({16, 17, 18, 19, 20, 21, 22, 23}));
    load(first({37, 38, 39, 40}));
    if (auto* p = Page(kImageCaptureSingle)) p->LoadValues();
    if (auto* p = Page(kImageCaptureDual)) p->LoadValues();
    load(first({24, 25, 26, 27}));
    load(Page(D));
    load(Page(28));
    load(first({29, 30, 31}));
    load(first({35, 32, 34, 36}));
    if (auto* p = Page(S)) p->UpdateStatusTexts();
}

void CSubBottomWindow::SaveDisplaySettings() {
    if (document_) document_->SaveSettings();
}

void CSubBottomWindow::OnTimer(unsigned id) {
    if (id == kTimerId) Tick();
}

void CSubBottomWindow::Tick() {
    // Runs through 0 to 9. Even values refresh the pages, about every 200 ms, and 0 sends the
    // outputs, about once a second.
    tickCounter_ = tickCounter_ + 1 == 10 ? 0 : tickCounter_ + 1;
    // If a view or a message box runs a message loop during the drain, the timer can call Tick
    // again. That inner tick skips the drain, so lines are not taken in while another is half
    // processed, but it still does the rest.
    const bool busy = drainGuard_ != 0;
    ++drainGuard_;
    if (!busy) {
        try {
            Drain();
        } catch (...) {
            // The count is never reset, so after ten boxes further exceptions are swallowed
            // silently. Catching everything here also guarantees that the guard below is lowered
            // again.
            if (exceptionCount_++ < 10)
                platform::process::MessageBox("Windows Exception In On Timer Nerivade Displays", "Timer Exception",
                                              platform::process::MB_ICONERROR);
        }
    }
    --drainGuard_;
    if (tickCounter_ % 2 == 0) {
        RefreshPages();
        if (mainFrame_ != nullptr) host_.PeriodicUpdate();
    }
    if (tickCounter_ == 0) SendNmea();
    host_.SonarUpdate();
    if (document_) document_->RefreshViews();
}

void CSubBottomWindow::Drain() {
    MessageQueue* queue = host_.Store().LineQueue();
    if (document_) document_->BeginLines();
    // The limit keeps a backlog from holding the user-interface thread: 250 waiting entries take
    // three ticks, 100, 100 and 50. Entries without a line count towards it too.
    for (int taken = 0; taken < 100 && queue != nullptr; ++taken) {
        MessageQueueEntry* e = MessageQueuePeek(queue);
        if (e == nullptr) break;
        auto* line = static_cast<DisplayMessage*>(e->data);
        // Source and line are copied out before the pop, since the entry must not be used after
        // it.
        const bool ours = e->source == 0;
        // The entry is completed before the line is handed on, so that a
        // failure in the views never leaves a freed line in the queue.
        MessageQueuePop(queue, 0);
        if (line == nullptr) continue;
        if (ours && document_) {
            document_->AddDisplayMessage(line);
        } else {
            delete line;  // nobody else would free it
        }
    }
    // Closes the batch opened above, and runs even when the queue was empty or absent.
    if (document_) document_->AddDisplayMessage(nullptr);
}

void CSubBottomWindow::RefreshPages() {
    for (const Group& g : RefreshGroups()) {
        DisplayControlPage* page = nullptr;
        int slot = 0;
        for (int s : g.slots) {
            if ((page = Page(s)) != nullptr) {
                slot = s;
                break;
            }
        }
        if (page == nullptr) continue;
        // Hidden pages cost nothing, except the Disk page, which has its own hidden refresh. A
        // hidden transmit page also leaves the stored pulse versions alone, so a table change made
        // meanwhile is still noticed once the page is shown.
        const bool visible = page->HasWindow() && page->IsWindowVisible();
        switch (g.action) {
        case Action::Disk:
            if (visible) page->RefreshIfChanged();
            else page->RefreshWhileHidden();
            break;
        case Action::Status:
            if (visible) page->RepaintIfChanged();
            break;
        case Action::Transmit:
            if (visible) {
                page->RefreshIfChanged();
                PulseTableStep(slot, *page);
            }
            break;
        case Action::Refresh:
            if (visible) page->RefreshIfChanged();
            break;
        }
    }
}

// Compares the table versions with those last seen and refills the list only on a change. For slot
// 1, stored versions 3 and 5 against current 3 and 6 store both and refill once. Slots 2, 6 to 9
// and 12 only record the versions.
void CSubBottomWindow::PulseTableStep(int slot, DisplayControlPage& page) {
    const int v0 = host_.PulseTableVersion(0), v1 = host_.PulseTableVersion(1), v2 = host_.PulseTableVersion(2);
    switch (slot) {
    case 1:
        if (v1 != pulseVersion1_ || v2 != pulseVersion2_) {
            pulseVersion1_ = v1;
            pulseVersion2_ = v2;
            page.FillPulseList();
        }
        break;
    case 3:
    case 13:
    case 10:
        if (v0 != pulseVersion1_) {
            pulseVersion1_ = v0;
            page.FillPulseList();
        }
        break;
    case 4:
        if (v1 != pulseVersion1_) {
            pulseVersion1_ = v1;
            page.FillPulseList();
        }
        break;
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
        if (v1 != pulseVersion1_) pulseVersion1_ = v1;
        break;
    case 12:
        if (v1 != pulseVersion1_ || v2 != pulseVersion2_) {
            pulseVersion1_ = v1;
            pulseVersion2_ = v2;
        }
        break;
    default:
        break;
    }
}

void CSubBottomWindow::SendNmea() {
    if (!document_) return;
    GeneralSettings& g = host_.General();
    // A receiver takes whatever it is sent as a reading (a heading of 0.00 as
    // due north): only values the last, recent line holds go out.
    const CSubBottomData& d = *document_;
    // The age is an unsigned difference, so it survives the tick counter wrapping: a line stamped
    // 0xFFFFFF00 and checked at 0x100 is 512 ms old and still goes out.
    if (!d.Fresh(platform::clock::TickCount())) return;
    if (g.depthOutput != 0 && d.depthValid) host_.SendDepth(d.depth);
    if (g.depthOutput2 != 0 && d.depthValid) host_.SendDepth2(d.depth);
    // Altitude is kept in millimetres and heading in hundredths of a degree, so 12500 goes out as
    // 12.5 and 9050 as 90.5. Depth is already in metres.
    if (g.altitudeOutput != 0 && d.altitudeValid) host_.SendAltitude(d.altitude / 1000.0);
    if (g.headingOutput != 0 && d.headingValid) host_.SendHeading(d.heading / 100.0);
}

} // namespace nerivade
