/*
 * Lays out the options form as four sonar columns above a set of shared controls, and moves values
 * between it and three stores: the sonar interface, the overall configuration and the general
 * settings. Controls builds the template, OnInitDialog copies the stores into the controls, and
 * OnOK copies them back. Numbers are read back one by one, so a field that fails to read keeps its
 * stored value while the others are still saved. Records shared with other settings are fetched,
 * changed in part and stored whole, which keeps the fields this dialog does not show.
 */
#include "vantu/windows/DlgMainOptions.h"

#include "platform/process/MessageBox.h"
#include "platform/profile/CScan.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Column i starts at 74 + 72 * i, so the fourth starts at 290 and its 64 wide edit ends at 354,
// just inside the dialog's width of 357. A wider column needs a wider template.
constexpr int kColumn0 = 74, kColumnStep = 72, kEditWidth = 64;
constexpr const char* kSonarHeadings[4] = {"First Sonar Tab:", "Second Sonar Tab:", "Third Sonar Tab:",
                                           "Fourth Sonar Tab:"};

// The row table points at the id arrays instead of copying them, so one loop can create each
// labelled row of four edits.
std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c;
    const struct {
        const char* label;
        const std::array<int, 4>* ids;
        int y;
    } rows[] = {
        {"Name", &DlgMainOptions::IDC_NAME, 20},
        {"Channel Offset", &DlgMainOptions::IDC_CHANNEL_OFFSET, 37},
        {"SubSystem", &DlgMainOptions::IDC_SUBSYSTEM, 54},
        {"Tx Channels", &DlgMainOptions::IDC_TRANSMIT, 71},
        {"Rx Channels", &DlgMainOptions::IDC_RECEIVE, 88},
    };
    for (int i = 0; i < 4; ++i)
        c.push_back(Label(kSonarHeadings[i], kColumn0 + i * kColumnStep, 7, kEditWidth, 9));
    for (const auto& row : rows) {
        c.push_back(Label(row.label, 7, row.y + 2, 62, 9));
        // Only the name row passes NameTyped, and it is recognised by the address of its id array;
        // the other rows pass 0.
        for (int i = 0; i < 4; ++i)
            c.push_back(Edit((*row.ids)[static_cast<std::size_t>(i)], kColumn0 + i * kColumnStep, row.y, kEditWidth, 13,
                             Style::AutoHScroll, row.ids == &DlgMainOptions::IDC_NAME ? DlgMainOptions::NameTyped : 0));
    }
    for (int i = 0; i < 4; ++i)
        c.push_back(AutoCheckBox(DlgMainOptions::IDC_ENABLE_CONTROL[static_cast<std::size_t>(i)], "Enable Control",
                                 kColumn0 + i * kColumnStep, 106, kEditWidth, 10));
    c.push_back(Label("Number of Sonar Subsystems", 7, 128, 110, 9));
    c.push_back(Edit(DlgMainOptions::IDC_NUM_SONARS, 120, 126, 30, 13, Style::AutoHScroll));
    c.push_back(AutoCheckBox(DlgMainOptions::IDC_BOTTLE_STORAGE, "In Bottle Storage:", 170, 127, 90, 10));
    c.push_back(Label("Number of Waterfall Displays", 7, 147, 110, 9));
    c.push_back(Edit(DlgMainOptions::IDC_NUM_WATERFALLS, 120, 145, 30, 13, Style::AutoHScroll));
    c.push_back(AutoCheckBox(DlgMainOptions::IDC_STRIP_CHART, "Pitch Roll Strip Chart Above D0", 170, 146, 140, 10));
    c.push_back(Label("Sum0 Contains", 7, 166, 80, 9));
    c.push_back(ListBox(DlgMainOptions::IDC_SUM0, 7, 177, 100, 70, Style::MultipleSel | Style::VScroll));
    c.push_back(Label("Sum1 Contains", 120, 166, 80, 9));
    c.push_back(ListBox(DlgMainOptions::IDC_SUM1, 120, 177, 100, 70, Style::MultipleSel | Style::VScroll));
    c.push_back(DefPushButton(IDOK, "OK", 290, 215, 60, 14));
    c.push_back(PushButton(IDCANCEL, "Cancel", 290, 233, 60, 14));
    return c;
}

// "%d" read from the edit, kept only within low..high.
std::optional<int> ReadInRange(Dialog& d, int id, int low, int high)
{
    // The scan yields a long long and the range is tested before the cast, so a number too big for
    // an int is refused and not wrapped into range. Both limits are themselves accepted.
    const std::optional<long long> v = platform::profile::ScanDecimal(d.GetDlgItemText(id));
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::string Decimal(int v) { return std::to_string(v); }

} // namespace

const DialogTemplate DlgMainOptions::Template{IDD, "Options", 357, 254, kPopupWithClose, Controls()};

// The dialog keeps references to the three stores, so objects handed in through Sources must
// outlive it.
DlgMainOptions::DlgMainOptions(Sources s, Window* parent)
    : Dialog(Template, parent), sonar_(s.sonar ? *s.sonar : SonarIF::Instance()),
      config_(s.config ? *s.config : OverallConfig::Instance()),
      general_(s.general ? *s.general : GeneralSettings::Instance())
{
}

// Values are shown as stored, without limiting them. A stored number outside the range that OnOK
// accepts therefore appears unchanged, and it survives OK unless the operator types an acceptable
// one.
bool DlgMainOptions::OnInitDialog()
{
    Dialog::OnInitDialog();
    for (std::size_t i = 0; i < 4; ++i) {
        SetDlgItemText(IDC_NAME[i], config_.SonarName[i]);
        const SubsystemSettings s = sonar_.GetSettings(static_cast<int>(i));
        SetDlgItemText(IDC_CHANNEL_OFFSET[i], Decimal(s.SubsystemChannelOffset));
        SetDlgItemText(IDC_SUBSYSTEM[i], Decimal(s.SubSystem));
        SetDlgItemText(IDC_TRANSMIT[i], Decimal(s.Transducers));
        SetDlgItemText(IDC_RECEIVE[i], Decimal(s.InputChannels));
        CheckDlgButton(IDC_ENABLE_CONTROL[i], (s.Flags & SubsystemSettings::FlagControlled) ? BST_CHECKED : BST_UNCHECKED);
    }
    SetDlgItemText(IDC_NUM_SONARS, Decimal(sonar_.GetNumSonars()));
    // Storage bit value 2 is what this check box stands for; OnOK changes the same bit and no
    // other.
    CheckDlgButton(IDC_BOTTLE_STORAGE, (sonar_.GetSonarStorageSettings().Flags & 2) ? BST_CHECKED : BST_UNCHECKED);
    const bool plot = config_.HasPlot[0] != 0;
    // NumSplits counts the strip chart as one more split, so it is taken off for display: 4 stored
    // with the chart on shows as 3 waterfalls. OnOK adds it back.
    SetDlgItemText(IDC_NUM_WATERFALLS, Decimal(config_.NumSplits[0] - (plot ? 1 : 0)));
    CheckDlgButton(IDC_STRIP_CHART, plot ? BST_CHECKED : BST_UNCHECKED);
    const GeneralSettingsFields g = general_.Get();
    const std::int32_t masks[2] = {g.SummedChannel0, g.SummedChannel1};
    const int lists[2] = {IDC_SUM0, IDC_SUM1};
    for (int l = 0; l < 2; ++l) {
        ListBoxCtrl list = GetListBox(lists[l]);
        for (int i = 0; i < SummedChannels; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Chan%02d", i);
            list.AddString(text);
            // Row i of the list is bit i of the mask, so a mask of 5 selects Chan00 and Chan02.
            // The unsigned cast lets channel 31, the sign bit, be tested like the rest.
            if (static_cast<std::uint32_t>(masks[l]) & (1u << i))
                list.SetSel(i, true);
        }
    }
    return true;
}

// Writes the stores one after another with no way back, so nothing here may fail halfway and
// expect earlier values to return.
void DlgMainOptions::OnOK()
{
    GeneralSettingsFields g = general_.Get();
    // The reverse of the selection loop in OnInitDialog: selected rows 0 and 2 give 1 + 4 = 5, and
    // no selection gives 0. The index test matters because shifting a 32-bit value by 32 or more
    // is undefined.
    const auto mask = [this](int id) {
        std::uint32_t m = 0;
        for (int i : GetListBox(id).GetSelItems())
            if (i >= 0 && i < SummedChannels)
                m |= 1u << i;
        return static_cast<std::int32_t>(m);
    };
    g.SummedChannel0 = mask(IDC_SUM0);
    g.SummedChannel1 = mask(IDC_SUM1);
    general_.Set(g);

    for (std::size_t i = 0; i < 4; ++i) {
        // The text is cut to 100 and then to 40 characters, so a name of 50 keeps its first 40. An
        // empty name is stored as empty.
        std::string name = GetDlgItemText(IDC_NAME[i]).substr(0, NameTyped);
        config_.SonarName[i] = name.substr(0, NameKept);
    }
    // Anything but 1 to 4 leaves the present number of sonars alone.
    if (const std::optional<int> n = ReadInRange(*this, IDC_NUM_SONARS, 1, 4))
        sonar_.SetNumSonars(*n);

    // Each subsystem record is changed on a copy and stored whole.
    const auto change = [this](int i, auto&& edit) {
        // The record is fetched afresh on each call, so several edits to one subsystem build on
        // each other and none overwrites the last with an old copy.
        SubsystemSettings s = sonar_.GetSettings(i);
        const SubsystemSettings before = s;
        edit(s);
        // An edit that gives the value already held stores nothing, which spares SetSettings calls
        // for untouched fields.
        if (!(s == before))
            sonar_.SetSettings(s, i);
    };
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (const std::optional<int> v = ReadInRange(*this, IDC_CHANNEL_OFFSET[k], 0, 32))
            change(i, [&](SubsystemSettings& s) { s.SubsystemChannelOffset = *v; });
        if (const std::optional<int> v = ReadInRange(*this, IDC_SUBSYSTEM[k], 0, 128))
            change(i, [&](SubsystemSettings& s) { s.SubSystem = *v; });
    }

    const bool plot = IsDlgButtonChecked(IDC_STRIP_CHART) == BST_CHECKED;
    config_.HasPlot[0] = plot ? 1 : 0;
    // This number is limited where the others are refused. The upper limit is applied before the
    // chart is added, so a huge entry cannot overflow: 25 with the chart gives 10 + 1 = 11. The
    // lower limit then turns 0 without the chart into 1.
    if (const std::optional<long long> v = platform::profile::ScanDecimal(GetDlgItemText(IDC_NUM_WATERFALLS))) {
        // Ten waterfalls and the strip chart store 11; the next start limits it.
        long long count = std::min<long long>(*v, MaxWaterfalls) + (plot ? 1 : 0);
        config_.NumSplits[0] = static_cast<int>(std::max<long long>(count, 1));
    }

    for (int i = 0; i < 4; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (const std::optional<int> v = ReadInRange(*this, IDC_TRANSMIT[k], 0, 16))
            change(i, [&](SubsystemSettings& s) { s.Transducers = *v; });
        if (const std::optional<int> v = ReadInRange(*this, IDC_RECEIVE[k], 0, 16))
            change(i, [&](SubsystemSettings& s) { s.InputChannels = *v; });
    }
    for (int i = 0; i < 4; ++i) {
        const bool on = IsDlgButtonChecked(IDC_ENABLE_CONTROL[static_cast<std::size_t>(i)]) == BST_CHECKED;
        // Sets or clears just the control flag; the subsystem's other flag bits pass through.
        change(i, [&](SubsystemSettings& s) {
            s.Flags = on ? (s.Flags | SubsystemSettings::FlagControlled) : (s.Flags & ~SubsystemSettings::FlagControlled);
        });
    }
    SonarStorageSettings storage = sonar_.GetSonarStorageSettings();
    const bool bottle = IsDlgButtonChecked(IDC_BOTTLE_STORAGE) == BST_CHECKED;
    storage.Flags = bottle ? (storage.Flags | 2) : (storage.Flags & ~2);
    sonar_.SetSonarStorageSettings(storage);

    // By now every control has been read and stored. The notice appears on each OK, whether or not
    // a value changed.
    platform::process::MessageBox(RestartText, RestartTitle, platform::process::MB_OK);
    Dialog::OnOK();
}

} // namespace vantu
