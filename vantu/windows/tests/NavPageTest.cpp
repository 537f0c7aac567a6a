// The "Nav" tab on a navigation input and general settings of its own: the
// hexadecimal scope port, the baud rates the port worker opens, the 16-bit
// antenna offsets, reloads on a general-settings change, and the nav data
// and raw lists filled from sentences sent through a pseudo-terminal.

#include "navigation/tests/SentenceTestSupport.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/DialogDriver.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/windows/SetupNav.h"
#include "vantu/windows/tests/PageStandSupport.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vantu::test {
namespace {

using namespace platform::ui;
using N = SetupNav;
namespace ps = platform::serial;

// Puts the settings page on a sheet of its own over a navigation input and general settings held
// by the stand, and polls it once so that its controls are filled before a test acts. The tests
// type, click and choose through a dialog driver, then compare what the input and the general
// settings hold with what the page shows back. Settings changed directly, not through the page,
// are followed by a poll before the page is checked. One test leaves the input stopped; the other
// starts it and sends sentences through a pseudo-terminal.
struct NavStand {
    NavStand()
    {
        hub.Start(200);
        NavigationInput::Services s;
        s.hub = &hub;
        s.playbackActive = [] { return false; };
        // The merge gets default general settings, not the stand's `general`, so offsets typed on
        // the page do not reach it here.
        s.merge.general = [] { return GeneralSettingsFields{}; };
        input = std::make_unique<NavigationInput>(s);
        page = std::make_unique<N>(*input, general);
        shown = std::make_unique<ShownAlone>(*page);
        page->Poll();
    }
    ~NavStand()
    {
        // The reverse of construction: the sheet shows the page, the page was built on the input,
        // and the input was given a pointer to the hub, so the hub stops last.
        shown.reset();
        page.reset();
        input.reset();
        hub.Stop();
    }
    std::vector<std::string> ListLines()
    {
        std::vector<std::string> lines;
        ListBoxCtrl list = page->GetListBox(N::IdList);
        for (int i = 0; i < list.GetCount(); ++i)
            lines.push_back(list.GetText(i));
        return lines;
    }
    MessageProcessor hub;
    GeneralSettings general;
    std::unique_ptr<NavigationInput> input;
    std::unique_ptr<N> page;
    std::unique_ptr<ShownAlone> shown;
};

TEST(NavPage, PortsOffsetsAndTheScopePortStoreWithinWhatTheirHoldersTake)
{
    NavStand stand;
    N& page = *stand.page;
    DialogDriver driver(page);
    // The text is read as hexadecimal, so "378" is stored as 0x378 (888) and shown again without a
    // prefix.
    driver.Retype(N::IdScopePort, "378");
    // A typed value is checked only after the focus has moved to another control, here and below.
    driver.Focus(N::IdBias);
    EXPECT_EQ(stand.input->GetSettings().TSScopeOutPort, 0x378);
    EXPECT_EQ(page.GetDlgItemText(N::IdScopePort), "378");
    // Beyond a signed 16-bit value, so 32767 is stored and the field is rewritten to match.
    driver.Retype(N::IdBack, "2000000");
    driver.Focus(N::IdBias);
    EXPECT_EQ(stand.general.Get().NMEAantennaeR, 32767);
    EXPECT_EQ(page.GetDlgItemText(N::IdBack), "32767");
    driver.Retype(N::IdStbd, "-150");
    driver.Focus(N::IdBias);
    EXPECT_EQ(stand.general.Get().NMEAantennaeO, -150);

    // Only the rates the port worker opens are offered; one it would not
    // open, from a settings file, is kept until another is chosen.
    const ComboBoxCtrl baud = page.GetComboBox(N::Ports[0].baud);
    ASSERT_EQ(baud.GetCount(), static_cast<int>(VantuNavigationPortVariant().bauds.size()));
    EXPECT_EQ(baud.GetLBText(0), "600");
    NavigationSettings s = stand.input->GetSettings();
    s.Ports[1].Baud = 300;
    stand.input->SetSettings(s);
    page.Poll();
    EXPECT_EQ(page.GetComboBox(N::Ports[1].baud).GetCurSel(), -1);
    // Storing a change to another port must not write the empty selection of port 1 over its 300.
    driver.Click(N::Ports[2].enable);
    EXPECT_EQ(stand.input->GetSettings().Ports[1].Baud, 300);
    EXPECT_EQ(stand.input->GetSettings().Ports[2].Enable, 1);
    driver.ChooseComboItem(N::Ports[1].baud, 3);
    EXPECT_EQ(stand.input->GetSettings().Ports[1].Baud, 4800);
    // Port numbers typed on the page stop at 99.
    driver.Retype(N::Ports[0].com, "100");
    driver.Focus(N::IdBias);
    EXPECT_EQ(stand.input->GetSettings().Ports[0].Port, 99);

    // A general-settings change made elsewhere reloads the page.
    GeneralSettingsFields g = stand.general.Get();
    // Bit 0 of the flags is what the layback box shows.
    g.GPSFlags |= 1;
    stand.general.Set(g);
    page.Poll();
    EXPECT_EQ(page.GetButton(N::IdLayback).GetCheck(), 1);
}

TEST(NavPage, NavDataAndRawSentencesFromAPseudoTerminal)
{
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    ps::SetComPortDevice(205, pty.SlavePath());
    NavStand stand;
    NavigationSettings s;
    // Port 205 is above the 99 the page takes, so it is set on the input directly.
    s.Ports[0] = {4800, 205, 1};
    s.LatLonSource = NavigationSettings::PositionGLL;
    stand.input->SetSettings(s);
    stand.input->Start();
    // A look every 20 ms of the event loop: the sentences below are written
    // at the pace of the looks.
    const auto until = [](const std::function<bool()>& done) {
        return platform::testing::WaitFor(done, platform::testing::kEventBound, [] {
            // The condition is never true, so the loop runs its full 20 ms between two looks.
            Application::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        });
    };
    ASSERT_TRUE(until([&] { return stand.input->Worker(0)->IsOpen(); }));
    pty.Write(navtest::WithChecksum("GPGLL,4916.45,N,12311.12,W,225444,A"));
    ASSERT_TRUE(until([&] { return stand.input->GetStatus() == 2; }));
    int polls = 0;
    ASSERT_TRUE(until([&] {
        // Sent at the first look and at every fifth after it, until one has been counted.
        if (polls++ % 5 == 0)
            pty.Write(navtest::WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
        // The merge is read under the input's lock, and the answer is copied out before the lock
        // is released.
        stand.input->Lock();
        const bool vtg = stand.input->Merge().SentenceCount(SegyDataProcessor::SentenceVTG) > 0;
        stand.input->Unlock();
        return vtg;
    }));
    DialogDriver driver(*stand.page);
    driver.Click(N::IdShowNav);
    std::vector<std::string> lines = stand.ListLines();
    ASSERT_GE(lines.size(), 4u);
    // Compared as a prefix: GLL was sent once, but the number of VTG sentences depends on how many
    // looks were needed.
    EXPECT_EQ(lines[0].rfind("GLL:1 GGA:0 RMC:0 ZDA:0 VTG:", 0), 0u) << lines[0];
    // 4916.45 is 49 degrees and 16.45 minutes; 16.45 held in a float prints as 16.450001.
    EXPECT_EQ(lines[1], "LATLON: LAT 49 16.450001 N LON 123 11.120000 W");
    EXPECT_EQ(lines.back().rfind("VTG: Deg(True:54.7", 0), 0u) << lines.back();
    driver.Click(N::IdShowRaw);
    lines = stand.ListLines();
    ASSERT_FALSE(lines.empty());
    bool gll = false;
    for (const std::string& l : lines)
        gll = gll || l.find("GPGLL,4916.45,N") != std::string::npos;
    EXPECT_TRUE(gll);
    stand.page->Poll();
    EXPECT_EQ(stand.page->GetDlgItemText(N::IdStatus).rfind("[Bytes=", 0), 0u);
    // The input stops before the device behind port 205 is changed, the reverse of the order at
    // the start.
    stand.input->Stop();
    ps::SetComPortDevice(205, "");
}

} // namespace
} // namespace vantu::test
