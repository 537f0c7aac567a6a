/*
 * Turns the latest towfish readings into large painted text in small caption windows. A refresh
 * collects the inputs, compares the watched ones with those last formatted, and on a difference
 * lets the derived class's Format store the string and warning flag, after which a repaint draws
 * them through DrawLine. Wording and warning decisions come from the readout functions; the
 * classes here choose the inputs and keep the results until the next paint.
 */
#include "controlpages/windows/FloatingReadouts.h"

#include "controlpages/ReadoutTexts.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::draw;

namespace {

constexpr COLORREF kWarningColour = RGB(224, 16, 16);
constexpr std::uint32_t kReadoutStyle = DS_CAPTION | DS_SYSMENU;
const DialogFont kReadoutFont{"MS Sans Serif", 24};

Font ReadoutFont(const char* face)
{
    LogFont f;
    f.height = 40;
    f.weight = FW_HEAVY;
    f.quality = ANTIALIASED_QUALITY;
    f.pitchAndFamily = 50;
    f.faceName = face;
    return Font(f);
}

// Without an alerts service a default AlertSettings is used, so formatting can go on.
AlertSettings Alerts(const ControlPanelServices& s) { return s.alerts ? s.alerts() : AlertSettings{}; }

}  // namespace

const DialogTemplate FloatingAltitudeDisplay::Template{331, "Altitude", 90, 14, kReadoutStyle, {}, kReadoutFont};
const DialogTemplate FloatingDepthDisplay::Template{368, "Depth", 101, 14, kReadoutStyle, {}, kReadoutFont};
const DialogTemplate FloatingIceDisplay::Template{394, "Ice Draft", 90, 14, kReadoutStyle, {}, kReadoutFont};
const DialogTemplate FloatingPitchRollDisplay::Template{369, "Pitch/Roll", 68, 21, kReadoutStyle, {}, kReadoutFont};
const DialogTemplate FloatingTemperatureDisplay::Template{367, "Temperature", 68, 14, kReadoutStyle, {}, kReadoutFont};
const DialogTemplate FloatingWaterDepthDisplay::Template{399, "Water Depth", 90, 14, kReadoutStyle, {}, kReadoutFont};

FloatingReadout::FloatingReadout(const DialogTemplate& dialogTemplate, const ControlPanelServices& services)
    : ControlPanel(dialogTemplate, services), font_(ReadoutFont("MS Sans Serif")), courier_(ReadoutFont("courier"))
{
}

// Returns false only when there is no display data; the callers then leave the shown text as it
// is. Missing general settings are tolerated and leave both offsets at 0.
bool FloatingReadout::ReadInputs(Inputs& in) const
{
    const CSubBottomData* data = Services().displayData ? Services().displayData() : nullptr;
    if (data == nullptr)
        return false;
    in.altitude = data->altitude;
    in.depth = data->depth;
    in.pitch = static_cast<std::int16_t>(data->pitch);
    in.roll = static_cast<std::int16_t>(data->roll);
    in.temperature = data->temperature;
    if (const GeneralSettings* g = Services().general ? Services().general() : nullptr) {
        in.arrayOffset = g->arrayOffset;
        in.pressureSensorOffset = g->pressureSensorOffset;
    }
    return true;
}

void FloatingReadout::UpdateText()
{
    Inputs in;
    if (!ReadInputs(in))
        return;
    // Cleared first because the ice draft and water depth formats do not set it; the other formats
    // then store their own result.
    warning_ = false;
    kept_ = Watched(in);
    Format(in);
    formatted_ = true;
    MarkShowAgain();
}

void FloatingReadout::RefreshIfChanged()
{
    Inputs in;
    if (!ReadInputs(in))
        return;
    // formatted_ forces the first fill even if the inputs happen to equal the initial kept_
    // values, as four ice draft inputs of -1 would.
    if (Watched(in) != kept_ || !formatted_)
        UpdateText();
    if (ShowAgainPending()) {
        ShowAgain();
        // The text is painted in OnPaint and not held by a control, so the window has to be
        // invalidated for the new string to appear.
        Invalidate();
    }
}

void FloatingReadout::DrawLine(DrawingContext& dc, int x, int y, const std::string& text, bool red,
                               const Font& font) const
{
    dc.SelectFont(font);
    if (red) {
        const COLORREF before = dc.SetTextColor(kWarningColour);
        dc.TextOut(x, y, text);
        // Put back so that a later line drawn with the same context, such as roll after pitch,
        // does not turn red as well.
        dc.SetTextColor(before);
    } else {
        dc.TextOut(x, y, text);
    }
}

void FloatingReadout::OnPaint(DrawingContext& dc)
{
    dc.SetBkMode(TRANSPARENT);
    DrawLine(dc, 8, 12, text_, warning_, font_);
}

void FloatingAltitudeDisplay::Format(const Inputs& in)
{
    const ReadoutText r = AltitudeReadout(in.altitude, in.arrayOffset, Alerts(Services()), Services().SystemType());
    text_ = r.text;
    warning_ = r.warning;
    // An empty caption leaves the present window title standing.
    if (!r.caption.empty())
        SetWindowText(r.caption);
}

void FloatingDepthDisplay::Format(const Inputs& in)
{
    const ReadoutText r = DepthReadout(in.depth, in.pressureSensorOffset, Alerts(Services()), Services().SystemType());
    text_ = r.text;
    warning_ = r.warning;
}

void FloatingIceDisplay::Format(const Inputs& in)
{
    text_ = IceDraftReadout(in.altitude, in.depth, in.arrayOffset, in.pressureSensorOffset).text;
}

void FloatingTemperatureDisplay::Format(const Inputs& in)
{
    const ReadoutText r = TemperatureReadout(in.temperature, Alerts(Services()));
    text_ = r.text;
    warning_ = r.warning;
}

void FloatingWaterDepthDisplay::Format(const Inputs& in) { text_ = WaterDepthReadout(in.altitude, in.depth).text; }

void FloatingPitchRollDisplay::Format(const Inputs& in)
{
    const PitchRollText r = PitchRollReadout(in.pitch, in.roll, Alerts(Services()));
    text_ = r.pitch;
    roll_ = r.roll;
    warning_ = r.pitchWarning;
    rollWarning_ = r.rollWarning;
}

// Replaces the base painting with two rows, each coloured by its own flag, so a roll warning
// reddens the roll label and value and leaves pitch as it was. Both values start at x 105, so they
// line up.
void FloatingPitchRollDisplay::OnPaint(DrawingContext& dc)
{
    dc.SetBkMode(TRANSPARENT);
    DrawLine(dc, 8, 10, "Pitch:", warning_, font_);
    DrawLine(dc, 105, 10, text_, warning_, courier_);
    DrawLine(dc, 8, 50, "Roll:", rollWarning_, font_);
    DrawLine(dc, 105, 50, roll_, rollWarning_, courier_);
}

}  // namespace nerivade
