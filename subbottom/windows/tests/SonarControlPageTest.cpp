// "Sonar Control": the pulse choice follows the sonar's list, typed values
// clamp, the enable rules follow playback, triggering and multi-ping, and
// the status lines stop at the status block's last channel.
#include "platform/ui/DialogDriver.h"
#include "subbottom/PulseList.h"
#include "subbottom/windows/CfgSonar.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <cstring>

namespace subbottom::test {
namespace {

using namespace platform::ui;

// Lays the pulses out as a reply of fixed-size entries, with the name at the start of each and the
// description at PulseDescriptionOffset. Lengths are not checked, so a name has to be shorter than
// that offset and a description has to fit into the rest of its entry.
std::vector<std::uint8_t> PulseReply(const std::vector<std::pair<std::string, std::string>>& pulses)
{
    // The zero fill ends the strings, because the copies below bring no terminator of their own.
    std::vector<std::uint8_t> bytes(pulses.size() * PulseEntryBytes, 0);
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        std::memcpy(bytes.data() + i * PulseEntryBytes, pulses[i].first.data(), pulses[i].first.size());
        std::memcpy(bytes.data() + i * PulseEntryBytes + PulseDescriptionOffset, pulses[i].second.data(),
                    pulses[i].second.size());
    }
    return bytes;
}

// Changes only the pulse name and stores the other sonar settings back as they were read.
void SetPulse(PageStand& stand, const std::string& pulse)
{
    SubsystemSettings s = stand.sonar.GetSettings();
    s.Pulse = pulse;
    stand.sonar.SetSettings(s);
}

TEST(SonarControlPage, ThePulseChoiceShowsDescriptionsAndSelectsByName)
{
    PageStand stand;
    // The name is stored before any list has arrived, so the selection can only be worked out once
    // the reply is in.
    SetPulse(stand, "P2");
    CfgSonar page(stand.services);
    ShownAlone shown(page);
    stand.sonar.Controller()->OnReply(122, 0, PulseReply({{"P1", "Chirp 1"}, {"P2", "Chirp 2"}, {"P3", "Chirp 3"}}));
    // The reply goes to the controller, and the page fills its box from there when it is polled.
    // Without the poll the box would still show the old list.
    page.Poll();
    ComboBoxCtrl box = page.GetComboBox(CfgSonar::IdPulse);
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetLBText(2), "Chirp 3");
    // "P2" is the second entry of the reply, hence index 1.
    EXPECT_EQ(box.GetCurSel(), 1);

    DialogDriver(page).ChooseComboItem(CfgSonar::IdPulse, 2);
    // The box shows "Chirp 3", but what is stored is the name "P3".
    EXPECT_EQ(stand.sonar.GetSettings().Pulse, "P3");

    // Same count, one new description: replaced in place.
    stand.sonar.Controller()->OnReply(122, 0, PulseReply({{"P1", "Chirp 1"}, {"P2", "Sweep"}, {"P3", "Chirp 3"}}));
    page.Poll();
    EXPECT_EQ(box.GetLBText(1), "Sweep");
    EXPECT_EQ(box.GetCurSel(), 2);

    // A list without the stored pulse: no selection, and storing another
    // control keeps the pulse.
    std::vector<std::pair<std::string, std::string>> many;
    // Q0 to Q30 are 31 pulses, none of them named "P3". The box is held to PulseEntriesShown
    // entries.
    for (int i = 0; i < 31; ++i)
        many.emplace_back("Q" + std::to_string(i), "Pulse " + std::to_string(i));
    stand.sonar.Controller()->OnReply(122, 0, PulseReply(many));
    page.Poll();
    EXPECT_EQ(box.GetCount(), int(CfgSonar::PulseEntriesShown));
    EXPECT_EQ(box.GetCurSel(), -1);
    DialogDriver(page).Click(CfgSonar::IdAgc);
    EXPECT_EQ(stand.sonar.GetSettings().Pulse, "P3");
}

TEST(SonarControlPage, TypedValuesClampIntoTheirRanges)
{
    // Turns a reader of the sonar settings into the reader of a stand that the typed cases take.
    // It returns double, so whole and fractional fields fit the same table, and the reader is
    // captured by value because the returned function outlives this call.
    const auto sonar = [](std::function<double(const SubsystemSettings&)> f) {
        return [f](PageStand& s) { return f(s.sonar.GetSettings()); };
    };
    const auto rate = sonar([](auto& s) { return s.PingRate; });
    const auto power = sonar([](auto& s) { return s.OverallPulsePower; });
    PageStand stand;
    CfgSonar page(stand.services);
    ShownAlone shown(page);
    // Row order matters: "fast" is no number and gives back 0.01, which is what the row before
    // left when it clamped 0. The expected texts also fix the decimals: two for the ping rate, one
    // for the power, none for the depth.
    RunTypedCases(stand, page, CfgSonar::IdInitialDepth, {
        {CfgSonar::IdPingRate, "2500", "2000.00", rate, 2000},
        {CfgSonar::IdPingRate, "0", "0.01", rate, 0.01},
        {CfgSonar::IdPingRate, "fast", "0.01", rate, 0.01},
        {CfgSonar::IdPower, "-11", "0.0", power, 0},
        {CfgSonar::IdPower, "150", "100.0", power, 100},
        {CfgSonar::IdDepth, "2000000", "1000000", sonar([](auto& s) { return s.ADCDepth; }), 1000000},
    });
    DialogDriver driver(page);
    driver.Click(CfgSonar::IdSonarOn);
    EXPECT_EQ(stand.sonar.GetSettings().SonarOn, 1);
    EXPECT_EQ(page.GetDlgItemText(CfgSonar::IdSonarOn), "Sub-Bottom On");
}

TEST(SonarControlPage, EnableRulesFollowPlaybackTriggerAndMultiPing)
{
    struct Case {
        bool playback;
        int trigger;
        int algorithm;
        // Expected enable states, some shared: delay also stands for the decimator and pingRate
        // for the depth. The playback row uses trigger 2, with which everything is enabled in live
        // mode, so each false in it is due to playback.
        bool pulse, delay, master, pingRate, sonarOn;
    } cases[] = {
        {false, 0, 0, true, false, false, true, true},
        {false, 1, 0, true, true, false, true, true},
        {false, 2, 0, true, true, true, true, true},
        {false, 3, 1, true, true, false, false, true},
        {true, 2, 0, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playback << " " << c.trigger << " " << c.algorithm);
        // A new stand for each row keeps settings from leaking into the next. Trigger, playback
        // and algorithm are all set before the page is built, and the states are read without a
        // poll.
        PageStand stand;
        SubsystemSettings s = stand.sonar.GetSettings();
        s.Trigger = c.trigger;
        stand.sonar.SetSettings(s);
        stand.playback = c.playback;
        stand.multiPing.Algorithm = c.algorithm;
        CfgSonar page(stand.services);
        ShownAlone shown(page);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdPulse).IsWindowEnabled(), c.pulse);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdDelay).IsWindowEnabled(), c.delay);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdDecimator).IsWindowEnabled(), c.delay);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdMaster).IsWindowEnabled(), c.master);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdPingRate).IsWindowEnabled(), c.pingRate);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdDepth).IsWindowEnabled(), c.pingRate);
        EXPECT_EQ(page.GetDlgItem(CfgSonar::IdSonarOn).IsWindowEnabled(), c.sonarOn);
    }
}

TEST(SonarControlPage, StatusLinesStopAtTheLastChannelOfTheStatusBlock)
{
    SonarStatusLines status;
    // A period of zero has no rate, and the line shows 0.00 Hz for it.
    status.pingPeriodMs = 0;
    status.sampleRateHz = 25000;
    EXPECT_EQ(CfgSonar::StatusLine1(status, 0), "Acquire:  Ping Rate    0.00 Hz  Sample Rate  25.000 kHz");
    // 250 ms between pings is 1000 / 250 = 4.00 Hz, and 25000 Hz is shown as 25.000 kHz. The
    // second argument selects the leading word, 0 for Acquire and 1 for Playback.
    status.pingPeriodMs = 250;
    EXPECT_EQ(CfgSonar::StatusLine1(status, 1), "Playback:  Ping Rate    4.00 Hz  Sample Rate  25.000 kHz");

    // All channels hold the same values, so each line below differs only in how many channels it
    // lists.
    status.pingNumber.assign(SonarStatusLines::Channels, 7);
    status.adcGain.assign(SonarStatusLines::Channels, 2);
    status.signalMeter.assign(SonarStatusLines::Channels, 50);
    const std::string one = "Ping Number:7   ADC Gain:2   Signal Meter:50";
    EXPECT_EQ(CfgSonar::StatusLine2(status, 0, 1), one);
    // Eight channels are asked for and three are listed, the most that go on the line.
    EXPECT_EQ(CfgSonar::StatusLine2(status, 0, 8), one + one + one);
    // Three channels from 61 on give only two entries, because the line ends with the status
    // block.
    EXPECT_EQ(CfgSonar::StatusLine2(status, 61, 3), one + one);
    // A ping number of 0 ends the line: channel 2 still holds 7 but is not listed after channel 1.
    status.pingNumber[1] = 0;
    EXPECT_EQ(CfgSonar::StatusLine2(status, 0, 3), one);
}

} // namespace
} // namespace subbottom::test
