#include "display/windows/DisplayWindowHost.h"

#include <chrono>
#include <thread>

#include "display/DisplayParameterStore.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "recording/TargetOutputLink.h"

namespace nerivade {

GeneralSettings& DisplayWindowHost::General() { return Store().General(); }

void DisplayWindowHost::EnsureTargetLogger() {
    if (platform::process::WindowTitleRegistry::IsRegistered("Nerivade Contact Book")) return;
    platform::process::StartProgram("contactbook");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

int DisplayWindowHost::PostTarget(SonarMessage* message) { return TargetOutputPost(message); }

} // namespace nerivade
