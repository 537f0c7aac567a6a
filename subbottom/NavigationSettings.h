#pragma once
// The sub-bottom program's navigation settings (section "Nav" and the input
// sections "Nav0" .. "Nav2"), its track file (.nav, one line per second of
// displayed pings, and every marked ping) and its bottom-digitize file
// (.dat, one line per bottom point the operator clicks). Each file is
// NavFile + ".nav" unless that exists, then the first free numbered one
// (000 .. 999; when all exist the last is appended to); the choice is kept
// until the file settings change.

#include "core/SonarDataHeader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace subbottom {

struct NavigationInputSettings {
    int Baud = 4800;
    int Port = 2;
    int Enable = 0;
    bool operator==(const NavigationInputSettings&) const = default;
};

struct NavigationBlock {
    std::array<NavigationInputSettings, 3> inputs{};
    int NmeaTimeSync = 1;
    int ScopePulseEnable = 0;
    int TSBias = 0;
    int TSScopeOutPort = 0;
    int XYORLatLong = 1; // 0 GXY, 1 latitude/longitude, 2 GGU
    int changeCount = 0;
};

struct NavigationFiles {
    static constexpr std::size_t NameMax = 80;
    std::string NavFile;
    std::string BottomDigitizeFile;
    int Flags = 0; // bit 0 track file, bit 1 bottom-digitize file
    int BottomLayer = 0;
    int changeCount = -1;
};

// What the track and digitize lines read of a displayed ping.
struct TrackPoint {
    nerivade::SonarDataHeader header;
    int bottomSample = 0;
    float reflectionCoefDb = 0.0f;
    bool marked = false;
};

class NavigationSettings {
public:
    static NavigationSettings& Instance();

    void LoadSettings();
    void SaveSettings();
    bool IsLoaded() const { return loaded_; }
    NavigationBlock GetBlock() const;
    void SetBlock(const NavigationBlock& block);
    int GetChangeCount() const;
    // Copies the file settings when they changed since the caller's copy.
    bool GetFiles(NavigationFiles& files) const;
    void SetFiles(const NavigationFiles& files);

    void WriteTrackLine(const TrackPoint& point);
    void WriteDigitizeLine(const TrackPoint& point, double bottomDepth, double clickedDepth);
    // The lines as they are written (for the files' readers and tests).
    static std::string TrackLine(const TrackPoint& point, int userUnits, int soundSpeed);
    static std::string DigitizeLine(const TrackPoint& point, double bottomDepth, double clickedDepth, int bottomLayer);
    // The file a base name chooses: base + ext, else base + "%03d" + ext.
    static std::string ChooseFile(const std::string& base, const std::string& ext, int& index);
    std::string TrackFileName() const;
    std::string DigitizeFileName() const;

private:
    mutable std::mutex lock_;
    NavigationBlock block_;
    NavigationFiles files_;
    bool loaded_ = false;
    int trackIndex_ = -2; // -2 not chosen, -1 base, 0..999 numbered
    int digitizeIndex_ = -2;
    std::string trackFile_;
    std::string digitizeFile_;
    std::int64_t lastTrackSecond_ = -1;
};

} // namespace subbottom
