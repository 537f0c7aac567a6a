/*
 * Builds and runs the display configuration dialog for several families, where a Shape says which
 * parts a family has. MakeTemplate, the constructor, DoDataExchange and LoadFromSettings test the
 * same shape flags, so a new part must be added to all four. Handlers read the controls, store to
 * the general settings, a channel record or the display data object, and most then write the
 * controls back. RefreshIfChanged compares the live values with those last loaded and reloads
 * after a change. The display data object is fetched in SetMainFrame and may be null, so handlers
 * check it before use.
 */
#include "configpages/windows/configDisplay.h"

#include <cmath>

#include "display/DisplayParameterStore.h"
#include "display/DisplayProcessingParameters.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr std::uint32_t kRight = Style::RightAlign;
// Depth and sound speed are kept in metres; the feet shape converts only for showing, typing and
// stepping, so 30.48 m shows as 100.
constexpr double kFeetPerMetre = 3.28084;

// The subsample methods in list order.
const std::vector<ListEntry> kSubsample = {{" Maximum", 2}, {" Average", 1}, {" Select", 0}, {" Minimum", 3}};

// The depth source radios in tab order and the value each stands for.
constexpr std::int32_t kSourceValues[3] = {1, 2, 0};

// Turns a stored source into a radio index: 1 gives 0, 2 gives 1, and 0 gives 2, the None button.
// An unknown value returns the current index, so the selection stays as it was.
int SourceIndex(std::int32_t value, int current)
{
    for (int i = 0; i < 3; ++i)
        if (kSourceValues[i] == value)
            return i;
    return current;
}

void Add(std::vector<ControlTemplate>& c, std::initializer_list<ControlTemplate> more) { c.insert(c.end(), more); }

// A frequency group box at x: TVG start, the four checks, the list.
void GroupControls(std::vector<ControlTemplate>& c, const char* title, int x, int y, bool tvgStart, int tvgFirst,
                   int slant, int speed, int normalize, int autoTvg, int list, int width = 200)
{
    // The TVG row is optional but its space is kept: the other rows sit at fixed offsets from y
    // either way.
    Add(c, {GroupBox(title, x, y, width, 72)});
    if (tvgStart)
        Add(c, {Label("TVG Start", x + 7, y + 12, 36, 8),
                RadioButton(tvgFirst, "Origin", x + 46, y + 11, 40, 10, Style::Group),
                RadioButton(tvgFirst + 1, "Sea Floor", x + 90, y + 11, 50, 10)});
    // Style::Group on the first check ends the radio group above it; without it the checks would
    // count as part of the TVG Start group.
    Add(c, {AutoCheckBox(slant, "Slant Range Correction On", x + 7, y + 24, 100, 10, Style::Group),
            AutoCheckBox(speed, "Speed Correction On", x + 7, y + 36, 100, 10),
            AutoCheckBox(normalize, "Auto Normalize On", x + 112, y + 24, 84, 10),
            AutoCheckBox(autoTvg, "Auto TVG On", x + 112, y + 36, 84, 10),
            Label("Subsample Method:", x + 7, y + 53, 64, 8),
            DropList(list, x + 74, y + 51, 80, 60)});
}

}  // namespace

// The high frequency group edits channel record 3. After the record come the control ids for TVG
// start, slant, speed, normalize, auto TVG and the list, then the data members and line entries
// that these controls act on.
const DisplayConfigDialog::Group DisplayConfigDialog::kHigh{3, 1085, 1089, 1090, 1446, 1448, 1097,
                                                            &CSubBottomData::slantRangeHigh,
                                                            &CSubBottomData::speedCorrectHigh,
                                                            &CSubBottomData::PixelDisplay2,
                                                            CSubBottomData::HighPort,
                                                            CSubBottomData::HighStarboard};
const DisplayConfigDialog::Group DisplayConfigDialog::kLow{2, 1095, 1099, 1100, 1447, 1449, 1098,
                                                           &CSubBottomData::slantRangeLow,
                                                           &CSubBottomData::speedCorrectLow,
                                                           &CSubBottomData::PixelDisplay,
                                                           CSubBottomData::LowPort,
                                                           CSubBottomData::LowStarboard};
// Works on the record and data members of kLow, but its TVG start and correction controls have the
// ids of kHigh. A shape must therefore not combine this group with the high one.
const DisplayConfigDialog::Group DisplayConfigDialog::kPhases{2, 1085, 1089, 1090, 1447, 1449, 1098,
                                                              &CSubBottomData::slantRangeLow,
                                                              &CSubBottomData::speedCorrectLow,
                                                              &CSubBottomData::PixelDisplay,
                                                              CSubBottomData::LowPort,
                                                              CSubBottomData::LowStarboard};

// Groups are told apart by address, so only the three static objects may be passed; a copy of
// kHigh would be taken for kPhases.
bool DisplayConfigDialog::Carries(const Group& g) const
{
    if (&g == &kHigh)
        return shape_.highGroup;
    if (&g == &kLow)
        return shape_.lowGroup;
    return shape_.phases;
}

// Lays the parts out from left to right, moving x on by a box's width plus 8: 208 after a 200 wide
// box, 368 after the 360 wide phases box. Parts reuse ids with different meanings. For example,
// 1097 is the list of the high group, the override check of the feet row and the pulse phase spin,
// so those parts can't share a shape.
DialogTemplate DisplayConfigDialog::MakeTemplate(int id, const Shape& shape)
{
    std::vector<ControlTemplate> c;
    Add(c, {Label(shape.soundLabel, 7, 9, 90, 8), Edit(255, 98, 7, 30, 12, kRight | Style::DigitsOnly),
            Spin(256, 128, 7, 10, 12), Label("Mark:", 146, 9, 22, 8),
            Edit(shape.markId, 168, 7, 40, 12, kRight | Style::DigitsOnly)});
    if (shape.feet)
        Add(c, {Label("Manual Depth (feet)", 7, 26, 70, 8), Edit(1093, 98, 24, 30, 12, kRight),
                Spin(1101, 128, 24, 10, 12), AutoCheckBox(1097, "Override", 142, 25, 42, 10),
                Label("Manual Speed (Kn)", 192, 26, 66, 8), Edit(1091, 260, 24, 30, 12, kRight),
                Spin(1092, 290, 24, 10, 12), AutoCheckBox(1094, "Override", 304, 25, 42, 10)});
    else if (shape.manual)
        Add(c, {Label("Manual Altitude (M)", 7, 26, 70, 8), Edit(1087, 98, 24, 30, 12, kRight),
                Spin(1088, 128, 24, 10, 12), AutoCheckBox(1093, "Override", 142, 25, 42, 10),
                Label("Manual Speed (Kn)", 192, 26, 66, 8), Edit(1091, 260, 24, 30, 12, kRight),
                Spin(1092, 290, 24, 10, 12), AutoCheckBox(1094, "Override", 304, 25, 42, 10)});
    int x = 7;
    // The row of manual fields pushes the boxes down from 24 to 42.
    const int y = shape.manual || shape.feet ? 42 : 24;
    if (shape.highGroup) {
        GroupControls(c, "High Frequency", x, y, shape.tvgStart, 1085, 1089, 1090, 1446, 1448, 1097);
        x += 208;
    }
    if (shape.lowGroup) {
        GroupControls(c, shape.highGroup ? "Low Frequency" : "", x, y, shape.tvgStart, 1095, 1099, 1100, 1447, 1449,
                      1098);
        x += 208;
    }
    if (shape.phases) {
        // This box gets its TVG radios whatever tvgStart says, but BindGroup and DoDataExchange
        // handle them only when tvgStart is set, so a phases shape needs that flag as well.
        GroupControls(c, "", x, y, true, 1085, 1089, 1090, 1447, 1449, 1098, 360);
        Add(c, {AutoCheckBox(1095, "Auto Replication On", x + 210, y + 11, 90, 10, Style::Group),
                Label("Pulse Phase:", x + 210, y + 26, 50, 8), Edit(1096, x + 262, y + 24, 24, 12, kRight),
                Spin(1097, x + 286, y + 24, 10, 12), Label("Manual Phase:", x + 210, y + 41, 50, 8),
                Edit(1100, x + 262, y + 39, 24, 12, kRight), Spin(1101, x + 286, y + 39, 10, 12),
                AutoCheckBox(1099, "Override", x + 302, y + 40, 42, 10)});
        x += 368;
    }
    if (shape.subBottom) {
        Add(c, {GroupBox("", x, y, 200, 40), Label("TVG Start", x + 7, y + 12, 36, 8),
                RadioButton(1085, "Origin", x + 46, y + 11, 40, 10, Style::Group),
                RadioButton(1086, "Sea Floor", x + 90, y + 11, 50, 10),
                AutoCheckBox(1447, "Auto Normalize On", x + 7, y + 25, 84, 10, Style::Group),
                AutoCheckBox(1449, "Auto TVG On", x + 100, y + 25, 84, 10)});
        x += 208;
    }
    // The radios stand in the order of kSourceValues, with None last under an id that the shape
    // gives. m_source is a position in this order, so moving a button means changing that table
    // too.
    if (shape.noneSourceId)
        Add(c, {GroupBox(shape.sourceTitle, x, y, 80, 48),
                RadioButton(1144, "Pressure", x + 7, y + 11, 60, 10, Style::Group),
                RadioButton(1145, "Depth", x + 7, y + 23, 60, 10),
                RadioButton(shape.noneSourceId, "None", x + 7, y + 35, 60, 10)});
    const bool groups = shape.highGroup || shape.lowGroup || shape.phases || shape.subBottom || shape.noneSourceId;
    // With boxes below a manual row the height is 42 + 80 = 122 and Done sits at 101. With
    // neither, it is 24 + 20 = 44 and Done sits at 23.
    const int height = groups ? y + 80 : y + 20;
    Add(c, {DefPushButton(IDOK, "Done", 620, height - 21, 50, 14)});
    return DialogTemplate{id, "Display Configuration", 680, height, kPopupCentred, std::move(c)};
}

// Binds handlers only for controls that the shape has. As ids are reused, binding an absent part
// could attach its handler to another part's control.
DisplayConfigDialog::DisplayConfigDialog(const DialogTemplate& dialogTemplate, const Shape& shape,
                                         const ConfigPageServices& services)
    : ConfigDialog(dialogTemplate, services), shape_(shape)
{
    BindEdit(255, [this] { OnSoundSpeed(); });
    BindSpin(256, [this](int d) { OnSoundSpeedSpin(d); });
    BindEdit(shape_.markId, [this] { OnMark(); });
    if (shape_.manual) {
        BindEdit(1087, [this] { OnManual(true); });
        BindSpin(1088, [this](int d) { OnManualSpin(true, d); });
        BindEdit(1091, [this] { OnManual(false); });
        BindSpin(1092, [this](int d) { OnManualSpin(false, d); });
        // UpdateData(true) has to come first, because it brings the check box state into the
        // member that is then stored.
        BindClick(1093, [this] {
            UpdateData(true);
            General().AltitudeOverride = m_altitudeOverride;
            GeneralChanged();
            UpdateData(false);
        });
        BindClick(1094, [this] {
            UpdateData(true);
            General().SpeedOverride = m_speedOverride;
            GeneralChanged();
            UpdateData(false);
        });
    }
    if (shape_.feet) {
        BindEdit(1093, [this] { OnManualDepth(0, true); });
        BindSpin(1101, [this](int d) { OnManualDepth(d, false); });
        BindEdit(1091, [this] { OnManual(false); });
        BindSpin(1092, [this](int d) { OnManualSpin(false, d); });
        // The override works through DepthSource, where the layback dialog lists 0 as Manual and 1
        // as Pressure Sensor. Clearing the check selects 1 whatever the source was before the
        // override, so a former 2 is not brought back.
        BindClick(1097, [this] {
            UpdateData(true);
            General().DepthSource = m_depthOverride ? 0 : 1;
            GeneralChanged();
            UpdateData(false);
        });
        BindClick(1094, [this] {
            UpdateData(true);
            General().SpeedOverride = m_speedOverride;
            GeneralChanged();
            UpdateData(false);
        });
    }
    if (shape_.noneSourceId)
        for (int id : {1144, 1145, shape_.noneSourceId})
            BindClick(id, [this] { OnSource(); });
    if (shape_.highGroup)
        BindGroup(kHigh);
    if (shape_.lowGroup)
        BindGroup(kLow);
    if (shape_.phases) {
        BindGroup(kPhases);
        BindClick(1095, [this] { OnPhaseCheck(true); });
        BindEdit(1096, [this] { OnPulsePhase(0, true); });
        BindSpin(1097, [this](int d) { OnPulsePhase(d, false); });
        BindClick(1099, [this] { OnPhaseCheck(false); });
        BindEdit(1100, [this] { OnManualPhase(0, true); });
        BindSpin(1101, [this](int d) { OnManualPhase(d, false); });
    }
    if (shape_.subBottom) {
        BindClick(1085, [this] { OnSubBottomTvgStart(); });
        BindClick(1086, [this] { OnSubBottomTvgStart(); });
        BindClick(1447, [this] { OnSubBottomAuto(false); });
        BindClick(1449, [this] { OnSubBottomAuto(true); });
    }
    // Needs shape_ to be set. The display data object comes later, and SetMainFrame then loads
    // again.
    LoadFromSettings();
}

// The handlers keep a reference to g, so it must live as long as the dialog. The static groups do;
// the temporary one in LoadFromSettings would not.
void DisplayConfigDialog::BindGroup(const Group& g)
{
    // Record 3 uses slot 0 of the member arrays. Record 2 uses slot 1, for the low group and the
    // phases group alike.
    const int index = g.record == 3 ? 0 : 1;
    if (shape_.tvgStart) {
        BindClick(g.tvgFirst, [this, &g, index] { OnTvgStart(g, index); });
        BindClick(g.tvgFirst + 1, [this, &g, index] { OnTvgStart(g, index); });
    }
    BindClick(g.slant, [this, &g, index] { OnCorrection(g, index, false); });
    BindClick(g.speed, [this, &g, index] { OnCorrection(g, index, true); });
    BindClick(g.normalize, [this, &g, index] { OnAuto(g, index, false); });
    BindClick(g.autoTvg, [this, &g, index] { OnAuto(g, index, true); });
    BindCombo(g.list, [this, &g] { OnSubsample(g); });
}

GeneralSettings& DisplayConfigDialog::General() const { return *Config().general(); }

void DisplayConfigDialog::GeneralChanged() { General().MarkChanged(); }

DisplayParameterStore& DisplayConfigDialog::Store() const { return *Config().display; }

// Takes the display data object when the document callback is set, and reloads if it got one,
// since the sound speed and the corrections can be read only from that object.
void DisplayConfigDialog::SetMainFrame(std::function<void()> clearOpenFlag)
{
    ConfigDialog::SetMainFrame(std::move(clearOpenFlag));
    if (Config().displayDocument && (data_ = Config().displayDocument()) != nullptr)
        LoadFromSettings();
}

void DisplayConfigDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(255, m_sound);
    dx.Text(shape_.markId, m_mark);
    if (shape_.manual) {
        dx.Text(1087, m_altitude);
        dx.Text(1091, m_speed);
        dx.Check(1093, m_altitudeOverride);
        dx.Check(1094, m_speedOverride);
    }
    if (shape_.feet) {
        dx.Text(1093, m_depth);
        dx.Check(1097, m_depthOverride);
        dx.Text(1091, m_speed);
        dx.Check(1094, m_speedOverride);
    }
    if (shape_.noneSourceId)
        dx.Radio(1144, m_source);
    // The slots match those chosen in BindGroup. A group that the shape lacks is skipped, because
    // its ids are absent or belong to another part.
    for (const Group* g : {&kHigh, &kLow, &kPhases}) {
        const int i = g == &kHigh ? 0 : 1;
        if (!Carries(*g))
            continue;
        if (shape_.tvgStart)
            dx.Radio(g->tvgFirst, m_tvgStart[i]);
        dx.Check(g->slant, m_slant[i]);
        dx.Check(g->speed, m_speedCorrect[i]);
        dx.Check(g->normalize, m_normalize[i]);
        dx.Check(g->autoTvg, m_autoTvg[i]);
    }
    if (shape_.phases) {
        dx.Check(1095, m_replication);
        dx.Text(1096, m_pulsePhase);
        dx.Check(1099, m_phaseOverride);
        dx.Text(1100, m_manualPhase);
    }
    if (shape_.subBottom) {
        // The sub-bottom part has no static Group, so its controls are tied to slot 1 here by id;
        // LoadFromSettings fills the same slot.
        dx.Radio(1085, m_tvgStart[1]);
        dx.Check(1447, m_normalize[1]);
        dx.Check(1449, m_autoTvg[1]);
    }
}

// Runs one edit on a channel record between lock and unlock, and marks the record changed while it
// is still locked. Writing through this method keeps a new handler from missing either step.
void DisplayConfigDialog::EditChannel(int record, const std::function<void(DisplayProcessingParameters&)>& edit)
{
    DisplayProcessingParameters& r = Store().LockChannelParameters(record);
    edit(r);
    Store().MarkChannelChanged(r);
    Store().UnlockChannelParameters(record);
}

// Copies the record's flags into one slot while the record is locked. A nonzero TVGOrigin selects
// radio 0, Origin, and zero selects radio 1, Sea Floor. The auto flags count as on only when they
// are exactly 1, so a 2 shows as off.
void DisplayConfigDialog::LoadGroup(const Group& g, int index)
{
    DisplayProcessingParameters& r = Store().LockChannelParameters(g.record);
    m_tvgStart[index] = r.TVGOrigin ? 0 : 1;
    m_normalize[index] = r.AutoNormalizeOn == 1 ? 1 : 0;
    m_autoTvg[index] = r.AutoTvgOn == 1 ? 1 : 0;
    Store().UnlockChannelParameters(g.record);
}

// Fills the members from the live values and copies the same values to shadow_. A value that
// RefreshIfChanged compares with shadow_ must be copied here, or the dialog would reload on every
// refresh once that value had moved.
void DisplayConfigDialog::LoadFromSettings()
{
    GeneralSettings& general = General();
    if (shape_.noneSourceId) {
        m_source = SourceIndex(general.PressureSource, m_source);
        shadow_.source = general.PressureSource;
    }
    if (shape_.highGroup)
        LoadGroup(kHigh, 0);
    if (shape_.lowGroup)
        LoadGroup(kLow, 1);
    if (shape_.phases) {
        LoadGroup(kPhases, 1);
        m_replication = general.DYLTopReplication != 0 ? 1 : 0;
        m_pulsePhase = FormatInt("%2i", general.DYLDisplayTop + 1);
        m_phaseOverride = general.ManualPhaseOverride != 0 ? 1 : 0;
        m_manualPhase = FormatInt("%d", general.ManualPhase);
    }
    // LoadGroup uses only the record and the slot, so the other fields stay blank. Record 0
    // answers for records 0 and 1, which the sub-bottom handlers write alike.
    if (shape_.subBottom)
        LoadGroup({0, 1085, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0}, 1);
    if (shape_.manual) {
        m_altitudeOverride = general.AltitudeOverride;
        m_altitude = FormatNumber(shape_.subBottom ? "%7.2f" : "%6.1f", general.ManualBottom);
        m_speedOverride = general.SpeedOverride;
        m_speed = FormatNumber(shape_.subBottom ? "%7.2f" : "%6.2f", general.ManualSpeed);
    }
    if (shape_.feet) {
        m_depthOverride = general.DepthSource == 0 ? 1 : 0;
        m_depth = FormatNumber("%5.0f", general.ManualDepth * kFeetPerMetre);
        m_speedOverride = general.SpeedOverride;
        m_speed = FormatNumber("%6.2f", general.ManualSpeed);
    }
    shadow_.depthSource = general.DepthSource;
    shadow_.depth = general.ManualDepth;
    shadow_.speed = general.ManualSpeed;
    shadow_.altitudeOverride = general.AltitudeOverride;
    shadow_.speedOverride = general.SpeedOverride;
    m_mark = FormatInt("%7i", general.MarkNumber);
    shadow_.mark = general.MarkNumber;
    shadow_.changes = general.GetChangeCount();
    // Without the display data object, the sound speed and the corrections keep their former text
    // and state. With it, 1500 m/s shows as 4921 in the feet shape.
    if (data_) {
        shadow_.sound = data_->WaterSoundSpeed;
        m_sound = FormatNumber("%5.0f", shape_.feet ? data_->WaterSoundSpeed * kFeetPerMetre : data_->WaterSoundSpeed);
        m_slant = {data_->slantRangeHigh, data_->slantRangeLow};
        m_speedCorrect = {data_->speedCorrectHigh, data_->speedCorrectLow};
        shadow_.slantHigh = data_->slantRangeHigh;
        shadow_.slantLow = data_->slantRangeLow;
        shadow_.speedHigh = data_->speedCorrectHigh;
        shadow_.speedLow = data_->speedCorrectLow;
    }
    MarkShowAgain();
}

void DisplayConfigDialog::FillLists()
{
    for (const Group* g : {&kHigh, &kLow, &kPhases}) {
        if (!Carries(*g))
            continue;
        std::optional<std::int32_t> live;
        // With no data object or a field outside 0 to 3, live stays empty and no choice is passed.
        // The field holds an entry's value, not its position: 2 is Maximum, the first in the list.
        if (data_ && data_->*g->pixelField >= 0 && data_->*g->pixelField <= 3)
            live = data_->*g->pixelField;
        FillList(g->list, kSubsample, live);
    }
    listsFilled_ = true;
    MarkShowAgain();
}

// Fills the lists once there is a window, then reloads when a watched value has moved. Outside the
// phases family the watching needs the display data object; the last step runs in either case.
void DisplayConfigDialog::RefreshIfChanged()
{
    if (!listsFilled_ && HasWindow())
        FillLists();
    // The phases family follows every change of the general settings, with
    // or without a display data object.
    if (shape_.phases && General().GetChangeCount() != shadow_.changes)
        LoadFromSettings();
    if (data_) {
        const GeneralSettings& general = General();
        // The shape tests below keep a family from reloading because of a part it doesn't have.
        bool moved = general.MarkNumber != shadow_.mark;
        if (shape_.noneSourceId)
            moved = moved || general.PressureSource != shadow_.source;
        if (shape_.highGroup)
            moved = moved || data_->speedCorrectHigh != shadow_.speedHigh || data_->slantRangeHigh != shadow_.slantHigh;
        if (shape_.lowGroup || shape_.phases)
            moved = moved || data_->speedCorrectLow != shadow_.speedLow || data_->slantRangeLow != shadow_.slantLow;
        if (shape_.feet)
            moved = moved || general.SpeedOverride != shadow_.speedOverride ||
                    general.DepthSource != shadow_.depthSource || data_->WaterSoundSpeed != shadow_.sound ||
                    general.ManualDepth != shadow_.depth || general.ManualSpeed != shadow_.speed;
        if (shape_.subBottom) {
            // The record's flags are compared with the members and not with shadow_, by the same
            // rules that LoadGroup uses. A test for nonzero instead of 1 would see a change on
            // every refresh for a flag of 2.
            DisplayProcessingParameters& r = Store().LockChannelParameters(0);
            moved = moved || general.AltitudeOverride != shadow_.altitudeOverride ||
                    general.SpeedOverride != shadow_.speedOverride || (r.AutoNormalizeOn == 1) != (m_normalize[1] != 0) ||
                    (r.AutoTvgOn == 1) != (m_autoTvg[1] != 0) || (r.TVGOrigin ? 0 : 1) != m_tvgStart[1];
            Store().UnlockChannelParameters(0);
        }
        // The reload waits until record 0 is unlocked, because LoadGroup locks it again.
        if (moved)
            LoadFromSettings();
    }
    ShowAgain();
}

// Takes metres per second and needs data_, which both callers check. The display data and the
// general settings are given the same float. A spin also sets the sediment sound speed, while
// typing leaves it alone.
void DisplayConfigDialog::StoreSoundSpeed(double metres, bool spin)
{
    const float v = static_cast<float>(metres);
    data_->WaterSoundSpeed = v;
    General().SetWaterSoundSpeed(v);
    if (spin)
        General().SetSedimentSoundSpeed(v);
    GeneralChanged();
    data_->UpdateAllViews();
}

// In the feet shape, typing 9000 gives 2743 m/s, which is held at 1700 and reads back as 5577;
// typing 1500 is held at 1400 m/s and reads back as 4593. Text that yields no number stores
// nothing, and the current speed is shown again.
void DisplayConfigDialog::OnSoundSpeed()
{
    UpdateData(true);
    if (!data_)
        return;
    if (const std::optional<double> typed = ReadTypedNumber(m_sound)) {
        // Feet per second are kept within the metres the general settings
        // accept, so the display and the general settings never disagree.
        const double metres = shape_.feet ? ClampTo(ClampTo(*typed, 1500.0, 9000.0) / kFeetPerMetre, 1400.0, 1700.0)
                                          : ClampTo(*typed, 1400.0, 1700.0);
        StoreSoundSpeed(metres, false);
    }
    m_sound = FormatNumber("%5.0f", shape_.feet ? data_->WaterSoundSpeed * kFeetPerMetre : data_->WaterSoundSpeed);
    UpdateData(false);
}

void DisplayConfigDialog::OnSoundSpeedSpin(int direction)
{
    UpdateData(true);
    if (!data_ || direction == 0)
        return;
    if (shape_.feet) {
        // A step is 10 in the unit shown. From 1500 m/s the feet shape goes from 4921 to 4931 feet
        // per second, which stores about 1503.05 m/s.
        const double feet = ClampTo(data_->WaterSoundSpeed * kFeetPerMetre + 10.0 * direction, 1500.0, 9000.0);
        StoreSoundSpeed(ClampTo(feet / kFeetPerMetre, 1400.0, 1700.0), true);
        m_sound = FormatNumber("%5.0f", data_->WaterSoundSpeed * kFeetPerMetre);
    } else {
        StoreSoundSpeed(ClampTo(static_cast<float>(static_cast<double>(data_->WaterSoundSpeed) + 10.0 * direction),
                                1400.0, 1700.0),
                        true);
        m_sound = FormatNumber("%5.0f", data_->WaterSoundSpeed);
    }
    UpdateData(false);
}

// Steps and limits are in feet, the stored depth in metres: typing 100 stores 30.48, and a spin
// step moves it by one foot. An entry that yields no number leaves the depth as it was.
void DisplayConfigDialog::OnManualDepth(int direction, bool typed)
{
    UpdateData(true);
    GeneralSettings& g = General();
    const auto store = [&](double feet) {
        g.ManualDepth = static_cast<float>(feet / kFeetPerMetre);
        GeneralChanged();
    };
    if (typed) {
        if (const std::optional<double> v = ReadTypedNumber(m_depth))
            store(ClampTo(*v, 0.0, 20000.0));
    } else if (direction != 0) {
        store(ClampTo(g.ManualDepth * kFeetPerMetre + direction, 0.0, 20000.0));
    }
    m_depth = FormatNumber("%5.0f", g.ManualDepth * kFeetPerMetre);
    UpdateData(false);
}

void DisplayConfigDialog::OnMark()
{
    UpdateData(true);
    if (const std::optional<std::int32_t> typed = ReadTypedInt(m_mark)) {
        // MarkNumberRule decides which number is kept, so the text is afterwards made from the
        // setting and not from what was typed.
        General().MarkNumber = MarkNumberRule(*typed);
        GeneralChanged();
        if (Config().resetMarkCounters)
            Config().resetMarkCounters();
    }
    m_mark = FormatInt("%7i", General().MarkNumber);
    UpdateData(false);
}

// Serves both the altitude and the speed. The reference field stands for the chosen setting, which
// CommitFloat reads and writes through the two lambdas. Altitude may go up to 9000 and speed up to
// SpeedLimit().
void DisplayConfigDialog::OnManual(bool altitude)
{
    UpdateData(true);
    GeneralSettings& general = General();
    float& field = altitude ? general.ManualBottom : general.ManualSpeed;
    CommitFloat(
        altitude ? m_altitude : m_speed, altitude ? "%6.1f" : "%5.2f", 0.0, altitude ? 9000.0 : SpeedLimit(),
        [&] { return static_cast<double>(field); },
        [&](double v) {
            field = static_cast<float>(v);
            GeneralChanged();
        });
    UpdateData(false);
}

void DisplayConfigDialog::OnManualSpin(bool altitude, int direction)
{
    UpdateData(true);
    GeneralSettings& general = General();
    float& field = altitude ? general.ManualBottom : general.ManualSpeed;
    if (direction != 0) {
        const float high = altitude ? 9000.0f : static_cast<float>(SpeedLimit());
        // An upward step from 8999.5 ends at 9000 for the altitude. As fmax returns its other
        // operand when one is not a number, such a field comes out as 0 here.
        field = std::fmin(std::fmax(field + static_cast<float>(direction), 0.0f), high);
        GeneralChanged();
    }
    const char* format = altitude ? (shape_.subBottom || shape_.phases ? "%6.1f" : "%7.2f") : "%5.2f";
    (altitude ? m_altitude : m_speed) = FormatNumber(format, field);
    UpdateData(false);
}

void DisplayConfigDialog::OnSource()
{
    UpdateData(true);
    // The test guards the table lookup against an index that stands for no button. Radio 2, None,
    // stores 0.
    if (m_source >= 0 && m_source < 3) {
        General().PressureSource = kSourceValues[m_source];
        GeneralChanged();
    }
    UpdateData(false);
}

void DisplayConfigDialog::OnTvgStart(const Group& g, int index)
{
    // A negative index stands for no selection, and the record then stays as it is.
    UpdateData(true);
    if (m_tvgStart[index] >= 0)
        EditChannel(g.record, [&](DisplayProcessingParameters& r) { r.TVGOrigin = m_tvgStart[index] == 0 ? 1 : 0; });
    UpdateData(false);
}

// The corrections go into the display data object and not into the general settings, so
// GeneralChanged is not called. Without that object the method returns with nothing stored.
void DisplayConfigDialog::OnCorrection(const Group& g, int index, bool speed)
{
    UpdateData(true);
    UpdateData(false);
    if (!data_)
        return;
    if (!speed) {
        data_->*g.slantField = m_slant[index];
        return;
    }
    data_->*g.speedField = m_speedCorrect[index];
    if (shape_.phases)
        data_->speedCorrectHigh = m_speedCorrect[index];  // one switch for both frequencies
    // Turning speed correction on also sets the group's port and starboard entries in lines to 1,
    // and the high pair too for phases. Turning it off leaves all of them as they are.
    if (m_speedCorrect[index]) {
        data_->lines[static_cast<std::size_t>(g.linesPort)] = 1;
        data_->lines[static_cast<std::size_t>(g.linesStarboard)] = 1;
        if (shape_.phases) {
            data_->lines[CSubBottomData::HighPort] = 1;
            data_->lines[CSubBottomData::HighStarboard] = 1;
        }
    }
}

// Serves both phase checks; replication says which of the two was clicked, so only that setting is
// written.
void DisplayConfigDialog::OnPhaseCheck(bool replication)
{
    UpdateData(true);
    if (replication)
        General().DYLTopReplication = m_replication ? 1 : 0;
    else
        General().ManualPhaseOverride = m_phaseOverride ? 1 : 0;
    GeneralChanged();
    UpdateData(false);
}

void DisplayConfigDialog::OnPulsePhase(int direction, bool typed)
{
    // Shown one-based (1 to 4), kept zero-based (0 to 3).
    UpdateData(true);
    GeneralSettings& g = General();
    // Both lambdas deal in the one-based number, so the limits 1 and 4 can be passed on as they
    // are: a 3 in the field stores 2.
    const auto live = [&] { return g.DYLDisplayTop + 1; };
    const auto store = [&](std::int32_t phase) {
        g.DYLDisplayTop = phase - 1;
        GeneralChanged();
    };
    if (typed)
        CommitInt(m_pulsePhase, "%2i", 1, 4, live, store);
    else
        StepIntField(m_pulsePhase, "%2i", direction, 1, 4, live, store);
    UpdateData(false);
}

// Unlike the pulse phase, this number is kept as shown, from 1 to 4, with no offset.
void DisplayConfigDialog::OnManualPhase(int direction, bool typed)
{
    UpdateData(true);
    GeneralSettings& g = General();
    const auto live = [&] { return g.ManualPhase; };
    const auto store = [&](std::int32_t phase) {
        g.ManualPhase = phase;
        GeneralChanged();
    };
    if (typed)
        CommitInt(m_manualPhase, "%d", 1, 4, live, store, IntRead::D);
    else
        StepIntField(m_manualPhase, "%2d", direction, 1, 4, live, store);
    UpdateData(false);
}

// The flag and its request counters change under one lock. The counters go up only when the check
// is switched on, whereas RefTVG takes the current TVG when auto TVG is switched either way.
void DisplayConfigDialog::OnAuto(const Group& g, int index, bool tvg)
{
    UpdateData(true);
    EditChannel(g.record, [&](DisplayProcessingParameters& r) {
        if (tvg) {
            r.AutoTvgOn = m_autoTvg[index] ? 1 : 0;
            if (m_autoTvg[index])
                ++r.TvgRequests;
            r.RefTVG = static_cast<float>(r.TVG);
        } else {
            r.AutoNormalizeOn = m_normalize[index] ? 1 : 0;
            if (m_normalize[index]) {
                ++r.NormalizeRequests;
                ++r.NormalizeRequests2;
            }
        }
    });
    UpdateData(false);
}

// Stores only a value from 0 to 3, the range that FillLists accepts, and only when there is a
// display data object.
void DisplayConfigDialog::OnSubsample(const Group& g)
{
    UpdateData(true);
    const std::optional<std::int32_t> v = ListChoice(g.list);
    if (v && *v >= 0 && *v <= 3 && data_)
        data_->*g.pixelField = *v;
}

// Writes records 0 and 1 alike, each under its own lock. The dialog reads back record 0 only, so
// writing just one would let the two drift apart unseen.
void DisplayConfigDialog::OnSubBottomTvgStart()
{
    UpdateData(true);
    if (m_tvgStart[1] >= 0)
        for (int record : {0, 1})
            EditChannel(record, [&](DisplayProcessingParameters& r) { r.TVGOrigin = m_tvgStart[1] == 0 ? 1 : 0; });
    UpdateData(false);
}

// The counterpart of OnAuto for the sub-bottom part: slot 1 holds the state for both records,
// while each record's RefTVG comes from its own TVG.
void DisplayConfigDialog::OnSubBottomAuto(bool tvg)
{
    UpdateData(true);
    for (int record : {0, 1})
        EditChannel(record, [&](DisplayProcessingParameters& r) {
            if (tvg) {
                r.AutoTvgOn = m_autoTvg[1] ? 1 : 0;
                if (m_autoTvg[1])
                    ++r.TvgRequests;
                r.RefTVG = static_cast<float>(r.TVG);
            } else {
                r.AutoNormalizeOn = m_normalize[1] ? 1 : 0;
                if (m_normalize[1])
                    ++r.NormalizeRequests;  // the first counter only
            }
        });
    UpdateData(false);
}

// The families.
const DisplayConfigDialog::Shape configDisplaySS::kShape{true, true, true, true, 1146};
// Static objects in one source file are set up in the order written, and MakeTemplate reads the
// shape at that time, so a shape must stay above its template.
const DialogTemplate configDisplaySS::Template = MakeTemplate(164, kShape);
const DisplayConfigDialog::Shape configDisplaySibb::kShape{true, true, true, false, 0};
const DialogTemplate configDisplaySibb::Template = MakeTemplate(412, kShape);
const DisplayConfigDialog::Shape configDisplayRulm::kShape{true, false, true, false, 0};
const DialogTemplate configDisplayRulm::Template = MakeTemplate(404, kShape);
const DisplayConfigDialog::Shape configDisplayLSS::kShape{true, false, true, true, 1146, "Depth Source"};
const DialogTemplate configDisplayLSS::Template = MakeTemplate(295, kShape);
// With neither a manual row nor boxes, this family gets the 44 high dialog with just the sound
// speed, the mark and Done.
const DisplayConfigDialog::Shape configDisplayGeo::kShape{false, false, false, false, 0, "", 259, false,
                                                          "Water Sound Speed (M/sec):"};
const DialogTemplate configDisplayGeo::Template = MakeTemplate(324, kShape);
// The last flag selects the phases part, so slot 1 belongs to kPhases here; tvgStart is set
// because that part's radios depend on it.
const DisplayConfigDialog::Shape configDisplayDYLD::kShape{true, false, false, true, 0, "", 257, false,
                                                           "Sound Speed (M/sec):", false, true};
const DialogTemplate configDisplayDYLD::Template = MakeTemplate(193, kShape);
// The manual flag is off because the feet row brings its own speed and override controls under ids
// that the manual row uses too.
const DisplayConfigDialog::Shape configDisplayIMP::kShape{false, false, true, true, 0, "", 257, false,
                                                          "Sound Speed (feet/sec)", true};
const DialogTemplate configDisplayIMP::Template = MakeTemplate(339, kShape);
// None has id 1140 here instead of 1146, so code must not take the three source ids to be
// consecutive.
const DisplayConfigDialog::Shape configDisplaySB::kShape{true, false, false, false, 1140, "Status Display", 259, true,
                                                         "Water Sound Speed (M/sec):"};
const DialogTemplate configDisplaySB::Template = MakeTemplate(165, kShape);

}  // namespace nerivade
