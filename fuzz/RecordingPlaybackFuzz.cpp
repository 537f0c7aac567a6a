// Plays arbitrary bytes as a recording (QDX, or SEG-Y when built so): the
// reader must skip or refuse what it cannot use and never read past a buffer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageDataServices.h"
#include "recording/StoragePlayback.h"

#ifndef PLAYBACK_FILE_NAME
#define PLAYBACK_FILE_NAME "fuzz.qdx"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nerivade;
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("recording-fuzz-" + std::to_string(std::hash<std::string>{}(
                                                                               PLAYBACK_FILE_NAME)));
    std::filesystem::create_directories(p);
    return p;
  }();
  {
    std::ofstream out(folder / PLAYBACK_FILE_NAME, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  StorageDataServices services;
  MessageProcessor hub;  // not started: played messages are refused and freed
  StorageSettingsStore store;
  StorageDataProcessor processor(store, &hub, services);
  StorageSettings s;
  s.PlaybackDir = folder.string();
  s.PlaybackFile = PLAYBACK_FILE_NAME;
  s.PlaybackSpeed = 1000;
  s.PlaybackMode = kPlay;
  s.MarkFileStart = 1;
  store.SetSettings(s);
  processor.OnMessage(nullptr, MessageSourceIdle, 0);
  // Every step consumes input or gives up, so the input's size bounds the loop.
  for (std::size_t i = 0; i < size + 8 && processor.Playback().IsOpen(); ++i) processor.Playback().Step();
  return 0;
}
