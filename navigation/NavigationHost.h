#pragma once
// What the navigation inputs use of the rest of the program: the system type,
// the live sonar subsystems, the installation's general settings, the event
// mark input, playback state, the time synchronisation and the data hub.
// The application implements it at start-up; tests implement their own.

#include <cstdint>
#include <span>

namespace nerivade {

class NavigationRecord;
struct SonarMessage;

// The general settings the navigation merge reads for every ping.
struct NavigationInstallation {
    std::int32_t markNumber = 0;
    std::int32_t timeSyncSource = 0;
    std::int32_t speedOverride = 0;
    float manualSpeed = 0;
    std::int32_t altitudeOverride = 0;
    float manualBottom = 0;
    std::int32_t depthSource = 2;      // 0 manual, 1 from pressure, other as received
    float manualDepth = 0;
    std::int32_t cableOutSource = 9;   // 0 manual, 1..8 from the data, other none
    float manualCableOut = 0;
    std::int32_t laybackSource = 3;    // 0 manual, 1 cable and depth, 2 catenary, 3 as received
    float catenaryFactor = 1;
    float manualLayback = 0;
};

// The cable counter's line as the installation settings name it.
struct CableCounterConfiguration {
    std::int32_t port = 0;    // COM number; 1..254 valid
    std::int32_t baud = 9600;
    std::int32_t parser = 0;  // line format 0..7
};

class NavigationHost {
public:
    virtual ~NavigationHost() = default;

    virtual int SystemType() const { return 0; }
    // The sonar subsystem number and channel offset of live subsystem index
    // 0..2; false when the index has no subsystem.
    virtual bool GetSubsystem(int /*index*/, int& /*subSystem*/, int& /*channelOffset*/) const { return false; }

    virtual NavigationInstallation Installation() const { return {}; }
    // Stores a new current mark number and announces the change.
    virtual void SetMarkNumber(std::int32_t /*mark*/) {}
    // The live cable values; MarkChanged announces a change of them.
    virtual float CableOut() const { return 0; }
    virtual void SetCableOut(float /*metres*/) {}
    virtual void SetCableSpeed(float /*speed*/) {}
    virtual void MarkChanged() {}

    // The cable counter settings, read at every (re)open of its port.
    virtual CableCounterConfiguration CableCounterSettings() const { return {}; }
    // The COM port of the serial multiplexer's terminal ("PallantPort").
    virtual int PallantPort() const { return 0; }

    // True once when the event-mark input saw an edge since the last call.
    virtual bool TakeEventMark() { return false; }
    // True while a recording is played back: the serial readers stand down.
    virtual bool PlaybackActive() const { return false; }
    // After a time-bearing sentence, when navigation time sets the clock.
    virtual void CheckGpsTime(bool /*fromLocalSerial*/, const NavigationRecord& /*record*/,
                              std::span<const std::uint8_t> /*payload*/) {}

    // Posts a message to the data hub without waiting: true when the hub took
    // it (and owns it), false when it refused (the caller frees it).
    virtual bool PostToDataHub(SonarMessage* /*message*/, int /*source*/) { return false; }
};

}  // namespace nerivade
