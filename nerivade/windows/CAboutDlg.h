#pragma once
// The About box: the program icon, the product text of the system type with
// the version, and OK.

#include <string>

#include "platform/ui/Dialog.h"

namespace nerivade {

class CAboutDlg : public platform::ui::Dialog {
public:
    static constexpr int kTextId = 1223;
    static const char* const kVersion;

    explicit CAboutDlg(int systemType);
    const std::string& Text() const { return text_; }

protected:
    bool OnInitDialog() override;

private:
    std::string text_;
};

}  // namespace nerivade
