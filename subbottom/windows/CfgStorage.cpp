/*
 * Edits the recording settings and carries the Record and Stop buttons. The buttons only note the
 * wanted mode; the storing exchange then saves it together with the fields, so a click also saves
 * pending edits. On loading, the wanted mode follows the stored one when that has changed. The
 * file dialog feeds the same path by filling the two text fields and storing them, and the poll
 * writes the file status and queue lines.
 */
#include "subbottom/windows/CfgStorage.h"

#include "core/windows/pages/PageExchange.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageSettingsStore.h"

#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using vantu::ExchangeContext;
using vantu::PageChoice;

namespace {

const PageChoice kFormats[] = {
    {1, "Quorvane QDX Format (Recommended)"}, {3, "Standard SEG-Y"}, {4, "XTF"}, {0, nullptr}};
// The number in the label is SEG-Y's own format code, not the stored value: IBM (1) is stored as
// 2, IEEE (5) as 3.
const PageChoice kFloats[] = {{2, "IBM Floats (1)"}, {3, "IEEE Floats(5)"}, {0, nullptr}};
const PageChoice kTexts[] = {{0, "EBCDIC"}, {1, "ASCII"}, {0, nullptr}};

} // namespace

const DialogTemplate CfgStorage::Template{161, "Record", 300, 214, kPage, {
    GroupBox("Record Format", 7, 5, 286, 80),
    DropList(IdFormat, 13, 17, 150, 60),
    Label("SEG-Y Options", 13, 35, 54, 8),
    DropList(IdSegyFloat, 70, 33, 70, 40),
    DropList(IdSegyText, 145, 33, 60, 40),
    Label("XTF Options:", 13, 51, 54, 8),
    AutoCheckBox(IdRev18, "Rev. 18 Format", 70, 50, 70, 10),
    AutoCheckBox(IdDisplayGains, "Use Display Gains", 145, 50, 80, 10),
    Label("Gain (dB):", 13, 67, 54, 8),
    Edit(IdXtfGain, 70, 65, 40, 12, Style::RightAlign),
    AutoCheckBox(IdNewFileOnSize, "Create New File on Size Change", 145, 66, 140, 10),
    GroupBox("Record File", 7, 90, 286, 70),
    Label("Dir:", 13, 104, 20, 8),
    Edit(IdDir, 35, 102, 225, 12, Style::AutoHScroll),
    PushButton(IdBrowse, "...", 264, 101, 22, 14),
    Label("File:", 13, 120, 20, 8),
    Edit(IdFile, 35, 118, 120, 12, Style::AutoHScroll),
    Label("Max Size MB (Creates a New File when This Size is Exceeded 0 => Disabled):", 13, 136, 220, 18),
    Edit(IdMaxSize, 240, 138, 46, 12, Style::RightAlign),
    PushButton(IdRecord, "Record", 7, 164, 50, 14),
    PushButton(IdStop, "Stop", 61, 164, 50, 14),
    Edit(IdStatusLine, 7, 182, 286, 12, Style::ReadOnly | Style::AutoHScroll),
    Edit(IdQueueLine, 7, 198, 286, 12, Style::ReadOnly | Style::AutoHScroll),
}};

// The defaults are built from the member services_, as the parameter has been moved from by then;
// services_ must therefore be declared before hooks_.
CfgStorage::CfgStorage(SetupPageServices services, StoragePageHooks hooks)
    : PropertyPage(Template), services_(std::move(services)), hooks_(WithStorageDefaults(std::move(hooks), services_))
{
    On(BN_CLICKED, IdRecord, [this] { RequestMode(StorageSettings::Record); });
    On(BN_CLICKED, IdStop, [this] { RequestMode(StorageSettings::RecordStopped); });
    On(BN_CLICKED, IdBrowse, [this] { ChooseRecordFile(); });
    RouteStandardControls();
}

bool CfgStorage::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

int CfgStorage::GetChangeCount()
{
    // A move of either count changes the sum; without a sonar only the store's counts.
    return hooks_.store->GetChangeCount() + (services_.sonar ? services_.sonar->GetSonarStorageChangeCount() : 0);
}

std::string CfgStorage::FormatWarning(int format)
{
    // Any value but QdxAndXtf reads as SEG-Y, so callers must pass one of the two.
    const std::string name = format == StorageSettings::QdxAndXtf ? "XTF" : "SEG-Y";
    return "Please note that by using the " + name +
           " format some information will be lost.  QDX files which contain all available information will be "
           "recorded simultaneously with the " +
           name +
           " files in case such information is needed.  You should maintain the recorded QDX files until you deem "
           "they are no longer necessary.";
}

void CfgStorage::RequestMode(int mode)
{
    requestedMode_ = mode;
    DoIO(0);
}

int CfgStorage::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    StorageSettingsStore& store = *hooks_.store;
    StorageSettings s = store.GetSettings();
    ExchangeContext cx{0, this};
    // Kept from before the exchange, to tell a newly chosen format from one already set. The
    // warning thus appears once per switch, before the store, and cannot cancel it.
    const std::int32_t format = s.StorageFormat;
    PageExchangeValue(cx, toControls, IdFormat, kFormats, &s.StorageFormat);
    if (toControls == 0 && s.StorageFormat != format &&
        (s.StorageFormat == StorageSettings::QdxAndSegy || s.StorageFormat == StorageSettings::QdxAndXtf))
        platform::process::MessageBox(FormatWarning(s.StorageFormat), WarningTitle);
    // The options of the formats not chosen are exchanged too, so greyed controls keep their
    // values for the next switch.
    PageExchangeValue(cx, toControls, IdSegyFloat, kFloats, &s.SegyRecordFloatOption);
    PageExchangeValue(cx, toControls, IdSegyText, kTexts, &s.SegyRecordAsciiOption);
    PageExchangeCheckBool(cx, toControls, IdRev18, &s.XtfRev18Format);
    PageExchangeCheckBool(cx, toControls, IdDisplayGains, &s.XtfUseDisplayGains);
    PageExchangeFloat(cx, toControls, IdXtfGain, -200.0f, 200.0f, &s.XtfGain, 0);
    PageExchangeCheckBit(cx, toControls, IdNewFileOnSize, &s.Flags, 0);
    PageExchangeText(cx, toControls, IdDir, s.RecordDir);
    PageExchangeText(cx, toControls, IdFile, s.RecordFile);
    PageExchangeInt(cx, toControls, IdMaxSize, 0, StorageSettings::MaxRecordSizeLimit, &s.MaxRecordSize);

    const bool segy = s.StorageFormat == StorageSettings::QdxAndSegy;
    const bool xtf = s.StorageFormat == StorageSettings::QdxAndXtf;
    GetDlgItem(IdNewFileOnSize).EnableWindow(segy || xtf);
    GetDlgItem(IdSegyFloat).EnableWindow(segy);
    GetDlgItem(IdSegyText).EnableWindow(segy);
    GetDlgItem(IdRev18).EnableWindow(xtf);
    // Rev. 18 greys both the display gains box and the gain. With Rev. 18 off and display gains
    // on, the box stays usable and only the gain is greyed.
    GetDlgItem(IdDisplayGains).EnableWindow(xtf && !s.XtfRev18Format);
    GetDlgItem(IdXtfGain).EnableWindow(xtf && !s.XtfRev18Format && !s.XtfUseDisplayGains);

    if (toControls == 1 && s.RecordMode != shownMode_) {
        // The mode can change elsewhere. If recording was requested here and has since been
        // stopped, requestedMode_ must become stopped too, or the next edit of a field would start
        // recording again.
        shownMode_ = requestedMode_ = s.RecordMode;
        const bool stopped = s.RecordMode == StorageSettings::RecordStopped;
        GetDlgItem(IdRecord).EnableWindow(stopped);
        GetDlgItem(IdStop).EnableWindow(!stopped);
    }
    if (toControls == 0 && requestedMode_ != s.RecordMode) {
        s.RecordMode = requestedMode_;
        ++cx.changeCount;
    }
    if (cx.changeCount) {
        store.SetSettings(s);
        // Reads back what the store kept and lets the loading branch above update the buttons,
        // which a storing pass does not touch.
        DoIO(1);
    }
    return cx.changeCount;
}

void CfgStorage::ChooseRecordFile()
{
    const std::string folder = GetDlgItemText(IdDir);
    FileDialogRequest request;
    request.title = BrowseTitle;
    request.filters = {{"Data File", "*.*"}};
    request.initialName = "00000000.000";
    // An empty folder field opens the dialog in the current directory.
    request.initialFolder = folder.empty() ? "." : folder;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    request.owner = this;
    const std::optional<FileDialogResult> chosen = ChooseFile(request);
    if (!chosen || chosen->names.empty())
        return;
    // Must come before the texts are set, since a load after them would overwrite the choice.
    EnsureLoaded();
    SetDlgItemText(IdDir, chosen->folder);
    SetDlgItemText(IdFile, chosen->names.front());
    // Both fields are filled before this one store, so folder and file change together.
    DoIO(0);
}

void CfgStorage::OnPollVisible()
{
    const StorageState::FileStatus st = hooks_.storage->GetFileStatus();
    char numbers[96];
    // Decimal megabytes: 12500000 bytes show as 12.5. The path is joined outside this buffer, so a
    // long one cannot cut the numbers off.
    std::snprintf(numbers, sizeof numbers, "  Size: %7.1f MB  Free: %d MB", st.qdxBytes * 0.000001, st.freeSpaceMb);
    const std::string line = std::string(StorageStateText(st.recordState)) + "  File:" + st.qdxPath + numbers;
    if (GetDlgItemText(IdStatusLine) != line)
        SetDlgItemText(IdStatusLine, line);
    const std::string queues = StorageQueueLine(hooks_);
    if (GetDlgItemText(IdQueueLine) != queues)
        SetDlgItemText(IdQueueLine, queues);
}

} // namespace subbottom
