// Feeds arbitrary text to the sub-bottom sentence dispatcher (as a line and
// as a type-2002 message of any length), arbitrary bytes to the data header
// stamp and its sensor messages, and arbitrary replies to the sonar
// controller. The first byte chooses the road. The process runs on a test
// clock.

#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "subbottom/NavigationManager.h"
#include "subbottom/SonarController.h"

#include <cstdint>
#include <string_view>
#include <vector>

using namespace nerivade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MessageDiagnosticSetEcho(false);
    // NMEA time may step the clock: the test clock takes it, never the machine's.
    static platform::clock::ScopedTestClock clock;
    if (size < 1)
        return 0;
    static subbottom::NavigationManager navigation;
    static subbottom::SonarController controller{subbottom::SonarController::Ports{
        [](const void*, int, int, int, int, int) { return 0; }, [] { return 1; }, [] { return 1500; }}};
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        navigation.Dispatch(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), 1000);
        break;
    case 1: {
        SonarMessage* m = SonarMessageCreate(
            SonarMessageHeader::Make(MessageTypeNmeaText, 2, 100, 0, static_cast<std::uint32_t>(rest.size())), rest);
        if (m) {
            navigation.ProcessMessage(m, 4, 0);
            SonarMessageFree(m);
        }
        break;
    }
    case 2: {
        // A ping, or one of the sensor messages stamped into the next pings.
        const std::uint16_t types[] = {MessageTypeSonarData, MessageTypeSonarData, 2020, 2040, 2060, 2070};
        const std::uint16_t type = types[(rest.size() > 2 ? rest[2] : 0) % 6];
        SonarMessage* m = SonarMessageCreate(
            SonarMessageHeader::Make(type, rest.empty() ? 0 : rest[0] % 5, 0, rest.size() > 1 ? rest[1] : 0,
                                     static_cast<std::uint32_t>(rest.size())),
            rest);
        if (m) {
            navigation.ProcessMessage(m, 2, 0);
            SonarMessageFree(m);
        }
        break;
    }
    default: {
        if (rest.size() < 2)
            return 0;
        controller.SetSettings(subbottom::SubsystemSettings{});
        const int types[] = {40, 122, 124, 140, 142, 262, 1010};
        controller.OnReply(types[rest[0] % 7], rest[1] % 2, rest.subspan(2));
        (void)controller.GetPulseNames();
        break;
    }
    }
    return 0;
}
