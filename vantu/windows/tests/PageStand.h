#pragma once
// A page of the control sheet shown on the only tab of a sheet of its own.

#include "vantu/windows/tests/PageStandSupport.h"

namespace vantu::test {

using ShownPage = ShownAlone;

} // namespace vantu::test
