// Feeds arbitrary bytes to every parser of sonar messages: the framing
// handler (as the socket layer drives it), the header readers, the
// normalisation to the full form and the sample decoder.

#include "core/CompactMessage.h"
#include "core/LinkStatistics.h"
#include "core/MessageDiagnostics.h"
#include "core/SampleCodec.h"
#include "core/SideScanDataHeader.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarSocketMessageHandler.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace nerivade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MessageDiagnosticSetEcho(false);
    std::span<const std::uint8_t> input(data, size);

    // Framing: the handler has no hub, so each whole message is dropped.
    SonarSocketMessageHandler::Link link;
    SonarSocketMessageHandler handler(link);
    handler.OnLinkUp(0);
    std::span<const std::uint8_t> rest = input;
    while (rest.size() >= SonarMessageHeader::Size) {
        const std::int64_t payload = handler.GetPayloadSize(rest.first(SonarMessageHeader::Size), 0);
        bool error = false;
        auto block = handler.GetReceiveBuffer(SonarMessageHeader::Size + payload, error, 0);
        if (error || block.empty())
            break;
        const std::size_t n = std::min(block.size(), rest.size());
        std::memcpy(block.data(), rest.data(), n);
        handler.OnMessageReceived(0);
        rest = rest.subspan(n);
        while (!handler.GetNextMessage(0).empty())
            handler.OnMessageSent(0);
    }

    // Normalisation of the input taken as one message of any type.
    SonarMessageHeader header;
    if (header.Read(input)) {
        auto payload = input.subspan(SonarMessageHeader::Size);
        if (payload.size() > 1 << 16)
            payload = payload.first(1 << 16);
        SonarMessage* m = SonarMessageCreate(header, payload);
        if (m) {
            // Keep the outside payload count when it is not larger than the block.
            auto h = SonarMessageGetHeader(m);
            h.payloadBytes = std::min<std::uint32_t>(header.payloadBytes, static_cast<std::uint32_t>(payload.size()));
            SonarMessageSetHeader(m, h);
            bool malformed = false;
            SonarMessage* full = SonarMessageNormalize(m, &malformed);
            SonarMessageFree(full);
            SonarMessageFree(m);
        }
        SonarDataHeader d;
        d.Read(payload);
        SideScanDataHeader s;
        s.Read(payload);
        CompactDataHeader c;
        c.Read(payload);
    }

    // The decoder with a count and code from the input.
    if (size >= 3) {
        const std::uint32_t count = static_cast<std::uint32_t>(data[0]) * 7 + data[1];
        const std::uint8_t code = data[2] % 14;
        std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(count));
        SampleCodecDecompress(out, input.subspan(3), count, code);
    }
    return 0;
}
