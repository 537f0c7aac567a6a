#pragma once
// The wizard's frame: the welcome, summary, cancelled and failure texts, its
// Next (Finish at the summary) and Cancel, and the 100 ms sequencer that
// hides the frame, runs the page of the current step and moves on by the
// page's result (SetupSequence).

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

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnTimer(unsigned id) override;

private:
    void OnNext();
    void ShowText(const std::string& text);
    int RunPage(int step);

    SetupState& state_;
    setupDialogs dataFolder_;
    TargetDataFolderSetup targetFolder_;
    NavigationInputSetup navigation_;
    NavigationInputSetup1 singleNavigation_;
    MagnetometerOutputSetup auxiliary_;
    PallantMonitoring multiplexer_;
};

}  // namespace setup
