/*
 * Drives the wizard as a step machine over the shared SetupState. Next or a page's result changes
 * currentStep; Sequence compares it with lastHandledStep and, when they differ, shows a text or
 * opens a page. A page's end travels from its button handler through the OnClosed callback and a
 * posted message to PageClosed, which destroys the page's window and asks AfterPage for the next
 * step. The page objects are members and live as long as the frame; only their windows come and
 * go.
 */
#include "setup/windows/CNerivadeSetupDlg.h"

#include "setup/SetupSequence.h"
#include "setup/windows/CAboutDlg.h"

#include "platform/ui/SystemMenu.h"

#include <cstdint>
#include <utility>

namespace setup {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;

namespace {
// Windows uses the low four bits of a system menu command itself, so 16 to 31 all mean the one
// item added with id 16.
constexpr int kAboutFirst = 16;
constexpr int kAboutLast = 31;
}  // namespace

const ui::DialogTemplate CNerivadeSetupDlg::Template{
    102, "Nerivade Setup", 320, 200, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_CENTER | ui::DS_MINIMIZEBOX, {
        Label(IDC_TEXT, "", 20, 12, 280, 160),
        PushButton(IDC_NEXT, "Next >", 205, 178, 50, 14),
        PushButton(ui::IDCANCEL, "Cancel", 263, 178, 50, 14),
    }};

CNerivadeSetupDlg::CNerivadeSetupDlg(SetupState& state, ui::Window* parent)
    : Dialog(Template, parent), state_(state), dataFolder_(state, this), targetFolder_(state, this),
      navigation_(state, this), singleNavigation_(state, this), auxiliary_(state, this), multiplexer_(state, this)
{
    On(ui::BN_CLICKED, IDC_NEXT, [this] { OnNext(); });
    OnRange(ui::BN_CLICKED, kAboutFirst, kAboutLast, [this](ui::Notification&) {
        CAboutDlg about(this);
        about.DoModal();
    });
    // A page ends inside its own button's handler: it is taken down later.
    for (SetupPage* page : {static_cast<SetupPage*>(&dataFolder_), static_cast<SetupPage*>(&targetFolder_),
                            static_cast<SetupPage*>(&navigation_), static_cast<SetupPage*>(&singleNavigation_),
                            static_cast<SetupPage*>(&auxiliary_), static_cast<SetupPage*>(&multiplexer_)}) {
        page->OnClosed([this](int closedWith) { PostMessage(kPageClosed, static_cast<std::uintptr_t>(closedWith)); });
    }
    // The message carries just IDOK or IDCANCEL; the page's result waits in state_.pageResult.
    OnMessage(kPageClosed, [this](std::uintptr_t closedWith, std::intptr_t) {
        PageClosed(static_cast<int>(closedWith));
        return std::intptr_t{0};
    });
}

bool CNerivadeSetupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    ui::AppendSystemMenuSeparator(*this);
    ui::AppendSystemMenuItem(*this, kAboutFirst, "&About NerivadeSetup...");
    ShowText(WelcomeText(state_.displayName));
    SetTimer(kSequencerTimer, kSequencerPeriodMs);
    return true;
}

void CNerivadeSetupDlg::ShowText(const std::string& text) { SetDlgItemText(IDC_TEXT, text); }

// Away from the summary this only sets the new step; the timer's next tick, at most about 100 ms
// later, acts on it.
void CNerivadeSetupDlg::OnNext()
{
    if (state_.currentStep == kStepSummary) {
        EndDialog(ui::IDOK);
        return;
    }
    state_.currentStep = FrameNextStep(state_.systemType);
}

void CNerivadeSetupDlg::OnCancel()
{
    // Cancelling a page does not end the frame here: the page reports its close, and AfterPage
    // chooses the step that follows.
    if (open_ != nullptr) {
        open_->Cancel();
        return;
    }
    Dialog::OnCancel();
}

void CNerivadeSetupDlg::OnTimer(unsigned id)
{
    if (id == kSequencerTimer) Sequence();
}

SetupPage* CNerivadeSetupDlg::PageFor(int step)
{
    switch (PageForStep(step, state_.systemType)) {
    case WizardPage::DataFolder: return &dataFolder_;
    case WizardPage::TargetFolder: return &targetFolder_;
    case WizardPage::Navigation: return &navigation_;
    case WizardPage::SingleNavigation: return &singleNavigation_;
    case WizardPage::Auxiliary: return &auxiliary_;
    case WizardPage::Multiplexer: return &multiplexer_;
    case WizardPage::None: break;
    }
    return nullptr;
}

void CNerivadeSetupDlg::ShowFrameControls(bool shown)
{
    for (int id : {IDC_TEXT, IDC_NEXT, static_cast<int>(ui::IDCANCEL)}) {
        GetDlgItem(id).ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    }
    // Hiding the frame's controls takes the caption from open_, so open_ must be set before a call
    // with false.
    SetWindowText(shown ? Template.caption : open_->Template().caption);
    if (shown) GotoDlgCtrl(IDC_NEXT);
}

void CNerivadeSetupDlg::OpenPageOf(int step)
{
    SetupPage* page = PageFor(step);
    if (page == nullptr) return;
    // Cleared so that the result of the page before cannot be taken for this one's. If the window
    // cannot be created, PageClosed runs with this empty result and IDCANCEL.
    state_.pageResult = kResultNone;
    open_ = page;
    openStep_ = step;
    ShowFrameControls(false);
    if (!page->CreateInside(*this)) PageClosed(ui::IDCANCEL);
}

void CNerivadeSetupDlg::PageClosed(int closedWith)
{
    // A second close message finds no open page and is dropped. open_ is emptied before the window
    // is destroyed, so code running during the destruction already sees no page.
    if (open_ == nullptr) return;
    std::exchange(open_, nullptr)->DestroyWindow();
    const StepMove move = AfterPage(openStep_, state_.pageResult, closedWith == ui::IDOK, state_.systemType);
    state_.currentStep = move.step;
    if (move.shown) ShowFrameControls(true);
    // The new step at once: neither an empty frame nor an old text until the
    // next tick, and a Next pressed before that tick cannot find its step
    // taken for handled already.
    Sequence();
}

void CNerivadeSetupDlg::Sequence()
{
    const int step = state_.currentStep;
    if (step == state_.lastHandledStep) return;
    // Marked before acting, because OpenPageOf can come back here through PageClosed when a page
    // fails to open. Marking afterwards would overwrite the step that the inner call has handled.
    state_.lastHandledStep = step;
    switch (step) {
    case kStepWelcome:
        ShowText(WelcomeText(state_.displayName));
        return;
    case kStepFirstPage:
        // Only moves on; the following call finds the changed step and opens its page.
        state_.currentStep = kStepDataFolder;
        return;
    case kStepSummary:
        SetDlgItemText(IDC_NEXT, "Finish");
        ShowText(SummaryText(state_.displayName));
        return;
    case kStepCancelled:
        ShowText(CancelledText(state_.displayName));
        return;
    case kStepFailed:
        ShowText(FailureText(state_.displayName));
        return;
    default:
        break;
    }
    OpenPageOf(step);
}

}  // namespace setup
