/*
 * Splits settings text into lines and answers every lookup and edit by classifying those lines
 * again, so the text itself is the only stored state. Parse fills the lines and Serialize joins
 * them back. Reads locate a section as a range of line indexes and then scan that range, unless an
 * index has been built that maps lower-case names straight to line numbers. Every edit starts by
 * dropping that index, because inserting or erasing a line shifts the numbers it holds. Edits do
 * not check names or values, so callers run the IsWritable checks first.
 */
#include "platform/profile/IniDocument.h"

#include <cstddef>

namespace platform::profile {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// No '\n' here, since Parse has already split the text at each one.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII only and independent of the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged and must match exactly.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Blanks count here, so both names must already be trimmed; Classify does that for names from the
// file, and the lookups do it for the caller's.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view Unquote(std::string_view value)
{
    // The length test keeps a value that is a single quote character from being stripped twice.
    // Only one pair goes: ""a"" becomes "a", while "a' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

enum class LineKind { Other, Section, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value; // trimmed, still quoted
};

// The order of the tests decides the kind: a leading ';' hides any '=' after it, and a leading '['
// makes a header even of "[a]=1". Only the first '=' splits, so "a = b=c" gives the name "a" and
// the value "b=c". The views in the result point into the line passed in and are valid only until
// that line changes.
LineInfo Classify(std::string_view line)
{
    const std::string_view body = Trim(line);
    if (body.empty() || body.front() == ';') {
        return {};
    }
    if (body.front() == '[') {
        std::string_view name = body.substr(1);
        const std::size_t close = name.find(']');
        if (close != std::string_view::npos) {
            name = name.substr(0, close);
        }
        return {LineKind::Section, Trim(name), {}};
    }
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    const std::string_view name = Trim(body.substr(0, eq));
    if (name.empty()) {
        return {};
    }
    return {LineKind::Key, name, Trim(body.substr(eq + 1))};
}

// The key is trimmed but the value goes in exactly as given, with no blanks around the '='.
std::string KeyLine(std::string_view key, std::string_view value)
{
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(Trim(key)).append("=").append(value);
    return line;
}

std::string LowerName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        c = Lower(c);
    }
    return lower;
}

// The separator keeps pairs apart that would otherwise join alike, such as "ab" with "c" and "a"
// with "bc". Both names must come in trimmed.
std::string IndexKey(std::string_view section, std::string_view key)
{
    std::string joined = LowerName(section);
    joined += '\n'; // never part of a name read from a line
    joined += LowerName(key);
    return joined;
}

bool HasLineBreakOrNul(std::string_view text)
{
    // The explicit length is needed: built from the bare literal, the view would end at the NUL
    // and leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument doc;
    if (bytes.substr(0, kBom.size()) == kBom) {
        doc.bom_ = true;
        bytes.remove_prefix(kBom.size());
    }
    bool firstEnding = true;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, nl);
        if (nl != std::string_view::npos) {
            // The first line ending decides for the whole document, so a file with mixed endings
            // is written back with one kind. Text without any '\n' counts as LF.
            if (firstEnding) {
                doc.crlf_ = !line.empty() && line.back() == '\r';
                firstEnding = false;
            }
            bytes.remove_prefix(nl + 1);
        } else {
            bytes = {};
        }
        // Taken off whatever the file's ending is, so no stored line keeps the '\r' of its line
        // break. Text that ends in '\n' adds no empty line after it.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        doc.lines_.emplace_back(line);
    }
    return doc;
}

std::string IniDocument::Serialize() const
{
    const std::string_view eol = crlf_ ? "\r\n" : "\n";
    std::size_t size = bom_ ? kBom.size() : 0;
    for (const auto& line : lines_) {
        size += line.size() + eol.size();
    }
    std::string out;
    out.reserve(size);
    if (bom_) {
        out.append(kBom);
    }
    // Each line gets an ending, even a last one that had none: "a=1" comes back as "a=1\n". The
    // output can therefore differ from the parsed bytes without any edit.
    for (const auto& line : lines_) {
        out.append(line).append(eol);
    }
    return out;
}

// Finds every section of the name, in file order; readers use the first, the removals use all. For
// "A", the lines "[A]", "x=1", "[B]", "[a]", "y=2" give {0, 2} and {3, 5}.
std::vector<IniDocument::Range> IniDocument::SectionRanges(std::string_view section) const
{
    section = Trim(section);
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineInfo info = Classify(lines_[i]);
        if (info.kind != LineKind::Section) {
            continue;
        }
        // An end equal to the line count marks a range still open. The next header of any name
        // closes it, and the last range may rightly stay open to the end of the file.
        if (!ranges.empty() && ranges.back().end == lines_.size()) {
            ranges.back().end = i;
        }
        if (SameName(info.name, section)) {
            ranges.push_back({i, lines_.size()});
        }
    }
    return ranges;
}

// Returns an index into the whole document, not one relative to the section.
std::optional<std::size_t> IniDocument::FindKey(const Range& range, std::string_view key) const
{
    key = Trim(key);
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const LineInfo info = Classify(lines_[i]);
        if (info.kind == LineKind::Key && SameName(info.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

void IniDocument::BuildIndex()
{
    DropIndex();
    bool firstOfItsName = false;
    std::string section;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineInfo info = Classify(lines_[i]);
        if (info.kind == LineKind::Section) {
            section = LowerName(info.name);
            // False for a repeated section name, which keeps the keys of later sections out of the
            // index, just as the unindexed lookup ignores them. It starts false so that keys
            // before the first header are skipped too.
            firstOfItsName = sectionLines_.emplace(section, i).second;
        } else if (info.kind == LineKind::Key && firstOfItsName) {
            keyLines_.emplace(IndexKey(section, info.name), i); // the first key of a name wins
        }
    }
    indexed_ = true;
}

void IniDocument::DropIndex()
{
    indexed_ = false;
    keyLines_.clear();
    sectionLines_.clear();
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    if (indexed_) {
        const auto found = keyLines_.find(IndexKey(Trim(section), Trim(key)));
        if (found == keyLines_.end()) {
            return std::nullopt;
        }
        // The index holds only line numbers, so the value is taken from the line itself and both
        // paths return the same text. A key with nothing after its '=' gives an empty string, not
        // nullopt.
        return std::string(Unquote(Classify(lines_[found->second]).value));
    }
    const auto ranges = SectionRanges(section);
    if (ranges.empty()) {
        return std::nullopt;
    }
    const auto line = FindKey(ranges.front(), key);
    if (!line) {
        return std::nullopt;
    }
    return std::string(Unquote(Classify(lines_[*line]).value));
}

bool IniDocument::HasSection(std::string_view section) const
{
    if (indexed_) {
        return sectionLines_.count(LowerName(Trim(section))) != 0;
    }
    return !SectionRanges(section).empty();
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        const LineInfo info = Classify(line);
        if (info.kind != LineKind::Section) {
            continue;
        }
        bool known = false;
        for (const auto& name : names) {
            known = known || SameName(name, info.name);
        }
        if (!known) {
            names.emplace_back(info.name);
        }
    }
    return names;
}

std::vector<ProfileEntry> IniDocument::Section(std::string_view section) const
{
    std::vector<ProfileEntry> entries;
    const auto ranges = SectionRanges(section);
    if (ranges.empty()) {
        return entries;
    }
    for (std::size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
        const LineInfo info = Classify(lines_[i]);
        if (info.kind != LineKind::Key) {
            continue;
        }
        // Skips repeats so that the list agrees with Value, where the first key of a name wins.
        // The linear search keeps file order and compares without regard to case.
        bool known = false;
        for (const auto& entry : entries) {
            known = known || SameName(entry.key, info.name);
        }
        if (!known) {
            entries.push_back({std::string(info.name), std::string(Unquote(info.value))});
        }
    }
    return entries;
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const
{
    std::vector<std::string> lines;
    const auto ranges = SectionRanges(section);
    if (ranges.empty()) {
        return lines;
    }
    for (std::size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
        const std::string_view line = Trim(lines_[i]);
        // Does not go through Classify, because lines without '=' must survive. Repeated keys and
        // quotes around values stay as well.
        if (!line.empty() && line.front() != ';') {
            lines.emplace_back(line);
        }
    }
    return lines;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    // The entries are a temporary that lives for the whole loop, so their keys can be moved out.
    for (auto& entry : Section(section)) {
        names.push_back(std::move(entry.key));
    }
    return names;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    DropIndex();
    const auto ranges = SectionRanges(section);
    if (ranges.empty()) {
        lines_.push_back("[" + std::string(Trim(section)) + "]");
        lines_.push_back(KeyLine(key, value));
        return;
    }
    const Range& range = ranges.front();
    if (const auto line = FindKey(range, key)) {
        // Keeps the file's spelling of the key: setting "KEY" to 1 on the line "key = 0" writes
        // "key=1".
        const std::string stored(Classify(lines_[*line]).name);
        lines_[*line] = KeyLine(stored, value);
        return;
    }
    // After the section's last key, so blank lines and comments that lead
    // into the next section stay where they are.
    std::size_t insertAt = range.header + 1;
    // With "[A]", "x=1", "", "[B]" the new key goes in at index 2, before the blank line. A
    // section without keys gets it right under its header.
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (Classify(lines_[i]).kind == LineKind::Key) {
            insertAt = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(key, value));
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key)
{
    DropIndex();
    bool removed = false;
    const auto ranges = SectionRanges(section);
    // From the back so earlier indexes stay valid.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        // Runs i one above the line it looks at, so the unsigned counter stops at the header
        // without passing below zero. Counting down means an erase moves only lines already
        // visited.
        for (std::size_t i = r->end; i > r->header + 1; --i) {
            const LineInfo info = Classify(lines_[i - 1]);
            if (info.kind == LineKind::Key && SameName(info.name, Trim(key))) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i - 1));
                removed = true;
            }
        }
    }
    return removed;
}

bool IniDocument::RemoveSection(std::string_view section)
{
    DropIndex();
    const auto ranges = SectionRanges(section);
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        // The range runs up to the next header, so blank lines and comments in front of that
        // header go too.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(r->end));
    }
    return !ranges.empty();
}

// Only the first section of the name changes; later ones of the same name keep their lines. An
// empty list leaves the bare header.
void IniDocument::ReplaceSection(std::string_view section, const std::vector<ProfileEntry>& entries)
{
    DropIndex();
    auto ranges = SectionRanges(section);
    std::size_t insertAt = 0;
    if (ranges.empty()) {
        lines_.push_back("[" + std::string(Trim(section)) + "]");
        insertAt = lines_.size();
    } else {
        const Range& range = ranges.front();
        // Keep the blank lines that separate it from the next section.
        std::size_t bodyEnd = range.end;
        // Stops below the header even when the whole body is blank. For "[A]", "x=1", "", "[B]"
        // bodyEnd drops from 3 to 2, so only "x=1" is erased and the new keys go in at index 1.
        while (bodyEnd > range.header + 1 && Trim(lines_[bodyEnd - 1]).empty()) {
            --bodyEnd;
        }
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range.header + 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
        insertAt = range.header + 1;
    }
    std::vector<std::string> keyLines;
    keyLines.reserve(entries.size());
    for (const auto& entry : entries) {
        keyLines.push_back(KeyLine(entry.key, entry.value));
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), keyLines.begin(), keyLines.end());
}

// A ']' is refused because Classify ends the name at the first one, so "a]b" would read back as
// "a".
bool IsWritableSectionName(std::string_view section)
{
    return !Trim(section).empty() && !HasLineBreakOrNul(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKeyName(std::string_view key)
{
    const std::string_view name = Trim(key);
    // The first character is tested after trimming, as Classify would see it: " ;k" would turn the
    // line into a comment and "[k" into a header. Line breaks are looked for in the untrimmed key,
    // so even a trailing '\r' is refused.
    return !name.empty() && !HasLineBreakOrNul(key) && key.find('=') == std::string_view::npos &&
           name.front() != '[' && name.front() != ';';
}

bool IsWritableValue(std::string_view value)
{
    // A line break would split the value into a second line, which could then read as a key or
    // header of its own.
    return !HasLineBreakOrNul(value);
}

} // namespace platform::profile
