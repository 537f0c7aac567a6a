// Loading and saving of the display records and general settings, and the
// change counters that keep the processors' copies current.

#include "display/BathyBinningParameters.h"
#include "display/videoCompression.h"
#include "display/tests/DisplayTestSupport.h"

namespace nerivade::test {
namespace {

// The profile is empty, so what is checked here comes from the loader. Channel and Channel2
// default to the record's own index, while the other values are the same for the four records.
// TVGOrigin is 1 for this system type; type 17 below forces it to 0.
TEST(DisplaySettings, MissingSectionsGiveTheDefaults) {
    DisplayRig rig(1);
    for (int i = 0; i < 4; ++i) {
        const DisplayProcessingParameters& p = rig.store.GetChannelParameters(i);
        EXPECT_EQ(p.TVGLimit, 60);
        EXPECT_EQ(p.TVGLimit2, 60);
        EXPECT_DOUBLE_EQ(p.Zoom, 1.0);
        EXPECT_EQ(p.Channel, i);
        EXPECT_EQ(p.Channel2, i);
        EXPECT_EQ(p.TVGOrigin, 1);
        EXPECT_EQ(p.Gain, 0);
        EXPECT_EQ(p.TrackEnable, 0);
        EXPECT_EQ(p.Compression, 0);
    }
}

// Gain2, TVG2, TVGLimit2 and Compression2 are in the text with values unlike their first-side
// partners, so a loader that read them would fail: Gain2=-3 has to come out as 12, the value of
// Gain.
TEST(DisplaySettings, SecondSideTakesTheFirstSidesKeysOnLoad) {
    DisplayRig rig(1, "[DisplayProcessing1]\nGain=12\nGain2=-3\nTVG=7\nTVG2=1\nTVGLimit=40\nTVGLimit2=5\n"
                      "Compression=10\nCompression2=30\n");
    const DisplayProcessingParameters& p = rig.store.GetChannelParameters(1);
    EXPECT_EQ(p.Gain2, 12);
    EXPECT_EQ(p.TVG2, 7);
    EXPECT_EQ(p.TVGLimit2, 40);
    EXPECT_EQ(p.Compression2, 10);
    // A save and a load keep the record.
    DisplayProcessingParameters& e = rig.Edit(1);
    e.TrackRange = 12.5f;
    // Channel2 is not tied to the first side: 5 must come back from the file although Channel is
    // still 1.
    e.Channel2 = 5;
    rig.Done(1);
    rig.store.SaveAll();
    rig.store.LoadAll();
    EXPECT_FLOAT_EQ(rig.store.GetChannelParameters(1).TrackRange, 12.5f);
    EXPECT_EQ(rig.store.GetChannelParameters(1).Channel2, 5);
    EXPECT_EQ(rig.store.GetChannelParameters(1).Gain2, 12);
}

// The text sets each of the four keys to something other than the value expected, which shows that
// type 17 overrides the file and does not merely fill in missing keys.
TEST(DisplaySettings, SubBottomTypesForceTracking) {
    DisplayRig rig(17, "[DisplayProcessing0]\nTrackEnable=0\nCompression=20\nChannel=3\nTVGOrigin=1\n");
    const DisplayProcessingParameters& p = rig.store.GetChannelParameters(0);
    EXPECT_EQ(p.TrackEnable, 1);
    EXPECT_EQ(p.Compression, 0);
    EXPECT_EQ(p.Channel, 0);
    EXPECT_EQ(p.TVGOrigin, 0);
}

TEST(DisplaySettings, GeneralSettingsLoadRules) {
    struct Case {
        int type;
        const char* text;
        float water, sediment;
        int mark, kpBaud, parser;
    };
    // Speeds outside the limits go to the nearest limit: 1300 gives 1400 and 1800 gives 1700. Type
    // 1 makes the sediment speed follow the water speed, type 2 keeps its own 1600, and type 18
    // ignores both keys. A bad mark number, baud rate or parser falls back to its default instead:
    // 1048499 is the last mark kept, and 1048500 gives 0.
    const Case cases[] = {
        {1, "WaterSoundSpeed=1300\nSedimentSoundSpeed=1600\n", 1400, 1400, 0, 9600, 0},
        {2, "WaterSoundSpeed=1800\nSedimentSoundSpeed=1600\n", 1700, 1600, 0, 9600, 0},
        {18, "WaterSoundSpeed=1500\nSedimentSoundSpeed=1600\n", 1435.608f, 1435.608f, 0, 9600, 0},
        {2, "MarkNumber=1048500\n", 1500, 1500, 0, 9600, 0},
        {2, "MarkNumber=-5\n", 1500, 1500, 0, 9600, 0},
        {2, "MarkNumber=1048499\n", 1500, 1500, 1048499, 9600, 0},
        {2, "KPBaud=57600\nCableCounterParser=2\n", 1500, 1500, 0, 9600, 0},
        {2, "KPBaud=19200\nCableCounterParser=5\n", 1500, 1500, 0, 19200, 5},
    };
    for (const Case& c : cases) {
        // The profile must exist before Load, which reads the current application profile. Being
        // local to the loop, it also keeps one case's keys out of the next.
        TempProfile profile(std::string("[General]\n") + c.text);
        FakeHost host;
        host.systemType = c.type;
        GeneralSettings g;
        g.SetHost(&host);
        g.Load();
        EXPECT_FLOAT_EQ(g.WaterSoundSpeed, c.water) << c.text;
        EXPECT_FLOAT_EQ(g.SedimentSoundSpeed, c.sediment) << c.text;
        EXPECT_EQ(g.MarkNumber, c.mark) << c.text;
        EXPECT_EQ(g.KPBaud, c.kpBaud) << c.text;
        EXPECT_EQ(g.CableCounterParser, c.parser) << c.text;
    }
}

TEST(DisplaySettings, GeneralSettingsSurviveASave) {
    TempProfile profile;
    FakeHost host;
    GeneralSettings g;
    g.SetHost(&host);
    g.Save();  // never loaded: nothing written
    g.Load();
    g.ManualBottom = 12.25f;
    g.TargetWindow = 321;
    g.DYLDisplayTop = 2;
    g.DYLTopReplication = 0;
    g.ManualPhaseOverride = 1;  // the manual phase is not kept
    g.ManualPhase = 3;
    g.SetWaterSoundSpeed(1450.0f);
    // A refused speed leaves 1450 in place. The setter does not clamp as Load does, or 1400 would
    // be read back below.
    g.SetWaterSoundSpeed(1200.0f);  // refused
    g.Save();
    // A second object has no values in memory, so what it shows must have come through the file.
    GeneralSettings again;
    again.SetHost(&host);
    again.Load();
    EXPECT_FLOAT_EQ(again.ManualBottom, 12.25f);
    EXPECT_EQ(again.TargetWindow, 321);
    EXPECT_FLOAT_EQ(again.WaterSoundSpeed, 1450.0f);
    EXPECT_EQ(again.DYLDisplayTop, 2);
    EXPECT_EQ(again.DYLTopReplication, 0);
    // Loading into the object that still holds 1 and 3 shows that Load itself resets the manual
    // phase, and does not just leave it out of the file.
    g.Load();
    for (const GeneralSettings* loaded : {&g, &again}) {
        EXPECT_EQ(loaded->ManualPhaseOverride, 0);
        EXPECT_EQ(loaded->ManualPhase, 1);
    }
}

TEST(DisplaySettings, BinningParametersOutsideTheirRangesTakeDefaults) {
    // Three values here are out of range and give defaults, not the nearest limit: 401 bins become
    // 200. The two valid ones, 1.5 and the filter's 0, must stay, so a stored 0 is not taken for a
    // missing key.
    TempProfile profile("[BathyBinning]\nnumberOfBins=401\ndistanceBinSize=0.02\nangleBinSize=1.5\n"
                        "EnableMaxSwathGate=3\nWaterColumnFilter=0\n");
    BathyBinningParameters b;
    b.Load(30.0f);
    EXPECT_EQ(b.numberOfBins, 200);
    EXPECT_FLOAT_EQ(b.distanceBinSize, 0.35f);
    EXPECT_FLOAT_EQ(b.angleBinSize, 1.5f);
    EXPECT_EQ(b.EnableMaxSwathGate, 0);
    EXPECT_EQ(b.WaterColumnFilter, 0);
    EXPECT_FLOAT_EQ(b.SwathWidth, 140.0f);
    EXPECT_FLOAT_EQ(b.AcrossTrackGate[0], 15.0f);
    EXPECT_EQ(b.Flags & 2, 2);
}

TEST(DisplaySettings, BinningMethodZeroIsKeptAndOthersOutsideTakeDistance) {
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 1}, {"-1", 1}};
    for (const auto& [text, method] : cases) {
        TempProfile profile(std::string("[BathyBinning]\nbinningMethod=") + text + "\n");
        BathyBinningParameters b;
        b.Load(30.0f);
        EXPECT_EQ(b.binningMethod, method) << text;
    }
}

TEST(DisplaySettings, GeneralChangeMakesEveryChannelCopyStale) {
    DisplayRig rig(1);
    DisplayProcessingParameters copies[4];
    for (int i = 0; i < 4; ++i) {
        // A fresh copy is behind, so the first call copies and returns 1; the second finds nothing
        // new and returns 0. Without that 0, the 1 after MarkChanged would prove nothing.
        EXPECT_EQ(rig.store.CopyChannelParametersIfChanged(copies[i], i), 1);
        EXPECT_EQ(rig.store.CopyChannelParametersIfChanged(copies[i], i), 0);
    }
    rig.general.MarkChanged();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.store.CopyChannelParametersIfChanged(copies[i], i), 1) << i;
    }
}

TEST(DisplaySettings, ChannelIndexOutOfRangeMeansChannelZero) {
    DisplayRig rig(1);
    DisplayProcessingParameters& p = rig.store.LockChannelParameters(7);
    // Addresses are compared, not values: index 7 must give the very record of channel 0, not an
    // equal one.
    EXPECT_EQ(&p, &rig.store.GetChannelParameters(0));
    rig.store.UnlockChannelParameters(7);
    EXPECT_EQ(&rig.store.GetChannelParameters(-1), &rig.store.GetChannelParameters(0));
}

TEST(DisplaySettings, RangeAndSampleConversions) {
    DisplayProcessingParameters p;
    // With the default speed and rate one sample covers 0.03 of range, so 30 is 1000 samples. A
    // zero speed must give 1 sample and a zero rate a range of 0, with no division by zero.
    EXPECT_EQ(p.SamplesForRange(30.0f), 1000);
    EXPECT_FLOAT_EQ(p.RangeForSamples(1000), 30.0f);
    p.SoundSpeed = 0.0f;
    EXPECT_EQ(p.SamplesForRange(30.0f), 1);
    p.SampleRate = 0.0f;
    EXPECT_FLOAT_EQ(p.RangeForSamples(1000), 0.0f);
}

TEST(CompressionCurves, LookupCases) {
    const videoCompression& vc = VideoCompression();
    struct Case {
        int value, curve, depth, expected;
    };
    // Values pass through a 10-bit table. For 3 on curve 6 at 8 bits, 3 becomes 12, the table
    // gives 213, and shifting back gives 53. At 16 bits the low six bits are lost, so 65535
    // returns as 65472. Curve 7 and depths 0 and 17 lie just outside their ranges and give 0.
    const Case cases[] = {
        {255, 0, 8, 255}, {3, 6, 8, 53}, {100, 1, 8, 133}, {200, 7, 8, 0}, {200, 0, 0, 0}, {200, 0, 17, 0},
        {-5, 3, 8, 0},    {1023, 4, 10, 1023}, {5000, 2, 10, 1023}, {65535, 0, 16, 65472},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vc.Lookup(c.value, c.curve, c.depth), c.expected) << c.value << " " << c.curve << " " << c.depth;
    }
    // Row 100 pins the lift of each column, from 100 unchanged up to 566. Full scale must stay
    // 1023 in each, although the table truncates, so a slightly smaller curve constant could
    // already give 1022.
    const int at100[] = {100, 163, 195, 339, 427, 504, 566};
    for (int k = 0; k <= 6; ++k) {
        EXPECT_EQ(vc.Row(0, k), 0);
        EXPECT_EQ(vc.Row(1023, k), 1023) << k;
        EXPECT_EQ(vc.Row(100, k), at100[k]) << k;
    }
}

} // namespace
} // namespace nerivade::test
