/*
 * Default bodies for the host operations that need more than an empty result: reaching the general
 * settings through the store, starting the contact book program, building the two image capture
 * pages and passing targets to the output link.
 */
#include "display/windows/DisplayWindowHost.h"

#include <chrono>
#include <thread>

#include "display/DisplayParameterStore.h"
#include "display/windows/PropPageImageCaptureControlDual.h"
#include "display/windows/PropPageImageCaptureControlSingle.h"
#include "recording/ImageCaptureHandler.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "recording/TargetOutputLink.h"

namespace nerivade {

GeneralSettings& DisplayWindowHost::General() { return Store().General(); }

// Blocks the caller for 600 ms after a start to give the program time to come up; a registered
// window title skips both.
void DisplayWindowHost::EnsureTargetLogger() {
    if (platform::process::WindowTitleRegistry::IsRegistered("Nerivade Contact Book")) return;
    platform::process::StartProgram("contactbook");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

// The dual page serves both channels, so captureChannel matters only for slot 41.
DisplayControlPage* DisplayWindowHost::CreatePage(int slot, int captureChannel, CSubBottomWindow&, CSubBottomData&) {
    if (slot == 41) return new PropPageImageCaptureControlSingle(captureChannel, ImageCaptureHandler::Instance(), Store());
    if (slot == 42) return new PropPageImageCaptureControlDual(ImageCaptureHandler::Instance(), Store());
    return nullptr;
}

int DisplayWindowHost::PostTarget(SonarMessage* message) { return TargetOutputPost(message); }

} // namespace nerivade
