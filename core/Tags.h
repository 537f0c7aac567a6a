#pragma once
// The target tag table: ".\Target Tags\tagIndex.txt" read at start, one entry
// per tag with its index, its name and its icon file (beside the index file).
// The coverage mapper draws a tagged target's PNG icon in place of its cross;
// the target logger offers the tags by name and icon.
//
//   3 Wreck_Site wreck.png
//   7 Debris     debris.PNG
//
// Each entry is three whitespace-separated words; an entry is taken only when
// all three were read. A name or file name longer than its limit is cut to
// the limit (the entry stays well-formed, the rest of the word is skipped).

#include <cstdint>
#include <string>
#include <vector>

namespace nerivade {

struct TagEntry {
    static constexpr std::size_t kNameLimit = 49;
    static constexpr std::size_t kFileLimit = 249;

    std::int32_t index = 0;
    std::string name;      // underscores already turned into spaces
    std::string iconFile;  // relative to the tag folder
    std::int32_t isPng = 0;
};

// True when the file name is non-empty, contains a dot and ends in ".png",
// letters compared in lower case.
bool IsPngName(const std::string& iconFile);

class tags {
public:
    static constexpr const char* kFolder = ".\\Target Tags";
    static constexpr const char* kIndexFile = ".\\Target Tags\\tagIndex.txt";

    tags() = default;
    virtual ~tags() = default;

    // Reads the tag index (a Windows-style path, mapped by the profile layer);
    // a missing file leaves the table empty. Replaces what was loaded before.
    void Load(const std::string& indexFile = kIndexFile);
    // The first entry with that index in file order, or null.
    const TagEntry* Find(int index) const;
    const std::vector<TagEntry>& Entries() const { return entries_; }

private:
    std::vector<TagEntry> entries_;
};

} // namespace nerivade
