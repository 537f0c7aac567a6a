#pragma once
// The sub-bottom section on a thermal line printer. Each processed ping of
// displays 0..2 becomes one printed line (or several copies), laid out in up
// to three sections across the paper with an annotation strip at its edge,
// distance and event marks, grid ticks and a bottom marker. Lines are
// composed on the display processing's thread into a ring of 32 lines; the
// printer's own thread writes them out by the model's output method, as the
// capability file "./PrintCap.ini" names it: the port as a device (LPT n)
// or the port's registers with one of several handshakes.
//
// The ring's two indices are atomic, each written by one thread; reloading
// the capabilities pauses the printer thread and waits until it says it
// stopped touching the buffers. Nothing waits without bound: a full ring
// drops live lines (playback waits for the printer while the program runs),
// every handshake polls a fixed number of times, and Stop wakes the thread
// and joins it.

#include "recording/PrinterCapabilities.h"
#include "subbottom/DisplayProcessingParameters.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform::draw {
class Bitmap;
}
namespace platform::serial {
class ParallelDevice;
class PortRegisters;
} // namespace platform::serial

namespace subbottom {

struct DisplayRecord;

struct PrintSettings {
    static constexpr int Displays = 3;
    static constexpr int PrinterNameMax = 99;
    // Decimation: n > 1 prints every n-th ping, -2..-10 prints each ping that
    // many times; the range the printer can carry out.
    static constexpr int MinDecimation = -10;
    static constexpr int MaxDecimation = 100;
    enum FlagBits : std::int32_t {
        MirrorLine = 0x01, BottomMarker = 0x02, MirrorAnnotation = 0x04, ReflectionScale = 0x08,
        TextsUpsideDown = 0x10, UseManualSpeed = 0x20, SpeedText = 0x40, MarkText = 0x80, MarkLine = 0x100,
    };

    std::int32_t Enabled = 0;
    std::int32_t ChangeCount = 0;
    std::int32_t Decimation = 1;
    std::array<std::int32_t, Displays> StartDepth{0, 0, 0};
    std::array<std::int32_t, Displays> EndDepth{1000, 1000, 1000};
    std::array<float, Displays> Gain{0, 0, 0};
    std::array<std::int32_t, Displays> Percent{100, 0, 0};
    std::int32_t MarkPercent = 50;
    std::int32_t GridSpacing = 0;
    std::int32_t GridSpacingUnits = 0; // 1 metres, 2 ms, 3 samples
    std::int32_t GridWidth = 15;
    std::int32_t DistanceIndicator = 0;
    std::int32_t DistanceIndicatorUnits = 0; // 1 metres run, 2 coordinate Y, 3 coordinate X
    float ManualSpeed = 0;
    std::int32_t PMin = 0;
    std::int32_t PMax = 255;
    std::int32_t Port = 1;
    std::int32_t Flags = 0;
    std::string Printer;

    // Sections "Print%d" and "Print%d_D%d" of the current settings file.
    void Load(int slot);
    void Save(int slot) const;
};

// What the printer reads of the rest of the program.
struct PrinterSources {
    std::function<DisplayProcessingParameters(int display)> display;
    std::function<int()> waterSoundSpeed;
    std::function<int()> altitudeSource;
    std::function<bool()> playbackRunning;
    std::function<bool()> programRunning;
    // The annotation block's date and time, position and course and speed
    // texts of a ping.
    std::function<std::array<std::string, 3>(const DisplayRecord&)> statusTexts;
    // The file the block names: "NO FILE", the recording's base name or the
    // played file.
    std::function<std::string()> fileName;
    // Diagnostics (a damaged capability section, a refused port).
    std::function<void(const std::string&)> log;
    std::string capabilityFile = nerivade::PrinterCapabilities::File;
};

class ThermalPrinter {
public:
    static constexpr int RingLines = 32;
    static constexpr int FullAt = 28;       // no new ping while this many wait
    static constexpr int FailAt = 31;       // a copy fails while this many wait
    static constexpr int PingSlots = 8;
    static constexpr int StripBytes = 232;  // IOMethod 6: 116
    static constexpr int BlockWidth = 210;
    static constexpr int BlockHeight = 116;
    static constexpr int BannerWidth = 430;
    static constexpr int BannerHeight = 126;
    static constexpr int TextWidth = 430;
    static constexpr int TextHeight = 44;
    static constexpr std::uint32_t ShortPolls = 61440;
    static constexpr std::uint32_t LongPolls = 15728640;
    static constexpr int StartupBlockBytes = 384;
    static constexpr int SetupBlockBytes = 4100;
    static constexpr int PaperFeeds = 1740;

    static nerivade::PrinterCapabilities::Limits CapabilityLimits() { return {StripBytes + 1, 8}; }
    // The register base a direct method uses for a Port setting, or 0 when
    // the setting names no parallel port (only 0x378, 0x278 and 0x3BC).
    static std::uint16_t DirectBase(int port);
    // The annotation's redraw period in lines (420; IOMethod 6: 210).
    static int BannerPeriod(int ioMethod) { return ioMethod == 6 ? 210 : 420; }

    ThermalPrinter(int slot, PrinterSources sources);
    ~ThermalPrinter();
    ThermalPrinter(const ThermalPrinter&) = delete;
    ThermalPrinter& operator=(const ThermalPrinter&) = delete;

    // The slot's settings, offered by the owner; taken at the next ping.
    void OfferSettings(const PrintSettings& settings);
    // One processed ping, on the display processing's thread.
    void OnPing(const DisplayRecord& record);
    // Wakes the printer thread and joins it; waiting lines are dropped and
    // the port closed.
    void Stop();

    struct Status {
        int bannerCounter = 0;
        int printed = 0;
        int waiting = 0;
        int failed = 0;
        int period = 420;
    };
    Status GetStatus() const;

    // Tests: the lines in order as they would go to the port, instead of the
    // printer thread (their bytes before the model's encoding).
    void CaptureLines(std::vector<std::vector<std::uint8_t>>* out) { capture_ = out; }
    // Sends one encoded line by the model's method on the calling thread
    // (the printer thread's step); true when it went out.
    bool WriteLine(std::span<const std::uint8_t> line);
    bool OpenPort();
    void ClosePort();
    const nerivade::PrinterCapabilities& Capabilities() const { return caps_; }
    int StallCount() const { return stall_; }

private:
    struct PingSlot {
        std::uint32_t number = 0;
        unsigned composed = 0;
        std::vector<std::uint8_t> line;
        int startFreq = 0, endFreq = 0, sweep = 0;
        int mark = 0;
        std::string annotation;
        std::array<std::pair<int, int>, PrintSettings::Displays> window{};
        float reflection = 0;
        std::array<std::string, 3> texts;
        bool flushed = true;
    };

    void TakeSettings();
    bool LoadCapabilities();
    PingSlot* FindSlot(std::uint32_t n);
    void ResetSlots();
    void Compose(PingSlot& slot, const DisplayRecord& record, int d);
    void DrawSection(PingSlot& slot, const DisplayRecord& record, int d, int start, int width);
    bool DistanceMarkDue(const DisplayRecord& record);
    void Flush(std::uint32_t upTo);
    void DrawBlock(const PingSlot& slot);
    void WriteStrip(std::uint8_t* strip);
    void DrawText(platform::draw::Bitmap& bitmap, const std::string& text, int& widthOut);
    void PrintTextRow(const platform::draw::Bitmap& bitmap, int& rowsLeft, int textWidth, std::uint8_t* section,
                      int width);
    void Queue(const std::vector<std::uint8_t>& line);
    void EnsureThread();
    void Run();
    void Sleep(int ms);
    bool SendDirect(std::span<const std::uint8_t> bytes, int method);
    bool WriteDevice(std::span<const std::uint8_t> bytes);

    const int slot_;
    PrinterSources sources_;
    std::mutex offerLock_;
    PrintSettings offered_;
    bool haveOffer_ = false;
    PrintSettings settings_; // the display thread's copy
    bool haveSettings_ = false;

    nerivade::PrinterCapabilities caps_;
    std::atomic<bool> capsLoaded_{false};
    mutable std::mutex capsLock_; // the printer thread's view of caps_ and the port
    int port_ = 1;

    std::array<std::vector<std::uint8_t>, RingLines> ring_;
    std::atomic<std::uint32_t> writeIndex_{0};
    std::atomic<std::uint32_t> readIndex_{0};
    std::atomic<int> printed_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> bannerCounter_{1000};

    std::array<PingSlot, PingSlots> slots_{};
    std::uint32_t taken_ = 0, flushedCount_ = 0;
    std::uint32_t newest_ = 0;

    std::unique_ptr<platform::draw::Bitmap> banner_;
    std::unique_ptr<platform::draw::Bitmap> markText_;
    std::unique_ptr<platform::draw::Bitmap> speedText_;
    int markRows_ = 0, markWidth_ = 0;
    int speedRows_ = 0, speedWidth_ = 0;
    double run_ = 0;
    std::uint32_t lastMs_ = 0;
    bool haveLastMs_ = false;
    std::int64_t lastCoordinate_ = 0;
    bool haveCoordinate_ = false;
    float speed_ = 0;
    int lastMark_ = 0;
    std::string lastAnnotation_;
    std::vector<std::vector<std::uint8_t>>* capture_ = nullptr;

    // The printer thread and its port.
    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> pauseSeen_{false};
    std::atomic<bool> printing_{false};
    std::unique_ptr<platform::serial::ParallelDevice> device_;
    std::unique_ptr<platform::serial::PortRegisters> registers_;
    bool open_ = false;
    int stall_ = 0;
    int stallTotal_ = 0;
    std::uint32_t lastLineMs_ = 0;
};

} // namespace subbottom
