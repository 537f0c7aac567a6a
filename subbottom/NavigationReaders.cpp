/*
 * Runs one endless loop per serial navigation input and feeds its lines to the data hub. A loop
 * copies the navigation settings whenever their change count moves, keeps its port in step with
 * them, and wraps what it reads into messages through LineMessage. Its condition goes into a
 * shared array of atomics with one element per input, from which StatusText builds its text
 * without a lock.
 */
#include "subbottom/NavigationReaders.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/app/ApplicationModules.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationComReader.h"
#include "navigation/ScopePulse.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/NavigationSettings.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace subbottom {

using namespace nerivade;

namespace {

// The fields are atomic one by one, not as a group, so a status text can mix values from two loop
// turns.
struct ReaderState {
    std::atomic<int> open{0};
    std::atomic<std::int32_t> bytes{0};
    std::atomic<std::int32_t> overflows{0};
    std::atomic<int> enabled{0};
};
std::array<ReaderState, NavigationReaders::Inputs> states;

// Sleeps the whole pause unless the workers are stopped during it.
void Nap(const std::atomic<int>& running, int ms)
{
    ApplicationModules::PauseWhileRunning(running, ms);
}

void Read(int input, const std::atomic<int>& running, MessageProcessor& hub)
{
    NavigationPort port(NavigationComReaderVariant());
    ReaderState& state = states[static_cast<std::size_t>(input)];
    int changeCount = -1;
    NavigationInputSettings settings;
    ScopePulse scope;
    int scopeEnabled = 0;
    int scopePort = 0;
    std::string line;
    while (running.load() != 0) {
        if (Storage().IsPlaybackActive()) {
            if (port.IsOpen())
                port.Close();
            // Forgetting the count makes the first turn after playback apply the settings again.
            changeCount = -1;
            state.open = 0;
            Nap(running, 500);
            continue;
        }
        const NavigationBlock block = NavigationSettings::Instance().GetBlock();
        if (block.changeCount != changeCount) {
            changeCount = block.changeCount;
            settings = block.inputs[static_cast<std::size_t>(input)];
            scopeEnabled = block.ScopePulseEnable;
            scopePort = block.TSScopeOutPort;
            // A disabled input wants port 0 whatever its Port says. Comparing before setting
            // leaves the port alone when the block changed only for another input.
            const int wanted = settings.Enable ? settings.Port : 0;
            if (wanted != port.Port())
                port.SetPort(wanted);
            if (settings.Baud != port.Baud())
                port.SetBaud(settings.Baud);
        }
        state.enabled = settings.Enable;
        if (!settings.Enable) {
            // Nothing to read until the settings change: the reader sleeps
            // until they do, or the program stops.
            const int seen = changeCount;
            // The wait compares with the count already applied, so a change made since GetBlock
            // still counts as one.
            ApplicationModules::WaitWhileRunning(
                running, [seen] { return NavigationSettings::Instance().GetChangeCount() != seen; });
            continue;
        }
        // The result of Reopen is seen here on the next turn; the pause comes before each try, so
        // a missing port is not hammered.
        if (!port.IsOpen()) {
            state.open = 0;
            Nap(running, 500);
            port.Reopen();
            continue;
        }
        state.open = 1;
        if (port.ReadLine(line)) {
            scope.Pulse(scopeEnabled != 0, scopePort);
            // A nonzero result from Post leaves the message with the reader, which must free it;
            // after 0 it must not be touched.
            if (SonarMessage* m = NavigationReaders::LineMessage(line, input))
                if (hub.Post(m, NavigationReaders::NavigationSource, 0) != 0)
                    SonarMessageFree(m);
        } else {
            // Only an empty read pauses; after a line the loop goes on at once, so waiting lines
            // drain quickly.
            Nap(running, 50);
        }
        state.bytes = port.BytesRead();
        state.overflows = port.Overflows();
    }
    port.Close();
}

} // namespace

SonarMessage* NavigationReaders::LineMessage(const std::string& line, int channel)
{
    if (line.size() > 4096)
        return nullptr;
    // Seconds at 0, milliseconds at 4, four zero bytes at 8, the text from 12 and a closing zero:
    // a line of 70 characters gives 83 bytes.
    std::vector<std::uint8_t> payload(12 + line.size() + 1, 0);
    const TimeValue now = ClockNow();
    LeWriteI32(payload, 0, now.seconds);
    LeWriteI32(payload, 4, now.milliseconds);
    std::copy(line.begin(), line.end(), payload.begin() + 12);
    SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeNmeaText, CommandTypeReply, 100,
                                                    static_cast<std::uint8_t>(channel),
                                                    static_cast<std::uint32_t>(payload.size()));
    h.protocolVersion = 11;
    return SonarMessageCreate(h, payload);
}

void NavigationReaders::Start(ConfigurationFileManager& manager, MessageProcessor& dataHub)
{
    // The index is captured by value because it changes with the loop; the hub is captured by
    // reference and must outlive the threads.
    for (int i = 0; i < Inputs; ++i)
        manager.StartThread([i, &dataHub](const std::atomic<int>& running) { Read(i, running, dataHub); });
}

std::string NavigationReaders::StatusText()
{
    std::string text;
    char item[64];
    for (const ReaderState& s : states) {
        if (!s.enabled.load())
            continue;
        // Playback is tested first because the readers close their ports during it, which would
        // otherwise show as a port that cannot open.
        if (Storage().IsPlaybackActive())
            text += "[Playback Mode] ";
        else if (!s.open.load())
            text += "[Cannot Open Port] ";
        else {
            std::snprintf(item, sizeof item, "[Bytes=%d OF=%d] ", s.bytes.load(), s.overflows.load());
            text += item;
        }
    }
    return text;
}

} // namespace subbottom
