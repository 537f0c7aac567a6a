/*
 * Turns video messages from the hub into a picture stretched over the window. OnMessage passes
 * payloads to the assembler, and OnTimer takes the assembled frame, sending JPEG to the decoder
 * and other pixels straight to display_. Both routes end in display_, whose paint request the
 * timer polls before OnPaint draws from it. The assembler is shared by the message and timer
 * paths, so it is touched only under assemblerLock_.
 */
#include "vantu/windows/DlgVideoFrame.h"

#include "core/MessageProcessor.h"
#include "core/SonarMessageHeader.h"
#include "platform/draw/Bitmap.h"

#include <string>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
namespace draw = platform::draw;

const DialogTemplate DlgVideoFrame::Template{185, "Video Capture", 320, 240,
                                             kPopupWithClose | DS_RESIZABLE, {}};

DlgVideoFrame::DlgVideoFrame(LiveVideoManager& manager, nerivade::MessageProcessor* hub, platform::ui::Window* parent)
    : Dialog(Template, parent), manager_(manager), hub_(hub)
{
    decoder_ = std::make_unique<VideoFrameDecoder>(display_, [this](int ms) { manager_.SetDecodeTime(ms); });
}

DlgVideoFrame::~DlgVideoFrame()
{
    // The decoder holds display_ and calls back into manager_, so it is ended while both still
    // exist and before the window goes.
    if (hub_ && observing_)
        hub_->RemoveObserver(this);
    decoder_.reset();
    DestroyWindow();
}

void DlgVideoFrame::Show()
{
    if (!HasWindow())
        Create();
    ShowWindow(SW_SHOW);
}

// Hiding keeps the window and the hub registration, so messages still reach the assembler while
// OnTimer does nothing.
void DlgVideoFrame::Hide()
{
    if (HasWindow())
        ShowWindow(SW_HIDE);
}

bool DlgVideoFrame::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The flag prevents a second registration and tells the destructor whether there is one to
    // remove.
    if (hub_ && !observing_) {
        hub_->AddObserver(this);
        observing_ = true;
    }
    SetTimer(TimerId, TimerMs);
    return true;
}

void DlgVideoFrame::OnMessage(nerivade::SonarMessage* message, int, int)
{
    if (!message || nerivade::SonarMessageType(message) != VideoMessageType)
        return;
    const std::span<const std::uint8_t> payload = nerivade::SonarMessagePayload(static_cast<const nerivade::SonarMessage*>(message));
    ImageRecordHeader h;
    if (!h.Read(payload))
        return;
    manager_.SetStatus(h);
    std::lock_guard l(assemblerLock_);
    assembler_.Offer(payload);
}

void DlgVideoFrame::OnTimer(unsigned id)
{
    if (id != TimerId || !IsWindowVisible())
        return;
    std::vector<std::uint8_t> frame;
    {
        // The lock covers only the hand-over; decoding and copying happen outside it so that
        // OnMessage is not held up.
        std::lock_guard l(assemblerLock_);
        frame = assembler_.Take();
    }
    if (!frame.empty()) {
        ImageRecordHeader h;
        h.Read(frame);
        if (h.IsJpeg()) {
            if (!decoder_->Submit(std::move(frame)))
                ++dropped_;
        } else if (!display_.Put(std::move(frame))) {
            // Pixels that do not fill the size they announce are not drawn.
            ++dropped_;
        }
    }
    // A decoded JPEG arrives from another thread, so it is picked up on a later tick. The title
    // takes its number from the frame display_ holds now, which may be older than the one just
    // submitted.
    if (display_.TakePaintRequest()) {
        int number = 0;
        display_.Use([&](const ImageRecordHeader& h, std::span<const std::uint8_t>) { number = h.FrameNumber; });
        SetWindowText("Video Frame " + std::to_string(number));
        Invalidate();
    }
}

void DlgVideoFrame::OnPaint(draw::DrawingContext& dc)
{
    const draw::Rect client = GetClientRect();
    display_.Use([&](const ImageRecordHeader& h, std::span<const std::uint8_t> pixels) {
        const bool colour = h.IsColour();
        draw::Bitmap bitmap(h.Width, h.Height, colour ? draw::BitmapFormat::Rgb32 : draw::BitmapFormat::Indexed8);
        const std::size_t width = static_cast<std::size_t>(h.Width);
        for (int y = 0; y < h.Height; ++y) {
            // Rows are packed without padding: in colour at width 320, row 2 starts at byte 2 *
            // 320 * 3 = 1920. Colour bytes come as red, green, blue, so 10 20 30 in hex becomes
            // 0xFF102030.
            const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * width * (colour ? 3 : 1);
            if (colour) {
                std::uint32_t* row = bitmap.Row32(y);
                for (std::size_t x = 0; x < width; ++x)
                    row[x] = 0xFF000000u | static_cast<std::uint32_t>(src[3 * x]) << 16
                        | static_cast<std::uint32_t>(src[3 * x + 1]) << 8 | src[3 * x + 2];
            } else {
                std::copy(src, src + width, bitmap.Row(y));
            }
        }
        dc.StretchBlt(0, 0, client.right - client.left, client.bottom - client.top, bitmap, 0, 0, h.Width, h.Height);
    });
}

void DlgVideoFrame::OnClose()
{
    LiveVideoSettings s = manager_.GetSettings();
    // Clears bit 0 alone, so that the stored setting agrees with the closed window; a value of 7
    // becomes 6.
    s.EnableVideo &= ~1;
    manager_.SetSettings(s);
    Dialog::OnClose();
}

} // namespace vantu
