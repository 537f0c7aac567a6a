#pragma once
// The three serial navigation inputs: each reader thread opens its COM port
// while its input is enabled (retrying every 500 ms while it cannot; the
// reader of a disabled input sleeps until the settings change), turns
// every line into a type-2002 message (subsystem 100, channel = input, the
// reception time first) and posts it to the data hub with source 4. Readers
// pulse the scope output for every line when it is on, keep their ports
// closed during playback and end within one loop turn of
// the program's running counter becoming 0; the configuration-file manager
// joins them.

#include <atomic>
#include <cstdint>
#include <string>

namespace nerivade {
class MessageProcessor;
struct SonarMessage;
} // namespace nerivade

namespace subbottom {

class ConfigurationFileManager;

class NavigationReaders {
public:
    static constexpr int Inputs = 3;
    static constexpr int NavigationSource = 4;

    // Starts the three readers on the manager's threads.
    static void Start(ConfigurationFileManager& manager, nerivade::MessageProcessor& dataHub);
    // The message of one line of input `channel` (null for a line too long).
    static nerivade::SonarMessage* LineMessage(const std::string& line, int channel);
    // "[Bytes=%d OF=%d] " and the like, per enabled input.
    static std::string StatusText();
};

} // namespace subbottom
