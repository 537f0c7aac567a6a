/*
 * Exercises a BathyParameterStore through its public calls: loading, bounding and saving settings,
 * then taking changes from client blocks, sonar messages and array files. Each test first points
 * the settings functions at a temporary profile, then builds a store and calls LoadSettings before
 * checking results. The profile path and the SonarIF instance are shared by the whole process, so
 * a test has to put the path back when it ends. Change counters are compared with an earlier
 * reading rather than with fixed numbers.
 */
#include "bathymetry/BathyParameterStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "platform/testing/TestFolder.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;

// Owns a temporary folder with one settings file and keeps the settings functions pointed at it
// for the object's lifetime. Declare it before the store, so that the file outlives the store that
// reads and writes it.
class Profile {
public:
    explicit Profile(const std::string& text)
    {
        dir_ = platform::testing::MakeUniqueFolder("bathy-store");
        path_ = (dir_ / "settings.ini").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the settings functions are told of it.
        std::ofstream(path_) << text;
        SettingsSetProfileFile(path_);
    }
    ~Profile()
    {
        // The path is moved away first, so the settings functions do not point into a folder that
        // is being deleted.
        SettingsSetProfileFile("./Defaults.ini");
        fs::remove_all(dir_);
    }
    // Reads the file afresh on each call, so call it after SaveSettings to see what was written.
    std::string Text() const
    {
        std::ifstream in(path_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path Dir() const { return dir_; }

private:
    fs::path dir_;
    std::string path_;
};

// Reads the shared SonarIF instance rather than the store, so the check covers what reached the
// sonar side. Values there outlive a single test.
std::int32_t SentBlanking() { return SonarIF::Instance().GetSettings(1).DirectPath; }

TEST(BathyParameterStore, MissingSectionGivesTheDefaults)
{
    Profile profile("");
    BathyParameterStore store;
    store.SetSystemType(41);
    store.LoadSettings();
    const BathyParameters p = store.GetParameters();
    EXPECT_EQ(p.Block.Processing, 1);
    EXPECT_EQ(p.Block.ProcessingFlags, 46);
    // The expected range is the diagonal of 50 and 75, about 90.14, times 1.2, giving about
    // 108.17.
    EXPECT_NEAR(p.Block.MaxSlantRange, std::sqrt(50.0 * 50.0 + 75.0 * 75.0) * 1.2, 1e-3);
    EXPECT_EQ(p.Block.PortArrayElements, 10);
    EXPECT_EQ(p.Block.AmplitudeThreshold, 320);
    EXPECT_EQ(p.Block.AltitudeDataSource, 3);
    EXPECT_EQ(p.TVGType, 1);
    EXPECT_EQ(p.TVGMax, 60);
    EXPECT_EQ(p.OutputFilters, 31);
    EXPECT_EQ(p.AuxSensors.Get(0), 1);
    EXPECT_EQ(p.AuxSensors.Get(22), 256);
    EXPECT_TRUE(store.LocalProcessor());
    EXPECT_TRUE(store.Loaded());
    EXPECT_EQ(SentBlanking(), -666);
}

TEST(BathyParameterStore, LoadedValuesOutsideTheirRanges)
{
    struct Case { const char* text; int systemType; int flags; int amplitude; int elements; int tvgType; int tvgMax; int source; };
    // Rows pair a profile with the values expected after loading. The fallback can depend on the
    // system type: 12 elements become 8 for types 27 and 33, while type 41 without an entry gives
    // 10. The threshold is scaled by 32, so 7 loads as 224, and the refused 1001 ends at 320,
    // which is 10 * 32.
    const Case cases[] = {
        {"ProcessingFlags=0\nAmplitudeThreshold=1001\nPortArrayElements=12\n", 27, 2, 320, 8, 1, 60, 3},
        {"ProcessingFlags=64\nAmplitudeThreshold=7\nPortArrayElements=9\n", 41, 46, 224, 9, 1, 60, 3},
        {"ProcessingFlags=1\nPortArrayElements=12\nTVGType=3\nTVGMax=200\nAltitudeDataSource=1\n", 33, 3, 320, 8, 3, 200, 1},
        {"TVGType=7\nTVGMax=0\nAltitudeDataSource=2\n", 41, 46, 320, 10, 1, 60, 3},
    };
    for (const Case& c : cases) {
        // A new profile and store for each row keep one row's values from leaking into the next.
        Profile profile(std::string("[Bathymetric]\n") + c.text);
        BathyParameterStore store;
        store.SetSystemType(c.systemType);
        store.LoadSettings();
        const BathyParameters p = store.GetParameters();
        EXPECT_EQ(p.Block.ProcessingFlags, c.flags) << c.text;
        EXPECT_EQ(p.Block.AmplitudeThreshold, c.amplitude) << c.text;
        EXPECT_EQ(p.Block.PortArrayElements, c.elements) << c.text;
        EXPECT_EQ(p.TVGType, c.tvgType) << c.text;
        EXPECT_EQ(p.TVGMax, c.tvgMax) << c.text;
        EXPECT_EQ(p.Block.AltitudeDataSource, c.source) << c.text;
    }
}

TEST(BathyParameterStore, SaveWritesTheStoredThresholdAndTheEngineeringChoices)
{
    Profile profile("[Bathymetric]\nAmplitudeThreshold=1001\nMaxSwath=600\nMaxAltitude=500\n");
    BathyParameterStore store;
    store.LoadSettings();
    // The altitude of 500 times the 1.2 margin is already 600, so the result has to stop at the
    // limit of 500.
    EXPECT_FLOAT_EQ(store.ProcessingBlock().MaxSlantRange, 500.0f);  // the clamp
    BathyParameters p = store.GetParameters();
    p.TVGType = 3;
    p.TVGMax = 90;
    store.SetParameters(p);
    store.SaveSettings();
    const std::string text = profile.Text();
    // The file holds the unscaled threshold: the refused 1001 was replaced by 320 in memory, and
    // 320 / 32 is written as 10.
    EXPECT_NE(text.find("AmplitudeThreshold=10\n"), std::string::npos);
    EXPECT_NE(text.find("TVGType=3\n"), std::string::npos);
    EXPECT_EQ(text.find("UncertaintyScaler"), std::string::npos);
    // A second store has only the file to go by, so matching values prove the round trip and not
    // just the first store's memory.
    BathyParameterStore again;
    again.LoadSettings();
    EXPECT_EQ(again.GetParameters().TVGType, 3);
    EXPECT_EQ(again.GetParameters().TVGMax, 90);
}

// Builds a client block from float slots. Slot n starts at byte 4 * n, so slot 5 lands at byte 20;
// slots not listed stay zero.
std::array<std::uint8_t, 128> Floats(std::initializer_list<std::pair<int, float>> values)
{
    std::array<std::uint8_t, 128> b{};
    for (const auto& [index, v] : values) {
        LeWriteFloat(b, 4 * static_cast<std::size_t>(index), v);
    }
    return b;
}

TEST(BathyParameterStore, ExternalLimitsFromTheClientBlocks)
{
    Profile profile("");
    BathyParameterStore store;
    store.LoadSettings();
    store.ApplyExternalLimits3030();  // no block yet: nothing
    EXPECT_FLOAT_EQ(store.ProcessingBlock().MinAltitude, -5.0f);
    struct Case { std::array<std::uint8_t, 128> block; bool b3030; float minAlt; float maxAlt; float swath; };
    // The rows run in order on one store, so each starts from the limits the previous one left. In
    // the first, 40 less the 8 in slot 7 gives a minimum of 32, and twice 100 gives a swath of
    // 200. The 3032 block has that 8 in slot 5 instead. Swaths that would pass 600, such as twice
    // 400, end at 600.
    const Case cases[] = {
        {Floats({{0, 40}, {1, 400}, {2, 100}, {3, 20}, {6, 5}, {7, 8}}), true, 32, 350, 200},
        {Floats({{0, 40}, {1, 10}, {2, 10}, {3, 400}, {6, 5}, {7, 101}}), true, -10, 10, 600},
        {Floats({{0, 40}, {1, 400}, {2, 5}, {4, 5}, {5, 8}}), false, 32, 400, 10},
        {Floats({{0, 200}, {1, -3}, {2, 700}, {4, 150}}), false, 0, 0, 600},
    };
    for (const Case& c : cases) {
        const std::uint32_t before = store.ParametersChangeCount();
        if (c.b3030) {
            store.SetClientBlock3030(c.block);
            store.ApplyExternalLimits3030();
        } else {
            store.SetClientBlock3032(c.block);
            store.ApplyExternalLimits3032();
        }
        // Only a rise is required, because both the set and the apply call run between the two
        // readings.
        EXPECT_GT(store.ParametersChangeCount(), before);
        const BathyParameters p = store.GetParameters();
        EXPECT_FLOAT_EQ(p.Block.MinAltitude, c.minAlt);
        EXPECT_FLOAT_EQ(p.Block.MaxAltitude, c.maxAlt);
        EXPECT_FLOAT_EQ(p.MaxSwath, c.swath);
    }
    // Negative entries in slots 4 and 5 come back from the stored block as their magnitudes, read
    // at bytes 16 and 20.
    store.SetClientBlock3030(Floats({{4, -3}, {5, -4}}));
    store.ApplyExternalLimits3030();
    EXPECT_FLOAT_EQ(LeReadFloat(store.GetParameters().ClientBlock3030, 16), 3.0f);
    EXPECT_FLOAT_EQ(LeReadFloat(store.GetParameters().ClientBlock3030, 20), 4.0f);
}

// Puts a 16-byte header in front of the payload. The header carries the payload size without
// itself, so 136 payload bytes make a message of 152.
std::vector<std::uint8_t> Message(std::uint16_t type, int subsystem, int channel, std::vector<std::uint8_t> payload)
{
    std::vector<std::uint8_t> m(16 + payload.size());
    SonarMessageHeader::Make(type, 2, static_cast<std::uint8_t>(subsystem), static_cast<std::uint8_t>(channel),
                             static_cast<std::uint32_t>(payload.size())).Write(m);
    std::copy(payload.begin(), payload.end(), m.begin() + 16);
    return m;
}

TEST(BathyParameterStore, ArrayMessagesFromTheSonar)
{
    Profile profile("");
    BathyParameterStore store;
    store.LoadSettings();
    ArrayInformationPayload1009 a;
    // Each pair is port, then starboard, and mixes good values with bad ones, to show that a bad
    // field is dropped alone while the rest of the message is still taken.
    a.ArrayElements = {12, 9};
    a.InstallationAngle = {45.0f, 95.0f};
    a.ElementSpacing = {0.002f, 0.5f};
    a.MountingDirection = {1, 2};
    const auto payload = a.Write();
    EXPECT_TRUE(store.AcceptArrayInformation(Message(1009, 20, 0, {payload.begin(), payload.end()})));
    BathyProcessingBlock b = store.ProcessingBlock();
    EXPECT_EQ(b.PortArrayElements, 10);  // 12 is outside 8..10: kept
    EXPECT_EQ(b.StbdArrayElements, 9);
    EXPECT_FLOAT_EQ(b.PortInstallAngle, 45.0f);
    EXPECT_FLOAT_EQ(b.StbdInstallAngle, 30.0f);
    EXPECT_FLOAT_EQ(b.PortElementSpacing, 0.002f);
    EXPECT_FLOAT_EQ(b.StbdElementSpacing, 0.00315f);
    EXPECT_EQ(b.PortMountingDirection, 1);
    // The stored information keeps the sonar's own 12, although the processing block refused it.
    EXPECT_EQ(store.ArrayInformation()[0], 12);

    std::vector<std::uint8_t> cal(136, 0);
    LeWriteFloat(cal, 32, 455.0f);
    LeWriteFloat(cal, 36, 0.5f);  // outside the spacing range: not taken
    const std::uint32_t side1 = store.CalibrationChangeCount(1);
    // Channel 1 selects side 1, whose counter moves by one even though the spacing in the same
    // message is refused.
    EXPECT_TRUE(store.AcceptArrayCalibration(Message(1011, 21, 1, cal)));
    EXPECT_EQ(store.CalibrationChangeCount(1), side1 + 1);
    EXPECT_FLOAT_EQ(store.GetParameters().ArrayFrequency, 455.0f);
    EXPECT_FLOAT_EQ(store.ProcessingBlock().StbdElementSpacing, 0.00315f);
    EXPECT_EQ(store.ArrayCalibration(1).size(), 152u);
    EXPECT_FALSE(store.AcceptArrayCalibration(Message(1011, 40, 0, cal)));  // store holds 21
    // Sides here are 0 and 1; another index yields the largest signed 32-bit number instead of a
    // real count.
    EXPECT_EQ(store.CalibrationChangeCount(7), 2147483647u);

    BathyParameters p = store.GetParameters();
    p.ArrayInfoOverride = 1;
    store.SetParameters(p);
    // Read after SetParameters, which may itself raise the count, so that a later difference could
    // come only from the refused messages.
    const std::uint32_t count = store.ParametersChangeCount();
    LeWriteFloat(cal, 36, 0.001f);
    EXPECT_FALSE(store.AcceptArrayCalibration(Message(1011, 21, 0, cal)));
    EXPECT_FALSE(store.AcceptArrayInformation(Message(1009, 21, 0, {payload.begin(), payload.end()})));
    EXPECT_EQ(store.ParametersChangeCount(), count);
}

TEST(BathyParameterStore, ArrayFilesStandOnlyWhenTheyHoldInformation)
{
    Profile profile("");
    BathyParameterStore store;
    store.LoadSettings();
    // A folder that does not exist makes the load return 0 rather than fail.
    store.SetArrayDir((profile.Dir() / "none").string());
    EXPECT_EQ(store.LoadArrayFiles(1), 0);
    const fs::path data = fs::path(BATHYMETRY_TEST_DATA);
    store.SetArrayDir(data.string());
    const std::uint32_t count = store.CalibrationChangeCount(0);
    EXPECT_EQ(store.LoadArrayFiles(1), 1);
    EXPECT_EQ(store.CalibrationChangeCount(0), count + 1);
    EXPECT_FALSE(store.ArrayCalibration(0).empty());
    EXPECT_TRUE(store.ArrayCalibration(1).empty());
    EXPECT_EQ(store.ProcessingBlock().StbdArrayElements, 10);
    // A load that returns 0 also empties the calibration the previous load had left for side 0.
    EXPECT_EQ(store.LoadArrayFiles(0), 0);
    EXPECT_TRUE(store.ArrayCalibration(0).empty());
}

} // namespace
} // namespace nerivade
