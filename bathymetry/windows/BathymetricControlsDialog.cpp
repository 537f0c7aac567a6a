/*
 * Edits the sounding limits, swath gates and binning in one dialog that has a basic and an
 * advanced layout. An edit handler pulls the controls into members with UpdateData(true), clamps
 * the input, writes it to a store, then reads the stored value back and shows it. Limits and
 * sounding filters go to the parameter store, gates and binning to the display store.
 * RefreshIfChanged polls both, compares them with the snapshot in shown_ and reloads through
 * LoadValues when they differ, which is also how changes made elsewhere reach the controls.
 */
#include "bathymetry/windows/BathymetricControlsDialog.h"

#include <algorithm>
#include <cstdio>

#include "bathymetry/BathyParameterStore.h"
#include "display/DisplayParameterStore.h"

namespace nerivade {

namespace ui = platform::ui;
using namespace platform::ui::tmpl;
using ui::Style;

namespace {

// The rows with an edit and a slider; the last four are the advanced dialog's.
struct Row {
    int edit, slider;
    const char* format;
    double low, high;
    double perStep;  // slider position per shown unit
    bool integer;
};
// The position in this table is the row number used by the switches in RowValue and ApplyRow, so a
// row can't be moved or inserted without changing both. The basic dialog uses only the first
// kBasicRows entries.
constexpr Row kRows[] = {
    {1455, 1586, "%5.1f", -10, 100, 1, false}, // MinAltitude
    {1454, 1587, "%5.1f", 0, 500, 1, false},   // MaxAltitude
    {1457, 1588, "%5.1f", 0, 100, 1, false},   // MinProcessingRange
    {1456, 1589, "%5.1f", 10, 600, 1, false},  // MaxSwath
    {1463, 1102, "%4.1f", 0.5, 5, 10, false},  // AutoAmplitudeSensitivity
    {1458, 1099, "%d", 0, 1000, 1, true},      // AmplitudeThreshold / 32
    {1490, 1100, "%d", 0, 40, 1, true},        // SNRThreshold
    {1459, 1101, "%5.1f", 0, 100, 1, false},   // MinQualityFactor in percent
};
constexpr int kBasicRows = 4;
constexpr int kOutputIds[5] = {1492, 1493, 1494, 1495, 1496};
// Runs parallel to kOutputIds: control 1494 is at index 2 and so stands for bit 16. Together the
// five bits fill the 0x1F mask used in Current.
constexpr std::uint8_t kOutputBits[5] = {4, 8, 16, 2, 1};
constexpr std::uint16_t kAutoEchoBit = 32;
// The edits and labels of one binning method. This set and kAngleSet lie on the same area of the
// dialog, so at most one may be visible.
constexpr int kDistanceSet[] = {1576, 1577, 1584, 1580, 1582, 1585};
constexpr int kAngleSet[] = {1578, 1579, 1581, 1583};

// Reads a leading number and ignores what follows, so "12 m" gives 12. Empty or non-numeric text
// gives nullopt, which callers take as "keep the stored value".
std::optional<double> ParseFloat(const std::string& text)
{
    float v = 0;
    if (std::sscanf(text.c_str(), "%f", &v) != 1)
        return std::nullopt;
    return v;
}

// The format decides the number base: "%d" reads "010" as 10, while "%i" honours prefixes and
// reads it as 8.
std::optional<int> ParseInt(const std::string& text, const char* format)
{
    int v = 0;
    if (std::sscanf(text.c_str(), format, &v) != 1)
        return std::nullopt;
    return v;
}

// The order of the three binning radio buttons matters: it gives the indexes 0 distance, 1 angle
// and 2 none that radio_ holds. The controls of both binning methods start hidden and are revealed
// by the first refresh.
std::vector<ui::ControlTemplate> Controls(bool advanced)
{
    std::vector<ui::ControlTemplate> c = {
        AutoCheckBox(1219, "Bathymetric Processing", 7, 7, 100, 10),
        AutoCheckBox(1265, "Use External Limits", 120, 7, 100, 10),
        GroupBox("Limits", 7, 22, 316, 70),
        Label("Minimum Depth (M):", 14, 36, 80, 8), Edit(1455, 96, 34, 40, 12, Style::RightAlign),
        Slider(1586, 140, 34, 176, 12),
        Label("Maximum Depth (M):", 14, 50, 80, 8), Edit(1454, 96, 48, 40, 12, Style::RightAlign),
        Slider(1587, 140, 48, 176, 12),
        Label("Blanking Range (M):", 14, 64, 80, 8), Edit(1457, 96, 62, 40, 12, Style::RightAlign),
        Slider(1588, 140, 62, 176, 12),
        Label("Maximum Swath (M):", 14, 78, 80, 8), Edit(1456, 96, 76, 40, 12, Style::RightAlign),
        Slider(1589, 140, 76, 176, 12),
        GroupBox("Swath Gating", 7, 96, 316, 62),
        Label("Port", 14, 110, 30, 8), Label("Limit (M):", 46, 110, 36, 8),
        Edit(1592, 84, 108, 40, 12, Style::RightAlign), Label("Angle (degrees):", 130, 110, 56, 8),
        Edit(1460, 188, 108, 40, 12, Style::RightAlign), PushButton(1033, "Reset", 236, 107, 40, 14),
        Label("Starboard", 14, 126, 32, 8), Label("Limit (M):", 46, 126, 36, 8),
        Edit(1593, 84, 124, 40, 12, Style::RightAlign), Label("Angle (degrees):", 130, 126, 56, 8),
        Edit(1461, 188, 124, 40, 12, Style::RightAlign), PushButton(1034, "Reset", 236, 123, 40, 14),
        Label("Limit Maximum Swath as a Function of Water Depth (X):", 14, 144, 180, 8),
        Edit(1462, 196, 142, 30, 12, Style::RightAlign),
        AutoCheckBox(1611, "Maximum Swath Gate", 236, 143, 80, 10),
        GroupBox("Binning", 7, 162, 316, 50),
        RadioButton(1574, "Distance Binning", 14, 174, 70, 10, Style::Group),
        RadioButton(1575, "Angle Binning", 90, 174, 64, 10),
        RadioButton(1573, "No Binning", 160, 174, 60, 10, Style::Hidden),
        Label(1580, "Total Number of Bins:", 14, 192, 74, 8, Style::Hidden),
        Edit(1576, 90, 190, 36, 12, Style::RightAlign | Style::Hidden),
        Label(1582, "Bin Size (M):", 132, 192, 44, 8, Style::Hidden),
        Edit(1577, 178, 190, 36, 12, Style::RightAlign | Style::Hidden),
        Label(1585, "Total Swath (M):", 220, 192, 56, 8, Style::Hidden),
        Edit(1584, 278, 190, 40, 12, Style::RightAlign | Style::Hidden),
        Label(1581, "Total Number of Bins:", 14, 192, 74, 8, Style::Hidden),
        Edit(1578, 90, 190, 36, 12, Style::RightAlign | Style::Hidden),
        Label(1583, "Bin Size (Degrees):", 132, 192, 64, 8, Style::Hidden),
        Edit(1579, 198, 190, 36, 12, Style::RightAlign | Style::Hidden),
    };
    if (advanced) {
        const std::vector<ui::ControlTemplate> more = {
            AutoCheckBox(1590, "Automatic Echo Strength Thresholds", 337, 7, 160, 10),
            AutoCheckBox(1594, "Water Column Filter", 337, 22, 160, 10),
            GroupBox("Filters", 330, 36, 190, 70),
            Label("Automatic Echo Filter Sensitivity:", 337, 50, 110, 8),
            Edit(1463, 448, 48, 24, 12, Style::RightAlign), Slider(1102, 474, 48, 42, 12),
            Label("Echo Strength Filter (1/10 %):", 337, 64, 110, 8),
            Edit(1458, 448, 62, 24, 12, Style::RightAlign), Slider(1099, 474, 62, 42, 12),
            Label("SNR Filter (dB):", 337, 78, 110, 8), Edit(1490, 448, 76, 24, 12, Style::RightAlign),
            Slider(1100, 474, 76, 42, 12),
            Label("Quality Filter (%):", 337, 92, 110, 8), Edit(1459, 448, 90, 24, 12, Style::RightAlign),
            Slider(1101, 474, 90, 42, 12),
            GroupBox(1591, "Trim Flagged Points on Nerivade Output", 330, 112, 190, 84),
            AutoCheckBox(1492, "Echo Strength", 337, 126, 100, 10),
            AutoCheckBox(1493, "Quality", 337, 140, 100, 10),
            AutoCheckBox(1494, "SNR", 337, 154, 100, 10),
            AutoCheckBox(1495, "Water Column", 337, 168, 100, 10),
            AutoCheckBox(1496, "Outlier", 337, 182, 100, 10),
        };
        c.insert(c.end(), more.begin(), more.end());
    }
    // Keeps a margin of 7 at the right in both layouts: 273 + 50 = 323 of 330, and 470 + 50 = 520
    // of 527.
    c.push_back(DefPushButton(ui::IDOK, "Done", advanced ? 470 : 273, 218, 50, 14));
    return c;
}

} // namespace

const ui::DialogTemplate BathymetricControlsDialog::BasicTemplate{390, "Basic Bathymetric Controls", 330, 238,
                                                                  ui::kPopupWithClose, Controls(false)};
const ui::DialogTemplate BathymetricControlsDialog::AdvancedTemplate{402, "Advanced Bathymetric Controls", 527, 238,
                                                                     ui::kPopupWithClose, Controls(true)};

// Binds handlers only for controls that exist in the chosen template. The row number or control id
// is captured by value, because the handlers run long after these loops have ended.
BathymetricControlsDialog::BathymetricControlsDialog(bool advanced, const BathyDialogServices& services)
    : MainFrameDialog(advanced ? AdvancedTemplate : BasicTemplate), advanced_(advanced), services_(services)
{
    const int rows = advanced ? static_cast<int>(std::size(kRows)) : kBasicRows;
    for (int r = 0; r < rows; ++r) {
        // An edit is taken over when it loses the focus and also when its text limit is reached.
        for (ui::NotifyCode code : {ui::EN_KILLFOCUS, ui::EN_MAXTEXT})
            On(code, kRows[r].edit, [this, r] { OnRowEdit(r); });
        On(ui::WM_HSCROLL, kRows[r].slider, [this, r] { OnSlider(r); });
    }
    for (ui::NotifyCode code : {ui::EN_KILLFOCUS, ui::EN_MAXTEXT}) {
        for (int id : {1592, 1460, 1593, 1461, 1462})
            On(code, id, [this, id] { OnGateEdit(id); });
        for (int id : {1576, 1578})
            On(code, id, [this, id] { OnBinCount(id); });
        On(code, 1577, [this] { OnDistanceBinSize(); });
        On(code, 1584, [this] { OnTotalSwath(); });
        On(code, 1579, [this] { OnAngleBinSize(); });
    }
    On(ui::BN_CLICKED, 1219, [this] { OnProcessing(); });
    On(ui::BN_CLICKED, 1265, [this] { OnExternalLimits(); });
    On(ui::BN_CLICKED, 1611, [this] { OnMaxSwathGate(); });
    On(ui::BN_CLICKED, 1574, [this] { OnBinningRadio(1); });
    On(ui::BN_CLICKED, 1575, [this] { OnBinningRadio(2); });
    On(ui::BN_CLICKED, 1573, [this] { OnBinningRadio(0); });
    On(ui::BN_CLICKED, 1033, [this] { OnReset(0); });
    On(ui::BN_CLICKED, 1034, [this] { OnReset(1); });
    if (advanced) {
        On(ui::BN_CLICKED, 1594, [this] { OnWaterColumn(); });
        On(ui::BN_CLICKED, 1590, [this] { OnAutoEcho(); });
        for (int id : kOutputIds)
            On(ui::BN_CLICKED, id, [this, id] { OnOutputFilter(id); });
    }
    EnableToolTips(true);
    // Fills the members before there is a window. This also creates the entries of texts_, without
    // which DoDataExchange would transfer no text.
    LoadValues();
}

BathyBinningParameters BathymetricControlsDialog::Binning() const { return services_.display->GetBinning(); }

// Sets the slider ranges before RefreshIfChanged places the sliders. Ranges are in slider
// positions, so the sensitivity row, 0.5 to 5 at 10 positions per unit, runs from 5 to 50.
bool BathymetricControlsDialog::OnInitDialog()
{
    MainFrameDialog::OnInitDialog();
    const int rows = advanced_ ? static_cast<int>(std::size(kRows)) : kBasicRows;
    for (int r = 0; r < rows; ++r)
        GetSlider(kRows[r].slider).SetRange(static_cast<int>(kRows[r].low * kRows[r].perStep),
                                            static_cast<int>(kRows[r].high * kRows[r].perStep));
    GetDlgItem(1462).EnableWindow(Binning().EnableMaxSwathGate != 0);
    return true;
}

// Moves values between members and controls in the direction UpdateData chose. The texts
// transferred are those with an entry in texts_, so an id must not be added there unless the
// current layout has that control.
void BathymetricControlsDialog::DoDataExchange(ui::DataExchange& dx)
{
    dx.Check(1219, processing_);
    dx.Check(1265, externalLimits_);
    dx.Check(1611, maxSwathGate_);
    dx.Radio(1574, radio_);
    for (auto& [id, text] : texts_)
        dx.Text(id, text);
    if (advanced_) {
        dx.Check(1590, autoEcho_);
        dx.Check(1594, waterColumn_);
        for (std::size_t i = 0; i < 5; ++i)
            dx.Check(kOutputIds[i], outputs_[i]);
    }
}

void BathymetricControlsDialog::SetText(int id, const char* format, double value)
{
    char text[48];
    // The argument type has to match the conversion, or snprintf reads it wrongly. Only the
    // character after the percent sign is tested, so an integer format must be a bare "%d" or
    // "%i"; one with a width, such as "%4d", would be given a double.
    if (format[1] == 'd' || format[1] == 'i')
        std::snprintf(text, sizeof text, format, static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, format, value);
    texts_[id] = text;
}

// The record counts the bins of one side while the dialog shows both, so 100 stored bins read 200.
// Both methods' count fields are kept equal, whichever is visible.
void BathymetricControlsDialog::SetCount(int bins)
{
    SetText(1576, "%i", bins * 2);
    SetText(1578, "%i", bins * 2);
}

// ---- rows: the limits and, in the advanced dialog, the sounding filters

double BathymetricControlsDialog::RowValue(int row, const BathyParameters& p) const
{
    // Converts a stored field to the unit shown, the inverse of the switch in ApplyRow. An
    // amplitude threshold of 3200 shows as 100 and a quality factor of 0.55 as 55 percent.
    const BathyProcessingBlock& b = p.Block;
    switch (row) {
    case 0: return b.MinAltitude;
    case 1: return b.MaxAltitude;
    case 2: return b.MinProcessingRange;
    case 3: return p.MaxSwath;
    case 4: return b.AutoAmplitudeSensitivity;
    case 5: return b.AmplitudeThreshold / 32;
    case 6: return b.SNRThreshold;
    default: return b.MinQualityFactor * 100.0;
    }
}

// Takes a value in shown units, clamps it to the row's range, stores it and returns what the
// record then holds, again in shown units. Callers display the returned value, so out-of-range
// input is visibly corrected: 700 typed for the swath becomes 600.
double BathymetricControlsDialog::ApplyRow(int row, double shown)
{
    BathyParameterStore& store = *services_.parameters;
    const Row& r = kRows[row];
    const double v = std::clamp(r.integer ? static_cast<double>(static_cast<int>(shown)) : shown, r.low, r.high);
    const float f = static_cast<float>(v);
    // The row's one field changes on the record in force; a new depth or
    // swath limit moves the gates back to the swath's.
    store.Edit([&](BathyParameters& p) {
        BathyProcessingBlock& b = p.Block;
        bool changed = false;
        // Assigns only on a real difference, so entering the same value again makes the edit
        // report no change.
        auto set = [&changed](auto& field, auto value) {
            if (field != value) {
                field = value;
                changed = true;
            }
        };
        switch (row) {
        case 0: set(b.MinAltitude, f); break;
        case 1: set(b.MaxAltitude, f); break;
        case 2: set(b.MinProcessingRange, f); break;
        case 3: set(p.MaxSwath, f); break;
        case 4: set(b.AutoAmplitudeSensitivity, f); break;
        case 5: set(b.AmplitudeThreshold, static_cast<std::int32_t>(v) * 32); break;
        case 6: set(b.SNRThreshold, static_cast<std::uint8_t>(v)); break;
        // The shown percentage is stored as a fraction, so 55 becomes 0.55. The second clamp keeps
        // rounding from pushing it outside 0 to 1.
        default: set(b.MinQualityFactor, std::clamp(static_cast<float>(v / 100.0), 0.0f, 1.0f)); break;
        }
        return changed;
    }, row == 1 || row == 3);
    return RowValue(row, store.GetParameters());
}

void BathymetricControlsDialog::OnRowEdit(int row)
{
    // Has to come first, since texts_ still holds the old text until the controls are read.
    UpdateData(true);
    const Row& r = kRows[row];
    const std::string& text = texts_[r.edit];
    std::optional<double> v;
    if (r.integer) {
        if (const auto n = ParseInt(text, "%d"))
            v = *n;
    } else {
        v = ParseFloat(text);
    }
    // Unreadable text writes nothing, and the stored value replaces it in the field.
    const double stored = v ? ApplyRow(row, *v) : RowValue(row, services_.parameters->GetParameters());
    SetText(r.edit, r.format, stored);
    UpdateData(false);
}

// Sets the same record field as the row's edit and rewrites that edit. The position is divided by
// a double, so fractions survive: position 27 on the sensitivity slider is 2.7.
void BathymetricControlsDialog::OnSlider(int row)
{
    UpdateData(true);
    const Row& r = kRows[row];
    const double stored = ApplyRow(row, GetSlider(r.slider).GetPos() / r.perStep);
    SetText(r.edit, r.format, stored);
    UpdateData(false);
}

// ---- the swath gates and the binning

void BathymetricControlsDialog::OnGateEdit(int id)
{
    UpdateData(true);
    // The port gate's upper limit depends on the swath in force, so it is read before the binning
    // record is edited.
    const float maxSwath = services_.parameters->GetParameters().MaxSwath;
    const std::optional<double> v = ParseFloat(texts_[id]);
    DisplayParameterStore& display = *services_.display;
    if (v) {
        display.EditBinning([&](BathyBinningParameters& b) {
            switch (id) {
            case 1592:
                // The basic dialog allows the port gate up to half the swath, the advanced one up
                // to all of it. std::clamp needs its upper bound not to be below the lower one,
                // hence the inner max: a swath of 4 halves to 2, and the bound is raised to 2.5.
                b.AcrossTrackGate[0] = static_cast<float>(
                    std::clamp(*v, 2.5, std::max(2.5, static_cast<double>(advanced_ ? maxSwath : maxSwath * 0.5f))));
                break;
            case 1593: b.AcrossTrackGate[1] = static_cast<float>(std::clamp(*v, 2.5, 300.0)); break;
            case 1460: b.AngleLimit[0] = static_cast<float>(std::clamp(*v, 15.0, 100.0)); break;
            case 1461: b.AngleLimit[1] = static_cast<float>(std::clamp(*v, 15.0, 100.0)); break;
            default: b.maxSwathGate = static_cast<float>(std::clamp(*v, 2.0, 24.0)); break;
            }
        });
    }
    // Read back even when the text could not be parsed, so the field returns to the stored number
    // in its usual format.
    const BathyBinningParameters b = Binning();
    switch (id) {
    case 1592: SetText(id, "%6.2f", b.AcrossTrackGate[0]); break;
    case 1593: SetText(id, "%6.2f", b.AcrossTrackGate[1]); break;
    case 1460: SetText(id, "%6.2f", b.AngleLimit[0]); break;
    case 1461: SetText(id, "%6.2f", b.AngleLimit[1]); break;
    default: SetText(id, "%4.1f", b.maxSwathGate); break;
    }
    UpdateData(false);
}

// Serves the count fields of both binning methods. The count leads here: the swath width and the
// angle bin size are derived from it, while the distance bin size stays. With 0.5 m bins, an entry
// of 200 stores 100 bins a side and a swath of 100 x 0.5 x 2 = 100 m.
void BathymetricControlsDialog::OnBinCount(int id)
{
    UpdateData(true);
    if (const std::optional<int> n = ParseInt(texts_[id], "%i")) {
        // Makes an odd count even before halving: 201 becomes 202, so 101 bins a side. The sum is
        // done in long long because adding 1 to the largest int would overflow.
        const long long twice = static_cast<long long>(*n) + (*n % 2 != 0 ? 1 : 0);
        const int bins = static_cast<int>(std::clamp(twice / 2, 50LL, 400LL));
        services_.display->EditBinning([&](BathyBinningParameters& b) {
            b.numberOfBins = bins;
            b.SwathWidth = std::clamp(bins * b.distanceBinSize * 2.0f, 10.0f, 600.0f);
            b.angleBinSize = std::clamp(b.FixedLimit / (2.0f * bins), 0.25f, 2.0f);
        });
    }
    const BathyBinningParameters b = Binning();
    SetText(1584, "%6.2f", b.SwathWidth);
    SetText(1579, "%5.2f", b.angleBinSize);
    SetCount(b.numberOfBins);
    UpdateData(false);
}

void BathymetricControlsDialog::OnDistanceBinSize()
{
    UpdateData(true);
    if (const std::optional<double> v = ParseFloat(texts_[1577])) {
        services_.display->EditBinning([&](BathyBinningParameters& b) {
            b.distanceBinSize = static_cast<float>(std::clamp(*v, 0.025, 4.0));
            // The bin count stays and the swath follows. The clamp can break the product: 400 bins
            // of 4 m would span 3200 m, but 600 is stored.
            b.SwathWidth = std::clamp(b.numberOfBins * b.distanceBinSize * 2.0f, 10.0f, 600.0f);
        });
    }
    const BathyBinningParameters b = Binning();
    SetText(1577, "%5.2f", b.distanceBinSize);
    SetText(1584, "%6.2f", b.SwathWidth);
    UpdateData(false);
}

// The inverse of OnDistanceBinSize: the swath leads and the bin size follows, so 200 m over 100
// bins a side gives 1 m bins.
void BathymetricControlsDialog::OnTotalSwath()
{
    UpdateData(true);
    if (const std::optional<double> v = ParseFloat(texts_[1584])) {
        services_.display->EditBinning([&](BathyBinningParameters& b) {
            b.SwathWidth = static_cast<float>(std::clamp(*v, 10.0, 600.0));
            // Guards the division; with no bins the old bin size is kept.
            if (b.numberOfBins > 0)
                b.distanceBinSize = std::clamp(b.SwathWidth / (2.0f * b.numberOfBins), 0.025f, 4.0f);
        });
    }
    const BathyBinningParameters b = Binning();
    SetText(1584, "%6.2f", b.SwathWidth);
    SetText(1577, "%5.2f", b.distanceBinSize);
    UpdateData(false);
}

// Here the angle bin size leads and the bin count follows from FixedLimit. The distance bin size
// and swath width are left as they were.
void BathymetricControlsDialog::OnAngleBinSize()
{
    UpdateData(true);
    if (const std::optional<double> v = ParseFloat(texts_[1579])) {
        services_.display->EditBinning([&](BathyBinningParameters& b) {
            const float size = static_cast<float>(std::clamp(*v, 0.25, 2.0));
            b.angleBinSize = size;
            // Rounds to the nearest count, then steps up until the bins cover the whole limit. For
            // a limit of 120.5 and 1 degree bins, 60.75 truncates to 60, which covers only 120, so
            // the loop goes on to 61. The bound of 400 ends the loop for a small size.
            int i = static_cast<int>(b.FixedLimit / (2.0f * size) + 0.5f);
            while (b.FixedLimit > i * size * 2.0f && i < 400)
                ++i;
            b.numberOfBins = std::clamp(i, 50, 400);
        });
    }
    const BathyBinningParameters b = Binning();
    SetText(1579, "%5.2f", b.angleBinSize);
    SetCount(b.numberOfBins);
    UpdateData(false);
}

// ---- check boxes, radio buttons, buttons

void BathymetricControlsDialog::OnProcessing()
{
    UpdateData(true);
    // Any check state other than 0 or 1 is left unwritten, and an unchanged one makes the edit
    // report no change.
    if (processing_ == 0 || processing_ == 1)
        services_.parameters->Edit([this](BathyParameters& p) {
            if (processing_ == p.Block.Processing)
                return false;
            p.Block.Processing = static_cast<std::int16_t>(processing_);
            return true;
        });
    UpdateData(false);
}

void BathymetricControlsDialog::OnExternalLimits()
{
    UpdateData(true);
    // Reports a change on every click. The limit controls are enabled or disabled by the next
    // RefreshIfChanged, not here.
    services_.parameters->Edit([this](BathyParameters& p) {
        p.ExternalLimits = externalLimits_ ? 1 : 0;
        return true;
    });
    UpdateData(false);
}

void BathymetricControlsDialog::OnMaxSwathGate()
{
    UpdateData(true);
    // The factor's edit field is not touched here: the next refresh sees the flag differ from
    // shown_ and enables or disables it.
    if (maxSwathGate_ != Binning().EnableMaxSwathGate)
        services_.display->EditBinning([this](BathyBinningParameters& b) { b.EnableMaxSwathGate = maxSwathGate_; });
    UpdateData(false);
}

void BathymetricControlsDialog::OnWaterColumn()
{
    UpdateData(true);
    if (waterColumn_ != Binning().WaterColumnFilter)
        services_.display->EditBinning([this](BathyBinningParameters& b) { b.WaterColumnFilter = waterColumn_; });
    UpdateData(false);
}

void BathymetricControlsDialog::OnAutoEcho()
{
    UpdateData(true);
    if (autoEcho_ == 0 || autoEcho_ == 1)
        services_.parameters->Edit([this](BathyParameters& p) {
            const int stored = (p.Block.ProcessingFlags & kAutoEchoBit) ? 1 : 0;
            if (autoEcho_ == stored)
                return false;
            // Changes only the one bit, so the other processing flags survive.
            p.Block.ProcessingFlags = static_cast<std::uint16_t>(autoEcho_ ? p.Block.ProcessingFlags | kAutoEchoBit
                                                                           : p.Block.ProcessingFlags & ~kAutoEchoBit);
            return true;
        });
    UpdateData(false);
}

void BathymetricControlsDialog::OnOutputFilter(int id)
{
    UpdateData(true);
    // The handlers are bound from kOutputIds, so the search finds the id, and the index then
    // serves outputs_ and kOutputBits alike.
    const auto i = static_cast<std::size_t>(std::find(std::begin(kOutputIds), std::end(kOutputIds), id) - kOutputIds);
    services_.parameters->Edit([&](BathyParameters& p) {
        const bool stored = (p.OutputFilters & kOutputBits[i]) != 0;
        if ((outputs_[i] != 0) == stored)
            return false;
        p.OutputFilters = static_cast<std::uint8_t>(outputs_[i] ? p.OutputFilters | kOutputBits[i]
                                                                 : p.OutputFilters & ~kOutputBits[i]);
        return true;
    });
    UpdateData(false);
}

// Method numbers are 0 none, 1 distance and 2 angle, which differ from the radio indexes in
// radio_. The fields for the chosen method appear at the next refresh, when the method is seen to
// differ from lastMethod_.
void BathymetricControlsDialog::OnBinningRadio(int method)
{
    UpdateData(true);
    if (method == 2) {
        // The angle binning runs no outlier filter: a display showing it
        // keeps only the all-filters and gated choices.
        BathyDisplayParameters& d = services_.display->LockBathyDisplayParameters();
        if (d.DisplayFilterFlags & 0x01) {
            // Clears every bit outside 0x60, so flags of 0x21 become 0x20.
            d.DisplayFilterFlags &= 0x60;
            d.MarkChanged();
        }
        services_.display->UnlockBathyDisplayParameters();
    }
    services_.display->EditBinning([method](BathyBinningParameters& b) { b.binningMethod = method; });
    UpdateData(false);
}

// Opens one side's gates, 0 for port and 1 for starboard: half the swath across the track, so 150
// for a swath of 300, and the 100 degrees that is the most OnGateEdit accepts. The fields aren't
// written here; the next refresh finds the gates changed and reloads them.
void BathymetricControlsDialog::OnReset(int side)
{
    const float half = services_.parameters->GetParameters().MaxSwath * 0.5f;
    const auto s = static_cast<std::size_t>(side);
    services_.display->EditBinning([&](BathyBinningParameters& b) {
        b.AcrossTrackGate[s] = half;
        b.AngleLimit[s] = 100.0f;
    });
}

// A right double-click on the background toggles the "No Binning" button. It changes only the
// button, not the binning method in force.
void BathymetricControlsDialog::OnBackgroundDoubleClick(bool rightButton, int, int)
{
    if (!rightButton)
        return;
    noBinningShown_ = !noBinningShown_;
    Show(1573, noBinningShown_);
    GetDlgItem(1573).EnableWindow(noBinningShown_);
}

// ---- refresh

void BathymetricControlsDialog::Show(int id, bool show)
{
    // Showing a control also enables it, so a caller that wants it visible but disabled has to
    // disable it afterwards.
    ui::Control c = GetDlgItem(id);
    c.EnableWindow(show);
    c.ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

void BathymetricControlsDialog::ShowBinningSet(bool distance, bool show)
{
    if (distance)
        for (int id : kDistanceSet)
            Show(id, show);
    else
        for (int id : kAngleSet)
            Show(id, show);
}

// The basic layout has no such controls, so it has nothing to show or hide.
void BathymetricControlsDialog::ShowOutputFilters(bool show)
{
    if (!advanced_)
        return;
    Show(1591, show);
    for (int id : kOutputIds)
        Show(id, show);
}

// Collects the record values whose change must trigger a reload. A setting added to the dialog
// goes unnoticed when changed elsewhere unless it is added here too. The filter values are
// gathered only for the advanced layout, as the basic one doesn't display them.
BathymetricControlsDialog::Shown BathymetricControlsDialog::Current() const
{
    const BathyParameters p = services_.parameters->GetParameters();
    const BathyBinningParameters b = Binning();
    Shown s;
    s.maxSwath = p.MaxSwath;
    s.minRange = p.Block.MinProcessingRange;
    s.maxAltitude = p.Block.MaxAltitude;
    s.minAltitude = p.Block.MinAltitude;
    s.processing = p.Block.Processing;
    s.angleBin = b.angleBinSize;
    s.distanceBin = b.distanceBinSize;
    s.totalSwath = b.SwathWidth;
    s.bins = b.numberOfBins;
    s.gateFactor = b.maxSwathGate;
    s.enableGate = b.EnableMaxSwathGate;
    s.gates = {b.AcrossTrackGate[0], b.AcrossTrackGate[1], b.AngleLimit[0], b.AngleLimit[1]};
    if (advanced_) {
        s.quality = p.Block.MinQualityFactor;
        s.sensitivity = p.Block.AutoAmplitudeSensitivity;
        s.amplitude = p.Block.AmplitudeThreshold;
        s.snr = p.Block.SNRThreshold;
        s.outputs = p.OutputFilters & 0x1F;
    }
    return s;
}

// Copies both records into the members but touches no control, so it can run before the window
// exists. Setting refreshNeeded_ leaves it to RefreshIfChanged to move the sliders and write the
// fields.
void BathymetricControlsDialog::LoadValues()
{
    const BathyParameters p = services_.parameters->GetParameters();
    const BathyBinningParameters b = Binning();
    const bool sonarOn = services_.sonarOn && (services_.sonarOn(1) || services_.sonarOn(2));
    // Maps the method to the button order in the template: 1 distance to index 0, 2 angle to index
    // 1, 0 none to index 2.
    radio_ = b.binningMethod == 0 ? 2 : b.binningMethod == 2 ? 1 : 0;
    SetCount(b.numberOfBins);
    SetText(1577, "%5.2f", b.distanceBinSize);
    SetText(1579, "%5.2f", b.angleBinSize);
    SetText(1584, "%6.2f", b.SwathWidth);
    SetText(1462, "%4.1f", b.maxSwathGate);
    SetText(1592, "%6.2f", b.AcrossTrackGate[0]);
    SetText(1593, "%6.2f", b.AcrossTrackGate[1]);
    SetText(1460, "%6.2f", b.AngleLimit[0]);
    SetText(1461, "%6.2f", b.AngleLimit[1]);
    maxSwathGate_ = b.EnableMaxSwathGate ? 1 : 0;
    // A running sonar shows processing as checked, whatever the record says.
    processing_ = p.Block.Processing != 0 || sonarOn ? 1 : 0;
    externalLimits_ = p.ExternalLimits == 1 ? 1 : 0;
    const int rows = advanced_ ? static_cast<int>(std::size(kRows)) : kBasicRows;
    for (int r = 0; r < rows; ++r)
        SetText(kRows[r].edit, kRows[r].format, RowValue(r, p));
    if (advanced_) {
        waterColumn_ = b.WaterColumnFilter ? 1 : 0;
        autoEcho_ = (p.Block.ProcessingFlags & kAutoEchoBit) ? 1 : 0;
        for (std::size_t i = 0; i < 5; ++i)
            outputs_[i] = (p.OutputFilters & kOutputBits[i]) ? 1 : 0;
    }
    // Taken after loading, so the next comparison starts from what is now shown.
    shown_ = Current();
    refreshNeeded_ = true;
}

// Runs periodically and compares each watched state with its last seen value, so controls are
// written only after a change. The order counts: the layout is set first, then the enabling, then
// the values are reloaded, and the controls are written last.
void BathymetricControlsDialog::RefreshIfChanged()
{
    if (!HasWindow())
        return;
    // Takes in text the user is still typing, so that writing the fields back below doesn't wipe
    // it. Only a reload replaces it with stored values.
    UpdateData(true);
    const BathyBinningParameters b = Binning();
    const BathyParameters p = services_.parameters->GetParameters();
    // Without a callback the state is 2, which leaves the binning controls usable, as only 0 locks
    // them.
    const int recordState = services_.recordState ? services_.recordState() : 2;
    // Worked out before the last seen values are updated, because it is needed again further down.
    const bool layout = b.binningMethod != lastMethod_ || recordState != lastRecordState_;
    if (layout) {
        lastMethod_ = b.binningMethod;
        refreshNeeded_ = true;
        ShowBinningSet(true, b.binningMethod == 1);
        ShowBinningSet(false, b.binningMethod == 2);
        // The trimming choices are offered only while binning is off.
        ShowOutputFilters(b.binningMethod == 0);
    }
    if (recordState != lastRecordState_) {
        lastRecordState_ = recordState;
        refreshNeeded_ = true;
        const bool free = recordState != 0;
        GetDlgItem(1574).EnableWindow(free);
        GetDlgItem(1575).EnableWindow(free);
        GetDlgItem(1573).EnableWindow(free && noBinningShown_);
    }
    // Must come after ShowBinningSet, which enables every control it shows.
    if (layout && recordState == 0) {  // while recording the binning stays as it is
        for (int id : kDistanceSet)
            GetDlgItem(id).EnableWindow(false);
        for (int id : kAngleSet)
            GetDlgItem(id).EnableWindow(false);
    }
    // With automatic thresholds on, the manual echo strength edit and slider are disabled.
    if (advanced_ && autoEcho_ != lastAutoEcho_) {
        lastAutoEcho_ = autoEcho_;
        refreshNeeded_ = true;
        GetDlgItem(1458).EnableWindow(autoEcho_ == 0);
        GetDlgItem(1099).EnableWindow(autoEcho_ == 0);
    }
    bool reload = false;
    const int external = p.ExternalLimits == 1 ? 1 : 0;
    // Also true when the check box and the record disagree, in which case the reload puts the box
    // right. Depth limits and swath can't be edited while they come from outside; the blanking
    // range can.
    if (externalLimits_ != external || external != lastExternal_) {
        reload = true;
        lastExternal_ = external;
        refreshNeeded_ = true;
        for (int id : {1455, 1454, 1456, 1586, 1587, 1589})
            GetDlgItem(id).EnableWindow(external == 0);
    }
    const int sonar1 = services_.sonarOn && services_.sonarOn(1) ? 1 : 0;
    const int sonar2 = services_.sonarOn && services_.sonarOn(2) ? 1 : 0;
    if (sonar1 != lastSonar1_ || sonar2 != lastSonar2_) {
        lastSonar1_ = sonar1;
        lastSonar2_ = sonar2;
        refreshNeeded_ = true;
        // The processing check can't be changed while either sonar is on.
        GetDlgItem(1219).EnableWindow(sonar1 == 0 && sonar2 == 0);
        reload = true;  // the check shows the sonar's state
    }
    // Has to be tested before LoadValues, which replaces shown_ and would hide the difference.
    if (b.EnableMaxSwathGate != shown_.enableGate) {
        refreshNeeded_ = true;
        GetDlgItem(1462).EnableWindow(b.EnableMaxSwathGate != 0);
    }
    if (reload || !(Current() == shown_))
        LoadValues();
    if (refreshNeeded_) {
        // Read again, so that the sliders are placed from the record as it stands now.
        const BathyParameters now = services_.parameters->GetParameters();
        const int rows = advanced_ ? static_cast<int>(std::size(kRows)) : kBasicRows;
        for (int r = 0; r < rows; ++r)
            GetSlider(kRows[r].slider).SetPos(static_cast<int>(RowValue(r, now) * kRows[r].perStep));
        UpdateData(false);
        refreshNeeded_ = false;
    }
}

std::string BathymetricControlsDialog::OnToolTipText(int id)
{
    static const std::map<int, const char*> kTexts = {
        {1033, "Reset Port Gating Values"},
        {1034, "Reset Starboard Gating Values"},
        {1219, "Processing enabled when checked. (recommended)"},
        {1265, "Use limits from external source when checked"},
        {1454, "Maximum depth in meters [0.0 - 350.0]"},
        {1587, "Maximum depth in meters [0.0 - 350.0]"},
        {1455, "Minimum depth in meters [-10.0 - 100.0]"},
        {1586, "Minimum depth in meters [-10.0 - 100.0]"},
        {1457, "Blanking range in meters [0.0 - 100.0]"},
        {1588, "Blanking range in meters [0.0 - 100.0]"},
        {1460, "Port Angle Gate in Degrees [15.0 - 100.0]"},
        {1461, "Starboard Angle Gate in Meters [15.0 - 100.0]"},
        {1462, "Limit Swath by Water Depth Multiplier [2.0 - 24.0]"},
        {1573, "Disable Binning"},
        {1574, "Enable Equal Distance Binning"},
        {1575, "Enable Equal Angle (multibeam like) Binning"},
        {1576, "Total number of Bins [100 - 500]"},
        {1578, "Total number of Bins [100 - 500]"},
        {1577, "Bin Size in Meters [0.25 - 4.0]"},
        {1579, "Bin Size in Degrees [0.25 - 2.0]"},
        {1584, "Total Swath in Meters [10.0 - 350.0]"},
        {1592, "Port Range Gate in Meters [2.5 - 350.0]"},
        {1593, "Starboard Range Gate in Meters [2.5 - 350.0]"},
    };
    static const std::map<int, const char*> kAdvanced = {
        {1099, "Minimum acceptable echo strength in tenths of a percent [0 - 1000]"},
        {1458, "Minimum acceptable echo strength in tenths of a percent [0 - 1000]"},
        {1100, "Minimum acceptable SNR in dB [0 - 40]"},
        {1490, "Minimum acceptable SNR in dB [0 - 40]"},
        {1101, "Minimum quality factor in percent [0.0 - 100.0]"},
        {1459, "Minimum quality factor in percent [0.0 - 100.0]"},
        {1492, "Echo strength flagged point removal on output is enabled when checked"},
        {1493, "Quality flagged point removal on output is enabled when checked"},
        {1494, "SNR flagged point removal on output is enabled when checked"},
        {1495, "Water column flagged point removal on output is enabled when checked"},
        {1496, "Outlier flagged point removal on output is enabled when checked"},
        {1590, "Set the echo strength threshold dynamically"},
        {1594, "Use water column filter restults in binning and displays"},
    };
    if (id == 0 || (advanced_ && id == ui::IDOK))
        return {};
    // These two controls have different wording in each layout, so they are handled before the
    // tables.
    if (id == 1456 || id == 1589)
        return advanced_ ? "Maximum swath in meters [0.0 - 700.0]" : "Total swath in meters [10.0 - 350.0]";
    // The advanced table is searched first and only for that layout; controls common to both
    // layouts fall through to kTexts.
    if (advanced_ && kAdvanced.count(id) != 0)
        return ToolTipFrom(kAdvanced, id);
    return ToolTipFrom(kTexts, id);
}

} // namespace nerivade
