#include "core/Tags.h"

#include "platform/profile/WindowsPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace nerivade {

bool IsPngName(const std::string& iconFile)
{
    if (iconFile.empty() || iconFile.find('.') == std::string::npos)
        return false;
    static const std::string kEnding = ".png";
    if (iconFile.size() < kEnding.size())
        return false;
    return std::equal(kEnding.rbegin(), kEnding.rend(), iconFile.rbegin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

void tags::Load(const std::string& indexFile)
{
    entries_.clear();
    std::ifstream in(platform::profile::NativePath(indexFile));
    if (!in)
        return;
    // Bounded words: the table never holds more than the file has entries,
    // and each text is cut to its limit.
    std::string indexWord, name, file;
    while (in >> indexWord >> name >> file) {
        char* end = nullptr;
        const long index = std::strtol(indexWord.c_str(), &end, 10);
        if (end == indexWord.c_str())
            break;  // not a number: the rest of the file cannot be in step
        TagEntry e;
        e.index = static_cast<std::int32_t>(index);
        e.name = name.substr(0, TagEntry::kNameLimit);
        std::replace(e.name.begin(), e.name.end(), '_', ' ');
        e.iconFile = file.substr(0, TagEntry::kFileLimit);
        e.isPng = IsPngName(e.iconFile) ? 1 : 0;
        entries_.push_back(std::move(e));
    }
}

const TagEntry* tags::Find(int index) const
{
    for (const TagEntry& e : entries_)
        if (e.index == index)
            return &e;
    return nullptr;
}

} // namespace nerivade
