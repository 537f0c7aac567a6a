#pragma once
// The live video window: a modeless dialog that observes the data hub,
// reassembles the camera's frames, has JPEG frames decoded on the decoder
// thread and draws the latest frame stretched over its client area.

#include "core/MessageObserver.h"
#include "platform/ui/Dialog.h"
#include "vantu/LiveVideo.h"

#include <memory>
#include <mutex>

namespace nerivade {
class MessageProcessor;
}

namespace vantu {

class DlgVideoFrame : public platform::ui::Dialog,
                      public nerivade::MessageObserver,
                      public LiveVideoManager::VideoWindow {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr unsigned TimerId = 2;
    static constexpr unsigned TimerMs = 100;
    static constexpr std::uint16_t VideoMessageType = 1240;

    // `hub` may be null (no frames arrive).
    DlgVideoFrame(LiveVideoManager& manager, nerivade::MessageProcessor* hub, platform::ui::Window* parent = nullptr);
    // Leaves the hub, then joins the decoder.
    ~DlgVideoFrame() override;

    // LiveVideoManager::VideoWindow.
    void Show() override;
    void Hide() override;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    // The timer's step (public for tests).
    void OnTimer(unsigned id) override;

    VideoDisplayRecord& Display() { return display_; }
    int DroppedFrames() const { return dropped_; }

protected:
    bool OnInitDialog() override;
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnClose() override;

private:
    LiveVideoManager& manager_;
    nerivade::MessageProcessor* hub_;
    bool observing_ = false;
    std::mutex assemblerLock_;
    VideoFrameAssembler assembler_;
    VideoDisplayRecord display_;
    std::unique_ptr<VideoFrameDecoder> decoder_;
    int dropped_ = 0;
};

} // namespace vantu
