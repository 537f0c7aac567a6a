// Whole pings through Vantu's display processing: ten displays, the first
// four showing channels 0 to 3 with tracking, filters, direct path and heave
// switched on as the first input byte chooses; every header value (start
// depth, sample interval, format) as the fuzzer made it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "display/waterfall/SonarDataCache.h"
#include "fuzz/WholePing.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/VantuDisplaysDataProcessor.h"

namespace {

using namespace vantu;

struct Rig {
    Rig()
    {
        store.Start();
        for (int i = 0; i < 4; ++i) store.AddDisplay();
        sources.General = [] { return GeneralSettingsFields{}; };
        sources.SetWaterSoundSpeed = [](int) {};
        sources.FindSubsystem = [](int subsystem, int* offset) {
            *offset = 0;
            return subsystem == 20 ? 0 : subsystem == 21 ? 1 : -1;
        };
        sources.Print = [](const SonarDataCacheElement&) {};
        sources.IsPlayback = [] { return false; };
        processor = std::make_unique<VantuDisplaysDataProcessor>(store, sources);
    }
    void Configure(std::uint8_t switches)
    {
        if (switches == last) return;
        last = switches;
        for (int d = 0; d < 4; ++d) {
            DisplayProcessingParameters& r = store.LockChannelParameters(d);
            r.TrackEnabled = switches & 1;
            r.MedianFilter = (switches & 2) ? 5 : 0;
            r.DCFilter = (switches & 4) ? 15 : 0;
            r.DirectPathEnable = (switches >> 3) & 1;
            r.DirectPathTraces = 4;
            r.HeaveTimeConst = (switches & 16) ? 5 : 0;
            r.TVG = (switches & 32) ? 40 : 0;
            r.SetZoom((switches & 64) ? 0.25 : 2.0);
            r.MarkChanged();
            store.UnlockChannelParameters(d);
        }
    }
    void Drain()
    {
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(store.GetQueue())) {
            delete static_cast<SonarDataCacheElement*>(e->data);
            nerivade::MessageQueuePop(store.GetQueue(), 0);
        }
    }
    DisplayParameterStore store;
    DisplayPipelineSources sources;
    std::unique_ptr<VantuDisplaysDataProcessor> processor;
    int last = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size < 2) return 0;
    rig.Configure(data[0]);
    const std::uint8_t route = data[1];
    const fuzzping::Ping ping = fuzzping::MakePing(std::span<const std::uint8_t>(data + 2, size - 2));
    // Channel byte and subsystem from the second byte; command type 5 (quality
    // control) now and then.
    nerivade::SonarMessage* message = nerivade::SonarMessageCreate(
        nerivade::SonarMessageHeader::Make(nerivade::MessageTypeSonarData, (route & 0x80) ? 5 : 0,
                                           (route & 0x40) ? 21 : 20, route & 3, 0),
        ping.Payload());
    if (message != nullptr) {
        rig.processor->OnMessage(message, nerivade::MessageSourceDataLink, 0);
        nerivade::SonarMessageFree(message);
    }
    rig.Drain();
    return 0;
}
