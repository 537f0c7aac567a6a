// The target tag table read from its index file.

#include "core/Tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace nerivade {
namespace {

// Index 3 appears twice and index 12 lacks a word, so the file covers duplicates and a broken
// entry along with the ordinary ones.
TEST(Tags, IndexFileEntriesNamesAndIcons)
{
    // The process id in the folder name keeps test runs going at the same time out of each other's
    // files.
    const auto folder = std::filesystem::temp_directory_path() / ("tags-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto index = folder / "tagIndex.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before Load
    // opens the file.
    std::ofstream(index) << "3 Wreck_Site wreck.png\n"
                            "7 Debris   debris.PNG\n"
                            "8 Rock rock.Png.bmp\n"
                            "3 Second_Three other.png\n"
                            "9 " << std::string(80, 'N') << ' ' << std::string(300, 'f') << ".png\n"
                            "11 NoDot pngfile\n"
                            "12 Half\n";
    tags t;
    t.Load(index.string());
    // Seven lines give six entries: both with index 3 stay in the table.
    ASSERT_EQ(t.Entries().size(), 6u);  // the last entry lacks its third word
    struct Case {
        int index;
        const char* name;
        // Set by a final ".png" in either case: "debris.PNG" counts, "rock.Png.bmp" and "pngfile"
        // do not.
        int isPng;
    } cases[] = {
        {3, "Wreck Site", 1},  // the first of two with index 3
        {7, "Debris", 1},
        {8, "Rock", 0},
        {11, "NoDot", 0},
    };
    for (const Case& c : cases) {
        const TagEntry* e = t.Find(c.index);
        ASSERT_NE(e, nullptr) << c.index;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->isPng, c.isPng) << c.index;
    }
    const TagEntry* longOne = t.Find(9);
    ASSERT_NE(longOne, nullptr);
    // The 80 and 300 letters written above are cut to the limits rather than refused.
    EXPECT_EQ(longOne->name.size(), TagEntry::kNameLimit);
    EXPECT_EQ(longOne->iconFile.size(), TagEntry::kFileLimit);
    EXPECT_EQ(t.Find(12), nullptr);
    EXPECT_EQ(t.Find(99), nullptr);

    tags missing;
    missing.Load((folder / "none.txt").string());
    EXPECT_TRUE(missing.Entries().empty());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace nerivade
