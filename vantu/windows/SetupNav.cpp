/*
 * Edits navigation settings that belong to two owners, the general settings and the navigation
 * input. ExchangeData copies both, counts the changes to them separately and stores only the copy
 * that changed. The two buttons take a snapshot of the navigation values or the raw sentences
 * under the input's lock and put it in the list, where it stays until a button is pressed again.
 * The port status line is instead renewed on each visible poll.
 */
#include "vantu/windows/SetupNav.h"

#include "platform/ui/DialogTemplate.h"
#include "core/windows/pages/PageExchange.h"

#include <cstdio>
#include <cstring>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using N = SetupNav;

namespace {

// Each pair is the stored value and its label. The end is marked by the null label, not by the
// value, because 0 is a real choice. The numbers differ between the tables: RMC is 0 for the
// position but 2 for the time.
const PageChoice kPositionSources[] = {{0, "RMC"}, {1, "GLL"}, {2, "GGA"}, {0, nullptr}};
const PageChoice kTimeSources[] = {{2, "RMC"}, {1, "GLL"}, {0, "ZDA"}, {3, "GGA"}, {0, nullptr}};

// The rates the port worker opens, and only those.
std::span<const PageChoice> BaudChoices()
{
    // The table below keeps c_str() pointers into these strings, so they are static, complete
    // before the first pointer is taken and not changed afterwards. Adding a string later could
    // move the others and leave the table with dangling pointers.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> l;
        for (int b : VantuNavigationPortVariant().bauds)
            l.push_back(std::to_string(b));
        return l;
    }();
    static const std::vector<PageChoice> table = [] {
        std::vector<PageChoice> t;
        for (const std::string& l : labels)
            t.push_back({std::stoi(l), l.c_str()});
        t.push_back({0, nullptr});
        return t;
    }();
    return table;
}

std::vector<ControlTemplate> NavControls()
{
    std::vector<ControlTemplate> c = {
        Label("Baud", 40, 6, 40, 8), Label("COM", 90, 6, 30, 8),
    };
    // Indexed together with Ports, so a fourth port needs a fourth name here. The rows lie 16
    // units apart, at y 18, 34 and 50.
    const char* rows[] = {"First", "Second", "Third"};
    for (std::size_t i = 0; i < N::Ports.size(); ++i) {
        const int y = 18 + int(i) * 16;
        c.push_back(Label(rows[i], 6, y + 2, 32, 8));
        c.push_back(DropList(N::Ports[i].baud, 40, y, 46, 120));
        c.push_back(Edit(N::Ports[i].com, 90, y, 26, 12));
        c.push_back(AutoCheckBox(N::Ports[i].enable, "Enable", 122, y + 1, 40, 10));
    }
    const std::vector<ControlTemplate> rest = {
        GroupBox("Time Sync", 170, 4, 134, 64),
        AutoCheckBox(N::IdTimeSync, "Enable", 176, 16, 50, 10),
        Label("Bias ms:", 176, 32, 40, 8), Edit(N::IdBias, 220, 30, 40, 12),
        AutoCheckBox(N::IdScopeOut, "Diag Out Enable To Port", 176, 48, 94, 10), Edit(N::IdScopePort, 272, 46, 28, 12),
        Label("Source for LatLon:", 6, 72, 66, 8), DropList(N::IdPositionSource, 74, 70, 44, 60),
        Label("Time:", 126, 72, 20, 8), DropList(N::IdTimeSource, 148, 70, 44, 60),
        GroupBox("Antenna", 6, 88, 298, 44),
        AutoCheckBox(N::IdLayback, "Layback Enable", 12, 100, 66, 10),
        Label("Stbd cm", 82, 101, 30, 8), Edit(N::IdStbd, 112, 99, 40, 12),
        Label("Back cm", 158, 101, 30, 8), Edit(N::IdBack, 188, 99, 40, 12),
        Label("SSBL:", 236, 101, 22, 8), AutoCheckBox(N::IdSsbl, "Enable", 258, 100, 40, 10),
        AutoCheckBox(N::IdNegateNS, "Negate NS", 12, 116, 60, 10), AutoCheckBox(N::IdNegateEW, "Negate EW", 82, 116, 60, 10),
        AutoCheckBox(N::IdSaveCorrected, "Save Corrected in Segy", 150, 116, 100, 10),
        PushButton(N::IdShowNav, "Show Nav Data", 6, 138, 70, 14), PushButton(N::IdShowRaw, "ShowRaw", 82, 138, 50, 14),
        ListBox(N::IdList, 6, 156, 298, 70, Style::VScroll),
        Edit(N::IdStatus, 6, 230, 298, 12, Style::ReadOnly | Style::AutoHScroll),
    };
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

const DialogTemplate kNavPage{0, "Nav", 310, 248, kPage, NavControls()};

// Cuts the result to 255 characters. The values go through C varargs, so each must have the exact
// type its format letter expects, and a std::string has to be passed as a C string.
template <class... T>
std::string Format(const char* format, T... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

SetupNav::SetupNav(NavigationInput& input, GeneralSettings& general)
    : PropertyPage(kNavPage), input_(input), general_(general)
{
    On(BN_CLICKED, IdShowNav, [this] { Fill(NavDataLines()); });
    On(BN_CLICKED, IdShowRaw, [this] {
        std::vector<std::string> lines;
        // The lock spans the whole loop, so the list cannot shift while n counts through it.
        // Reading ends at the first missing sentence or at 1000 lines, and the list box is filled
        // after the lock is released.
        input_.Lock();
        for (int n = 0; lines.size() < 1000; ++n) {
            std::optional<std::string> s = input_.RecentSentence(n);
            if (!s)
                break;
            lines.push_back(std::move(*s));
        }
        input_.Unlock();
        Fill(lines);
    });
    RouteStandardControls();
}

// One number stands for two owners: a rise in either count changes the sum.
int SetupNav::GetChangeCount() { return general_.GetChangeCount() + input_.GetSettings().ChangeCount; }

int SetupNav::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    GeneralSettingsFields g = general_.Get();
    ExchangeContext gx{0, this};
    // The last argument is a bit number in GPSFlags. Layback with Negate EW, bits 0 and 3, gives 1
    // + 8 = 9.
    PageExchangeCheckBit(gx, toControls, IdSaveCorrected, &g.GPSFlags, 4);
    PageExchangeCheckBit(gx, toControls, IdNegateNS, &g.GPSFlags, 2);
    PageExchangeCheckBit(gx, toControls, IdNegateEW, &g.GPSFlags, 3);
    PageExchangeCheckBit(gx, toControls, IdSsbl, &g.GPSFlags, 1);
    PageExchangeCheckBit(gx, toControls, IdLayback, &g.GPSFlags, 0);
    // The offsets are 16-bit: the range they can hold.
    PageExchangeShort(gx, toControls, IdStbd, -32768, 32767, &g.NMEAantennaeO);
    PageExchangeShort(gx, toControls, IdBack, -32768, 32767, &g.NMEAantennaeR);

    // A second copy with its own context keeps the owners apart: a new baud rate does not rewrite
    // the general settings, nor a new antenna offset the navigation input.
    NavigationSettings n = input_.GetSettings();
    ExchangeContext nx{0, this};
    PageExchangeValue(nx, toControls, IdPositionSource, kPositionSources, &n.LatLonSource);
    PageExchangeValue(nx, toControls, IdTimeSource, kTimeSources, &n.TimeSource);
    for (std::size_t i = 0; i < Ports.size(); ++i) {
        PageExchangeValue(nx, toControls, Ports[i].baud, BaudChoices(), &n.Ports[i].Baud);
        PageExchangeInt(nx, toControls, Ports[i].com, 1, 99, &n.Ports[i].Port);
        PageExchangeCheckBool(nx, toControls, Ports[i].enable, &n.Ports[i].Enable);
    }
    PageExchangeCheckBool(nx, toControls, IdTimeSync, &n.TSEnable);
    PageExchangeInt(nx, toControls, IdBias, -10000, 10000, &n.TSBias);
    PageExchangeCheckBool(nx, toControls, IdScopeOut, &n.TSScopeOutEnable);
    PageExchangeInt(nx, toControls, IdScopePort, 0, 0xFFFF, &n.TSScopeOutPort, PageHex);

    if (nx.changeCount)
        input_.SetSettings(n);
    if (gx.changeCount)
        general_.Set(g);
    // DoIO comes after both stores, so it does not run while one of two changed owners still holds
    // old values. The result is 1 however many fields changed.
    if (nx.changeCount || gx.changeCount) {
        DoIO(1);
        return 1;
    }
    return 0;
}

void SetupNav::OnPollVisible()
{
    const std::string text = input_.FormatPortStatus();
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

std::vector<std::string> SetupNav::NavDataLines()
{
    using K = SegyDataProcessor::SentenceKind;
    std::vector<std::string> lines;
    // The merge state and the navigation data are taken as references, so the lock has to last
    // until the final value is formatted.
    input_.Lock();
    const SegyDataProcessor& merge = input_.Merge();
    const NavData& d = input_.GetNavData();
    // The cast gives %d the int it needs, whatever type the counter has.
    const auto count = [&](K k) { return static_cast<int>(merge.SentenceCount(k)); };
    lines.push_back(Format("GLL:%d GGA:%d RMC:%d ZDA:%d VTG:%d EVT:%d", count(K::SentenceGLL), count(K::SentenceGGA),
                           count(K::SentenceRMC), count(K::SentenceZDA), count(K::SentenceVTG), count(K::SentenceEVT)));
    lines.push_back(Format("LATLON: LAT %d %f %c LON %d %f %c", d.latitudeDegrees, d.latitudeMinutes,
                           d.latitudeHemisphere, d.longitudeDegrees, d.longitudeMinutes, d.longitudeHemisphere));
    lines.push_back(Format("TIME: %d:%d:%f", d.hour, d.minute, d.second));
    // Event, ZDA and VTG lines appear once such a sentence has been counted; the three lines above
    // are listed even when the counts are 0. The event text is appended directly, which avoids the
    // length limit of Format.
    if (count(K::SentenceEVT)) {
        // The event text is the sentence's: bounded by its buffer.
        const std::string text(d.eventText.data(), ::strnlen(d.eventText.data(), d.eventText.size()));
        lines.push_back("EVT: " + text);
    }
    // Numbers are not padded and the month comes before the day: hour 9, minute 5, second 7 reads
    // 9:5:7.000000.
    if (count(K::SentenceZDA))
        lines.push_back(Format("ZDA: %d:%d:%f %d/%d/%d", d.hour, d.minute, d.second, d.month, d.day, d.year));
    if (count(K::SentenceVTG))
        lines.push_back(Format("VTG: Deg(True:%f Mag%f) Speed(km:%f kn:%f)", d.courseTrue, d.courseMagnetic,
                               d.speedKmh, d.speedKnots));
    input_.Unlock();
    return lines;
}

void SetupNav::Fill(const std::vector<std::string>& lines)
{
    ListBoxCtrl list = GetListBox(IdList);
    // Clearing first lets either button replace the output of the other.
    list.ResetContent();
    for (const std::string& line : lines)
        list.AddString(line);
}

} // namespace vantu
