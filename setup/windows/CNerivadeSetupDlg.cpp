#include "setup/windows/CNerivadeSetupDlg.h"

#include "setup/SetupSequence.h"
#include "setup/windows/CAboutDlg.h"

#include "platform/ui/SystemMenu.h"

namespace setup {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;

namespace {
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

void CNerivadeSetupDlg::OnNext()
{
    if (state_.currentStep == kStepSummary) {
        EndDialog(ui::IDOK);
        return;
    }
    state_.currentStep = FrameNextStep(state_.systemType);
}

void CNerivadeSetupDlg::OnTimer(unsigned id)
{
    if (id == kSequencerTimer) Sequence();
}

int CNerivadeSetupDlg::RunPage(int step)
{
    switch (PageForStep(step, state_.systemType)) {
    case WizardPage::DataFolder: return dataFolder_.DoModal();
    case WizardPage::TargetFolder: return targetFolder_.DoModal();
    case WizardPage::Navigation: return navigation_.DoModal();
    case WizardPage::SingleNavigation: return singleNavigation_.DoModal();
    case WizardPage::Auxiliary: return auxiliary_.DoModal();
    case WizardPage::Multiplexer: return multiplexer_.DoModal();
    case WizardPage::None: break;
    }
    return ui::IDCANCEL;
}

void CNerivadeSetupDlg::Sequence()
{
    const int step = state_.currentStep;
    if (step == state_.lastHandledStep) return;
    state_.lastHandledStep = step;
    switch (step) {
    case kStepWelcome:
        ShowText(WelcomeText(state_.displayName));
        return;
    case kStepFirstPage:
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
    if (PageForStep(step, state_.systemType) == WizardPage::None) return;
    ShowWindow(ui::SW_HIDE);
    state_.pageResult = kResultNone;
    const int closed = RunPage(step);
    const StepMove move = AfterPage(step, state_.pageResult, closed == ui::IDOK, state_.systemType);
    state_.currentStep = move.step;
    if (move.shown) ShowWindow(ui::SW_SHOW);
}

}  // namespace setup
