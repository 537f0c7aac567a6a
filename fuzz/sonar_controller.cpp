// Feeds arbitrary messages to the sonar controller as command-link replies
// (pulse tables, configuration lists, status blocks, rates, diagnostics) and
// to the status processing as sonar data, then reads back what they kept.
// The first input byte picks the message type from the ones handled; the
// rest is a message whose header may announce more than it carries.

#include "core/InstalledArraySelection.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarCommandLink.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "core/StatusSettingsStore.h"

#include <algorithm>
#include <cstring>

using namespace nerivade;

namespace {

struct ConnectedLink : SonarCommandLink {
    int GetConnectionCounter() const override { return 1; }
    int SendCommand(const void*, int, int, int, int, int) override { return 0; }
    int PostToDataHub(SonarMessage* message, int) override
    {
        SonarMessageFree(message);
        return 0;
    }
};

constexpr std::uint16_t kTypes[] = {40, 122, 124, 132, 140, 142, 182, 200, 1003, 1009, 1010, 1011, 1205, 2042, 80};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MessageDiagnosticSetEcho(false);
    if (size < 1 + SonarMessageHeader::Size)
        return 0;
    static ConnectedLink link;
    static SonarIF sonar;
    static StatusSettingsStore status(&sonar);
    static bool ready = [] {
        sonar.SetLink(&link);
        for (int slot = 0; slot < 3; ++slot) {
            SubsystemSettings s;
            s.SubSystem = slot == 0 ? 0 : 19 + slot;
            s.EnableControl = 1;
            s.Installed = 1;
            s.InputChannels = 2;
            sonar.SetSettings(s, slot);
        }
        status.Processor().SetAlarmSink({});
        return true;
    }();
    (void)ready;

    SonarMessage* m = SonarMessageAllocate(size - 1);
    if (!m)
        return 0;
    std::memcpy(SonarMessageBytes(m).data(), data + 1, size - 1);
    SonarMessageHeader h = SonarMessageGetHeader(m);
    h.messageType = kTypes[data[0] % std::size(kTypes)];
    h.commandType = h.messageType == 80 ? 0 : 2;
    SonarMessageSetHeader(m, h);

    sonar.Controller().OnMessage(m, 1, 0);
    status.GetChannelStatus();
    status.Processor().OnMessage(m, 2, 0);
    SonarMessageFree(m);

    for (int slot = 0; slot < 3; ++slot)
        if (auto table = sonar.GetPulseTable(slot))
            for (std::size_t i = 0; i < table->EntryCount(); ++i)
                (void)PulseTable::Name(table->Entry(i));
    InstalledArraySelection selection(sonar);
    selection.Refresh();
    sonar.Update();
    return 0;
}
