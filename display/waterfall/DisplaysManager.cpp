/*
 * Lays out the panes of the display frames, keeps each display's cache size in the settings and
 * feeds finished lines to the open documents. Tick calls Drain, which hands each queued line to
 * the documents; a DisplayCacheSet then puts it into the cache of its display, making that cache
 * on first use with the size the manager holds. SetCacheConfig works the other way, resizing an
 * existing cache through document 0. The tables hold plain document pointers, so a document has to
 * be withdrawn before it is destroyed.
 */
#include "display/waterfall/DisplaysManager.h"

#include "core/PingCounts.h"
#include "core/SettingsSection.h"
#include "display/waterfall/SonarDataCache.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace vantu {

using namespace nerivade;

namespace {

std::string Section(int display) { return "Display" + std::to_string(display); }

// An index outside the table reads as -1, the same as no saved size, so LayoutFrames can let its
// row and column counters run past the end.
int Saved(const std::array<int, OverallConfig::Windows>& values, int index)
{
    return index >= 0 && index < OverallConfig::Windows ? values[static_cast<std::size_t>(index)] : -1;
}

} // namespace

TimerReentry& TimerReentry::Program()
{
    static TimerReentry r;
    return r;
}

std::vector<FrameLayout> LayoutFrames(const OverallConfig& config, int width, int height)
{
    std::vector<FrameLayout> frames;
    width = std::max(width, 0);
    height = std::max(height, 0);
    int display = 0;
    int row = 0;
    int pair = 0;
    for (int f = 0; f < OverallConfig::Windows; ++f) {
        const int rows = config.NumSplits[static_cast<std::size_t>(f)];
        if (rows < 1)
            break;
        FrameLayout l;
        l.rows = rows;
        l.plot = config.HasPlot[static_cast<std::size_t>(f)] != 0;
        l.firstRow = row;
        l.columnPair = pair;
        for (int i = 0; i < rows; ++i) {
            // The plot row shares the first waterfall's display: three rows with a plot starting
            // at display 4 show 4, 4 and 5, and the next frame starts at 6.
            const int shown = l.plot ? std::max(i - 1, 0) : i;
            l.rowDisplay.push_back(display + shown);
            const int saved = Saved(config.PixelsRows, row + i);
            l.rowSaved.push_back(saved);
            // With height 600 and three rows, a missing or too large saved size gives 200. A saved
            // 0 is accepted here and raised to 5 below.
            const int ideal = saved < 0 || saved > height ? height / rows : saved;
            l.rowHeight.push_back(std::max(ideal, 5));
        }
        const int left = Saved(config.PixelsColumns, pair);
        const int right = Saved(config.PixelsColumns, pair + 1);
        l.columnSaved = {left, right};
        const int first = left < 0 || left > width ? width * 9 / 10 : left;
        // The second column takes what the first leaves: width 1000 with nothing saved gives 900
        // and 100, and a saved left of 700 gives 300.
        const int second = right < 0 || right > width ? width - first : right;
        l.columnWidth = {std::max(first, 10), std::max(second, 10)};
        display += l.plot ? rows - 1 : rows;
        frames.push_back(std::move(l));
        row += rows;
        pair += 2;
    }
    return frames;
}

DisplaysManager::DisplaysManager(Variant variant) : variant_(variant)
{
    // Load and Save index caches_ up to this count, so it must not exceed the array.
    variant_.displays = std::clamp(variant_.displays, 1, Displays);
    variant_.defaultCacheSize = std::clamp(variant_.defaultCacheSize, 0, MaxCacheSize);
    for (CacheConfig& c : caches_)
        c.size = variant_.defaultCacheSize;
}

DisplaysManager& DisplaysManager::Instance()
{
    static DisplaysManager m;
    return m;
}

void DisplaysManager::Load()
{
    loaded_ = true;
    for (int d = 0; d < variant_.displays; ++d) {
        SettingsSection s;
        SettingsOpenSection(s, Section(d));
        int size = SettingsReadInt(s, "CacheSize", variant_.defaultCacheSize);
        if (size < 0 || size > MaxCacheSize) {
            std::fprintf(stderr, "Display %d: cache size %d clamped\n", d, size);
            size = std::clamp(size, 0, MaxCacheSize);
        }
        caches_[static_cast<std::size_t>(d)].size = size;
    }
}

void DisplaysManager::Save() const
{
    // Saving before Load would overwrite the stored sizes with the defaults.
    if (!loaded_)
        return;
    for (int d = 0; d < variant_.displays; ++d) {
        SettingsSection s;
        SettingsOpenSection(s, Section(d));
        SettingsWriteInt(s, "CacheSize", caches_[static_cast<std::size_t>(d)].size);
    }
}

// A display out of range gets display 0's configuration.
DisplaysManager::CacheConfig DisplaysManager::GetCacheConfig(int display) const
{
    return caches_[static_cast<std::size_t>(display >= 0 && display < Displays ? display : 0)];
}

// The new change count is the caller's plus one, not the stored one plus one, so pass a
// configuration obtained from GetCacheConfig.
void DisplaysManager::SetCacheConfig(int display, CacheConfig config)
{
    if (display < 0 || display >= Displays)
        display = 0;
    config.size = std::clamp(config.size, 0, MaxCacheSize);
    if (DisplayDocument* d = documents_[0]) {
        const int slots = d->CacheSlots(display);
        // -1 means the cache does not exist yet; it picks up the new size from GetCacheConfig when
        // it is first used.
        if (slots >= 0 && slots != config.size)
            d->ResizeCache(display, config.size);
    }
    CacheConfig& c = caches_[static_cast<std::size_t>(display)];
    c.size = config.size;
    c.changeCount = config.changeCount + 1;
}

// Null withdraws a document. The manager does not own it and calls it from the tick.
void DisplaysManager::SetDocument(int index, DisplayDocument* document)
{
    if (index >= 0 && index < Documents)
        documents_[static_cast<std::size_t>(index)] = document;
}

DisplayDocument* DisplaysManager::GetDocument(int index) const
{
    return index >= 0 && index < Documents ? documents_[static_cast<std::size_t>(index)] : nullptr;
}

DisplayCacheSet::~DisplayCacheSet() = default;

SonarDataCache* DisplayCacheSet::GetDisplayCache(int display)
{
    if (display < 0 || display >= DisplaysManager::Displays)
        return nullptr;
    auto& c = caches_[static_cast<std::size_t>(display)];
    if (!c)
        c = std::make_unique<SonarDataCache>(manager_.GetCacheConfig(display).size);
    return c.get();
}

void DisplayCacheSet::AddLine(const SonarDataCacheElement& line)
{
    if (SonarDataCache* c = GetDisplayCache(line.display))
        c->Add(line);
}

void DisplayCacheSet::UpdateAllViews()
{
    if (update_)
        update_();
}

// Reports -1 rather than creating the cache, unlike GetDisplayCache.
int DisplayCacheSet::CacheSlots(int display) const
{
    if (display < 0 || display >= DisplaysManager::Displays || !caches_[static_cast<std::size_t>(display)])
        return -1;
    return caches_[static_cast<std::size_t>(display)]->GetSize();
}

void DisplayCacheSet::ResizeCache(int display, int size)
{
    if (display >= 0 && display < DisplaysManager::Displays && caches_[static_cast<std::size_t>(display)])
        caches_[static_cast<std::size_t>(display)]->Resize(size);
}

int DisplaysManager::Drain()
{
    int lines = 0;
    if (!lineSource_)
        return 0;
    // Runs until the source returns null. Lines are consumed even when no document is open, and
    // each is destroyed after its turn, so a document has to copy what it keeps.
    while (std::unique_ptr<SonarDataCacheElement> line = lineSource_()) {
        ++lines;
        bool shown = false;
        for (DisplayDocument* d : documents_)
            if (d) {
                d->AddLine(*line);
                shown = true;
            }
        // In a display's cache, the one its views draw from.
        if (shown)
            nerivade::CountPing(nerivade::PingStage::Shown, line->display);
    }
    return lines;
}

int DisplaysManager::Tick()
{
    TimerReentry::Guard guard(reentry_ ? *reentry_ : TimerReentry::Program());
    if (!guard.Entered())
        return 0;
    int lines = 0;
    try {
        // If Drain throws, lines stays 0 and both the view refresh and the periodic update are
        // skipped for this tick. The guard's destructor still releases the re-entry count.
        lines = Drain();
        if (lines > 0)
            for (DisplayDocument* d : documents_)
                if (d)
                    d->UpdateAllViews();
        if (periodicUpdate_)
            periodicUpdate_();
    } catch (...) {
        if (box_)
            box_(TimerBoxText, TimerBoxTitle);
    }
    return lines;
}

} // namespace vantu
