#pragma once

// The display document of the display window: it takes in every finished
// display line the window's timer drains from the display line queue, keeps
// the annotation of the last line, keeps the display settings the views and
// the display pages share (sections "Motif", "Bottom", "Format", "Display"),
// and routes lines, settings updates, palettes and screen copies to the views
// registered with it. User-interface thread only.

#include <array>
#include <cstdint>
#include <string>

namespace nerivade {

class DisplayControlPage;
class DisplayMessage;
class DisplayWindowHost;
class CReflectionView;
class CSBWaterFallView;
class CSBWaveFormView;
class CWaterFallView;
class CWaveFormView;

class CSubBottomData {
public:
    // Update hints: a new line of the view's channel; settings may have changed.
    static constexpr int kHintNewLine = 1000;
    static constexpr int kHintSettings = 1002;
    // Displays of the zoom, lines and start values, in settings order.
    enum Display { LowPort = 0, LowStarboard = 1, HighPort = 2, HighStarboard = 3, SB = 4, SBC1 = 5 };

    // The views must already be registered: the constructor tells them their
    // display numbers.
    explicit CSubBottomData(DisplayWindowHost& host);
    ~CSubBottomData();
    CSubBottomData(const CSubBottomData&) = delete;
    CSubBottomData& operator=(const CSubBottomData&) = delete;

    DisplayWindowHost& Host() const { return host_; }
    int SystemType() const;

    // Takes the line over (it is deleted here); 1 when a line was taken.
    // Null: every view updates its settings (hint 1002).
    int AddDisplayMessage(DisplayMessage* line);
    // The lines from here up to AddDisplayMessage(nullptr) come in together
    // (the display window's tick): the side-scan views draw them once all
    // are in, each waterfall under one scroll of its image. Outside such a
    // batch each line is drawn as it comes.
    void BeginLines() { batch_ = true; }
    // Draws what the side-scan views hold back.
    void DrawPending();
    void UpdateAllViews();
    void UpdateWaterfallViews();
    void UpdateTraceViews();
    void RefreshViews();
    // Display index: 0 sub-bottom, 1 low frequency, 2 high frequency, 3 second sub-bottom.
    void SetPalette(int display, const std::string& name);
    void LoadSettings();
    void SaveSettings();
    // Display pages call this after every change; the views re-lay out 500 ms later.
    void TouchSettings();

    // View registry, filled by the views themselves in creation order.
    // Side-scan slots by key - 2: low port, low starboard, high port, high starboard.
    bool RegisterWaterfall(CWaterFallView* view);
    bool RegisterTrace(CWaveFormView* view);
    // Sub-bottom slots by key: 0 the first channel, 1 the second.
    bool RegisterSubBottomWaterfall(CSBWaterFallView* view);
    bool RegisterSubBottomTrace(CSBWaveFormView* view);
    void RegisterReflection(CReflectionView* view) { reflection_ = view; }
    void Unregister(const void* view);
    // The transmit and receive pages (slots 1 to 15 of the display window)
    // register here; each ping's readouts go to the page of the system type.
    // A page leaving unregisters with a null page.
    static constexpr int kReadoutPageSlots = 15;
    void RegisterReadoutPage(int slot, DisplayControlPage* page);
    DisplayControlPage* ReadoutPage(int slot) const;
    CSBWaterFallView* SubBottomWaterfall(int slot) const { return slot == 0 || slot == 1 ? sbWaterfalls_[static_cast<std::size_t>(slot)] : nullptr; }
    CSBWaveFormView* SubBottomTrace(int slot) const { return slot == 0 || slot == 1 ? sbTraces_[static_cast<std::size_t>(slot)] : nullptr; }
    CReflectionView* Reflection() const { return reflection_; }
    CWaterFallView* Waterfall(int slot) const { return slot >= 0 && slot < 4 ? waterfalls_[static_cast<std::size_t>(slot)] : nullptr; }
    CWaveFormView* Trace(int slot) const { return slot >= 0 && slot < 4 ? traces_[static_cast<std::size_t>(slot)] : nullptr; }

    // The line being taken in; valid only during intake.
    DisplayMessage* currentLine = nullptr;
    std::int32_t trackWindowStart = 0, trackWindowEnd = 0;
    std::int32_t cursorPing = 0;
    // The side-scan waterfall that last saw the mouse; the status line has it
    // refresh the cursor ping, since the picture scrolls under a still mouse.
    CWaterFallView* cursorView = nullptr;
    std::array<std::int32_t, 2> linkCounter{};   // low, high
    std::array<std::uint8_t, 4> pressForget{};
    std::uint32_t settingsTimeStamp = 0;
    std::int32_t slantRangeLow = 0, slantRangeHigh = 0;
    std::array<std::int32_t, 4> groundStart{};       // by display 0..3
    std::array<double, 4> metresPerPixel{0.2, 0.2, 0.2, 0.2};
    std::int32_t speedCorrectLow = 0, speedCorrectHigh = 0, speedCorrectSB = 0, speedCorrectSBC1 = 0;
    std::int32_t PixelDisplay = 2, PixelDisplay2 = 2;
    std::array<std::int32_t, 6> zoom{100, 100, 100, 100, 100, 100};   // "zoomLowPort" .. "zoomSBC1"
    std::array<std::int32_t, 6> lines{1, 1, 1, 1, 1, 1};             // "linesLowPort" .. "linesSBC1"
    std::array<std::int32_t, 6> startSample{};                         // not saved
    std::array<std::int32_t, 6> videoDelay{};                          // samples, not saved
    std::uint32_t ChangeTime = 0;                                      // tick count of the last zoom change
    std::int32_t absoluteDepthDisplaySB = -1, absoluteDepthDisplaySBC1 = -1;
    std::int32_t linkedLow = 0, linkedHigh = 0;
    std::string paletteLow, paletteHigh, paletteSB, paletteSBC1;
    std::int32_t UserUnitsLow = 0, UserUnitsHigh = 0, UserUnitsSB = 0;
    std::int32_t horizontalGridLow = 50, horizontalGridHigh = 50, horizontalGridSB = 50;
    std::int32_t verticalGridLow = 100, verticalGridHigh = 100, verticalGridSB = 100;
    // The operator's water sound speed, as the settings file keeps it.
    float WaterSoundSpeed = 1500.0f;
    // The sound speed the views scale the newest line by: the line's own
    // when it carries one, else the general water sound speed. A line's own
    // speed never becomes the operator's setting.
    float ShownSoundSpeed() const;
    float lineSoundSpeed = 0;  // the newest line's own; 0 when it carries none
    std::uint8_t horizontalGridOnLow = 0, horizontalGridOnHigh = 0, horizontalGridOnSB = 0;
    std::uint8_t verticalGridOnLow = 0, verticalGridOnHigh = 0, verticalGridOnSB = 0;
    std::int32_t bottomIndicatorOffset = 0;
    std::int32_t bottomIndicator = 0;
    std::int32_t trackThreshold = 0;
    std::uint8_t trackEnable = 0;

    // Annotation of the last line.
    std::int32_t time = 0;
    std::int32_t sourceY = 0, groupY = 0, sourceX = 0, groupX = 0;
    std::uint8_t validityBit0 = 0;
    std::int32_t coordinateUnits = 2;
    std::uint16_t heading = 36001, pitch = 0, roll = 0;
    std::int32_t temperature = 0;  // thousandths of a degree Celsius
    std::int16_t waterTemperature = 0;
    // The date as the status line and the Status page show it (1 month name,
    // 2 month/day/year, 3 year/month/day, 4 day/month/year) and the ATD
    // reading; no ping or setting changes them.
    std::int32_t dateFormat = 1;
    float ATD = 0;
    std::uint16_t year = 0xFFFF, day = 0xFFFF, hour = 0xFFFF, minute = 0xFFFF, second = 0xFFFF;
    float course = 0, speed = 0;
    std::array<std::int32_t, 64> lastMilliseconds{};
    float distancePerPing = 0;
    std::int32_t pressure = 0;
    std::uint8_t validityBit4 = 0;
    std::int32_t altitude = -1;   // mm
    float depth = 0;              // m
    std::uint8_t validityBit9 = 0;
    std::array<std::int32_t, 64> signalLevels{};
    float KP = 0;
    std::uint8_t KPValid = 0;
    // Whether the last line's heading, depth and altitude are values at all
    // (the serial output sends nothing for one that is not), and the tick
    // at which that line came: values no line has renewed for 10 s are stale.
    std::uint8_t headingValid = 0, depthValid = 0, altitudeValid = 0;
    std::uint32_t annotatedTick = 0;
    static constexpr std::uint32_t kStaleAfterMs = 10000;
    bool Fresh(std::uint32_t now) const { return annotatedTick != 0 && now - annotatedTick <= kStaleAfterMs; }

private:
    bool batch_ = false;
    // Which views a system type feeds: side-scan pairs and sub-bottom channels.
    enum class Views { None, LowPair, BothPairs };
    Views ViewsOf() const;
    int SubBottomViewsOf() const;
    void Annotate(DisplayMessage& line, int key);

    DisplayWindowHost& host_;
    std::array<CWaterFallView*, 4> waterfalls_{};
    std::array<CWaveFormView*, 4> traces_{};
    std::array<CSBWaterFallView*, 2> sbWaterfalls_{};
    std::array<CSBWaveFormView*, 2> sbTraces_{};
    CReflectionView* reflection_ = nullptr;
    std::array<DisplayControlPage*, kReadoutPageSlots + 1> readoutPages_{};  // [0] unused
    void ClearReadouts();
    void PassReadouts(const DisplayMessage& line, int key);
};

// Zoom codes as the settings file may hold them, snapped to the codes the views draw.
std::int32_t DisplayZoomSnap(std::int32_t code);
// The same rule under the name the display pages use.
inline std::int32_t DisplayLineRateClamp(std::int32_t code) { return DisplayZoomSnap(code); }
// The zoom code of a percentage: the largest hundred not above it from 100 to
// 800; below 100 the fewest samples per pixel n (2..75) with percent >= 99/n,
// 75 when none.
std::int32_t DisplayLineRateFromPercent(double percent);
// System types with a display layout.
bool DisplayTypeHasLayout(int systemType);

} // namespace nerivade
