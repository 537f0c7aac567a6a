// The video window offscreen: a small colour JPEG arrives in two fragments,
// is decoded on the decoder thread and painted stretched over the window.

#include "core/SonarMessageHeader.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "display/waterfall/JpegCodec.h"
#include "vantu/windows/DlgVideoFrame.h"
#include "platform/testing/Wait.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace vantu {
namespace {

using namespace platform::ui;

struct MessageDeleter {
    void operator()(nerivade::SonarMessage* m) const { nerivade::SonarMessageFree(m); }
};

void Deliver(DlgVideoFrame& dlg, const std::vector<std::uint8_t>& payload)
{
    std::unique_ptr<nerivade::SonarMessage, MessageDeleter> m(
        nerivade::SonarMessageCreate(nerivade::SonarMessageHeader::Make(1240, 0, 110, 0, 0), payload));
    dlg.OnMessage(m.get(), 0, 0);
}

// A 32 x 24 picture: red on the left, blue on the right, as a JPEG record.
std::vector<std::uint8_t> RedBlueJpeg()
{
    std::vector<std::uint8_t> px(32 * 24 * 3);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * 32 + x) * 3)];
            p[0] = x < 16 ? 220 : 0;
            p[2] = x < 16 ? 0 : 220;
        }
    JpegCodec codec;
    EXPECT_TRUE(codec.Encode(px.data(), 32, 32 * 3, 24, 90, true));
    return codec.Record();
}

TEST(VideoWindow, PaintsADecodedFrameStretchedAndClosingTurnsVideoOff)
{
    LiveVideoManager manager;
    LiveVideoSettings s = manager.GetSettings();
    s.EnableVideo = 1;
    manager.SetSettings(s);
    DlgVideoFrame dlg(manager, nullptr);
    dlg.Show();
    for (int i = 0; i < 3; ++i)
        Application::PumpMessages();
    ASSERT_TRUE(dlg.IsWindowVisible());

    // The record in two fragments, frame 5.
    std::vector<std::uint8_t> record = RedBlueJpeg();
    ImageRecordHeader h;
    h.Read(record);
    h.FrameNumber = 5;
    h.FragmentCount = 2;
    const std::size_t half = static_cast<std::size_t>(h.DataSize) / 2;
    for (int index = 0; index < 2; ++index) {
        h.FragmentIndex = static_cast<std::int16_t>(index);
        std::vector<std::uint8_t> payload(ImageRecordHeader::Size);
        h.Write(payload);
        const auto from = record.begin() + static_cast<std::ptrdiff_t>(ImageRecordHeader::Size + (index ? half : 0));
        const auto to = index ? record.end() : from + static_cast<std::ptrdiff_t>(half);
        payload.insert(payload.end(), from, to);
        Deliver(dlg, payload);
    }
    EXPECT_EQ(manager.GetStatus().MessageCount, 2);
    EXPECT_EQ(manager.GetStatus().FrameNumber, 5);

    // The decoder thread turns the frame into pixels; the window's timer shows them.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return dlg.GetWindowText() == "Video Frame 5"; },
                                           platform::testing::kEventBound, [&] {
                                               dlg.OnTimer(DlgVideoFrame::TimerId);
                                               Application::PumpMessages();
                                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                           }))
        << dlg.GetWindowText();
    for (int i = 0; i < 3; ++i)
        Application::PumpMessages();

    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "video-frame.png").string();
    ASSERT_TRUE(DialogDriver(dlg).SaveScreenshot(file));
    const QImage shot(QString::fromStdString(file));
    ASSERT_FALSE(shot.isNull());
    // The client area is filled: red on the left quarter, blue on the right.
    const Rect client = dlg.GetClientRect();
    const int cy = shot.height() - client.bottom / 2;
    const QColor left = shot.pixelColor(shot.width() / 4, cy);
    const QColor right = shot.pixelColor(shot.width() * 3 / 4, cy);
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 80);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 80);

    // A raw grey frame whose data is short is not drawn.
    ImageRecordHeader raw;
    raw.Width = 8;
    raw.Height = 8;
    raw.Kind = ImageRecordHeader::GreyPixels;
    raw.DataSize = 32;
    std::vector<std::uint8_t> rawPayload(ImageRecordHeader::Size + 32, 0);
    raw.Write(rawPayload);
    Deliver(dlg, rawPayload);
    dlg.OnTimer(DlgVideoFrame::TimerId);
    EXPECT_EQ(dlg.DroppedFrames(), 1);
    EXPECT_EQ(dlg.GetWindowText(), "Video Frame 5");

    DialogDriver(dlg).Close();
    EXPECT_EQ(manager.GetSettings().EnableVideo, 0);
}

} // namespace
} // namespace vantu
