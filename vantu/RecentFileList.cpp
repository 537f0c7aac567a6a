/*
 * Keeps recently used file names in memory and moves them to and from numbered settings keys. Add
 * goes through Remove so that a name is held once, and Load applies the same comparison. Changes
 * reach the settings when Save is called.
 */
#include "vantu/RecentFileList.h"

#include "core/SettingsSection.h"

#include <algorithm>
#include <cctype>

namespace vantu {

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    // tolower is undefined for negative values, hence the casts for characters beyond ASCII.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Key(int i) { return "File" + std::to_string(i + 1); }

} // namespace

void RecentFileList::Remove(const std::string& file)
{
    std::erase_if(files_, [&](const std::string& f) { return SameName(f, file); });
}

void RecentFileList::Add(const std::string& file)
{
    if (file.empty())
        return;
    Remove(file);
    files_.insert(files_.begin(), file);
    if (files_.size() > static_cast<std::size_t>(Entries))
        files_.resize(static_cast<std::size_t>(Entries));
}

void RecentFileList::Load()
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    files_.clear();
    for (int i = 0; i < Entries; ++i) {
        const std::string file = nerivade::SettingsReadString(s, Key(i), "");
        // Skipping blanks and repeats closes gaps: File1 and File3 alone give a list of two.
        if (!file.empty() && std::none_of(files_.begin(), files_.end(), [&](const std::string& f) { return SameName(f, file); }))
            files_.push_back(file);
    }
}

void RecentFileList::Save() const
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    // Unused keys are written empty, so a shorter list leaves no old names behind.
    for (int i = 0; i < Entries; ++i)
        nerivade::SettingsWriteString(s, Key(i), i < static_cast<int>(files_.size()) ? files_[static_cast<std::size_t>(i)] : "");
}

} // namespace vantu
