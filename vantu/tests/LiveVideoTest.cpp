// Live video: frame reassembly, the settings message, the manager's update
// and the decoder thread.

#include "core/SettingsSection.h"
#include "vantu/LiveVideo.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vantu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using R = VideoFrameAssembler::Result;

// Builds one fragment whose data bytes all equal index + 1, so a joined frame shows which fragment
// each byte came from. The dataSize argument is what the header announces and bytes is what really
// follows; the two are separate so that a test can make them disagree. A count of 0 stands for a
// whole image in one message.
Bytes Fragment(int index, int count, int dataSize, int bytes, int frame = 1, std::uint8_t kind = 3)
{
    // The fill covers the header area too, so the header must be written afterwards.
    Bytes p(ImageRecordHeader::Size + static_cast<std::size_t>(bytes), static_cast<std::uint8_t>(index + 1));
    ImageRecordHeader h;
    h.DataSize = dataSize;
    h.Width = 4;
    h.Height = 4;
    h.Kind = kind;
    h.FrameNumber = frame;
    h.FragmentIndex = static_cast<std::int16_t>(index);
    h.FragmentCount = static_cast<std::int16_t>(count);
    h.Write(p);
    return p;
}

TEST(LiveVideo, ReassemblyTable)
{
    struct Step {
        Bytes payload;
        R expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A frame is complete when its announced bytes have arrived, not when its fragment count is
    // reached: 8 + 8 of 16 bytes is ready after two of three fragments. A repeated fragment 0
    // starts the frame over, since appending it would complete the 16 bytes too early. Once a
    // frame is abandoned or refused, its later fragments are ignored until an index of 0 comes.
    const std::vector<Case> cases = {
        {"in order", {{Fragment(0, 2, 16, 10), R::Assembling}, {Fragment(1, 2, 16, 6), R::Ready}}},
        {"index 2 after 0 abandons, the next 0 restarts",
         {{Fragment(0, 3, 16, 6), R::Assembling}, {Fragment(2, 3, 16, 6), R::Abandoned},
          {Fragment(1, 3, 16, 6), R::Ignored}, {Fragment(0, 3, 16, 8), R::Assembling}, {Fragment(1, 3, 16, 8), R::Ready}}},
        {"repeated fragment", {{Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(0, 2, 16, 8), R::Assembling},
                               {Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(1, 2, 16, 8), R::Ready}}},
        {"a fragment of another frame", {{Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(1, 2, 16, 8, 2), R::Abandoned}}},
        {"another data size", {{Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(1, 2, 20, 8), R::Abandoned}}},
        {"another kind", {{Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(1, 2, 16, 8, 1, 2), R::Abandoned}}},
        {"more bytes than announced", {{Fragment(0, 2, 16, 8), R::Assembling}, {Fragment(1, 2, 16, 9), R::Abandoned}}},
        {"oversized frame", {{Fragment(0, 2, 12000001, 8), R::Refused}, {Fragment(1, 2, 12000001, 8), R::Ignored}}},
        {"negative size", {{Fragment(0, 2, -5, 8), R::Refused}}},
        {"shorter than a header", {{Bytes(47), R::Refused}}},
        {"whole image", {{Fragment(0, 0, 16, 20), R::Ready}}},
        {"whole image lying about its size", {{Fragment(0, 0, 16, 15), R::Refused}}},
        {"a waiting frame blocks later ones", {{Fragment(0, 0, 16, 16), R::Ready}, {Fragment(0, 2, 16, 8), R::Waiting}}},
    };
    for (const Case& c : cases) {
        // A fresh assembler for each case, because a half-built or waiting frame would change the
        // results of the next.
        VideoFrameAssembler a;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(a.Offer(c.steps[i].payload), c.steps[i].expected) << c.name << ", step " << i;
    }
    // A frame taken holds its header and exactly its data.
    VideoFrameAssembler a;
    a.Offer(Fragment(0, 2, 16, 10));
    a.Offer(Fragment(1, 2, 16, 6));
    const Bytes frame = a.Take();
    ASSERT_EQ(frame.size(), ImageRecordHeader::Size + 16);
    EXPECT_EQ(frame[ImageRecordHeader::Size], 1);
    // The first fragment brought 10 bytes, so the byte at offset 10 is the first of the second
    // fragment.
    EXPECT_EQ(frame[ImageRecordHeader::Size + 10], 2);
    EXPECT_FALSE(a.FrameWaiting());
    // A whole image keeps only its announced data.
    a.Offer(Fragment(0, 0, 16, 40));
    EXPECT_EQ(a.Take().size(), ImageRecordHeader::Size + 16);
}

TEST(LiveVideo, PixelFramesAreShownOnlyWhenTheyHoldTheirSize)
{
    VideoDisplayRecord d;
    EXPECT_FALSE(d.Put(Fragment(0, 0, 15, 15))); // 4 x 4 grey needs 16
    EXPECT_FALSE(d.TakePaintRequest());
    EXPECT_TRUE(d.Put(Fragment(0, 0, 16, 16)));
    // The refused frame above raised no paint request, so this one can only come from the accepted
    // frame.
    EXPECT_TRUE(d.TakePaintRequest());
    int seen = 0;
    // Packs the width and the byte count into one number: 4 * 100 + 16 = 416. It stays 0 if no
    // frame is handed over.
    d.Use([&](const ImageRecordHeader& h, std::span<const std::uint8_t> px) { seen = h.Width * 100 + static_cast<int>(px.size()); });
    EXPECT_EQ(seen, 416);
}

// Records the calls in a log that belongs to the test, which must outlive the window as only a
// reference is kept.
class FakeWindow : public LiveVideoManager::VideoWindow {
public:
    explicit FakeWindow(std::vector<std::string>& log) : log_(log) {}
    void Show() override { log_.push_back("show"); }
    void Hide() override { log_.push_back("hide"); }

private:
    std::vector<std::string>& log_;
};

// Follows the manager through its updates. A message goes out on the first update, when the
// argument is true and when the settings have changed; otherwise an update sends nothing. The
// window is created once and then only shown or hidden.
TEST(LiveVideo, ManagerSendsFirstAndOnChangeAndFollowsEnableVideo)
{
    test::TempProfile profile;
    profile.Write("[Video]\nflags=3\nJPEGQuality=70\nDecimation=2\nZoomFactor=4\n");
    std::vector<std::string> log;
    std::vector<Bytes> sent;
    int created = 0;
    LiveVideoManager m(
        [&](std::span<const std::uint8_t> p, int type, int channel, int commandType, int subsystem) {
            EXPECT_EQ(type, 1241);
            EXPECT_EQ(channel, 0);
            EXPECT_EQ(commandType, 0);
            EXPECT_EQ(subsystem, 110);
            sent.emplace_back(p.begin(), p.end());
            return 0;
        },
        [&](LiveVideoManager&) {
            ++created;
            return std::make_unique<FakeWindow>(log);
        });
    m.Update(false);
    ASSERT_EQ(sent.size(), 1u) << "the first update sends whatever the settings hold";
    m.Update(false);
    EXPECT_EQ(sent.size(), 1u);
    m.Update(true);
    EXPECT_EQ(sent.size(), 2u);

    m.LoadSettings();
    LiveVideoSettings s = m.GetSettings();
    s.RefocusCount = 9;
    s.EnableVideo = 1;
    m.SetSettings(s);
    m.Update(false);
    // Loading the profile and then changing two fields leads to a single message, since sending
    // happens in the update and not in the setter.
    ASSERT_EQ(sent.size(), 3u);
    // The message is 136 bytes long: six 32-bit integers and zeros for the rest. Copying the words
    // directly matches a little-endian layout only on a little-endian machine.
    Bytes expected(136, 0);
    const std::int32_t words[] = {3, 0, 70, 2, 4, 9};
    std::memcpy(expected.data(), words, sizeof words);
    EXPECT_EQ(sent.back(), expected);
    m.Update(false);
    s.EnableVideo = 0;
    m.SetSettings(s);
    m.Update(false);
    s.EnableVideo = 1;
    m.SetSettings(s);
    m.Update(false);
    EXPECT_EQ(log, (std::vector<std::string>{"show", "hide", "show"}));
    EXPECT_EQ(created, 1);

    // The exit sends the settings as off.
    m.Stop();
    // The flags went out as 3 before; the last message clears the lowest bit and keeps the other,
    // which leaves 2.
    EXPECT_EQ(sent.back()[0], 2);
    EXPECT_EQ(m.GetWindow(), nullptr);
}

TEST(LiveVideo, DecoderTurnsJpegIntoPixelsAndDropsWhileBusy)
{
    std::vector<std::uint8_t> grey(16 * 8, 200);
    JpegCodec codec;
    ASSERT_TRUE(codec.Encode(grey.data(), 16, 16, 8, 90, false));
    Bytes record = codec.Record();
    VideoDisplayRecord display;
    // Atomic because the callback runs on the decoder's thread while the test reads the count.
    std::atomic<int> decodes{0};
    // The first decoded frame is held in the callback until the test has
    // tried a second one, so the slot is busy however the threads run.
    std::atomic<bool> hold{true};
    {
        VideoFrameDecoder decoder(display, [&](int) {
            ++decodes;
            while (hold.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_TRUE(decoder.Submit(record));
        ASSERT_TRUE(test::WaitFor([&] { return decodes.load() == 1; }));
        EXPECT_TRUE(decoder.Busy());
        EXPECT_FALSE(decoder.Submit(record)) << "the slot holds one frame";
        // The callback must be let go before the block ends, since the decoder joins its thread
        // there.
        hold = false;
        ASSERT_TRUE(test::WaitFor([&] { return !decoder.Busy(); }));
        EXPECT_EQ(decodes.load(), 1);
        Bytes junk = record;
        // A JPEG stream starts with the byte 0xFF, so clearing the first data byte makes decoding
        // fail. The frame is still accepted, because the failure only shows on the decoder's
        // thread, and the slot must be free again afterwards.
        junk[ImageRecordHeader::Size] = 0;
        EXPECT_TRUE(decoder.Submit(junk));
        ASSERT_TRUE(test::WaitFor([&] { return decoder.Failures() == 1; }));
        EXPECT_TRUE(decoder.Submit(record));
    } // joined with a frame possibly in hand
    int width = 0;
    display.Use([&](const ImageRecordHeader& h, std::span<const std::uint8_t> px) {
        width = h.Width;
        // JPEG is lossy, so the grey value may come back slightly off 200.
        EXPECT_NEAR(px[0], 200, 4);
    });
    EXPECT_EQ(width, 16);
}

} // namespace
} // namespace vantu
