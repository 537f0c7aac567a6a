// Any bytes as one sonar message (the first byte chooses among the types that
// display processing reads, the second gives channel and pairing) through the
// display processing of a side-scan set-up with every display path switched on.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/MessageQueue.h"
#include "core/SonarMessageHeader.h"
#include "display/BathyPointFrame.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/VantuDisplaysDataProcessor.h"

namespace {

using namespace nerivade;

// Makes one message from the input and runs it through the display processor. The first byte picks
// a type from this table, where 80 comes up three times in seven, the second holds channel and
// flag bits, and the rest is the payload. One rig with two displays serves all runs, so what the
// processor keeps from one message can affect the next; each run drains the lines and frames it
// produced.
constexpr std::uint16_t kTypes[] = {80, 80, 80, 182, 3000, 3001, 3002};

struct FuzzHost : DisplayHost {
    int SystemType() const override { return 1; }
    // Index 1 is subsystem 20, the one in the message header. Its offset 2 plus the header's
    // channel 0 or 1 gives 2 or 3, the channels the displays are set to.
    bool GetLiveSubsystem(int index, LiveSubsystem& out) const override {
        out = LiveSubsystem{};
        out.present = true;
        out.SubSystem = index == 1 ? 20 : 0;
        out.ChannelOffset = index == 1 ? 2 : 0;
        return true;
    }
    bool Verified() const override { return true; }
    void SleepMs(int) override {}
};

struct Rig {
    // The order matters: the host goes into the services before the store takes them, the
    // configuration then points at the store's copy, and displays are added before their
    // parameters are locked.
    Rig() {
        services.host = &host;
        general.SetHost(&host);
        general.Flags |= 2;  // no settings file: the defaults
        general.CoverageMapping = 1;
        store.SetServices(services);
        configuration.SetServices(&store.Services());
        configuration.BuildExpected();
        store.Start(nullptr);
        store.AddDisplay();
        store.AddDisplay();
        DisplayProcessingParameters& p = store.LockChannelParameters(0);
        p.Channel = 2;
        p.Channel2 = 3;
        p.PairingMode = 1;
        p.TrackEnable = 1;
        p.TrackRange = 5.0f;
        p.TrackThreshold = 30.0f;
        p.AutoNormalizeOn = 1;
        p.AutoTvgOn = 1;
        p.DirectPathEnable = 1;
        p.DirectPathn = 3.0f;
        p.DirectPathTraces = 4;
        p.HeaveSource = 1;
        p.HeaveTimeConst = 5;
        store.MarkChannelChanged(p);
        store.UnlockChannelParameters(0);
        // The second display takes channel 2 unpaired and with another heave source, so the same
        // message can go down both the paired and the single path.
        DisplayProcessingParameters& q = store.LockChannelParameters(1);
        q.Channel = 2;
        q.PairingMode = 0;
        q.TrackEnable = 1;
        q.TrackRange = 5.0f;
        q.HeaveSource = 2;
        store.MarkChannelChanged(q);
        store.UnlockChannelParameters(1);
        BathyDisplayParameters& b = store.LockBathyDisplayParameters();
        b.InterferometryOpen = 1;
        b.InterferometryArea = {0, 0, 300, 200};
        b.UncertaintyMode = 1;
        b.UncertaintyArea = {0, 0, 300, 200};
        store.UnlockBathyDisplayParameters();
    }
    // The queue holds plain pointers, so each line is deleted here, while its entry can still be
    // read, and only then popped.
    void Drain() {
        while (MessageQueueEntry* e = MessageQueuePeek(store.LineQueue())) {
            delete static_cast<DisplayMessage*>(e->data);
            MessageQueuePop(store.LineQueue(), 0);
        }
        store.DropBathyFrames();
    }
    FuzzHost host;
    DisplayServices services;
    GeneralSettings general;
    SystemConfiguration configuration;
    // Declared after the settings and configuration it refers to, so it is built after them and
    // destroyed before them.
    DisplayParameterStore store{general, configuration};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    // Both control bytes are needed; a shorter input would make size - 2 wrap round.
    if (size < 2) return 0;
    const std::uint16_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const std::span<const std::uint8_t> payload(data + 2, size - 2);
    auto header = SonarMessageHeader::Make(type, 0, 20, data[1] & 1, static_cast<std::uint32_t>(payload.size()));
    SonarMessage* message = SonarMessageCreate(header, payload);
    if (message == nullptr) return 0;
    // The header's count may claim more than the block holds.
    if (data[1] & 0x80) {
        // Done after the block was created, so only the count grows: the top bit makes data[1] at
        // least 128, and a 10-byte payload then claims 138 bytes or more.
        header.payloadBytes += data[1];
        SonarMessageSetHeader(message, header);
    }
    rig.store.Processor()->OnMessage(message, (data[1] & 0x40) ? 5 : 2, 0);
    SonarMessageFree(message);
    rig.Drain();
    return 0;
}
