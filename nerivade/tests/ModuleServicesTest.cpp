// The routes of finished display lines: to the printer, the image capture and
// the coverage mapper link. The workers are not running here, so every post is
// refused; what matters is who frees what (the sanitizer sees a leak or a
// double free) and that a refusal switches the output off.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/NetworkLinks.h"
#include "core/SonarMessageHeader.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "nerivade/ModuleServices.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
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

}  // namespace
}  // namespace nerivade
