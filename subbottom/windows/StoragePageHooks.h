#pragma once
// What the "Record" and "Playback" pages reach besides the sheet's
// services: the storage settings store, the storage manager's file status,
// the queue depths, and the tick count and the wait of an automatic
// restart (the program's own when left empty).

#include <cstdint>
#include <functional>
#include <string>

namespace subbottom {

class StorageSettingsStore;
class StorageState;
struct SetupPageServices;

struct StoragePageHooks {
    StorageSettingsStore* store = nullptr;
    StorageState* storage = nullptr;
    std::function<int()> hubQueue;
    std::function<int()> displayQueue;
    std::function<std::uint32_t()> tick;
    std::function<void(std::uint32_t ms)> wait;
};

StoragePageHooks WithStorageDefaults(StoragePageHooks hooks, const SetupPageServices& services);

// The record and playback states as both pages name them.
const char* StorageStateText(int state);
// "Queues : Sonar %d Display %d".
std::string StorageQueueLine(const StoragePageHooks& hooks);

} // namespace subbottom
