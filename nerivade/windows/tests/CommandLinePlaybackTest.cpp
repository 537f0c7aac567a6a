// A recording named on the command line reaches the playback settings and
// the Disk page's PLAY.

#include <gtest/gtest.h>

#include <string>

#include "display/windows/DisplayControlPage.h"
#include "nerivade/windows/CommandLinePlayback.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {
namespace {

// Stands in for the Disk page and counts PLAY calls, so a case can tell one start from none or
// several.
struct CountingDiskPage : DisplayControlPage {
    // Static because the base constructor receives it before the members of this object exist.
    static inline const platform::ui::DialogTemplate Template{214, "Disk", 670, 50, platform::ui::kPage, {}};
    CountingDiskPage() : DisplayControlPage(Template) {}
    void OnPlay() override { ++plays; }
    int plays = 0;
};

TEST(CommandLinePlayback, ARecordingOnTheCommandLinePlaysFromTheDiskPage)
{
    struct Case {
        const char* parameter;
        bool plays;
        const char* folder;
        const char* file;
    };
    // The split is at the last slash or backslash. A bare name keeps the folder already set, and
    // "/line8.qdx" keeps "/" as its folder rather than an empty one. The extension must be lower
    // case, and "qd" covers a parameter shorter than the extension.
    const Case cases[] = {
        {"/data/runs/line5.qdx", true, "/data/runs", "line5.qdx"},
        {"C:\\Data\\line6.qdx", true, "C:\\Data", "line6.qdx"},
        {"line7.qdx", true, "before", "line7.qdx"},
        {"/line8.qdx", true, "/", "line8.qdx"},
        {"/data/runs/line5.QDX", false, "before", "old.qdx"},
        {"minimized", false, "before", "old.qdx"},
        {"qd", false, "before", "old.qdx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        StorageSettingsStore storage;
        // The starting values differ from every accepted file, so a refused parameter shows as
        // settings left untouched.
        storage.Change([](StorageSettings& s) {
            s.PlaybackDir = "before";
            s.PlaybackFile = "old.qdx";
            s.PlaybackList[0] = "old.qdx";
        });
        CountingDiskPage disk;
        EXPECT_EQ(PlayCommandLineRecording(c.parameter, storage, &disk), c.plays);
        EXPECT_EQ(disk.plays, c.plays ? 1 : 0);
        const StorageSettings s = storage.GetSettings();
        EXPECT_EQ(s.PlaybackDir, c.folder);
        EXPECT_EQ(s.PlaybackFile, c.file);
        // The first playback list entry must change together with PlaybackFile.
        EXPECT_EQ(s.PlaybackList[0], c.file);
    }
    // Without the Disk page nothing starts.
    StorageSettingsStore storage;
    EXPECT_FALSE(PlayCommandLineRecording("/data/line.qdx", storage, nullptr));
}

}  // namespace
}  // namespace nerivade
