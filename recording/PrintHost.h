#pragma once
// What printing and image capture use of the rest of the program: the system
// type, the port access mode, the water sound speed, the live sonar settings'
// "SonarOn" and the display parameter store (where a failing printer switches
// printing off). The program implements it over those modules; every
// operation has a neutral answer.

namespace nerivade {

class DisplayParameterStore;

class PrintHost {
public:
    virtual ~PrintHost() = default;

    virtual int SystemType() const { return 0; }
    // 1 when the parallel port's registers can be reached directly.
    virtual int PortAccessMode() const;
    virtual float WaterSoundSpeed() const { return 1500.0f; }
    // The live "SonarOn" of sonar subsystem settings slot 0, 1 or 2 is non-zero.
    virtual bool SonarOn(int /*slot*/) const { return false; }
    virtual DisplayParameterStore* DisplayStore() { return nullptr; }

    // A host with the neutral answers, for modules started without one.
    static PrintHost& Neutral();
};

} // namespace nerivade
