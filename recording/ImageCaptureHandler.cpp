/*
 * Routes display lines to one page collector per channel on a single worker thread. PostLine
 * queues a message; the worker passes it to Handle, which picks the channel, has the line composed
 * into line_ and adds it to the page. Poll notices changed settings through counters and starts,
 * restarts or stops channels. Settings cross threads under parametersLock_ and results under
 * statusLock_, while the worker's steps use channels_ and started_ without a lock.
 */
#include "recording/ImageCaptureHandler.h"

#include <algorithm>
#include <cstring>

#include "recording/PrintFormating.h"
#include "recording/PrintHost.h"
#include "recording/PrinterMessage.h"

namespace nerivade {
namespace {

const char* const kSuffixes[ImageCaptureHandler::kChannels] = {"SB", "L", "H", ""};

// The capture channel of a line, from the system type and its display channel.
int CaptureChannel(int t, int displayChannel)
{
    // These types have both side-scan channels: display channel 2 goes to 1 and 3 goes to 2. The
    // next group has just display channel 2, and the last maps 0 to the sub-bottom channel.
    // Capture channel 3 is never returned.
    if (t == 0 || t == 4 || (t >= 13 && t <= 15) || t == 20 || t == 22 || t == 26 || t == 28 || t == 32 ||
        t == 34 || (t >= 37 && t <= 47) || (t >= 50 && t <= 53) || t == 6)
        return displayChannel == 2 ? 1 : displayChannel == 3 ? 2 : -1;
    if (t == 1 || t == 10 || t == 12 || t == 16 || t == 18 || t == 27 || t == 30 || t == 33)
        return displayChannel == 2 ? 1 : -1;
    if (t == 5 || t == 17 || t == 19)
        return displayChannel == 0 ? 0 : -1;
    return -1;
}

} // namespace

ImageCaptureHandler& ImageCaptureHandler::Instance()
{
    static ImageCaptureHandler handler;
    return handler;
}

// A null host is replaced by the neutral one, so host_ needs no check later. One line buffer
// serves all channels because the worker composes one line at a time.
ImageCaptureHandler::ImageCaptureHandler(PrintHost* host)
    : host_(host ? host : &PrintHost::Neutral()), line_(std::make_unique<std::uint8_t[]>(kLineBytes))
{
    for (int i = 0; i < kChannels; ++i) {
        formatters_[static_cast<std::size_t>(i)] = std::make_unique<PrintFormating>(host_);
        channels_[static_cast<std::size_t>(i)].SetSuffix(kSuffixes[i]);
    }
}

ImageCaptureHandler::~ImageCaptureHandler()
{
    Stop();
}

void ImageCaptureHandler::SetHost(PrintHost* host)
{
    host_ = host ? host : &PrintHost::Neutral();
    for (auto& f : formatters_)
        f->SetHost(host_);
}

ImageCaptureParameters& ImageCaptureHandler::Parameters(int channel)
{
    // Out-of-range channels are clamped: -1 gives 0 and 7 gives 3. No lock is taken here; that is
    // up to the caller.
    return parameters_[static_cast<std::size_t>(std::clamp(channel, 0, kChannels - 1))];
}

ImageCaptureParameters ImageCaptureHandler::GetParameters(int channel)
{
    // The mutex is not recursive, so calling this while holding LockParameters would deadlock.
    std::lock_guard<std::mutex> g(parametersLock_);
    return Parameters(channel);
}

void ImageCaptureHandler::Start()
{
    PrintLineWorker::Steps steps;
    steps.begin = [this] { Begin(); };
    steps.poll = [this] {
        Poll();
        // A started channel's folder is checked every pass.
        return std::find(started_.begin(), started_.end(), true) != started_.end();
    };
    steps.handle = [this](PrinterMessage& message) { Handle(message); };
    steps.end = [this] { Finish(); };
    worker_.Start([this] { LoadSettings(); }, std::move(steps));
    // Locked only now because LoadSettings and Begin take the same mutex; held across
    // worker_.Start it could deadlock.
    std::lock_guard<std::mutex> g(parametersLock_);
    for (ImageCaptureParameters& p : parameters_)
        p.WakeOnChange(&worker_);
}

void ImageCaptureHandler::Stop()
{
    worker_.Stop();
}

int ImageCaptureHandler::PostLine(std::unique_ptr<PrinterMessage> message, bool blocking)
{
    // A blocking poster waits for room, not for the picture work: a full
    // queue holds the caller up instead of losing lines and switching the
    // capture off.
    const int result = blocking ? worker_.PostWhenRoom(std::move(message)) : worker_.Post(std::move(message), false);
    if (result == PrintLineWorker::kQueueFull)
        ++dropped_;
    return result == 0 ? 0 : -1;
}

void ImageCaptureHandler::LoadSettings()
{
    const int systemType = host_->SystemType();
    std::lock_guard<std::mutex> g(parametersLock_);
    for (int i = 0; i < kChannels; ++i)
        parameters_[static_cast<std::size_t>(i)].Load(i, systemType);
    worker_.MarkLoaded();
}

void ImageCaptureHandler::SaveSettings()
{
    if (!worker_.IsLoaded())
        return;
    // Each channel is copied under the lock and saved outside it, so a slow save does not block
    // the other users of the settings.
    for (int i = 0; i < kChannels; ++i) {
        const ImageCaptureParameters p = GetParameters(i);
        if (p.InUse)
            p.Save(i);
    }
}

std::string ImageCaptureHandler::NextFileName(int channel)
{
    // Reads the published copy, as channels_ itself changes on the worker without a lock.
    std::lock_guard<std::mutex> g(statusLock_);
    return nextFileNames_[static_cast<std::size_t>(std::clamp(channel, 0, kChannels - 1))];
}

int ImageCaptureHandler::LastResult(int channel)
{
    std::lock_guard<std::mutex> g(statusLock_);
    return lastResults_[static_cast<std::size_t>(std::clamp(channel, 0, kChannels - 1))];
}

std::string ImageCaptureHandler::LastFile(int channel)
{
    std::lock_guard<std::mutex> g(statusLock_);
    return lastFiles_[static_cast<std::size_t>(std::clamp(channel, 0, kChannels - 1))];
}

void ImageCaptureHandler::Publish(int i)
{
    const auto n = static_cast<std::size_t>(i);
    std::lock_guard<std::mutex> g(statusLock_);
    nextFileNames_[n] = channels_[n].NextFileName();
    lastResults_[n] = channels_[n].LastResult();
    lastFiles_[n] = channels_[n].LastFile();
}

void ImageCaptureHandler::Handle(PrinterMessage& message)
{
    if (!message.firstLine)
        return;
    const DisplayMessage& first = *message.firstLine;
    const int channel = CaptureChannel(host_->SystemType(), first.displayChannel);
    if (channel < 0 || !started_[static_cast<std::size_t>(channel)])
        return;
    const auto n = static_cast<std::size_t>(channel);
    std::uint8_t* line = line_.get();
    // 255 is white in a greyscale picture, so pixels the formatter leaves untouched stay white.
    std::memset(line, 255, kPictureWidth);
    if (channel == 0)
        formatters_[n]->FormatSubBottomLine(&message, line, kPictureWidth);
    else
        formatters_[n]->FormatSideScanLine(&message, line, kPictureWidth);
    const SonarDataHeader& h = first.header;
    // Adds the fraction of the second: 45296789 ms gives 0.789.
    const double t = h.TimeSince1970 + static_cast<double>(h.MillisecondsToday % 1000) / 1000.0;
    const double knots = (h.ValidityFlags & ValiditySpeed) ? h.SpeedKnots() : -1.0;
    channels_[n].AddLine(line, kPictureWidth, t, knots);
    ++captured_;
    Publish(channel);
}

void ImageCaptureHandler::Begin()
{
    // Hands over settings only; a channel starts in Poll, when outputChanges differs from the
    // value last seen.
    for (int i = 0; i < kChannels; ++i) {
        const ImageCaptureParameters p = GetParameters(i);
        formatters_[static_cast<std::size_t>(i)]->SetParameters(p);
        channels_[static_cast<std::size_t>(i)].SetParameters(p);
    }
}

void ImageCaptureHandler::Poll()
{
    for (int i = 0; i < kChannels; ++i) {
        const auto n = static_cast<std::size_t>(i);
        ImageCaptureParameters p;
        bool parametersMoved = false, outputMoved = false;
        {
            std::lock_guard<std::mutex> g(parametersLock_);
            const ImageCaptureParameters& live = parameters_[n];
            // The seen counters stay untouched, so a change made now is noticed once the channel
            // is in use.
            if (!live.InUse)
                continue;
            // Several changes between two passes lead to one update: seen 3 and live 5 restart the
            // output once, with the newest settings. The copy lets the picture work below run
            // without the lock.
            parametersMoved = live.parameterChanges != parameterChangesSeen_[n];
            outputMoved = live.outputChanges != outputChangesSeen_[n];
            parameterChangesSeen_[n] = live.parameterChanges;
            outputChangesSeen_[n] = live.outputChanges;
            if (parametersMoved || outputMoved)
                p = live;
        }
        if (parametersMoved) {
            channels_[n].SetParameters(p);
            formatters_[n]->SetParameters(p);
        }
        if (outputMoved) {
            // A running channel is finished first, even when it starts again at once; a PrinterOn
            // other than 1 leaves it stopped.
            if (started_[n]) {
                started_[n] = false;
                channels_[n].Finish();
            }
            if (p.PrinterOn == 1) {
                channels_[n].Start(p);
                formatters_[n]->Reset();
                started_[n] = true;
            }
        }
        // Keeps the folder result current even when no lines arrive.
        if (started_[n])
            channels_[n].CheckFolder();
        Publish(i);
    }
}

void ImageCaptureHandler::Finish()
{
    for (int i = 0; i < kChannels; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (started_[n]) {
            started_[n] = false;
            channels_[n].Finish();
            // Published after Finish, so the pages see the cleared next name and the last file
            // written.
            Publish(i);
        }
    }
}

} // namespace nerivade
