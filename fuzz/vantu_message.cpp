// Feeds arbitrary bytes to Vantu's sonar link handler (as the socket layer
// drives it), to Vantu's normalisation of a message to its full form, and the
// full form to the display pipeline (routing, summing and every display chain).

#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "vantu/DisplayParameterStore.h"
#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/acquisition/SonarMessageNormalize.h"
#include "core/acquisition/SonarSocketMessageHandler.h"
#include "vantu/VantuDisplaysDataProcessor.h"

#include <algorithm>
#include <cstring>

using namespace nerivade;

namespace {

// Displays of every kind: plain, dual, filtered and tracked with heave and
// TVG, and a summed channel. Without a queue each finished line is dropped.
vantu::VantuDisplaysDataProcessor& Pipeline()
{
    static vantu::DisplayParameterStore store;
    static vantu::VantuDisplaysDataProcessor* pipeline = [] {
        for (int i = 0; i < 4; ++i) {
            store.AddDisplay();
            vantu::DisplayProcessingParameters& r = store.LockChannelParameters(i);
            r.Channel = i == 3 ? 50 : i;
            r.DualChannel = i == 1 ? 1 : 0;
            if (i == 2) {
                r.DCFilter = 5;
                r.MedianFilter = 3;
                r.TrackEnabled = 1;
                r.TrackRange = 10;
                r.TrackThreshold = 10;
                r.TVG = 2000;
                r.HeaveSource = 1;
                r.HeaveTimeConst = 3;
                r.DirectPathEnable = 1;
                r.DirectPath0 = 1;
                r.DirectPathn = 20;
                r.DirectPathTraces = 2;
                r.RCTimeConst = 2;
                r.NormaliseRequests = 1;
            }
            r.MarkChanged();
            store.UnlockChannelParameters(i);
        }
        vantu::DisplayPipelineSources sources;
        sources.General = [] {
            vantu::GeneralSettingsFields g;
            g.SummedChannel0 = 0x3;
            g.SoundSpeedSource = 1;
            return g;
        };
        sources.FindSubsystem = [](int subsystem, int* offset) {
            *offset = 0;
            return subsystem == 20 ? 0 : -1;
        };
        return new vantu::VantuDisplaysDataProcessor(store, sources);
    }();
    return *pipeline;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MessageDiagnosticSetEcho(false);
    std::span<const std::uint8_t> input(data, size);

    // Framing: the handler has no hub, so each whole message is dropped.
    SonarSocketMessageHandler::Link link;
    vantu::SonarSocketMessageHandler handler(link, &vantu::LinkStatisticsSlot(0), 13);
    handler.OnLinkUp(0);
    std::span<const std::uint8_t> rest = input;
    while (rest.size() >= SonarMessageHeader::Size) {
        const std::int64_t payload = handler.GetPayloadSize(rest.first(SonarMessageHeader::Size), 0);
        if (payload < 0)
            break;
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

    // The input as one message of any type, with its outside payload count
    // kept when it is not larger than the block.
    SonarMessageHeader header;
    if (header.Read(input)) {
        auto payload = input.subspan(SonarMessageHeader::Size);
        if (payload.size() > 1 << 16)
            payload = payload.first(1 << 16);
        if (SonarMessage* m = SonarMessageCreate(header, payload)) {
            auto h = SonarMessageGetHeader(m);
            h.payloadBytes = std::min<std::uint32_t>(header.payloadBytes, static_cast<std::uint32_t>(payload.size()));
            SonarMessageSetHeader(m, h);
            bool malformed = false;
            SonarMessage* full = vantu::SonarMessageNormalize(m, &malformed);
            if (!malformed)
                Pipeline().OnMessage(full ? full : m, MessageSourceDataLink, 0);
            SonarMessageFree(full);
            (void)vantu::MessageProcessor::FilterPasses(h.payloadBytes, h.commandType, h.messageType);
            SonarMessageFree(m);
        }
    }
    return 0;
}
