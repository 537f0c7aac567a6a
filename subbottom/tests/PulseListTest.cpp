// The pulse list reader: it stops at an empty name, at the payload's end
// (a part entry is no entry) and at the count it is given, and reads texts
// that fill their whole field without running into the next one.
#include "subbottom/PulseList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace subbottom::test {
namespace {

std::vector<std::uint8_t> Entry(const std::string& name, std::int32_t id, const std::string& description)
{
    std::vector<std::uint8_t> e(PulseEntryBytes, 0);
    std::memcpy(e.data(), name.data(), std::min(name.size(), PulseNameBytes));
    for (int i = 0; i < 4; ++i)
        e[PulseNameBytes + std::size_t(i)] = std::uint8_t(id >> (8 * i));
    std::memcpy(e.data() + PulseDescriptionOffset, description.data(),
                std::min(description.size(), PulseEntryBytes - PulseDescriptionOffset));
    return e;
}

TEST(PulseList, StopsAtEmptyNamesPayloadEndAndTheGivenCount)
{
    const std::string longName(PulseNameBytes, 'n');
    const std::string longText(PulseEntryBytes - PulseDescriptionOffset, 't');
    std::vector<std::uint8_t> list;
    for (const auto& e : {Entry("A", 7, "first"), Entry(longName, 8, longText), Entry("", 0, "hidden"), Entry("C", 9, "after")})
        list.insert(list.end(), e.begin(), e.end());

    const auto all = ParsePulseList(list, 50);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "A");
    EXPECT_EQ(all[0].pulseId, 7);
    EXPECT_EQ(all[0].description, "first");
    EXPECT_EQ(all[1].name, longName);
    EXPECT_EQ(all[1].description, longText);

    EXPECT_EQ(ParsePulseList(list, 1).size(), 1u);
    EXPECT_TRUE(ParsePulseList(std::span(list).first(PulseEntryBytes - 1), 50).empty());
    EXPECT_TRUE(ParsePulseList({}, 50).empty());
}

} // namespace
} // namespace subbottom::test
