// The services over the program's real modules. The routes of finished
// display lines: to the printer, the image capture and the coverage mapper
// link. The workers are not running here, so every post is refused; what
// matters is who frees what (the sanitizer sees a leak or a double free) and
// that a refusal switches the output off. The sonar's identity and the
// navigation offsets that recording and playback read and write.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bathymetry/BathyStatusMailbox.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "nerivade/ModuleServices.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "navigation/NavigationInput.h"
#include "recording/ImageCaptureHandler.h"

namespace nerivade {
namespace {

TEST(ModuleServices, RefusedLinesAreFreedOnceAndSwitchTheCaptureOff)
{
    ApplicationState state;
    ApplicationModules modules;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore display(general, configuration);
    ModuleServices services(state, modules, NetworkLinks::Instance(), general, configuration, display);

    int type = -1, replication = -1;
    EXPECT_FALSE(services.PrintSettings(type, replication));  // no print thread: nothing is printed
    auto first = std::make_unique<DisplayMessage>(16);
    auto second = std::make_unique<DisplayMessage>(16);
    EXPECT_FALSE(services.PostPrint(first, second, false));

    for (int channel : {-1, 1, ImageCaptureHandler::kChannels}) {
        auto a = std::make_unique<DisplayMessage>(16);
        std::unique_ptr<DisplayMessage> b;
        EXPECT_FALSE(services.PostCapture(channel, a, b)) << channel;
        EXPECT_GE(services.CaptureReplication(channel), 1) << channel;
    }
    ImageCaptureHandler& capture = ImageCaptureHandler::Instance();
    {
        auto hold = capture.LockParameters();
        capture.Parameters(1).PrinterOn = 1;
    }
    const auto changes = capture.GetParameters(1).outputChanges;
    services.CaptureOff(1);
    services.CaptureOff(ImageCaptureHandler::kChannels);  // no such channel: ignored
    EXPECT_EQ(capture.GetParameters(1).PrinterOn, 0);
    EXPECT_EQ(capture.GetParameters(1).outputChanges, changes + 1);

    // A coverage record: a short one is dropped, a whole one is freed by the
    // link when no mapper is connected.
    services.PostCoverageRecord(std::vector<std::uint8_t>(10, 0));
    std::vector<std::uint8_t> record(116, 0);
    SonarMessageHeader::Make(1341, 2, 0, 0, 100).Write(record);
    services.PostCoverageRecord(record);
}

// The program's modules around the services, as the module start-up wires them.
struct Wired {
    Wired()
    {
        DisplayServices s;
        s.host = &services;
        s.navigation = &services;
        display.SetServices(s);
        configuration.SetServices(&display.Services());
        services.SetNavigation(&navigation);
        configuration.BuildExpected();  // as the start-all sequence does
    }
    ApplicationState state;
    ApplicationModules modules;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore display{general, configuration};
    ModuleServices services{state, modules, NetworkLinks::Instance(), general, configuration, display};
    NavigationInput navigation{services, nullptr};
};

TEST(ModuleServices, SerialNumberAndPulsesComeFromTheConfigurationInForce)
{
    Wired w;
    EXPECT_EQ(w.services.SerialNumber(), 0);  // no configuration yet
    EXPECT_FALSE(w.services.PulseIdForChannel(4).has_value());

    // The sonar's report: serial number 4711; subsystem 21 with pulse 78.
    std::vector<std::uint8_t> payload(SystemConfiguration::kHeadBytes + SystemConfiguration::kEntryBytes, 0);
    LeWrite32(payload, 0, 2);
    LeWrite32(payload, 12, 1);
    LeWrite32(payload, 20, 4711);
    LeWrite32(payload, SystemConfiguration::kHeadBytes, 21);
    LeWrite16(payload, SystemConfiguration::kHeadBytes + 216, 78);
    SonarMessage* report = SonarMessageCreate(
        SonarMessageHeader::Make(MessageTypeSystemConfiguration, 2, 0, 0, static_cast<std::uint32_t>(payload.size())),
        payload);
    ASSERT_TRUE(w.configuration.SetLive(report));
    SonarMessageFree(report);

    SonarIF& sonar = SonarIF::Instance();
    const SubsystemSettings saved = sonar.GetSettings(2);
    SubsystemSettings high = saved;
    high.SubSystem = 21;
    high.SubsystemChannelOffset = 4;
    sonar.SetSettings(high, 2);
    EXPECT_EQ(w.services.SerialNumber(), 4711);
    // Display channels 4 and 5 belong to subsystem 21; 2 to none in the report.
    EXPECT_EQ(w.services.PulseIdForChannel(4), 78);
    EXPECT_EQ(w.services.PulseIdForChannel(5), 78);
    EXPECT_FALSE(w.services.PulseIdForChannel(2).has_value());
    sonar.SetSettings(saved, 2);

    // The recorder's start record is the live report; while playing, the played one.
    const std::vector<std::uint8_t> live = w.services.SystemConfigurationMessage(false);
    ASSERT_EQ(live.size(), SonarMessageHeader::Size + payload.size());
    EXPECT_EQ(LeRead32(live, SonarMessageHeader::Size + 20), 4711u);
    std::vector<std::uint8_t> played = live;
    LeWrite32(played, SonarMessageHeader::Size + 20, 815);
    w.services.KeepPlaybackConfiguration(played);
    EXPECT_EQ(w.services.SystemConfigurationMessage(true), played);
    w.services.DropPlaybackConfiguration();
    EXPECT_EQ(w.services.SystemConfigurationMessage(true).size(),
              SonarMessageHeader::Size + SystemConfiguration::kHeadBytes);  // the empty record
}

TEST(ModuleServices, PlayedOffsetsAreInForceUnlessTheConfiguredOnesAreKept)
{
    Wired w;
    NavigationInputSettings s = w.navigation.GetSettings();
    s.configuredOffsets = s.offsets = {};
    s.configuredOffsets[OffsetHeading] = s.offsets[OffsetHeading] = 2.5f;
    s.configuredOffsets[OffsetAft] = s.offsets[OffsetAft] = 10.0f;
    w.navigation.SetSettings(s);

    // The start record holds the offsets in force, the coverage records read them.
    const std::uint32_t counter = w.services.NavigationCounter();
    std::array<std::uint8_t, 64> record = w.services.NavigationOffsets();
    EXPECT_EQ(LeReadFloat(record, 4 * OffsetHeading), 2.5f);
    EXPECT_EQ(w.services.GetOffsets().alongOffset, 10.0f);

    std::array<std::uint8_t, 64> recorded{};
    LeWriteFloat(recorded, 4 * OffsetHeading, -7.0f);
    LeWriteFloat(recorded, 4 * OffsetStarboard, 3.0f);
    for (const bool keep : {false, true}) {
        s = w.navigation.GetSettings();
        s.keepConfiguredOffsets = keep ? 1 : 0;
        w.navigation.SetSettings(s);
        w.services.ApplyPlayedOffsets(recorded);
        const NavigationInputSettings after = w.navigation.GetSettings();
        EXPECT_EQ(after.recordedOffsets[OffsetHeading], -7.0f) << keep;
        EXPECT_EQ(w.services.GetOffsets().headingOffset, keep ? 2.5f : -7.0f) << keep;
        EXPECT_EQ(w.services.GetOffsets().acrossOffset, keep ? 0.0f : 3.0f) << keep;
        EXPECT_GT(w.services.NavigationCounter(), counter) << keep;  // a new start record is due
        // Playback over: the configured offsets again.
        w.services.ResetNavigationOffsets();
        EXPECT_EQ(w.services.GetOffsets().headingOffset, 2.5f) << keep;
        EXPECT_EQ(w.services.NavigationOffsets(), record) << keep;
    }
}

TEST(ModuleServices, ProcessorBlocksWaitForTheirWindowsAndTheClientKindIsTheServers)
{
    Wired w;
    BathyStatusMailbox& status = BathyStatusMailbox::ProcessorStatus();
    BathyStatusMailbox& statistics = BathyStatusMailbox::SensorStatistics();
    const std::vector<std::uint8_t> block(24, 5), stats(228, 6);
    // No window open: both are dropped.
    w.services.ProcessorStatus(block);
    w.services.SensorStatistics(stats);
    status.SetOpen(true);
    statistics.SetOpen(true);
    EXPECT_FALSE(status.Take());
    EXPECT_FALSE(statistics.Take());
    w.services.ProcessorStatus(block);
    w.services.SensorStatistics(stats);
    EXPECT_EQ(status.Take(), block);
    EXPECT_EQ(statistics.Take(), stats);
    status.SetOpen(false);
    statistics.SetOpen(false);
    EXPECT_EQ(w.services.TopsideClientKind(), 0);  // no client admitted
}

}  // namespace
}  // namespace nerivade
