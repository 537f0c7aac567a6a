/*
 * Runs three transmit pages that show and edit the settings of subsystem 0. Two of them share a
 * base with ping rate, start delay and data size; the third has only a start delay, in steps of 5
 * m, and pulses picked for the selected tow vehicle. A control event reads the controls into
 * members, stores one edit in the settings and writes the stored result back as text. Refresh
 * calls compare kept copies with the settings, reload on a difference and then update the signal
 * meters. Constructors only load members; the pulse lists wait for OnInitDialog, because the combo
 * boxes do not exist earlier.
 */
#include "controlpages/windows/SubBottomTransmitPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "core/SonarIF.h"
#include "core/StatusDataProcessor.h"
#include "display/windows/CSubBottomWindow.h"
#include "platform/profile/CScan.h"
#include "platform/ui/Resources.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr int kSubBottom = 0;
constexpr int kSubBottomSlot = 3, kPingPongSlot = 13, kTowVehicleSlot = 10;
// The print page of the tow vehicle types.
constexpr int kTowVehiclePrintSlot = 40;
// Upper bound in meters for both start delay and data size; the lower bound is 0.
constexpr float kWindowLimit = 100000.0f;

// Each field pairs a settings member with its text format. LoadFromSettings uses the same formats,
// so a value looks alike whether it was typed, stepped or loaded. With "%6.0f" a delay of 12
// becomes four spaces and "12".
const RecordField kRate{&SubsystemSettings::PingRate, 0, "%.2f"};
const RecordField kDelay{&SubsystemSettings::ADCDelay, -1, "%6.0f"};
const RecordField kSize{&SubsystemSettings::ADCDepth, -1, "%6.0f"};

// Typed rates are held to 0.1 to 25 Hz, so 40 becomes 25 and 0 becomes 0.1. The spin handler
// passes the same two limits to StepRate; change both together.
float ClampRate(double v) { return static_cast<float>(ClampTo(v, 0.1, 25.0)); }
float ClampWindow(double v) { return static_cast<float>(ClampTo(v, 0.0, kWindowLimit)); }

// The rows both rate pages share; `more` follows them.
std::vector<ControlTemplate> RateRows(std::vector<ControlTemplate> more)
{
    // The control ids here are the ones SubBottomRatePage binds and exchanges, so both have to
    // change together. The shared rows end at x = 238, and the rows passed in `more` must start to
    // the right of that.
    std::vector<ControlTemplate> c{
        AutoCheckBox(255, "Transmit On", 7, 8, 56, 10),
        Label("Ping Rate (Hz):", 7, 30, 54, 8),
        Edit(258, 62, 28, 36, 12, Style::RightAlign),
        Spin(259, 98, 28, 10, 12),
        Label("Start Delay (Meters):", 116, 9, 74, 8),
        Edit(262, 192, 7, 36, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(263, 228, 7, 10, 12),
        Label("Data Size (Meters):", 116, 30, 74, 8),
        Edit(264, 192, 28, 36, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(265, 228, 28, 10, 12),
    };
    // `more` is this function's own copy, so its rows can be moved out; they keep their order
    // after the shared ones.
    for (ControlTemplate& m : more)
        c.push_back(std::move(m));
    return c;
}

}  // namespace

// ---- The rate pages ------------------------------------------------------

SubBottomRatePage::SubBottomRatePage(const DialogTemplate& dialogTemplate, int slot,
                                     const TransmitPageContext& context, int meters)
    : ControlStripPage(dialogTemplate, slot, context, meters, 0)
{
    BindClick(255, [this] { OnSonarOn(); });
    // The handlers read every control before the edit, because UpdateData(false) writes every
    // field back. Without the first call, text still being typed in another box would be replaced
    // by its old member value.
    BindEdit(258, [this] {
        UpdateData(true);
        m_rate = ApplyTyped(258, kSubBottom, kRate, ClampRate);
        // Keeping the stored rate stops the next ReloadIfChanged from taking this page's own edit
        // for an outside change and reloading all fields.
        keptRate_ = Sonar().GetSettings(kSubBottom).PingRate;
        UpdateData(false);
    });
    BindSpin(259, [this](int d) {
        UpdateData(true);
        m_rate = ApplyStep(kSubBottom, d, kRate,
                           [](const SubsystemSettings& s, int dir) { return StepRate(s.PingRate, dir, 0.1f, 25.0f); });
        keptRate_ = Sonar().GetSettings(kSubBottom).PingRate;
        UpdateData(false);
    });
    BindEdit(262, [this] {
        UpdateData(true);
        m_delay = ApplyTyped(262, kSubBottom, kDelay, ClampWindow);
        UpdateData(false);
    });
    BindSpin(263, [this](int d) {
        UpdateData(true);
        // One step is 1 m. Stepping down from 0 gives -1, which the clamp turns back into 0.
        m_delay = ApplyStep(kSubBottom, d, kDelay,
                            [](const SubsystemSettings& s, int dir) { return ClampWindow(s.ADCDelay + dir); });
        UpdateData(false);
    });
    BindEdit(264, [this] {
        UpdateData(true);
        m_size = ApplyTyped(264, kSubBottom, kSize, ClampWindow);
        UpdateData(false);
    });
    BindSpin(265, [this](int d) {
        UpdateData(true);
        m_size = ApplyStep(kSubBottom, d, kSize,
                           [](const SubsystemSettings& s, int dir) { return ClampWindow(s.ADCDepth + dir); });
        UpdateData(false);
    });
}

// The window goes while this class's members still exist, since the bound handlers reach them
// through `this`. HasWindow covers a page whose window was never created or is already gone.
SubBottomRatePage::~SubBottomRatePage()
{
    if (HasWindow())
        DestroyWindow();
}

// Serves both directions of UpdateData. Derived pages call it first and then add their own
// controls.
void SubBottomRatePage::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on);
    dx.Text(258, m_rate);
    dx.Text(262, m_delay);
    dx.Text(264, m_size);
}

void SubBottomRatePage::LoadFromSettings()
{
    // One snapshot feeds every field, so they belong to the same state of the settings. Only
    // members change here; callers follow with ShowAgain to bring them to the window.
    const SubsystemSettings s = Sonar().GetSettings(kSubBottom);
    keptOn_ = s.SonarOn;
    keptRate_ = s.PingRate;
    // The box is ticked only for a SonarOn of exactly 1, while keptOn_ holds the raw value. A
    // SonarOn of 2 leaves the box clear and still compares equal at the next refresh.
    m_on = s.SonarOn == 1 ? 1 : 0;
    m_rate = FormatNumber(kRate.format, s.PingRate);
    m_delay = FormatNumber(kDelay.format, s.ADCDelay);
    m_size = FormatNumber(kSize.format, s.ADCDepth);
    MarkShowAgain();
}

void SubBottomRatePage::ReloadIfChanged()
{
    // Saves unfinished typing into the members first, because the calling RefreshIfChanged shows
    // all members again afterwards.
    if (HasWindow())
        UpdateData(true);
    const SubsystemSettings s = Sonar().GetSettings(kSubBottom);
    // Exact float comparison is right here, as keptRate_ is a copy of the stored number. A
    // difference in either value reloads delay and size too, replacing text typed there.
    if (s.SonarOn != keptOn_ || s.PingRate != keptRate_)
        LoadFromSettings();
}

void SubBottomRatePage::OnSonarOn()
{
    UpdateData(true);
    ApplySonarOn(kSubBottom, m_on, -1);
    // Reloading after the edit makes the box show what the settings hold, not just what was
    // clicked.
    LoadFromSettings();
    ShowAgain();
}

// ---- proppageTransmitSB --------------------------------------------------

const DialogTemplate proppageTransmitSB::Template{280, "Towfish Control", 470, 50, kPage, RateRows({
    Label("Pulse:", 248, 9, 24, 8),
    DropList(272, 274, 7, 150, 80),
    Label("Direct Path (Meters):", 248, 30, 74, 8),
    Edit(266, 324, 28, 36, 12, Style::RightAlign | Style::DigitsOnly),
    Spin(267, 360, 28, 10, 12),
    Label("Signal Meter:", 376, 30, 48, 8),
    Label(268, "", 426, 30, 36, 8),
})};

proppageTransmitSB::proppageTransmitSB(const TransmitPageContext& context)
    : SubBottomRatePage(Template, kSubBottomSlot, context, 1)
{
    // The handler and FillPulseList must use the same pulses_ vector, which describes the rows of
    // list 272.
    BindCombo(272, [this] { ChoosePulseOf(272, kSubBottom, pulses_); });
    LoadFromSettings();
    ShowAgain();
}

bool proppageTransmitSB::OnInitDialog()
{
    SubBottomRatePage::OnInitDialog();
    FillPulseList();
    return true;
}

void proppageTransmitSB::DoDataExchange(DataExchange& dx)
{
    SubBottomRatePage::DoDataExchange(dx);
    dx.Text(268, m_meter);
}

void proppageTransmitSB::FillPulseList() { FillPulseCombo(272, kSubBottom, pulses_); }

void proppageTransmitSB::RefreshIfChanged()
{
    // Has to come before the meter text is set: it reads the controls into the members, and label
    // 268 would put the old reading back into m_meter.
    ReloadIfChanged();
    m_meter = MeterText(readings_.Meter(0));
    // The meter can move without any settings change, so the page is marked on every refresh, not
    // only after a reload.
    MarkShowAgain();
    ShowAgain();
}

// ---- proppageTransmitSBPP ------------------------------------------------

void RegisterPulseSelectionImages()
{
    constexpr int w = 32, h = 16;
    constexpr std::uint32_t kPaper = 0xFFF0F0F0, kPrimary = 0xFF1F4FBF, kAlternate = 0xFFBF3F1F;
    auto chirp = [&](std::uint32_t colour, bool rising) {
        std::vector<std::uint32_t> px(w * h, kPaper);
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(x) / (w - 1);
            // The slope of the phase sets the wave's pitch. Rising, it is 56t, so the waves start
            // wide and get narrower; falling, it is 56(1 - t), the reverse. Both end at 28
            // radians, about four and a half waves.
            const double phase = rising ? t * t * 28.0 : (2.0 * t - t * t) * 28.0;
            // The centre is 7.5 and the swing 6, so y stays within 2 to 14 of the 16 rows. The
            // second pixel below thickens the line, and its min keeps it inside the image if these
            // numbers change.
            const int y = static_cast<int>(std::lround((h - 1) / 2.0 - std::sin(phase) * (h / 2.0 - 2.0)));
            px[static_cast<std::size_t>(y * w + x)] = colour;
            px[static_cast<std::size_t>(std::min(y + 1, h - 1) * w + x)] = colour;
        }
        return px;
    };
    // Pulse trains: every ping with one pulse, or the two pulses in turn.
    auto train = [&](bool alternating) {
        std::vector<std::uint32_t> px(w * h, kPaper);
        for (int ping = 0; ping < 4; ++ping) {
            // Each ping has a slot of 8 pixels with a bar 4 wide, at x = 2 to 5, 10 to 13, 18 to
            // 21 and 26 to 29. When alternating, the second and fourth bars take the other colour.
            const std::uint32_t colour = alternating && ping % 2 == 1 ? kAlternate : kPrimary;
            for (int x = ping * 8 + 2; x < ping * 8 + 6; ++x)
                for (int y = 3; y < h - 3; ++y)
                    px[static_cast<std::size_t>(y * w + x)] = colour;
        }
        return px;
    };
    // Each image is drawn only if its name is not registered yet, so building the page again costs
    // nothing and keeps an image that is already there.
    if (!HasImage(proppageTransmitSBPP::kImages[0]))
        SetImage(proppageTransmitSBPP::kImages[0], w, h, chirp(kPrimary, true));
    if (!HasImage(proppageTransmitSBPP::kImages[1]))
        SetImage(proppageTransmitSBPP::kImages[1], w, h, chirp(kAlternate, false));
    if (!HasImage(proppageTransmitSBPP::kImages[2]))
        SetImage(proppageTransmitSBPP::kImages[2], w, h, train(false));
    if (!HasImage(proppageTransmitSBPP::kImages[3]))
        SetImage(proppageTransmitSBPP::kImages[3], w, h, train(true));
}

const DialogTemplate proppageTransmitSBPP::Template{427, "Towfish Control", 600, 50, kPage, RateRows({
    GroupBox("Pulse Selection", 244, 0, 200, 46),
    Picture(IDC_STATIC, 432, 250, 10, 22, 11),
    DropList(272, 276, 9, 120, 80),
    Picture(1681, 434, 400, 10, 22, 11),
    Picture(IDC_STATIC, 433, 250, 29, 22, 11),
    DropList(273, 276, 28, 120, 80),
    Picture(1682, 435, 400, 29, 22, 11),
    GroupBox("Signal Meter", 450, 0, 70, 46),
    Label(268, "", 456, 14, 58, 8),
    Label(270, "", 456, 29, 58, 8),
    Label(1679, "", 526, 20, 72, 18),
})};

proppageTransmitSBPP::proppageTransmitSBPP(const TransmitPageContext& context)
    : SubBottomRatePage(Template, kPingPongSlot, context, 2)
{
    RegisterPulseSelectionImages();
    BindCombo(272, [this] { OnPrimary(); });
    BindCombo(273, [this] { OnAlternate(); });
    LoadFromSettings();
    ShowAgain();
}

bool proppageTransmitSBPP::OnInitDialog()
{
    SubBottomRatePage::OnInitDialog();
    FillPulseList();
    return true;
}

void proppageTransmitSBPP::DoDataExchange(DataExchange& dx)
{
    SubBottomRatePage::DoDataExchange(dx);
    dx.Text(268, m_meters[0]);
    dx.Text(270, m_meters[1]);
    dx.Text(1679, m_actualRate);
}

void proppageTransmitSBPP::OnSonarOn()
{
    // The new on state is stored first, so the owner's layout update runs after the change.
    SubBottomRatePage::OnSonarOn();
    if (Context().owner != nullptr)
        Context().owner->UpdateSubBottomLayout();
}

void proppageTransmitSBPP::FillPulseList()
{
    ComboBoxCtrl first = GetComboBox(272), second = GetComboBox(273);
    // If a list or the pulse table is not there yet, the return leaves listsFilled_ false and the
    // next refresh tries again.
    const auto table = Sonar().GetPulseTable(kSubBottom);
    if (!first.Exists() || !second.Exists() || !table)
        return;
    const SubsystemSettings s = Sonar().GetSettings(kSubBottom);
    // The namespace is needed because the member function of the same name hides the free one.
    const PulseListFill all = nerivade::FillPulseList(table.get(), s.Pulse);
    primary_ = all.entries;
    alternate_.clear();
    int alternateSel = -1;
    // The second list leaves out the primary pulse, so the two cannot be chosen alike. With pulses
    // A, B and C, primary B and alternate C, it holds A, C and "No Pulse", and alternateSel is 1.
    for (const PulseChoice& c : primary_) {
        if (SamePulseName(c.name, s.Pulse))
            continue;
        if (SamePulseName(c.name, s.AlternatePulse))
            alternateSel = static_cast<int>(alternate_.size());
        alternate_.push_back(c);
    }
    alternate_.push_back({"", "No Pulse"});
    first.ResetContent();
    second.ResetContent();
    // Rows go in at their vector index, which lets OnPrimary and OnAlternate use the selected row
    // directly as an index.
    for (std::size_t i = 0; i < primary_.size(); ++i)
        first.InsertString(static_cast<int>(i), primary_[i].text);
    for (std::size_t i = 0; i < alternate_.size(); ++i)
        second.InsertString(static_cast<int>(i), alternate_[i].text);
    first.SetCurSel(all.selected);
    // When the alternate pulse is not among the rows, the last one, "No Pulse", is selected.
    second.SetCurSel(alternateSel >= 0 ? alternateSel : static_cast<int>(alternate_.size()) - 1);
    listsFilled_ = true;
}

void proppageTransmitSBPP::OnPrimary()
{
    UpdateData(true);
    const int sel = GetComboBox(272).GetCurSel();
    if (sel >= 0 && sel < static_cast<int>(primary_.size()) && !primary_[static_cast<std::size_t>(sel)].name.empty()) {
        // This reference points into primary_, so the list must not be refilled while it is in
        // use. Clearing listsFilled_ leaves that to the next refresh.
        const std::string& name = primary_[static_cast<std::size_t>(sel)].name;
        const bool stored = EditSubsystem(Sonar(), kSubBottom, [&](SubsystemSettings& s) {
            // Tested before the primary pulse, so the alternate is cleared even if both already
            // hold the chosen name. With primary A and alternate B, choosing B leaves B alone.
            if (SamePulseName(name, s.AlternatePulse)) {
                // The alternate pulse becomes the primary one; none is left to alternate.
                s.Pulse = name;
                s.AlternatePulse.clear();
                return true;
            }
            if (SamePulseName(name, s.Pulse))
                return false;
            s.Pulse = name;
            return true;
        });
        // The second list depends on the primary pulse, so both lists are out of date after a
        // stored change.
        if (stored)
            listsFilled_ = false;
    }
    UpdateData(false);
}

void proppageTransmitSBPP::OnAlternate()
{
    UpdateData(true);
    const int sel = GetComboBox(273).GetCurSel();
    if (sel >= 0 && sel < static_cast<int>(alternate_.size())) {
        const std::string& name = alternate_[static_cast<std::size_t>(sel)].name;
        const bool stored = EditSubsystem(Sonar(), kSubBottom, [&](SubsystemSettings& s) {
            // Returning false reports that there is nothing to store: the pulse is already the
            // alternate, or it is the primary, which may not alternate with itself.
            if (SamePulseName(name, s.AlternatePulse) || SamePulseName(name, s.Pulse))
                return false;
            s.AlternatePulse = name;
            return true;
        });
        if (stored) {
            listsFilled_ = false;
            if (Context().owner != nullptr)
                Context().owner->UpdateSubBottomLayout();
        }
    }
    UpdateData(false);
}

void proppageTransmitSBPP::RefreshIfChanged()
{
    // Rebuilds the lists after a stored choice, or when an earlier fill found no table.
    if (!listsFilled_)
        FillPulseList();
    ReloadIfChanged();
    // The actual ping rates of the two pulses, from the intervals between pings.
    const ChannelStatus status = PingStatistics();
    const float interval0 = status.PingInterval[0], interval1 = status.PingInterval[1];
    // Intervals are in milliseconds: 200 gives 5.00 Hz, and with a second interval of 250 the text
    // ends in "5.00 / 4.00". The second rate also needs an alternate pulse to be set. Without a
    // positive first interval the last text stays.
    if (interval0 > 0.0f) {
        char text[80];
        const double rate0 = 1000.0 / interval0;
        if (interval1 > 0.0f && !Sonar().GetSettings(kSubBottom).AlternatePulse.empty())
            std::snprintf(text, sizeof text, "Actual Rate (Hz): %.2f / %.2f", rate0, 1000.0 / interval1);
        else
            std::snprintf(text, sizeof text, "Actual Rate (Hz): %.2f", rate0);
        m_actualRate = text;
    }
    m_meters[0] = MeterText(readings_.Meter(0));
    m_meters[1] = MeterText(readings_.Meter(1));
    MarkShowAgain();
    ShowAgain();
}

// ---- proppageTransmitGEO -------------------------------------------------

const DialogTemplate proppageTransmitGEO::Template{320, "Towfish Control", 470, 50, kPage, {
    AutoCheckBox(255, "Transmit On", 7, 8, 56, 10),
    Label("Start Delay (Meters):", 7, 30, 74, 8),
    Edit(262, 82, 28, 36, 12, Style::RightAlign | Style::DigitsOnly),
    Spin(263, 118, 28, 10, 12),
    Label(1234, "", 140, 9, 150, 8),
    Label("Pulse:", 140, 30, 24, 8),
    DropList(272, 166, 28, 150, 80),
    Label("Signal Meter:", 330, 30, 48, 8),
    Label(268, "", 380, 30, 40, 8),
}};

proppageTransmitGEO::proppageTransmitGEO(const TransmitPageContext& context)
    : ControlStripPage(Template, kTowVehicleSlot, context, 1, 0)
{
    BindClick(255, [this] {
        UpdateData(true);
        ApplySonarOn(kSubBottom, m_on, -1);
        // Switching on also clears the printer flag of the tow vehicle print page, if the owner
        // has one. m_on is tested before LoadFromSettings replaces it.
        if (m_on != 0) {
            if (DisplayControlPage* print = OwnerPage(kTowVehiclePrintSlot))
                print->PrinterOnFlagClear();
        }
        LoadFromSettings();
        ShowAgain();
    });
    BindEdit(262, [this] { OnDelayTyped(); });
    BindSpin(263, [this](int d) {
        UpdateData(true);
        m_delay = ApplyStep(kSubBottom, d, RecordField{&SubsystemSettings::ADCDelay, -1, "%6.0f"},
                            [](const SubsystemSettings& s, int dir) { return StepDelayBy5(s.ADCDelay, dir); });
        // As with the rate on the other pages, the kept delay stops the next refresh from treating
        // this step as an outside change.
        keptDelay_ = Sonar().GetSettings(kSubBottom).ADCDelay;
        UpdateData(false);
    });
    BindCombo(272, [this] { ChoosePulseOf(272, kSubBottom, pulses_); });
    LoadFromSettings();
    ShowAgain();
}

proppageTransmitGEO::~proppageTransmitGEO()
{
    if (HasWindow())
        DestroyWindow();
}

bool proppageTransmitGEO::OnInitDialog()
{
    ControlStripPage::OnInitDialog();
    FillPulseList();
    return true;
}

void proppageTransmitGEO::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on);
    dx.Text(262, m_delay);
    dx.Text(268, m_meter);
    dx.Text(1234, m_vehicle);
}

void proppageTransmitGEO::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(kSubBottom);
    keptOn_ = s.SonarOn;
    keptDelay_ = s.ADCDelay;
    // Kept so that RefreshIfChanged can tell when another vehicle is selected and the pulse list
    // has to be rebuilt.
    keptFish_ = FishType();
    m_on = s.SonarOn == 1 ? 1 : 0;
    m_delay = FormatNumber("%6.0f", s.ADCDelay);
    m_vehicle = keptFish_ == 240   ? "SB-BymS Tow Vehicle Pulses"
                : keptFish_ == 241 ? "SB-Cav Tow Vehicle Pulses"
                                   : "No Tow Vehicle Selected";
    MarkShowAgain();
}

void proppageTransmitGEO::OnDelayTyped()
{
    UpdateData(true);
    // A whole number, read as "%i" reads it, in steps of 5 m.
    if (const auto v = platform::profile::ScanInt(GetDlgItemText(262))) {
        // "%i" also accepts hexadecimal and octal, so "0x10" is 16 and "010" is 8. The clamp keeps
        // huge entries within a size that a double holds exactly. Text that is no number skips the
        // edit.
        const float delay = SnapDelayTo5(static_cast<double>(std::clamp<long long>(*v, -1000000000LL, 1000000000LL)));
        EditSubsystem(Sonar(), kSubBottom, [&](SubsystemSettings& s) {
            if (s.ADCDelay == delay)
                return false;
            s.ADCDelay = delay;
            return true;
        });
    }
    // Read back whether or not an edit took place, so rejected text is replaced by the stored
    // delay.
    keptDelay_ = Sonar().GetSettings(kSubBottom).ADCDelay;
    m_delay = FormatNumber("%6.0f", keptDelay_);
    UpdateData(false);
}

void proppageTransmitGEO::FillPulseList()
{
    ComboBoxCtrl list = GetComboBox(272);
    const int vehicle = FishType();
    if (vehicle == 240 || vehicle == 241) {
        // For a known vehicle, a missing window or pulse table leaves the list as it is. The "No
        // Valid Pulses" row is only for a fill that yields nothing, or for any other vehicle type.
        if (!list.Exists() || !Sonar().GetPulseTable(kSubBottom))
            return;
        if (FillPulseCombo(272, kSubBottom, pulses_, vehicle) && !pulses_.empty())
            return;
    }
    if (!list.Exists())
        return;
    // Nothing to offer: one line that chooses nothing.
    list.ResetContent();
    list.InsertString(0, "No Valid Pulses Detected");
    list.SetCurSel(0);
    // One blank entry keeps pulses_ as long as the list, so row 0 has a counterpart.
    pulses_.assign(1, PulseChoice{});
}

void proppageTransmitGEO::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    const SubsystemSettings s = Sonar().GetSettings(kSubBottom);
    // The pulses on offer depend on the vehicle, so a new one refills the list as well.
    // LoadFromSettings then updates keptFish_; without that, each refresh would refill the list
    // again.
    if (FishType() != keptFish_) {
        FillPulseList();
        LoadFromSettings();
    } else if (s.SonarOn != keptOn_ || s.ADCDelay != keptDelay_) {
        LoadFromSettings();
    }
    // Set after UpdateData(true) above, which would otherwise read the old label text back over
    // the new reading.
    m_meter = MeterText(readings_.Meter(0));
    MarkShowAgain();
    ShowAgain();
}

}  // namespace nerivade
