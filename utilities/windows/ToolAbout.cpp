#include "utilities/windows/ToolAbout.h"

#include "platform/ui/SystemMenu.h"

namespace utilities {

using namespace platform::ui::tmpl;

platform::ui::DialogTemplate ToolAboutTemplate(std::string caption, std::string versionLine)
{
    return platform::ui::DialogTemplate{100, std::move(caption), 217, 55, platform::ui::kPopupWithClose, {
        Label(std::move(versionLine), 40, 10, 119, 8),
        DefPushButton(platform::ui::IDOK, "OK", 178, 7, 32, 14),
    }};
}

void AddToolAbout(platform::ui::Dialog& dialog, const std::string& program,
                  const platform::ui::DialogTemplate& about)
{
    platform::ui::AppendSystemMenuSeparator(dialog);
    platform::ui::AppendSystemMenuItem(dialog, kAboutCommandFirst, "&About " + program + "...");
    // A window manager keeps Alt+Space for its own window menu: the entries
    // open from the dialog's context menu as well.
    platform::ui::ShowSystemMenuOnContextMenu(dialog);
    dialog.OnRange(platform::ui::BN_CLICKED, kAboutCommandFirst, kAboutCommandLast,
                   [&dialog, &about](platform::ui::Notification&) {
                       platform::ui::Dialog box(about, &dialog);
                       box.DoModal();
                   });
}

}  // namespace utilities
