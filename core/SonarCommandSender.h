#pragma once
// Turns the stored sonar settings into commands. Each send compares the live
// records of the controller with copies of what was last sent and sends one
// command per changed field; a reconnect of the command link, or a change of
// a slot's structure (transducers, input channels, subsystem number, control
// switch), sends everything. It also couples the triggers of the two
// side-scan subsystems, chooses the transmit pulse when asked to, and sends
// the acquisition window once the sonar has reported its ADC rate.
//
// One send at a time: Update and the window send after an ADC rate reply are
// serialised by the sender's lock, since each compares with the last sent
// copies and then overwrites them.

#include "core/ResponderSettings.h"
#include "core/SonarSerialSettings.h"
#include "core/SubsystemSettings.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace nerivade {

class SonarController;

class SonarCommandSender {
public:
    explicit SonarCommandSender(SonarController& controller);

    // Sends what changed for the slots below numSonars, the serial and
    // responder blocks, then the trigger coupling.
    void Update(int numSonars);

    // Reply 142 of a slot: stores the ADC rate and sends the window when due.
    void TakeAdcRate(int slot, int rate);
    // Reply 1010: the next Update behaves as after a reconnect.
    void ForgetLinkCounter();

    // The sample count of a distance (m) at an ADC rate in thousandths of
    // samples per second and a sound speed in m/s.
    static std::int32_t SampleCount(double adcRate, double soundSpeed, double metres);

private:
    void SendSubsystem(int slot, bool force);
    void ChoosePulse(int slot, SubsystemSettings& s) const;
    void SendSerialAndResponder(bool force);
    void SendWindow(int slot);
    void ApplyCouplingRules();

    SonarController& c_;
    std::mutex sendLock_;
    std::array<SubsystemSettings, 3> lastSent_;
    SonarSerialSettings lastSerial_;
    ResponderSettings lastResponder_;
    int lastLinkCounter_ = 0;
    bool couplingPending_ = false;
    int changeCountSent_ = -1;
    std::array<bool, 3> windowPending_{};
    std::array<float, 3> windowRange_{};
};

} // namespace nerivade
