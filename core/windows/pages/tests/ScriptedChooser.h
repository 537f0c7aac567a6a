#pragma once
// Answers the open-file and colour dialogs from the test and keeps what was
// asked.

#include "platform/ui/CommonDialogs.h"

#include <optional>
#include <string>
#include <vector>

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
    std::optional<platform::ui::COLORREF> colour; // none: cancelled
    std::vector<platform::ui::COLORREF> coloursAsked; // the preselected colours
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF initial, const platform::ui::Window*) override
    {
        coloursAsked.push_back(initial);
        return colour;
    }
};

} // namespace vantu::test
