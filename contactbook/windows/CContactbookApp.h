#pragma once
// The target logger's application object: the settings of [Main] in
// ".\target.ini" read at start and written at the end, the main dialog run
// modally for the whole run, and the worker threads stopped in order after
// it has ended. The serial target output starts and stops through hooks,
// by default the program's one serial target output.

#include "contactbook/ContactbookSettings.h"

#include "platform/process/WindowTitleRegistry.h"

#include <functional>
#include <memory>

namespace contactbook {

class CContactbookDlg;

// The serial target output's part in start-up and shut-down.
struct SerialOutputHooks {
    std::function<void()> start;          // after the settings, when TOVALD is 1
    std::function<void()> saveSettings;   // after the dialog, when TOVALD is 1
    std::function<void()> stop;           // after the topside links, when TOVALD is 1
};

class CContactbookApp {
public:
    static constexpr const char* ProfileFile = ".\\target.ini";
    // The exit code of an instance refused because another runs.
    static constexpr int ExitSecondInstance = 1;

    explicit CContactbookApp(ContactbookSettings& settings = Settings());
    ~CContactbookApp();
    CContactbookApp(const CContactbookApp&) = delete;
    CContactbookApp& operator=(const CContactbookApp&) = delete;

    void SetSerialOutputHooks(SerialOutputHooks hooks) { serial_ = std::move(hooks); }
    // Tests: false leaves the links unstarted.
    void SetStartLinks(bool start) { startLinks_ = start; }

    // The whole run: settings, the dialog until it ends, then shut-down.
    // Returns the program's exit code.
    int InitInstance();
    CContactbookDlg* Dialog() const { return dialog_.get(); }

private:
    void Shutdown();

    ContactbookSettings& settings_;
    SerialOutputHooks serial_;
    bool startLinks_ = true;
    std::unique_ptr<CContactbookDlg> dialog_;
    platform::process::WindowTitleRegistry::Entry instance_;
};

} // namespace contactbook
