// Plays arbitrary bytes as a Vantu playback file: each input is written to a
// file and played to its end on the test clock. The hub is not started, so
// every played message is refused and freed; nothing may crash or leak.

#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "platform/clock/Clock.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/StorageDataProcessor.h"
#include "vantu/StorageSettings.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nerivade::MessageDiagnosticSetEcho(false);
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz-vantu-playback-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "played.qdx";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    platform::clock::ScopedTestClock clock;
    vantu::MessageLog log;
    vantu::StorageSettingsStore store;
    nerivade::MessageProcessor hub;
    vantu::StorageDataProcessor::Options options;
    options.log = &log;
    options.bathyFile = (dir / "Bathy.dat").string();
    vantu::StorageDataProcessor player(store, hub, options);
    vantu::StorageSettings s;
    s.PlaybackDir = dir.string();
    s.PlaybackFile = "played.qdx";
    s.PlaybackRate = 400;
    s.Flags = size > 0 ? data[0] & 1 : 0;
    s.MarkFileStart = 1;
    s.PlaybackRangeType = size > 1 ? data[1] % 4 : 0;
    s.PlaybackRange1 = 1000;
    s.Mode = vantu::StorageSettings::Playback;
    store.SetSettings(s);
    player.OnMessage(nullptr, -1, 0);
    for (int i = 0; i < 200 && store.GetFileStatus().State == vantu::RecordFileStatus::PlayingBack; ++i) {
        clock.AdvanceMs(1000);
        player.OnMessage(nullptr, -1, 0);
    }
    return 0;
}
