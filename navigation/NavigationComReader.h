#pragma once
// The navigation COM port reader of Vantu's acquisition core, as the
// sub-bottom program and Vantu configure it: 1200 ... 57600 baud (any other
// rate becomes 4800), COM 1 ... 99, and read time-outs chosen by the rate.

#include "navigation/NavigationPort.h"

namespace nerivade {

NavigationPort::Variant NavigationComReaderVariant();

} // namespace nerivade
