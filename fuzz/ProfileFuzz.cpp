// Settings files are edited by hand and copied between machines: any bytes
// must parse, and reading, editing and writing back must keep what was there.

#include "platform/profile/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using platform::profile::IniDocument;
using platform::profile::ProfileEntry;

namespace {

void Require(bool condition)
{
    // Aborting, unlike assert, still stops the run when NDEBUG is defined.
    if (!condition) {
        std::abort();
    }
}

struct Snapshot {
    std::string section;
    std::vector<ProfileEntry> entries;
};

// Sections and entries keep the order the document lists them in, which lets two snapshots be
// compared index by index.
std::vector<Snapshot> TakeSnapshot(const IniDocument& doc)
{
    std::vector<Snapshot> all;
    for (const auto& name : doc.SectionNames()) {
        all.push_back({name, doc.Section(name)});
    }
    return all;
}

// Leaves the comparison to the parser's own rule: a becomes the header of a one-key document and b
// is looked up in it. Keys are compared by this section rule too.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && IniDocument::Parse("[" + std::string(a) + "]\nk=1").HasSection(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);
    const auto before = TakeSnapshot(doc);
    for (const auto& s : before) {
        for (const auto& e : s.entries) {
            // The fallback keeps a lost key distinct from one whose value is empty. A key listed
            // twice with differing values would fail here.
            Require(doc.Value(s.section, e.key).value_or("\x01missing") == e.value);
        }
    }

    // Written out and read again, every section and value is the same.
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    const auto after = TakeSnapshot(reread);
    // Equal counts must be settled first, since the loop indexes both snapshots by i.
    Require(after.size() == before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        Require(after[i].section == before[i].section && after[i].entries.size() == before[i].entries.size());
        for (std::size_t j = 0; j < before[i].entries.size(); ++j) {
            Require(after[i].entries[j].key == before[i].entries[j].key);
            Require(after[i].entries[j].value == before[i].entries[j].value);
        }
    }

    // Setting one key changes that key only.
    const std::string target = before.empty() ? "Fuzz" : before.front().section;
    // A parsed name may still be one that cannot be written; the round trip is already checked, so
    // only the editing part is skipped.
    if (!platform::profile::IsWritableSectionName(target)) {
        return 0;
    }
    doc.Set(target, "FuzzKey", "fuzz value");
    // Read back in lower case, so lookup has to ignore the case used in Set.
    Require(doc.Value(target, "fuzzkey").value_or("") == "fuzz value");
    for (const auto& s : before) {
        for (const auto& e : s.entries) {
            // If the input already held FuzzKey=1 in the target, Set has replaced that 1, so the
            // old value no longer applies.
            if (SameName(s.section, target) && SameName(e.key, "FuzzKey")) {
                continue;
            }
            Require(doc.Value(s.section, e.key).value_or("\x01missing") == e.value);
        }
    }
    doc.RemoveKey(target, "FuzzKey");
    Require(!doc.Value(target, "FuzzKey").has_value());
    doc.RemoveSection(target);
    Require(!doc.HasSection(target));
    return 0;
}
