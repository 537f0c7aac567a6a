#pragma once
// The modeless dialogs that the main frame opens and closes from its menus
// and tool bars. The frame keeps each in a slot with an open flag; what it
// asks of a dialog there is FrameDialog. Dialog classes written for the frame
// derive from MainFrameDialog; a dialog class of a lower folder is held
// through FrameDialogAdapter.
//
//   class ConfigAlerts : public MainFrameDialog {
//    public:
//     ConfigAlerts() : MainFrameDialog(Template) {}
//     void RefreshIfChanged() override;   // while visible, every 200 ms
//     void LoadFromSettings() override;   // after a configuration load
//    protected:
//     void Finish() override;             // Done, or the frame's closing command
//   };

#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/Dialog.h"

namespace nerivade {

class FrameDialog {
public:
    virtual ~FrameDialog() = default;
    virtual platform::ui::Dialog& Window() = 0;
    // The way back to the frame: clearOpenFlag clears this dialog's open flag.
    virtual void SetMainFrame(std::function<void()> clearOpenFlag) = 0;
    // While the dialog is open and visible, from the frame's periodic update.
    virtual void RefreshIfChanged() {}
    // After a configuration load; the frame calls the one its table names.
    virtual void LoadFromSettings() {}
    virtual void MarkForUpdate() {}
    virtual void LoadValues() {}
    virtual void UpdateText() {}
    virtual void UpdateDisplay() {}
    // The end of the operator's work with the dialog: Done runs it, and so
    // does the frame's command that closes the dialog.
    virtual void Finish() {}
};

class MainFrameDialog : public platform::ui::Dialog, public FrameDialog {
public:
    explicit MainFrameDialog(const platform::ui::DialogTemplate& dialogTemplate) : Dialog(dialogTemplate) {}

    platform::ui::Dialog& Window() override { return *this; }
    void SetMainFrame(std::function<void()> clearOpenFlag) override { clearOpenFlag_ = std::move(clearOpenFlag); }

protected:
    // Done: takes the controls, finishes, clears the open flag and hides the
    // dialog; the frame destroys it later.
    void OnOK() override;
    // Escape and the close box only hide the dialog: it stays open for the
    // frame, which keeps refreshing it while it is shown again.
    void OnCancel() override;

private:
    std::function<void()> clearOpenFlag_;
};

// A dialog class of a lower folder in a frame slot: its own back-pointer
// setter, refresh and reload operations, given as functions.
template <class T>
class FrameDialogAdapter final : public FrameDialog {
public:
    explicit FrameDialogAdapter(std::unique_ptr<T> dialog) : dialog_(std::move(dialog)) {}

    T& Get() { return *dialog_; }
    platform::ui::Dialog& Window() override { return *dialog_; }
    void SetMainFrame(std::function<void()> clearOpenFlag) override
    {
        if (setMainFrame)
            setMainFrame(*dialog_, std::move(clearOpenFlag));
    }
    void RefreshIfChanged() override { Run(refresh); }
    void LoadFromSettings() override { Run(reload); }
    void MarkForUpdate() override { Run(reload); }
    void LoadValues() override { Run(reload); }
    void UpdateText() override { Run(reload); }
    void UpdateDisplay() override { Run(reload); }

    std::function<void(T&, std::function<void()>)> setMainFrame;
    std::function<void(T&)> refresh;
    std::function<void(T&)> reload;

private:
    void Run(const std::function<void(T&)>& f)
    {
        if (f)
            f(*dialog_);
    }
    std::unique_ptr<T> dialog_;
};

}  // namespace nerivade
