#pragma once
// The pages the diagnostic watch opens by itself: they know the frame that
// owns them and take the overflow highlight.

#include "mainframe/FrameDialog.h"

namespace nerivade {

class CMainFrame;

class DiagnosticPage : public MainFrameDialog {
public:
    using MainFrameDialog::MainFrameDialog;
    void SetOwner(CMainFrame* owner) { owner_ = owner; }
    CMainFrame* Owner() const { return owner_; }
    // Shows the overflow count in red until Done.
    virtual void SetOverflowHighlight(int /*on*/) {}

private:
    CMainFrame* owner_ = nullptr;
};

}  // namespace nerivade
