// The display window's strip with the program's pages: switching a sonar on
// stops playback on the Disk page, a page that cannot be built ends the
// program, and the gallery of every display and set-up page at its real size
// and of the strips of types 4, 5 and 48.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include <QPixmap>
#include <QWidget>

#include "controlpages/windows/GridsHeavePages.h"
#include "controlpages/windows/VideoGainsPage.h"
#include "controlpages/windows/proppagePlayback.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"
#include "display/windows/CSubBottomWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameWindow.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// The display window of a type in a frame, with the program's pages.
struct StripWindow {
    // The false goes to the rig's clock argument, the one PageRig calls testClock, so time here is
    // not moved by hand. The rig and the host get the same type, which keeps the sonar side and
    // App().SystemType in step.
    explicit StripWindow(int type) : rig(type, false), host(rig, type)
    {
        // EXPECT is used because ASSERT returns from its function, which a constructor does not
        // allow. A failed create is therefore recorded and building goes on, so the tests check
        // the pages or the sheet for null before using them.
        EXPECT_TRUE(frame.Create("Nerivade Strip"));
        frame.MoveWindow({0, 0, 1200, 600});
        EXPECT_TRUE(window.Create(&frame));
        frame.ShowWindow(platform::ui::SW_SHOW);
        platform::ui::Application::PumpMessages();
    }
    // The order matters: the host keeps a reference to the rig and the window is built on the
    // host. Destruction runs backwards, so the window goes before its parent frame, and the rig
    // goes last.
    PanelRig rig;
    StripPagesHost host;
    platform::ui::FrameWindow frame;
    CSubBottomWindow window{host};
};

TEST(StripWindow, SwitchingASonarOnStopsPlayback)
{
    StripWindow w(4);
    // The sonar must start switched off, so that the first click below is the one that switches it
    // on.
    w.rig.Change(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
    DisplayControlPage* disk = w.window.Page(CSubBottomWindow::kDisk);
    DisplayControlPage* transmit = w.window.Page(1);
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(transmit, nullptr);
    disk->OnPlay();
    EXPECT_EQ(w.rig.storage.GetSettings().PlaybackMode, kPlay);
    // Switching on stops it; switching off leaves it alone.
    DialogDriver(*transmit).Click(255);
    // Checking the live record first shows that the click really switched the sonar on, so the
    // stopped playback is tied to that change.
    EXPECT_EQ(w.rig.Live(1).SonarOn, 1);
    EXPECT_EQ(w.rig.storage.GetSettings().PlaybackMode, kPlaybackStopped);
    // Playback has to run again before the second click; otherwise an unchanged mode would still
    // be stopped and prove nothing.
    disk->OnPlay();
    DialogDriver(*transmit).Click(255);
    EXPECT_EQ(w.rig.storage.GetSettings().PlaybackMode, kPlay);
}

TEST(StripWindow, APageThatCannotBeBuiltEndsTheProgram)
{
    // Only page creation is replaced. StripWindow can't be used here, since it owns a plain
    // StripPagesHost and expects Create to succeed.
    struct FailingHost : StripPagesHost {
        using StripPagesHost::StripPagesHost;
        DisplayControlPage* CreatePage(int slot, int channel, CSubBottomWindow& w, CSubBottomData& d) override
        {
            // One slot fails as an exhausted heap would, while the other slots still get their
            // real pages.
            if (slot == 29)
                throw std::bad_alloc();
            return StripPagesHost::CreatePage(slot, channel, w, d);
        }
    };
    PanelRig rig(4, false);
    FailingHost host(rig, 4);
    platform::ui::FrameWindow frame;
    ASSERT_TRUE(frame.Create("Nerivade Strip"));
    CSubBottomWindow window(host);
    window.Create(&frame);
    // ASSERT guards the indexing below, which would read past the end of an empty list. The exact
    // count also requires that one failed page brings up one box, not several.
    ASSERT_EQ(rig.boxes.Boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.Boxes()[0].text, "Property Page Creation Error");
    EXPECT_EQ(rig.boxes.Boxes()[0].caption, "System Error");
    // The rig records the exit code instead of letting the process end, so the test can go on and
    // compare it.
    EXPECT_EQ(rig.boxes.ExitCodes(), std::vector<int>{-2});
}

TEST(StripGallery, EveryDisplayAndSetUpPageAtItsRealSize)
{
    const std::filesystem::path folder = std::filesystem::path(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    // Refreshes before measuring and grabbing, so that changes made to the records after the page
    // was shown can still reach the picture.
    auto save = [&](PageRig& r, const std::string& name) {
        DisplayControlPage& page = *r.page;
        page.RefreshIfChanged();
        // The expected size is given in dialog units and mapped by the page itself, so the check
        // follows the dialog font instead of a fixed pixel count.
        const platform::draw::Rect size = page.MapDialogRect({0, 0, 670, 50});
        EXPECT_EQ(page.GetClientRect().Width(), size.Width()) << name;
        EXPECT_EQ(page.GetClientRect().Height(), size.Height()) << name;
        EXPECT_TRUE(DialogDriver(page).SaveScreenshot((folder / (name + ".png")).string())) << name;
    };
    struct Gains {
        VideoGainsKind kind;
        int type;
        const char* name;
    };
    for (const Gains g : {Gains{VideoGainsKind::Display, 4, "proppageDisplay"},
                          Gains{VideoGainsKind::DisplaySS, 1, "proppageDisplaySS"},
                          Gains{VideoGainsKind::DisplayIMP, 18, "proppageDisplayIMP"},
                          Gains{VideoGainsKind::DisplaySB, 5, "proppageDisplaySB"},
                          Gains{VideoGainsKind::DisplayGEO, 17, "proppageDisplayGEO"},
                          Gains{VideoGainsKind::DisplaySBPP, 48, "proppageDisplaySBPP"}}) {
        PageRig r(g.type);
        // The channels get gains 10, 11, 12 and 13, and only channel 2 has AutoTvgOn set, so a
        // mixed-up channel is visible in the picture.
        for (int channel = 0; channel < 4; ++channel)
            r.Change(channel, [channel](DisplayProcessingParameters& p) {
                p.Gain = 10 + channel;
                p.RefGain0 = 2.5f;
                p.TVG = 20;
                p.TVGLimit = 60;
                p.Compression = 10;
                p.GainOffset2 = 3;
                p.AutoTvgOn = channel == 2 ? 1 : 0;
            });
        // PageRig owns the shown page and destroys it before the sheet and the data object, so the
        // raw data pointer stays valid for the page's whole life.
        r.Show<VideoGainsPage>(g.kind, r.data.get());
        save(r, g.name);
    }
    struct Grids {
        GridsKind kind;
        int type;
        const char* name;
    };
    for (const Grids g : {Grids{GridsKind::Motif, 4, "proppageMotif"}, Grids{GridsKind::MotifSS, 1, "proppageMotifSS"},
                          Grids{GridsKind::MotifSB, 5, "proppageMotifSB"}}) {
        PageRig r(g.type);
        // These fields belong to the data object, not to a channel record, so they are set
        // directly, without Change and its lock, before the page is built.
        r.data->horizontalGridOnLow = 1;
        r.data->UserUnitsHigh = 2;
        r.Show<GridsPage>(g.kind, r.data.get());
        save(r, g.name);
    }
    {
        PageRig r(48);
        r.Change(0, [](DisplayProcessingParameters& p) { p.HeaveSource = 1; p.HeaveTimeConst = 35; });
        r.data->absoluteDepthDisplaySB = 1;
        r.Show<proppageHeave>(r.data.get());
        save(r, "proppageHeave");
    }
    {
        PageRig r(4);
        r.rig.storage.Change([](StorageSettings& s) {
            s.PlaybackFile = "line12.qdx";
            s.RecordFileName = "survey";
        });
        RecordingStatus status;
        status.PlaybackStatus = 1;
        status.PlaybackPosition = 420;
        status.PlaybackFileBytes = 1000;
        status.PlaybackFileName = "/data/line12.qdx";
        status.RecordStatus = 0;
        status.RecordBaseName = "/data/records/survey";
        status.StatusText = "12 MB Written";
        r.rig.storage.SetFileStatus(status);
        auto& disk = r.Show<proppagePlayback>(r.host.Disk());
        // The handlers are called on the page already shown, which r.page still owns, so save
        // captures the state they leave behind.
        disk.OnPlay();
        disk.OnRecord();
        save(r, "proppagePlayback");
    }
}

TEST(StripGallery, TheStripsOfTypes4And5And48)
{
    const std::filesystem::path folder = std::filesystem::path(CONTROLPAGES_SCREENSHOT_DIR);
    for (int type : {4, 5, 48}) {
        StripWindow w(type);
        platform::ui::PropertySheet* sheet = w.window.Sheet();
        ASSERT_NE(sheet, nullptr);
        // Each tab opened once, then the strip saved as it stands on its
        // video gains page and on its Disk page.
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            sheet->SetActivePage(i);
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            // Tabs are picked by caption because their positions need not be the same for each
            // type.
            const std::string tab = sheet->GetTabCaption(i);
            if (tab != "Video Gains" && tab != "Disk")
                continue;
            sheet->SetActivePage(i);
            // The ticks and the message pump run after the tab change and before the grab, giving
            // the newly active page a chance to update and paint.
            w.window.Tick();
            w.window.Tick();
            platform::ui::Application::PumpMessages();
            // Type 4, for example, gives strip-type4.png for the gains page and
            // strip-type4-disk.png for the Disk page.
            const std::string name = "strip-type" + std::to_string(type) + (tab == "Disk" ? "-disk" : "") + ".png";
            EXPECT_TRUE(sheet->Widget()->grab().save(QString::fromStdString((folder / name).string()), "PNG")) << name;
        }
    }
}

}  // namespace
}  // namespace nerivade::test
