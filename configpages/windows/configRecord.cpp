/*
 * Edits the recording options in three dialogs that share the size and free space fields of
 * RecordDialog. A handler reads the controls into members, writes the settings, then writes the
 * members back to the controls. RefreshIfChanged compares the live settings with what was last
 * loaded and calls the virtual LoadFromSettings when they differ, so changes made elsewhere reach
 * the page. Most values live in the storage record, but the free space warning lives in the alert
 * settings. Each dialog loads itself at the end of its own constructor, once its members exist.
 */
#include "configpages/windows/configRecord.h"

#include "recording/StorageSettingsStore.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Boxes with this style start hidden; the first refresh decides which of them the system type gets
// to see.
constexpr std::uint32_t kHid = Style::Hidden;

// Each spin has the id of its edit field plus one, and the constructor binds these same four ids,
// so a change here must be made there too. Labels sit two units below y to line up with the text
// in the edit fields.
std::vector<ControlTemplate> SizeControls(int y)
{
    return {Label("Maximum File Size (MB):", 7, y + 2, 80, 8), Edit(1083, 88, y, 36, 12, Style::RightAlign),
            Spin(1084, 124, y, 10, 12), Label("Free Space Warning (MB):", 142, y + 2, 84, 8),
            Edit(1085, 228, y, 40, 12, Style::RightAlign), Spin(1086, 268, y, 10, 12)};
}

// Takes both lists by value, so templates can be put together from temporaries inside a static
// initializer.
std::vector<ControlTemplate> With(std::vector<ControlTemplate> a, std::vector<ControlTemplate> b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Binds what the dialogs share but loads nothing: a virtual call made here would not reach the
// LoadFromSettings of the derived dialog.
RecordDialog::RecordDialog(const DialogTemplate& dialogTemplate, const ConfigPageServices& services)
    : ConfigDialog(dialogTemplate, services)
{
    BindEdit(1083, [this] { OnRecordSize(); });
    BindEdit(1085, [this] { OnDiskFree(); });
    BindSpin(1084, [this](int d) { OnRecordSizeSpin(d); });
    BindSpin(1086, [this](int d) { OnDiskFreeSpin(d); });
}

// The configuration may bring its own store; when that pointer is null, the process-wide instance
// is used. Reads and changes both go through here, so they meet the same store.
StorageSettingsStore& RecordDialog::Storage() const
{
    return Config().storage ? *Config().storage : StorageSettingsStore::Instance();
}

StorageSettings RecordDialog::Settings() const { return Storage().GetSettings(); }

void RecordDialog::ChangeStorage(const std::function<void(StorageSettings&)>& change) { Storage().Change(change); }

void RecordDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(1083, m_maxSize);
    dx.Text(1085, m_diskFree);
}

// The shadows keep the plain numbers while the texts are padded for display, so a later comparison
// does not depend on the format or on what the user is typing.
void RecordDialog::LoadSizes()
{
    shadowMaxSize_ = Settings().MaxRecordSize;
    shadowDiskFree_ = Alerts().MinDiskFree;
    m_maxSize = FormatInt("%4i", shadowMaxSize_);
    m_diskFree = FormatInt("%5i", shadowDiskFree_);
}

bool RecordDialog::SizesMoved() const
{
    return Settings().MaxRecordSize != shadowMaxSize_ || Alerts().MinDiskFree != shadowDiskFree_;
}

// LoadFromSettings is virtual, so a moved size reloads the whole derived dialog and not just the
// two texts. ShowAgain runs on every refresh, whether or not anything was reloaded.
void RecordDialog::RefreshIfChanged()
{
    if (SizesMoved())
        LoadFromSettings();
    ShowAgain();
}

// The controls must be read first, because the change passed in usually takes its value from a
// member that the click has just altered.
void RecordDialog::OnChoice(const std::function<void(StorageSettings&)>& change)
{
    UpdateData(true);
    ChangeStorage(change);
    UpdateData(false);
}

// The shadow is left alone on purpose of the refresh: after a commit from 100 to 200 it still
// holds 100, so SizesMoved is true and the next refresh reloads the text from the stored value.
void RecordDialog::OnRecordSize()
{
    UpdateData(true);
    CommitInt(m_maxSize, "%4i", kMaxRecordSizeLow, kMaxRecordSizeHigh, [this] { return Settings().MaxRecordSize; },
              [this](std::int32_t v) { ChangeStorage([v](StorageSettings& s) { s.MaxRecordSize = v; }); });
    UpdateData(false);
}

void RecordDialog::OnRecordSizeSpin(int direction)
{
    UpdateData(true);
    StepIntField(m_maxSize, "%4i", direction, kMaxRecordSizeLow, kMaxRecordSizeHigh,
                 [this] { return Settings().MaxRecordSize; },
                 [this](std::int32_t v) { ChangeStorage([v](StorageSettings& s) { s.MaxRecordSize = v; }); });
    UpdateData(false);
}

// This limit belongs to the alert settings, so it does not pass through ChangeStorage. The record
// is copied, one field is replaced and the whole record is stored, which carries the other alert
// values along.
void RecordDialog::OnDiskFree()
{
    UpdateData(true);
    CommitInt(m_diskFree, "%5i", kMinDiskFreeLow, kMinDiskFreeHigh, [this] { return Alerts().MinDiskFree; },
              [this](std::int32_t v) {
                  AlertSettings a = Alerts();
                  a.MinDiskFree = v;
                  StoreAlerts(a);
              });
    UpdateData(false);
}

// Same copy, change and store as for typed input; the step and the typed value share one range and
// one format.
void RecordDialog::OnDiskFreeSpin(int direction)
{
    UpdateData(true);
    StepIntField(m_diskFree, "%5i", direction, kMinDiskFreeLow, kMinDiskFreeHigh, [this] { return Alerts().MinDiskFree; },
                 [this](std::int32_t v) {
                     AlertSettings a = Alerts();
                     a.MinDiskFree = v;
                     StoreAlerts(a);
                 });
    UpdateData(false);
}

const DialogTemplate configRecord::Template{150, "Record Configuration", 680, 47, kPopupCentred, With(SizeControls(7), {
    AutoCheckBox(1159, "XTF Output", 290, 9, 60, 10, kHid),
    AutoCheckBox(1162, "SEG-Y Output", 355, 9, 64, 10, kHid),
    AutoCheckBox(1158, "Diagnostic Output", 290, 24, 76, 10, kHid),
    AutoCheckBox(1160, "File Name Matching", 420, 9, 80, 10, kHid),
    AutoCheckBox(1161, "Unprocessed Stave Data", 505, 9, 96, 10, kHid),
    DefPushButton(IDOK, "Done", 620, 26, 50, 14),
})};

// The handlers read m_ inside the change, which OnChoice runs after it has brought the controls
// in.
configRecord::configRecord(const ConfigPageServices& services) : RecordDialog(Template, services)
{
    BindClick(1158, [this] { OnChoice([this](StorageSettings& s) { s.SlotEnable[kSlotAlt] = m_.diagnostic ? 1 : 0; }); });
    // XTF output depends on the system type, so ApplyXtfOutput sets it instead of a single slot
    // write here; XtfOutputShown is its counterpart when the box is loaded.
    BindClick(1159, [this] {
        OnChoice([this](StorageSettings& s) { ApplyXtfOutput(s, SystemType(), m_.xtf != 0); });
    });
    BindClick(1160, [this] { OnChoice([this](StorageSettings& s) { s.MatchNames = m_.matchNames ? 1 : 0; }); });
    BindClick(1161, [this] { OnChoice([this](StorageSettings& s) { s.SlotEnable[kSlotStave] = m_.stave ? 1 : 0; }); });
    BindClick(1162, [this] { OnChoice([this](StorageSettings& s) { s.SlotEnable[kSlotSegy] = m_.segy ? 1 : 0; }); });
    LoadFromSettings();
}

// Reduces every flag to 0 or 1, so the result can be compared with m_ as the check boxes leave it.
// A stored flag going from 1 to 2 gives equal boxes and causes no reload.
configRecord::Boxes configRecord::BoxesOf(const StorageSettings& s)
{
    Boxes b;
    b.xtf = XtfOutputShown(s) ? 1 : 0;
    b.matchNames = s.MatchNames ? 1 : 0;
    b.diagnostic = s.SlotEnable[kSlotAlt] ? 1 : 0;
    b.stave = s.SlotEnable[kSlotStave] ? 1 : 0;
    b.segy = s.SlotEnable[kSlotSegy] ? 1 : 0;
    return b;
}

void configRecord::DoDataExchange(DataExchange& dx)
{
    RecordDialog::DoDataExchange(dx);
    dx.Check(1162, m_.segy);
    dx.Check(1158, m_.diagnostic);
    dx.Check(1159, m_.xtf);
    dx.Check(1160, m_.matchNames);
    dx.Check(1161, m_.stave);
}

void configRecord::LoadFromSettings()
{
    m_ = BoxesOf(Settings());
    LoadSizes();
    MarkShowAgain();
}

// m_ doubles as the shadow of the check boxes, so no separate copy is kept for them. The part
// after the early return runs once, on the first refresh, and sets which boxes the system type
// shows.
void configRecord::RefreshIfChanged()
{
    if (SizesMoved() || !(BoxesOf(Settings()) == m_))
        LoadFromSettings();
    ShowAgain();
    if (!firstRefresh_)
        return;
    firstRefresh_ = false;
    const RecordBoxes boxes = RecordBoxesFor(SystemType());
    // These two boxes stay hidden for every system type, yet they remain in the data exchange, so
    // m_ still follows their slots.
    EnableControls({1158}, false);
    ShowControls({1158, 1162}, false);
    // File name matching has separate flags for shown and enabled, so it can be visible but
    // greyed; the boxes below use one flag for both.
    EnableControls({1160}, boxes.matchNamesEnabled);
    ShowControls({1160}, boxes.matchNames);
    ShowControls({1161}, boxes.stave);
    EnableControls({1161}, boxes.stave);
    ShowControls({1159}, boxes.xtf);
    EnableControls({1159}, boxes.xtf);
    UpdateData(false);
}

namespace {

// Style::Group starts a new radio group, which keeps the text header pair and the data format pair
// independent. The group style on the last check box ends the second pair.
std::vector<ControlTemplate> SegyControls(int x, int y)
{
    return {GroupBox("Text Header", x, y, 70, 31),
            RadioButton(1229, "ASCII", x + 6, y + 9, 50, 10, Style::Group),
            RadioButton(1230, "EBCDIC", x + 6, y + 19, 50, 10),
            GroupBox("Data Format", x + 76, y, 96, 31),
            RadioButton(1231, "IBM Floating Point", x + 82, y + 9, 84, 10, Style::Group),
            RadioButton(1232, "IEEE Floating Point", x + 82, y + 19, 84, 10),
            AutoCheckBox(1219, "New File On Parameter Change", x + 178, y + 13, 120, 10, Style::Group)};
}

}  // namespace

const DialogTemplate configRecordGeo::Template{326, "Record Configuration", 680, 47, kPopupCentred,
    With(With(SizeControls(17), SegyControls(290, 5)), {DefPushButton(IDOK, "Done", 620, 26, 50, 14)})};

// Delegates to the protected constructor for the bindings and then loads. The load is kept out of
// that one so that a derived dialog can run its own load after its members are built.
configRecordGeo::configRecordGeo(const ConfigPageServices& services) : configRecordGeo(Template, services)
{
    LoadFromSettings();
}

configRecordGeo::configRecordGeo(const DialogTemplate& dialogTemplate, const ConfigPageServices& services)
    : RecordDialog(dialogTemplate, services)
{
    BindClick(1229, [this] { OnChoice([](StorageSettings& s) { s.SegyTextFormat = 0; }); });
    BindClick(1230, [this] { OnChoice([](StorageSettings& s) { s.SegyTextFormat = 1; }); });
    // The stored format is not the button index: the first button stores 1 and the second stores
    // 5, and LoadSegy maps them back to 0 and 1.
    BindClick(1231, [this] { OnChoice([](StorageSettings& s) { s.SegyFormat = 1; }); });
    BindClick(1232, [this] { OnChoice([](StorageSettings& s) { s.SegyFormat = 5; }); });
    // Goes through a virtual method at click time, so a derived dialog can store more than one
    // flag for the same box.
    BindClick(1219, [this] { OnNewFile(); });
}

void configRecordGeo::OnNewFile()
{
    OnChoice([this](StorageSettings& s) { s.SegyChange = m_newFile ? 1 : 0; });
}

void configRecordGeo::DoDataExchange(DataExchange& dx)
{
    RecordDialog::DoDataExchange(dx);
    dx.Check(1219, m_newFile);
    dx.Radio(1231, m_dataFormat);
    dx.Radio(1229, m_textHeader);
}

// Only the first value of each pair is tested, so any other number selects the second button:
// SegyFormat 1 gives index 0, while 5 gives index 1.
void configRecordGeo::LoadSegy(const StorageSettings& s)
{
    m_dataFormat = s.SegyFormat == 1 ? 0 : 1;
    m_textHeader = s.SegyTextFormat == 0 ? 0 : 1;
}

void configRecordGeo::LoadFromSettings()
{
    const StorageSettings s = Settings();
    m_newFile = s.SegyChange ? 1 : 0;
    LoadSegy(s);
    LoadSizes();
    MarkShowAgain();
}

const DialogTemplate configRecordSBPP::Template{431, "Record Configuration", 589, 65, kPopupCentred,
    With(With(SizeControls(5), {GroupBox("SEG-Y Recording", 7, 20, 410, 43)}), With(SegyControls(13, 30), {
        AutoCheckBox(1159, "XTF Output", 300, 7, 60, 10),
        AutoCheckBox(1162, "SEG-Y Output", 330, 43, 64, 10),
        DefPushButton(IDOK, "Done", 529, 44, 50, 14),
    }))};

configRecordSBPP::configRecordSBPP(const ConfigPageServices& services) : configRecordGeo(Template, services)
{
    // One box drives four slots. Checking it gives 1, 1, 0, 0 and clearing it gives 0, 0, 0, 0, so
    // the low and high slots end up off either way.
    BindClick(1159, [this] {
        OnChoice([this](StorageSettings& s) {
            s.SlotEnable[kSlotXtf] = s.SlotEnable[kSlotXtfA] = m_xtf ? 1 : 0;
            s.SlotEnable[kSlotXtfLow] = s.SlotEnable[kSlotXtfHigh] = 0;
        });
    });
    // Both SEG-Y slots are written together, which is why loading needs to look at just one of
    // them.
    BindClick(1162, [this] {
        OnChoice([this](StorageSettings& s) { s.SlotEnable[kSlotSegy] = s.SlotEnable[kSlotSegyA] = m_segy ? 1 : 0; });
    });
    LoadFromSettings();
}

void configRecordSBPP::OnNewFile()
{
    OnChoice([this](StorageSettings& s) { s.SegyChange = s.XTFSizeChange = m_newFile ? 1 : 0; });
}

void configRecordSBPP::DoDataExchange(DataExchange& dx)
{
    configRecordGeo::DoDataExchange(dx);
    dx.Check(1162, m_segy);
    dx.Check(1159, m_xtf);
}

// Evens out the flags before anything is loaded, then takes a fresh snapshot so that the boxes
// show the values after that step.
void configRecordSBPP::LoadFromSettings()
{
    // The two "new file" flags stay equal under this dialog, also when it
    // only loads.
    auto unequal = [](const StorageSettings& s) { return (s.SegyChange != 0) != (s.XTFSizeChange != 0); };
    // The first test avoids a store when the flags already agree. It is repeated inside the change
    // because the record may have moved between the read and the lock. If either flag is on, both
    // become 1: 0 and 1 turn into 1 and 1.
    if (unequal(Settings()))
        ChangeStorage([&](StorageSettings& s) {
            if (unequal(s))
                s.SegyChange = s.XTFSizeChange = 1;
        });
    const StorageSettings s = Settings();
    m_xtf = s.SlotEnable[kSlotXtf] ? 1 : 0;
    m_newFile = s.SegyChange ? 1 : 0;
    LoadSegy(s);
    m_segy = s.SlotEnable[kSlotSegy] ? 1 : 0;
    LoadSizes();
    MarkShowAgain();
}

}  // namespace nerivade
