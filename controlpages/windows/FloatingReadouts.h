/*
 * Declares a shared base that handles fetching, change detection and painting, and small classes
 * that supply what differs. A derived class gives its dialog template, names in Watched the inputs
 * that matter to it, and stores its text and warning in Format. Using a further input in a Format
 * means adding it to the matching Watched too, or a change in it alone will not refresh the
 * window.
 */
#pragma once
// The floating readouts: small windows that paint one towfish reading each in
// large type, red while the reading breaks the operator's warning limit.
// They read the latest values of the display window's data object, the
// installation offsets of the general settings and the warning settings.

#include <array>
#include <cstdint>
#include <string>

#include "controlpages/windows/ControlPanel.h"
#include "platform/draw/Font.h"

namespace nerivade {

class FloatingReadout : public ControlPanel {
public:
    void RefreshIfChanged() override;
    void UpdateText() override;

    const std::string& Text() const { return text_; }
    bool Warning() const { return warning_; }

protected:
    // The inputs of a readout; `values` are those it compares with its kept ones.
    struct Inputs {
        std::int32_t altitude = -1;  // mm
        float depth = 0;
        std::int16_t pitch = 0, roll = 0;
        std::int32_t temperature = 0;
        float arrayOffset = 0, pressureSensorOffset = 0;
    };
    FloatingReadout(const platform::ui::DialogTemplate& dialogTemplate, const ControlPanelServices& services);
    // The values the readout watches, from the inputs.
    virtual std::array<double, 4> Watched(const Inputs& in) const = 0;
    // UpdateText calls this with warning_ already false and kept_ already updated, so an override
    // only has to store its text and set the flag if it has a warning.
    virtual void Format(const Inputs& in) = 0;
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnClose() override { CloseAndClearFlag(); }
    bool ReadInputs(Inputs& in) const;
    void DrawLine(platform::draw::DrawingContext& dc, int x, int y, const std::string& text, bool red,
                  const platform::draw::Font& font) const;

    // The last formatted result, kept between refreshes because OnPaint can run when nothing new
    // has been read.
    std::string text_;
    bool warning_ = false;
    platform::draw::Font font_, courier_;

private:
    // The watched values at the last UpdateText. Places a derived class does not use are 0 in its
    // Watched, so after the first update they compare equal.
    std::array<double, 4> kept_{-1.0, -1.0, -1.0, -1.0};
    bool formatted_ = false;
};

class FloatingAltitudeDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingAltitudeDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}

protected:
    // The cast is required: a braced list does not let a non-constant integer narrow to double,
    // whereas the float offset widens without one.
    std::array<double, 4> Watched(const Inputs& in) const override { return {double(in.altitude), in.arrayOffset, 0, 0}; }
    void Format(const Inputs& in) override;
};

class FloatingDepthDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingDepthDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}

protected:
    std::array<double, 4> Watched(const Inputs& in) const override { return {in.depth, in.pressureSensorOffset, 0, 0}; }
    void Format(const Inputs& in) override;
};

class FloatingIceDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingIceDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}

protected:
    std::array<double, 4> Watched(const Inputs& in) const override
    {
        // The draft is worked out from both readings and both offsets, so this readout fills all
        // four places.
        return {double(in.altitude), in.arrayOffset, in.depth, in.pressureSensorOffset};
    }
    void Format(const Inputs& in) override;
};

class FloatingPitchRollDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingPitchRollDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}
    // The inherited text and flag hold the pitch half, so Text() and Warning() on this class say
    // nothing about roll.
    bool PitchWarning() const { return warning_; }
    bool RollWarning() const { return rollWarning_; }
    const std::string& PitchText() const { return text_; }
    const std::string& RollText() const { return roll_; }

protected:
    std::array<double, 4> Watched(const Inputs& in) const override { return {double(in.roll), double(in.pitch), 0, 0}; }
    void Format(const Inputs& in) override;
    void OnPaint(platform::draw::DrawingContext& dc) override;

private:
    std::string roll_;
    bool rollWarning_ = false;
};

class FloatingTemperatureDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingTemperatureDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}

protected:
    std::array<double, 4> Watched(const Inputs& in) const override { return {double(in.temperature), 0, 0, 0}; }
    void Format(const Inputs& in) override;
};

class FloatingWaterDepthDisplay : public FloatingReadout {
public:
    static const platform::ui::DialogTemplate Template;
    explicit FloatingWaterDepthDisplay(const ControlPanelServices& s) : FloatingReadout(Template, s) {}

protected:
    // The offsets are left out because WaterDepthReadout is given only altitude and depth.
    std::array<double, 4> Watched(const Inputs& in) const override { return {double(in.altitude), in.depth, 0, 0}; }
    void Format(const Inputs& in) override;
};

}  // namespace nerivade
