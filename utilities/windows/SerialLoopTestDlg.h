#pragma once
// LinkCheckLoopMaster's dialog: one serial port looped back on itself, a
// text line written every 50 ms and read back (SerialLoopTest).

#include "utilities/SerialLineTests.h"

#include "platform/ui/Dialog.h"

#include <string>

namespace utilities {

class SerialLoopTestDlg : public platform::ui::Dialog {
public:
    static constexpr int IDC_PORT = 1001;
    static constexpr int IDC_BAUD = 1002;
    static constexpr int IDC_RUN_TEST = 1003;
    static constexpr int IDC_STATUS = 1005;
    static constexpr int IDC_IGNORE_ERRORS = 1010;
    static constexpr unsigned kTestTimer = 3;

    static const platform::ui::DialogTemplate Template;
    static const platform::ui::DialogTemplate AboutTemplate;

    explicit SerialLoopTestDlg(platform::ui::Window* parent = nullptr);

    const SerialLoopTest& Test() const { return test_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnTimer(unsigned id) override;

private:
    void OnRunTest();
    void CommitValues() { Commit(); }
    // Takes the values of the controls; false when one was refused.
    bool Commit();

    bool committing_ = false;
    void ShowStatus(const std::string& text);

    int port_ = 1;
    int baud_ = kDefaultLoopBaud;
    bool ignoreErrors_ = false;
    SerialLoopTest test_;
};

}  // namespace utilities
