#pragma once
// What the status check uses of the program's higher modules: whether a
// playback is running, the free space of the recording disk and the state of
// the navigation input. The program implements it over those modules and
// registers it; without one the navigation and disk checks are skipped.

#include <cstdint>

namespace nerivade {

class StatusHost {
public:
    virtual ~StatusHost() = default;

    // True while a playback is active (recording alone does not count).
    virtual bool PlaybackActive() const { return false; }
    // Free bytes on the recording disk.
    virtual std::uint64_t FreeDiskBytes() const { return 0; }
    // 2 while the primary navigation time stamp is under 10 s old.
    virtual int NavigationState() const { return 0; }
};

} // namespace nerivade
