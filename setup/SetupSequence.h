#pragma once
// The wizard's sequence and the rules of its pages, as plain functions: the
// frame's 100 ms timer and the page dialogs only apply them.

#include "setup/SetupState.h"

#include <string>

namespace setup {

enum class WizardPage { None, DataFolder, TargetFolder, Navigation, SingleNavigation, Auxiliary, Multiplexer };

// Steps of the wizard.
enum : int {
    kStepStart = 0,
    kStepWelcome = 1,
    kStepFirstPage = 2,
    kStepDataFolder = 3,
    kStepTargetFolder = 4,
    kStepNavigation = 5,
    kStepMultiplexer = 8,
    kStepAuxiliary = 10,
    kStepSummary = 11,
    kStepCancelled = -1,
    kStepFailed = -2,
};

// Page results.
enum : int { kResultNone = 0, kResultNext = 1, kResultBack = 2, kResultCancelled = -1, kResultFailed = -2 };

// The page a step opens for the system type (None for the frame's texts).
WizardPage PageForStep(int step, int systemType);

struct StepMove {
    int step;
    bool shown;  // the frame is shown again
    bool operator==(const StepMove&) const = default;
};

// After a page of `step` closed: with Cancel (closedWithOk false) the
// cancelled text; with OK by its result. A page that closed without one of
// its results shows the frame with the cancelled text rather than leave the
// frame hidden with nothing open.
StepMove AfterPage(int step, int pageResult, bool closedWithOk, int systemType);

// The frame's Next at a step other than the summary.
int FrameNextStep(int systemType);

// The frame's texts.
std::string WelcomeText(const std::string& displayName);
std::string SummaryText(const std::string& displayName);
std::string CancelledText(const std::string& displayName);
std::string FailureText(const std::string& displayName);

// Page rules.
// The baud lists hold 1200, 2400, 4800, 9600 and 19200; any other value
// becomes `fallback`.
int ListedBaud(int baud, int fallback);
// A port kept to 1..9 by wrapping 10 to 1.
int NextPort(int port);
// The navigation page's opening: primary outside 1..9 becomes 1; secondary
// outside 1..9 or equal to the primary becomes the primary + 1 (10 -> 1);
// bauds outside the lists become 4800.
void OpenNavigationPage(SetupState& state, bool secondaryShown);
// The auxiliary page's proposal: the port when 1..9 else 3, stepped past the
// navigation ports; the baud outside the list becomes 9600.
void OpenAuxiliaryPage(SetupState& state);
// The multiplexer page's proposal: the port when 1..9 else 4, stepped past
// the auxiliary and navigation ports.
void OpenMultiplexerPage(SetupState& state);
// Whether a port choice is refused as assigned already.
bool PrimaryPortTaken(const SetupState& state, int port);
bool SecondaryPortTaken(const SetupState& state, int port);
bool AuxiliaryPortTaken(const SetupState& state, int port);
bool MultiplexerPortTaken(const SetupState& state, int port);

// Creates the folder (a Windows-style or native name) with every missing
// parent; true when it exists as a folder afterwards. An empty name fails.
bool CreateFolderWithParents(const std::string& folder);
enum class FolderKind { Folder, File, Missing };
FolderKind ExamineFolder(const std::string& folder);

}  // namespace setup
