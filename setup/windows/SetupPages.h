#pragma once
// The wizard's pages. The frame shows each inside itself in place of its own
// text and buttons; a page edits the wizard state and closes with a result
// for the sequencer: "< Back" gives 2, "Cancel" and Escape give -1 (closing
// with Cancel), "Next >" checks the page and gives 1 (or -2 for a failure).
// Enter closes nothing: the pages have no default button, and a page closing
// without a result would leave the sequencer without a move. A page also
// runs as a modal dialog of its own.

#include "setup/SetupState.h"

#include "platform/ui/Dialog.h"

#include <functional>
#include <string>

namespace setup {

class SetupPage : public platform::ui::Dialog {
public:
    static constexpr int IDC_BACK = 3;
    static constexpr int IDC_NEXT = 4;

    SetupPage(const platform::ui::DialogTemplate& dialogTemplate, SetupState& state, platform::ui::Window* parent);

    // Told when the page has closed, with IDOK or IDCANCEL; the page's own
    // handler is still running then.
    void OnClosed(std::function<void(int closedWith)> closed) { closed_ = std::move(closed); }
    // Cancel, Escape or the close box of the window it is shown in.
    void Cancel() { OnCancel(); }

protected:
    void OnOK() override {}
    void OnCancel() override;
    virtual void OnNext() = 0;
    void Close(int result);
    void SetStatus(int id, const std::string& text) { SetDlgItemText(id, text); }

    SetupState& state_;

private:
    void OnBack() { Close(2); }
    void Ended(int closedWith);

    std::function<void(int)> closed_;
};

// The data folder page (103) and the target folder page (104).
class FolderPage : public SetupPage {
public:
    struct Ids {
        int edit, browse, status;
    };

protected:
    FolderPage(const platform::ui::DialogTemplate& t, SetupState& state, platform::ui::Window* parent, Ids ids,
               std::string prompt);
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnNext() override;
    // The folder exists (or was made): store it and close.
    virtual void Accept(const std::string& folder) = 0;
    virtual std::string& Folder() = 0;

private:
    void OnBrowse();

    Ids ids_;
    std::string prompt_;
    std::string edit_;
};

class setupDialogs : public FolderPage {
public:
    static constexpr int IDC_FOLDER = 1000;
    static constexpr int IDC_BROWSE = 1002;
    static constexpr int IDC_STATUS = 1003;
    static const platform::ui::DialogTemplate Template;
    setupDialogs(SetupState& state, platform::ui::Window* parent = nullptr);

protected:
    void Accept(const std::string& folder) override;
    std::string& Folder() override { return state_.dataFolder; }
};

class TargetDataFolderSetup : public FolderPage {
public:
    static constexpr int IDC_FOLDER = 1001;
    static constexpr int IDC_BROWSE = 1003;
    static constexpr int IDC_STATUS = 1004;
    static const platform::ui::DialogTemplate Template;
    TargetDataFolderSetup(SetupState& state, platform::ui::Window* parent = nullptr);

protected:
    void Accept(const std::string& folder) override;
    std::string& Folder() override { return state_.targetFolder; }
};

// Lists of ports (" COM1" .. " COM9") and bauds, acting on a chosen entry only.
class PortPage : public SetupPage {
protected:
    using SetupPage::SetupPage;
    void FillPorts(int id, int selected);
    void FillBauds(int id, int selected);
    // The chosen entry's item data, or -1 when none is chosen.
    int Chosen(int id);
    void Select(int id, int value);
    // Routes the list's close and focus loss to `act` with the chosen value.
    void OnChoice(int id, std::function<void(int value)> act);
};

// The navigation page (105) and, for system types 17 and 19, its primary
// half alone (111).
class NavigationPage : public PortPage {
public:
    static constexpr int IDC_STATUS = 1003;
    static constexpr int IDC_PRIMARY_BAUD = 1004;
    static constexpr int IDC_PRIMARY_ENABLE = 1005;
    static constexpr int IDC_PRIMARY_PORT = 1006;
    static constexpr int IDC_SECONDARY_BAUD = 1007;
    static constexpr int IDC_SECONDARY_PORT = 1008;
    static constexpr int IDC_SECONDARY_ENABLE = 1009;

protected:
    NavigationPage(const platform::ui::DialogTemplate& t, SetupState& state, platform::ui::Window* parent, bool secondary);
    bool OnInitDialog() override;
    void OnNext() override;

private:
    void OnPrimaryPort(int port);
    void OnSecondaryPort(int port);
    void OnPrimaryBaud(int baud) { state_.primaryBaud = baud; }
    void OnSecondaryBaud(int baud) { state_.secondaryBaud = baud; }
    void OnChecks();

    bool secondary_;
};

class NavigationInputSetup : public NavigationPage {
public:
    static const platform::ui::DialogTemplate Template;
    NavigationInputSetup(SetupState& state, platform::ui::Window* parent = nullptr)
        : NavigationPage(Template, state, parent, true) {}
};

class NavigationInputSetup1 : public NavigationPage {
public:
    static const platform::ui::DialogTemplate Template;
    NavigationInputSetup1(SetupState& state, platform::ui::Window* parent = nullptr)
        : NavigationPage(Template, state, parent, false) {}
};

class MagnetometerOutputSetup : public PortPage {
public:
    static constexpr int IDC_STATUS = 1003;
    static constexpr int IDC_BAUD = 1004;
    static constexpr int IDC_PORT = 1006;
    static constexpr int IDC_ENABLE = 1007;
    static constexpr int IDC_PRESSURE = 1008;
    static const platform::ui::DialogTemplate Template;
    MagnetometerOutputSetup(SetupState& state, platform::ui::Window* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnNext() override;

private:
    void OnPort(int port);
    void OnBaud(int baud) { state_.auxiliaryBaud = baud; }
    void OnChecks();
};

class PallantMonitoring : public PortPage {
public:
    static constexpr int IDC_STATUS = 1003;
    static constexpr int IDC_PORT = 1006;
    static constexpr int IDC_ENABLE = 1008;
    static const platform::ui::DialogTemplate Template;
    PallantMonitoring(SetupState& state, platform::ui::Window* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnNext() override;

private:
    void OnPort(int port);
    void OnCheck() { state_.multiplexerEnabled = IsDlgButtonChecked(IDC_ENABLE) != 0 ? 1 : 0; }
};

}  // namespace setup
