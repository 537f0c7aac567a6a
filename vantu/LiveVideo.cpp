/*
 * Moves camera frames from sonar payloads to displayable pixels, and the camera settings out to
 * the sonar. Offer collects fragments until a frame is ready and Take releases it; Submit passes a
 * frame to the decoder thread, which stores the pixels in the display record. The manager guards
 * settings, status and the last sent change count with one lock, but touches the window and its
 * shown flag without it. That lock is not recursive, so the sender and the window are called with
 * it released.
 */
#include "vantu/LiveVideo.h"

#include "core/ChangeCount.h"
#include "core/SettingsSection.h"
#include "platform/clock/Clock.h"

#include <cstring>

namespace vantu {

using namespace nerivade;

namespace {

// Copies the four bytes in host order, which needs no alignment; the caller must keep at + 4
// within the buffer.
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

} // namespace

void LiveVideoSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Video");
    // A fresh object supplies the defaults, so they stand only in the member initialisers and
    // never come from the values being replaced.
    const LiveVideoSettings d;
    flags = SettingsReadInt(s, "flags", d.flags);
    EnableVideo = SettingsReadInt(s, "EnableVideo", d.EnableVideo);
    JPEGQuality = SettingsReadInt(s, "JPEGQuality", d.JPEGQuality);
    Decimation = SettingsReadInt(s, "Decimation", d.Decimation);
    ZoomFactor = SettingsReadInt(s, "ZoomFactor", d.ZoomFactor);
    RefocusCount = 0;
    // The raised count differs from the one last sent, which makes the next Update send the loaded
    // settings.
    ++ChangeCount;
}

void LiveVideoSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Video");
    SettingsWriteInt(s, "flags", flags);
    SettingsWriteInt(s, "EnableVideo", EnableVideo);
    SettingsWriteInt(s, "JPEGQuality", JPEGQuality);
    SettingsWriteInt(s, "Decimation", Decimation);
    SettingsWriteInt(s, "ZoomFactor", ZoomFactor);
}

std::vector<std::uint8_t> LiveVideoSettings::Payload(bool off) const
{
    // Zero filling matters: bytes 4 to 7 and everything from byte 24 on are not written below and
    // go out as 0.
    std::vector<std::uint8_t> b(PayloadBytes, 0);
    // The bit is cleared in the outgoing copy only: flags of 3 go out as 2 while the stored
    // settings keep 3.
    PutI32(b, 0, off ? (flags & ~CaptureOn) : flags);
    PutI32(b, 8, JPEGQuality);
    PutI32(b, 12, Decimation);
    PutI32(b, 16, ZoomFactor);
    PutI32(b, 20, RefocusCount);
    return b;
}

// With the index back at -1, later fragments of the lost frame are ignored until a fragment 0
// starts a new one.
void VideoFrameAssembler::Abandon()
{
    nextIndex_ = -1;
    assembled_ = 0;
    frame_.clear();
    ++abandoned_;
}

VideoFrameAssembler::Result VideoFrameAssembler::Offer(std::span<const std::uint8_t> payload)
{
    ImageRecordHeader h;
    if (!h.Read(payload))
        return Result::Refused;
    // A finished frame is not overwritten. Until Take is called every readable payload is dropped,
    // even a fragment 0, so the rest of that frame is ignored afterwards.
    if (ready_)
        return Result::Waiting;
    const std::span<const std::uint8_t> data = payload.subspan(ImageRecordHeader::Size);
    const bool sizeOk = h.DataSize > 0 && static_cast<std::size_t>(h.DataSize) <= MaxFrameBytes;

    if (h.FragmentCount <= 0) {
        // A whole image: its data size must be what the payload carries.
        if (!sizeOk || static_cast<std::size_t>(h.DataSize) > data.size())
            return Result::Refused;
        // Bytes beyond the stated data size are left out. A whole image also replaces a frame
        // under assembly, without counting it as abandoned.
        frame_.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(ImageRecordHeader::Size + h.DataSize));
        nextIndex_ = -1;
        ready_ = true;
        return Result::Ready;
    }
    if (h.FragmentIndex == 0) {
        if (!sizeOk) {
            if (nextIndex_ >= 0)
                Abandon();
            return Result::Refused;
        }
        // Only the header is copied here; the data of fragment 0 is appended by the common path
        // below. Starting over this way also discards a partial frame, uncounted.
        frame_.assign(payload.begin(), payload.begin() + ImageRecordHeader::Size);
        frame_.reserve(ImageRecordHeader::Size + static_cast<std::size_t>(h.DataSize));
        header_ = h;
        assembled_ = 0;
        nextIndex_ = 0;
    }
    if (nextIndex_ < 0)
        return Result::Ignored;
    // Fragments must come in order and agree with the first one. With a data size of 100000, a
    // first fragment of 60000 bytes leaves room for 40000; one of 50000 would pass the total and
    // drops the frame.
    if (h.FragmentIndex != nextIndex_ || h.DataSize != header_.DataSize || h.Kind != header_.Kind
        || h.FrameNumber != header_.FrameNumber || assembled_ + data.size() > static_cast<std::size_t>(header_.DataSize)) {
        Abandon();
        return Result::Abandoned;
    }
    frame_.insert(frame_.end(), data.begin(), data.end());
    assembled_ += data.size();
    ++nextIndex_;
    // The byte total decides that the frame is complete; the fragment count is not consulted.
    if (assembled_ == static_cast<std::size_t>(header_.DataSize)) {
        nextIndex_ = -1;
        ready_ = true;
        return Result::Ready;
    }
    return Result::Assembling;
}

std::vector<std::uint8_t> VideoFrameAssembler::Take()
{
    std::vector<std::uint8_t> out;
    if (ready_) {
        out.swap(frame_);
        ready_ = false;
    }
    return out;
}

bool VideoDisplayRecord::Put(std::vector<std::uint8_t> record)
{
    ImageRecordHeader h;
    // The subtraction is unsigned, so it relies on Read refusing a record shorter than the header,
    // and must stay after it.
    if (!h.Read(record) || h.PixelBytes() == 0 || record.size() - ImageRecordHeader::Size < h.PixelBytes())
        return false;
    {
        std::lock_guard l(lock_);
        record_ = std::move(record);
    }
    // Raised after the record is in place, so whoever takes the request finds the new pixels.
    paint_ = true;
    return true;
}

void VideoDisplayRecord::Use(const std::function<void(const ImageRecordHeader&, std::span<const std::uint8_t>)>& f)
{
    // The lock is held while f runs: f must not call Put or Use on this record, nor keep the span
    // after returning.
    std::lock_guard l(lock_);
    ImageRecordHeader h;
    if (!h.Read(record_))
        return;
    f(h, std::span<const std::uint8_t>(record_).subspan(ImageRecordHeader::Size, h.PixelBytes()));
}

VideoFrameDecoder::VideoFrameDecoder(VideoDisplayRecord& display, std::function<void(int)> decoded)
    : display_(display), decoded_(std::move(decoded))
{
}

VideoFrameDecoder::~VideoFrameDecoder()
{
    {
        std::lock_guard l(lock_);
        // Set under the lock, so the thread cannot miss it between testing its condition and
        // falling asleep. A decode in progress is finished before the join returns.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool VideoFrameDecoder::Submit(std::vector<std::uint8_t> frame)
{
    std::lock_guard l(lock_);
    // The mark stays set from the hand-over to the end of decoding, so a frame offered meanwhile
    // is refused, not queued.
    if (marked_.load() || stop_)
        return false;
    slot_ = std::move(frame);
    marked_ = true;
    // The first frame needs no wake-up: the new thread waits for the lock held here and then finds
    // the mark already set.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    else
        wake_.notify_one();
    return true;
}

void VideoFrameDecoder::Run()
{
    JpegCodec codec;
    codec.SetPixelLimit(JpegCodec::VideoPixelLimit);
    std::unique_lock lock(lock_);
    while (!stop_) {
        // Sleeps until a frame is submitted (marked under the lock) or the
        // decoder ends.
        wake_.wait(lock, [this] { return stop_ || marked_.load(); });
        if (stop_)
            continue;
        std::vector<std::uint8_t> frame = std::move(slot_);
        // Decoding runs unlocked, so Submit can refuse a frame at once instead of waiting for the
        // decoder.
        lock.unlock();
        const std::uint32_t start = platform::clock::TickCount();
        const std::vector<std::uint8_t>* pixels = codec.Decode(frame);
        const int ms = static_cast<int>(platform::clock::TickCount() - start);
        if (pixels && display_.Put(*pixels)) {
            if (decoded_)
                decoded_(ms);
        } else {
            ++failures_;
        }
        lock.lock();
        marked_ = false;
    }
}

LiveVideoManager::LiveVideoManager(Sender sender, WindowFactory factory)
    : sender_(std::move(sender)), factory_(std::move(factory))
{
}

LiveVideoManager::~LiveVideoManager() = default;

void LiveVideoManager::LoadSettings()
{
    std::lock_guard l(lock_);
    settings_.Load();
}

void LiveVideoManager::SaveSettings()
{
    std::lock_guard l(lock_);
    settings_.Save();
}

int LiveVideoManager::CopySettingsIfChanged(LiveVideoSettings& copy)
{
    std::lock_guard l(lock_);
    return nerivade::CopyIfChanged(settings_, copy);
}

void LiveVideoManager::SetSettings(const LiveVideoSettings& settings)
{
    std::lock_guard l(lock_);
    nerivade::TakeAsChange(settings_, settings);
}

LiveVideoSettings LiveVideoManager::GetSettings()
{
    std::lock_guard l(lock_);
    return settings_;
}

void LiveVideoManager::SendSettings(bool off)
{
    const std::vector<std::uint8_t> payload = GetSettings().Payload(off);
    if (sender_)
        sender_(payload, LiveVideoSettings::MessageType, 0, 0, LiveVideoSettings::Subsystem);
}

void LiveVideoManager::Update(bool force)
{
    const LiveVideoSettings s = GetSettings();
    // Only bit 0 counts, so a value of 2 hides the window. If no window could be made, shown_
    // stays false and the next Update tries again.
    if ((s.EnableVideo & 1) && !shown_) {
        if (!window_ && factory_)
            window_ = factory_(*this);
        if (window_) {
            window_->Show();
            shown_ = true;
        }
    } else if (!(s.EnableVideo & 1) && shown_) {
        if (window_)
            window_->Hide();
        shown_ = false;
    }
    bool send = false;
    {
        std::lock_guard l(lock_);
        if (force || settings_.ChangeCount != sentCount_) {
            // The count is noted under the lock but the sending waits until it is released,
            // because SendSettings locks again through GetSettings.
            sentCount_ = settings_.ChangeCount;
            send = true;
        }
    }
    if (send)
        SendSettings(false);
}

void LiveVideoManager::Stop()
{
    if (GetSettings().flags & LiveVideoSettings::CaptureOn)
        SendSettings(true);
    CloseWindow();
}

void LiveVideoManager::CloseWindow()
{
    window_.reset();
    shown_ = false;
}

void LiveVideoManager::SetStatus(const ImageRecordHeader& frame)
{
    std::lock_guard l(lock_);
    status_.Width = frame.Width;
    status_.Height = frame.Height;
    status_.DataBytes = frame.DataSize;
    ++status_.MessageCount;
    status_.FrameNumber = frame.FrameNumber;
    status_.FragmentIndex = frame.FragmentIndex;
}

void LiveVideoManager::SetDecodeTime(int ms)
{
    std::lock_guard l(lock_);
    status_.DecodeMs = ms;
}

VideoStatus LiveVideoManager::GetStatus()
{
    std::lock_guard l(lock_);
    return status_;
}

} // namespace vantu
