#pragma once
// What the reception controller asks of the main dialog's picture: the
// colour tables, drawing the current target, clearing the areas, the recent
// targets and bringing the dialog forward. Every operation has a harmless
// default (the recent targets are not kept), so the controller runs without
// a picture, as in the tests.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace contactbook {

class target;

class TargetView {
public:
    virtual ~TargetView() = default;

    // The snippet's palette planes (red, green, blue) for the image colour tables.
    virtual void SetPalette(const std::array<std::uint8_t, 768>& /*planes*/) {}
    virtual void RedrawTarget(target& /*current*/) {}
    // A target opened from a file is shown.
    virtual void ShowTarget(target& current) { RedrawTarget(current); }
    virtual void RenderTargetImage() {}
    virtual void ClearImageAreas() {}
    virtual void ResetMarkers() {}
    // Takes a target that stops being current; the default lets it go.
    virtual void AddRecentTarget(std::unique_ptr<target> /*old*/) {}
    virtual void BringToForeground() {}
    // A failure the operator must hear of (a target that could not be saved).
    virtual void Report(const std::string& /*text*/, const std::string& /*caption*/) {}
};

} // namespace contactbook
