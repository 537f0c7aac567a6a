#pragma once
// The tools' about boxes (dialog 100): the program's name and version and OK,
// opened by the system-menu entry each dialog adds (commands 16 to 31).

#include "platform/ui/Dialog.h"

#include <string>

namespace utilities {

inline constexpr int kAboutCommandFirst = 16;
inline constexpr int kAboutCommandLast = 31;

platform::ui::DialogTemplate ToolAboutTemplate(std::string caption, std::string versionLine);

// Adds the separator and "&About <program>..." to the dialog's system menu,
// which opens from the dialog's context menu too, and routes the commands 16
// to 31 to a modal about box of that template.
void AddToolAbout(platform::ui::Dialog& dialog, const std::string& program,
                  const platform::ui::DialogTemplate& about);

}  // namespace utilities
