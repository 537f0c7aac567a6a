/*
 * Resolves a palette name to an existing file and passes it to the line reader with the default
 * table as the base.
 */
#include "display/waterfall/WaterfallPalette.h"

#include "display/Palette.h"
#include "platform/profile/WindowsPath.h"
#include "display/waterfall/WaterfallPlot.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantu {

namespace fs = std::filesystem;

platform::draw::ColourTable LoadWaterfallPalette(std::string_view pal)
{
    const platform::draw::ColourTable start = WaterfallPlot::DefaultPalette();
    if (pal.empty())
        return start;
    // With an error_code the check reports failure as false instead of throwing, so an unreadable
    // path simply moves on to the next candidate.
    std::error_code error;
    fs::path file = platform::profile::NativePath(pal);
    if (!fs::is_regular_file(file, error)) {
        file = platform::profile::NativePath(std::string(pal) + ".qsp");
        if (!fs::is_regular_file(file, error)) {
            std::fprintf(stderr, "Palette file %.*s not found: default palette\n", static_cast<int>(pal.size()), pal.data());
            return start;
        }
    }
    // A bare file name has no parent path, so "." supplies the folder argument.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return nerivade::PaletteLoadByLine(file.filename().string(), start, folder.string());
}

} // namespace vantu
