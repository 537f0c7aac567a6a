#pragma once
// A recording named on the command line: a parameter ending in "qdx" (case
// counts) goes into the playback settings (folder and file split at the
// last separator, '/' or '\') and the Disk page plays it as its PLAY button
// does. Any other parameter, or no Disk page, starts nothing.

#include <string>

namespace nerivade {

class DisplayControlPage;
class StorageSettingsStore;

// True when a playback was started.
bool PlayCommandLineRecording(const std::string& parameter, StorageSettingsStore& storage, DisplayControlPage* disk);

}  // namespace nerivade
