/*
 * Gathers sonar, link and multiplexer readings for the diagnostic pages, and traffic counters for
 * the connection dialogs, and shows them. A diagnostic page's RefreshIfChanged collects inputs,
 * has a Build function turn them into a page, and gives that to Present, which stores it in page_
 * and invalidates the window on a change; OnPaint then draws from page_ alone. The connection
 * dialogs use label controls instead, laid out from id tables, and their refresh writes texts to
 * the same ids. RegisterStatusDialogs gives the frame a factory for each dialog by name.
 */
#include "mainframe/DiagnosticPages.h"

#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/TimeSyncStatistics.h"
#include "core/app/ApplicationState.h"
#include "display/GeneralSettings.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "platform/draw/SystemColours.h"
#include "recording/DiagInterfaceLink.h"
#include "recording/TopsideServer.h"

namespace nerivade {

namespace {

using namespace platform::ui::tmpl;
using platform::draw::GetSysColor;

platform::draw::Font PageFont() { return platform::draw::Font("MS Sans Serif", 20, 600); }

constexpr int kOverrideButton = 1033;

struct LinkView {
    bool up = false;
    int ping = 1;
};

LinkView Link()
{
    NetworkStatus status;
    NetworkLinks::Instance().GetLinkState(status);
    // The low bit of the connection counter tells the state: an odd count such as 3 means up, an
    // even one such as 4 means down.
    return {(status.command.connectionCounter & 1) != 0, status.towfishReachable};
}

// Null without an owner, and possibly null with one, so callers test the result before using it.
GeneralSettings* General(CMainFrame* owner) { return owner ? owner->Host().General() : nullptr; }

int SystemType(CMainFrame* owner) { return owner ? owner->Host().State().SystemType.load() : 0; }

void ClearHold(CMainFrame* owner)
{
    if (GeneralSettings* general = General(owner))
        general->diagnosticsHold = 0;
}

}  // namespace

// Restores the caller's font but leaves the transparent mode, text colour and alignment of the
// last item set on the context. Code that draws more text afterwards must set its own colour and
// alignment.
void PaintTexts(platform::draw::DrawingContext& dc, const platform::draw::Font& font, const PaintItems& items)
{
    const platform::draw::Font old = dc.SelectFont(font);
    dc.SetBkMode(platform::draw::TRANSPARENT);
    for (const PaintItem& item : items) {
        dc.SetTextColor(item.coloured ? item.colour : GetSysColor(platform::draw::COLOR_BTNTEXT));
        dc.SetTextAlign((item.right ? platform::draw::TA_RIGHT : platform::draw::TA_LEFT) | platform::draw::TA_TOP);
        dc.TextOut(item.x, item.y, item.text);
    }
    dc.SelectFont(old);
}

// The sub-bottom page.

const platform::ui::DialogTemplate diagnosticInfoLask::Template{
    328, "Diagnostic Information", 680, 236, platform::ui::kPopupCentred,
    {DefPushButton(platform::ui::IDOK, "Done", 623, 2, 50, 14),
     PushButton(kOverrideButton, "Override Error", 8, 54, 50, 14)}};

diagnosticInfoLask::diagnosticInfoLask() : DiagnosticPage(Template), font_(PageFont())
{
    On(platform::ui::BN_CLICKED, kOverrideButton, [this] { OnOverride(); });
}

// Without an owner only the link state and the sonar replies are filled in; the analog block and
// alarm words keep their defaults and hasOwner is not set.
void diagnosticInfoLask::RefreshIfChanged()
{
    CMainFrame* owner = Owner();
    LaskInputs in;
    const LinkView link = Link();
    in.linkUp = link.up;
    in.pingResult = link.ping;
    SonarIF& sonar = SonarIF::Instance();
    in.reply = sonar.GetLastType40Reply();
    in.analog = sonar.GetLastType2042Reply();
    if (owner) {
        // Zeroed first, so bytes that AnalogInputs does not write read as 0.
        std::array<std::uint8_t, 24> block{};
        owner->Host().AnalogInputs(block);
        in.raw = AnalogRawOf(block);
        in.hasOwner = true;
        in.alarmWords = owner->Watch().SensorAlarmState;
    }
    // The sensors of the previous page go into the new one, so sensor state carries over from
    // refresh to refresh through page_. Present must therefore store the page even when nothing
    // visible changed.
    Present(BuildLaskPage(in, page_.sensors));
}

void diagnosticInfoLask::Present(LaskPage page)
{
    // Compared before the move below overwrites page_. The sensors are not compared: a change
    // there alone causes no repaint.
    const bool changed = !built_ || page.items != page_.items || page.overrideShown != page_.overrideShown;
    page_ = std::move(page);
    built_ = true;
    // The button is set on every call, not just on a change, so a page built before its window
    // existed gets the right button at the next refresh.
    if (HasWindow())
        GetDlgItem(kOverrideButton).ShowWindow(page_.overrideShown ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
    if (changed)
        Invalidate();
}

void diagnosticInfoLask::OnOverride()
{
    if (CMainFrame* owner = Owner())
        owner->Watch().Override();
    // Refreshes at once, so the page shows the effect of the override without waiting for the next
    // regular refresh.
    RefreshIfChanged();
}

// Releases the diagnostics hold in the general settings. OnCancel does not do this, so hiding the
// page with Escape leaves the hold as it was.
void diagnosticInfoLask::Finish() { ClearHold(Owner()); }

// The diagnostic pages stay open for the frame: Escape only hides them.
void diagnosticInfoLask::OnCancel() { ShowWindow(platform::ui::SW_HIDE); }

void diagnosticInfoLask::OnPaint(platform::draw::DrawingContext& dc)
{
    // The texts are drawn with a transparent background and would not erase the old values, so the
    // whole client area is filled first.
    dc.FillSolidRect(GetClientRect(), GetSysColor(platform::draw::COLOR_BTNFACE));
    PaintTexts(dc, font_, page_.items);
}

// The towfish page.

const platform::ui::DialogTemplate diagnosticInfoJorv::Template{
    312, "Diagnostic Information", 680, 199, platform::ui::kPopupCentred,
    {DefPushButton(platform::ui::IDOK, "Done", 623, 2, 50, 14)}};

diagnosticInfoJorv::diagnosticInfoJorv() : DiagnosticPage(Template), font_(PageFont()) {}

// Only switches the highlight on: a call with 0 changes nothing, and Finish is what clears it. The
// new state shows after the next RefreshIfChanged, which copies it into the page inputs.
void diagnosticInfoJorv::SetOverflowHighlight(int on)
{
    if (on)
        highlight_ = true;
}

void diagnosticInfoJorv::RefreshIfChanged()
{
    CMainFrame* owner = Owner();
    JorvInputs in;
    in.systemType = SystemType(owner);
    const LinkView link = Link();
    in.linkUp = link.up;
    in.pingResult = link.ping;
    in.reply = SonarIF::Instance().GetLastType40Reply();
    DiagInterfaceLink& diagnostic = DiagInterfaceLink::Instance();
    diagnostic.GetStatus(in.diagnostic.data());
    std::int32_t state = 0, failures = 0;
    diagnostic.GetLinkState(state, failures);
    // Just the value 1 counts as connected; the failure count is fetched because the call returns
    // both, and is not used here.
    in.diagnosticConnected = state == 1;
    if (const GeneralSettings* general = General(owner))
        in.remoteDiagnostic = general->RemoteDiagnostic;
    in.timeStatusOn = timeStatus_;
    // The text is asked for only while the time status is switched on.
    if (timeStatus_)
        in.timeStatusText = TimeSyncStatistics::Instance().GetStatusText();
    in.highlight = highlight_;
    Present(BuildJorvPage(in));
}

void diagnosticInfoJorv::Present(JorvPage page)
{
    // A blinking lamp changes its hatch on every refresh.
    const bool changed = !built_ || page.blinking || page.items != page_.items || page.lamps != page_.lamps;
    page_ = std::move(page);
    built_ = true;
    if (changed)
        Invalidate();
}

// Switches the time status display on or off. Switching on resets the statistics first, so the
// text starts afresh from this double click. Nothing is repainted here; the next refresh builds
// the page with the new setting.
void diagnosticInfoJorv::OnLButtonDblClk(unsigned, platform::draw::Point)
{
    if (timeStatus_) {
        timeStatus_ = false;
    } else {
        TimeSyncStatistics::Instance().Reset();
        timeStatus_ = true;
    }
}

void diagnosticInfoJorv::Finish()
{
    ClearHold(Owner());
    highlight_ = false;
}

void diagnosticInfoJorv::OnCancel() { ShowWindow(platform::ui::SW_HIDE); }

void diagnosticInfoJorv::OnPaint(platform::draw::DrawingContext& dc)
{
    // The parity of this count picks the hatch of blinking lamps: the first paint uses the
    // diagonal cross, the second the upright cross, and so on. Present invalidates on each refresh
    // while a lamp blinks, which keeps the count moving.
    ++paintCount_;
    const auto face = GetSysColor(platform::draw::COLOR_BTNFACE);
    dc.FillSolidRect(GetClientRect(), face);
    PaintTexts(dc, font_, page_.items);
    // PaintTexts has put the old font back and may have left right alignment or an item's colour
    // behind, so font, alignment and colour are set again for the captions.
    const platform::draw::Font old = dc.SelectFont(font_);
    dc.SetTextAlign(platform::draw::TA_LEFT | platform::draw::TA_TOP);
    dc.SetTextColor(GetSysColor(platform::draw::COLOR_BTNTEXT));
    for (const LampPlace& place : LampPlaces(page_.lamps)) {
        // One index serves the lamp states, colours and captions, so the three arrays must keep
        // the same order.
        const auto i = static_cast<std::size_t>(place.lamp);
        const int state = page_.lamps[i];
        // State 0 fills with the face colour, so the lamp looks unlit with just its outline; 1
        // fills with the lamp's own colour; other values give the blinking hatch.
        const platform::draw::Brush brush =
            state == 0   ? platform::draw::Brush::Solid(face)
            : state == 1 ? platform::draw::Brush::Solid(kLampColours[i])
                         : platform::draw::Brush::Hatch(paintCount_ % 2 == 1 ? platform::draw::HS_DIAGCROSS
                                                                             : platform::draw::HS_CROSS,
                                                        kLampColours[i]);
        const platform::draw::Brush previous = dc.SelectBrush(brush);
        dc.Ellipse(place.box);
        dc.SelectBrush(previous);
        dc.TextOut(place.captionX, place.captionY, kLampCaptions[i]);
    }
    dc.SelectFont(old);
}

// The multiplexer page.

const platform::ui::DialogTemplate diagnosticInfoDYL::Template{
    288, "Diagnostic Information", 680, 164, platform::ui::kPopupCentred,
    {DefPushButton(platform::ui::IDOK, "Done", 623, 2, 50, 14),
     PushButton(diagnosticInfoDYL::kResetButton, "Reset Pallant", 623, 145, 52, 14)}};

diagnosticInfoDYL::diagnosticInfoDYL() : DiagnosticPage(Template), font_(PageFont())
{
    // The reset has a command of its own: Escape never resets the multiplexer.
    On(platform::ui::BN_CLICKED, kResetButton, [this] {
        // Owner and monitor are looked up at the click, since the owner is set only after
        // construction. If either is missing the click does nothing.
        if (CMainFrame* owner = Owner())
            if (SerialMuxMonitor* mux = owner->Host().MuxMonitor())
                mux->RequestReset();
    });
}

void diagnosticInfoDYL::SetOverflowHighlight(int on)
{
    if (on)
        highlight_ = true;
}

void diagnosticInfoDYL::RefreshIfChanged()
{
    CMainFrame* owner = Owner();
    DylInputs in;
    const LinkView link = Link();
    in.linkUp = link.up;
    in.pingResult = link.ping;
    in.reply = SonarIF::Instance().GetLastType40Reply();
    if (const GeneralSettings* general = General(owner)) {
        in.pallantPort = general->PallantPort;
        in.bottleTempDisplay = general->BottleTempDisplay;
    }
    SerialMuxMonitor* mux = owner ? owner->Host().MuxMonitor() : nullptr;
    // A status of -1 stands for no monitor; in.mux then keeps its defaults.
    in.muxStatus = mux ? mux->GetStatus(&in.mux) : -1;
    in.highlight = highlight_;
    Present(BuildDylPage(in));
}

void diagnosticInfoDYL::Present(DylPage page)
{
    // The button flags are left out of the comparison because both are applied below on every
    // call; a change of these alone needs no repaint of the texts.
    const bool changed = !built_ || page.items != page_.items;
    page_ = std::move(page);
    built_ = true;
    if (HasWindow()) {
        platform::ui::Control button = GetDlgItem(kResetButton);
        button.ShowWindow(page_.buttonShown ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
        button.EnableWindow(page_.buttonEnabled);
    }
    if (changed)
        Invalidate();
}

// Done ends both the hold and the highlight, so a later overflow has to call SetOverflowHighlight
// again to show in red.
void diagnosticInfoDYL::Finish()
{
    ClearHold(Owner());
    highlight_ = false;
}

void diagnosticInfoDYL::OnPaint(platform::draw::DrawingContext& dc)
{
    dc.FillSolidRect(GetClientRect(), GetSysColor(platform::draw::COLOR_BTNFACE));
    PaintTexts(dc, font_, page_.items);
}

// The depth warning.

const platform::ui::DialogTemplate fishOutOfWater::Template{
    398, "Towfish Depth Warning", 224, 69, platform::ui::kPopupCentred,
    {Label("Towfish is above minimum depth for normal operation.\n\nTo protect the system the maximum ping rate is "
           "reduced.\nThis may reduce along track resolution.",
           7, 7, 210, 36),
     DefPushButton(platform::ui::IDOK, "Done", 87, 48, 50, 14)}};

fishOutOfWater::fishOutOfWater() : DiagnosticPage(Template) {}

// Records in the application state that the warning was acknowledged; without an owner there is
// nowhere to record it and the call does nothing.
void fishOutOfWater::Finish()
{
    if (CMainFrame* owner = Owner())
        owner->Host().State().fishOutOfWaterAcknowledged = 1;
}

// The connection information dialogs.

namespace {

// Control ids by row, in the order of kLabels: entry 0 is the connections value, entry 7 the
// dropped count. The last two ids of each table are out of sequence, so an id cannot be worked out
// from the first one. No id occurs twice in these eight tables, which lets a dialog combine any of
// them.
constexpr std::array<int, 8> kFirstCommand{1172, 1173, 1174, 1175, 1176, 1177, 1184, 1188};
constexpr std::array<int, 8> kFirstData{1178, 1179, 1180, 1181, 1182, 1183, 1185, 1189};
constexpr std::array<int, 8> kSecondCommand{1186, 1187, 1190, 1191, 1192, 1193, 1200, 1202};
constexpr std::array<int, 8> kSecondData{1194, 1195, 1196, 1197, 1198, 1199, 1201, 1203};
constexpr std::array<int, 8> kThirdCommand{1204, 1205, 1206, 1207, 1208, 1209, 1216, 1218};
constexpr std::array<int, 8> kThirdData{1210, 1211, 1212, 1213, 1214, 1215, 1217, 1219};
constexpr std::array<int, 8> kFourthCommand{1220, 1221, 1222, 1223, 1224, 1225, 1232, 1234};
constexpr std::array<int, 8> kFourthData{1226, 1227, 1228, 1229, 1230, 1231, 1233, 1235};
// The row order here must match the id tables and the field order that Counters returns; otherwise
// values appear beside the wrong label.
const char* const kLabels[] = {"Connections:", "Disconnections:", "Messages In:", "Messages Out:",
                               "Bytes In:",    "Bytes Out:",      "Port:",        "Dropped:"};
// Four rows need 13 + 3 * 11 + 8 = 54 units, which leaves 6 below the last row.
constexpr int kSingleLinkGroupHeight = 60;

// A group box at (x, y) with the labels and one or two value columns. A
// group of one link has its eight counters in two columns of four rows, so
// that two such groups fit one above the other beside a two-link group.
void Group(std::vector<platform::ui::ControlTemplate>& out, const std::string& title, int x, int y,
           const std::array<int, 8>* command, const std::array<int, 8>* data)
{
    // At least one of the two tables must be given: with both null, the line below would
    // dereference a null pointer.
    if (!command || !data) {
        const std::array<int, 8>& ids = command ? *command : *data;
        out.push_back(GroupBox(title, x, y, 210, kSingleLinkGroupHeight));
        for (std::size_t r = 0; r < ids.size(); ++r) {
            // Row 5, bytes out, gives column 1 and row 1, so its label sits at x + 107, y + 24.
            const int column = static_cast<int>(r / 4), row = static_cast<int>(r % 4);
            const int ry = y + 13 + row * 11;
            // Left: connections, disconnections, messages; right: bytes, port, dropped.
            const int lx = column == 0 ? x + 7 : x + 107, labelWidth = column == 0 ? 58 : 36;
            out.push_back(Label(kLabels[r], lx, ry, labelWidth, 8));
            out.push_back(Label(ids[r], "0", lx + labelWidth, ry, column == 0 ? 38 : 62, 8,
                                platform::ui::Style::RightAlign));
        }
        return;
    }
    const int rows = 8;
    // The height is 22 + 8 * 11 = 110. The last row starts at y + 97 and ends at y + 105, inside
    // the box.
    out.push_back(GroupBox(title, x, y, 210, 22 + rows * 11));
    out.push_back(Label("Sonar Control", x + 80, y + 10, 60, 8));
    out.push_back(Label("Sonar Data", x + 145, y + 10, 60, 8));
    for (int r = 0; r < rows; ++r) {
        const int ry = y + 20 + r * 11;
        out.push_back(Label(kLabels[r], x + 7, ry, 70, 8));
        out.push_back(Label((*command)[static_cast<std::size_t>(r)], "0", x + 80, ry, 58, 8,
                            platform::ui::Style::RightAlign));
        out.push_back(Label((*data)[static_cast<std::size_t>(r)], "0", x + 145, ry, 58, 8,
                            platform::ui::Style::RightAlign));
    }
}

// Builds a dialog from its groups and adds the Done button in the top right corner. The button
// covers y from 2 to 16, so groups have to start below that; the ones here start at 18.
platform::ui::DialogTemplate TopsideTemplate(int id, int cx, int cy,
                                             std::initializer_list<std::tuple<const char*, int, int,
                                                                              const std::array<int, 8>*,
                                                                              const std::array<int, 8>*>> groups)
{
    std::vector<platform::ui::ControlTemplate> controls;
    for (const auto& [title, x, y, command, data] : groups)
        Group(controls, title, x, y, command, data);
    controls.push_back(DefPushButton(platform::ui::IDOK, "Done", cx - 57, 2, 50, 14));
    return platform::ui::DialogTemplate(id, "Connection Information", cx, cy, platform::ui::kPopupCentred,
                                        std::move(controls));
}

const platform::ui::DialogTemplate& Template376()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every dialog made from it.
    static const platform::ui::DialogTemplate t =
        TopsideTemplate(376, 224, 148, {{"External Topside Interface", 7, 18, &kFirstCommand, &kFirstData}});
    return t;
}

const platform::ui::DialogTemplate& Template377()
{
    static const platform::ui::DialogTemplate t =
        TopsideTemplate(377, 452, 148,
                        {{"External Sidescan Interface", 7, 18, &kFirstCommand, &kFirstData},
                         {"External Sub-Bottom Interface", 235, 18, &kSecondCommand, &kSecondData}});
    return t;
}

const platform::ui::DialogTemplate& Template378()
{
    // The id tables do not follow the positions: the upper right group uses the third pair and the
    // lower left the second. Code that fills these groups must go by table, not by place.
    static const platform::ui::DialogTemplate t =
        TopsideTemplate(378, 452, 292,
                        {{"External Sub-Bottom Interface", 7, 18, &kFirstCommand, &kFirstData},
                         {"External Interface 1", 235, 18, &kThirdCommand, &kThirdData},
                         {"External Interface 2", 7, 160, &kSecondCommand, &kSecondData},
                         {"External Interface 3", 235, 160, &kFourthCommand, &kFourthData}});
    return t;
}

const platform::ui::DialogTemplate& Template405()
{
    // The two single-link groups are stacked on the right: the first covers y 18 to 78, the second
    // 82 to 142, within the height of 149. The second one uses the kSecondCommand ids merely as a
    // free set of labels, not for a command link.
    static const platform::ui::DialogTemplate t =
        TopsideTemplate(405, 452, 149,
                        {{"External Rulm Interface", 7, 18, &kFirstCommand, &kFirstData},
                         {"Hypack Navigation Output", 235, 18, nullptr, &kSecondData},
                         {"Hypack RTK Output", 235, 18 + kSingleLinkGroupHeight + 4, nullptr, &kSecondCommand}});
    return t;
}

LinkCounters Counters(const SocketStats& stats, std::int64_t dropped)
{
    // All the traffic values come from one snapshot. The dropped count is passed in because it is
    // kept outside the socket statistics.
    const SocketStats::Values v = stats.Snapshot();
    return {v.connections, v.disconnections, v.messagesIn, v.messagesOut, v.bytesIn, v.bytesOut, v.port, dropped};
}

}  // namespace

// System types 5, 48 and 49 show topside entry 1, others entry 0. The choice is made once, here; a
// dialog already built does not follow a later change of system type.
topsideStatusInfo::topsideStatusInfo(TopsideServer& topside, int systemType)
    : topsideStatusInfo(topside, Template376(),
                        {{kFirstCommand, systemType == 5 || systemType == 48 || systemType == 49 ? 1 : 0, false},
                         {kFirstData, systemType == 5 || systemType == 48 || systemType == 49 ? 1 : 0, true}})
{
}

topsideStatusInfo::topsideStatusInfo(TopsideServer& topside, const platform::ui::DialogTemplate& dialogTemplate,
                                     std::vector<Column> columns)
    : MainFrameDialog(dialogTemplate), topside_(topside), columns_(std::move(columns))
{
}

// Does nothing until the window exists, as there are no labels to write to. It makes no comparison
// of its own and hands over all texts on each call.
void topsideStatusInfo::RefreshIfChanged()
{
    if (!HasWindow())
        return;
    for (const Column& c : columns_) {
        LinkCounters counters;
        // A negative entry selects the NMEA output, which has no failure count here, so dropped is
        // 0 and the column's dataLink flag is not looked at.
        if (c.entry < 0) {
            counters = Counters(topside_.NmeaStats(), 0);
        } else {
            TopsideState& state = topside_.State(c.entry);
            // The failure count is loaded before the snapshot is taken, so the two can be a moment
            // apart.
            counters = c.dataLink ? Counters(state.dataStats, state.dataFailures.load())
                                  : Counters(state.commandStats, state.commandFailures.load());
        }
        const std::array<std::string, 8> texts = FormatLinkCounters(counters);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (c.ids[i] != 0)
                SetDlgItemText(c.ids[i], texts[i]);
    }
}

// The tables listed must be the ones Template377 lays out, or the texts go to ids the dialog does
// not have.
topsideStatusInfo2::topsideStatusInfo2(TopsideServer& topside)
    : topsideStatusInfo(topside, Template377(),
                        {{kFirstCommand, 0, false}, {kFirstData, 0, true}, {kSecondCommand, 1, false},
                         {kSecondData, 1, true}})
{
}

topsideStatusInfo4::topsideStatusInfo4(TopsideServer& topside)
    : topsideStatusInfo(topside, Template378(),
                        {{kFirstCommand, 1, false}, {kFirstData, 1, true}, {kThirdCommand, 3, false},
                         {kThirdData, 3, true}, {kSecondCommand, 2, false}, {kSecondData, 2, true},
                         {kFourthCommand, 4, false}, {kFourthData, 4, true}})
{
}

// The column with entry -1 takes the NMEA statistics and fills the lower right group of
// Template405.
topsideStatusInfoRulm::topsideStatusInfoRulm(TopsideServer& topside)
    : topsideStatusInfo(topside, Template405(),
                        {{kFirstCommand, 0, false}, {kFirstData, 0, true}, {kSecondData, 1, true},
                         {kSecondCommand, -1, true}})
{
}

// The factories keep plain pointers to the frame and the server, so both must outlive the last
// dialog made through them.
void RegisterStatusDialogs(CMainFrame& frame, TopsideServer& topside)
{
    MainFrameDialogs& dialogs = frame.Dialogs();
    CMainFrame* owner = &frame;
    // Wraps a page constructor so that the owner is set before the dialog is handed out. Owner and
    // maker are captured by value because the factory outlives this function.
    auto page = [owner](auto make) {
        return [owner, make](int) -> std::unique_ptr<FrameDialog> {
            auto dialog = make();
            dialog->SetOwner(owner);
            return dialog;
        };
    };
    dialogs.Register("diagnosticInfoLask", page([] { return std::make_unique<diagnosticInfoLask>(); }));
    dialogs.Register("diagnosticInfoJorv", page([] { return std::make_unique<diagnosticInfoJorv>(); }));
    dialogs.Register("diagnosticInfoDYL", page([] { return std::make_unique<diagnosticInfoDYL>(); }));
    dialogs.Register("fishOutOfWater", page([] { return std::make_unique<fishOutOfWater>(); }));
    TopsideServer* server = &topside;
    // The system type is read when the dialog is made, not at registration, so each new dialog
    // uses the current one.
    dialogs.Register("topsideStatusInfo", [server, owner](int) -> std::unique_ptr<FrameDialog> {
        return std::make_unique<topsideStatusInfo>(*server, owner->Host().State().SystemType.load());
    });
    dialogs.Register("topsideStatusInfo2",
                     [server](int) -> std::unique_ptr<FrameDialog> { return std::make_unique<topsideStatusInfo2>(*server); });
    dialogs.Register("topsideStatusInfo4",
                     [server](int) -> std::unique_ptr<FrameDialog> { return std::make_unique<topsideStatusInfo4>(*server); });
    // Like the other connection dialogs, this one gets its data from the server alone and has no
    // owner set.
    dialogs.Register("topsideStatusInfoRulm", [server](int) -> std::unique_ptr<FrameDialog> {
        return std::make_unique<topsideStatusInfoRulm>(*server);
    });
}

}  // namespace nerivade
