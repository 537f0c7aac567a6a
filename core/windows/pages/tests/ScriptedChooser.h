#pragma once
// Answers the open-file dialog from the test and keeps what was asked.

#include "platform/ui/CommonDialogs.h"

#include <optional>
#include <string>

namespace vantu::test {

class ScriptedChooser : public platform::ui::CommonDialogs {
public:
    std::optional<platform::ui::FileDialogResult> answer;
    platform::ui::FileDialogRequest asked;
    std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest& request) override
    {
        asked = request;
        return answer;
    }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override { return std::nullopt; }
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
    {
        return std::nullopt;
    }
};

} // namespace vantu::test
