#pragma once
// Vantu's normalisation of a message between the hub's first and second
// pass: compact messages (84, 85) are expanded, and a side-scan message (82)
// with samples becomes a sonar data message (80) with a 240-byte data header
// filled from the side-scan header's fields. The payload is checked to hold
// the samples its header counts before anything is read or allocated.

#include "core/SonarMessageHeader.h"

namespace vantu {

// A new block in place of the given one (the caller frees the given one), or
// null when the given one stays. `malformed` is set (with a diagnostic) when
// the message cannot be brought to its full form; the hub then skips it.
nerivade::SonarMessage* SonarMessageNormalize(nerivade::SonarMessage* message, bool* malformed);

} // namespace vantu
