// The capture's collection step over a filled display cache: ping and
// sample decimation, lines of another size, caches that empty or shrink,
// pings without a range scale, and a whole capture written and decoded.

#include "core/SonarDataHeader.h"
#include "display/waterfall/JpegCapture.h"
#include "display/waterfall/JpegCodec.h"
#include "display/waterfall/SonarDataCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace vantu {
namespace {

namespace fs = std::filesystem;

// A ping of the display: `samples` processed bytes from `value(i)`.
SonarDataCacheElement Ping(std::uint32_t number, int samples, const std::function<std::uint8_t(int)>& value,
                           std::uint32_t intervalNs = 100000, std::uint32_t mark = 0)
{
    // Only the header fields set here differ from their defaults. The time is 100 ms times the
    // ping number, so a test can tell from a line's time which ping began it.
    SonarDataCacheElement e(samples);
    nerivade::SonarDataHeader h;
    h.PingNumber = number;
    h.SampleIntervalInNS = intervalNs;
    h.MillisecondsToday = number * 100;
    h.SetMarkNumber20(mark);
    h.Write(e.header);
    for (int i = 0; i < samples; ++i)
        e.processed[std::size_t(i)] = value(i);
    return e;
}

// A capture wired to one cache of its own, shown as display 0; other displays have none. The
// service holds this object's address, so a Stand must stay where it was built.
struct Stand {
    explicit Stand(int decimation, int sampleDecimation = 1)
        : capture([this] {
              JpegCapture::Services s;
              s.DisplayCache = [this](int display) { return display == 0 ? &cache : nullptr; };
              s.WaterSoundSpeed = [] { return 1500; };
              return s;
          }())
    {
        // Settings are read, changed and set back, so that those a test doesn't name keep the
        // capture's defaults.
        JpegCaptureSettings s = capture.GetSettings();
        s.Decimation = decimation;
        s.SampleDecimation = sampleDecimation;
        capture.SetSettings(s);
    }
    // Ping 0 is there before the capture begins.
    void Begin(int samples = 8)
    {
        // The value 99 marks ping 0: it would show up as a maximum if the capture took in a ping
        // from before its start.
        cache.Add(Ping(0, samples, [](int) { return 99; }));
        EXPECT_GT(capture.Restart(), 0);
    }
    // Declared before the capture, so the cache is built first and destroyed last and the capture
    // never outlives it.
    SonarDataCache cache{50};
    JpegCapture capture;
};

TEST(CaptureCollection, PingDecimationKeepsTheFirstPingAloneThenGroupsByTheDecimation)
{
    Stand stand(3);
    stand.Begin();
    // Ping p: sample 0 is p, sample 1 is 8 - p; a line holds the maxima.
    for (std::uint32_t p = 1; p <= 7; ++p) {
        // One sample rises with the ping number and the other falls, so the maxima reveal both the
        // first and the last ping of a group.
        stand.cache.Add(Ping(p, 8, [p](int i) { return std::uint8_t(i == 0 ? p : i == 1 ? 8 - p : 0); }));
        // Collecting after pings 1, 3, 5 and 7 splits the groups over several calls, so a
        // half-filled line has to carry over to the next.
        if (p % 2)
            stand.capture.CollectLines(); // steps of one or two new pings
    }
    // Ping 7 was already collected in the loop; a call with nothing new must not add a line.
    stand.capture.CollectLines();
    const std::vector<CaptureLine> lines = stand.capture.CopyLines();
    ASSERT_EQ(lines.size(), 3u);
    // Ping 1 stands alone, then come pings 2 to 4 and 5 to 7. The second line thus holds 4 from
    // ping 4 and 8 - 2 = 6 from ping 2.
    const std::uint8_t expected[3][2] = {{1, 7}, {4, 6}, {7, 3}};
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(lines[std::size_t(l)].Samples[0], expected[l][0]) << "line " << l;
        EXPECT_EQ(lines[std::size_t(l)].Samples[1], expected[l][1]) << "line " << l;
    }
    EXPECT_EQ(lines[1].MillisecondsToday, 200u); // the line's first ping
    const JpegCapture::Collection c = stand.capture.Collected();
    EXPECT_EQ(c.Lines, 3);
    EXPECT_EQ(c.Bytes, 3 * (8 + JpegCapture::LineHeaderBytes));
    EXPECT_EQ(c.LastPing, 7u);
    EXPECT_EQ(stand.capture.State(), JpegCapture::Acquiring);
}

TEST(CaptureCollection, SampleDecimationKeepsTheMaximumOfEachGroup)
{
    Stand stand(1, 4);
    stand.Begin();
    // The values wrap at 251, so the maximum isn't at a fixed place: samples 0 to 3 peak at the
    // last with 111, samples 4 to 7 at the third with 222.
    const auto value = [](int i) { return std::uint8_t((i * 37) % 251); };
    stand.cache.Add(Ping(1, 1001, value));
    stand.capture.CollectLines();
    const std::vector<CaptureLine> lines = stand.capture.CopyLines();
    ASSERT_EQ(lines.size(), 1u);
    // 1001 samples make 250 full groups of four; the one left over is dropped.
    ASSERT_EQ(lines[0].Samples.size(), 250u);
    for (int i = 0; i < 250; ++i) {
        std::uint8_t m = 0;
        for (int k = 0; k < 4; ++k)
            m = std::max(m, value(4 * i + k));
        ASSERT_EQ(lines[0].Samples[std::size_t(i)], m) << i;
    }
    // Four samples of 100000 ns each merged into one.
    EXPECT_EQ(lines[0].SampleIntervalNs, 400000u);
}

TEST(CaptureCollection, APingOfAnotherSizeIsNotMergedButTheLineStillCloses)
{
    Stand stand(2);
    stand.Begin();
    stand.cache.Add(Ping(1, 8, [](int) { return 10; }));
    stand.cache.Add(Ping(2, 8, [](int) { return 20; }));
    // Ping 3 shares a line with ping 2 but has 5 samples instead of 8. Its 200 would win the
    // maximum if it were merged, yet it still counts toward the two pings that close the line.
    stand.cache.Add(Ping(3, 5, [](int) { return 200; }));
    stand.cache.Add(Ping(4, 5, [](int) { return 30; }));
    stand.capture.CollectLines();
    const std::vector<CaptureLine> lines = stand.capture.CopyLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Samples, std::vector<std::uint8_t>(8, 20));
    // Collected counts the line in progress too, while CopyLines above gave only the two closed
    // ones.
    EXPECT_EQ(stand.capture.Collected().Lines, 3); // ping 4 begins the next
}

TEST(CaptureCollection, PingsWithoutARangeScaleAreLeftOutAndEmptyCachesEndTheCapture)
{
    Stand stand(1);
    stand.Begin();
    // Ping 1 has a sample interval of 0 and ping 2 has no samples at all; neither makes a line,
    // and the capture goes on.
    stand.cache.Add(Ping(1, 8, [](int) { return 1; }, 0));
    stand.cache.Add(Ping(2, 0, [](int) { return 1; }));
    stand.capture.CollectLines();
    EXPECT_EQ(stand.capture.LineCount(), 0);
    EXPECT_EQ(stand.capture.State(), JpegCapture::Acquiring);
    // A resized cache holds nothing: the capture ends.
    stand.cache.Resize(20);
    stand.capture.CollectLines();
    EXPECT_EQ(stand.capture.State(), JpegCapture::Idle);
    // A display without a cache starts nothing.
    JpegCaptureSettings s = stand.capture.GetSettings();
    // The service returns null for every display but 0, so Restart gives 0 and the state stays
    // Idle.
    s.Display = 12;
    stand.capture.SetSettings(s);
    EXPECT_EQ(stand.capture.Restart(), 0);
    stand.capture.CollectLines();
    EXPECT_EQ(stand.capture.State(), JpegCapture::Idle);
}

TEST(CaptureCollection, MorePingsThanTheRingHoldsAndASmallerCacheAreTakenAsTheyAre)
{
    Stand stand(1);
    stand.Begin();
    // Twice as many pings as the cache was made for, with no collection in between, so the oldest
    // are gone before the capture sees them. The test bounds the number kept and doesn't fix it.
    for (std::uint32_t p = 1; p <= 100; ++p)
        stand.cache.Add(Ping(p, 8, [](int) { return 5; }));
    stand.capture.CollectLines();
    const int kept = stand.capture.LineCount();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, stand.cache.GetSize());
    // A display whose cache was replaced by a smaller one with fewer adds.
    SonarDataCache small(15);
    // The first call with the other cache adds no line for the ping already in it; only the ping
    // added after that counts.
    small.Add(Ping(101, 8, [](int) { return 5; }));
    stand.capture.CollectLines(&small);
    EXPECT_EQ(stand.capture.LineCount(), kept);
    small.Add(Ping(102, 8, [](int) { return 5; }));
    stand.capture.CollectLines(&small);
    EXPECT_EQ(stand.capture.LineCount(), kept + 1);
}

TEST(CaptureCollection, AFinishedCaptureDecodesAsAJpegOfTheCollectedSize)
{
    // The process id in the folder name keeps test runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("vantu-collect-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Stand stand(1);
    JpegCaptureSettings s = stand.capture.GetSettings();
    s.FileName = (dir / "Survey").string();
    stand.capture.SetSettings(s);
    stand.Begin(40);
    for (std::uint32_t p = 1; p <= 10; ++p)
        stand.cache.Add(Ping(p, 40, [](int i) { return std::uint8_t(i * 6); }));
    stand.capture.CollectLines();
    ASSERT_TRUE(stand.capture.WriteImage()) << stand.capture.LastError();
    // The decoder is given a header with the expected size and kind, and its output is that header
    // followed by one byte a pixel.
    ImageRecordHeader h;
    h.Width = 8; // 10 lines cut to a multiple of 4
    h.Height = 40;
    h.Kind = ImageRecordHeader::GreyJpeg;
    std::vector<std::uint8_t> record(ImageRecordHeader::Size);
    h.Write(record);
    JpegCodec codec;
    const std::vector<std::uint8_t>* out = codec.Decode(record, (dir / "Survey.jpg").string());
    ASSERT_NE(out, nullptr) << codec.LastError();
    ASSERT_EQ(out->size(), ImageRecordHeader::Size + 8u * 40u);
    // Samples draw dark on white: row 30 (sample 180) is darker than row 1.
    EXPECT_LT((*out)[ImageRecordHeader::Size + 30 * 8 + 3], (*out)[ImageRecordHeader::Size + 1 * 8 + 3]);
    fs::remove_all(dir);
}

} // namespace
} // namespace vantu
