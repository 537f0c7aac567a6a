/*
 * Edits printer and image capture settings through a shared base that maps check boxes to integer
 * fields of a parameter record. A handler reads the controls, changes the record under the lock
 * that the derived class supplies, and marks it changed. RefreshIfChanged works the other way: it
 * compares the record with the values last shown, then refills the lists or reloads the members.
 * The mutex is not recursive, so a method that takes the lock must not be called while it is held.
 * FillLists and FillReplicationList also repair settings that the lists can't show.
 */
#include "configpages/windows/configPrintMP.h"

#include "recording/ImageCaptureHandler.h"
#include "recording/PrintManager.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

using P = PrinterParameters;
constexpr std::uint32_t kHid = Style::Hidden;

// The look settings both dialogs share.
std::vector<PictureDialog::Check> LookChecks()
{
    // Each row is control id, field, inverted, outputToo. The inverted rows hold removal flags
    // behind boxes worded the positive way: DepthScaleRemoval 0 shows "Active" ticked.
    return {{1143, &P::InvertGray, false, false},       {1089, &P::GroundRange, false, false},
            {1219, &P::DepthScaleRemoval, true, false}, {1241, &P::DepthLabelRemoval, true, false},
            {1260, &P::DepthLabelBackground, false, false}, {1263, &P::DepthLabelText, false, false},
            {1220, &P::EventsActive, false, false},     {1242, &P::Annotation, false, false},
            {1265, &P::EventLabel, false, false},       {1261, &P::EventBackground, false, false},
            {1264, &P::AnnotationText, false, false}};
}

std::vector<PictureDialog::Check> With(std::vector<PictureDialog::Check> a, std::initializer_list<PictureDialog::Check> b)
{
    a.insert(a.end(), b);
    return a;
}

// The depth scale and annotation groups from x, and the replication list.
void LookControls(std::vector<ControlTemplate>& c, int x, int y)
{
    // Positions are relative to x and y, so both dialogs can place the same block. The printer
    // passes 213, 50, which puts the replication list at 507, 52; image capture passes 133, 4,
    // which puts it at 427, 6.
    c.insert(c.end(), {GroupBox("Depth Scale", x, y, 110, 62),
                       AutoCheckBox(1219, "Active", x + 7, y + 12, 90, 10),
                       AutoCheckBox(1241, "Labels", x + 7, y + 24, 90, 10),
                       AutoCheckBox(1260, "Background", x + 7, y + 36, 90, 10),
                       AutoCheckBox(1263, "Invert Shade", x + 7, y + 48, 90, 10),
                       GroupBox("Annotation", x + 116, y, 110, 74),
                       AutoCheckBox(1220, "Active", x + 123, y + 12, 90, 10),
                       AutoCheckBox(1242, "Text", x + 123, y + 24, 90, 10),
                       AutoCheckBox(1265, "Event Number", x + 123, y + 36, 90, 10),
                       AutoCheckBox(1261, "Background", x + 123, y + 48, 90, 10),
                       AutoCheckBox(1264, "Invert Shade", x + 123, y + 60, 90, 10),
                       Label("Ping Replication:", x + 232, y + 4, 60, 8),
                       DropList(1099, x + 294, y + 2, 40, 80)});
}

struct Model {
    ListEntry entry;
    bool network;
};
// The number beside each name is what OnModel stores in Type, so it must stay with its model
// whatever the order of the rows. Choosing " iSys V12" stores 12. The last flag decides whether
// FillLists offers the network interface.
const Model kModels[] = {
    {{" iSys V8.5", 5}, true},      {{" iSys V12", 12}, true},    {{" Ultra 200", 3}, false},
    {{" Ultra 120", 4}, false},     {{" Ultra 200 HD", 10}, false}, {{" Ultra 120 HD", 11}, false},
    {{" EPC HSP 100", 2}, true},    {{" EPC 1086-NT", 9}, true},  {{" EPC 1086", 0}, false},
    {{" EPC 1086 Old", 6}, false},  {{" TDU 850", 1}, false},     {{" EPC 9206", 7}, true},
    {{" GEOPRINTER 975", 8}, false},
};

bool Networked(std::int32_t type)
{
    for (const Model& m : kModels)
        if (m.entry.value == type)
            return m.network;
    // A type that is not in the table counts as not networked, so FillLists moves it off the
    // network method.
    return false;
}

// These are the values FillLists gives the three LPT entries, and the two places must agree. Any
// other port counts as custom.
bool StandardPort(std::int32_t port) { return port == 888 || port == 632 || port == 956; }

// Both are list values only, not ports, and must differ from the three standard ports so that
// OnInterface can tell the choices apart. The stored method for a network printer is 2, not this
// 3.
constexpr std::int32_t kNetwork = 3;
constexpr std::int32_t kCustom = 0;

}  // namespace

// ---- PictureDialog

PictureDialog::PictureDialog(const DialogTemplate& dialogTemplate, std::vector<Check> checks,
                             const ConfigPageServices& services)
    : ConfigDialog(dialogTemplate, services), checks_(std::move(checks)), m_checks(checks_.size(), 0)
{
    // m_checks is sized from checks_, which works because checks_ is declared first and so already
    // holds the moved vector. Handlers keep an index into both, so neither may be reordered or
    // shortened later. Lock and Params are pure virtual here, so loading is left to the derived
    // constructors.
    for (std::size_t i = 0; i < checks_.size(); ++i)
        BindClick(checks_[i].id, [this, i] { OnCheck(i); });
}

void PictureDialog::DoDataExchange(DataExchange& dx)
{
    for (std::size_t i = 0; i < checks_.size(); ++i)
        dx.Check(checks_[i].id, m_checks[i]);
}

bool PictureDialog::LoadChecks(const PrinterParameters& p)
{
    bool moved = false;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        // A plain field shows ticked for any nonzero value, so 2 becomes 1; an inverted one shows
        // ticked only for 0. The results overwrite m_checks even when the caller just wants to
        // compare. The caller must hold the lock.
        const int shown = checks_[i].inverted ? (p.*checks_[i].field == 0 ? 1 : 0) : (p.*checks_[i].field != 0 ? 1 : 0);
        moved = moved || shown != m_checks[i];
        m_checks[i] = shown;
    }
    return moved;
}

void PictureDialog::OnCheck(std::size_t i)
{
    UpdateData(true);
    {
        std::unique_lock<std::mutex> hold = Lock();
        PrinterParameters& p = Params();
        // The reverse of the mapping in LoadChecks: ticking an inverted box writes 0 and clearing
        // it writes 1. With RemoveBanner, a ticked banner box therefore stores 0.
        p.*checks_[i].field = checks_[i].inverted ? (m_checks[i] ? 0 : 1) : m_checks[i];
        p.MarkParametersChanged();
        if (checks_[i].outputToo)
            p.MarkOutputChanged();
    }
    UpdateData(false);
}

bool PictureDialog::FillReplicationList(PrinterParameters& p)
{
    // The caller must hold the lock and mark the record when this returns true, because the
    // printer and capture dialogs use different marks. A stored 0 or 7 becomes 1, while 4 is kept.
    const bool repair = p.Replication < 1 || p.Replication > 4;
    if (repair)
        p.Replication = 1;
    FillList(1099, {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}}, p.Replication);
    shownReplication_ = p.Replication;
    return repair;
}

void PictureDialog::OnReplication(bool markOutput)
{
    UpdateData(true);
    if (const std::optional<std::int32_t> v = ListChoice(1099)) {
        std::unique_lock<std::mutex> hold = Lock();
        PrinterParameters& p = Params();
        p.Replication = *v;
        // Recorded along with the setting, so the next refresh doesn't refill the lists because of
        // this dialog's own change.
        shownReplication_ = *v;
        if (markOutput)
            p.MarkOutputChanged();
        else
            p.MarkParametersChanged();
    }
    UpdateData(false);
}

// ---- configPrintMP

const DialogTemplate configPrintMP::Template = [] {
    std::vector<ControlTemplate> c = {
        Label("Select Printer:", 7, 9, 52, 8),
        DropList(1097, 60, 7, 100, 150),
        GroupBox("Printer Interface", 7, 26, 200, 62),
        Label("Type:", 14, 40, 40, 8),
        DropList(1098, 60, 38, 80, 80),
        Label(1266, "IP Address:", 14, 56, 44, 8, kHid),
        Edit(1224, 60, 54, 90, 12, kHid),
        Label(1489, "Port:", 14, 72, 44, 8, kHid),
        Edit(1225, 60, 70, 40, 12, Style::RightAlign | kHid),
        GroupBox("Formatting", 7, 94, 200, 62),
        AutoCheckBox(1143, "Invert Gray Scale", 14, 106, 110, 10),
        AutoCheckBox(1089, "Slant Range Correction On", 14, 118, 110, 10),
        AutoCheckBox(1090, "Speed Correction On", 14, 130, 110, 10, Style::Disabled),
        AutoCheckBox(1144, "Invert Print", 14, 142, 110, 10),
        GroupBox("Banner", 213, 4, 110, 40),
        AutoCheckBox(1145, "Active", 220, 16, 90, 10),
        AutoCheckBox(1142, "Reverse", 220, 28, 90, 10),
    };
    // The network labels and entries above start hidden; ShowNetworkFields reveals them once
    // FillLists finds the network method in use.
    LookControls(c, 213, 50);
    c.push_back(DefPushButton(IDOK, "Done", 620, 154, 50, 14));
    return DialogTemplate{166, "Printer Configuration", 680, 175, kPopupCentred, std::move(c)};
}();

configPrintMP::configPrintMP(const ConfigPageServices& services)
    : PictureDialog(Template,
                    With(LookChecks(), {{1144, &P::InvertPrint, false, false}, {1142, &P::ReverseBanner, false, false},
                                        {1145, &P::RemoveBanner, true, false}}),
                    services)
{
    BindCombo(1097, [this] { OnModel(); });
    BindCombo(1098, [this] { OnInterface(); });
    BindCombo(1099, [this] { OnReplication(true); });
    BindEdit(1224, [this] { OnHost(); });
    BindEdit(1225, [this] { OnBasePort(); });
    LoadFromSettings();
}

std::unique_lock<std::mutex> configPrintMP::Lock()
{
    return (Config().print ? *Config().print : PrintManager::Instance()).LockParameters();
}

PrinterParameters& configPrintMP::Params()
{
    return (Config().print ? *Config().print : PrintManager::Instance()).Parameters();
}

void configPrintMP::DoDataExchange(DataExchange& dx)
{
    PictureDialog::DoDataExchange(dx);
    dx.Text(1224, m_host);
    dx.Text(1225, m_basePort);
}

void configPrintMP::LoadFromSettings()
{
    // FormatInt pads the port to five places, so 9100 is shown with one leading blank. The lists
    // are not touched here; FillLists handles them.
    std::unique_lock<std::mutex> hold = Lock();
    const PrinterParameters& p = Params();
    LoadChecks(p);
    m_host = p.HostName;
    shadowBasePort_ = p.BasePort;
    m_basePort = FormatInt("%5i", p.BasePort);
    MarkShowAgain();
}

void configPrintMP::ShowNetworkFields(bool show)
{
    // The address and port labels go with their entries, so all four ids are switched together.
    // Disabling them as well as hiding them keeps them out of keyboard use.
    ShowControls({1266, 1224, 1489, 1225}, show);
    EnableControls({1266, 1224, 1489, 1225}, show);
}

void configPrintMP::FillLists()
{
    std::unique_lock<std::mutex> hold = Lock();
    PrinterParameters& p = Params();
    std::vector<ListEntry> models;
    for (const Model& m : kModels)
        models.push_back(m.entry);
    FillList(1097, models, p.Type);

    const bool networked = Networked(p.Type);
    std::vector<ListEntry> interfaces = {{"  LPT1:", 888}, {"  LPT2:", 632}, {"  LPT3:", 956}};
    // Mode 1 keeps a port outside the three standard ones and lists it as " Custom". Any other
    // mode, including the default of 2, resets it to 888. A port of 700 thus survives only in mode
    // 1. A model without network support can't keep method 2: it falls back to 1 in mode 1 and to
    // 0 otherwise.
    if (PortAccessMode() == 1) {
        if (networked)
            interfaces.push_back({"NETWORK", kNetwork});
        if (!StandardPort(p.Port))
            interfaces.push_back({" Custom", kCustom});
        if (!networked && p.Method == 2) {
            p.Method = 1;
            p.MarkOutputChanged();
        }
    } else {
        if (!StandardPort(p.Port)) {
            p.Port = 888;
            p.MarkOutputChanged();
        }
        if (networked)
            interfaces.push_back({"NETWORK", kNetwork});
        if (!networked && p.Method == 2) {
            p.Method = 0;
            p.MarkOutputChanged();
        }
    }
    // A repaired replication is marked, so the print thread takes it.
    if (FillReplicationList(p))
        p.MarkOutputChanged();
    if (p.Method == 2) {
        FillList(1098, interfaces, kNetwork);
        ShowNetworkFields(true);
    } else {
        // Remembered because the list entry carries only kCustom; OnInterface writes this port
        // back when " Custom" is chosen.
        if (!StandardPort(p.Port))
            customPort_ = p.Port;
        FillList(1098, interfaces, StandardPort(p.Port) ? p.Port : kCustom);
        ShowNetworkFields(false);
    }
    // Taken after the repairs above. Recording the values as they were before would make the next
    // refresh see a difference and fill the lists again.
    shownPort_ = p.Port;
    shownType_ = p.Type;
    shownMethod_ = p.Method;
    const int t = SystemType();
    // For these system types the slant range box is hidden and disabled, but its field keeps its
    // value and is still compared on refresh.
    if (t == 5 || t == 17 || t == 19 || t == 48 || t == 49) {
        EnableControls({1089}, false);
        ShowControls({1089}, false);
    }
    listsFilled_ = true;
}

void configPrintMP::RefreshIfChanged()
{
    bool fill = false, reload = false;
    {
        std::unique_lock<std::mutex> hold = Lock();
        const PrinterParameters& p = Params();
        fill = !listsFilled_ || shownPort_ != p.Port || shownType_ != p.Type || shownMethod_ != p.Method ||
               shadowBasePort_ != p.BasePort || shownReplication_ != p.Replication;
        // LoadChecks writes into m_checks while comparing, so the shown values are put back and
        // LoadFromSettings makes the actual change. LoadChecks stands first in the condition, so
        // it runs on each pass.
        std::vector<int> saved = m_checks;
        reload = LoadChecks(p) || m_host != p.HostName || shadowBasePort_ != p.BasePort;
        m_checks = saved;
    }
    // Both calls below take the lock themselves, so they must come after the block that held it;
    // calling them inside would deadlock. Without a window listsFilled_ stays false, and the fill
    // waits for a later refresh.
    if (fill && HasWindow()) {
        FillLists();
        MarkShowAgain();
    }
    if (reload)
        LoadFromSettings();
    ShowControls({1090}, false);
    ShowAgain();
}

void configPrintMP::OnModel()
{
    UpdateData(true);
    if (const std::optional<std::int32_t> v = ListChoice(1097)) {
        std::unique_lock<std::mutex> hold = Lock();
        // shownType_ is left alone on purpose of the refresh: the difference makes
        // RefreshIfChanged refill the lists, since the interfaces on offer depend on the model.
        Params().Type = *v;
        Params().MarkOutputChanged();
    }
    UpdateData(false);
}

void configPrintMP::OnInterface()
{
    UpdateData(true);
    if (const std::optional<std::int32_t> v = ListChoice(1098)) {
        std::unique_lock<std::mutex> hold = Lock();
        PrinterParameters& p = Params();
        if (*v == kNetwork) {
            // Port is not changed for the network choice. The new method differs from
            // shownMethod_, so the next refresh refills the lists and reveals the address fields.
            p.Method = 2;
        } else {
            p.Method = 1;
            p.Port = *v == kCustom ? customPort_ : *v;
        }
        p.MarkOutputChanged();
    }
    UpdateData(false);
}

void configPrintMP::OnHost()
{
    UpdateData(true);
    {
        std::unique_lock<std::mutex> hold = Lock();
        Params().HostName = m_host;
        Params().MarkOutputChanged();
    }
    UpdateData(false);
}

void configPrintMP::OnBasePort()
{
    UpdateData(true);
    {
        std::unique_lock<std::mutex> hold = Lock();
        PrinterParameters& p = Params();
        const std::optional<std::int32_t> v = ReadTypedDecimal(m_basePort);
        // A number outside 100 to 65000 is dropped, not clamped: typing 70000 leaves BasePort as
        // it was, and the entry returns to the stored value.
        if (v && *v >= 100 && *v <= 65000) {
            p.BasePort = *v;
            p.MarkOutputChanged();
        }
        m_basePort = FormatInt("%5i", p.BasePort);
    }
    UpdateData(false);
}

// ---- configImageCapture

const DialogTemplate configImageCapture::Template = [] {
    std::vector<ControlTemplate> c = {
        GroupBox("Formatting", 7, 4, 120, 62),
        AutoCheckBox(1143, "Invert Gray Scale", 14, 16, 100, 10),
        AutoCheckBox(1089, "Slant Range Correction On", 14, 28, 100, 10),
        AutoCheckBox(1090, "Speed Correction On", 14, 40, 100, 10, Style::Disabled),
        AutoCheckBox(1145, "Banner Active", 14, 52, 100, 10),
        Label("JPeg Quality Factor:", 7, 76, 70, 8),
        Edit(1226, 80, 74, 30, 12, Style::RightAlign),
    };
    // The printer-only boxes for inverted print and reversed banner are not in this dialog, and
    // neither is a printer choice.
    LookControls(c, 133, 4);
    c.push_back(DefPushButton(IDOK, "Done", 621, 114, 50, 14));
    return DialogTemplate{426, "Image Capture Configuration", 681, 135, kPopupCentred, std::move(c)};
}();

configImageCapture::configImageCapture(const ConfigPageServices& services, int channel)
    : PictureDialog(Template,
                    With(LookChecks(), {{1090, &P::SpeedCorrect, false, false}, {1145, &P::RemoveBanner, true, true}}),
                    services),
      channel_(channel)
{
    BindCombo(1099, [this] { OnReplication(false); });
    // CBN_SELCHANGE is also sent when the arrow keys move the selection in a closed list, so the
    // choice is stored then too.
    On(CBN_SELCHANGE, 1099, [this] { OnReplication(false); });
    BindEdit(1226, [this] { OnQuality(); });
    LoadFromSettings();
}

std::unique_lock<std::mutex> configImageCapture::Lock()
{
    return (Config().capture ? *Config().capture : ImageCaptureHandler::Instance()).LockParameters();
}

PrinterParameters& configImageCapture::Params()
{
    return (Config().capture ? *Config().capture : ImageCaptureHandler::Instance()).Parameters(channel_);
}

void configImageCapture::DoDataExchange(DataExchange& dx)
{
    PictureDialog::DoDataExchange(dx);
    dx.Text(1226, m_quality);
}

void configImageCapture::LoadFromSettings()
{
    std::unique_lock<std::mutex> hold = Lock();
    // The cast is valid only while Params returns an ImageCaptureParameters record for this
    // channel; the base class sees just the printer part.
    const auto& p = static_cast<const ImageCaptureParameters&>(Params());
    shadowQuality_ = p.QualityFactor;
    m_quality = FormatInt("%d", p.QualityFactor);
    LoadChecks(p);
    // These two fields have no check box here, so LoadChecks can't notice a change in them; the
    // copies let RefreshIfChanged do so.
    shadowInvertPrint_ = p.InvertPrint;
    shadowReverseBanner_ = p.ReverseBanner;
    shownDecimation_ = p.Decimation;
    shownSampleDecimation_ = p.SampleDecimation;
    MarkShowAgain();
}

void configImageCapture::RefreshIfChanged()
{
    bool reload = false;
    {
        std::unique_lock<std::mutex> hold = Lock();
        auto& p = static_cast<ImageCaptureParameters&>(Params());
        // The replication list is filled under the lock already held here, which
        // FillReplicationList expects. A changed decimation also triggers a refill, although this
        // dialog has no control for it.
        if (HasWindow() && (!listsFilled_ || shownReplication_ != p.Replication || shownDecimation_ != p.Decimation ||
                            shownSampleDecimation_ != p.SampleDecimation)) {
            // A repaired replication is marked, so the capture worker takes it.
            if (FillReplicationList(p))
                p.MarkParametersChanged();
            shownDecimation_ = p.Decimation;
            shownSampleDecimation_ = p.SampleDecimation;
            listsFilled_ = true;
            MarkShowAgain();
        }
        std::vector<int> saved = m_checks;
        reload = LoadChecks(p) || p.QualityFactor != shadowQuality_ || p.InvertPrint != shadowInvertPrint_ ||
                 p.ReverseBanner != shadowReverseBanner_;
        m_checks = saved;
    }
    // Runs after the lock is released, because LoadFromSettings takes it again.
    if (reload)
        LoadFromSettings();
    ShowControls({1090}, false);
    ShowAgain();
}

void configImageCapture::OnQuality()
{
    UpdateData(true);
    {
        std::unique_lock<std::mutex> hold = Lock();
        auto& p = static_cast<ImageCaptureParameters&>(Params());
        if (const std::optional<std::int32_t> v = ReadTypedDecimal(m_quality)) {
            // Out-of-range numbers are clamped, unlike the printer's base port: 150 is stored as
            // 100 and 0 as 1. Only a changed value marks the record, and text that gives no number
            // leaves the factor alone. The entry then shows the stored value.
            const std::int32_t q = ClampInt(*v, 1, 100);
            if (q != p.QualityFactor) {
                p.QualityFactor = q;
                p.MarkParametersChanged();
            }
        }
        m_quality = FormatInt("%d", p.QualityFactor);
    }
    UpdateData(false);
}

}  // namespace nerivade
