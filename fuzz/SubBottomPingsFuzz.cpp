// Whole pings through the sub-bottom program's display processing: two
// display channels, the second pairing channels 2 and 3, tracking, filters
// and heave as the first input byte chooses; every header value (start
// depth, sample interval, format) as the fuzzer made it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "fuzz/WholePing.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/SubBottomDisplayProcessor.h"

namespace {

using namespace subbottom;

struct Rig {
    Rig()
    {
        store.AddChannel();
        store.AddChannel();
    }
    void Configure(std::uint8_t switches)
    {
        if (switches == last) return;
        last = switches;
        for (int c = 0; c < 2; ++c) {
            store.Modify(c, [c, switches](DisplayProcessingParameters& r) {
                r.Channel = c == 0 ? 0 : 2;
                r.PairFlag = c;
                r.Gain = 6;
                r.TVG = (switches & 1) ? 40 : 0;
                r.TVGLimit = 30;
                r.TVGStart = (switches & 2) ? 6000 : 0;
                r.TrackRange = 2000;
                r.TrackThreshold = 30;
                r.DCFilter = (switches & 4) ? 15 : 0;
                r.MedianFilter = (switches & 8) ? 5 : 0;
                r.HeaveSource = (switches >> 4) & 3;
                return true;
            });
        }
    }
    DisplayParameterStore store;
    SubBottomDisplayProcessor processor{store};
    int last = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size < 1) return 0;
    rig.Configure(data[0]);
    const fuzzping::Ping ping = fuzzping::MakePing(std::span<const std::uint8_t>(data + 1, size - 1), 65536);
    nerivade::SonarMessage* message = nerivade::SonarMessageCreate(
        nerivade::SonarMessageHeader::Make(nerivade::MessageTypeSonarData, 0, 20, 0, 0), ping.Payload());
    if (message != nullptr) {
        rig.processor.OnMessage(message, nerivade::MessageSourceDataLink, 0);
        nerivade::SonarMessageFree(message);
    }
    while (rig.store.TakeDisplayRecord() != nullptr) {
    }
    return 0;
}
