/*
 * Edits the navigation inputs, the KP serial port, the antenna offsets and the track and digitize
 * files, and lists navigation data on request. The values live in three places: the navigation
 * block, the navigation files and the general settings. ExchangeData copies all three, runs the
 * controls over the copies and writes back those that changed. ExchangeKp handles the KP row
 * within that pass, because a change there must also reopen or stop the port. The Show buttons and
 * OnPollVisible only read, to fill the line list and the status text.
 */
#include "subbottom/windows/SetupNav.h"

#include "core/FormatText.h"
#include "core/windows/pages/PageExchange.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationManager.h"

#include <climits>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;
using nerivade::FormatText;

namespace {

// The values are those NavigationLines switches on: 0 for GXY, 1 for GLL and 2 for GGU.
const PageChoice kUnits[] = {{0, "X-Y from $GPGXY Message"},
                             {1, "Lat Long from GLL/GGA Msg"},
                             {2, "X-Y from $GPGGU Message"},
                             {0, nullptr}};
const PageChoice kLayers[] = {{1, "Layer 1"}, {2, "Layer 2"}, {3, "Layer 3"}, {4, "Layer 4"}, {0, nullptr}};
struct InputRow {
    int baud, port, enable;
};
// Row i serves block.inputs[i], so the order here decides which input each line of the page edits.
constexpr InputRow kInputs[] = {{SetupNav::IdBaud0, SetupNav::IdPort0, SetupNav::IdEnable0},
                                {SetupNav::IdBaud1, SetupNav::IdPort1, SetupNav::IdEnable1},
                                {SetupNav::IdBaud2, SetupNav::IdPort2, SetupNav::IdEnable2}};
// Shared by the three inputs and the KP row, so all four accept the same baud rates and port
// numbers.
constexpr int kBaudMin = 300, kBaudMax = 200000, kPortMin = 1, kPortMax = 99;
constexpr int kFileText = int(NavigationFiles::NameMax) + 1; // 79 characters

} // namespace

const DialogTemplate SetupNav::Template{163, "Navigation", 320, 258, kPage, {
    GroupBox("Com Port Setup", 7, 7, 150, 88),
    Label("Baud", 14, 18, 40, 8),
    Label("Port:", 74, 18, 24, 8),
    Label("Enable", 108, 18, 30, 8),
    Edit(IdBaud0, 14, 28, 56, 12, Style::RightAlign),
    Edit(IdPort0, 74, 28, 28, 12, Style::RightAlign),
    AutoCheckBox(IdEnable0, "First", 108, 29, 44, 10),
    Edit(IdBaud1, 14, 44, 56, 12, Style::RightAlign),
    Edit(IdPort1, 74, 44, 28, 12, Style::RightAlign),
    AutoCheckBox(IdEnable1, "Second", 108, 45, 44, 10),
    Edit(IdBaud2, 14, 60, 56, 12, Style::RightAlign),
    Edit(IdPort2, 74, 60, 28, 12, Style::RightAlign),
    AutoCheckBox(IdEnable2, "Third", 108, 61, 44, 10),
    Edit(IdKpBaud, 14, 76, 56, 12, Style::RightAlign),
    Edit(IdKpPort, 74, 76, 28, 12, Style::RightAlign),
    AutoCheckBox(IdKpEnable, "KP", 108, 77, 44, 10),
    GroupBox("Time Sync Nav to Topside CPU Time", 163, 7, 150, 40),
    AutoCheckBox(IdTimeSync, "Enable", 170, 24, 44, 10),
    Label("Bias ms:", 220, 25, 36, 8),
    Edit(IdBias, 258, 23, 48, 12, Style::RightAlign),
    Label("Coordinate Units:", 163, 53, 70, 8),
    DropList(IdUnits, 163, 63, 150, 60),
    GroupBox("Antennae Offsets", 163, 80, 150, 46),
    AutoCheckBox(IdApplyOffsets, "Apply Antennae Offsets", 170, 92, 120, 10),
    Label("Back cm", 170, 109, 34, 8),
    Edit(IdBack, 204, 107, 38, 12, Style::RightAlign),
    Label("Stbd cm", 246, 109, 30, 8),
    Edit(IdStarboard, 276, 107, 32, 12, Style::RightAlign),
    GroupBox("Nav Track (Left Mouse Click for Target)", 7, 132, 306, 32),
    AutoCheckBox(IdTrackFileOn, "Save Nav Track Data To File", 14, 146, 112, 10),
    Label("File", 128, 147, 16, 8),
    Edit(IdTrackFile, 146, 145, 140, 12, Style::AutoHScroll, kFileText - 2),
    PushButton(IdBrowseTrack, "...", 290, 144, 18, 14),
    GroupBox("Bottom Digitize (Right Mouse Click)", 7, 168, 306, 48),
    AutoCheckBox(IdDigitizeOn, "Enable Bottom Digitize File", 14, 182, 112, 10),
    Label("File", 128, 183, 16, 8),
    Edit(IdDigitizeFile, 146, 181, 140, 12, Style::AutoHScroll, kFileText - 2),
    PushButton(IdBrowseDigitize, "...", 290, 180, 18, 14),
    Label("Layer Number for Clicks", 14, 200, 90, 8),
    DropList(IdLayer, 106, 198, 60, 60),
    PushButton(IdShowNav, "Show Nav", 7, 222, 50, 14),
    PushButton(IdShowRaw, "Show Raw", 60, 222, 50, 14),
    DropList(IdLines, 114, 222, 199, 100),
    Edit(IdStatus, 7, 240, 306, 12, Style::ReadOnly | Style::AutoHScroll),
}};

SetupNav::SetupNav(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    // The units come from the stored block, not from the drop list. Without a navigation manager
    // the list keeps its present lines.
    On(BN_CLICKED, IdShowNav, [this] {
        if (services_.navigationManager)
            Fill(NavigationLines(services_.navigationManager->GetSummary(), services_.navigationCounts(),
                                 services_.navigation->GetBlock().XYORLatLong));
    });
    // Without a manager the vector stays empty, so here Fill clears the list.
    On(BN_CLICKED, IdShowRaw, [this] {
        std::vector<std::string> lines;
        if (services_.navigationManager)
            for (int i = 0; i < NavigationManager::RingLines; ++i)
                lines.push_back(services_.navigationManager->GetSentenceLine(i));
        Fill(lines);
    });
    On(BN_CLICKED, IdBrowseTrack, [this] {
        BrowseForFile(IdTrackFile, false, nullptr, "Select A Navigation Track File to Create", "Track File", "nav", true);
    });
    On(BN_CLICKED, IdBrowseDigitize, [this] {
        BrowseForFile(IdDigitizeFile, false, nullptr, "Select A Bottom Digitize File to Create", "Digitize File", "dat",
                      true);
    });
    // The list of lines is for looking at only.
    On(CBN_SELCHANGE, IdLines, [] {});
    RouteStandardControls();
}

bool SetupNav::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

// The files' count is read through a local probe, which leaves files_ as ExchangeData last had it.
// INT_MIN starts the probe below any real count of changes, so it cannot pass for an up-to-date
// copy.
int SetupNav::GetChangeCount()
{
    NavigationFiles probe;
    probe.changeCount = INT_MIN;
    services_.navigation->GetFiles(probe);
    return services_.navigation->GetChangeCount() + probe.changeCount + services_.general->GetChangeCount();
}

// Replaces the whole list. Position -1 inserts at the end, which keeps the order of the lines;
// SetCurSel then picks the first, or clears the selection when there are none.
void SetupNav::Fill(const std::vector<std::string>& lines)
{
    ComboBoxCtrl box = GetComboBox(IdLines);
    box.ResetContent();
    for (const std::string& line : lines)
        box.InsertString(-1, line);
    box.SetCurSel(lines.empty() ? -1 : 0);
}

// Exchanges the KP row with g and adds its change count to changes. When reading, it also drives
// the port: a changed tick reopens or stops it, and a new baud rate or port number reopens it if
// it was open and stays enabled. A filling pass returns before any of that.
void SetupNav::ExchangeKp(int toControls, GeneralSettingsFields& g, int& changes)
{
    const GeneralSettingsFields before = g;
    ExchangeContext cx{0, this};
    const int baud = PageExchangeInt(cx, toControls, IdKpBaud, kBaudMin, kBaudMax, &g.serialKPBaud);
    int portValue = g.serialKPPort;
    // Port -1 counts as no port: its edit is neither filled nor read, and portValue stays -1.
    const int port = g.serialKPPort != -1 ? PageExchangeInt(cx, toControls, IdKpPort, kPortMin, kPortMax, &portValue) : 0;
    const int enable = PageExchangeCheckBool(cx, toControls, IdKpEnable, &g.serialKPPortEnabled);
    changes += cx.changeCount;
    if (toControls != 0)
        return;
    // A new port counts only for an enabled input.
    if (g.serialKPPortEnabled)
        g.serialKPPort = portValue;
    // Judged from the values before the exchange, as g may already hold new ones.
    const bool wasOpen = before.serialKPPortEnabled && before.serialKPPort != -1;
    // enable is nonzero when the tick changed, not when it is set; g has the new state. Example:
    // enabled on port 4 at 9600, the baud rate becomes 19200. enable is 0, wasOpen is true and
    // baud is nonzero, so the second branch reopens the port.
    if (enable) {
        if (g.serialKPPortEnabled) {
            services_.kpReopen();
            skipKp_ = true;
        } else {
            services_.kpStop();
        }
    } else if (wasOpen && g.serialKPPortEnabled && (baud || port)) {
        services_.kpReopen();
        skipKp_ = true;
    }
}

int SetupNav::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    NavigationBlock block = services_.navigation->GetBlock();
    // Refreshes files_ and edits a copy of it, so a change on the page does not alter the member
    // itself.
    services_.navigation->GetFiles(files_);
    NavigationFiles files = files_;
    GeneralSettingsFields g = services_.general->Get();

    // Each group has its own context and count, so a new baud rate for an input does not make the
    // page rewrite the files or the general settings.
    ExchangeContext bcx{0, this};
    for (std::size_t i = 0; i < 3; ++i) {
        NavigationInputSettings& in = block.inputs[i];
        PageExchangeInt(bcx, toControls, kInputs[i].baud, kBaudMin, kBaudMax, &in.Baud);
        PageExchangeInt(bcx, toControls, kInputs[i].port, kPortMin, kPortMax, &in.Port);
        PageExchangeCheckBool(bcx, toControls, kInputs[i].enable, &in.Enable);
    }
    PageExchangeCheckBool(bcx, toControls, IdTimeSync, &block.NmeaTimeSync);
    PageExchangeInt(bcx, toControls, IdBias, -10000, 10000, &block.TSBias);
    PageExchangeValue(bcx, toControls, IdUnits, kUnits, &block.XYORLatLong);

    ExchangeContext gcx{0, this};
    PageExchangeCheckBit(gcx, toControls, IdApplyOffsets, &g.GPSFlags, 0);
    PageExchangeShort(gcx, toControls, IdBack, -32000, 32000, &g.NMEAantennaeR);
    PageExchangeShort(gcx, toControls, IdStarboard, -32000, 32000, &g.NMEAantennaeO);
    int kpChanges = 0;
    // After ExchangeKp has reopened the port, the next exchange in either direction leaves the KP
    // row alone and clears the flag; the one after handles the row again.
    if (skipKp_)
        skipKp_ = false;
    else
        ExchangeKp(toControls, g, kpChanges);

    ExchangeContext fcx{0, this};
    // Bits 0 and 1 of Flags: the track file alone gives 1, the digitize file alone 2, both 3.
    PageExchangeCheckBit(fcx, toControls, IdTrackFileOn, &files.Flags, 0);
    PageExchangeCheckBit(fcx, toControls, IdDigitizeOn, &files.Flags, 1);
    PageExchangeString(fcx, toControls, IdTrackFile, files.NavFile, kFileText);
    PageExchangeString(fcx, toControls, IdDigitizeFile, files.BottomDigitizeFile, kFileText);
    PageExchangeValue(fcx, toControls, IdLayer, kLayers, &files.BottomLayer);

    if (bcx.changeCount)
        services_.navigation->SetBlock(block);
    // Copies only the six fields this page edits, so the heave sensor values that SetupDisplay
    // writes to the same settings stay as they are.
    if (gcx.changeCount || kpChanges)
        services_.general->Change([&g](GeneralSettingsFields& f) {
            f.GPSFlags = g.GPSFlags;
            f.NMEAantennaeR = g.NMEAantennaeR;
            f.NMEAantennaeO = g.NMEAantennaeO;
            f.serialKPBaud = g.serialKPBaud;
            f.serialKPPort = g.serialKPPort;
            f.serialKPPortEnabled = g.serialKPPortEnabled;
            return true;
        });
    if (fcx.changeCount)
        services_.navigation->SetFiles(files);
    return bcx.changeCount + gcx.changeCount + kpChanges + fcx.changeCount;
}

void SetupNav::OnPollVisible()
{
    const std::string text = services_.navigationStatus();
    // Skipping an unchanged text lets the selection and scroll position in the edit survive the
    // poll.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

// Builds the lines for Show Nav. The units pick the position line; a value other than 0, 1 or 2
// adds none, leaving three lines instead of four.
std::vector<std::string> SetupNav::NavigationLines(const NavigationSummary& n, const NavigationCounts& c, int units)
{
    std::vector<std::string> lines;
    lines.push_back(FormatText("EVT(%d): %s", c.events, c.eventText.c_str()));
    switch (units) {
    case 1:
        // Degrees are whole and the minutes carry the fraction: 41 degrees 30.5 minutes north
        // prints as 41 30.500000 N.
        lines.push_back(FormatText("GLL(%d): %d:%d:%f LAT %d %f %c LON %d %f %c", c.gll, n.hour, n.minute, n.second,
                                   n.latDegrees, n.latMinutes, n.ns, n.lonDegrees, n.lonMinutes, n.ew));
        break;
    case 2:
        lines.push_back(FormatText("GGU(%d): %d:%d:%f x=%f y=%f", c.ggu, n.hour, n.minute, n.second, n.x, n.y));
        break;
    case 0:
        lines.push_back(FormatText("GXY(%d): %d:%d:%f x=%f y=%f", c.gxy, n.hour, n.minute, n.second, n.x, n.y));
        break;
    default:
        break;
    }
    // The numbers are not padded, so a time of 09:07:03 prints as 9:7:3.000000.
    lines.push_back(FormatText("ZDA(%d): %d:%d:%f %d/%d/%d", c.zda, n.hour, n.minute, n.second, n.day, n.month, n.year));
    lines.push_back(FormatText("VTG(%d): Deg(True:%f Mag%f) Speed(km:%f kn:%f)", c.vtg, n.course, n.heading,
                               n.speedKmh, n.speedKnots));
    return lines;
}

} // namespace subbottom
