#pragma once
// The displays manager: the cache size of each display (section
// "Display%d"), the table of open display documents and the 250 ms tick that
// moves finished lines from the program's display queue (its line source)
// into every open document's caches and refreshes the views. The window side
// (document template, child frames, timer) hands the manager its documents
// and calls Tick; everything here runs on the user-interface thread. Vantu
// keeps ten displays of 200 lines; the sub-bottom program eight of 1400
// (Variant).
//
// One re-entry counter serves every periodic handler of the program's
// windows (this tick, the waterfall views' repaint ticks, the control
// sheet's timer): a handler that finds another one running does nothing.

#include "core/acquisition/OverallConfig.h"
#include "display/waterfall/SonarDataCache.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantu {

class CfgSheet;
class DisplaysManager;

// A display document as the manager sees it.
class DisplayDocument {
public:
    virtual ~DisplayDocument() = default;
    // Copies the line into the cache of its display.
    virtual void AddLine(const SonarDataCacheElement& line) = 0;
    virtual void UpdateAllViews() = 0;
    // The number of slots of the display's cache, or -1 when it has none.
    virtual int CacheSlots(int display) const = 0;
    // Resizes the display's cache (its lines go).
    virtual void ResizeCache(int display, int size) = 0;
    // The display's cache (null outside 0 … 9 or when there is none).
    virtual SonarDataCache* GetDisplayCache(int display) = 0;
};

// The running count of periodic handlers; Enter is false when another runs.
class TimerReentry {
public:
    static TimerReentry& Program();
    bool Enter() { return ++count_ == 1 ? true : (--count_, false); }
    void Leave() { --count_; }
    int Count() const { return count_; }

    class Guard {
    public:
        explicit Guard(TimerReentry& r) : r_(r), entered_(r.Enter()) {}
        ~Guard()
        {
            if (entered_)
                r_.Leave();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool Entered() const { return entered_; }

    private:
        TimerReentry& r_;
        bool entered_;
    };

private:
    int count_ = 0;
};

// The panes of one display frame as the overall configuration lays them out.
struct FrameLayout {
    int rows = 0;
    bool plot = false;
    // Display of each row (the plot row shows the first waterfall's display).
    std::vector<int> rowDisplay;
    // Ideal pane sizes in pixels.
    std::vector<int> rowHeight;
    std::array<int, 2> columnWidth{};
    // The saved sizes they came from (-1: none, the even split or the
    // 90 % / 10 % columns of the frame's own client area).
    std::vector<int> rowSaved;
    std::array<int, 2> columnSaved{-1, -1};
    // Index of the first global row and of the column pair (for saving).
    int firstRow = 0;
    int columnPair = 0;
};

// Frames in creation order, each within a client area of w x h pixels; a
// frame whose NumSplits is below 1 ends the list. Saved sizes of -1 (or out
// of range) give the even split and the 90 % / 10 % columns.
std::vector<FrameLayout> LayoutFrames(const OverallConfig& config, int clientWidth, int clientHeight);

class DisplaysManager {
public:
    static constexpr int Displays = 10;
    static constexpr int Documents = 8;
    static constexpr int DefaultCacheSize = 200;
    static constexpr int MaxCacheSize = 100000;
    static constexpr int TickMs = 250;
    static constexpr int DocumentTemplateId = 129;
    static constexpr const char* TimerBoxText = "Windows Exception In On Timer VantuDisplays";
    static constexpr const char* TimerBoxTitle = "Timer Exception";

    struct CacheConfig {
        std::int32_t size = DefaultCacheSize;
        std::int32_t changeCount = 0;
    };

    // The displays the settings hold (at most Displays) and the cache size
    // a display gets when its key is missing.
    struct Variant {
        int displays = Displays;
        int defaultCacheSize = DefaultCacheSize;
    };

    DisplaysManager() : DisplaysManager(Variant{}) {}
    explicit DisplaysManager(Variant variant);
    // Vantu's manager.
    static DisplaysManager& Instance();
    const Variant& GetVariant() const { return variant_; }

    // CacheSize of sections "Display0" onwards (sizes outside 0 … 100000
    // are clamped with a diagnostic).
    void Load();
    void Save() const;
    bool IsLoaded() const { return loaded_; }

    CacheConfig GetCacheConfig(int display) const;
    // Resizes document 0's cache of the display when its size differs and
    // counts the change.
    void SetCacheConfig(int display, CacheConfig config);

    void SetDocument(int index, DisplayDocument* document);
    DisplayDocument* GetDocument(int index) const;

    // What the tick reaches beyond the documents: the next finished line of
    // the display queue (null when it is empty), ...
    using LineSource = std::function<std::unique_ptr<SonarDataCacheElement>()>;
    void SetLineSource(LineSource source) { lineSource_ = std::move(source); }
    void SetPeriodicUpdate(std::function<void()> update) { periodicUpdate_ = std::move(update); }
    void SetReportBox(std::function<void(const std::string& text, const std::string& title)> box) { box_ = std::move(box); }
    void SetReentry(TimerReentry* reentry) { reentry_ = reentry; }

    // The "Status And Control" sheet, where the main frame's "Control
    // Panel" command finds it (null while there is none).
    void SetCfgSheet(CfgSheet* sheet) { cfgSheet_ = sheet; }
    CfgSheet* GetCfgSheet() const { return cfgSheet_; }

    // The 250 ms tick: empties the display queue into every open document,
    // refreshes their views when a line came, runs the periodic update. An
    // exception shows the box; the next tick runs as usual. The number of
    // lines moved.
    int Tick();

private:
    int Drain();

    Variant variant_;
    bool loaded_ = false;
    std::array<CacheConfig, Displays> caches_{};
    std::array<DisplayDocument*, Documents> documents_{};
    LineSource lineSource_;
    std::function<void()> periodicUpdate_;
    std::function<void(const std::string&, const std::string&)> box_;
    TimerReentry* reentry_ = nullptr;
    CfgSheet* cfgSheet_ = nullptr;
};

} // namespace vantu

namespace vantu {

// The ten display caches of one display document, each made on first use
// with its display's cache size.
class DisplayCacheSet : public DisplayDocument {
public:
    explicit DisplayCacheSet(DisplaysManager& manager, std::function<void()> updateViews = {})
        : manager_(manager), update_(std::move(updateViews)) {}
    ~DisplayCacheSet() override;

    // Null outside 0 … 9.
    SonarDataCache* GetDisplayCache(int display) override;

    void AddLine(const SonarDataCacheElement& line) override;
    void UpdateAllViews() override;
    int CacheSlots(int display) const override;
    void ResizeCache(int display, int size) override;

private:
    DisplaysManager& manager_;
    std::function<void()> update_;
    std::array<std::unique_ptr<SonarDataCache>, 10> caches_;
};

} // namespace vantu
