/*
 * Sets up the serial lines of the program from one table of rows in two layouts, with two or six
 * remote ports. The table drives the template, the handler bindings and the loading, and a row's
 * index also selects its entry in shown_ and m_enable. Live reads the values in force, shown_
 * keeps those last loaded or stored, and displayed_ keeps what each list shows. A handler takes a
 * choice only when it differs from displayed_, passes it to the navigation input, the general
 * settings or the relay, and updates shown_.
 */
#include "configpages/windows/ConfigSerial.h"

#include <string>

#include "display/GeneralSettings.h"
#include "navigation/NavigationInput.h"
#include "navigation/RemoteSerialRelay.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

using Kind = SerialConfigDialog::Kind;

namespace {

constexpr const char* kRemoteText = "Remote sonar serial I/O.\nMust match the logical port value as set by the sonar.";

// The third value is the check box id; with 0 the row gets a plain titled box, and the line is
// turned off through its port list.
SerialConfigDialog::Row Remote(int index, int port, int baud, int logical, int column, int line)
{
    return {Kind::Remote, index, 0, port, baud, logical, "Enable Remote COM Port", kRemoteText, column, line};
}

// The rows both layouts share, at their places in the two-row layout.
std::vector<SerialConfigDialog::Row> Common(bool threeRows)
{
    // An id of 0 means the row has no such control. With three rows, the time, KP and monitor rows
    // move into columns 0 and 1, which frees columns 2 and 3 for the six remote ports.
    return {
        {Kind::Navigation, 0, 1244, 1243, 1242, 0, "Enable Primary Navigation Input",
         "Used for NMEA input of GPS and Navigation.", 0, 0},
        {Kind::Navigation, 1, 1247, 1246, 1245, 0, "Enable Secondary Navigation Input", "Used for other NMEA data input.",
         0, 1},
        {Kind::Time, NavigationInputSettings::TimePort, 0, 1273, 1265, 0, "Enable Time Only Input",
         "NMEA input ignores everything except time and date.", threeRows ? 0 : 1, threeRows ? 2 : 1},
        {Kind::Cable, 0, 0, 1255, 1254, 0, "Enable Cable Counter Input", "Select Port to monitor Cable Counter.", 1, 0},
        {Kind::Kp, 0, 0, 1264, 1256, 0, "Enable KP Input", "Select port for KP input.", threeRows ? 1 : 2,
         threeRows ? 1 : 0},
        {Kind::Mux, 0, 0, 1249, 0, 0, "Enable Pallant Monitoring", "Used for checking Pallant Status.",
         threeRows ? 1 : 2, threeRows ? 2 : 1},
    };
}

// Returns the extended table as a value, so the constant tables below can be built in one
// expression.
std::vector<SerialConfigDialog::Row> With(std::vector<SerialConfigDialog::Row> rows,
                                          std::initializer_list<SerialConfigDialog::Row> more)
{
    rows.insert(rows.end(), more);
    return rows;
}

}  // namespace

DialogTemplate SerialConfigDialog::MakeTemplate(int id, int lines, const std::vector<Row>& layout, bool muxHidden)
{
    std::vector<ControlTemplate> c = {Label(1248, "", 7, 3, 600, 8)};
    for (const Row& r : layout) {
        const int x = 7 + 155 * r.column, y = 14 + 104 * r.line;
        const std::uint32_t hide = r.kind == Kind::Mux && muxHidden ? static_cast<std::uint32_t>(Style::Hidden) : 0u;
        if (r.check) {
            c.push_back(GroupBox("", x, y, 150, 98));
            c.push_back(AutoCheckBox(r.check, r.title, x + 6, y, 138, 10));
        } else {
            // The monitor row gets ids of its own for its box and labels, because LoadFromSettings
            // shows and hides them by id. The other rows share IDC_STATIC, as nothing addresses
            // them later.
            c.push_back(GroupBox(r.kind == Kind::Mux ? 1443 : static_cast<int>(IDC_STATIC), r.title, x, y, 150, 98, hide));
        }
        c.push_back(Label(r.kind == Kind::Mux ? 1444 : static_cast<int>(IDC_STATIC), "Port:", x + 8, y + 18, 48, 8, hide));
        c.push_back(DropList(r.port, x + 60, y + 16, 80, 150, hide));
        if (r.baud) {
            c.push_back(Label("Baud Rate:", x + 8, y + 34, 48, 8));
            c.push_back(DropList(r.baud, x + 60, y + 32, 80, 150));
        }
        if (r.logical) {
            c.push_back(Label("Logical Port:", x + 8, y + 50, 48, 8));
            c.push_back(DropList(r.logical, x + 60, y + 48, 80, 150));
        }
        c.push_back(Label(r.kind == Kind::Mux ? 1445 : static_cast<int>(IDC_STATIC), r.text, x + 8, y + 68, 136, 26, hide));
    }
    // Two lines of boxes end at 14 + 104 + 98 = 216 and three at 320, so both heights leave 9
    // units below.
    const int height = lines == 2 ? 225 : 329;
    c.push_back(DefPushButton(IDOK, "Done", 628, height - 21, 46, 14));
    return DialogTemplate{id, "Serial Configuration", 680, height, kPopupCentred, std::move(c)};
}

// The rows must be defined before the template that follows: objects at this level are initialised
// in the order of the file, and MakeTemplate reads the rows.
const std::vector<SerialConfigDialog::Row> ConfigSerial::kRows =
    With(Common(false), {Remote(0, 1258, 1257, 1259, 3, 0), Remote(1, 1314, 1300, 1267, 3, 1)});
const DialogTemplate ConfigSerial::Template = MakeTemplate(332, 2, kRows, false);

// The ids of a remote port depend on the layout: 1314, 1300 and 1267 belong to remote 1 in the
// small dialog and to remote 2 here. Code must therefore go by the row, not by a fixed id.
const std::vector<SerialConfigDialog::Row> ConfigSerialC::kRows =
    With(Common(true), {Remote(0, 1258, 1257, 1259, 3, 0), Remote(1, 1261, 1260, 1262, 3, 1),
                        Remote(2, 1314, 1300, 1267, 2, 0), Remote(3, 1263, 1301, 1268, 2, 1),
                        Remote(4, 1270, 1272, 1269, 2, 2), Remote(5, 1266, 1271, 1371, 3, 2)});
const DialogTemplate ConfigSerialC::Template = MakeTemplate(347, 3, kRows, true);

SerialConfigDialog::SerialConfigDialog(const DialogTemplate& dialogTemplate, const std::vector<Row>& rows,
                                       bool sixRemotes, const ConfigPageServices& services)
    : ConfigDialog(dialogTemplate, services), rows_(rows), sixRemotes_(sixRemotes), shown_(rows.size()),
      m_enable(rows.size(), 0)
{
    // The ports are surveyed when the dialog is constructed and not by a refresh, so one added
    // later is missing from the lists of this object.
    present_ = SurveyComPorts();
    std::vector<std::uint8_t> payload;
    // The function may be unset, and calling an empty one would throw. Without a payload the
    // logical table stays empty and its entry 0 clear, which the loading below tests.
    const bool live = Config().systemConfiguration && Config().systemConfiguration(payload);
    logical_ = LogicalPortTable(live ? &payload : nullptr);
    // The handlers capture the index and look the row up when they run. Rows without a check box,
    // baud or logical list bind nothing for it.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (r.check)
            BindClick(r.check, [this, i] { OnCheck(rows_[i], i); });
        BindCombo(r.port, [this, i] { OnPort(rows_[i], i); });
        if (r.baud)
            BindCombo(r.baud, [this, i] { OnBaud(rows_[i], i); });
        if (r.logical)
            BindCombo(r.logical, [this, i] { OnLogical(rows_[i], i); });
    }
}

GeneralSettings& SerialConfigDialog::General() const { return *Config().general(); }

RemoteSerialRelay& SerialConfigDialog::Relay() const
{
    return Config().relay ? *Config().relay : RemoteSerialRelay::Instance();
}

void SerialConfigDialog::ReopenRelay(int index)
{
    // The hook replaces the relay's own request; the two are never both made.
    if (Config().reopenRelay)
        Config().reopenRelay(index);
    else
        Relay().RequestReopen(index);
}

void SerialConfigDialog::DoDataExchange(DataExchange& dx)
{
    // Only the check boxes go through the exchange. The lists are filled by FillList and read by
    // ListChoice.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].check)
            dx.Check(rows_[i].check, m_enable[i]);
}

SerialConfigDialog::Shown SerialConfigDialog::Live(const Row& r, const NavigationInputSettings& nav) const
{
    Shown s;
    const GeneralSettings& g = General();
    switch (r.kind) {
    case Kind::Navigation:
    case Kind::Time: {
        const NavigationPortSettings& p = nav.ports[static_cast<std::size_t>(r.index)];
        // The switch is brought to 0 or 1, so a stored 5 and a stored 1 count as the same state
        // when Differs compares them.
        s = {p.enable != 0 ? 1 : 0, p.port, p.baud, 0};
        break;
    }
    case Kind::Cable: s = {0, g.CableCounterPort, g.CableCounterBaud, 0}; break;
    case Kind::Kp: s = {0, g.KPPort, g.KPBaud, 0}; break;
    case Kind::Mux: s = {0, g.PallantPort, 0, 0}; break;
    case Kind::Remote:
        // Remote rows have no switch, so enable stays 0 and only the three numbers can differ.
        s = {0, Relay().GetPort(r.index), Relay().GetBaud(r.index), Relay().GetLogicalPort(r.index)};
        break;
    }
    return s;
}

void SerialConfigDialog::FillPortList(int id, std::int32_t value, const PortTable& table, const char* zero)
{
    // Value 0 heads the list even when the table is empty, so there is an entry to fall back on.
    std::vector<std::string> texts = {zero};
    std::vector<std::int32_t> values = {0};
    for (int n = 1; n <= 255; ++n)
        if (table[static_cast<std::size_t>(n)]) {
            texts.push_back("COM" + std::to_string(n));
            values.push_back(n);
        }
    // The entries point into the strings, so they are built only once texts is complete. Taking
    // the pointers while it still grew could leave them dangling when the vector moves its
    // strings.
    std::vector<ListEntry> entries;
    for (std::size_t k = 0; k < texts.size(); ++k)
        entries.push_back({texts[k].c_str(), values[k]});
    // A port that is not listed shows "OFF"; the live value stays.
    const bool listed = std::find(values.begin(), values.end(), value) != values.end();
    FillList(id, entries, listed ? value : 0);
    // Records what the list shows, which may not be the setting. With COM1 and COM3 present and a
    // live port of 7, the list shows its zero entry and 0 is recorded.
    displayed_[id] = listed ? value : 0;
}

void SerialConfigDialog::FillBaudList(int id, std::int32_t value)
{
    // A rate missing from kBaudList leaves the list without a selection, but is still recorded, so
    // picking any listed rate counts as a new choice.
    FillList(id, kBaudList, value);
    displayed_[id] = value;
}

// Tells a real choice from picking again what is already shown. With live port 7 shown as "OFF",
// picking "OFF" returns nothing and 7 stays; picking COM3 returns 3 and records it, after which
// "OFF" returns 0.
std::optional<std::int32_t> SerialConfigDialog::NewChoice(int id)
{
    const std::optional<std::int32_t> v = ListChoice(id);
    auto shown = displayed_.find(id);
    if (!v || (shown != displayed_.end() && shown->second == *v))
        return std::nullopt;
    displayed_[id] = *v;
    return v;
}

void SerialConfigDialog::LoadFromSettings()
{
    // Without a navigation input the rows show default settings, so the dialog still opens.
    const NavigationInputSettings nav = Config().navigation ? Config().navigation->GetSettings() : NavigationInputSettings{};
    const GeneralSettings& g = General();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        shown_[i] = Live(r, nav);
        m_enable[i] = shown_[i].enable;
        // In the six-port layout the monitor row appears only with the remote diagnostic on and a
        // port set. While hidden its list is not filled, though shown_ already has its values.
        if (r.kind == Kind::Mux && sixRemotes_) {
            const bool show = g.RemoteDiagnostic != 0 && g.PallantPort != 0;
            ShowControls({1443, 1444, 1445, 1249}, show);
            if (!show)
                continue;
        }
        FillPortList(r.port, shown_[i].port, present_, "OFF");
        if (r.baud)
            FillBaudList(r.baud, shown_[i].baud);
        if (r.logical) {
            // Without a readable sonar configuration the list gets its zero entry alone. The live
            // logical port remains in shown_ and is not changed.
            if (logical_[0])
                FillPortList(r.logical, shown_[i].logical, logical_, "OFF");
            else
                FillPortList(r.logical, 0, PortTable{}, sixRemotes_ ? "NONE" : "OFF");
        }
    }
    loaded_ = true;
}

// Compares with shown_, which the handlers update after storing, so the dialog's own changes do
// not cause a reload.
bool SerialConfigDialog::Differs()
{
    const NavigationInputSettings nav = Config().navigation ? Config().navigation->GetSettings() : NavigationInputSettings{};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (r.kind == Kind::Mux && sixRemotes_)
            continue;  // the six-port layout does not compare the monitor's port
        const Shown live = Live(r, nav);
        const Shown& s = shown_[i];
        if (live.enable != s.enable || live.port != s.port || live.baud != s.baud || live.logical != s.logical)
            return true;
    }
    return false;
}

void SerialConfigDialog::RefreshIfChanged()
{
    // Loading waits for the window, since the lists can be filled only once their controls exist.
    if (HasWindow() && (!loaded_ || Differs())) {
        LoadFromSettings();
        MarkShowAgain();
        // Without the sonar's port table there is nothing to choose from, so the logical lists are
        // disabled.
        for (const Row& r : rows_)
            if (r.logical)
                EnableControls({r.logical}, logical_[0] != 0);
    }
    ShowAgain();
}

void SerialConfigDialog::StoreNavigation(const Row& r, std::size_t i, Field field, std::int32_t value)
{
    NavigationInput* navigation = Config().navigation;
    if (!navigation)
        return;
    // Reading, changing and writing back happen under one lock, or another thread's change to a
    // different field could be overwritten by this copy. The early return stands before the lock;
    // a return added below would have to unlock first.
    navigation->Lock();
    NavigationInputSettings nav = navigation->GetSettings();
    NavigationPortSettings& p = nav.ports[static_cast<std::size_t>(r.index)];
    // Refers into the local copy, so nothing takes effect until SetSettings, which is skipped for
    // an unchanged value.
    std::int32_t& target = field == Field::Enable ? p.enable : field == Field::Port ? p.port : p.baud;
    if (target != value) {
        target = value;
        navigation->SetSettings(nav);
    }
    // Read back from the input, so shown_ holds what is in force and not merely what was asked
    // for.
    shown_[i] = Live(r, navigation->GetSettings());
    navigation->Unlock();
}

namespace {

// Stores a changed port or baud field of the general settings and reopens
// its port; returns the value in force.
std::int32_t StoreGeneralPortField(GeneralSettings& g, std::int32_t& field, std::int32_t value,
                                   const std::function<void()>& reopen)
{
    // Choosing the value already stored neither marks the settings changed nor disturbs an open
    // line. The field is set before the reopen, which may therefore read it.
    if (field != value) {
        field = value;
        g.MarkChanged();
        if (reopen)
            reopen();
    }
    return field;
}

}  // namespace

// Only navigation rows carry a check box, so no test of the kind is needed before storing.
void SerialConfigDialog::OnCheck(const Row& r, std::size_t i)
{
    UpdateData(true);
    StoreNavigation(r, i, Field::Enable, m_enable[i] ? 1 : 0);
    // Taken from the stored state, so without a navigation input the tick returns to what was
    // shown before.
    m_enable[i] = shown_[i].enable;
    UpdateData(false);
}

void SerialConfigDialog::OnPort(const Row& r, std::size_t i)
{
    UpdateData(true);
    // What the list showed ("OFF" for a port it does not list) is no choice.
    const std::optional<std::int32_t> v = NewChoice(r.port);
    if (!v)
        return;
    GeneralSettings& g = General();
    auto storeGeneral = [&](std::int32_t& field, const std::function<void()>& reopen) {
        // The reference lets one helper serve three different port fields, and shown_ gets the
        // value the field holds afterwards.
        shown_[i].port = StoreGeneralPortField(g, field, *v, reopen);
    };
    switch (r.kind) {
    case Kind::Navigation:
    case Kind::Time: StoreNavigation(r, i, Field::Port, *v); break;
    case Kind::Cable: storeGeneral(g.CableCounterPort, Config().reopenCableCounter); break;
    case Kind::Kp: storeGeneral(g.KPPort, Config().reopenKp); break;
    case Kind::Mux: storeGeneral(g.PallantPort, Config().reopenMuxMonitor); break;
    case Kind::Remote:
        if (*v != shown_[i].port) {
            shown_[i].port = *v;
            // Baud rate and port are both in the relay before the reopen is asked for, so the line
            // does not come up with half of the change.
            Relay().SetBaud(r.index, shown_[i].baud);
            Relay().SetPort(r.index, *v);
            ReopenRelay(r.index);
        }
        break;
    }
    UpdateData(false);
}

void SerialConfigDialog::OnBaud(const Row& r, std::size_t i)
{
    UpdateData(true);
    // What the list showed ("OFF" for a port it does not list) is no choice.
    const std::optional<std::int32_t> v = NewChoice(r.baud);
    if (!v)
        return;
    GeneralSettings& g = General();
    auto storeGeneral = [&](std::int32_t& field, const std::function<void()>& reopen) {
        shown_[i].baud = StoreGeneralPortField(g, field, *v, reopen);
    };
    switch (r.kind) {
    case Kind::Navigation:
    case Kind::Time: StoreNavigation(r, i, Field::Baud, *v); break;
    case Kind::Cable: storeGeneral(g.CableCounterBaud, Config().reopenCableCounter); break;
    case Kind::Kp: storeGeneral(g.KPBaud, Config().reopenKp); break;
    // The monitor row has no baud list, so no handler leads here for it.
    case Kind::Mux: break;
    case Kind::Remote:
        // Only the rate goes to the relay; its port is left as set, and the line is reopened to
        // take the rate up.
        if (*v != shown_[i].baud) {
            shown_[i].baud = *v;
            Relay().SetBaud(r.index, *v);
            ReopenRelay(r.index);
        }
        break;
    }
    UpdateData(false);
}

void SerialConfigDialog::OnLogical(const Row& r, std::size_t i)
{
    // Only remote rows have a logical list, so the relay is addressed directly. When the list
    // holds just its zero entry, that entry is already recorded as shown; NewChoice then returns
    // nothing and the live logical port cannot be overwritten by 0.
    UpdateData(true);
    // What the list showed ("OFF" for a port it does not list) is no choice.
    const std::optional<std::int32_t> v = NewChoice(r.logical);
    if (!v)
        return;
    if (*v != shown_[i].logical) {
        shown_[i].logical = *v;
        Relay().SetLogicalPort(r.index, *v);
        ReopenRelay(r.index);
    }
    UpdateData(false);
}

}  // namespace nerivade
