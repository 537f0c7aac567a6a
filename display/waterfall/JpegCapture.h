#pragma once
// Image capture of a display: the capture page collects the display's lines
// (one image column each, time across, range down) and the capture writes
// them as a JPEG with range grid lines and labels, along-track marks with
// the position, and event marks with their labels, whenever a file-split
// condition is met or the operator saves. Rendering, naming and splitting
// live here so that other programs can drive the same capture.

#include "display/waterfall/JpegCodec.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantu {

class SonarDataCache;

struct JpegCaptureSettings {
    static constexpr std::size_t FileNameMax = 199;
    enum FlagBits : std::int32_t {
        Reverse = 0x1,
        EventLabels = 0x2,
        UseManualSpeed = 0x4,
        PositionText = 0x8,
        EventMarks = 0x10,
        RangeLabels = 0x20,
        TextAlongColumns = 0x40,
    };
    enum Mode : std::int32_t { ModeNone = 0, ModeColumns = 1, ModeDistance = 2, ModeLatitude = 3, ModeLongitude = 4 };

    std::int32_t Display = 0;
    std::int32_t Decimation = 1;
    std::int32_t SampleDecimation = 1;
    std::int32_t QualityFactor = 20;
    std::int32_t GridWidthTraces = 20;
    std::int32_t GridWidthTracesMax = 100;
    std::int32_t GridWidthTracesMaxUnits = ModeNone;
    std::int32_t UnitsPerNewFile = 0;
    float GridSpacing = 0;
    std::int32_t GridSpacingUnits = 1;
    float ManualSpeed = 0;
    std::string FileName = "JPegData";
    float StartDepth = 0;
    float EndDepth = 0;
    std::int32_t Flags = 0;
    std::int32_t EventMarkPercent = 50;
    std::int32_t FontSize = 0;
    std::int32_t TextColor = 0;
    std::int32_t ChangeCount = 0;

    // GridWidthTraces and EventMarkPercent always load as 20 and 50; without
    // the font keys (the sub-bottom program's form) FontSize and TextColor
    // are neither read nor written.
    void Load(const std::string& section = "JpegCapture0", bool withFontKeys = true);
    void Save(const std::string& section = "JpegCapture0", bool withFontKeys = true) const;
    bool operator==(const JpegCaptureSettings&) const = default;
};

// One collected column.
struct CaptureLine {
    std::int32_t FirstSample = 0;      // after sample decimation
    std::int32_t DepthOffset = 0;      // samples
    std::uint32_t SampleIntervalNs = 0; // times the sample decimation
    std::int32_t Latitude = 0;          // 1/10000 minute, antenna-corrected
    std::int32_t Longitude = 0;
    std::int16_t CoordUnits = 0;
    std::int16_t NmeaSpeed = 0;         // knots x 10
    std::uint32_t MillisecondsToday = 0;
    std::int32_t MarkNumber = 0;
    std::string Annotation;             // at most 23 characters
    std::vector<std::uint8_t> Samples;
};

// Follows a split or mark mode along the lines: true when the spacing is
// reached at this line.
class CaptureSpacing {
public:
    void Reset();
    bool Step(const CaptureLine& line, const JpegCaptureSettings& s, int mode, double spacing, int linesSoFar);
    double Speed() const { return speed_; }

private:
    std::optional<std::int64_t> position_;
    std::int64_t distanceMm_ = 0;
    std::optional<std::uint32_t> lastMs_;
    double speed_ = 0;
};

class JpegCapture {
public:
    enum State : int { Idle = 0, Acquiring = 1, Saving = 2, Cancelling = 3 };
    // Lines kept before the capture writes its image on its own.
    static constexpr int MaxLines = 30000;

    struct Services {
        // The cache of a display in the first display document (null when
        // there is none).
        std::function<const SonarDataCache*(int display)> DisplayCache;
        // The antenna correction of a ping's position, 1/10000 minute.
        std::function<void(std::span<const std::uint8_t> header, int& dLat, int& dLon)> AntennaOffset;
        // The user's range unit in samples of a display.
        std::function<int(int display, double value)> UserUnitsToSample;
        // The display's MaxDepth in samples when it is depth-referenced.
        std::function<std::optional<int>(int display)> MaxDepthSamples;
        std::function<int()> WaterSoundSpeed;
        std::function<bool(const std::filesystem::path&)> Exists;
        // A diagnostic for the operator.
        std::function<void(const std::string&)> Report;
    };

    JpegCapture();
    explicit JpegCapture(Services services);

    void Load(const std::string& section = "JpegCapture0") { Settings s = GetSettings(); s.Load(section, withFontKeys_); SetSettings(s); }
    void Save(const std::string& section = "JpegCapture0");
    using Settings = JpegCaptureSettings;
    Settings GetSettings();
    int CopySettingsIfChanged(Settings& copy);
    void SetSettings(const Settings& settings);
    void SetFontKeys(bool with) { withFontKeys_ = with; }

    // 0 without data; otherwise acquiring from the cache's newest line, and
    // the cache count.
    int Restart();
    // The collection step (the capture page's poll; nothing unless acquiring): the
    // display's pings added since the last step, oldest first, reduced by
    // the sample decimation fixed at Restart and by the ping decimation, as
    // lines; each finished line goes through CheckFileSplit. A display
    // without data ends the capture. Pings whose sample interval or sound
    // speed is 0 are skipped.
    void CollectLines();
    // The same over a given cache (null: no data).
    void CollectLines(const SonarDataCache* cache);
    struct Collection {
        int SampleDecimation = 1;
        int AddCountSeen = 0;
        std::optional<CaptureLine> Building;
        int PingPhase = 0;
        int Lines = 0;
        std::int64_t Bytes = 0;
        std::uint32_t LastPing = 0;
    };
    Collection Collected();
    static constexpr int LineHeaderBytes = 68;
    // Appends a collected line; then CheckFileSplit.
    void AddLine(CaptureLine line);
    // True when the line met the split condition and an image was written.
    bool CheckFileSplit(const CaptureLine& line);
    // Writes the collected lines to a new file and clears them; false (lines
    // kept, with a diagnostic) when nothing could be written.
    bool WriteImage();
    void Clear();

    int State() const { return state_.load(); }
    // The capture pages' status line of a state: "IDLE ", "SAVING ",
    // "CANCEL " or "ACQUIRE Ping %d Lines %d MB %d" (whole megabytes).
    static std::string StatusText(int state, const Collection& collected);
    void SetState(int state) { state_ = state; }
    int LineCount();
    std::vector<CaptureLine> CopyLines();
    int ImageCount() const { return images_.load(); }
    int NewestPingIndex() const { return newestIndex_; }
    const std::string& LastImage() const { return lastImage_; }
    const std::string& LastError() const { return lastError_; }

    // The first free name of "stem.jpg", "stem1.jpg" … "stem999.jpg", the
    // stem being the file name without trailing digits; the new file name
    // (stem or stem and number) beside it.
    static std::optional<std::pair<std::filesystem::path, std::string>>
    NextImageName(const std::string& fileName, const std::function<bool(const std::filesystem::path&)>& exists);

    // The picture of the collected lines (for the encoder and tests):
    // top-down rows, 1 or 3 bytes a pixel.
    struct Image {
        int Width = 0;
        int Height = 0;
        int Channels = 1;
        std::vector<std::uint8_t> Pixels;
    };
    std::optional<Image> Render();

private:
    bool Fail(const std::string& text);

    Services services_;
    std::mutex lock_;
    Settings settings_;
    bool withFontKeys_ = true;
    std::vector<CaptureLine> lines_;
    Collection collect_;
    CaptureSpacing split_;
    std::atomic<int> state_{Idle};
    std::atomic<int> images_{0};
    int newestIndex_ = 0;
    std::string lastImage_;
    std::string lastError_;
};

} // namespace vantu
