#pragma once

// One INI file held as its lines, with the lookup and edit rules of the
// Windows private-profile functions. Lines that are neither section headers
// nor keys (comments, blank lines, stray text) are kept as they are, so an
// edited file keeps everything the operator wrote in it, in its order.
//
// Rules:
// - A section header is a line whose first non-blank character is '['; the
//   name runs to the first ']' (or the end of the line) and is trimmed.
// - A key line is "name=value" outside a comment (';' as the first non-blank
//   character); name and value are trimmed of blanks; a line whose name is
//   empty is not a key. Text after ';' inside a value is part of the value.
// - Section and key names match without regard to ASCII case or surrounding
//   blanks (in the file and in the caller's name); the first
//   section of a name and the first key of a name in it are the ones read and
//   changed. Lines before the first section belong to no section.
// - A value read loses one pair of matching surrounding quotes (' or ").
// - LF and CRLF files both read; a write keeps the file's line ending (LF for a
//   new file) and its UTF-8 byte order mark, and always ends the last line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::profile {

struct ProfileEntry {
    std::string key;
    std::string value;
};

class IniDocument {
public:
    IniDocument() = default;

    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    // The value as the private-profile read returns it (trimmed, unquoted),
    // or nullopt when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Names as spelled in the file, in file order, each name once.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The keys of the section with their values as Value() reads them.
    std::vector<ProfileEntry> Section(std::string_view section) const;
    // Every line of the section as written, trimmed, without blank and
    // comment lines: key lines and lines without '=' alike (tables kept in a
    // section read this way).
    std::vector<std::string> SectionLines(std::string_view section) const;

    // Sets a key, creating the section at the end of the file and the key
    // after the last key of its section when missing. An existing key keeps
    // its spelling and place.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Remove every line of the key in the sections of that name, or every
    // section of that name with its lines. False when there was nothing.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);
    // Replaces the keys of the section (its comments go with them), creating
    // the section when missing.
    void ReplaceSection(std::string_view section, const std::vector<ProfileEntry>& entries);

    // Builds a table that lets Value and HasSection answer without walking
    // the lines; every edit drops it again. For a document that is read many
    // times between edits (a large settings file read key by key).
    void BuildIndex();
    bool Indexed() const { return indexed_; }

private:
    struct Range {
        std::size_t header;
        std::size_t end; // one past the last line of the section
    };
    std::vector<Range> SectionRanges(std::string_view section) const;
    std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;

    void DropIndex();

    std::vector<std::string> lines_;
    bool crlf_ = false;
    bool bom_ = false;
    // Built by BuildIndex: for the first section of each name (lower case),
    // the line of the first key of each name in it, under "section\nkey".
    bool indexed_ = false;
    std::unordered_map<std::string, std::size_t> keyLines_;
    std::unordered_map<std::string, std::size_t> sectionLines_;
};

// True when a name or value can be written without changing how the file
// reads: no line breaks or NUL in any of them, no ']' in a section name, no
// '=' in a key, a key that does not start like a header or a comment, and
// names that are not empty or blank.
bool IsWritableSectionName(std::string_view section);
bool IsWritableKeyName(std::string_view key);
bool IsWritableValue(std::string_view value);

} // namespace platform::profile
