/*
 * Checks how SegyDataProcessor gathers navigation data into records and stamps it into sonar
 * headers. Each fixture test sends sentences, binary messages or pings through ProcessMessage,
 * then compares the records, the returned header or the values left in the test host. A sentence
 * normally goes first, so that a later ping has something to take up. Changed port settings are
 * followed by RequestReload, while installation values are handed to the host. The pressure and
 * density checks call their functions directly, with no fixture.
 */
#include "core/SonarDataHeader.h"
#include "navigation/SeaWater.h"
#include "navigation/SegyDataProcessor.h"
#include "navigation/tests/NavigationTestHost.h"
#include "navigation/tests/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nerivade;
using navtest::Message;
using navtest::Payload;
using navtest::WithChecksum;

namespace {

constexpr std::int32_t T = 1700000000;

class MergeTest : public ::testing::Test {
protected:
    MergeTest() : merge(host, [this] { return settings; }) { merge.RequestReload(); }

    // Runs one sonar data message of `subsystem` and `channel` through the merge.
    SonarDataHeader Ping(std::uint8_t subsystem, std::uint8_t channel, SonarDataHeader h = {}, int source = 2) {
        // A zero time is replaced by T, the second that sentences carry by default, so pings and
        // sentences line up unless a test says otherwise.
        if (h.TimeSince1970 == 0) h.TimeSince1970 = T;
        Payload p(SonarDataHeader::Size);
        std::vector<std::uint8_t> bytes(SonarDataHeader::Size);
        h.Write(bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) p.U8(i, bytes[i]);
        auto m = Message(80, p, channel, subsystem);
        merge.ProcessMessage(m.get(), source, 0);
        SonarDataHeader out;
        // The header is read back from the same message after the call, so what the merge stamped
        // in place is what the caller sees.
        out.Read(SonarMessagePayload(m.get()));
        return out;
    }
    void Sentence(const std::string& body, int port = 1, std::int32_t t = T, int source = 4) {
        auto m = navtest::NmeaText(WithChecksum(body), t, 0, static_cast<std::uint8_t>(port));
        merge.ProcessMessage(m.get(), source, 0);
    }

    // Declaration order matters: merge is built last and destroyed first, because it is given the
    // host and a callback that reads settings.
    navtest::TestHost host;
    NavigationInputSettings settings;
    SegyDataProcessor merge;
};

TEST_F(MergeTest, RecordsAreChosenBySource) {
    settings.ports[NavigationInputSettings::TimePort].port = 5;
    merge.RequestReload();
    Sentence("HEHDT,10.0,T", 1, T, 4);
    Sentence("HEHDT,20.0,T", 5, T, 4);       // the time port
    Sentence("HEHDT,30.0,T", 1, T, 5);       // playback
    Sentence("HEHDT,40.0,T", 1, T, 9);       // no record
    EXPECT_DOUBLE_EQ(merge.Primary().ValueBlock(0)->heading, 10.0);
    EXPECT_DOUBLE_EQ(merge.TimeRecord().ValueBlock(0)->heading, 20.0);
    EXPECT_DOUBLE_EQ(merge.Playback().ValueBlock(0)->heading, 30.0);

    // A playback ping is stamped from the playback record only.
    EXPECT_EQ(Ping(20, 0, {}, 5).Heading100Degrees, 3000);
    // Stamped headings are in hundredths of a degree: 10.0 from the primary record gives 1000, and
    // 30.0 from playback gives 3000 above.
    EXPECT_EQ(Ping(20, 0, {}, 2).Heading100Degrees, 1000);
    // A subsystem that is none of the three passes unstamped.
    EXPECT_EQ(Ping(77, 0).Heading100Degrees, 0);
}

TEST_F(MergeTest, BathymetricSystemsLeaveTextToTheBathymetry) {
    host.systemType = 41;
    Sentence("HEHDT,10.0,T");
    // With this system type the heading sentence sets no value at all, so the heading of 90.0
    // below can come only from the binary message.
    EXPECT_EQ(merge.Primary().Values(0)->ValidMask(), 0u);
    merge.ProcessMessage(Message(3003, Payload(24).Time(T, 0).U8(8, 0x04).F32(20, 90.0f)).get(), 2, 0);
    EXPECT_DOUBLE_EQ(merge.Primary().ValueBlock(0)->heading, 90.0);
}

TEST_F(MergeTest, TimeSentencesReachTheClockCheck) {
    NavigationInstallation inst;
    inst.timeSyncSource = 1;
    host.SetInstallation(inst);
    Sentence("GPZDA,123519.00,01,03,2024,00,00");
    Sentence("HEHDT,10.0,T");
    // The host adds 1 for a local serial check and 1000 for any other, so a total of 1 proves a
    // single check, flagged local, and none for the heading sentence.
    EXPECT_EQ(host.gpsTimeChecks.load(), 1);
    EXPECT_NE(merge.LastNavigationTick(), 0u);
    // Neither sentence carries a position, so the navigation tick moves while the position tick
    // stays zero.
    EXPECT_EQ(merge.LastPositionTick(), 0u);
    // With a time port set, only its record's sentences count.
    settings.ports[NavigationInputSettings::TimePort].port = 5;
    merge.RequestReload();
    Sentence("GPZDA,123520.00,01,03,2024,00,00", 1);
    // Port 5 is now the time port, so this sentence raises the count from 1 to 2 and the one on
    // port 1 adds nothing.
    Sentence("GPZDA,123521.00,01,03,2024,00,00", 5);
    EXPECT_EQ(host.gpsTimeChecks.load(), 2);
}

TEST_F(MergeTest, EventMarksAreCountedAndStampedOncePerChannel) {
    NavigationInstallation inst;
    inst.markNumber = 1048499;
    host.SetInstallation(inst);
    merge.ResetMarkCounters();
    host.eventMarks = 1;
    // The header gets only the low 16 bits, 65460, while the installation keeps the full 1048500.
    EXPECT_EQ(Ping(20, 0).MarkNumber, 1048500 & 0xFFFF);
    EXPECT_EQ(host.Installation().markNumber, 1048500);
    host.eventMarks = 1;
    Ping(20, 0);
    // The mark after 1048500 wraps to 1, not to 1048501.
    EXPECT_EQ(host.Installation().markNumber, 1);

    // A new mark goes into the first ping of each channel, unless it carries a mark.
    inst.markNumber = 7;
    host.SetInstallation(inst);
    EXPECT_EQ(Ping(20, 0).MarkNumber, 7);
    EXPECT_EQ(Ping(20, 0).MarkNumber, 0);
    SonarDataHeader own;
    own.MarkNumber = 3;
    // The ping keeps its own mark 3 but still uses up channel 1's turn, so the next ping there
    // gets 0 rather than 7.
    EXPECT_EQ(Ping(20, 1, own).MarkNumber, 3);
    EXPECT_EQ(Ping(20, 1).MarkNumber, 0);

    // An EVT on the primary record advances the current mark.
    Sentence("GPEVT,A,crossing");
    EXPECT_EQ(host.Installation().markNumber, 8);
}

TEST_F(MergeTest, InstallationValues) {
    struct Case {
        const char* name;
        NavigationInstallation inst;
        std::int16_t cableOutIn;
        std::int32_t depthIn;
        float layback;
        std::int32_t depth;
        std::int16_t cableOut;
    };
    // Fills the installation from positional arguments, so the table rows below depend on this
    // parameter order.
    auto inst = [](int depthSource, float manualDepth, int cableSource, float manualCable, int laybackSource,
                   float catenary, float manualLayback) {
        NavigationInstallation i;
        i.depthSource = depthSource;
        i.manualDepth = manualDepth;
        i.cableOutSource = cableSource;
        i.manualCableOut = manualCable;
        i.laybackSource = laybackSource;
        i.catenaryFactor = catenary;
        i.manualLayback = manualLayback;
        return i;
    };
    // Depth is expected in millimetres and cable out in tenths of a metre. With 100 m of cable and
    // 60 m of depth, layback is sqrt(100² - 60²) = 80; a cable shorter than the depth gives 0. The
    // catenary rows multiply cable by factor, 100 * 0.5 = 50, and a factor of 1.5 counts as 1,
    // giving 100.
    const Case cases[] = {
        {"layback from cable and depth", inst(0, 60, 0, 100, 1, 0, 0), 0, 0, 80.0f, 60000, 1000},
        {"cable shorter than depth", inst(0, 60, 0, 50, 1, 0, 0), 0, 0, 0.0f, 60000, 500},
        {"cable from the data", inst(2, 0, 1, 0, 1, 0, 0), 1000, 60000, 80.0f, 60000, 1000},
        {"catenary", inst(2, 0, 9, 0, 2, 0.5f, 0), 1000, 0, 50.0f, 0, 1000},
        {"catenary out of range", inst(2, 0, 9, 0, 2, 1.5f, 0), 1000, 0, 100.0f, 0, 1000},
        {"manual layback", inst(2, 0, 9, 0, 0, 0, 12.5f), 0, 0, 12.5f, 0, 0},
        {"unknown layback source", inst(2, 0, 9, 0, 7, 0, 12.5f), 0, 0, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        host.SetInstallation(c.inst);
        SonarDataHeader h;
        h.CableOut = c.cableOutIn;
        h.DepthmM = c.depthIn;
        // No row expects 3.0, so a layback left untouched by the merge fails in every case, even
        // where 0 is expected.
        h.LaybackFloat = 3.0f;
        h.ValidityFlags = 1u << SlotCableOut;
        const SonarDataHeader out = Ping(20, 0, h);
        EXPECT_FLOAT_EQ(out.LaybackFloat, c.layback) << c.name;
        EXPECT_EQ(out.DepthmM, c.depth) << c.name;
        EXPECT_EQ(out.CableOut, c.cableOut) << c.name;
    }
    NavigationInstallation speed;
    speed.speedOverride = 1;
    speed.manualSpeed = 4.34f;
    speed.altitudeOverride = 1;
    speed.manualBottom = 12.5f;
    host.SetInstallation(speed);
    SonarDataHeader h;
    h.LSB2 = 0x0003;
    const SonarDataHeader out = Ping(20, 0, h);
    EXPECT_EQ(out.NMEASpeed, 43);
    // A speed of 4.34 is split: 43 tenths go into NMEASpeed and the hundredths digit 4 into the
    // low four bits of LSB2, replacing the 3 set before.
    EXPECT_EQ(out.LSB2 & 0xF, 4);
    EXPECT_EQ(out.Altitude, 12500);
}

TEST(SeaWaterTest, DensityAndDepthFromPressure) {
    EXPECT_NEAR(SeaWaterDensity(35, 25, 1000), 1062.53817, 1e-4);  // the equation's check value
    EXPECT_NEAR(SeaWaterDensity(0, 5, 0), 999.96675, 1e-4);
    // Pressure is in thousandths of a psi, and 14700 is one atmosphere. That value, zero and
    // negative input all give depth 0, and a huge input is held at 10000000 mm. A tolerance of 0
    // demands an exact match.
    struct Case {
        std::int32_t pressure1000;
        std::int32_t depthMm;
        std::int32_t tolerance;
    };
    // 100 dbar of gauge pressure is close to 99 m of sea water.
    for (const Case c : {Case {14700, 0, 0}, Case {0, 0, 0}, Case {-5, 0, 0}, Case {2000000000, 10000000, 0},
                         Case {14700 + 145038, 99000, 400}}) {
        SonarDataHeader h;
        h.PressurePSI1000 = c.pressure1000;
        // A nonzero start shows that the rows expecting 0 really write the depth.
        h.DepthmM = 123;
        SegyDataProcessor::DepthFromPressure(h, 10.0);
        EXPECT_NEAR(h.DepthmM, c.depthMm, c.tolerance) << c.pressure1000;
    }
}

TEST_F(MergeTest, AnalogAndCableMessages) {
    Payload analog(36);
    // Each byte holds its own offset, so reading 12 and 35 back shows that the block is the 24
    // bytes starting at offset 12.
    for (int i = 12; i < 36; ++i) analog.U8(static_cast<std::size_t>(i), static_cast<std::uint8_t>(i));
    merge.ProcessMessage(Message(2040, analog).get(), 2, 0);
    EXPECT_EQ(merge.AnalogBlock()[0], 12);
    EXPECT_EQ(merge.AnalogBlock()[23], 35);
    EXPECT_NE(merge.LastAnalogTick(), 0u);
    merge.ProcessMessage(Message(2040, Payload(35)).get(), 2, 0);  // too short: kept as it was
    EXPECT_EQ(merge.AnalogBlock()[0], 12);

    merge.ProcessMessage(
        Message(2100, Payload(32).Time(T, 0).F32(12, 250.0f).F32(16, 1.5f).U16(20, 1).U16(22, 1), 3).get(), 4, 0);
    EXPECT_FLOAT_EQ(host.cableSpeed.load(), 1.5f);
    EXPECT_DOUBLE_EQ(merge.Primary().ValueBlock(0)->cableOut, 250.0);
    // The 250.0 m kept in the primary record reaches the header as 2500 tenths of a metre.
    EXPECT_EQ(Ping(20, 0).CableOut, 2500);
}

}  // namespace
