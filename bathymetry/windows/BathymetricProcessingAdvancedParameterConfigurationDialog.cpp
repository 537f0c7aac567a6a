/*
 * Lets an engineer change the processor's altitude, TVG, suppression and array settings, with the
 * parameter store as the one place where values live. A handler first reads the controls into
 * members with UpdateData(true), then edits its field in the store; the text edits show the stored
 * value again, so a clamped or unreadable entry corrects itself. Changes made elsewhere arrive by
 * polling: RefreshIfChanged compares the store with the values last loaded or filled and reloads
 * on a difference. Showing, hiding and enabling the array section also waits for that poll,
 * because the double clicks set flags and touch no control.
 */
#include "bathymetry/windows/BathymetricProcessingAdvancedParameterConfigurationDialog.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "bathymetry/BathyParameterStore.h"
#include "platform/ui/CommonDialogs.h"

namespace nerivade {

namespace ui = platform::ui;
using namespace platform::ui::tmpl;
using ui::Style;

namespace {

constexpr std::uint16_t kManualAltitudeBit = 16;  // set: the altitude is not detected
// The controls of the array section, which RefreshIfChanged shows, hides and enables together. A
// control added to the section in the template must be listed here too, or it keeps its template
// style.
constexpr int kArraySection[] = {1493, 1489, 1044, 1492};

// One combo entry. The value in data is attached to the row and is what the store receives,
// because rows and values can differ: " Product" is row 2 but stores 3.
struct Item {
    const char* text;
    int data;
};
constexpr Item kSources[] = {{" Port", 0}, {" Starboard", 1}, {" Product", 3}};
constexpr Item kTvgTypes[] = {{" Off", 0}, {" Default", 1}, {" Display", 2}, {" Manual", 3}};
constexpr Item kLevels[] = {{" 1", 1}, {" 2", 2}, {" 3", 3}};

} // namespace

// The manual altitude pair and the array section start hidden, which matches a dialog with auto
// detection on and the section closed. The first RefreshIfChanged then sets their real state from
// the store and the flags.
const ui::DialogTemplate BathymetricProcessingAdvancedParameterConfigurationDialog::Template{
    396, "Bathymetric Processing Engineering Parameters", 300, 262, ui::kPopupWithClose, {
        Label("Warning:  Changing these parameters will have significant effects on the data.  These parameters "
              "should not be altered unless the user has a complete understanding of the consequences.",
              7, 7, 286, 26),
        GroupBox("Altitude Determination", 7, 36, 286, 60),
        AutoCheckBox(1488, "Auto Detect Altitude", 14, 48, 100, 10),
        Label("Only disable under extreme circumstances, such as when the processor consistently fails to "
              "determine the altitude or the seafloor is beyond the acoustic data.",
              14, 60, 272, 16),
        Label(1487, "Manual Altitude:", 14, 80, 70, 8, Style::Hidden),
        Edit(1455, 90, 78, 50, 12, Style::RightAlign | Style::Hidden),
        Label("Bottom Track Data Source:", 7, 104, 110, 8),
        DropList(1460, 120, 102, 70, 60),
        Label("TVG (dB / 100M):", 7, 120, 110, 8),
        DropList(1461, 120, 118, 70, 70),
        Edit(1474, 196, 118, 30, 12, Style::RightAlign),
        Label("Max TVG (dB):", 7, 136, 110, 8),
        Edit(1475, 120, 134, 30, 12, Style::RightAlign),
        GroupBox("Advanced Processing Refinements", 7, 152, 286, 42),
        Label("Multipath Suppression Level:", 14, 164, 150, 8),
        DropList(1451, 170, 162, 50, 60),
        Label("Maximum Across Track Average Size (M):", 14, 178, 150, 8),
        Edit(1452, 170, 176, 40, 12, Style::RightAlign),
        GroupBox(1493, "Array Information", 7, 198, 286, 40, Style::Hidden | Style::Disabled),
        AutoCheckBox(1492, "Manual Override", 14, 210, 80, 10, Style::Hidden | Style::Disabled),
        PushButton(1044, "Browse ...", 100, 208, 50, 14, Style::Hidden | Style::Disabled),
        Label(1489, "", 14, 224, 200, 8, Style::Hidden | Style::Disabled),
        DefPushButton(ui::IDOK, "Done", 243, 242, 50, 14),
    }};

// LoadValues runs here before a window exists, which works because it fills members and touches no
// control. The combo boxes need real controls, so they stay empty until the first RefreshIfChanged
// finds filled_ false. services.parameters must not be null: LoadValues reads through it at once.
BathymetricProcessingAdvancedParameterConfigurationDialog::BathymetricProcessingAdvancedParameterConfigurationDialog(
    const BathyDialogServices& services)
    : MainFrameDialog(Template), services_(services)
{
    for (int id : {1455, 1452, 1474, 1475}) {
        On(ui::EN_KILLFOCUS, id, [this, id] { OnEdit(id); });
        On(ui::EN_MAXTEXT, id, [this, id] { OnEdit(id); });
    }
    // A cancelled drop-down and a lost focus also run OnCombo, which then stores whatever row is
    // selected at that moment.
    for (int id : {1451, 1460, 1461})
        for (ui::NotifyCode code : {ui::CBN_SELENDOK, ui::CBN_SELENDCANCEL, ui::CBN_KILLFOCUS})
            On(code, id, [this, id] { OnCombo(id); });
    On(ui::BN_CLICKED, 1488, [this] { OnAutoDetect(); });
    On(ui::BN_CLICKED, 1492, [this] { OnManualOverride(); });
    On(ui::BN_CLICKED, 1044, [this] { OnBrowseArrayFolder(); });
    EnableToolTips(true);
    LoadValues();
}

// Negative entries give 0 and large ones 255, the range of the byte they are stored in: -5 becomes
// 0 and 300 becomes 255.
int BathymetricProcessingAdvancedParameterConfigurationDialog::ClampTvg(int value)
{
    return value < 0 ? 0 : std::min(value, 255);
}

// Unlike ClampTvg the lower end is 1, so an entry of 0 or -5 is stored as 1.
int BathymetricProcessingAdvancedParameterConfigurationDialog::ClampTvgMax(int value)
{
    return std::clamp(value, 1, 255);
}

// Moves values between controls and members, in the direction that dx carries. A text control
// takes part once its id is a key of texts_: LoadValues adds the four edits, and OnManualOverride
// adds the message label 1489 at its first use.
void BathymetricProcessingAdvancedParameterConfigurationDialog::DoDataExchange(ui::DataExchange& dx)
{
    dx.Check(1488, autoDetect_);
    dx.Check(1492, manualOverride_);
    for (auto& [id, text] : texts_)
        dx.Text(id, text);
}

// The last character of format picks the argument type, since passing a double to %i or %d is
// undefined behaviour. The format must therefore be non-empty and end with its conversion letter.
// The text lands in texts_ and reaches the control with the next UpdateData(false).
void BathymetricProcessingAdvancedParameterConfigurationDialog::SetText(int id, const char* format, double value)
{
    char text[48];
    if (format[std::char_traits<char>::length(format) - 1] == 'i' ||
        format[std::char_traits<char>::length(format) - 1] == 'd')
        std::snprintf(text, sizeof text, format, static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, format, value);
    texts_[id] = text;
}

// Commits one edit field: read, parse, clamp, store, then format the stored value back into the
// field. When parsing fails the store is left alone and the previous value replaces the typed
// text, so "abc" over a stored 12 shows 12 again.
void BathymetricProcessingAdvancedParameterConfigurationDialog::OnEdit(int id)
{
    UpdateData(true);
    BathyParameterStore& store = *services_.parameters;
    const std::string& text = texts_[id];
    // Each edit changes its one field on the record in force.
    auto set = [](auto& field, auto value) {
        // The result tells the store's Edit whether the field really changed, so leaving a field
        // without altering it reports false.
        if (field == value)
            return false;
        field = value;
        return true;
    };
    if (id == 1474 || id == 1475) {
        int v = 0;
        if (std::sscanf(text.c_str(), "%i", &v) == 1) {
            // Clamping has to come before the cast to a byte: 300 is stored as 255, while the cast
            // alone would wrap it to 44.
            const auto value = static_cast<std::uint8_t>(id == 1474 ? ClampTvg(v) : ClampTvgMax(v));
            store.Edit([&](BathyParameters& p) { return set(id == 1474 ? p.TVG : p.TVGMax, value); });
        }
        // The value is read again from the store and not taken from the typed text, so the field
        // shows what is in force even when nothing was parsed or stored.
        const BathyParameters now = store.GetParameters();
        SetText(id, "%3i", id == 1474 ? now.TVG : now.TVGMax);
    } else {
        float v = 0;
        const bool parsed = std::sscanf(text.c_str(), "%f", &v) == 1;
        if (id == 1455) {
            if (parsed)
                store.Edit([&](BathyParameters& p) { return set(p.Block.ManualAltitude, std::clamp(v, 0.0f, 500.0f)); });
            SetText(id, "%7.3f", store.GetParameters().Block.ManualAltitude);
        } else {
            if (parsed)
                store.Edit(
                    [&](BathyParameters& p) { return set(p.Block.MaxCrossTrackAverage, std::clamp(v, 0.0f, 10.0f)); });
            SetText(id, "%5.2f", store.GetParameters().Block.MaxCrossTrackAverage);
        }
    }
    UpdateData(false);
}

// Stores the value attached to the selected row. Each case also records it as the filled value, so
// the next RefreshIfChanged sees no difference and does not rebuild the list under the user's
// hands.
void BathymetricProcessingAdvancedParameterConfigurationDialog::OnCombo(int id)
{
    ui::ComboBoxCtrl box = GetComboBox(id);
    const int selected = box.GetCurSel();
    // Without a selected row there is no item data to read, and the stored setting stays as it is.
    if (selected < 0)
        return;
    const int data = static_cast<int>(box.GetItemData(selected));
    BathyParameterStore& store = *services_.parameters;
    switch (id) {
    case 1451:
        store.Edit([&](BathyParameters& p) {
            p.Block.SNRImprovementLevels = data;
            return true;
        });
        filledLevels_ = data;
        break;
    case 1460:
        store.Edit([&](BathyParameters& p) {
            p.Block.AltitudeDataSource = static_cast<std::uint8_t>(data);
            return true;
        });
        filledSource_ = data;
        break;
    default:
        store.Edit([&](BathyParameters& p) {
            p.TVGType = data;
            return true;
        });
        filledTvgType_ = data;
        // The TVG edit is open for type 3 alone, the maximum for every type but 2.
        // RefreshIfChanged repeats this rule after a refill, so both places must change together.
        GetDlgItem(1474).EnableWindow(data == 3);
        GetDlgItem(1475).EnableWindow(data != 2);
        break;
    }
}

// The box and the flag are opposites: ticking it clears bit 16 and unticking sets it, with the
// other flags kept. Flags of 48 become 32 when ticked. The manual altitude controls follow at the
// next RefreshIfChanged.
void BathymetricProcessingAdvancedParameterConfigurationDialog::OnAutoDetect()
{
    UpdateData(true);
    services_.parameters->Edit([this](BathyParameters& p) {
        p.Block.ProcessingFlags = static_cast<std::uint16_t>(autoDetect_ ? p.Block.ProcessingFlags & ~kManualAltitudeBit
                                                                         : p.Block.ProcessingFlags | kManualAltitudeBit);
        return true;
    });
}

// Loads the array files first and sets the override flag from the outcome, so the flag is never 1
// after a failed load. On failure the box unticks itself and the label gives the reason.
void BathymetricProcessingAdvancedParameterConfigurationDialog::OnManualOverride()
{
    UpdateData(true);
    // Drops the message of an earlier attempt, so a successful load or an untick leaves the label
    // empty.
    texts_[1489].clear();
    BathyParameterStore& store = *services_.parameters;
    std::uint8_t override = 0;
    if (!manualOverride_) {
        store.LoadArrayFiles(0);
    } else if (store.LoadArrayFiles(1) == 1) {
        override = 1;
    } else {
        manualOverride_ = 0;
        texts_[1489] = "Array Information Not Found";
    }
    store.Edit([override](BathyParameters& p) {
        p.ArrayInfoOverride = override;
        return true;
    });
    UpdateData(false);
}

void BathymetricProcessingAdvancedParameterConfigurationDialog::OnBrowseArrayFolder()
{
    // The chooser never changes the working folder, so nothing is saved or
    // restored around it: other threads open relative paths meanwhile.
    ui::FolderDialogRequest request;
    request.title = "Select folder containing SonarArrayInfo.ini and ArrayInformation* files";
    request.initialFolder = services_.parameters->GetArrayDir();
    request.owner = this;
    // Cancelling gives no folder and keeps the current one. A new folder is handed to the store,
    // while the override flag stays as it was until box 1492 is clicked.
    if (const std::optional<std::string> folder = ui::ChooseFolder(request))
        services_.parameters->SetArrayDir(*folder);
}

// A left double click shows or hides the array section; a right one enables or disables it, but
// just while it is shown. Hiding also drops the enabled state, so the section comes back disabled
// and needs another right double click.
void BathymetricProcessingAdvancedParameterConfigurationDialog::OnBackgroundDoubleClick(bool rightButton, int, int)
{
    if (!rightButton) {
        sectionShown_ = !sectionShown_;
        if (!sectionShown_)
            sectionEnabled_ = false;
    } else {
        sectionEnabled_ = sectionShown_ && !sectionEnabled_;
    }
}

// Rebuilds the three lists and selects the stored values. It needs existing controls, unlike
// LoadValues. The filled values come from the same snapshot as the selections, so a later store
// change is noticed.
void BathymetricProcessingAdvancedParameterConfigurationDialog::FillComboBoxes()
{
    const BathyParameters p = services_.parameters->GetParameters();
    auto fill = [this](int id, const auto& items, int selected) {
        ui::ComboBoxCtrl box = GetComboBox(id);
        box.ResetContent();
        int position = 0;
        for (const Item& item : items) {
            box.InsertString(position, item.text);
            box.SetItemData(position, item.data);
            ++position;
        }
        // Searches by attached value, not by row: a stored source of 3 selects row 2.
        box.SetCurSel(box.FindItemData(selected));
    };
    fill(1460, kSources, p.Block.AltitudeDataSource);
    fill(1461, kTvgTypes, p.TVGType);
    fill(1451, kLevels, p.Block.SNRImprovementLevels);
    filledSource_ = p.Block.AltitudeDataSource;
    filledTvgType_ = p.TVGType;
    filledLevels_ = p.Block.SNRImprovementLevels;
    filled_ = true;
    refreshNeeded_ = true;
}

// Copies the store into the members and remembers the same snapshot for comparison. The controls
// change later, when RefreshIfChanged sees refreshNeeded_ and sends the members out.
void BathymetricProcessingAdvancedParameterConfigurationDialog::LoadValues()
{
    const BathyParameters p = services_.parameters->GetParameters();
    SetText(1452, "%5.2f", p.Block.MaxCrossTrackAverage);
    SetText(1455, "%7.3f", p.Block.ManualAltitude);
    SetText(1474, "%d", p.TVG);
    SetText(1475, "%d", p.TVGMax);
    autoDetect_ = (p.Block.ProcessingFlags & kManualAltitudeBit) ? 0 : 1;
    manualOverride_ = p.ArrayInfoOverride == 1 ? 1 : 0;
    lastAverage_ = p.Block.MaxCrossTrackAverage;
    lastManual_ = p.Block.ManualAltitude;
    lastAuto_ = autoDetect_;
    lastTvg_ = p.TVG;
    lastTvgMax_ = p.TVGMax;
    lastTvgType_ = p.TVGType;
    refreshNeeded_ = true;
}

void BathymetricProcessingAdvancedParameterConfigurationDialog::RefreshIfChanged()
{
    if (!HasWindow())
        return;
    // Brings in what the controls hold now. The UpdateData(false) at the end writes every
    // exchanged control, and without this step it would replace a half-typed entry with an old
    // member value.
    UpdateData(true);
    const BathyParameters p = services_.parameters->GetParameters();
    // The applied values start at -1, which equals neither false nor true, so the first pass
    // always sets the section's controls.
    if (static_cast<int>(sectionShown_) != appliedShown_ || static_cast<int>(sectionEnabled_) != appliedEnabled_) {
        appliedShown_ = sectionShown_;
        appliedEnabled_ = sectionEnabled_;
        for (int id : kArraySection) {
            ui::Control c = GetDlgItem(id);
            c.ShowWindow(sectionShown_ ? ui::SW_SHOW : ui::SW_HIDE);
            c.EnableWindow(sectionShown_ && sectionEnabled_);
        }
    }
    if (!filled_ || p.Block.AltitudeDataSource != filledSource_ || p.TVGType != filledTvgType_ ||
        p.Block.SNRImprovementLevels != filledLevels_) {
        FillComboBoxes();
        GetDlgItem(1474).EnableWindow(p.TVGType == 3);
        GetDlgItem(1475).EnableWindow(p.TVGType != 2);
    }
    const int autoNow = (p.Block.ProcessingFlags & kManualAltitudeBit) ? 0 : 1;
    // One difference reloads all four texts and the two boxes. An entry made in this dialog does
    // not update the last values, so the next pass reloads once after it and catches up.
    if (p.Block.MaxCrossTrackAverage != lastAverage_ || p.Block.ManualAltitude != lastManual_ ||
        autoNow != lastAuto_ || p.TVG != lastTvg_ || p.TVGMax != lastTvgMax_)
        LoadValues();
    // Comes after the reload because LoadValues can change autoDetect_, and the label and edit
    // must follow the new state in the same pass.
    if (autoDetect_ != appliedAuto_) {
        appliedAuto_ = autoDetect_;
        for (int id : {1487, 1455})
            GetDlgItem(id).ShowWindow(autoDetect_ ? ui::SW_HIDE : ui::SW_SHOW);
    }
    if (refreshNeeded_) {
        UpdateData(false);
        refreshNeeded_ = false;
    }
}

std::string BathymetricProcessingAdvancedParameterConfigurationDialog::OnToolTipText(int id)
{
    static const std::map<int, const char*> kTexts = {
        {1044, "Select folder containing SonarArrayInfo.ini and ArrayInformation* files"},
        {1451, "Multipath Suppression Level [1 - 3]"},
        {1452, "Maximum across track averaging region in meters  [0.1 - 10.0]"},
        {1455, "Manual altitude in meters [0.0 - 350.0]"},
        {1460, "Data source for bottom tracking"},
        {1461, "TVG gain source"},
        {1474, "TVG gain in dB per 100 meters [0 - 255]"},
        {1475, "Maximum TVG gain to apply in dB [0 - 255]"},
        {1488, "Use bottom tracker to determine altitude"},
        {1492, "Manual selection to override system array information"},
        {1493, "Use caution when overriding system settings"},
    };
    // Id 0 and the Done button have no tip, so they return an empty text before the lookup.
    if (id == 0 || id == ui::IDOK)
        return {};
    return ToolTipFrom(kTexts, id);
}

} // namespace nerivade
