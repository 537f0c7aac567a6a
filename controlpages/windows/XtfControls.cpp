/*
 * Lays out five strips of export options and keeps their controls in step with a shared
 * storage-settings store. A handler changes the store first and then writes its fields back to the
 * controls. In the other direction RefreshIfChanged compares the store with the values of the last
 * load, and LoadFromSettings copies any difference and marks the strip for showing. The gain
 * strips leave their kept values alone in the handlers, so a strip's own change is also found by
 * the next refresh, which then sets the enabled states. Rows carry control ids and member
 * pointers, so one class serves one or two frequencies.
 */
#include "controlpages/windows/XtfControls.h"

#include <algorithm>

#include "controlpages/PanelNumbers.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
// Bounds typed and stepped gains alike, so both ways of entry work to the same range of -699 to
// 699.
constexpr double kGainLimit = 699;
// Folds every nonzero byte to 1. Without this a stored 2 would differ from a box state of 1 on
// each refresh and cause endless reloads.
int Flag(std::uint8_t v) { return v != 0 ? 1 : 0; }
}  // namespace

StorageSettingsStore& StoreOf(const ControlPanelServices& services)
{
    return services.storage ? *services.storage : StorageSettingsStore::Instance();
}

const DialogTemplate DualSSXTFControl::Template{197, "XTF Controls", 680, 41, kPopupCentred, {
    AutoCheckBox(1162, "Use Rev. 34 Format", 7, 15, 80, 10),
    Label("High:", 100, 5, 20, 8),
    AutoCheckBox(1159, "Use Display Gains", 142, 5, 76, 10),
    Label("Gain (dB):", 232, 5, 38, 8),
    Edit(228, 273, 3, 18, 12, Style::RightAlign),
    Spin(229, 291, 3, 10, 12),
    Label("Starboard Gain (dB):", 314, 5, 74, 8),
    Edit(234, 391, 3, 18, 12, Style::RightAlign),
    Spin(235, 409, 3, 10, 12),
    Label("Low:", 100, 25, 20, 8),
    AutoCheckBox(1160, "Use Display Gains", 142, 25, 76, 10),
    Label("Gain (dB):", 232, 25, 38, 8),
    Edit(213, 273, 23, 18, 12, Style::RightAlign),
    Spin(214, 291, 23, 10, 12),
    Label("Starboard Gain (dB):", 314, 25, 74, 8),
    Edit(220, 391, 23, 18, 12, Style::RightAlign),
    Spin(221, 409, 23, 10, 12),
    AutoCheckBox(1161, "New File on Range change", 434, 15, 100, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

// The single row uses the same ids as the "Low:" row of the two-row strip (1160, 213, 214, 220,
// 221), and its constructor binds them to the same low-frequency settings.
const DialogTemplate SSXTFControl::Template{196, "XTF Controls", 680, 41, kPopupCentred, {
    AutoCheckBox(1162, "Use Rev. 34 Format", 8, 15, 80, 10),
    AutoCheckBox(1160, "Use Display Gains", 111, 15, 76, 10),
    Label("Gain (dB):", 202, 15, 38, 8),
    Edit(213, 242, 13, 18, 12, Style::RightAlign),
    Spin(214, 260, 13, 10, 12),
    Label("Starboard Gain (dB):", 284, 15, 74, 8),
    Edit(220, 360, 13, 18, 12, Style::RightAlign),
    Spin(221, 378, 13, 10, 12),
    AutoCheckBox(1161, "New File on Range change", 403, 15, 100, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

const DialogTemplate SBXTFControl::Template{195, "XTF Control", 680, 41, kPopupCentred, {
    AutoCheckBox(1161, "New File on Range change", 8, 15, 100, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

const DialogTemplate NoGainSSXTFControl::Template{199, "XTF Controls", 680, 41, kPopupCentred, {
    AutoCheckBox(1161, "New File on Range change", 328, 15, 100, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

const DialogTemplate SEGYOutputControls::Template{430, "SEG-Y Controls", 681, 42, DS_CAPTION | DS_SYSMENU, {
    Label("Floating Point Format:", 8, 16, 76, 8),
    ComboBox(1676, 85, 14, 60, 60),
    Label("Text Format:", 150, 15, 44, 8),
    ComboBox(1677, 195, 13, 50, 60),
    AutoCheckBox(1161, "New File on Range change", 264, 15, 100, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

// Each row ties its ids to its own settings, so the order of the rows has no bearing on the
// layout: the low row comes first here although "High:" is drawn above it.
DualSSXTFControl::DualSSXTFControl(const ControlPanelServices& services)
    : XtfGainControls(Template, services,
                      {{1160, 213, 214, 220, 221, &StorageSettings::XTFGainSSL, &StorageSettings::XTFStarboardGainSSL,
                        &StorageSettings::XTFLinkSSL},
                       {1159, 228, 229, 234, 235, &StorageSettings::XTFGainSSH, &StorageSettings::XTFStarboardGainSSH,
                        &StorageSettings::XTFLinkSSH}})
{
}

SSXTFControl::SSXTFControl(const ControlPanelServices& services)
    : XtfGainControls(Template, services,
                      {{1160, 213, 214, 220, 221, &StorageSettings::XTFGainSSL, &StorageSettings::XTFStarboardGainSSL,
                        &StorageSettings::XTFLinkSSL}})
{
}

XtfGainControls::XtfGainControls(const DialogTemplate& dialogTemplate, const ControlPanelServices& services,
                                 std::vector<Row> rows)
    : ControlPanel(dialogTemplate, services)
{
    // All rows must be in place before the handlers below are bound. They capture references to
    // elements of rows_, and a later push_back could move the elements and leave those references
    // dangling.
    for (const Row& r : rows)
        rows_.push_back(RowState{r, {}, {}});
    // Binds a check box to one stored flag. The setter receives exactly 0 or 1, and the kept copy
    // stays as it was. Ticking 1162, for example, stores 1 while keptRev_ is still 0, so the next
    // refresh reloads and ApplyEnables greys the rows.
    auto flagBox = [this](int id, std::function<void(StorageSettings&, std::uint8_t)> set) {
        BindClick(id, [this, id, set] {
            UpdateData(true);
            const std::uint8_t on = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
            StoreOf(Services()).Change([&](StorageSettings& s) { set(s, on); });
            UpdateData(false);
        });
    };
    flagBox(1162, [](StorageSettings& s, std::uint8_t on) { s.XtfRev18 = on; });
    flagBox(1161, [](StorageSettings& s, std::uint8_t on) { s.XTFSizeChange = on; });
    for (RowState& r : rows_) {
        auto link = r.row.link;
        flagBox(r.row.linkId, [link](StorageSettings& s, std::uint8_t on) { s.*link = on; });
        BindEdit(r.row.gainId, [this, &r] { OnGainTyped(r, false); });
        BindEdit(r.row.starboardId, [this, &r] { OnGainTyped(r, true); });
        BindSpin(r.row.gainSpin, [this, &r](int d) { OnGainSpin(r, false, d); });
        BindSpin(r.row.starboardSpin, [this, &r](int d) { OnGainSpin(r, true, d); });
    }
    LoadFromSettings();
}

void XtfGainControls::DoDataExchange(DataExchange& dx)
{
    dx.Check(1162, m_rev);
    dx.Check(1161, m_sizeChange);
    for (RowState& r : rows_) {
        dx.Check(r.row.linkId, r.link);
        dx.Text(r.row.gainId, r.gainText);
        dx.Text(r.row.starboardId, r.starboardText);
    }
}

// Stores a typed gain and then shows what the store holds, not what was typed. When TypedValue
// gives nothing the setting is untouched and the edit goes back to the stored gain.
void XtfGainControls::OnGainTyped(RowState& r, bool starboard)
{
    // Takes in the other controls first, since UpdateData(false) at the end writes all the fields
    // back and would otherwise put old text over them.
    UpdateData(true);
    float StorageSettings::*field = starboard ? r.row.starboard : r.row.gain;
    if (const auto v = TypedValue(starboard ? r.row.starboardId : r.row.gainId, -kGainLimit, kGainLimit)) {
        const float gain = static_cast<float>(*v);
        StoreOf(Services()).Change([&](StorageSettings& s) { s.*field = gain; });
    }
    (starboard ? r.starboardText : r.gainText) = FormatNumber("%3.0f", StoreOf(Services()).GetSettings().*field);
    UpdateData(false);
}

void XtfGainControls::OnGainSpin(RowState& r, bool starboard, int direction)
{
    UpdateData(true);
    float StorageSettings::*field = starboard ? r.row.starboard : r.row.gain;
    // A direction of 0 writes nothing and only shows the stored gain again.
    if (direction != 0)
        StoreOf(Services()).Change([&](StorageSettings& s) {
            // Steps from the stored gain, not from the text in the edit, and stops at the limits:
            // 12 with direction -1 gives 11, and 699 with direction 1 stays 699.
            s.*field = static_cast<float>(ClampTo(s.*field + direction, -kGainLimit, kGainLimit));
        });
    (starboard ? r.starboardText : r.gainText) = FormatNumber("%3.0f", StoreOf(Services()).GetSettings().*field);
    UpdateData(false);
}

void XtfGainControls::LoadFromSettings()
{
    // Works from one copy of the settings, so the kept values and the shown texts belong to the
    // same state.
    const StorageSettings s = StoreOf(Services()).GetSettings();
    for (RowState& r : rows_) {
        r.keptGain = s.*r.row.gain;
        r.keptStarboard = s.*r.row.starboard;
        r.gainText = FormatNumber("%3.0f", r.keptGain);
        r.starboardText = FormatNumber("%3.0f", r.keptStarboard);
        r.link = r.keptLink = Flag(s.*r.row.link);
    }
    m_rev = keptRev_ = Flag(s.XtfRev18);
    m_sizeChange = keptSizeChange_ = Flag(s.XTFSizeChange);
    // Only marks the strip. The enabled states and the showing itself follow in RefreshIfChanged.
    MarkShowAgain();
}

// Works from m_rev and the rows' link fields, so these must be loaded first. The revision flag
// overrides the rest: with it set, link boxes and gains are all disabled. With it clear and link
// at 1, the box stays usable and the row's four gain controls are disabled.
void XtfGainControls::ApplyEnables()
{
    const bool rev = m_rev != 0;
    for (RowState& r : rows_) {
        GetDlgItem(r.row.linkId).EnableWindow(!rev);
        const bool gains = !rev && r.link == 0;
        for (int id : {r.row.gainId, r.row.gainSpin, r.row.starboardId, r.row.starboardSpin})
            GetDlgItem(id).EnableWindow(gains);
    }
}

// The exact float comparison is sound because the kept gains are plain copies of the stored ones,
// not values read back from the rounded text.
void XtfGainControls::RefreshIfChanged()
{
    const StorageSettings s = StoreOf(Services()).GetSettings();
    bool changed = keptRev_ != Flag(s.XtfRev18) || keptSizeChange_ != Flag(s.XTFSizeChange);
    for (const RowState& r : rows_)
        changed = changed || r.keptGain != s.*r.row.gain || r.keptStarboard != s.*r.row.starboard ||
                  r.keptLink != Flag(s.*r.row.link);
    if (changed)
        LoadFromSettings();
    if (ShowAgainPending()) {
        ApplyEnables();
        ShowAgain();
    }
}

// There is no separate kept value here: m_sizeChange is both the state of the box and the value
// compared on refresh. After a click it already equals the stored flag, so no reload follows.
XtfSizeChangeControl::XtfSizeChangeControl(const DialogTemplate& dialogTemplate, const ControlPanelServices& services)
    : ControlPanel(dialogTemplate, services)
{
    BindClick(1161, [this] {
        UpdateData(true);
        const std::uint8_t on = m_sizeChange != 0 ? 1 : 0;
        StoreOf(Services()).Change([&](StorageSettings& s) { s.XTFSizeChange = on; });
        UpdateData(false);
    });
    m_sizeChange = -1;  // the first refresh reloads
}

void XtfSizeChangeControl::DoDataExchange(DataExchange& dx) { dx.Check(1161, m_sizeChange); }

void XtfSizeChangeControl::LoadFromSettings()
{
    m_sizeChange = Flag(StoreOf(Services()).GetSettings().XTFSizeChange);
    MarkShowAgain();
}

void XtfSizeChangeControl::RefreshIfChanged()
{
    if (m_sizeChange != Flag(StoreOf(Services()).GetSettings().XTFSizeChange))
        LoadFromSettings();
    ShowAgain();
}

// The lists carry the stored codes as item data, so the handlers don't depend on item positions.
// The constructor loads nothing; the first refresh does.
SEGYOutputControls::SEGYOutputControls(const ControlPanelServices& services) : ControlPanel(Template, services)
{
    BindCombo(1676, [this] {
        ComboBoxCtrl list = GetComboBox(1676);
        const int sel = list.GetCurSel();
        if (sel >= 0) {
            const auto code = static_cast<std::int32_t>(list.GetItemData(sel));
            // Stores only the two codes the list is filled with, so any other item data leaves the
            // setting as it is.
            if (code == 1 || code == 5)
                StoreOf(Services()).Change([&](StorageSettings& s) { s.SegyFormat = code; });
        }
        UpdateData(false);
    });
    BindCombo(1677, [this] {
        ComboBoxCtrl list = GetComboBox(1677);
        const int sel = list.GetCurSel();
        if (sel >= 0) {
            const auto code = static_cast<std::int32_t>(list.GetItemData(sel));
            if (code == 0 || code == 1)
                StoreOf(Services()).Change([&](StorageSettings& s) { s.SegyTextFormat = code; });
        }
        UpdateData(false);
    });
    BindClick(1161, [this] {
        UpdateData(true);
        const std::uint8_t on = m_change != 0 ? 1 : 0;
        // The box has the same id, 1161, as on the XTF strips but writes SegyChange, so the two
        // exports keep separate flags.
        StoreOf(Services()).Change([&](StorageSettings& s) { s.SegyChange = on; });
        UpdateData(false);
    });
    // Flag gives only 0 or 1, so -1 is sure to differ and the first refresh loads the strip and
    // fills the lists.
    m_change = -1;
}

void SEGYOutputControls::DoDataExchange(DataExchange& dx) { dx.Check(1161, m_change); }

void SEGYOutputControls::LoadFromSettings()
{
    const StorageSettings s = StoreOf(Services()).GetSettings();
    keptFormat_ = s.SegyFormat;
    keptTextFormat_ = s.SegyTextFormat;
    m_change = Flag(s.SegyChange);
    MarkShowAgain();
}

// Rebuilds both lists, selects the stored codes and repairs codes that no item stands for. With
// either list absent it returns before changing anything.
void SEGYOutputControls::FillFormatLists()
{
    ComboBoxCtrl format = GetComboBox(1676);
    ComboBoxCtrl text = GetComboBox(1677);
    if (!format.Exists() || !text.Exists())
        return;
    const StorageSettings s = StoreOf(Services()).GetSettings();
    // Emptied first because this runs again after each reload and would otherwise add the items
    // twice.
    format.ResetContent();
    format.InsertString(0, " IBM  (1) ");
    format.SetItemData(0, 1);
    format.InsertString(1, " IEEE (5) ");
    format.SetItemData(1, 5);
    format.SetCurSel(s.SegyFormat == 5 ? 1 : 0);
    // An unknown code is shown as IBM and stored as 1 to match. With 3 stored, keptFormat_ is 3,
    // so the next refresh finds 1, reloads once and then settles.
    if (s.SegyFormat != 1 && s.SegyFormat != 5)
        StoreOf(Services()).Change([](StorageSettings& x) { x.SegyFormat = 1; });
    text.ResetContent();
    text.InsertString(0, " EBCDIC ");
    text.SetItemData(0, 1);
    text.InsertString(1, " ASCII  ");
    text.SetItemData(1, 0);
    // Position and code run opposite ways in this list: code 1 is item 0 and code 0 is item 1.
    text.SetCurSel(s.SegyTextFormat == 0 ? 1 : 0);
    if (s.SegyTextFormat != 0 && s.SegyTextFormat != 1)
        StoreOf(Services()).Change([](StorageSettings& x) { x.SegyTextFormat = 1; });
}

void SEGYOutputControls::RefreshIfChanged()
{
    const StorageSettings s = StoreOf(Services()).GetSettings();
    if (keptFormat_ != s.SegyFormat || keptTextFormat_ != s.SegyTextFormat || m_change != Flag(s.SegyChange))
        LoadFromSettings();
    // The lists are refilled only when a showing is due, so an unchanged refresh doesn't disturb
    // the user's selection.
    if (ShowAgainPending()) {
        FillFormatLists();
        ShowAgain();
    }
}

}  // namespace nerivade
