// Synthetic pings of known content through the display processing, checking
// the lines that come out of the display line queue.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "display/DisplayDiagnostics.h"
#include "display/LineBuffers.h"
#include "display/VantuDisplayChannelProcessor.h"
#include "display/tests/DisplayTestSupport.h"

namespace nerivade::test {
namespace {

// Sends sonar data messages with known samples through a DisplayRig and compares the display lines
// that come out with values worked out here. Display() gives the byte expected for a sample
// without gain: it scales by 255/32767 and cuts off the fraction, so 5000 gives 38 and 32767 gives
// 255. A test sets the parameters of a display between Edit and Done, feeds its pings and takes
// the finished lines out with Lines(). Parameters, waiting halves and queued lines stay in the rig
// from ping to ping, so the order of the steps within a test matters. The last test builds rigs of
// its own and compares two runs over the same pings.
int Display(int value) { return static_cast<int>(value * 255.0 / 32767.0); }

// GoogleTest makes a new fixture object for each test, so no test sees the parameters or lines
// another one left in its rig.
class Pipeline : public ::testing::Test {
protected:
    // Without a second channel or pairing, a message of channel 2 gives its line at once and waits
    // for nothing.
    void SingleSide() {
        DisplayProcessingParameters& p = rig.Edit(0);
        p.Channel = 2;
        p.Channel2 = -1;
        p.PairingMode = 0;
        rig.Done(0);
    }
    // With pairing on, the first side of a ping is held back, and both lines come out when the
    // other side of the same ping arrives.
    void BothSides() {
        DisplayProcessingParameters& p = rig.Edit(0);
        p.Channel = 2;
        p.Channel2 = 3;
        p.PairingMode = 1;
        rig.Done(0);
    }
    DisplayRig rig;
};

TEST_F(Pipeline, RampComesOutInDisplayUnitsWithGain) {
    SingleSide();
    std::vector<int> ramp(256);
    for (int i = 0; i < 256; ++i) {
        // The ramp ends at 255 * 128 = 32640, just inside the 16-bit range, which shows as 254.
        ramp[i] = i * 128;
    }
    rig.Feed(MakeData(DataHeader(1, 256), Int16Samples(ramp)));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const DisplayMessage& l = *lines[0];
    EXPECT_EQ(l.SampleCount(), 256);
    EXPECT_EQ(l.header.ChannelNumber, 2);
    for (int i : {0, 1, 100, 255}) {
        EXPECT_EQ(l.displayBytes[i], Display(ramp[i])) << i;
        EXPECT_EQ(l.rawDisplayBytes[i], Display(ramp[i])) << i;
    }
    // 6 dB more gain doubles every value that has room.
    DisplayProcessingParameters& p = rig.Edit(0);
    p.Gain = 6;
    rig.Done(0);
    rig.Feed(MakeData(DataHeader(2, 256), Int16Samples(ramp)));
    lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // 6 dB is a factor of 1.995 and the fraction is cut off after the gain: sample 50 is 49.8
    // without gain and 99.4 with it, so 99 is compared with 2 * 49 = 98. Hence the tolerance of 1.
    EXPECT_NEAR(lines[0]->displayBytes[50], 2 * Display(ramp[50]), 1);
    // Twice 254 does not fit a byte, so the value must stop at 255 and not wrap round.
    EXPECT_EQ(lines[0]->displayBytes[255], 255);
}

TEST_F(Pipeline, BrightTargetKeepsItsPositionAndStartSample) {
    SingleSide();
    std::vector<int> v(1000, 0);
    v[300] = 32767;
    SonarDataHeader h = DataHeader(1, 1000);
    // The start depth is passed on as startSample and does not shift the bytes: the target fed at
    // index 300 must still be at 300.
    h.StartDepth = 40;
    rig.Feed(MakeData(h, Int16Samples(v)));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->startSample, 40);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(lines[0]->displayBytes[i], i == 300 ? 255 : 0) << i;
    }
}

TEST_F(Pipeline, BottomReturnIsTrackedAndSharedAsAltitude) {
    SingleSide();
    DisplayProcessingParameters& p = rig.Edit(0);
    p.TrackEnable = 1;
    p.TrackThreshold = 50.0f;
    p.TrackRange = 20.0f;
    // Starts at a value other than the altitude expected, so the 30 read back below shows that
    // tracking has written to the store.
    p.TVGStart = 25.0f;
    rig.Done(0);
    std::vector<int> v(2000, 100);
    for (int i = 1000; i < 1100; ++i) {
        v[i] = 30000;
    }
    rig.Feed(MakeData(DataHeader(1, 2000), Int16Samples(v)));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // 25 kHz at 1500 m/s: 1000 samples are 30 m.
    EXPECT_FLOAT_EQ(lines[0]->altitude, 30.0f);
    EXPECT_EQ(lines[0]->bottomSample, 1000);
    // The line's own altitude is in metres, while the header field holds thousandths: 30 m is
    // 30000.
    EXPECT_EQ(lines[0]->header.Altitude, 30000);
    EXPECT_FLOAT_EQ(rig.store.GetChannelParameters(0).TVGStart, 30.0f);
    EXPECT_FLOAT_EQ(rig.general.SharedAltitude, 30.0f);
    EXPECT_LE(lines[0]->trackWindowStart, 1000);
    EXPECT_GT(lines[0]->trackWindowEnd, 1000);
}

// The sample 386 scales to 3.004, so 3 is the uncompressed byte. Codes 0 and 4 leave it at 3,
// codes 30 and 34 raise it to 53 and code 35 takes it to 0.
TEST_F(Pipeline, CompressionMapsThroughTheChosenCurve) {
    SingleSide();
    struct Case {
        int compression;
        int expected;
    };
    const Case cases[] = {{0, 3}, {4, 3}, {30, 53}, {34, 53}, {35, 0}};
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        DisplayProcessingParameters& p = rig.Edit(0);
        p.Compression = c.compression;
        rig.Done(0);
        rig.Feed(MakeData(DataHeader(ping++, 200), Int16Samples(std::vector<int>(200, 386))));
        auto lines = rig.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->displayBytes[10], c.expected) << c.compression;
        EXPECT_EQ(lines[0]->rawDisplayBytes[10], 3) << "raw bytes are not compressed";
    }
}

// The limit of 60 dB allows 86 steps, since 85 steps reach 59.5 dB and one more is needed to use
// it up. The input of 30 is so small that it shows as 238 even at full gain, below the 255 where
// the end of the ramp could not be seen.
TEST_F(Pipeline, GainRampStopsWhenTheLimitIsUsedUp) {
    SingleSide();
    DisplayProcessingParameters& p = rig.Edit(0);
    p.TVG = 2333;  // 0.7 dB per sample at 25 kHz and 1500 m/s
    p.TVGLimit = 60;
    rig.Done(0);
    rig.Feed(MakeData(DataHeader(1, 400), Int16Samples(std::vector<int>(400, 30))));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto& b = lines[0]->displayBytes;
    // 86 steps of 0.7 dB: the last one lands on sample 87.
    EXPECT_LT(b[86], b[87]);
    EXPECT_EQ(b[87], b[399]);
    EXPECT_EQ(b[87], static_cast<int>(30 * 255.0 / 32767 * std::pow(10.0, 86 * 0.6999 / 20)));
}

TEST_F(Pipeline, GainRampFollowsEveryChangeOfSlopeAndLimit) {
    SingleSide();
    struct Case {
        int tvg;       // 0.0003 dB per sample per unit at 25 kHz and 1500 m/s
        int limit;
        int value;
        int lastStep;  // the first sample at full gain
    };
    // The steps are the limit divided by the slope, rounded up, and the last lands one sample
    // later: 31 / 0.3 gives 104 steps and sample 105, 20 / 0.7 gives 29 steps and sample 30. The
    // last case repeats the first, so a ramp left over from other settings would show.
    const Case cases[] = {{2333, 60, 30, 87}, {1000, 31, 300, 105}, {2333, 20, 300, 30}, {2333, 60, 30, 87}};
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        DisplayProcessingParameters& p = rig.Edit(0);
        p.TVG = c.tvg;
        p.TVGLimit = c.limit;
        rig.Done(0);
        rig.Feed(MakeData(DataHeader(ping++, 400), Int16Samples(std::vector<int>(400, c.value))));
        auto lines = rig.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const auto& b = lines[0]->displayBytes;
        const double base = c.value * 255.0 / 32767;
        const double db = c.tvg * 0.0003;
        SCOPED_TRACE(c.tvg);
        // Sample 1 has no gain yet and sample 2 has the first step, so sample n carries n - 1
        // steps until the limit is reached.
        EXPECT_EQ(b[1], static_cast<int>(base));
        EXPECT_EQ(b[2], static_cast<int>(base * std::pow(10.0, db / 20)));
        EXPECT_LT(b[c.lastStep - 1], b[c.lastStep]);
        EXPECT_EQ(b[c.lastStep], b[399]);
        EXPECT_EQ(b[c.lastStep], static_cast<int>(base * std::pow(10.0, (c.lastStep - 1) * db / 20)));
    }
}

TEST_F(Pipeline, OutputModeDecidesWhetherRawBytesCarryTheGain) {
    SingleSide();
    struct Case {
        int mode;
        int gain;
        int raw;
    };
    const int base = Display(3000);
    // In mode 2 the raw bytes take the 6 dB and go from 23 to 46; in mode 1 they stay at 23. The
    // second expected value is one lower because 6 dB is slightly less than a doubling, and the
    // comparison allows 1 either way.
    const Case cases[] = {{2, 0, base}, {2, 6, Display(3000 * 2) - 1}, {1, 0, base}, {1, 6, base}};
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        DisplayProcessingParameters& p = rig.Edit(0);
        p.OutputMode = c.mode;
        p.Gain = c.gain;
        rig.Done(0);
        rig.Feed(MakeData(DataHeader(ping++, 200), Int16Samples(std::vector<int>(200, 3000))));
        auto lines = rig.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(lines[0]->rawDisplayBytes[5], c.raw, 1) << c.mode << " " << c.gain;
    }
}

TEST_F(Pipeline, ComplexSamplesAreShownByMagnitude) {
    SingleSide();
    // The two parts of a sample alternate, so 1000 values make 500 samples. 3000 and 4000 were
    // chosen because their magnitude is exactly 5000.
    std::vector<int> iq;
    for (int i = 0; i < 500; ++i) {
        iq.push_back(3000);
        iq.push_back(4000);
    }
    rig.Feed(MakeData(DataHeader(1, 500, 1), Int16Samples(iq)));  // 2000 sample bytes
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->SampleCount(), 500);
    EXPECT_EQ(lines[0]->displayBytes[499], Display(5000));
}

TEST_F(Pipeline, PairComesOutPortFirstWithTheShorterCount) {
    BothSides();
    // Starboard arrives first; both sides of ping 7 share 998 samples.
    rig.Feed(MakeData(DataHeader(7, 998), Int16Samples(std::vector<int>(998, 20000)), 20, 1));
    EXPECT_TRUE(rig.Lines().empty()) << "the first half waits for its partner";
    // Port has two samples more than starboard, and both lines are cut to 998 when the pair is
    // made.
    rig.Feed(MakeData(DataHeader(7, 1000), Int16Samples(std::vector<int>(1000, 5000)), 20, 0));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->header.ChannelNumber, 2);
    EXPECT_EQ(lines[1]->header.ChannelNumber, 3);
    EXPECT_EQ(lines[0]->SampleCount(), 998);
    EXPECT_EQ(lines[1]->SampleCount(), 998);
    // The count in the header has to be cut as well, or it would announce more samples than the
    // line has bytes.
    EXPECT_EQ(lines[0]->header.SampleCount(), 998u);
    EXPECT_EQ(lines[0]->displayBytes[0], Display(5000));
    EXPECT_EQ(lines[1]->displayBytes[0], Display(20000));
}

TEST_F(Pipeline, UnmatchedHalfIsDroppedAndTheNewOneWaits) {
    BothSides();
    rig.Feed(MakeData(DataHeader(1, 200), Int16Samples(std::vector<int>(200, 1)), 20, 0));
    // Same side, next ping: the waiting half of ping 1 can no longer be completed and is dropped,
    // and this one takes its place. Starboard of ping 2 then gives exactly two lines, none of them
    // from ping 1.
    rig.Feed(MakeData(DataHeader(2, 200), Int16Samples(std::vector<int>(200, 1)), 20, 0));
    EXPECT_TRUE(rig.Lines().empty());
    rig.Feed(MakeData(DataHeader(2, 200), Int16Samples(std::vector<int>(200, 1)), 20, 1));
    EXPECT_EQ(rig.Lines().size(), 2u);
}

TEST_F(Pipeline, MarkOfOneSideIsShownOnBothOnce) {
    BothSides();
    // Only starboard carries the mark, and it is the same 7 in both pings.
    auto ping = [&](std::uint32_t n) {
        SonarDataHeader port = DataHeader(n, 200);
        SonarDataHeader stbd = DataHeader(n, 200);
        stbd.MarkNumber = 7;
        rig.Feed(MakeData(port, Int16Samples(std::vector<int>(200, 1)), 20, 0));
        rig.Feed(MakeData(stbd, Int16Samples(std::vector<int>(200, 1)), 20, 1));
        return rig.Lines();
    };
    auto first = ping(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->mark, 7);
    EXPECT_EQ(first[1]->mark, 7);
    auto second = ping(2);
    ASSERT_EQ(second.size(), 2u);
    // The mark was already shown on both sides with ping 1. The repeated 7 therefore stays on the
    // side that carries it and is not copied to port again.
    EXPECT_EQ(second[0]->mark, 0);
    EXPECT_EQ(second[1]->mark, 7);
}

TEST_F(Pipeline, NormaliseRequestOnAPairTakesTheSmallerPeak) {
    BothSides();
    DisplayProcessingParameters& p = rig.Edit(0);
    p.NormalizeRequests = 1;
    rig.Done(0);
    // Port peaks at a tenth of starboard's full scale, a difference of 20 dB, yet both sides end
    // with the same reference gain of 0. The request is answered only once the second half has
    // arrived, so the store is read after both feeds.
    rig.Feed(MakeData(DataHeader(3, 200), Int16Samples(std::vector<int>(200, 3277)), 20, 0));
    rig.Feed(MakeData(DataHeader(3, 200), Int16Samples(std::vector<int>(200, 32767)), 20, 1));
    const DisplayProcessingParameters& r = rig.store.GetChannelParameters(0);
    EXPECT_EQ(r.NormalizeDone, 1);
    EXPECT_FLOAT_EQ(r.RefGain0, 0.0f);
    EXPECT_FLOAT_EQ(r.RefGain1, 0.0f);
}

TEST_F(Pipeline, MeasuredSampleRateAndSoundSpeedAreStored) {
    SingleSide();
    struct Case {
        std::uint32_t interval;
        std::uint16_t flags;
        float speed;
        float rate;
        float storedSpeed;
    };
    // The rate is one second divided by the interval, so 40000 ns gives 25000 Hz. The cases share
    // one rig, and the two after the 1480 case expect 1500 again: an unusable speed must not leave
    // the last good one in place.
    const Case cases[] = {
        {40000, 0, 0.0f, 25000.0f, 1500.0f},
        {0, 0, 0.0f, 1.0e6f, 1500.0f},                             // no interval: 1000 ns
        {40000, ValiditySoundSpeed, 1480.0f, 25000.0f, 1480.0f},
        {40000, ValiditySoundSpeed, 0.0f, 25000.0f, 1500.0f},      // unusable: the water speed
        {40000, ValiditySoundSpeed, -1500.0f, 25000.0f, 1500.0f},
    };
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        SonarDataHeader h = DataHeader(ping++, 200);
        h.SampleIntervalInNS = c.interval;
        h.ValidityFlags = c.flags;
        h.SoundSpeed = c.speed;
        rig.Feed(MakeData(h, Int16Samples(std::vector<int>(200, 1000))));
        EXPECT_EQ(rig.Lines().size(), 1u);
        EXPECT_FLOAT_EQ(rig.store.GetChannelParameters(0).SampleRate, c.rate);
        EXPECT_FLOAT_EQ(rig.store.GetChannelParameters(0).SoundSpeed, c.storedSpeed);
    }
}

TEST_F(Pipeline, BadDataMessagesAreSkippedWithADiagnostic) {
    SingleSide();
    struct Case {
        const char* what;
        SonarMessage* message;
    };
    // Announces 1000 samples, which need 2000 bytes, but is sent with only 500 values.
    SonarDataHeader counted = DataHeader(1, 1000);
    // 400 two-byte values are 800 bytes, just what 200 values of 4 bytes need. The size fits, so
    // it must be the format that is refused.
    SonarDataHeader packed = DataHeader(2, 200, 7);
    SonarDataHeader empty = DataHeader(3, 0);
    SonarDataHeader complexShort = DataHeader(4, 200, 9);  // 200 complex samples need 800 bytes
    const std::vector<std::uint8_t> shortPayload(100, 0);
    const Case cases[] = {
        {"payload shorter than the data header",
         SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, 20, 0, 0), shortPayload)},
        {"more samples than bytes", MakeData(counted, Int16Samples(std::vector<int>(500, 1)))},
        {"format of 4-byte values", MakeData(packed, Int16Samples(std::vector<int>(400, 1)))},
        {"no samples in a long line", MakeData(empty, Int16Samples(std::vector<int>(200, 1)))},
        {"complex samples that do not fit", MakeData(complexShort, Int16Samples(std::vector<int>(200, 1)))},
    };
    for (const Case& c : cases) {
        // The diagnostics counter is static and keeps what earlier cases added, so each case
        // compares it with its own starting value.
        const auto before = DisplayDiagnostics::Count();
        rig.Feed(c.message);
        EXPECT_TRUE(rig.Lines().empty()) << c.what;
        EXPECT_GT(DisplayDiagnostics::Count(), before) << c.what;
    }
}

TEST_F(Pipeline, ChannelOutOfRangeIsSkippedWithADiagnostic) {
    SingleSide();
    // The offset of the matching subsystem leads to the channel number, and 10 takes it out of
    // range before any display is looked for.
    rig.host.slots[1].ChannelOffset = 10;
    auto before = DisplayDiagnostics::Count();
    rig.Feed(MakeData(DataHeader(1, 200), Int16Samples(std::vector<int>(200, 1))));
    EXPECT_TRUE(rig.Lines().empty());
    EXPECT_GT(DisplayDiagnostics::Count(), before);

    before = DisplayDiagnostics::Count();
    const auto samples = Int16Samples(std::vector<int>(200, 1));
    // Hands the line straight to a channel processor, past the routing by subsystem, so that the
    // processor's own range check is reached. The 400 is the size in bytes of the 200 samples.
    rig.Processor().Channel(0).HandleLine(7, DataHeader(2, 200), samples.data(), 400, 2);
    EXPECT_TRUE(rig.Lines().empty());
    EXPECT_GT(DisplayDiagnostics::Count(), before);
}

TEST_F(Pipeline, ExtremeWeightingFactorsStayInRange) {
    SingleSide();
    std::uint32_t ping = 1;
    // A negative factor raises the samples and a positive one lowers them, so 20000 ends at 255 or
    // at 0. The outer values are the ends of the 16-bit field, and no factor may make the result
    // wrap round or lose the line.
    for (int w : {-32768, -40, 40, 32767}) {
        SonarDataHeader h = DataHeader(ping++, 200);
        h.WeightingFactor = static_cast<std::int16_t>(w);
        std::vector<int> v(200, 0);
        v[100] = 20000;
        rig.Feed(MakeData(h, Int16Samples(v)));
        auto lines = rig.Lines();
        ASSERT_EQ(lines.size(), 1u) << w;
        EXPECT_EQ(lines[0]->displayBytes[100], w < 0 ? 255 : 0) << w;
    }
}

TEST_F(Pipeline, KeyShownOnTwoDisplaysIsProcessedTwice) {
    SingleSide();
    rig.store.AddDisplay();
    DisplayProcessingParameters& p = rig.Edit(1);
    p.Channel = 5;
    // Display 1 shows channel 2 as its second channel and display 0 as its first. Either place is
    // enough for a match, and the lines come out in the order of the displays.
    p.Channel2 = 2;
    p.PairingMode = 0;
    rig.Done(1);
    rig.Feed(MakeData(DataHeader(1, 200), Int16Samples(std::vector<int>(200, 1))));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->displayChannel, 0);
    EXPECT_EQ(lines[1]->displayChannel, 1);
}

TEST_F(Pipeline, LastMatchingSubsystemGivesTheKey) {
    SingleSide();
    LiveSubsystem first;
    first.present = true;
    first.SubSystem = 20;
    first.ChannelOffset = 0;
    rig.host.slots[0] = first;
    // Slot 1 must be copied before the next line overwrites it, as it holds the only entry with
    // offset 2. If an earlier slot won, the key would be 0, which display 0 does not show, and no
    // line would come out.
    rig.host.slots[2] = rig.host.slots[1];  // offset 2 in the last slot wins
    rig.host.slots[1] = first;
    rig.Feed(MakeData(DataHeader(1, 200), Int16Samples(std::vector<int>(200, 1))));
    auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->header.ChannelNumber, 2);
}

TEST_F(Pipeline, PrinterFollowsItsLineIntervalAndGivesUpAfterFiveRefusals) {
    SingleSide();
    DisplayProcessingParameters& p = rig.Edit(0);
    p.PrinterOn = 1;
    rig.Done(0);
    // Pings are 100 ms apart, so after ping 1 the next line is due at ping 9, when 800 ms have
    // passed, and the third at ping 17.
    rig.outputs.printType = 10;  // 750 ms of data time per printed line
    for (std::uint32_t ping = 1; ping <= 17; ++ping) {
        SonarDataHeader h = DataHeader(ping, 200);
        h.MillisecondsToday = 100000 + ping * 100;
        rig.Feed(MakeData(h, Int16Samples(std::vector<int>(200, 1))));
    }
    rig.Lines();
    EXPECT_EQ(rig.outputs.printed, 3);  // the first line, then every eighth

    rig.outputs.acceptPrint = false;
    rig.outputs.printType = 12;  // 50 ms: every line is due
    for (std::uint32_t ping = 20; ping < 24; ++ping) {
        rig.Feed(MakeData(DataHeader(ping, 200), Int16Samples(std::vector<int>(200, 1))));
    }
    EXPECT_EQ(rig.outputs.printerOff, 0) << "four refusals leave printing on";
    // The fifth refusal in a row switches printing off, both by a call counted in printerOff and
    // in the stored parameters.
    rig.Feed(MakeData(DataHeader(24, 200), Int16Samples(std::vector<int>(200, 1))));
    EXPECT_EQ(rig.outputs.printerOff, 1);
    EXPECT_EQ(rig.store.GetChannelParameters(0).PrinterOn, 0);
    rig.Lines();

    // Playback waits for the printer: its first refusal switches printing
    // off, in the store the printer page shows as well.
    rig.Edit(0).PrinterOn = 1;
    rig.Done(0);
    rig.Feed(MakeData(DataHeader(25, 200), Int16Samples(std::vector<int>(200, 1))), MessageSourceRecording);
    EXPECT_EQ(rig.outputs.printerOff, 2);
    EXPECT_EQ(rig.store.GetChannelParameters(0).PrinterOn, 0);
    rig.Lines();
}

TEST_F(Pipeline, FullLineQueueDropsLiveLinesAndRetriesDuringPlayback) {
    SingleSide();
    // Nothing takes lines out here, so 100 pings fill the queue to its limit.
    for (std::uint32_t ping = 1; ping <= 100; ++ping) {
        rig.Feed(MakeData(DataHeader(ping, 200), Int16Samples(std::vector<int>(200, 1))));
    }
    // The count of deleted lines is static and runs on across tests, so only the difference means
    // anything.
    const auto deleted = DisplayMessage::LinesDeleted();
    rig.Feed(MakeData(DataHeader(101, 200), Int16Samples(std::vector<int>(200, 1))));
    EXPECT_EQ(DisplayMessage::LinesDeleted(), deleted + 1);
    EXPECT_EQ(rig.host.sleeps, 0);
    rig.host.playback = 1;
    rig.Feed(MakeData(DataHeader(102, 200), Int16Samples(std::vector<int>(200, 1))), 5);
    // During playback the line is tried again after each sleep and given up after 49 of them. The
    // queue is still full then, which is why 100 lines are found below and not 101.
    EXPECT_EQ(rig.host.sleeps, 49);
    EXPECT_EQ(rig.Lines().size(), 100u);
}

// New lines are made over byte buffers the views gave back, which still hold
// their last line: every line must come out as one over new (cleared) buffers
// would, byte for byte and field for field, and so must what is recorded.
TEST(DisplayLines, LinesOverGivenBackBuffersComeOutAsOverNewOnes) {
    struct Ping {
        const char* what;
        bool pair;
        int samples;
        int level;      // sample value; a bright patch sits at a quarter of the line
        int mark;       // starboard's mark
        bool noBottom;  // a negative manual altitude: the single side shows nothing
    };
    // The length changes from case to case, and each case gives two pings. The single cases must
    // stay in front, because the comparison with the export at the end relies on their lines
    // coming first.
    const Ping pings[] = {
        {"single", false, 2000, 9000, 0, false},
        {"single without a bottom", false, 2000, 30000, 0, true},
        {"single, other length", false, 1500, 12000, 0, false},
        {"pair", true, 2000, 15000, 3, false},
        {"pair, other length", true, 1200, 25000, 9, false},
    };
    // `reuse`: before each ping, buffers of stale bytes of the ping's length
    // are given back; else none are kept, so every buffer is new.
    auto run = [&](bool reuse) {
        DisplayRig rig;
        // Makes the rig collect the exported bytes in xtfProcessed, so that the two runs can be
        // compared on those as well.
        rig.host.recordingXtf = true;
        std::vector<std::unique_ptr<DisplayMessage>> out;
        std::uint32_t ping = 1;
        for (const Ping& c : pings) {
            DisplayProcessingParameters& p = rig.Edit(0);
            p.Channel = 2;
            p.Channel2 = c.pair ? 3 : -1;
            p.PairingMode = c.pair ? 1 : 0;
            p.TrackEnable = 1;
            p.TrackThreshold = 50.0f;
            p.TrackRange = 20.0f;
            rig.Done(0);
            rig.general.AltitudeOverride = c.noBottom ? 1 : 0;
            rig.general.ManualBottom = c.noBottom ? -1.0f : 0.0f;
            for (int k = 0; k < 2; ++k, ++ping) {
                // Starts each ping with no kept buffers, so the number kept afterwards depends on
                // this ping alone.
                LineBuffers::Clear();
                if (reuse) {
                    // Four buffers are enough for a pair, as each of its two lines needs one for
                    // the display bytes and one for the raw bytes. Each is filled with a different
                    // nonzero value, so a byte that is not overwritten or cleared shows up in the
                    // comparison.
                    for (int b = 0; b < 4; ++b) {
                        LineBuffers::GiveBack(std::vector<std::uint8_t>(static_cast<std::size_t>(c.samples),
                                                                        static_cast<std::uint8_t>(0xA5 + b)));
                    }
                }
                // The second ping of a case is 100 higher, so its line differs from the one
                // before.
                std::vector<int> v(static_cast<std::size_t>(c.samples), c.level + k * 100);
                for (int i = c.samples / 4; i < c.samples / 4 + 50; ++i) {
                    v[static_cast<std::size_t>(i)] = 30000;
                }
                SonarDataHeader port = DataHeader(ping, c.samples);
                SonarDataHeader stbd = DataHeader(ping, c.samples);
                stbd.MarkNumber = static_cast<std::uint32_t>(c.mark);
                rig.Feed(MakeData(port, Int16Samples(v), 20, 0));
                if (c.pair) {
                    // Starboard gets the samples in reverse, with the patch near three quarters of
                    // the line, so mixed-up sides or buffers would not go unnoticed.
                    std::reverse(v.begin(), v.end());
                    rig.Feed(MakeData(stbd, Int16Samples(v), 20, 1));
                }
                if (reuse) {
                    // A single line takes two of the four buffers and leaves two, while a pair
                    // takes all four. Without this check the run could pass on new buffers and
                    // prove nothing.
                    EXPECT_EQ(LineBuffers::Kept(), c.pair ? 0u : 2u) << c.what << ": the buffers were used";
                }
                for (std::unique_ptr<DisplayMessage>& line : rig.Lines()) out.push_back(std::move(line));
            }
        }
        // Leaves no kept buffers behind, so the second run starts without any from the first.
        LineBuffers::Clear();
        return std::make_pair(std::move(out), rig.outputs.xtfProcessed);
    };
    const auto [reused, reusedXtf] = run(true);
    const auto [fresh, freshXtf] = run(false);
    ASSERT_EQ(reused.size(), fresh.size());
    // Three single cases of two pings give 6 lines, and two pair cases of two pings with two lines
    // each give 8, so 14 in all.
    ASSERT_EQ(fresh.size(), 3u * 2u + 2u * 2u * 2u);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const DisplayMessage& a = *reused[i];
        const DisplayMessage& b = *fresh[i];
        SCOPED_TRACE("line " + std::to_string(i) + ", ping " + std::to_string(b.header.PingNumber));
        EXPECT_EQ(a.SampleCount(), b.SampleCount());
        EXPECT_TRUE(a.displayBytes == b.displayBytes);
        EXPECT_TRUE(a.rawDisplayBytes == b.rawDisplayBytes);
        EXPECT_EQ(a.source, b.source);
        // Floating-point values are compared exactly on purpose: both runs do the same
        // calculations, so any difference comes from the buffers.
        EXPECT_EQ(a.altitude, b.altitude);
        EXPECT_EQ(a.displayChannel, b.displayChannel);
        EXPECT_EQ(a.startSample, b.startSample);
        EXPECT_EQ(a.bottomSample, b.bottomSample);
        EXPECT_EQ(a.trackWindowStart, b.trackWindowStart);
        EXPECT_EQ(a.trackWindowEnd, b.trackWindowEnd);
        EXPECT_EQ(a.heaveSamples, b.heaveSamples);
        EXPECT_EQ(a.bottomLevel, b.bottomLevel);
        EXPECT_EQ(a.displayScale, b.displayScale);
        EXPECT_EQ(a.mark, b.mark);
        EXPECT_EQ(a.header.Altitude, b.header.Altitude);
        EXPECT_EQ(a.header.SampleCount(), b.header.SampleCount());
    }
    EXPECT_TRUE(reusedXtf == freshXtf) << "the export of single lines";
    // Only the single lines are exported, one for each of their 6 pings; the pairs add nothing
    // here.
    ASSERT_EQ(freshXtf.size(), 3u * 2u);
    // Each single line is exported as it is shown (no heave here), not as
    // the empty line it was before its bytes were filled.
    for (std::size_t i = 0; i < freshXtf.size(); ++i) {
        SCOPED_TRACE("single line " + std::to_string(i));
        // The same index fits both lists only because the single cases run first and their 6 lines
        // head the output.
        EXPECT_TRUE(freshXtf[i] == fresh[i]->rawDisplayBytes);
        const bool blank = std::all_of(freshXtf[i].begin(), freshXtf[i].end(), [](std::uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, i == 2 || i == 3) << "only the lines without a bottom are empty";
    }
}

} // namespace
} // namespace nerivade::test
