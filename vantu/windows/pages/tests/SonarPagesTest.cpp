// The sonar pages against a fixture sonar on 127.0.0.1: what the operator
// does on a page reaches the sonar as commands.
#include "core/LittleEndian.h"
#include "core/SocketIOManager.h"
#include "core/tests/FixtureSonar.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/FixtureLinks.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/GeneralSettings.h"
#include "vantu/windows/pages/CfgDevices.h"
#include "vantu/windows/pages/CfgSonar.h"
#include "core/windows/pages/CfgSonarPlinx.h"
#include "vantu/windows/pages/PlinxSettingsAccess.h"
#include "vantu/windows/pages/CfgSonarZov.h"
#include "core/windows/pages/EnterFlags.h"
#include "vantu/windows/pages/SetupDevices.h"
#include "vantu/windows/pages/SetupSonar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace vantu::test {
namespace {

using namespace platform::ui;
using nerivade::FixtureSonar;

// Links to a fixture sonar, a sonar interface of the test's own and the
// Enter flags, for one test.
class SonarStand {
public:
    // The order matters: the socket manager is registered before the links are built, and the
    // settings are loaded before the wait, so a test starts with a connected sonar and known
    // settings. By default the stand has two sonars of type SB.
    explicit SonarStand(int systemType = OverallConfig::TypeSB, int numSonars = 2)
    {
        nerivade::NetworkIO::UseSocketManager(&manager_);
        parts_.emplace();
        NetworkLinks& links = parts_->links;
        StartLinksOn(links, commandSonar.Port(), dataSonar.Port());
        config().ConfigurationType = systemType;
        sonar().LoadSettings(systemType);
        sonar().SetNumSonars(numSonars);
        hook_ = HookEnterFlags(pageFlag, secondFlag);
        // An odd connectionCounter is taken as the sign that the command link is up. The check is
        // an EXPECT because the fatal ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(WaitFor([&] {
            NetworkStatus st;
            links.GetLinkState(st);
            return (st.command.connectionCounter & 1) == 1;
        }));
        // The first full send is out of the way before a test looks.
        sonar().Update();
    }
    // Undoes the constructor in reverse: the key hook and flag pointers go first, then the links
    // and sonar, then the manager's thread, and the manager is unregistered last.
    ~SonarStand()
    {
        // Below zero means there is no hook to remove.
        if (hook_ >= 0)
            Application::Instance()->RemoveKeyDownHook(hook_);
        // The flags are members of this stand, so the pointers to them are cleared before they
        // die.
        UseEnterFlags(nullptr, nullptr);
        parts_.reset();
        manager_.StopThread();
        nerivade::NetworkIO::UseSocketManager(nullptr);
    }

    // These accessors dereference parts_, so they are valid from the emplace in the constructor
    // until the reset in the destructor.
    SonarIF& sonar() { return parts_->sonar; }
    OverallConfig& config() { return parts_->config; }
    NetworkLinks& links() { return parts_->links; }
    // The last entry is a callback that copies snapshot at the moment of the call, so a test can
    // change stand.snapshot and see it on the next Poll. It captures this, so the stand must
    // outlive the page; tests declare the stand first for that reason.
    SonarPageServices Services()
    {
        return {&sonar(), &config(), &links(), [this] { return snapshot; }};
    }

    // Sends what changed and waits for the command (type, command type 0,
    // subsystem, channel, first word) to reach the sonar.
    bool Arrives(int type, int subsystem, int channel, std::int32_t word)
    {
        // Update runs on each pass of the wait, so a change that is not ready to go out on the
        // first pass still gets its chance. One match is enough here; tests that care about
        // duplicates compare Count with an exact number.
        return WaitFor([&] {
            sonar().Update();
            return Count(type, subsystem, channel, word) > 0;
        });
    }
    // Counts the received messages that match on every given field. With word set to nullopt the
    // payload is ignored, even an empty one. With a word given, a payload shorter than four bytes
    // does not match, and the size check comes first so that the read stays inside the payload.
    int Count(int type, int subsystem, int channel, std::optional<std::int32_t> word, int commandType = 0)
    {
        int n = 0;
        for (const auto& m : commandSonar.ReceivedMessages())
            if (m.header.messageType == type && m.header.commandType == commandType && m.header.subsystem == subsystem
                && m.header.channel == channel
                && (!word || (m.payload.size() >= 4 && nerivade::LeReadI32(m.payload, 0) == *word)))
                ++n;
        return n;
    }
    // The sonar reports its pulse list for subsystem `subsystem`.
    void ReportPulses(int subsystem, const std::vector<std::string>& names)
    {
        std::vector<std::uint8_t> body;
        for (const std::string& n : names) {
            // Entries have a fixed size and are padded with zeros, so a name must not be longer
            // than PulseEntryBytes. An empty name becomes an entry of zeros, which the pulse test
            // uses as the end of the list.
            std::vector<std::uint8_t> entry(SonarController::PulseEntryBytes, 0);
            std::copy(n.begin(), n.end(), entry.begin());
            body.insert(body.end(), entry.begin(), entry.end());
        }
        // Read before the send, so that a fast reply cannot be counted into the starting value and
        // leave the wait below hanging.
        const int before = sonar().GetReplyCount();
        commandSonar.Send(FixtureSonar::Message(122, 2, body, static_cast<std::uint8_t>(subsystem)));
        EXPECT_TRUE(WaitFor([&] { return sonar().GetReplyCount() > before; }));
    }

    // The public members are declared ahead of manager_ and parts_, so they are built earlier and
    // destroyed later than the links that connect to the two fixture sonars.
    TempProfile profile;
    FixtureSonar commandSonar, dataSonar;
    SonarStatusSnapshot snapshot;
    // Handed to HookEnterFlags in the constructor; they have to live as long as the hook does.
    std::atomic<int> pageFlag{0}, secondFlag{0};

private:
    // The sonar is built from the links and the address of the config, so it must stay declared
    // last: members are built in this order and destroyed in reverse.
    struct Parts {
        NetworkLinks links;
        OverallConfig config;
        SonarIF sonar{links, &config};
    };
    nerivade::SocketIOManager manager_;
    // Optional so that the constructor can register the manager before the parts exist, and the
    // destructor can drop them while the manager still runs.
    std::optional<Parts> parts_;
    int hook_ = -1;
};

// A sheet showing one page.
template <class Page>
struct OnSheet {
    // Forwards its arguments to the page's constructor, then shows the sheet and pumps messages,
    // so that the page's windows have handled their opening messages before the test looks.
    template <class... Args>
    explicit OnSheet(Args&&... args) : page(std::forward<Args>(args)...), sheet("Status And Control")
    {
        sheet.AddPage(&page);
        sheet.Create();
        sheet.ShowWindow(SW_SHOW);
        Application::PumpMessages();
    }
    ~OnSheet() { sheet.DestroyWindow(); }
    // Declared before the sheet, which holds its address: the sheet is then destroyed first and is
    // not left pointing at a dead page.
    Page page;
    PropertySheet sheet;
};

// Follows values from the controls through the stored settings to the commands. Fractional values
// travel as whole thousandths, so a gain of 8 arrives as 8000.
TEST(CfgSonar, PingAtIsClampedAndEveryStoreReachesTheSonar)
{
    SonarStand stand;
    OnSheet<CfgSonar> shown(stand.Services(), 1);
    CfgSonar& page = shown.page;
    DialogDriver driver(page);
    page.Poll();
    const int subsystem = stand.sonar().GetSettings(1).SubSystem;
    // The command type for the ping value depends on the stored mode: 124 when RangeOrRate is 0,
    // otherwise 128. Reading the mode here keeps the test independent of the loaded default.
    const int rateType = stand.sonar().GetSettings(1).RangeOrRate == 0 ? 124 : 128;
    // Zero is raised to the lower limit of 0.01, which goes out as 0.01 x 1000 = 10. Enter
    // triggers this store.
    driver.Retype(CfgSonar::IdPingAt, "0");
    driver.PressKey(CfgSonar::IdPingAt, VK_RETURN);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(1).PingRate, 0.01f);
    EXPECT_EQ(page.GetDlgItemText(CfgSonar::IdPingAt), "0.01");
    EXPECT_TRUE(stand.Arrives(rateType, subsystem, 0, 10)) << "in thousandths, rounded";
    // The upper limit: 5000 becomes 2000 and is sent as 2000000. This time moving the focus to
    // another control triggers the store, not Enter.
    driver.Retype(CfgSonar::IdPingAt, "5000");
    driver.Focus(CfgSonar::IdPower);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(1).PingRate, 2000.0f);
    EXPECT_TRUE(stand.Arrives(rateType, subsystem, 0, 2000000));

    // The stored trigger is not the list index: item 3 stores 4.
    driver.ChooseComboItem(CfgSonar::IdTrigger, 3);
    EXPECT_EQ(stand.sonar().GetSettings(1).Trigger, 4);
    EXPECT_TRUE(stand.Arrives(125, subsystem, 0, 4));
    driver.Click(CfgSonar::IdPingOn);
    EXPECT_TRUE(stand.Arrives(120, subsystem, 0, 1));
    // Gains are powers of two by list index: item 3 is 2^3 = 8 and item 11 is 2^11 = 2048.
    driver.ChooseComboItem(CfgSonar::IdGain, 3);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(1).ADCGain[0], 8.0f);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(1).ADCGain[1], 1.0f) << "other types: channel 0 only";
    EXPECT_TRUE(stand.Arrives(140, subsystem, 0, 8000));
    EXPECT_EQ(page.GetComboBox(CfgSonar::IdGain).GetLBText(11), "2048X");
}

TEST(CfgSonar, PulsesComeFromTheSonarAndAMissingOneIsLeftAlone)
{
    SonarStand stand;
    OnSheet<CfgSonar> shown(stand.Services(), 0);
    CfgSonar& page = shown.page;
    SubsystemSettings s = stand.sonar().GetSettings(0);
    // Stored in lower case while the sonar reports upper case, so a case-sensitive lookup would
    // fail to select it.
    s.Pulse = "fm 4 ms";
    stand.sonar().SetSettings(s, 0);
    stand.ReportPulses(s.SubSystem, {"CW 2 ms", "FM 4 ms", ""});
    page.Poll();
    ComboBoxCtrl pulses = page.GetComboBox(CfgSonar::IdPulse);
    ASSERT_EQ(pulses.GetCount(), 2) << "an empty name ends the list";
    EXPECT_EQ(pulses.GetCurSel(), 1) << "found without regard to case";
    DialogDriver(page).ChooseComboItem(CfgSonar::IdPulse, 0);
    EXPECT_EQ(stand.sonar().GetSettings(0).Pulse, "CW 2 ms");
    // Arrives compares a number, but this payload is text, so the messages are searched by hand.
    // The rfind call with position 0 is a prefix test, which lets padding after the name pass.
    EXPECT_TRUE(WaitFor([&] {
        stand.sonar().Update();
        for (const auto& m : stand.commandSonar.ReceivedMessages())
            if (m.header.messageType == 123 && m.header.commandType == 0
                && std::string(m.payload.begin(), m.payload.end()).rfind("CW 2 ms", 0) == 0)
                return true;
        return false;
    }));

    // The sonar stops reporting the stored pulse: another store keeps it.
    stand.ReportPulses(s.SubSystem, {"FM 8 ms"});
    page.Poll();
    EXPECT_EQ(pulses.GetCurSel(), -1);
    DialogDriver driver(page);
    // Leaving the power field stores the page while the pulse list has no selection. The stored
    // name must survive that, not be replaced by an empty one.
    driver.Retype(CfgSonar::IdPower, "50");
    driver.Focus(CfgSonar::IdPingAt);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).OverallPulsePower, 50.0f);
    EXPECT_EQ(stand.sonar().GetSettings(0).Pulse, "CW 2 ms");
}

// On a Plinx system one gain or AGC choice is written to channels 0 to 3, unlike the other type
// tested above, where the gain went to channel 0 alone.
TEST(CfgSonar, PlinxSystemsFanOutGainAndWarnOnceAboutTheFormat)
{
    SonarStand stand(OverallConfig::TypeSBPlinx, 1);
    platform::process::MessageBoxRecorder boxes;
    OnSheet<CfgSonar> shown(stand.Services(), 0);
    CfgSonar& page = shown.page;
    DialogDriver driver(page);
    page.Poll();
    EXPECT_TRUE(page.GetDlgItem(CfgSonar::IdMux).IsWindowEnabled());
    // The list is shorter for this system type: four gains here, while the SB page has at least
    // twelve.
    ASSERT_EQ(page.GetComboBox(CfgSonar::IdGain).GetCount(), 4);
    // Item 2 is 2^2 = 4. Channel 4 is checked as well, to show that the fan-out stops after the
    // first four.
    driver.ChooseComboItem(CfgSonar::IdGain, 2);
    const SubsystemSettings s = stand.sonar().GetSettings(0);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(s.ADCGain[std::size_t(c)], 4.0f) << c;
    EXPECT_FLOAT_EQ(s.ADCGain[4], 1.0f);
    driver.Click(CfgSonar::IdAgc);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(stand.sonar().GetSettings(0).AGC[std::size_t(c)], 1) << c;

    // Two format changes in a row: FormatWarnings counts both, but a single message box appears.
    // The second choice also shows that the warning does not undo the change.
    driver.ChooseComboItem(CfgSonar::IdDataFormat, 2);
    driver.ChooseComboItem(CfgSonar::IdDataFormat, 0);
    EXPECT_EQ(stand.sonar().GetSettings(0).DataType, 0) << "the change stays";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CfgSonar::FormatWarningText);
    EXPECT_EQ(boxes.Boxes()[0].caption, CfgSonar::FormatWarningCaption);
    EXPECT_EQ(page.FormatWarnings(), 2);
    // The choice fills all eight hexadecimal digits with the item index plus one, so item 1 gives
    // 0x22222222.
    driver.ChooseComboItem(CfgSonar::IdMux, 1);
    EXPECT_TRUE(stand.Arrives(1101, s.SubSystem, 0, 0x22222222));
}

TEST(CfgSonar, StatusLinesAndTheMasterTable)
{
    SonarStatusSnapshot status;
    // Five channels are filled but four are asked for below, so the fifth must not show up. The
    // ping numbers start at 120 to show that the text carries just a low part of the number: 120
    // prints as 0 and 121 as 1.
    for (int c = 0; c < 5; ++c) {
        status.PingNumber[std::size_t(c)] = 120u + std::uint32_t(c);
        status.ADCGain[std::size_t(c)] = c;
        status.ADCMax[std::size_t(c)] = 100 * c;
    }
    // Three channels fit on the first line and the fourth goes to the second.
    auto lines = ChannelStatusLines(status, 4, 0);
    EXPECT_EQ(lines.first, "(P:0 G:0 MX:0) (P:1 G:1 MX:100) (P:2 G:2 MX:200) ");
    EXPECT_EQ(lines.second, "(P:3 G:3 MX:300) ");
    // Channels 2 and 3 still have pings, yet they vanish too: the listing stops at the first zero
    // and does not skip it.
    status.PingNumber[1] = 0;
    lines = ChannelStatusLines(status, 4, 0);
    EXPECT_EQ(lines.first, "(P:0 G:0 MX:0) ") << "a channel without pings ends both lines";
    EXPECT_EQ(lines.second, "");
    EXPECT_EQ(ChannelStatusLines(status, 4, 62).first, "") << "channel 62 has no ping; 63 is beyond";

    SonarStand stand(OverallConfig::TypeSBSS, 3);
    // A configured name replaces the built-in one. The neighbours have none set here, so they show
    // "SB" and "SSH". An entry pairs the subsystem number with the name.
    stand.config().SonarName[1] = "Port";
    const auto entries = CfgSonar::MasterEntries(stand.Services());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, "SB");
    EXPECT_EQ(entries[1].second, "Port");
    EXPECT_EQ(entries[1].first, stand.sonar().GetSettings(1).SubSystem);
    EXPECT_EQ(entries[2].second, "SSH");

    // Set before the page exists; Poll fetches it through the callback in Services.
    stand.snapshot.PingNumber[0] = 7;
    OnSheet<CfgSonar> shown(stand.Services(), 0);
    shown.page.Poll();
    EXPECT_EQ(shown.page.GetDlgItemText(CfgSonar::IdChannelLine1), "(P:7 G:0 MX:0) ");
    EXPECT_EQ(shown.page.GetDlgItemText(CfgSonar::IdRateLine), stand.sonar().FormatRateText(0));
}

// Starts from settings the page does not accept as they are, then checks what opening it changes
// and what waits for an edit.
TEST(CfgSonarZov, ShowingForcesTheZovSubsystemAndGainsComeFromTheDecibelTable)
{
    SonarStand stand(OverallConfig::TypeZov, 1);
    SubsystemSettings s = stand.sonar().GetSettings(0);
    // Both values differ from the 20 and 1 that the page stores when it is shown, so the checks
    // below cannot pass by chance.
    s.SubSystem = 0;
    s.RangeOrRate = 0;
    s.ADCGain[0] = 1600;
    stand.sonar().SetSettings(s, 0);
    OnSheet<CfgSonarZov> shown(stand.Services());
    CfgSonarZov& page = shown.page;
    EXPECT_EQ(stand.sonar().GetSettings(0).SubSystem, 20) << "opening the page stores it";
    EXPECT_EQ(stand.sonar().GetSettings(0).RangeOrRate, 1);
    EXPECT_EQ(page.GetComboBox(CfgSonarZov::IdGain0).GetCurSel(), -1) << "1600 is not in the table";
    DialogDriver driver(page);
    // Item 9 reads 1.5 DB and stores 1500, thousandths of a decibel. The command multiplies by
    // 1000 once more, giving 1500000.
    driver.ChooseComboItem(CfgSonarZov::IdGain0, 9);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).ADCGain[0], 1500.0f);
    EXPECT_EQ(page.GetComboBox(CfgSonarZov::IdGain0).GetLBText(9), "  1.5 DB");
    EXPECT_TRUE(stand.Arrives(140, 20, 0, 1500000));
    // PingRate is still 4 after typing, so the edit stays in the control until Enter. The 75 then
    // goes out as 75000 with type 128, because opening the page set RangeOrRate to 1.
    driver.Retype(CfgSonarZov::IdRange, "75");
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).PingRate, 4.0f) << "typing alone stores nothing";
    driver.PressKey(CfgSonarZov::IdRange, VK_RETURN);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).PingRate, 75.0f) << "the second Enter flag stores";
    EXPECT_TRUE(stand.Arrives(128, 20, 0, 75000)) << "sent as a range";
    driver.Click(CfgSonarZov::IdTestSignal);
    EXPECT_EQ(stand.sonar().GetSettings(0).Flags & 1, 1);
    EXPECT_TRUE(stand.Arrives(1201, 20, 0, 1));
}

// The radio buttons stand for values shared by eight channels. The test covers gains that
// disagree, a store without changes, and the fan-out of one click.
TEST(CfgSonarPlinx, RadioGroupsSetTheMultiplexerAndTheCommonGain)
{
    SonarStand stand(OverallConfig::TypeSBPlinx, 1);
    SubsystemSettings s = stand.sonar().GetSettings(0);
    // Seven gains of 2 and one of 4 leave no common value, so no gain button may be selected. The
    // multiplexer word has the same digit throughout and maps to choice 0.
    std::fill(s.ADCGain.begin(), s.ADCGain.begin() + 7, 2.0f);
    s.ADCGain[7] = 4.0f;
    s.SpecialOptions = 0x11111111;
    stand.sonar().SetSettings(s, 0);
    // The page works through this adapter, so it is declared before the sheet and outlives it.
    SonarIFPlinxAccess access(stand.sonar());
    OnSheet<CfgSonarPlinx> shown(access);
    CfgSonarPlinx& page = shown.page;
    EXPECT_EQ(page.gainChoice, -1) << "the eight gains differ";
    EXPECT_EQ(page.GetRadioIndex(CfgSonarPlinx::IdGain1), -1);
    EXPECT_EQ(page.muxChoice, 0);

    // A store where nothing differs sends nothing.
    const int before = stand.sonar().GetSettingsChangeCount();
    // An argument of 0 stores the controls into the settings; 1 loads them the other way. With
    // gainChoice at -1 this also shows that mixed gains are not overwritten by a store.
    page.Exchange(0);
    EXPECT_EQ(stand.sonar().GetSettingsChangeCount(), before);

    DialogDriver driver(page);
    // The fourth button, index 3, gives 2^3 = 8 for channels 0 to 7.
    driver.Click(CfgSonarPlinx::IdGain8);
    for (int c = 0; c < 8; ++c)
        EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).ADCGain[std::size_t(c)], 8.0f) << c;
    EXPECT_EQ(page.gainChoice, 3);
    // The multiplexer buttons have consecutive ids, so one past the first is choice 1. Besides the
    // multiplexer word, this click sets eight input channels and enables them.
    driver.Click(CfgSonarPlinx::IdMuxFirst + 1);
    s = stand.sonar().GetSettings(0);
    EXPECT_EQ(s.SpecialOptions, 0x22222222);
    EXPECT_EQ(s.InputChannels, 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(s.Enable[std::size_t(c)], 1) << c;
    EXPECT_TRUE(stand.Arrives(1101, s.SubSystem, 0, 0x22222222));
    // Channel 7 is the last of the eight, so its arrival shows that the commands reach the end of
    // the range.
    EXPECT_TRUE(stand.Arrives(140, s.SubSystem, 7, 8000));
    EXPECT_TRUE(stand.Arrives(83, s.SubSystem, 7, 1));
}

TEST(SetupSonar, ChannelsFollowTheCountsAndAFrequencyShiftIsSentOnce)
{
    SonarStand stand;
    SubsystemSettings s = stand.sonar().GetSettings(0);
    s.Transducers = 2;
    s.InputChannels = 4;
    stand.sonar().SetSettings(s, 0);
    OnSheet<CfgSonar> shown(stand.Services(), 0);
    DialogDriver(shown.page).Click(CfgSonar::IdAdvanced);
    SetupSonar* dialog = shown.page.GetAdvancedDialog();
    // A fatal check, since the lines below dereference the pointer.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    auto enabled = [&](int id) { return dialog->GetDlgItem(id).IsWindowEnabled(); };
    // Transducers governs the power fields; InputChannels governs gain, AGC and enable. Counts of
    // 2 and 4 differ on purpose, so that a mix-up of the two would show.
    for (int c = 0; c < SetupSonar::Channels; ++c) {
        const auto& ids = SetupSonar::kChannelIds[std::size_t(c)];
        EXPECT_EQ(enabled(ids.power), c < 2) << c;
        EXPECT_EQ(enabled(ids.gain), c < 4) << c;
        EXPECT_EQ(enabled(ids.agc), c < 4) << c;
        EXPECT_EQ(enabled(ids.enable), c < 4) << c;
    }
    EXPECT_FALSE(enabled(SetupSonar::IdMux)) << "Plinx display off";
    // With 9 transducers the last enabled power field has index 8, and with 5 inputs the last gain
    // field has index 4. The new counts and the Plinx flag take effect in the dialog through
    // Refresh.
    s.Transducers = 9;
    s.InputChannels = 5;
    stand.config().PlinxDisplayEnable = 1;
    stand.sonar().SetSettings(s, 0);
    dialog->Refresh();
    EXPECT_TRUE(enabled(SetupSonar::kChannelIds[8].power));
    EXPECT_FALSE(enabled(SetupSonar::kChannelIds[9].power));
    EXPECT_TRUE(enabled(SetupSonar::kChannelIds[4].gain));
    EXPECT_TRUE(enabled(SetupSonar::IdMux));

    DialogDriver driver(*dialog);
    // The shift is stored in thousandths: 1.5 becomes 1500.
    driver.Retype(SetupSonar::IdFrequencyShift, "1.5");
    driver.PressKey(SetupSonar::IdFrequencyShift, VK_RETURN);
    EXPECT_EQ(stand.sonar().GetSettings(0).ReportedValue, 1500);
    // Unlike Arrives, this wait does not call Update, so the command has to go out without the
    // test's help. The count must be exactly one.
    EXPECT_TRUE(WaitFor([&] { return stand.Count(1025, s.SubSystem, 0, 1500) == 1; }));
    // Reloading sends nothing more.
    dialog->Exchange(1);
    dialog->Refresh();
    driver.Focus(SetupSonar::IdWindowStart);
    // There is nothing to wait for when no message is expected, so a fixed pause gives a stray one
    // time to arrive. The nullopt below then counts commands of this type with any value.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stand.Count(1025, s.SubSystem, 0, std::nullopt), 1);

    // Channel power is capped at 100.
    driver.Retype(SetupSonar::kChannelIds[0].power, "120");
    driver.Focus(SetupSonar::IdWindowStart);
    EXPECT_FLOAT_EQ(stand.sonar().GetSettings(0).PulsePower[0], 100.0f);
    // Read as base 16: 1 x 16 + 15 = 31.
    driver.Retype(SetupSonar::IdMux, "1f");
    driver.Focus(SetupSonar::IdWindowStart);
    EXPECT_EQ(stand.sonar().GetSettings(0).SpecialOptions, 31) << "hexadecimal";
    driver.Click(SetupSonar::IdResend);
    EXPECT_EQ(stand.sonar().GetSonarStorageSettings().Flags & 1, 0);

    // The second pulse: the reported names after "Disabled".
    s = stand.sonar().GetSettings(0);
    s.SecondPulse = "FM 8 ms";
    stand.sonar().SetSettings(s, 0);
    stand.ReportPulses(s.SubSystem, {"CW 2 ms", "FM 8 ms"});
    dialog->Refresh();
    ComboBoxCtrl second = dialog->GetComboBox(SetupSonar::IdSecondPulse);
    // Two reported names plus "Disabled" make three items, so the second name, "FM 8 ms", sits at
    // index 2.
    ASSERT_EQ(second.GetCount(), 3);
    EXPECT_EQ(second.GetCurSel(), 2);
    // "Disabled" is stored as an empty name.
    driver.ChooseComboItem(SetupSonar::IdSecondPulse, 0);
    EXPECT_EQ(stand.sonar().GetSettings(0).SecondPulse, "");
    EXPECT_TRUE(stand.Arrives(121, s.SubSystem, 0, 1000)) << "power 100 % of 100 %";

    // A stored second pulse the sonar has not listed: no choice shown, and
    // an unrelated edit keeps it.
    s = stand.sonar().GetSettings(0);
    s.SecondPulse = "LFM 20 ms";
    stand.sonar().SetSettings(s, 0);
    dialog->Refresh();
    EXPECT_EQ(second.GetCurSel(), -1);
    driver.Retype(SetupSonar::IdMux, "2");
    driver.Focus(SetupSonar::IdWindowStart);
    EXPECT_EQ(stand.sonar().GetSettings(0).SpecialOptions, 2);
    EXPECT_EQ(stand.sonar().GetSettings(0).SecondPulse, "LFM 20 ms");
    stand.ReportPulses(s.SubSystem, {"CW 2 ms", "LFM 20 ms"});
    dialog->Refresh();
    EXPECT_EQ(second.GetCurSel(), 2) << "listed once the sonar reports it";
}

// The "Misc" tab and its devices dialog: general settings edited in place,
// and the serial test and pressure zeroing reaching the sonar.
struct DeviceStand : SonarStand {
    // Hides the base class's Services, so device pages get their own set of services. The last
    // callback supplies a fixed readout text that the test can recognise on the page.
    DevicePageServices Services()
    {
        return {&general, &sonar(), &links(), [this] { return snapshot; }, [] { return std::string("Line zero"); }};
    }
    // Belongs to the derived stand and is destroyed before the base tears down the links, so a
    // page using it must be gone by then.
    GeneralSettings general;
};

TEST(CfgDevices, EditsTheGeneralSettingsAndShowsTheReadouts)
{
    DeviceStand stand;
    OnSheet<CfgDevices> shown(stand.Services());
    CfgDevices& page = shown.page;
    DialogDriver driver(page);
    page.Poll();
    // What is typed, and what the field must show once Enter has stored it.
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    // The order matters: "abc" is not a number and leaves the 10000 from the case before it. Sound
    // speed is held between 10 and 10000, the mark stops at 999999, and the annotation is cut to
    // 31 characters.
    const Case cases[] = {
        {CfgDevices::IdSoundSpeed, "5", "10"},           {CfgDevices::IdSoundSpeed, "20000", "10000"},
        {CfgDevices::IdSoundSpeed, "abc", "10000"},      {CfgDevices::IdIndicatorOffset, "10", "10"},
        {CfgDevices::IdMark, "1234567", "999999"},
        {CfgDevices::IdAnnotation, "An annotation far longer than the field can hold", "An annotation far longer than t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.Retype(c.id, c.typed);
        driver.PressKey(c.id, VK_RETURN);
        EXPECT_EQ(page.GetDlgItemText(c.id), c.shown);
    }
    GeneralSettingsFields f = stand.general.Get();
    EXPECT_EQ(f.WaterSoundSpeed, 10000);
    EXPECT_EQ(f.BottomTrackIndicatorOffset, 16) << "typed in hexadecimal";
    EXPECT_EQ(f.MarkNumber, 999999);
    EXPECT_EQ(f.Annotation.size(), GeneralSettingsFields::AnnotationMax);
    // The field shows hexadecimal as well as reading it: 1000 = 3 x 256 + 14 x 16 + 8, which is
    // 3e8.
    f.BottomTrackIndicatorOffset = 1000;
    stand.general.Set(f);
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(CfgDevices::IdIndicatorOffset), "3e8");

    // Black is stored as 65793, which is 0x010101, because plain 0 already means "Disabled".
    driver.ChooseComboItem(CfgDevices::IdPitchColour, 1);
    EXPECT_EQ(stand.general.Get().RGBPitch, 65793) << "Black";
    driver.ChooseComboItem(CfgDevices::IdPitchColour, 0);
    EXPECT_EQ(stand.general.Get().RGBPitch, 0) << "Disabled";
    // With the other source chosen, the typed speed is locked; going back to item 0 unlocks it.
    driver.ChooseComboItem(CfgDevices::IdSoundSpeedSource, 1);
    EXPECT_FALSE(page.GetDlgItem(CfgDevices::IdSoundSpeed).IsWindowEnabled()) << "SVS";
    driver.ChooseComboItem(CfgDevices::IdSoundSpeedSource, 0);
    EXPECT_TRUE(page.GetDlgItem(CfgDevices::IdSoundSpeed).IsWindowEnabled());

    // Raw units and their display: tenths of a degree (123 is 12.30), thousandths of a PSI, and
    // millimetres shown as metres. The altitude of -1 checks that the sign survives the division.
    stand.snapshot.Temperature10 = 123;
    stand.snapshot.PressurePSI1000 = 14696;
    stand.snapshot.DepthmM = 25500;
    stand.snapshot.AltitudemM = -1;
    // The header's words at 90 to 104, not the custom status values.
    for (int i = 0; i < 8; ++i) {
        // The analog words run -1, 999, 1999 and so on, so a swapped pair would be noticed. The
        // constant 77 would appear in the line if the page read the wrong array.
        stand.snapshot.Analog[std::size_t(i)] = i * 1000 - 1;
        stand.snapshot.CustomValue[std::size_t(i)] = 77;
    }
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(CfgDevices::IdReadout), "Line zero");
    EXPECT_EQ(page.GetDlgItemText(CfgDevices::IdHeaderWords), "    -1    999   1999   2999   3999   4999   5999   6999");
    EXPECT_EQ(page.GetDlgItemText(CfgDevices::IdSensors), "    12.30C,  14.696PSI,   25.500M d,   -0.001M a");
    // The comma expression creates the folder before the path is built, so the save has somewhere
    // to write.
    EXPECT_TRUE(DialogDriver(shown.sheet).SaveScreenshot(
        (std::filesystem::create_directories(std::filesystem::current_path() / "screenshots"),
         (std::filesystem::current_path() / "screenshots" / "vantu-misc-tab.png").string())));
}

TEST(SetupDevices, EscapesDecodeAsTheTableSays)
{
    struct Case {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // The C++ literals double each backslash, so the first case is the text AB\0D. Two hex digits
    // after a backslash make one byte in either case of letter. A backslash that starts no known
    // escape is dropped and what follows is kept, as in \4z, and one at the very end yields
    // nothing.
    const Case cases[] = {
        {"AB\\0D", {0x41, 0x42, 0x0D}},
        {"\\4F\\4f", {0x4F, 0x4F}},
        {"a\\tb\\r\\n", {'a', '\t', 'b', '\r', '\n'}},
        {"end\\", {'e', 'n', 'd'}},
        {"\\x", {'x'}},
        {"\\4z", {'4', 'z'}},
        {"\\\\", {'\\'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetupDevices::DecodeEscapes(c.text), c.bytes) << c.text;
    EXPECT_EQ(SetupDevices::DecodeEscapes(std::string(300, 'q')).size(), SetupDevices::MaxTestBytes);
    // The text is 199 characters long, but the backslash at position 196 and the two digits after
    // it add no byte, not even as plain characters.
    EXPECT_EQ(SetupDevices::DecodeEscapes(std::string(196, 'q') + "\\41").size(), 196u)
        << "no escape from position 196 on";
}

TEST(SetupDevices, TheSerialTestAndTheZeroingReachTheSonar)
{
    DeviceStand stand;
    OnSheet<CfgDevices> shown(stand.Services());
    // Set inside the hook and checked afterwards; otherwise a dialog that never opened would skip
    // the checks in the hook and the test would not notice.
    SetupDevices* seen = nullptr;
    // A modal dialog would hold the test inside OpenDevices, so the hook drives it from within and
    // ends it. The cast to a reference throws if some other dialog turns up.
    const auto before = Dialog::SetModalHook([&](Dialog& d) {
        auto& dialog = dynamic_cast<SetupDevices&>(d);
        seen = &dialog;
        DialogDriver driver(dialog);
        // The bias is limited to 180 and the repeat count below to at least 1.
        driver.Retype(SetupDevices::IdPitchBias, "200");
        driver.PressKey(SetupDevices::IdPitchBias, VK_RETURN);
        EXPECT_EQ(dialog.GetDlgItemText(SetupDevices::IdPitchBias), "180.0");
        driver.Retype(SetupDevices::IdRepeat, "0");
        driver.PressKey(SetupDevices::IdRepeat, VK_RETURN);
        EXPECT_EQ(dialog.GetDlgItemText(SetupDevices::IdRepeat), "1");
        // Channel and text are confirmed with Enter before the send, and the first message
        // received must carry both.
        driver.Retype(SetupDevices::IdTestChannel, "3");
        driver.PressKey(SetupDevices::IdTestChannel, VK_RETURN);
        driver.Retype(SetupDevices::IdTestText, "AB\\0D");
        driver.PressKey(SetupDevices::IdTestText, VK_RETURN);
        driver.Click(SetupDevices::IdSendTest);
        driver.Click(SetupDevices::IdZeroPressure);
        // Compared as a difference, so the test does not depend on the starting count.
        const int calibrations = stand.sonar().GetSerialSensorSettings().CalibrationRequests;
        driver.Click(SetupDevices::IdCalibrate);
        EXPECT_EQ(stand.sonar().GetSerialSensorSettings().CalibrationRequests, calibrations + 1);
        // Loads a set of defaults over the current fields. It also replaces the pitch bias of 180
        // stored above, which is why 0 is expected at the end.
        driver.Click(SetupDevices::IdDeepTow);
        EXPECT_EQ(dialog.GetDlgItemText(SetupDevices::IdTemperatureGain), "-0.0033235");
        EXPECT_EQ(dialog.GetDlgItemText(SetupDevices::IdBottleOffset), "-17.7778");
        EXPECT_TRUE(DialogDriver(dialog).SaveScreenshot(
            (std::filesystem::current_path() / "screenshots" / "vantu-misc-devices.png").string()));
        // Many repeats go out in steps, never all at once.
        driver.Retype(SetupDevices::IdRepeat, "100000");
        driver.PressKey(SetupDevices::IdRepeat, VK_RETURN);
        EXPECT_EQ(dialog.GetDlgItemText(SetupDevices::IdRepeat), "10000");
        driver.Click(SetupDevices::IdSendTest);
        // One step has gone out by the time the click returns, so at most 10000 less SendsPerStep
        // remain, and some must still be waiting.
        EXPECT_GT(dialog.PendingSends(), 0);
        EXPECT_LE(dialog.PendingSends(), 10000 - SetupDevices::SendsPerStep);
        dialog.EndDialog(IDOK);
    });
    shown.page.OpenDevices();
    // Puts the earlier hook back, because this one refers to locals of this test.
    Dialog::SetModalHook(before);
    ASSERT_NE(seen, nullptr);
    EXPECT_FLOAT_EQ(stand.general.Get().PitchBias, 0.0f) << "the defaults came after";
    EXPECT_EQ(stand.general.Get().TemperatureChannel, 7);
    EXPECT_EQ(stand.sonar().GetSerialSensorSettings().Flags & 3, 3);
    EXPECT_EQ(stand.sonar().GetSerialSensorSettings().PitchRollChannel, 3);

    // Collects copies of the messages of one type in the order received.
    const auto received = [&](int type) {
        std::vector<FixtureSonar::Received> out;
        for (const auto& m : stand.commandSonar.ReceivedMessages())
            if (m.header.messageType == type)
                out.push_back(m);
        return out;
    };
    // Zeroing must give exactly eight messages. The test sends are checked for at least one, since
    // the dialog closes with repeats still pending and their final number is not fixed.
    EXPECT_TRUE(WaitFor([&] { return received(2061).size() == 8 && received(2000).size() >= 1; }));
    const auto tests = received(2000);
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests[0].header.subsystem, 100);
    EXPECT_EQ(tests[0].header.channel, 3);
    EXPECT_EQ(tests[0].header.commandType, 0);
    // 15 bytes: a four-byte time, four bytes not checked here, four zero bytes, and the three
    // bytes decoded from AB\0D.
    ASSERT_EQ(tests[0].payload.size(), 15u);
    EXPECT_GT(nerivade::LeReadI32(tests[0].payload, 0), 0) << "seconds since 1970";
    EXPECT_EQ(std::vector<std::uint8_t>(tests[0].payload.begin() + 8, tests[0].payload.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0x41, 0x42, 0x0D}));
    const auto zeroes = received(2061);
    // One empty message per channel, 0 to 7, in ascending order.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(zeroes[std::size_t(c)].header.channel, c);
        EXPECT_EQ(zeroes[std::size_t(c)].header.subsystem, 101);
        EXPECT_TRUE(zeroes[std::size_t(c)].payload.empty());
    }
}

} // namespace
} // namespace vantu::test
