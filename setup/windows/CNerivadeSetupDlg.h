#pragma once
// The wizard's frame: the welcome, summary, cancelled and failure texts, its
// Next (Finish at the summary) and Cancel, and the 100 ms sequencer that
// shows the page of the current step inside the frame, in place of the
// frame's own text and buttons, and moves on by the page's result
// (SetupSequence). The frame stays shown for the whole run: hiding a dialog
// would end its modal loop.

#include "setup/SetupState.h"
#include "setup/windows/SetupPages.h"

#include "platform/ui/Dialog.h"

namespace setup {

class CNerivadeSetupDlg : public platform::ui::Dialog {
public:
    static constexpr int IDC_NEXT = 4;
    static constexpr int IDC_TEXT = 1003;
    static constexpr unsigned kSequencerTimer = 3;
    static constexpr unsigned kSequencerPeriodMs = 100;

    static const platform::ui::DialogTemplate Template;

    explicit CNerivadeSetupDlg(SetupState& state, platform::ui::Window* parent = nullptr);

    // One tick of the sequencer (the timer's work).
    void Sequence();
    // The page shown now; null while the frame shows its own text.
    SetupPage* OpenPage() const { return open_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    // Escape and the close box cancel the page shown, else the run.
    void OnCancel() override;
    void OnTimer(unsigned id) override;

private:
    static constexpr unsigned kPageClosed = platform::ui::WM_USER + 1;

    void OnNext();
    void ShowText(const std::string& text);
    SetupPage* PageFor(int step);
    void OpenPageOf(int step);
    void PageClosed(int closedWith);
    // The frame's own text and buttons, hidden while a page is shown.
    void ShowFrameControls(bool shown);

    SetupState& state_;
    setupDialogs dataFolder_;
    TargetDataFolderSetup targetFolder_;
    NavigationInputSetup navigation_;
    NavigationInputSetup1 singleNavigation_;
    MagnetometerOutputSetup auxiliary_;
    PallantMonitoring multiplexer_;
    SetupPage* open_ = nullptr;
    int openStep_ = 0;
};

}  // namespace setup
