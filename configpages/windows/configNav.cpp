/*
 * Implements four small dialogs: the navigation port's baud rate with recent input sentences, the
 * navigation offsets, two sensor distances, and the switches for navigation output. The first two
 * work on a settings block that is read and written under the navigation lock, while the other two
 * use the general settings directly. Edit handlers pull the controls into members, store the
 * value, then push the members back so the operator sees what is in force. Where a dialog keeps a
 * copy of the last loaded value, its refresh compares that copy with the live one and reloads only
 * on a difference.
 */
#include "configpages/windows/configNav.h"

#include "display/GeneralSettings.h"
#include "navigation/NavigationInput.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr std::uint32_t kRight = Style::RightAlign;

// Keeps the navigation lock for a scope.
class HeldNavigation {
public:
    // The lock is taken here and released by the destructor, so early returns and exceptions
    // release it too. Copying is deleted because a second holder would unlock twice for one lock.
    explicit HeldNavigation(NavigationInput& input) : input_(input) { input_.Lock(); }
    ~HeldNavigation() { input_.Unlock(); }
    HeldNavigation(const HeldNavigation&) = delete;
    HeldNavigation& operator=(const HeldNavigation&) = delete;

private:
    NavigationInput& input_;
};

// The offset sets' places of the fields.
enum Offset { X = 0, Y = 1, Lat = 2, Lon = 3, Aft = 4, Starboard = 5, Depth = 6, Heading = 8, Pitch = 9, Roll = 10 };

}  // namespace

// Returns by value: the copy is complete before the hold is released, so callers can use it
// without the lock.
NavigationInputSettings NavigationDialog::ReadBlock() const
{
    HeldNavigation hold(Navigation());
    return Navigation().GetSettings();
}

// Runs a read-modify-write under one hold, so no change made by another holder of the lock can
// fall between the read and the write. The callback edits a local copy, and returning false
// discards it. It runs with the lock held, so it should stay short.
void NavigationDialog::ChangeBlock(const std::function<bool(NavigationInputSettings&)>& change)
{
    HeldNavigation hold(Navigation());
    NavigationInputSettings block = Navigation().GetSettings();
    if (change(block))
        Navigation().SetSettings(block);
}

// ---- configNav

const DialogTemplate configNav::Template{154, "NMEA Navigation Configuration", 680, 41, kPopupCentred, {
    Label("Baud Rate:", 7, 15, 40, 8),
    DropList(1103, 50, 13, 60, 120),
    DropList(1106, 130, 13, 310, 150),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

// The lists are not filled here. The first refresh does it, because loaded_ and sentencesFilled_
// are not yet set.
configNav::configNav(const ConfigPageServices& services) : NavigationDialog(Template, services)
{
    BindCombo(1103, [this] { OnBaudChanged(); });
    MarkForUpdate();
}

void configNav::FillBaudList(std::int32_t baud)
{
    // A live rate the list does not offer is shown as no selection and
    // left in force until the operator chooses one.
    FillList(1103, kBaudList, baud);
    // Recorded even when the list does not offer the rate; otherwise every refresh would see a
    // difference and refill the list.
    shownBaud_ = baud;
    loaded_ = true;
}

void configNav::RefreshIfChanged()
{
    UpdateData(true);
    {
        // One hold covers the baud rate and the whole run of sentences, so the list comes from a
        // single state. The block ends before ShowAgain, which runs without this hold.
        HeldNavigation hold(Navigation());
        const std::int32_t baud = Navigation().GetSettings().ports[0].baud;
        if (!loaded_ || baud != shownBaud_)
            FillBaudList(baud);
        const std::uint32_t now = platform::clock::TickCount();
        // Limits rebuilding to once per more than 1000 ticks: after a fill at 5000, a refresh at
        // 6000 waits and one at 6001 rebuilds. The flag forces the first fill whatever the tick
        // count is.
        if (!sentencesFilled_ || now - sentencesTick_ > 1000) {
            sentencesFilled_ = true;
            sentencesTick_ = now;
            ComboBoxCtrl list = GetComboBox(1106);
            list.ResetContent();
            for (int i = 0; i < 12; ++i) {
                const std::optional<std::string> sentence = Navigation().RecentSentence(i);
                if (!sentence)
                    break;
                list.InsertString(-1, *sentence);
            }
            // ResetContent dropped the selection, so the first entry is selected again; -1 leaves
            // an empty list without one.
            list.SetCurSel(list.GetCount() > 0 ? 0 : -1);
            MarkShowAgain();
        }
    }
    ShowAgain();
}

void configNav::OnBaudChanged()
{
    UpdateData(true);
    // With no selection nothing is written, and the live rate stays.
    if (const std::optional<std::int32_t> baud = ListChoice(1103)) {
        ChangeBlock([&](NavigationInputSettings& block) {
            block.ports[0].baud = *baud;
            return true;
        });
        // Matches the shadow to the value just stored, so the next refresh does not take it for an
        // outside change.
        shownBaud_ = *baud;
    }
    UpdateData(false);
}

// ---- CNavOffsetsConfig

const std::array<CNavOffsetsConfig::Field, 10> CNavOffsetsConfig::kFields = {{
    {1171, Aft, 500, "%6.2f"}, {1170, Starboard, 500, "%6.2f"}, {1168, Heading, 360, "%6.2f"},
    {1169, Depth, 1000, "%6.2f"}, {1167, Pitch, 360, "%6.2f"}, {1166, Roll, 360, "%6.2f"},
    {1165, X, 360, "%6.2f"}, {1164, Y, 360, "%6.2f"}, {1163, Lat, 360, "%8.4f"}, {1162, Lon, 360, "%8.4f"},
}};

const DialogTemplate CNavOffsetsConfig::Template{200, "Navigation - Fixed Offsets", 680, 97, kPopupCentred, {
    GroupBox("Sensor Displacement", 7, 4, 220, 88),
    Label("Aft Offset in meters:", 14, 18, 150, 8), Edit(1171, 170, 16, 46, 12, kRight),
    Label("Starboard Offset in meters:", 14, 36, 150, 8), Edit(1170, 170, 34, 46, 12, kRight),
    Label("Heading Offset in degrees:", 14, 54, 150, 8), Edit(1168, 170, 52, 46, 12, kRight),
    Label("Depth Offset in meters\n     (up is negative):", 14, 69, 150, 18), Edit(1169, 170, 70, 46, 12, kRight),
    GroupBox("Hull Mount Adjustments", 233, 4, 220, 88),
    Label("Pitch Offset in degrees  (Nose up is positive):", 240, 16, 160, 18), Edit(1167, 400, 16, 46, 12, kRight),
    Label("Roll Offset in degrees   (Port side up is positive):", 240, 40, 160, 18),
    Edit(1166, 400, 40, 46, 12, kRight),
    GroupBox("Input Navigation Correction", 459, 4, 156, 88),
    Label("X Offset in meters:", 466, 18, 96, 8), Edit(1165, 562, 16, 46, 12, kRight),
    Label("Y Offset in meters:", 466, 36, 96, 8), Edit(1164, 562, 34, 46, 12, kRight),
    Label("Latitude Offset in degrees:", 466, 54, 96, 8), Edit(1163, 562, 52, 46, 12, kRight),
    Label("Longitude Offset in degrees:", 466, 72, 96, 8), Edit(1162, 562, 70, 46, 12, kRight),
    DefPushButton(IDOK, "Done", 622, 78, 50, 14),
}};

CNavOffsetsConfig::CNavOffsetsConfig(const ConfigPageServices& services) : NavigationDialog(Template, services)
{
    // The index is captured by value and ties together the field's description, its text and its
    // shadow.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        BindEdit(kFields[i].id, [this, i] { OnOffset(i); });
    LoadFromSettings();
}

void CNavOffsetsConfig::DoDataExchange(DataExchange& dx)
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        dx.Text(kFields[i].id, m_text[i]);
}

void CNavOffsetsConfig::LoadFromSettings()
{
    const NavigationInputSettings block = ReadBlock();
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        // The shadow keeps the unrounded value while the text is rounded: 1.234 is shown as 1.23
        // but still compares equal on the next refresh.
        shadow_[i] = block.offsets[static_cast<std::size_t>(kFields[i].offset)];
        m_text[i] = FormatNumber(kFields[i].format, shadow_[i]);
    }
    MarkShowAgain();
}

void CNavOffsetsConfig::RefreshIfChanged()
{
    const NavigationInputSettings block = ReadBlock();
    // One difference reloads all the fields and their shadows, so the search can stop there.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (block.offsets[static_cast<std::size_t>(kFields[i].offset)] != shadow_[i]) {
            LoadFromSettings();
            break;
        }
    ShowAgain();
}

void CNavOffsetsConfig::OnOffset(std::size_t i)
{
    UpdateData(true);
    const Field& f = kFields[i];
    const auto at = static_cast<std::size_t>(f.offset);
    float inForce = 0;
    ChangeBlock([&](NavigationInputSettings& block) {
        // Both limits are exclusive: with a limit of 360, 359.99 is accepted and 360 or -360 is
        // refused. Text that yields no number is refused as well.
        const std::optional<double> typed = ReadTypedNumber(m_text[i]);
        // Out of range is refused, not clamped.
        const bool accepted = typed && *typed > -f.limit && *typed < f.limit;
        if (accepted) {
            // The offsets in force and the configured ones change together, each with its own
            // change counter.
            block.offsets[at] = block.configuredOffsets[at] = static_cast<float>(*typed);
            ++block.offsetsChangeCount;
            ++block.configuredOffsetsChangeCount;
        }
        // Read after the possible write, so a refused entry brings back the previous value in the
        // edit box.
        inForce = block.offsets[at];
        return accepted;
    });
    m_text[i] = FormatNumber(f.format, inForce);
    UpdateData(false);
}

// ---- ASLSensorOffsets

const DialogTemplate ASLSensorOffsets::Template{393, "Sensor Placement Configuration", 680, 52, kPopupCentred, {
    Label("Distance from top of sail to sonar array in feet:", 7, 10, 180, 8),
    Edit(1479, 190, 8, 30, 12, kRight),
    Label("Distance from top of sail to pressure sensor in feet:", 7, 28, 180, 8),
    Edit(1480, 190, 26, 30, 12, kRight),
    DefPushButton(IDOK, "Done", 620, 31, 50, 14),
}};

ASLSensorOffsets::ASLSensorOffsets(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    BindEdit(1479, [this] { OnOffset(false); });
    BindEdit(1480, [this] { OnOffset(true); });
    LoadFromSettings();
}

void ASLSensorOffsets::DoDataExchange(DataExchange& dx)
{
    dx.Text(1479, m_array);
    dx.Text(1480, m_pressure);
}

void ASLSensorOffsets::LoadFromSettings()
{
    const GeneralSettings& g = *Config().general();
    shadowArray_ = g.arrayOffset;
    shadowPressure_ = g.pressureSensorOffset;
    m_array = FormatNumber("%4.0f", shadowArray_);
    m_pressure = FormatNumber("%4.0f", shadowPressure_);
    MarkShowAgain();
}

void ASLSensorOffsets::RefreshIfChanged()
{
    const GeneralSettings& g = *Config().general();
    if (g.arrayOffset != shadowArray_ || g.pressureSensorOffset != shadowPressure_)
        LoadFromSettings();
    ShowAgain();
}

void ASLSensorOffsets::OnOffset(bool pressureSensor)
{
    UpdateData(true);
    GeneralSettings& g = *Config().general();
    float& shadow = pressureSensor ? shadowPressure_ : shadowArray_;
    float& field = pressureSensor ? g.pressureSensorOffset : g.arrayOffset;
    // The lambdas refer to locals of this method, so they must run before it returns. An accepted
    // value goes to both the shadow and the setting, which keeps the next refresh from reloading
    // for it.
    CommitFloat(
        pressureSensor ? m_pressure : m_array, "%4.0f", 0.0, 100.0, [&] { return static_cast<double>(shadow); },
        [&](double v) {
            shadow = field = static_cast<float>(v);
            g.MarkChanged();
        });
    UpdateData(false);
}

// ---- configNavOut

namespace {

// Runs parallel to kOutputs and m_checks: index 1, for example, joins control 1267 to
// depthOutput2. Reordering one table alone would make a box switch the wrong output.
constexpr int kOutputIds[4] = {1219, 1267, 1265, 1266};
constexpr std::int32_t GeneralSettings::*kOutputs[4] = {&GeneralSettings::depthOutput, &GeneralSettings::depthOutput2,
                                                        &GeneralSettings::altitudeOutput,
                                                        &GeneralSettings::headingOutput};

}  // namespace

const DialogTemplate configNavOut::Template{362, "NMEA Navigation Output", 680, 41, kPopupCentred, {
    AutoCheckBox(1219, "Depth - DPT", 7, 15, 70, 10),
    AutoCheckBox(1267, "Depth - DCU", 87, 15, 70, 10),
    AutoCheckBox(1265, "Altitude - DBT", 167, 15, 70, 10),
    AutoCheckBox(1266, "Heading - HDG", 247, 15, 70, 10),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

configNavOut::configNavOut(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    const GeneralSettings& g = *Config().general();
    for (int i = 0; i < 4; ++i) {
        m_checks[static_cast<std::size_t>(i)] = g.*kOutputs[i];
        // A click stores just its own output, leaving the other three settings untouched.
        BindClick(kOutputIds[i], [this, i] {
            UpdateData(true);
            Config().general()->*kOutputs[i] = m_checks[static_cast<std::size_t>(i)];
            UpdateData(false);
        });
    }
    MarkForUpdate();
}

void configNavOut::DoDataExchange(DataExchange& dx)
{
    for (int i = 0; i < 4; ++i)
        dx.Check(kOutputIds[i], m_checks[static_cast<std::size_t>(i)]);
}

void configNavOut::RefreshIfChanged()
{
    // Takes over the boxes' present state first, so that showing the members again cannot undo a
    // click.
    UpdateData(true);
    ShowAgain();
}

}  // namespace nerivade
