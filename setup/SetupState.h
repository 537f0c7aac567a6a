#pragma once
// What the set-up wizard knows and changes: read from the settings files
// before its pages run, changed by the pages, written back on Finish. Ports
// are COM port numbers 1..9; 0 or -1 mean none.

#include <string>

namespace setup {

struct SetupState {
    int currentStep = 0;     // the step the sequencer acts on next
    int lastHandledStep = 0; // the step it last acted on
    int pageResult = 0;      // 0 nothing, 1 Next, 2 Back, -1 cancelled, -2 failure

    int systemType = 0;
    std::string displayName;
    std::string defaultsFile;
    std::string lastUsedFile;

    std::string dataFolder;
    int primaryBaud = 4800;
    int primaryPort = 1;
    int primaryEnabled = 1;
    int secondaryBaud = 4800;
    int secondaryPort = 2;
    int secondaryEnabled = 0;
    int navigationTimeStamps = 1;
    int timeSync = 1;
    std::string targetFolder;
    int auxiliaryBaud = 9600;
    int auxiliaryPort = 3;
    int magnetometerEnabled = 0;
    int pressureSensor = 0;
    int multiplexerPort = 4;
    int multiplexerEnabled = 0;
};

}  // namespace setup
