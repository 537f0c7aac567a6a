// The displays manager: frame layouts from the overall configuration, the
// cache sizes and the tick that empties the display queue.
#include "VantuTestSupport.h"

#include "core/MessageQueue.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "display/waterfall/SonarDataCache.h"

#include <stdexcept>

namespace vantu::test {
namespace {

// Each case starts from a configuration with every saved size at -1, copies its own values over
// the front and lays the frames out on an area of 1000 by 400 pixels. Display numbers run on from
// frame to frame. In a window with a plot the first two rows share one display, so four rows give
// 0, 0, 1, 2.
TEST(DisplaysManagerTest, FramesAreLaidOutFromTheOverallConfiguration)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> windows; // {NumSplits, HasPlot}
        std::vector<int> rows;                    // PixelsRows from 0 (the rest -1)
        std::vector<int> columns;                 // PixelsColumns from 0
        std::vector<std::vector<int>> displays;   // per frame, per row
        std::vector<std::vector<int>> heights;
        std::vector<std::array<int, 2>> widths;
    };
    // Rows without a saved size share the height evenly with the remainder dropped, so three rows
    // of 400 pixels get 133 each. Columns then fall back to 900 and 100. A saved 100000 is treated
    // like -1, while a saved row height of 1 is raised to 5.
    const std::vector<Case> cases = {
        {"default", {{4, 1}}, {}, {}, {{0, 0, 1, 2}}, {{100, 100, 100, 100}}, {{{900, 100}}}},
        {"two windows, the second with a plot", {{2, 0}, {3, 1}}, {}, {},
         {{0, 1}, {2, 2, 3}}, {{200, 200}, {133, 133, 133}}, {{{900, 100}}, {{900, 100}}}},
        {"saved sizes", {{2, 0}}, {150, 250}, {700, 300}, {{0, 1}}, {{150, 250}}, {{{700, 300}}}},
        {"sizes of -1, huge, tiny", {{3, 0}}, {-1, 100000, 1}, {-1, 100000},
         {{0, 1, 2}}, {{133, 133, 5}}, {{{900, 100}}}},
        {"a window without panes ends the list", {{1, 0}, {0, 0}, {2, 0}}, {}, {}, {{0}}, {{400}}, {{{900, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverallConfig config;
        config.PixelsRows.fill(-1);
        config.PixelsColumns.fill(-1);
        for (std::size_t i = 0; i < c.windows.size(); ++i) {
            config.NumSplits[i] = c.windows[i].first;
            config.HasPlot[i] = c.windows[i].second;
        }
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            config.PixelsRows[i] = c.rows[i];
        for (std::size_t i = 0; i < c.columns.size(); ++i)
            config.PixelsColumns[i] = c.columns[i];
        const std::vector<FrameLayout> frames = LayoutFrames(config, 1000, 400);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // vectors by frame number.
        ASSERT_EQ(frames.size(), c.displays.size());
        for (std::size_t f = 0; f < frames.size(); ++f) {
            EXPECT_EQ(frames[f].rowDisplay, c.displays[f]) << f;
            EXPECT_EQ(frames[f].rowHeight, c.heights[f]) << f;
            EXPECT_EQ(frames[f].columnWidth, c.widths[f]) << f;
            // The expected value steps by two for each frame, 0 then 2, in line with the two
            // column widths a frame has.
            EXPECT_EQ(frames[f].columnPair, static_cast<int>(2 * f));
        }
    }
}

class CountingDocument : public DisplayCacheSet {
public:
    using DisplayCacheSet::DisplayCacheSet;
    void UpdateAllViews() override
    {
        // Counted before the throw, so an update that fails is counted as well.
        ++updates;
        if (throwOnUpdate)
            throw std::runtime_error("view");
    }
    int updates = 0;
    bool throwOnUpdate = false;
};

TEST(DisplaysManagerTest, OneTickEmptiesAFullQueueIntoEveryDocument)
{
    TempProfile profile;
    // Display 2 gets a negative size on purpose, and display 0 gets no section, so its size does
    // not come from this profile.
    profile.Write("[Display1]\nCacheSize=300\n[Display2]\nCacheSize=-1\n");
    DisplayParameterStore store;
    store.Start();
    DisplaysManager m;
    m.Load();
    EXPECT_EQ(m.GetCacheConfig(1).size, 300);
    EXPECT_EQ(m.GetCacheConfig(2).size, 0) << "clamped";
    // An index of 12 does not fail; it reads back the size of display 0.
    EXPECT_EQ(m.GetCacheConfig(12).size, 200) << "display 0";
    TimerReentry reentry;
    m.SetReentry(&reentry);
    m.SetLineSource([&store] { return store.TakeLine(); });
    int periodic = 0;
    m.SetPeriodicUpdate([&] { ++periodic; });
    std::vector<std::string> boxes;
    m.SetReportBox([&](const std::string& text, const std::string& title) { boxes.push_back(title + ": " + text); });
    CountingDocument zero(m);
    CountingDocument one(m);
    m.SetDocument(0, &zero);
    m.SetDocument(1, &one);
    EXPECT_EQ(m.GetDocument(8), nullptr);

    for (int i = 0; i < DisplayParameterStore::QueueCapacity; ++i) {
        auto* line = new SonarDataCacheElement(4);
        line->display = 1;
        // The running index marks the order of the lines, so the newest one carries 199 when it is
        // looked up below.
        line->processed[0] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(nerivade::MessageQueuePut(store.GetQueue(), 0, 0, line), 1);
    }
    EXPECT_EQ(m.Tick(), DisplayParameterStore::QueueCapacity);
    EXPECT_EQ(store.GetQueueLength(), 0);
    EXPECT_EQ(zero.GetDisplayCache(1)->GetAddCount(), DisplayParameterStore::QueueCapacity);
    EXPECT_EQ(one.GetDisplayCache(1)->GetRecent(0)->processed[0], 199);
    // One tick updates the views once however many lines it took.
    EXPECT_EQ(zero.updates, 1);
    EXPECT_EQ(periodic, 1);

    // No line: no view update, the periodic update still runs.
    EXPECT_EQ(m.Tick(), 0);
    EXPECT_EQ(zero.updates, 1);
    EXPECT_EQ(periodic, 2);

    // Another handler running: the tick does nothing.
    ASSERT_TRUE(reentry.Enter());
    EXPECT_EQ(m.Tick(), 0);
    EXPECT_EQ(periodic, 2);
    reentry.Leave();

    // A throwing handler shows the box; the next tick runs.
    zero.throwOnUpdate = true;
    nerivade::MessageQueuePut(store.GetQueue(), 0, 0, new SonarDataCacheElement(4));
    EXPECT_EQ(m.Tick(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Timer Exception: Windows Exception In On Timer VantuDisplays");
    // The tick must release the guard even when a view throws, otherwise the next tick would take
    // the guard for another running handler and leave the queue alone.
    EXPECT_EQ(reentry.Count(), 0);
    zero.throwOnUpdate = false;
    nerivade::MessageQueuePut(store.GetQueue(), 0, 0, new SonarDataCacheElement(4));
    EXPECT_EQ(m.Tick(), 1);
    EXPECT_EQ(boxes.size(), 1u);

    // A new cache size drops document 0's lines of that display; the same
    // size keeps them.
    m.SetCacheConfig(1, {300, 4});
    // The size is still 300, so the cached lines survive although the configuration was set again.
    // The change count reads back as 5 after 4 was passed in.
    EXPECT_NE(zero.GetDisplayCache(1)->GetRecent(0), nullptr);
    EXPECT_EQ(m.GetCacheConfig(1).changeCount, 5);
    m.SetCacheConfig(1, {50, 5});
    EXPECT_EQ(zero.GetDisplayCache(1)->GetRecent(0), nullptr);
    EXPECT_EQ(zero.GetDisplayCache(1)->GetSize(), 50);
}

} // namespace
} // namespace vantu::test
