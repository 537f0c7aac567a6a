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
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::serial {
class ParallelDevice;
class PortRegisters;
}
namespace nerivade {
class PrintLineWorker;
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
    void Send(std::span<const std::uint8_t> line);
    void EnsureThread();

    int printer_;
    PrintSources sources_;
    std::mutex settingsLock_;
    PrintSettings offered_;
    PrintSettings settings_;
    bool haveSettings_ = false;
    PrintCapabilities caps_;
    std::array<Slot, Slots> ring_;
    int head_ = 0; // ring position of the newest slot
    int newestIndex_ = -1;
    std::vector<std::uint8_t> banner_; // BannerWidth x BannerHeight, 1 black
    int bannerLines_ = 1000;
    std::uint32_t lastPing_ = 0;
    bool bannerDrawnOnce_ = false;

    std::unique_ptr<nerivade::PrintLineWorker> worker_;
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
