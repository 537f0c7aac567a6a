/*
 * Builds a working CMainFrame for a given system type and lets a test change the sonar settings
 * behind it and see what its dialogs were asked to do. FrameOfType sets the type, registers the
 * resources and loads the frame; RegisterFakes can then be called on that frame, so that later
 * dialog requests produce FakeDialog objects. The fakes report into the one list that Calls()
 * returns. That list and the SonarIF instance behind ChangeSettings are shared by the whole
 * process, so they do not start afresh with a new frame.
 */
#pragma once
// A main frame on offscreen windows with the records it works on: the
// application's fields, a display parameter store with its general
// settings, and dialogs of every class made by recording fakes.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/SonarIF.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/FrameDialog.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameMenus.h"
#include "platform/ui/DialogTemplate.h"

namespace nerivade::test {

// Answers the frame from its own fields, so a test can set a field and the frame sees it at the
// next call. The actions that would save, open or shut down something do nothing.
class StoreHost : public MainFrameHost {
public:
    ApplicationState state;
    ApplicationModules modules;
    GeneralSettings general;
    SystemConfiguration configuration;
    // Built from general and configuration, so both must stay declared above it: members are
    // constructed in order of declaration.
    DisplayParameterStore store{general, configuration};
    ApplicationState& State() override { return state; }
    ApplicationModules& Modules() override { return modules; }
    void SaveConfiguration() override {}
    void SaveConfigurationAs() override {}
    void OpenConfiguration(bool) override {}
    void UseTemporaryProfile() override {}
    void OnAppAbout() override {}
    void ShutdownModules() override {}
    DisplayParameterStore* DisplayStore() override { return &store; }
    GeneralSettings* General() override { return &general; }
    std::array<BathymetryWindow, 5> saved{};
    // at() throws std::out_of_range for an index outside 0 to 4; a negative one becomes a huge
    // size_t and throws as well.
    BathymetryWindow SavedBathymetryWindow(int index) override { return saved.at(static_cast<std::size_t>(index)); }
};

// What the fakes were asked, as "class:operation".
inline std::vector<std::string>& Calls()
{
    // Created at the first call and kept until the process ends. Entries pile up from one test to
    // the next, so a test that compares the list must clear it first.
    static std::vector<std::string> calls;
    return calls;
}

// A dialog of a class: an edit box (1000) and Done.
class FakeDialog : public MainFrameDialog {
public:
    FakeDialog(const std::string& className, int resource, int index)
        : MainFrameDialog(TemplateFor(resource)), className_(className), index_(index)
    {
    }
    // The last entry a fake makes; className_ still exists here because members are destroyed
    // after the destructor body.
    ~FakeDialog() override { Calls().push_back(className_ + ":deleted"); }
    const std::string& ClassName() const { return className_; }
    int Index() const { return index_; }
    void RefreshIfChanged() override { Calls().push_back(className_ + ":RefreshIfChanged"); }
    void LoadFromSettings() override { Calls().push_back(className_ + ":LoadFromSettings"); }
    void MarkForUpdate() override { Calls().push_back(className_ + ":MarkForUpdate"); }
    void LoadValues() override { Calls().push_back(className_ + ":LoadValues"); }
    void UpdateText() override { Calls().push_back(className_ + ":UpdateText"); }
    void UpdateDisplay() override { Calls().push_back(className_ + ":UpdateDisplay"); }
    void Finish() override { Calls().push_back(className_ + ":Finish"); }

    // Builds the template of a resource once and hands out the same object afterwards. The
    // returned reference stays good while other templates are added, because a std::map does not
    // move its elements.
    static const platform::ui::DialogTemplate& TemplateFor(int resource)
    {
        using namespace platform::ui::tmpl;
        static std::map<int, platform::ui::DialogTemplate> templates;
        auto it = templates.find(resource);
        if (it == templates.end())
            it = templates
                     .emplace(resource, platform::ui::DialogTemplate(resource, "Dialog " + std::to_string(resource), 120,
                                                                     60, platform::ui::kPopupCentred,
                                                                     {Edit(1000, 5, 5, 60, 12),
                                                                      DefPushButton(platform::ui::IDOK, "Done", 60, 40,
                                                                                    50, 14)}))
                     .first;
        return it->second;
    }

private:
    std::string className_;
    int index_;
};

// Registers a fake for every class, or for the classes given.
inline void RegisterFakes(CMainFrame& frame, const std::vector<std::string>& only = {})
{
    // An empty list in only means every class; otherwise classes that are not named keep the
    // registration they had.
    for (const auto& [name, resource] : MainFrameDialogs::Classes()) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            continue;
        // Copied into plain variables because the lambda outlives this pass of the loop, and
        // structured bindings cannot be captured before C++20.
        const std::string className = name;
        const int id = resource;
        frame.Dialogs().Register(className, [className, id](int index) -> std::unique_ptr<FrameDialog> {
            return std::make_unique<FakeDialog>(className, id, index);
        });
    }
}

// Null when the dialog found is not a fake, for instance because its class was left out of
// RegisterFakes.
inline FakeDialog* Fake(CMainFrame& frame, const std::string& className, int index = 0)
{
    return dynamic_cast<FakeDialog*>(frame.Dialogs().Get(className, index));
}

// The host is declared before the frame, so it is built first and destroyed last; the frame holds
// on to it for its whole life.
struct FrameOfType {
    StoreHost host;
    std::unique_ptr<CMainFrame> frame;
    explicit FrameOfType(int type, bool show = false)
    {
        // The type has to be in the state before LoadFrame runs, since the bars and panes are laid
        // out for it.
        host.state.SystemType = type;
        MainFrameRegisterResources();
        frame = std::make_unique<CMainFrame>(host);
        frame->LoadFrame(170);
        if (show) {
            frame->MoveWindow({0, 0, 2400, 600});  // wide enough for the longest bar
            frame->ShowWindow(platform::ui::SW_SHOW);
        }
    }
    ~FrameOfType()
    {
        // Closes the window by the way that does not save, unless the test has already closed it
        // or shut the frame down.
        if (frame->HasWindow() && !frame->ShutDown())
            frame->OnExitNoSave();
    }
};

// Sets fields of the live settings of a subsystem.
template <class Change>
void ChangeSettings(int index, Change change)
{
    // Reads the whole record, changes the copy and writes it back, so fields the change does not
    // touch keep their values. Nothing reaches the sonar until SetSettings.
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(index);
    change(copy);
    sonar.SetSettings(copy, index);
}

// Whether a menu, or one of its pop-ups, carries the command.
inline bool MenuCarries(const std::vector<platform::ui::MenuItemTemplate>& items, int id)
{
    // Searches depth first. An item without a pop-up has an empty list, which ends the recursion
    // with false.
    for (const auto& item : items)
        if (item.id == id || MenuCarries(item.popup, id))
            return true;
    return false;
}

// A command of a system type and the dialog it opens.
struct CommandCase {
    int id;
    int type;
    const char* className;
    int resource;
    const char* title;
};

}  // namespace nerivade::test
