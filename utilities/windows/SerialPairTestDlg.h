#pragma once
// LinkCheck's dialog: two serial ports joined by a cable, a block sent each
// way one hundred times (RunSerialPairTest), inside the button's handler.

#include "platform/ui/Dialog.h"

namespace utilities {

class SerialPairTestDlg : public platform::ui::Dialog {
public:
    static constexpr int IDC_FIRST_PORT = 1001;
    static constexpr int IDC_SECOND_PORT = 1002;
    static constexpr int IDC_RUN_TEST = 1003;
    static constexpr int IDC_STATUS = 1005;

    static const platform::ui::DialogTemplate Template;
    static const platform::ui::DialogTemplate AboutTemplate;

    explicit SerialPairTestDlg(platform::ui::Window* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnRunTest();
    void CommitValues() { Commit(); }
    // Takes the values of the controls; false when one was refused.
    bool Commit();

    bool committing_ = false;

    int firstPort_ = 1;
    int secondPort_ = 2;
};

}  // namespace utilities
