/*
 * Holds the decisions of a setup wizard apart from its windows: which page a step shows, where a
 * closed page leads, what the closing texts say, and which ports and baud rates a page starts
 * with. The step functions keep no state and work from the step, the page's result and the system
 * type. The port functions share a SetupState: the Open functions repair its values before a page
 * shows them, and the Taken functions test a port against those of the other devices. Two helpers
 * at the end examine and create folders.
 */
#include "setup/SetupSequence.h"

#include "platform/profile/WindowsPath.h"

#include <filesystem>
#include <system_error>

namespace setup {

namespace {

// These types skip the target folder step in both directions, so AfterPage asks this going forward
// from the data folder and going back from navigation.
bool SingleNavigation(int type) { return type == 17 || type == 19; }

// breaks must not be negative, as the cast would turn it into an enormous length. The welcome head
// already holds two line breaks and passes 16, the others pass 18, so the tail follows 18 breaks
// in each text.
std::string Text(const std::string& name, const char* head, int breaks, const char* tail)
{
    return name + head + std::string(static_cast<std::size_t>(breaks), '\n') + tail;
}

}  // namespace

WizardPage PageForStep(int step, int systemType)
{
    switch (step) {
    case kStepDataFolder: return WizardPage::DataFolder;
    case kStepTargetFolder: return WizardPage::TargetFolder;
    case kStepNavigation: return SingleNavigation(systemType) ? WizardPage::SingleNavigation : WizardPage::Navigation;
    case kStepMultiplexer: return WizardPage::Multiplexer;
    case kStepAuxiliary: return WizardPage::Auxiliary;
    default: return WizardPage::None;
    }
}

// The flag in the returned move is true for the welcome, summary, cancelled and failed steps, and
// false for steps that have a page. Type 1 goes forward through data folder, target folder,
// navigation, auxiliary, multiplexer and summary; type 13 leaves out the multiplexer, and type 0
// ends after the target folder.
StepMove AfterPage(int step, int result, bool closedWithOk, int type)
{
    const StepMove cancelled{kStepCancelled, true};
    if (!closedWithOk) return cancelled;
    // Only the folder pages can lead to the failed step; the same result from another page falls
    // through to cancelled.
    if (result == kResultFailed && (step == kStepDataFolder || step == kStepTargetFolder)) return {kStepFailed, true};
    switch (step) {
    case kStepDataFolder:
        if (result == kResultNext) return {SingleNavigation(type) ? kStepNavigation : kStepTargetFolder, false};
        if (result == kResultBack) return {kStepWelcome, true};
        break;
    case kStepTargetFolder:
        if (result == kResultNext) return type == 0 ? StepMove{kStepSummary, true} : StepMove{kStepNavigation, false};
        if (result == kResultBack) return {kStepDataFolder, false};
        break;
    case kStepNavigation:
        if (result == kResultNext) {
            switch (type) {
            case 1: case 10: case 13: case 20: case 22: case 30: case 31: return {kStepAuxiliary, false};
            default: return {kStepSummary, true};
            }
        }
        if (result == kResultBack) {
            if (SingleNavigation(type)) return {kStepDataFolder, false};
            // Matches FrameNextStep, which starts this type at navigation, so no folder page lies
            // behind it.
            if (type == 29) return {kStepWelcome, true};
            return {kStepTargetFolder, false};
        }
        break;
    case kStepAuxiliary:
        if (result == kResultNext) return type == 1 || type == 10 ? StepMove{kStepMultiplexer, false} : StepMove{kStepSummary, true};
        if (result == kResultBack) return {kStepNavigation, false};
        break;
    case kStepMultiplexer:
        if (result == kResultNext) return {kStepSummary, true};
        if (result == kResultBack) return {kStepAuxiliary, false};
        break;
    default:
        break;
    }
    return cancelled;
}

int FrameNextStep(int systemType) { return systemType == 29 ? kStepNavigation : kStepFirstPage; }

std::string WelcomeText(const std::string& name)
{
    return Text(name, " configuration\n\nThis utility will enable you to configure your Nerivade software", 16,
                "Press Next to configure Nerivade");
}

std::string SummaryText(const std::string& name)
{
    return Text(name, " configuration information acquired", 18, "Press Finish to save and complete configuration");
}

std::string CancelledText(const std::string& name)
{
    return Text(name, " configuration Cancelled", 18, "Press Cancel to exit");
}

std::string FailureText(const std::string& name)
{
    return Text(name, " configuration Failure Detected", 18, "Press Cancel to exit");
}

// The fallback is returned unchecked, so callers must pass a listed rate themselves.
int ListedBaud(int baud, int fallback)
{
    switch (baud) {
    case 1200: case 2400: case 4800: case 9600: case 19200: return baud;
    default: return fallback;
    }
}

// Cycles through ports 1 to 9, with 9 followed by 1.
int NextPort(int port) { return port + 1 == 10 ? 1 : port + 1; }

namespace {
bool InRange(int port) { return port >= 1 && port <= 9; }
}  // namespace

// The primary port is settled first because the secondary gives way to it: with both at 9, the
// secondary moves to 1. When the secondary is not shown, its values stay untouched.
void OpenNavigationPage(SetupState& s, bool secondaryShown)
{
    if (!InRange(s.primaryPort)) s.primaryPort = 1;
    s.primaryBaud = ListedBaud(s.primaryBaud, 4800);
    if (!secondaryShown) return;
    if (!InRange(s.secondaryPort) || s.secondaryPort == s.primaryPort) s.secondaryPort = NextPort(s.primaryPort);
    s.secondaryBaud = ListedBaud(s.secondaryBaud, 4800);
}

// Steps past both navigation ports whether or not they are enabled, unlike AuxiliaryPortTaken.
// With the primary on 3 and the secondary on 4, an out-of-range auxiliary port starts at 3 and
// ends at 5.
void OpenAuxiliaryPage(SetupState& s)
{
    int port = InRange(s.auxiliaryPort) ? s.auxiliaryPort : 3;
    // At most nine steps: two navigation ports cannot cover all nine.
    for (int i = 0; i < 9 && (port == s.primaryPort || port == s.secondaryPort); ++i) port = NextPort(port);
    s.auxiliaryPort = port;
    s.auxiliaryBaud = ListedBaud(s.auxiliaryBaud, 9600);
}

// Uses the auxiliary port as it stands, so that one should be settled first. With ports 3, 4 and 5
// in use, the default of 4 moves to 6.
void OpenMultiplexerPage(SetupState& s)
{
    int port = InRange(s.multiplexerPort) ? s.multiplexerPort : 4;
    for (int i = 0; i < 9 && (port == s.auxiliaryPort || port == s.primaryPort || port == s.secondaryPort); ++i)
        port = NextPort(port);
    s.multiplexerPort = port;
}

bool PrimaryPortTaken(const SetupState& s, int port) { return port == s.secondaryPort; }
bool SecondaryPortTaken(const SetupState& s, int port) { return port == s.primaryPort; }

// A disabled device does not block its port, so a port that OpenAuxiliaryPage would step past can
// still be accepted here.
bool AuxiliaryPortTaken(const SetupState& s, int port)
{
    return (s.primaryEnabled && port == s.primaryPort) || (s.secondaryEnabled && port == s.secondaryPort);
}

// The auxiliary port counts as used only while the magnetometer is enabled.
bool MultiplexerPortTaken(const SetupState& s, int port)
{
    return (s.magnetometerEnabled && port == s.auxiliaryPort) || (s.primaryEnabled && port == s.primaryPort) ||
           (s.secondaryEnabled && port == s.secondaryPort);
}

FolderKind ExamineFolder(const std::string& folder)
{
    if (folder.empty()) return FolderKind::Missing;
    std::error_code error;
    const auto status = std::filesystem::status(platform::profile::NativePath(folder), error);
    // Any error in the query counts as missing, so a path that cannot be examined is reported like
    // one that does not exist.
    if (status.type() == std::filesystem::file_type::not_found || error) return FolderKind::Missing;
    return status.type() == std::filesystem::file_type::directory ? FolderKind::Folder : FolderKind::File;
}

bool CreateFolderWithParents(const std::string& folder)
{
    if (folder.empty()) return false;
    std::error_code error;
    const std::string native = platform::profile::NativePath(folder);
    std::filesystem::create_directories(native, error);
    // The answer comes from looking at the path afterwards, because create_directories also
    // returns false for a folder that already exists. An existing folder therefore succeeds, and a
    // file of that name fails.
    return std::filesystem::is_directory(native, error);
}

}  // namespace setup
