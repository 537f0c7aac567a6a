// Loading and saving the live sonar settings from the current settings file,
// and the rules of the system types.

#include "core/tests/SonarTestSupport.h"

namespace nerivade::test {
namespace {

// The rig's file is empty, so the values below are defaults. Some depend on the slot: slots 0, 1
// and 2 get subsystems 0, 20 and 21, and slots 1 and 2 get channel offsets 2 and 4.
TEST(SonarSettings, MissingSectionsLoadTheDefaults)
{
    SonarRig rig(7); // a type without overrides
    rig.sonar.LoadSettings();
    const SubsystemSettings s = rig.sonar.GetSettings(1);
    EXPECT_EQ(s.SubSystem, 20);
    EXPECT_EQ(s.PingRate, 100.0f);
    EXPECT_EQ(s.RangeOrRate, 1);
    EXPECT_EQ(s.Transducers, 2);
    EXPECT_EQ(s.InputChannels, 2);
    EXPECT_EQ(s.SubsystemChannelOffset, 2);
    EXPECT_EQ(s.CouplingMode, 21);
    EXPECT_EQ(s.InternalCouplingDecimator, 1);
    EXPECT_EQ(s.EnableControl, 1);
    EXPECT_EQ(s.SonarOn, 0);
    EXPECT_EQ(s.RemoteBaseName, "D:\\data\\");
    EXPECT_EQ(s.ADCGain[11], 32.0f);
    EXPECT_EQ(s.Enable[5], 1);
    EXPECT_EQ(s.PulseClassLimitB, 1);
    EXPECT_EQ(s.PulseReselect, 1);
    EXPECT_EQ(rig.sonar.GetSettings(0).SubSystem, 0);
    EXPECT_EQ(rig.sonar.GetSettings(0).Transducers, 1);
    EXPECT_EQ(rig.sonar.GetSettings(0).CouplingMode, 0);
    EXPECT_EQ(rig.sonar.GetSettings(0).ExternalCouplingDelay, -1); // slot 1 only
    EXPECT_EQ(rig.sonar.GetSettings(2).SubSystem, 21);
    EXPECT_EQ(rig.sonar.GetSettings(2).SubsystemChannelOffset, 4);
    EXPECT_EQ(rig.sonar.GetNumSonars(), 3);
    EXPECT_EQ(rig.sonar.GetSerialSensorSettings(), SonarSerialSettings{});
    EXPECT_EQ(rig.sonar.GetResponderSettings().TriggerRate, 1.0f);
    // A slot beyond the three is the last.
    EXPECT_EQ(rig.sonar.GetSettings(7), rig.sonar.GetSettings(2));
    EXPECT_EQ(rig.sonar.GetSettingsChangeCount(), 5); // serial, responder, three slots
}

TEST(SonarSettings, CouplingValuesAreKeptInRange)
{
    // Expected values are those of slot 1. A mode that is not accepted is replaced: 5 becomes 21,
    // and 257 is kept for type 7 but not for type 28. Types 41 and 44 get 20 and 21 though the
    // file asks for the other. The numbers are clamped instead: an internal decimator of 0 becomes
    // 1, an external one of 5000 becomes 1000, and delays of -3 and 9000 become 0 and 4000.
    struct Case {
        int systemType;
        const char* text;
        int mode, internal, external, delay;
    } cases[] = {
        {7, "CouplingMode=5\n", 21, 1, 1, 0},
        {7, "CouplingMode=257\n", 257, 1, 1, 0},
        {28, "CouplingMode=257\n", 21, 1, 1, 0},
        {41, "CouplingMode=21\n", 20, 1, 1, 0}, // bathymetric side 1
        {44, "CouplingMode=20\n", 21, 1, 1, 0}, // bathymetric side 2
        {7, "InternalCouplingDecimator=0\nExternalCouplingDecimator=5000\nExternalCouplingDelay=-3\n", 21, 1, 1000, 0},
        {7, "InternalCouplingDecimator=7\nExternalCouplingDelay=9000\n", 21, 7, 1, 4000},
    };
    for (const Case& c : cases) {
        // The same text goes to slot 0 as well, to show that its coupling mode stays 0 even when
        // the file asks for another.
        SonarRig rig(c.systemType, std::string("[SBSonar1]\n") + c.text + "[SBSonar0]\n" + c.text);
        rig.sonar.LoadSettings();
        const SubsystemSettings s = rig.sonar.GetSettings(1);
        EXPECT_EQ(s.CouplingMode, c.mode) << c.text;
        EXPECT_EQ(s.InternalCouplingDecimator, c.internal) << c.text;
        EXPECT_EQ(s.ExternalCouplingDecimator, c.external) << c.text;
        EXPECT_EQ(s.ExternalCouplingDelay, c.delay) << c.text;
        EXPECT_EQ(rig.sonar.GetSettings(0).CouplingMode, 0) << c.text;
    }
}

TEST(SonarSettings, RetardationIsStoredAsItsInverse)
{
    // The file holds the inverse of the factor in use: 0.5 loads as 1 / 0.5 = 2 and 0.25 as 4. A
    // stored 2 would give 0.5 and a stored 0.1 would give 10; both are rejected and the factor
    // stays 1.
    struct Case {
        const char* stored;
        float loaded;
        const char* saved; // null: not saved here (a save rewrites the file key by key)
    } cases[] = {
        {"0.5", 2.0f, "FurtherRetardation=0.500000"},
        {"0.25", 4.0f, nullptr},
        {"2", 1.0f, "FurtherRetardation=1.000000"}, // out of range: the factor stays 1
        {"0.1", 1.0f, nullptr},
    };
    for (const Case& c : cases) {
        SonarRig rig(7, std::string("[SBSonar1]\nFurtherRetardation=") + c.stored + "\n");
        rig.sonar.LoadSettings();
        EXPECT_EQ(rig.sonar.GetSettings(1).RetardationFactor, c.loaded) << c.stored;
        if (c.saved) {
            rig.sonar.SaveSettings();
            EXPECT_NE(rig.Text().find(c.saved), std::string::npos) << c.stored;
        }
    }
    // A factor below 1 is not saved at all.
    SonarRig rig(7);
    rig.sonar.LoadSettings();
    SubsystemSettings s = rig.sonar.GetSettings(2);
    s.RetardationFactor = 0.5f;
    rig.sonar.SetSettings(s, 2);
    rig.sonar.SaveSettings();
    const std::string text = rig.Text();
    // The search starts at the slot 2 section, since the sections before it may hold the key with
    // a valid factor.
    const auto slot2 = text.find("[SBSonar2]");
    ASSERT_NE(slot2, std::string::npos);
    EXPECT_EQ(text.find("FurtherRetardation", slot2), std::string::npos);
}

TEST(SonarSettings, SaveAndLoadKeepTheRecords)
{
    SonarRig rig(7);
    rig.sonar.LoadSettings();
    SubsystemSettings s = rig.sonar.GetSettings(1);
    s.SonarOn = 1;
    s.PingRate = 37.5f;
    s.Pulse = "LFM 4ms";
    s.couplingDecimator = 4;
    s.ADCGain[7] = 12.25f;
    s.AnalogGain[11] = 3;
    // A long string, to show that file names are not cut short on the way to the file and back.
    s.RemoteFileName = std::string(150, 'r');
    rig.sonar.SetSettings(s, 1);
    // Nine is more than the three slots, and the file must end up with NumSonars=3.
    rig.sonar.SetNumSonars(9);
    ResponderSettings r = rig.sonar.GetResponderSettings();
    r.TriggerMode = 2;
    rig.sonar.SetResponderSettings(r);
    rig.sonar.SaveSettings();

    const std::string text = rig.Text();
    EXPECT_NE(text.find("SonarOn=1"), std::string::npos); // written, never read back
    EXPECT_NE(text.find("CouplingDecimator=4"), std::string::npos);
    EXPECT_NE(text.find("NumSonars=3"), std::string::npos);

    // A second, fresh object reads the values back, so nothing can pass by way of the first one's
    // memory. It finds the same file because the rig is still alive and keeps it set as the
    // profile.
    SonarIF again;
    TestHost host;
    host.systemType = 7;
    again.SetHost(&host);
    again.LoadSettings();
    const SubsystemSettings t = again.GetSettings(1);
    EXPECT_EQ(t.SonarOn, 0);
    EXPECT_EQ(t.PingRate, 37.5f);
    EXPECT_EQ(t.Pulse, "LFM 4ms");
    EXPECT_EQ(t.couplingDecimator, 4);
    EXPECT_EQ(t.ADCGain[7], 12.25f);
    EXPECT_EQ(t.AnalogGain[11], 3);
    EXPECT_EQ(t.RemoteFileName, std::string(150, 'r'));
    EXPECT_EQ(again.GetResponderSettings().TriggerMode, 2);
}

TEST(SonarSettings, OnlyLoadedSlotsAreSaved)
{
    SonarRig rig(7);
    // SetSettings without a LoadSettings before it does not make a slot one that is saved, so a
    // save cannot replace stored sections with values that never came from the file.
    rig.sonar.SetSettings(SubsystemSettings{}, 1);
    rig.sonar.SaveSettings();
    EXPECT_EQ(rig.Text().find("[SBSonar"), std::string::npos);
    EXPECT_NE(rig.Text().find("[SonarSerial]"), std::string::npos);
}

TEST(SonarSettings, SystemTypeOverrides)
{
    struct Slot {
        int installed, enableControl, pulseMode, agc0;
        float pulsePower0;
    };
    // Each row holds slots 0, 1 and 2 of one system type. In the row for 20, slot 0 keeps the
    // file's AGC 5 and power 50, while slots 1 and 2 are installed with control enabled, AGC 1 and
    // power 100; PulseMode is forced to 0 in all three.
    struct Case {
        int systemType;
        Slot slots[3];
    } cases[] = {
        // The file says EnableControl=0, PulseMode=1, AGC=5, PulsePower=50 everywhere.
        {0, {{0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}}},
        {1, {{0, 0, 1, 5, 50}, {1, 0, 1, 1, 100}, {0, 0, 1, 5, 50}}},
        {27, {{0, 0, 0, 5, 50}, {1, 0, 0, 1, 100}, {0, 0, 0, 5, 50}}},
        {16, {{0, 0, 0, 5, 50}, {1, 0, 0, 5, 100}, {0, 0, 0, 5, 50}}},
        {20, {{0, 0, 0, 5, 50}, {1, 1, 0, 1, 100}, {1, 1, 0, 1, 100}}},
        {34, {{0, 0, 0, 5, 50}, {1, 1, 0, 0, 100}, {1, 1, 0, 1, 100}}},
        {52, {{0, 0, 0, 5, 50}, {1, 1, 0, 1, 100}, {1, 1, 0, 1, 100}}},
        {17, {{1, 1, 1, 0, 100}, {0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}}},
        {48, {{1, 1, 1, 5, 100}, {0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}}},
        {29, {{1, 0, 1, 5, 50}, {1, 0, 1, 5, 50}, {1, 0, 1, 5, 50}}},
        {7, {{0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}, {0, 0, 1, 5, 50}}},
    };
    // These values differ from what the overrides write, so an override that is not applied shows
    // up. Array elements numbered 0 come from a section of their own, such as [SBSonar1_0].
    std::string text;
    for (int slot = 0; slot < 3; ++slot) {
        text += "[SBSonar" + std::to_string(slot) + "]\nEnableControl=0\nPulseMode=1\nDataType=3\nmanualPulseOverride=1\n";
        text += "[SBSonar" + std::to_string(slot) + "_0]\nAGC=5\nPulsePower=50\n";
    }
    for (const Case& c : cases) {
        SonarRig rig(c.systemType, text);
        rig.sonar.LoadSettings();
        for (int slot = 0; slot < 3; ++slot) {
            const SubsystemSettings s = rig.sonar.GetSettings(slot);
            const Slot& e = c.slots[slot];
            const std::string where = "type " + std::to_string(c.systemType) + " slot " + std::to_string(slot);
            EXPECT_EQ(s.Installed, e.installed) << where;
            EXPECT_EQ(s.EnableControl, e.enableControl) << where;
            EXPECT_EQ(s.PulseMode, e.pulseMode) << where;
            EXPECT_EQ(s.AGC[0], e.agc0) << where;
            EXPECT_EQ(s.PulsePower[0], e.pulsePower0) << where;
            // The file's DataType of 3 becomes 0 in installed slots. Types 17 and 48 are left out
            // of this check.
            if (s.Installed && !(c.systemType == 17 || c.systemType == 48)) {
                EXPECT_EQ(s.DataType, 0) << where;
            }
        }
    }
    // The first sub-bottom types fix the acquisition of slot 0.
    SonarRig rig(19, text);
    rig.sonar.LoadSettings();
    const SubsystemSettings s = rig.sonar.GetSettings(0);
    EXPECT_EQ(s.PingRate, 6.0f);
    EXPECT_EQ(s.RangeOrRate, 0);
    EXPECT_EQ(s.ADCDepth, 100.0f);
    EXPECT_EQ(s.DataType, 1);
    EXPECT_EQ(rig.sonar.GetSettings(1).manualPulseOverride, 1);
    SonarRig bathy(45, text);
    bathy.sonar.LoadSettings();
    // Type 45 clears the file's manualPulseOverride=1 in slot 2 but leaves it in slot 0.
    EXPECT_EQ(bathy.sonar.GetSettings(2).manualPulseOverride, 0);
    EXPECT_EQ(bathy.sonar.GetSettings(0).manualPulseOverride, 1);
}

} // namespace
} // namespace nerivade::test
