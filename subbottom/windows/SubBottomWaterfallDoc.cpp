/*
 * Keeps a separate queue of display lines for each display channel, with its own size limit, and
 * counts the lines that ever entered it. AddRecord files a record under the channel it names and
 * drops the oldest lines first; a view compares LinesAdded with the count it last drew to find
 * what is new. The limits are read from and written to one settings section per display.
 */
#include "subbottom/windows/SubBottomWaterfallDoc.h"

#include "core/SettingsSection.h"

#include <algorithm>
#include <string>

namespace subbottom {

using namespace nerivade;

SubBottomWaterfallDoc::SubBottomWaterfallDoc()
{
    cacheSize_.fill(DefaultCacheSize);
    SetTitle("0");
}

void SubBottomWaterfallDoc::LoadSettings()
{
    for (int i = 0; i < Displays; ++i) {
        SettingsSection s;
        SettingsOpenSection(s, "Display" + std::to_string(i));
        // A bounded cache: the program runs for days.
        cacheSize_[static_cast<std::size_t>(i)] = std::clamp(SettingsReadInt(s, "CacheSize", DefaultCacheSize), 16, 20000);
    }
}

void SubBottomWaterfallDoc::SaveSettings() const
{
    for (int i = 0; i < Displays; ++i) {
        SettingsSection s;
        SettingsOpenSection(s, "Display" + std::to_string(i));
        SettingsWriteInt(s, "CacheSize", cacheSize_[static_cast<std::size_t>(i)]);
    }
}

void SubBottomWaterfallDoc::AddRecord(std::unique_ptr<DisplayRecord> record)
{
    if (!record)
        return;
    const auto i = static_cast<std::size_t>(Index(record->displayChannel));
    auto& lines = lines_[i];
    // A loop rather than a single pop, because LoadSettings may have lowered the limit below the
    // lines already held; the next record then trims the queue.
    while (static_cast<int>(lines.size()) >= cacheSize_[i])
        lines.pop_front();
    lines.push_back(std::move(record));
    ++added_[i];
}

const std::deque<std::unique_ptr<DisplayRecord>>& SubBottomWaterfallDoc::Lines(int display) const
{
    return lines_[static_cast<std::size_t>(Index(display))];
}

std::uint64_t SubBottomWaterfallDoc::LinesAdded(int display) const { return added_[static_cast<std::size_t>(Index(display))]; }

int SubBottomWaterfallDoc::CacheSize(int display) const { return cacheSize_[static_cast<std::size_t>(Index(display))]; }

} // namespace subbottom
