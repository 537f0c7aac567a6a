/*
 * Fills the gaps in a set of page hooks with the program's own services, and words the state and
 * queue texts. Hooks a caller has already set are left alone, so single ones can be replaced.
 */
#include "subbottom/windows/StoragePageHooks.h"

#include "core/acquisition/NetworkLinks.h"
#include "platform/clock/Clock.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/windows/SetupPageServices.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

namespace subbottom {

StoragePageHooks WithStorageDefaults(StoragePageHooks h, const SetupPageServices& s)
{
    if (!h.store)
        h.store = &StorageSettingsStore::Instance();
    if (!h.storage)
        h.storage = &Storage();
    if (!h.hubQueue) {
        // The lambda holds the bare pointer, so the links must outlive the hooks. A null pointer
        // counts as an empty queue.
        vantu::NetworkLinks* links = s.links;
        h.hubQueue = [links] { return links ? links->DataHub().GetQueueCount() : 0; };
    }
    if (!h.displayQueue) {
        DisplayParameterStore* displays = s.displays;
        h.displayQueue = [displays] { return displays ? static_cast<int>(displays->GetQueueCount()) : 0; };
    }
    if (!h.tick)
        h.tick = [] { return platform::clock::TickCount(); };
    if (!h.wait)
        h.wait = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return h;
}

const char* StorageStateText(int state)
{
    static const char* const names[] = {"RECORD", "PLAYBACK", "END OF FILE", "ERROR", "IDLE_R", "IDLE_PB", "PAUSE"};
    // A state outside 0 to 6 gives the question marks instead of reading past the table.
    return state >= 0 && state < static_cast<int>(std::size(names)) ? names[state] : "??????";
}

std::string StorageQueueLine(const StoragePageHooks& h)
{
    char line[64];
    // The fixed text and two ints of up to 11 characters each fit in 64 bytes. An empty hook shows
    // 0.
    std::snprintf(line, sizeof line, "Queues : Sonar %d Display %d", h.hubQueue ? h.hubQueue() : 0,
                  h.displayQueue ? h.displayQueue() : 0);
    return line;
}

} // namespace subbottom
