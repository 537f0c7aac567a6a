#pragma once
// Live video from a camera in the sonar electronics: the settings sent to the
// sonar (type 1241), the reassembly of the frames it sends (type 1240, whole
// or in fragments), and the decoder thread that turns JPEG frames into
// pixels for the video window.
//
// A type-1240 payload is a 48-byte image record header (JpegCodec.h) with
// the fragment index and count, followed by the image data or one fragment
// of it.

#include "display/waterfall/JpegCodec.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace vantu {

struct LiveVideoSettings {
    enum FlagBits : std::int32_t { CaptureOn = 0x1, Colour = 0x2, NoCompression = 0x4 };
    static constexpr std::uint16_t MessageType = 1241;
    static constexpr std::uint8_t Subsystem = 110;
    static constexpr int PayloadBytes = 136;

    std::int32_t flags = 0;
    std::int32_t EnableVideo = 0;
    std::int32_t JPEGQuality = 50;
    std::int32_t Decimation = 6;
    std::int32_t RefocusCount = 0;
    std::int32_t ZoomFactor = 0;
    std::int32_t ChangeCount = -1;

    // Section "Video"; the refocus count starts at 0 and the change count rises.
    void Load();
    void Save() const;
    // The type-1241 payload; off clears the capture bit.
    std::vector<std::uint8_t> Payload(bool off) const;
    bool operator==(const LiveVideoSettings&) const = default;
};

// What the video window last heard of the camera.
struct VideoStatus {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t DataBytes = 0;
    std::int32_t MessageCount = 0;
    std::int32_t FrameNumber = 0;
    std::int32_t FragmentIndex = 0;
    std::int32_t DecodeMs = 0;
};

// Reassembles frames from type-1240 payloads. Every size is checked against
// the payload and the frame limit before anything is allocated.
class VideoFrameAssembler {
public:
    static constexpr std::size_t MaxFrameBytes = JpegCodec::VideoPixelLimit;

    enum class Result { Ignored, Waiting, Assembling, Ready, Abandoned, Refused };
    Result Offer(std::span<const std::uint8_t> payload);

    // A complete frame (header and data) waits to be taken.
    bool FrameWaiting() const { return ready_; }
    std::vector<std::uint8_t> Take();
    int NextIndex() const { return nextIndex_; }
    int Abandoned() const { return abandoned_; }

private:
    void Abandon();

    std::vector<std::uint8_t> frame_;
    ImageRecordHeader header_;
    std::size_t assembled_ = 0;
    int nextIndex_ = -1; // -1: no frame under assembly
    bool ready_ = false;
    int abandoned_ = 0;
};

// The frame shown: pixels (kind 2 or 3) behind a lock, and a paint request.
class VideoDisplayRecord {
public:
    // False (nothing kept) when the record does not hold its pixels.
    bool Put(std::vector<std::uint8_t> record);
    // Calls f(header, pixels) under the lock when a frame is held.
    void Use(const std::function<void(const ImageRecordHeader&, std::span<const std::uint8_t>)>& f);
    bool TakePaintRequest() { return paint_.exchange(false); }
    void RequestPaint() { paint_ = true; }

private:
    std::mutex lock_;
    std::vector<std::uint8_t> record_;
    std::atomic<bool> paint_{false};
};

// Decodes JPEG frames on its own thread (lowest priority) into the display
// record; one frame at a time through a one-slot hand-over. The thread sleeps
// until a frame is handed over rather than looking every 50 ms.
class VideoFrameDecoder {
public:
    VideoFrameDecoder(VideoDisplayRecord& display, std::function<void(int decodeMs)> decoded = {});
    // Ends and joins the thread.
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    // Starts the thread when needed; false (frame dropped) when the slot is busy.
    bool Submit(std::vector<std::uint8_t> frame);
    bool Busy() const { return marked_.load(); }
    int Failures() const { return failures_.load(); }

private:
    void Run();

    VideoDisplayRecord& display_;
    std::function<void(int)> decoded_;
    std::vector<std::uint8_t> slot_;
    std::atomic<bool> marked_{false};
    std::atomic<int> failures_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

class LiveVideoManager {
public:
    // The video window, as the manager sees it.
    class VideoWindow {
    public:
        virtual ~VideoWindow() = default;
        virtual void Show() = 0;
        virtual void Hide() = 0;
    };
    using WindowFactory = std::function<std::unique_ptr<VideoWindow>(LiveVideoManager&)>;
    // Posts a message to the sonar's command link (payload, type, channel,
    // command type, subsystem); 0 posted.
    using Sender = std::function<int(std::span<const std::uint8_t>, int, int, int, int)>;

    LiveVideoManager(Sender sender = {}, WindowFactory factory = {});
    ~LiveVideoManager();

    static LiveVideoManager& Instance();
    void SetWindowFactory(WindowFactory factory) { factory_ = std::move(factory); }
    void SetSender(Sender sender) { sender_ = std::move(sender); }

    void LoadSettings();
    void SaveSettings();
    int CopySettingsIfChanged(LiveVideoSettings& copy);
    void SetSettings(const LiveVideoSettings& settings);
    LiveVideoSettings GetSettings();
    // The settings as off (the exit, when capture is on).
    void SendSettings(bool off);
    // Shows or hides the window by EnableVideo; sends the settings when
    // forced or changed since the last send.
    void Update(bool force);
    void Start() {}
    // The exit: sends the settings as off when capture is on, and closes the window.
    void Stop();
    // Destroys the window (before the window framework ends).
    void CloseWindow();

    void SetStatus(const ImageRecordHeader& frame);
    void SetDecodeTime(int ms);
    VideoStatus GetStatus();
    bool Shown() const { return shown_; }
    VideoWindow* GetWindow() { return window_.get(); }

private:
    std::mutex lock_;
    LiveVideoSettings settings_;
    int sentCount_ = -2;
    VideoStatus status_;
    bool shown_ = false;
    Sender sender_;
    WindowFactory factory_;
    std::unique_ptr<VideoWindow> window_;
};

} // namespace vantu
