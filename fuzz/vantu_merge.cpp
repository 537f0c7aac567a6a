// Hands the navigation merge a message of arbitrary type and payload (a
// sensor block, a navigation line, a ping), then a whole ping to stamp.

#include "core/MessageDiagnostics.h"
#include "core/SonarMessageHeader.h"
#include "vantu/SegyDataProcessor.h"

#include <vector>

// Runs one navigation merge over two messages in turn, so that whatever the first leaves in the
// merge is in place when the second, a fixed ping, goes through. The first two input bytes choose
// the first message's type and source and the settings, and the rest is its payload. No result is
// checked here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nerivade::MessageDiagnosticSetEcho(false);
    if (size < 2)
        return 0;
    static const std::uint16_t Types[] = {2002, 2020, 2040, 2060, 2070, 80, 82, 2090};
    // The remainder keeps the index inside the table: a first byte of 13 gives 13 % 8 = 5, type
    // 80.
    const std::uint16_t type = Types[data[0] % (sizeof Types / sizeof Types[0])];
    const int source = data[1] % 8;
    vantu::NavigationSettings settings;
    settings.TSEnable = data[1] >> 7;
    settings.TimeSource = (data[1] >> 3) & 3;
    // Bit 7 counts here as well as in TSEnable: 0xE0 gives 7 % 3 = 1.
    settings.LatLonSource = (data[1] >> 5) % 3;
    vantu::SegyDataProcessor::Options options;
    options.general = [flags = data[0]] {
        vantu::GeneralSettingsFields g;
        g.GPSFlags = flags & 0x11;
        g.HeaveSensorSource = (flags >> 2) & 1;
        g.NMEAantennaeR = 500;
        g.NMEAantennaeO = -300;
        g.PressureGain = 1;
        return g;
    };
    options.clockSetAllowed = [] { return false; };
    options.channelBase = [](int subsystem) { return std::optional<int>(subsystem % 70); };
    vantu::SegyDataProcessor merge([settings] { return settings; }, options);

    // An input of exactly two bytes makes this range empty.
    const std::vector<std::uint8_t> payload(data + 2, data + size);
    nerivade::SonarMessage* m =
        nerivade::SonarMessageCreate(nerivade::SonarMessageHeader::Make(type, 0, data[1], data[0], 0), payload);
    if (m) {
        merge.ProcessMessage(m, source, 0);
        nerivade::SonarMessageFree(m);
    }
    std::vector<std::uint8_t> ping(240 + 16, 0);
    // Low byte first: 0x40 then 0x9C reads as 0x9C40.
    ping[116] = 0x40;
    ping[117] = 0x9C; // 40000 ns
    nerivade::SonarMessage* p =
        nerivade::SonarMessageCreate(nerivade::SonarMessageHeader::Make(80, 0, 20, data[0], 0), ping);
    if (p) {
        merge.ProcessMessage(p, 2, 0);
        nerivade::SonarMessageFree(p);
    }
    return 0;
}
