#pragma once
// Image capture: every line display processing would print can also go to a
// capture channel (0 sub-bottom, 1 low frequency, 2 high frequency, 3 spare),
// which collects the lines of a page and writes them as a greyscale JPEG.
// Lines arrive as print units through a queue; one worker thread composes
// each into a 1728-pixel picture line, collects the lines and writes the
// pictures.
//
// Posting never waits for the worker's picture work: a blocking post waits
// only while the queue is full (display processing posts so, and no line is
// lost); a non-blocking one drops and counts the line then. A missing or unwritable folder is reported through the
// channel's last result; the lines wait and go into the next picture that
// can be written.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "recording/ImageCaptureChannel.h"
#include "recording/ImageCaptureParameters.h"
#include "recording/PrintLineWorker.h"

namespace nerivade {

class PrintFormating;
class PrintHost;
class PrinterMessage;

class ImageCaptureHandler {
public:
    static constexpr int kChannels = 4;
    static constexpr std::uint32_t kQueueEntries = 8192;
    static constexpr int kLineBytes = 8192;
    static constexpr int kPictureWidth = 1728;

    static ImageCaptureHandler& Instance();

    explicit ImageCaptureHandler(PrintHost* host = nullptr);
    virtual ~ImageCaptureHandler();
    ImageCaptureHandler(const ImageCaptureHandler&) = delete;
    ImageCaptureHandler& operator=(const ImageCaptureHandler&) = delete;

    // Before Start.
    void SetHost(PrintHost* host);

    // Once: loads the settings unless loaded, creates the queue and starts
    // the worker.
    void Start();
    // Ends the worker (it drains the queue and writes every started channel's
    // page) and clears the started and loaded flags.
    void Stop();

    // Takes the message: 0 when queued; -1 (the message destroyed) when null,
    // without a queue, once the worker stops, or when a non-blocking post
    // finds the queue full (counted in DroppedLines). A blocking post waits
    // for room.
    int PostLine(std::unique_ptr<PrinterMessage> message, bool blocking);

    void LoadSettings();
    // Only when loaded, only channels in use.
    void SaveSettings();

    // The live settings of channel 0..3. Writers hold the lock while they
    // change fields and raise a counter; the worker copies under it.
    std::unique_lock<std::mutex> LockParameters() { return std::unique_lock<std::mutex>(parametersLock_); }
    ImageCaptureParameters& Parameters(int channel);
    ImageCaptureParameters GetParameters(int channel);

    // For the pages: the name the next picture would get and the last result
    // (0, -100 buffer error, -101 folder missing, or the JPEG library's status).
    std::string NextFileName(int channel);
    int LastResult(int channel);
    // The file the channel's last picture went to.
    std::string LastFile(int channel);

    std::int64_t DroppedLines() const { return dropped_.load(); }
    std::int64_t LinesCaptured() const { return captured_.load(); }
    bool IsStarted() const { return worker_.IsStarted(); }

private:
    void Begin();
    void Poll();
    void Finish();
    void Handle(PrinterMessage& message);
    void Publish(int channel);

    PrintHost* host_;
    std::mutex parametersLock_;
    std::array<ImageCaptureParameters, kChannels> parameters_;
    std::array<ImageCaptureChannel, kChannels> channels_;
    std::array<std::unique_ptr<PrintFormating>, kChannels> formatters_;
    std::unique_ptr<std::uint8_t[]> line_;
    std::array<bool, kChannels> started_{};
    std::array<std::int32_t, kChannels> parameterChangesSeen_{};
    std::array<std::int32_t, kChannels> outputChangesSeen_{};
    std::mutex statusLock_;
    std::array<std::string, kChannels> nextFileNames_;
    std::array<std::string, kChannels> lastFiles_;
    std::array<int, kChannels> lastResults_{};
    std::atomic<std::int64_t> dropped_{0};
    std::atomic<std::int64_t> captured_{0};
    // Declared last, so destroyed first: its thread ends before what it uses.
    PrintLineWorker worker_{kQueueEntries};
};

} // namespace nerivade
