#include "vantu/extensions/SedClassProc.h"

#include "vantu/extensions/SedClassIF.h"

namespace vantu {

SedClassProc::SedClassProc(SedClassIF& extension) : extension_(extension), traces_(Traces) {}

SedClassProc::~SedClassProc() = default;

void SedClassProc::OnMessage(nerivade::SonarMessage*, int, int) {}

} // namespace vantu
