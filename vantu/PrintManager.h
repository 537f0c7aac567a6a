#pragma once
// The strip printout on up to four line-scan thermal printers: each printer
// gets up to three side-by-side strips (one per display) scaled to its paper
// line, with event, grid, bottom and edge marks and a sideways text banner
// along the paper edge. Lines are assembled per ping, queued and sent by the
// printer's own thread through the parallel port (as a device file or by its
// registers).
//
// A stalled printer never holds the display pipeline: a full queue drops the
// line and counts it.

#include "recording/PrinterCapabilities.h"
#include "vantu/DisplayProcessingParameters.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform::serial {
class ParallelDevice;
class PortRegisters;
}
namespace vantu {

struct SonarDataCacheElement;

// Vantu's printers: a 160-byte banner strip on every line, output methods
// 0..2.
struct PrintCapabilities : nerivade::PrinterCapabilities {
    static constexpr const char* DefaultType = DefaultModel;
    static constexpr int BannerBytes = 160;

    static PrintCapabilities Read(const std::string& type, const std::string& file = File,
                                  std::string* problem = nullptr);
};

struct PrintStrip {
    float StartDepth = 0;
    float Depth = 1000;
    float Gain = 0;
    std::int32_t Percent = 0;
    bool operator==(const PrintStrip&) const = default;
};

struct PrintSettings {
    static constexpr int Strips = 3;
    enum FlagBits : std::int32_t { ReflectionScale = 0x1, TenthTicks = 0x2 };

    std::int32_t Enabled = 0;
    std::int32_t Flags = 0;
    std::int32_t Decimation = 1;
    float GridSpacing = 0;
    std::int32_t GridWidth = 0;
    std::int32_t PMin = 0;
    std::int32_t PMax = 255;
    std::int32_t Port = 1;
    std::string Printer;
    std::array<PrintStrip, Strips> Strip;
    std::int32_t ChangeCount = 0;

    // Sections "Print%d" and "Print%d_D%d"; Enabled is read, never written.
    void Load(int printer);
    void Save(int printer) const;
    bool operator==(const PrintSettings&) const = default;
};

// Where each strip lies on a line of width w (the line less its banner).
struct StripPlace {
    int start = 0;
    int width = 0;
};
std::array<StripPlace, PrintSettings::Strips> StripLayout(int w, const PrintSettings& s);

using nerivade::EncodePrinterLine;

// What a printer worker reads of the rest of the program.
struct PrintSources {
    std::function<DisplayProcessingParameters(int display)> Display;
    std::function<int(const DisplayProcessingParameters&, double)> UserUnitsToSample;
    std::function<int()> WaterSoundSpeed;
    std::function<bool()> IsPlayback;
    // Banner lines 2-5: position, attitude, time and speed, file.
    std::function<std::array<std::string, 4>(const SonarDataCacheElement&)> BannerTexts;
    std::string CapabilityFile = PrintCapabilities::File;
};

struct PrinterStatus {
    std::int32_t BannerLines = 0;
    std::int32_t Sent = 0;
    std::int32_t Waiting = 0;
    std::int32_t FailedOrDropped = 0;
};

class PrintWorker {
public:
    static constexpr int Slots = 8;
    static constexpr int QueueLines = 32;
    static constexpr int MaxGap = 6;
    static constexpr int BannerWidth = 512;
    static constexpr int BannerHeight = 128;
    static constexpr int BannerRedrawLines = 500;
    // After a settings change the print thread closes the port, reads the
    // printer type again and waits this long before it opens the port anew.
    static constexpr std::chrono::milliseconds ReloadWait{500};

    PrintWorker(int printer, PrintSources sources);
    // Joins the print thread.
    ~PrintWorker();
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    void SetSettings(const PrintSettings& settings);
    // A display line of display d (the line's own display number).
    void AddLine(const SonarDataCacheElement& line);
    PrinterStatus GetStatus() const;
    // Stops the thread and drops the queue.
    void Stop();
    // Whether the print thread holds the printer's port open.
    bool PortOpen() const { return portOpen_.load(); }

    // Test access: the finished lines in order, before the queue (when a
    // capture is set, lines go there instead of the thread).
    void CaptureLines(std::vector<std::vector<std::uint8_t>>* out) { capture_ = out; }
    const PrintCapabilities& Capabilities() const { return caps_; }

private:
    struct Slot {
        int index = -1;
        unsigned mask = 0;
        std::vector<std::uint8_t> pixels;
        std::array<std::pair<double, double>, PrintSettings::Strips> window{};
        std::uint32_t ping = 0;
    };

    void TakeSettings();
    Slot* FindSlot(int index);
    void RenderStrip(Slot& slot, const SonarDataCacheElement& line, int d, const StripPlace& place);
    void Finish(Slot& slot, const SonarDataCacheElement& line);
    void DrawBanner(const Slot& slot, const SonarDataCacheElement& line);
    void Queue(std::vector<std::uint8_t> bytes);
    void EnsureThread();
    // The print thread: its settings and capabilities are its own copies,
    // taken under the lock, so the assembly may change its own at any time.
    void Run();
    void Send(std::span<const std::uint8_t> line, const PrintSettings& settings, const PrintCapabilities& caps);
    void ClosePort();
    // Under the lock: the waiting lines are dropped and counted.
    void DropQueue();
    bool SettingsOffered() const { return !havePortSettings_ || offered_.ChangeCount != portSettings_.ChangeCount; }

    int printer_;
    PrintSources sources_;
    // Guards what the pipeline, the pages and the print thread share: the
    // offered settings, the line queue and the stop request.
    mutable std::mutex lock_;
    std::condition_variable wake_;
    PrintSettings offered_;
    // The assembly's copies (display pipeline thread).
    PrintSettings settings_;
    bool haveSettings_ = false;
    PrintCapabilities caps_;
    std::array<Slot, Slots> ring_;
    int head_ = 0; // ring position of the newest slot
    int newestIndex_ = -1;
    std::vector<std::uint8_t> banner_; // BannerWidth x BannerHeight, 1 black
    std::atomic<int> bannerLines_{1000};
    std::uint32_t lastPing_ = 0;
    bool bannerDrawnOnce_ = false;

    std::thread thread_;
    bool stop_ = false;
    std::deque<std::vector<std::uint8_t>> lines_;
    // The print thread's copies.
    PrintSettings portSettings_;
    PrintCapabilities portCaps_;
    bool havePortSettings_ = false;
    std::atomic<bool> portOpen_{false};
    std::atomic<int> queued_{0};
    std::atomic<int> printed_{0};
    std::atomic<int> sent_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> consecutiveFailures_{0};
    std::unique_ptr<platform::serial::ParallelDevice> device_;
    std::unique_ptr<platform::serial::PortRegisters> registers_;
    std::uint32_t lastSendMs_ = 0;
    std::vector<std::vector<std::uint8_t>>* capture_ = nullptr;
};

class PrintManager {
public:
    static constexpr int Printers = 4;
    enum Flags { Started = 1, Loaded = 2 };

    explicit PrintManager(PrintSources sources = {});
    ~PrintManager();
    static PrintManager& Instance();

    void Start();
    void Stop();
    void LoadSettings();
    void SaveSettings();
    int CopySettingsIfChanged(int printer, PrintSettings& copy);
    void SetSettings(int printer, const PrintSettings& settings);
    std::array<std::int32_t, 7> GetPrinterStatus(int printer);
    void AddLine(const SonarDataCacheElement& line);
    // The printer types of the capability file.
    std::vector<std::string> PrinterTypes();
    PrintWorker* Worker(int printer) { return printer >= 0 && printer < Printers ? workers_[static_cast<std::size_t>(printer)].get() : nullptr; }

private:
    PrintSources sources_;
    std::mutex lock_;
    std::array<PrintSettings, Printers> settings_;
    std::array<std::unique_ptr<PrintWorker>, Printers> workers_;
    std::vector<std::string> types_;
    std::atomic<unsigned> flags_{0};
};

} // namespace vantu
