/*
 * Puts the recording's folder and file into the playback settings before it triggers play on the
 * Disk page, so that playback finds the new file.
 */
#include "nerivade/windows/CommandLinePlayback.h"

#include "display/windows/DisplayControlPage.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

bool PlayCommandLineRecording(const std::string& parameter, StorageSettingsStore& storage, DisplayControlPage* disk)
{
    const std::size_t n = parameter.size();
    if (disk == nullptr || n < 3 || parameter.compare(n - 3, 3, "qdx") != 0)
        return false;
    storage.Change([&](StorageSettings& s) {
        const std::size_t at = parameter.find_last_of("/\\");
        if (at == std::string::npos) {
            s.PlaybackFile = parameter;
        } else {
            // For "/a.qdx" the separator is at 0, and the folder becomes "/" rather than an empty
            // name.
            s.PlaybackDir = at == 0 ? parameter.substr(0, 1) : parameter.substr(0, at);
            s.PlaybackFile = parameter.substr(at + 1);
        }
        s.PlaybackList[0] = s.PlaybackFile;
    });
    disk->OnPlay();
    return true;
}

}  // namespace nerivade
