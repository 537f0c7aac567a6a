#include "nerivade/windows/NerivadeDisplayHost.h"

#include "core/SonarIF.h"
#include "mainframe/CMainFrame.h"
#include "navigation/NmeaOutput.h"

namespace nerivade {

NerivadeDisplayHost::NerivadeDisplayHost(ApplicationState& state, DisplayParameterStore& store, CMainFrame& frame,
                                         const bool& specialDisplay)
    : state_(state), store_(store), frame_(frame), specialDisplay_(specialDisplay)
{
}

int NerivadeDisplayHost::SpecialDisplay() const { return specialDisplay_ ? 1 : 0; }

void NerivadeDisplayHost::SonarUpdate()
{
    // Once the frame has run its shut-down sequence the sonar is no longer told anything.
    if (!frame_.ShutDown())
        SonarIF::Instance().Update();
}

void NerivadeDisplayHost::PeriodicUpdate()
{
    if (!frame_.ShutDown() && frame_.HasWindow())
        frame_.PeriodicUpdate();
}

void NerivadeDisplayHost::SendDepth(float metres) { NmeaOutputSendDpt(metres); }
void NerivadeDisplayHost::SendDepth2(float metres) { NmeaOutputSendDcu(metres); }
void NerivadeDisplayHost::SendAltitude(double metres) { NmeaOutputSendDbt(static_cast<float>(metres)); }
void NerivadeDisplayHost::SendHeading(double degrees) { NmeaOutputSendHdg(static_cast<float>(degrees)); }

int NerivadeDisplayHost::PulseTableVersion(int subsystem) const
{
    return SonarIF::Instance().GetPulseTableVersion(subsystem);
}

}  // namespace nerivade
