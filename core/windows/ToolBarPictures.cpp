/*
 * Joins the button pictures into one horizontal strip and registers it as the image of the tool
 * bar with the same number.
 */
#include "core/windows/ToolBarPictures.h"

#include <algorithm>

#include "platform/ui/FrameResources.h"
#include "platform/ui/Resources.h"

namespace nerivade::toolbar {

void RegisterDrawnToolBar(int resource, std::vector<int> commands, const std::function<Picture(int)>& picture)
{
    std::vector<int> buttons;
    for (int id : commands)
        if (id != 0)
            buttons.push_back(id);
    // Separators get no picture, and a bar without buttons still gets a strip one picture wide.
    // Three buttons give 48 pixels.
    const int width = std::max<int>(1, static_cast<int>(buttons.size())) * PictureWidth;
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(width * PictureHeight), 0u);
    for (std::size_t b = 0; b < buttons.size(); ++b) {
        const Picture p = picture(buttons[b]);
        // With three buttons, pixel (2, 1) of button 1 goes from index 18 of its picture to 48 +
        // 16 + 2 = 66 in the strip.
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                strip[static_cast<std::size_t>(y * width) + b * PictureWidth + static_cast<std::size_t>(x)] =
                    p[static_cast<std::size_t>(y * PictureWidth + x)];
    }
    platform::ui::SetImage(resource, width, PictureHeight, strip);
    platform::ui::SetToolBarResource(resource, {.image = resource, .commands = std::move(commands)});
}

}  // namespace nerivade::toolbar
