#pragma once
// The document of the sub-bottom display windows: per display channel the
// most recent display lines (bounded by "Display%d"/"CacheSize", 1400 by
// default), which every waterfall view of the channel draws from.

#include "platform/ui/Document.h"
#include "subbottom/DisplayRecord.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

namespace subbottom {

class SubBottomWaterfallDoc : public platform::ui::Document {
public:
    static constexpr int Displays = 8;
    static constexpr int DefaultCacheSize = 1400;
    // The hint of an update that brought new lines.
    static constexpr std::intptr_t NewLinesHint = 1;

    SubBottomWaterfallDoc();
    void LoadSettings();
    void SaveSettings() const;

    // Keeps the record (the oldest line of its channel goes when full).
    void AddRecord(std::unique_ptr<DisplayRecord> record);
    const std::deque<std::unique_ptr<DisplayRecord>>& Lines(int display) const;
    // Lines added to the channel since the start (never wraps in practice).
    std::uint64_t LinesAdded(int display) const;
    int CacheSize(int display) const;

private:
    static int Index(int display) { return display >= 0 && display < Displays ? display : 0; }
    std::array<std::deque<std::unique_ptr<DisplayRecord>>, Displays> lines_;
    std::array<std::uint64_t, Displays> added_{};
    std::array<int, Displays> cacheSize_{};
};

} // namespace subbottom
