#pragma once
// The range limits of the installed system type: what a typed or stepped
// range of a side-scan subsystem may be. The transmit pages, their spin
// controls and the main window's range boxes all bring a range into limits
// through these two functions.

namespace nerivade {

// The range (metres) brought into the limits of `systemType`. Channel index 0
// is the low-frequency channel, 1 the high-frequency channel; any other index
// has limits of its own on the two-frequency types. A value that is not a
// number gives the lower limit (on types without limits it is returned as is).
float SonarRangeClamp(float range, int channelIndex, int systemType);

// The largest of 25, 50, 75, 100, 125, 150, 200, 250, 300, 350 not above the
// range; 25 for anything below 50 (and for a value that is not a number).
float SnapRangeToStep(float range);

}  // namespace nerivade
