/*
 * Edits how the sonar subsystems are triggered, in three dialogs built on TriggerDialog. Typed and
 * stepped numbers go through a Field, which names a subsystem, a member and its range, and every
 * write ends in Store. Loading fills the texts and clears listsFilled_; the drop lists wait for a
 * refresh that finds a window, because they are filled in the control itself. The shadows tell a
 * refresh whether the settings moved since the last load or fill.
 */
#include "configpages/windows/couplingConfiguration.h"

#include "controlpages/SettingsEdits.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr std::uint32_t kHid = Style::Hidden;
constexpr std::uint32_t kRight = Style::RightAlign;

// The list, delay and divisor of one row at height y.
std::vector<ControlTemplate> Row(const char* name, int list, int delay, int divisor, int y)
{
    // The spin ids are derived as edit id plus one, so the ids passed in must leave the next
    // number free: delay 1126 takes 1127 and divisor 1130 takes 1131.
    return {Label(name, 7, y + 2, 24, 8),
            Label("Trigger Mode:", 34, y + 2, 48, 8),
            DropList(list, 84, y, 120, 80),
            Label("Delay: (ms)", 214, y + 2, 40, 8),
            Edit(delay, 256, y, 36, 12, kRight),
            Spin(delay + 1, 292, y, 10, 12),
            Label("Divisor:", 312, y + 2, 30, 8),
            Edit(divisor, 344, y, 24, 12, kRight),
            Spin(divisor + 1, 368, y, 10, 12)};
}

// Lets the static templates below be built from rows and a button in a single expression.
std::vector<ControlTemplate> Join(std::vector<ControlTemplate> a, const std::vector<ControlTemplate>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Reads the settings anew on each call and picks the member through a pointer, so one pair of
// handlers can serve every numeric field.
std::int32_t TriggerDialog::Live(const Field& f) { return Sonar().GetSettings(f.slot).*f.value; }

// The common way to write for all three dialogs. When clearOverride_ is set, any store also zeroes
// ExternalCouplingControl within the same edit, so the two changes cannot come apart.
void TriggerDialog::Store(int slot, const std::function<void(SubsystemSettings&)>& change)
{
    EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
        change(s);
        if (clearOverride_)
            s.ExternalCouplingControl = 0;
        return true;
    });
}

void TriggerDialog::OnTyped(const Field& f, std::string& text)
{
    UpdateData(true);
    CommitInt(
        text, "%d", f.low, f.high, [&] { return Live(f); },
        [&](std::int32_t v) {
            // Committing the number that is already live stores nothing, so leaving a field
            // untouched does not clear the override as a side effect.
            if (v != Live(f))
                Store(f.slot, [&](SubsystemSettings& s) { s.*f.value = v; });
        },
        IntRead::D);
    UpdateData(false);
}

// Steps start from the live value supplied here and share the range of the typed input.
void TriggerDialog::OnStep(const Field& f, std::string& text, int direction)
{
    UpdateData(true);
    StepIntField(text, "%d", direction, f.low, f.high, [&] { return Live(f); },
                 [&](std::int32_t v) { Store(f.slot, [&](SubsystemSettings& s) { s.*f.value = v; }); });
    UpdateData(false);
}

// The field is captured by value, so a temporary may be passed, but the text is captured by
// reference and must be a member that lives as long as the dialog.
void TriggerDialog::BindField(int editId, int spinId, const Field& f, std::string& text)
{
    BindEdit(editId, [this, f, &text] { OnTyped(f, text); });
    BindSpin(spinId, [this, f, &text](int d) { OnStep(f, text, d); });
}

// ---- couplingConfiguration

namespace {

struct RowIds {
    int list, delay, divisor;
};
// Row 0 is the high row and row 1 the low one. These ids must match those given to Row in the
// template; the spins are not listed because they follow their edits by one.
constexpr RowIds kRowIds[2] = {{1097, 1126, 1130}, {1098, 1128, 1132}};

}  // namespace

const DialogTemplate couplingConfiguration::Template{177, "Trigger Configuration", 680, 41, kPopupCentred,
    Join(Join(Row("High:", 1097, 1126, 1130, 5), Row("Low:", 1098, 1128, 1132, 22)),
         {DefPushButton(IDOK, "Done", 620, 13, 50, 14)})};

// Each row's subsystem is looked up once here and stays fixed in the field handlers.
couplingConfiguration::couplingConfiguration(const ConfigPageServices& services) : TriggerDialog(Template, services)
{
    for (int row = 0; row < 2; ++row) {
        const int slot = CouplingRowSubsystem(row);
        BindField(kRowIds[row].delay, kRowIds[row].delay + 1,
                  {slot, &SubsystemSettings::CouplingDelay, kDelayLow, kDelayHigh}, m_delay[row]);
        BindField(kRowIds[row].divisor, kRowIds[row].divisor + 1,
                  {slot, &SubsystemSettings::couplingDecimator, kDivisorLow, kDivisorHigh}, m_divisor[row]);
        // The row is captured by value, since the loop variable is gone by the time the handler
        // runs.
        BindCombo(kRowIds[row].list, [this, row] { OnList(row); });
    }
    LoadFromSettings();
}

// The drop lists are not part of this exchange; FillList and ListChoice deal with them.
void couplingConfiguration::DoDataExchange(DataExchange& dx)
{
    for (int row = 0; row < 2; ++row) {
        dx.Text(kRowIds[row].delay, m_delay[row]);
        dx.Text(kRowIds[row].divisor, m_divisor[row]);
    }
}

// The trigger shadow is not set here but by FillTriggerLists. A changed trigger therefore keeps
// counting as a difference until the list has really been filled with it.
void couplingConfiguration::LoadFromSettings()
{
    for (int row = 0; row < 2; ++row) {
        const SubsystemSettings s = Sonar().GetSettings(CouplingRowSubsystem(row));
        shadow_[row].delay = s.CouplingDelay;
        shadow_[row].divisor = s.couplingDecimator;
        shadow_[row].system = s.CouplingSystem;
        m_delay[row] = FormatInt("%d", s.CouplingDelay);
        m_divisor[row] = FormatInt("%d", s.couplingDecimator);
    }
    listsFilled_ = false;
    MarkShowAgain();
}

void couplingConfiguration::FillTriggerLists()
{
    for (int row = 0; row < 2; ++row) {
        const int slot = CouplingRowSubsystem(row);
        // A coupling the list cannot show (or to the row's own subsystem) is
        // repaired to the sub-bottom.
        if (CouplingNeedsRepair(Sonar().GetSettings(slot), slot))
            Store(slot, [](SubsystemSettings& s) { s.CouplingSystem = 0; });
        // Read again after the possible repair, so that the selection and the shadows match what
        // is now stored.
        const SubsystemSettings s = Sonar().GetSettings(slot);
        FillList(kRowIds[row].list, CouplingRowEntries(row), TriggerItemValue(s.Trigger, s.CouplingSystem));
        shadow_[row].trigger = s.Trigger;
        shadow_[row].system = s.CouplingSystem;
    }
    listsFilled_ = true;
}

// One difference in either row reloads both, so the search can stop there. The reload clears
// listsFilled_, and with a window present the lists are refilled in the same pass.
void couplingConfiguration::RefreshIfChanged()
{
    for (int row = 0; row < 2; ++row) {
        const SubsystemSettings s = Sonar().GetSettings(CouplingRowSubsystem(row));
        const Shadow& h = shadow_[row];
        if (h.delay != s.CouplingDelay || h.divisor != s.couplingDecimator || h.system != s.CouplingSystem ||
            h.trigger != s.Trigger) {
            LoadFromSettings();
            break;
        }
    }
    if (!listsFilled_ && HasWindow()) {
        FillTriggerLists();
        MarkShowAgain();
    }
    ShowAgain();
}

void couplingConfiguration::OnList(int row)
{
    UpdateData(true);
    const std::optional<std::int32_t> item = ListChoice(kRowIds[row].list);
    // Without a selection the handler ends before anything is stored, and the shadows stay as they
    // were.
    if (!item)
        return;
    Store(CouplingRowSubsystem(row), [&](SubsystemSettings& s) { ApplyTriggerItem(s, *item); });
    const SubsystemSettings s = Sonar().GetSettings(CouplingRowSubsystem(row));
    // Taking over the stored result keeps the next refresh from treating the user's own choice as
    // an outside change and refilling the list. Delay and divisor edits do not do this, so they
    // are followed by a reload.
    shadow_[row].trigger = s.Trigger;
    shadow_[row].system = s.CouplingSystem;
    UpdateData(false);
}

// ---- loneCouplingConfiguration

const DialogTemplate loneCouplingConfiguration::Template{294, "Trigger Configuration", 680, 41, kPopupCentred,
    Join(Row("", 1098, 1128, 1132, 13), {DefPushButton(IDOK, "Done", 620, 13, 50, 14)})};

// BindField is not used because it would fix the subsystem at construction; these handlers build
// the Field at each call and ask Slot() again.
loneCouplingConfiguration::loneCouplingConfiguration(const ConfigPageServices& services)
    : TriggerDialog(Template, services)
{
    // The subsystem follows the system type, read when the handler runs.
    BindEdit(1128, [this] { OnTyped({Slot(), &SubsystemSettings::CouplingDelay, kDelayLow, kDelayHigh}, m_delay); });
    BindSpin(1129, [this](int d) {
        OnStep({Slot(), &SubsystemSettings::CouplingDelay, kDelayLow, kDelayHigh}, m_delay, d);
    });
    BindEdit(1132, [this] {
        OnTyped({Slot(), &SubsystemSettings::couplingDecimator, kDivisorLow, kDivisorHigh}, m_divisor);
    });
    BindSpin(1133, [this](int d) {
        OnStep({Slot(), &SubsystemSettings::couplingDecimator, kDivisorLow, kDivisorHigh}, m_divisor, d);
    });
    BindCombo(1098, [this] { OnList(); });
    LoadFromSettings();
}

void loneCouplingConfiguration::DoDataExchange(DataExchange& dx)
{
    dx.Text(1128, m_delay);
    dx.Text(1132, m_divisor);
}

// As in the two-row dialog, the trigger shadow is left to the list fill, which also decides the
// selection.
void loneCouplingConfiguration::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(Slot());
    shadowDelay_ = s.CouplingDelay;
    shadowDivisor_ = s.couplingDecimator;
    shadowSystem_ = s.CouplingSystem;
    m_delay = FormatInt("%d", s.CouplingDelay);
    m_divisor = FormatInt("%d", s.couplingDecimator);
    listsFilled_ = false;
    MarkShowAgain();
}

// Repairs an unusable coupling first, then reads once more so that the list is filled from the
// stored state. The entries on offer depend on the system type.
void loneCouplingConfiguration::FillTriggerList()
{
    if (CouplingNeedsRepair(Sonar().GetSettings(Slot()), Slot()))
        Store(Slot(), [](SubsystemSettings& s) { s.CouplingSystem = 0; });
    const SubsystemSettings s = Sonar().GetSettings(Slot());
    FillList(1098, LoneTriggerEntries(SystemType()), TriggerItemValue(s.Trigger, s.CouplingSystem));
    shadowTrigger_ = s.Trigger;
    shadowSystem_ = s.CouplingSystem;
    listsFilled_ = true;
}

void loneCouplingConfiguration::RefreshIfChanged()
{
    const SubsystemSettings s = Sonar().GetSettings(Slot());
    if (shadowDelay_ != s.CouplingDelay || shadowDivisor_ != s.couplingDecimator ||
        shadowSystem_ != s.CouplingSystem || shadowTrigger_ != s.Trigger)
        LoadFromSettings();
    // appliedTrigger_ remembers the trigger for which the fields were last enabled or disabled, so
    // the controls are touched only on a change. It follows the shadow, which the list fill below
    // sets, so a trigger changed elsewhere takes effect on the fields at the next refresh.
    if (shadowTrigger_ != appliedTrigger_ && HasWindow()) {
        appliedTrigger_ = shadowTrigger_;
        // The internal trigger has no delay or divisor.
        EnableControls({1128, 1129, 1132, 1133}, appliedTrigger_ != 0);
    }
    if (!listsFilled_ && HasWindow()) {
        FillTriggerList();
        MarkShowAgain();
    }
    ShowAgain();
}

// Updates the trigger shadow directly, so the next refresh enables or disables the number fields
// without reloading the list.
void loneCouplingConfiguration::OnList()
{
    UpdateData(true);
    const std::optional<std::int32_t> item = ListChoice(1098);
    if (!item)
        return;
    Store(Slot(), [&](SubsystemSettings& s) { ApplyTriggerItem(s, *item); });
    const SubsystemSettings s = Sonar().GetSettings(Slot());
    shadowTrigger_ = s.Trigger;
    shadowSystem_ = s.CouplingSystem;
    UpdateData(false);
}

// ---- couplingConfigurationJorv

const DialogTemplate couplingConfigurationJorv::Template{313, "Trigger Configuration", 680, 31, kPopupCentred, {
    Label("Trigger Master:", 7, 10, 54, 8),
    DropList(1097, 62, 8, 100, 80),
    Label("Internal Divisor:", 172, 10, 56, 8),
    Edit(1132, 230, 8, 24, 12, kRight),
    Spin(1133, 254, 8, 10, 12),
    Label(1453, "External Divisor:", 274, 10, 58, 8, kHid),
    Edit(1130, 334, 8, 24, 12, kRight | kHid),
    Spin(1131, 358, 8, 10, 12, kHid),
    Label(1454, "External Delay: (ms)", 378, 10, 70, 8, kHid),
    Edit(1126, 450, 8, 36, 12, kRight | kHid),
    Spin(1127, 486, 8, 10, 12, kHid),
    DefPushButton(IDOK, "Done", 620, 8, 50, 14),
}};

// Whether an external trigger is offered is decided once, from the system type at construction.
// All fields here belong to subsystem 1, and nothing is loaded yet.
couplingConfigurationJorv::couplingConfigurationJorv(const ConfigPageServices& services)
    : TriggerDialog(Template, services), externalOffered_(ExternalTriggerOffered(services.SystemType()))
{
    // From here on, every store by this dialog also clears ExternalCouplingControl.
    clearOverride_ = true;
    BindField(1132, 1133, {1, &SubsystemSettings::InternalCouplingDecimator, kDivisorLow, kDivisorHigh},
              m_internalDivisor);
    BindField(1130, 1131, {1, &SubsystemSettings::ExternalCouplingDecimator, kDivisorLow, kDivisorHigh},
              m_externalDivisor);
    BindField(1126, 1127, {1, &SubsystemSettings::ExternalCouplingDelay, kDelayLow, kDelayHigh}, m_externalDelay);
    BindCombo(1097, [this] { OnList(); });
}

void couplingConfigurationJorv::DoDataExchange(DataExchange& dx)
{
    dx.Text(1126, m_externalDelay);
    dx.Text(1130, m_externalDivisor);
    dx.Text(1132, m_internalDivisor);
}

// Unlike in the other two dialogs, all the shadows are set here, including the one for the list,
// since the mode is a single stored number.
void couplingConfigurationJorv::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(1);
    shadowMode_ = s.CouplingMode;
    shadowInternal_ = s.InternalCouplingDecimator;
    shadowExternal_ = s.ExternalCouplingDecimator;
    shadowDelay_ = s.ExternalCouplingDelay;
    m_externalDelay = FormatInt("%d", s.ExternalCouplingDelay);
    m_externalDivisor = FormatInt("%d", s.ExternalCouplingDecimator);
    m_internalDivisor = FormatInt("%d", s.InternalCouplingDecimator);
    listsFilled_ = false;
    MarkShowAgain();
}

void couplingConfigurationJorv::EnableExternal(bool enable) { EnableControls({1130, 1131, 1126, 1127}, enable); }

void couplingConfigurationJorv::FillTriggerMasterList()
{
    // The entry values are the CouplingMode numbers themselves, so the live mode can serve as the
    // selection without conversion.
    std::vector<ListEntry> entries = {{" SideScan High", 21}, {" SideScan Low", 20}};
    if (externalOffered_)
        entries.push_back({" External", kTriggerExternal});
    ShowControls({1453, 1130, 1131, 1454, 1126, 1127}, externalOffered_);
    std::int32_t mode = Sonar().GetSettings(1).CouplingMode;
    // A stored external mode that this system does not offer is replaced by 21, the high
    // side-scan. The shadow still holds the old mode, so the next refresh reloads once and then
    // settles.
    if (mode == kTriggerExternal && !externalOffered_) {
        Store(1, [](SubsystemSettings& s) { s.CouplingMode = 21; });
        mode = 21;
    }
    // For a mode outside the list the external fields keep their state, and the fill below
    // receives no selection.
    if (externalOffered_ && (mode == 20 || mode == 21 || mode == kTriggerExternal))
        EnableExternal(mode == kTriggerExternal);
    FillList(1097, entries,
             mode == 20 || mode == 21 || mode == kTriggerExternal ? std::optional<std::int32_t>(mode) : std::nullopt);
    listsFilled_ = true;
}

void couplingConfigurationJorv::RefreshIfChanged()
{
    const int t = SystemType();
    if ((t == 13 || t == 22) && HasWindow()) {
        // Combines the pulse modes of both side-scans, so the word is 0 only when both are 0:
        // modes 0 and 2 give 2.
        const std::int32_t word = Sonar().GetSettings(1).PulseMode | Sonar().GetSettings(2).PulseMode;
        if (word != appliedPulseWord_) {
            appliedPulseWord_ = word;
            // Asks for a refill because the call below treats all fields alike. When the word
            // returns to 0 it enables the external fields too, and the fill then disables them
            // again if, say, mode 20 is active.
            listsFilled_ = false;
            // The master cannot change while a side-scan runs a multi-pulse mode.
            EnableControls({1097, 1132, 1133, 1130, 1131, 1126, 1127}, word == 0);
        }
    }
    const SubsystemSettings s = Sonar().GetSettings(1);
    if (shadowMode_ != s.CouplingMode || shadowInternal_ != s.InternalCouplingDecimator ||
        shadowExternal_ != s.ExternalCouplingDecimator || shadowDelay_ != s.ExternalCouplingDelay)
        LoadFromSettings();
    if (!listsFilled_ && HasWindow()) {
        FillTriggerMasterList();
        MarkShowAgain();
    }
    ShowAgain();
}

void couplingConfigurationJorv::OnList()
{
    UpdateData(true);
    const std::optional<std::int32_t> item = ListChoice(1097);
    if (!item)
        return;
    // The rule may turn the chosen item into another mode, so the enabling and the store both use
    // its result and not the item.
    const std::int32_t mode = TriggerMasterRule(*item, externalOffered_);
    if (externalOffered_)
        EnableExternal(mode == kTriggerExternal);
    // The mode shadow is not updated, so a changed mode makes the next refresh reload the texts
    // and refill the list from the stored value.
    Store(1, [&](SubsystemSettings& s) { s.CouplingMode = mode; });
    UpdateData(false);
}

}  // namespace nerivade
