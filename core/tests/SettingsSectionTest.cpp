/*
 * Reads and writes typed values in sections of ini files and compares both the returned values and
 * the text left on disk. The fixture writes a file of awkward values into a temporary folder and
 * opens a handle on its section; each test then goes through that handle or opens its own. A
 * handle opened without a file follows a profile file shared by the whole process, so the test
 * that changes it has to put it back. The letter-pair functions are tested alone first and then as
 * the stored form of byte arrays.
 */
#include "core/SettingsSection.h"

#include "platform/profile/Profile.h"
#include "platform/profile/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace nerivade {
namespace {

using platform::profile::testing::ReadText;
using platform::profile::testing::TempFolder;
using platform::profile::testing::WriteText;

namespace fs = std::filesystem;

constexpr float kFloatMax = std::numeric_limits<float>::max();

class SettingsSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written anew for each test, so a test may change or add keys freely. The values cover
        // number prefixes, blanks, trailing text, overflow in both directions and words that are
        // not numbers.
        WriteText(file_, "[Values]\n"
                         "letters=abc\n"
                         "hex=0x10\n"
                         "octal=010\n"
                         "ten=10\n"
                         "padded=  42 tail\n"
                         "negative=-5\n"
                         "empty=\n"
                         "huge=99999999999\n"
                         "tiny=-99999999999\n"
                         "minusOne=-1\n"
                         "bigHex=100000000\n"
                         "fraction=1.25\n"
                         "nan=nan\n"
                         "inf=inf\n"
                         "hexFloat=0x1p3\n"
                         "floatHuge=1e39\n");
        SettingsOpenSectionInFile(values_, "Values", file_.c_str());
    }

    // The folder has to be declared before the path, because members are initialised in this order
    // and the path is built from the folder. The whole path must stay within 99 characters, where
    // the handle cuts it.
    TempFolder dir_;
    std::string file_ = dir_ / "values.ini";
    SettingsSection values_{};
};

TEST_F(SettingsSectionTest, NumbersReadWithTheCFormats)
{
    // Integers take their base from the prefix, so 010 is 8, while the hex reader takes the same
    // text as 0x10. Reading skips leading blanks and stops at the first character that does not
    // fit. Values out of range stop at the limit: 100000000 is a plain int, but as hex it is 2 to
    // the power 32 and gives 0xFFFFFFFF. The default is returned when no number can be read at
    // all.
    const struct {
        const char* key;
        int asInt;           // default 7
        unsigned int asHex;  // default 0xBEEF
    } integers[] = {
        {"letters", 7, 0xABC},
        {"hex", 16, 16},
        {"octal", 8, 0x10},
        {"ten", 10, 16},
        {"padded", 42, 0x42},
        {"negative", -5, 0xFFFFFFFBu},
        {"empty", 7, 0xBEEF},
        {"huge", std::numeric_limits<int>::max(), 0xFFFFFFFFu},
        {"tiny", std::numeric_limits<int>::min(), 0xFFFFFFFFu},
        {"minusOne", -1, 0xFFFFFFFFu},
        {"bigHex", 100000000, 0xFFFFFFFFu},
        {"missing", 7, 0xBEEF},
    };
    // The create flag is false here, so keys without a value are not added to the file and the
    // rows stay independent of each other.
    for (const auto& c : integers) {
        EXPECT_EQ(SettingsReadInt(values_, c.key, 7), c.asInt) << c.key;
        EXPECT_EQ(SettingsReadIntOrCreate(values_, c.key, 7, false), c.asInt) << c.key;
        EXPECT_EQ(SettingsReadHex(values_, c.key, 0xBEEF), c.asHex) << c.key;
    }

    // The two readers differ for text without a number: the plain one gives 0 and the other its
    // default. They agree on a missing key and on overflow, where 1e39 stops at the largest float.
    const struct {
        const char* key;
        float plain;     // SettingsReadFloat, default 7.5
        float orCreate;  // SettingsReadFloatOrCreate, default 7.5
    } floats[] = {
        {"letters", 0.0f, 7.5f},
        {"fraction", 1.25f, 1.25f},
        {"ten", 10.0f, 10.0f},
        {"nan", 0.0f, 7.5f},
        {"inf", 0.0f, 7.5f},
        {"hexFloat", 0.0f, 0.0f}, // the "0" before the x
        {"floatHuge", kFloatMax, kFloatMax},
        {"missing", 7.5f, 7.5f},
    };
    for (const auto& c : floats) {
        EXPECT_EQ(SettingsReadFloat(values_, c.key, 7.5f), c.plain) << c.key;
        EXPECT_EQ(SettingsReadFloatOrCreate(values_, c.key, 7.5f, false), c.orCreate) << c.key;
    }
    // A missing float comes back as printed with six decimals; the create
    // variant returns the default itself.
    EXPECT_EQ(SettingsReadFloat(values_, "missing", 0.1234567f), 0.123457f);
    EXPECT_EQ(SettingsReadFloatOrCreate(values_, "missing", 0.1234567f, false), 0.1234567f);
}

TEST_F(SettingsSectionTest, StringsAreCutAndMissingKeysToldApart)
{
    // A value of 250 characters is accepted for writing, but a read gives back the first 199. A
    // default passes through the same limit.
    const std::string longText(250, 'x');
    ASSERT_TRUE(SettingsWriteString(values_, "long", longText));
    EXPECT_EQ(std::string(SettingsReadString(values_, "long", "")), longText.substr(0, 199));
    EXPECT_EQ(std::string(SettingsReadString(values_, "missing", longText.c_str())), longText.substr(0, 199));
    EXPECT_STREQ(SettingsReadString(values_, "missing", nullptr), "");
    // Passing this marker as the default tells an absent key from one stored with an empty value,
    // which the next check reads as "".
    EXPECT_STREQ(SettingsReadString(values_, "missing", kSettingsMissingKey), kSettingsMissingKey);
    EXPECT_STREQ(SettingsReadString(values_, "empty", kSettingsMissingKey), "");
    // Key names match without regard to case.
    EXPECT_STREQ(SettingsReadString(values_, "LETTERS", "d"), "abc");
}

TEST_F(SettingsSectionTest, OrCreateWritesTheDefaultOnce)
{
    // The first call stores its default, so the second finds the key and its own default no longer
    // counts. The int and float pairs below follow the same rule.
    EXPECT_STREQ(SettingsReadStringOrCreate(values_, "name", "first", true), "first");
    EXPECT_STREQ(SettingsReadStringOrCreate(values_, "name", "second", true), "first");
    EXPECT_EQ(SettingsReadIntOrCreate(values_, "count", -12, true), -12);
    EXPECT_EQ(SettingsReadIntOrCreate(values_, "count", 5, true), -12);
    EXPECT_EQ(SettingsReadFloatOrCreate(values_, "gain", 2.5f, true), 2.5f);
    EXPECT_EQ(SettingsReadFloatOrCreate(values_, "gain", 9.0f, true), 2.5f);

    // Without the flag, with a null default or with a default of 2048
    // characters, nothing is stored.
    EXPECT_STREQ(SettingsReadStringOrCreate(values_, "notCreated", "x", false), "x");
    EXPECT_STREQ(SettingsReadStringOrCreate(values_, "nullDefault", nullptr, true), "");
    // The caller still gets the default, cut to 199 characters, although nothing is stored for it.
    const std::string tooLong(2048, 'y');
    EXPECT_EQ(std::string(SettingsReadStringOrCreate(values_, "tooLong", tooLong.c_str(), true)), tooLong.substr(0, 199));
    EXPECT_EQ(SettingsReadIntOrCreate(values_, "intNotCreated", 3, false), 3);

    const std::string text = ReadText(file_);
    EXPECT_NE(text.find("name=first\n"), std::string::npos);
    EXPECT_NE(text.find("count=-12\n"), std::string::npos);
    EXPECT_NE(text.find("gain=2.500000\n"), std::string::npos);
    for (const char* absent : {"notCreated", "nullDefault", "tooLong", "intNotCreated"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

TEST_F(SettingsSectionTest, NumbersAreWrittenInTheirFormats)
{
    SettingsSection out{};
    const std::string file = dir_ / "written.ini";
    SettingsOpenSectionInFile(out, "Out", file.c_str());
    EXPECT_TRUE(SettingsWriteInt(out, "int", -12));
    EXPECT_TRUE(SettingsWriteHex(out, "hex", 0xBEEFu));
    EXPECT_TRUE(SettingsWriteFloat(out, "float", 1.5f));
    EXPECT_TRUE(SettingsWriteFloat(out, "max", kFloatMax));
    // Hex is written in capitals without a prefix and floats with six decimals. The largest float
    // is printed in full, digit by digit, and that text must read back as the same value.
    EXPECT_EQ(ReadText(file), "[Out]\nint=-12\nhex=BEEF\nfloat=1.500000\n"
                              "max=340282346638528859811704183484516925440.000000\n");
    EXPECT_EQ(SettingsReadHex(out, "hex", 0), 0xBEEFu);
    EXPECT_EQ(SettingsReadFloat(out, "max", 0.0f), kFloatMax);
}

TEST(LetterPairs, BothAlphabetsRoundTripAndDecodingStopsAtTheCapacity)
{
    // The factor 29 is odd, so the 44 bytes are all different and a swapped or repeated byte would
    // show.
    std::vector<std::uint8_t> bytes(44);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 29 + 200);
    for (const char first : {'a', 'A'}) {
        const std::string text = EncodeLetterPairs(bytes.data(), 44, first);
        ASSERT_EQ(text.size(), 88u);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [&](char c) { return c >= first && c < first + 16; }));
        std::vector<std::uint8_t> back(44);
        // The decoder is not told which alphabet was used. The two first letters lie 32 apart in
        // ASCII, a multiple of 16, so both can give the same four bits.
        EXPECT_EQ(DecodeLetterPairs(text, back.data(), 44), 44);
        EXPECT_EQ(back, bytes) << first;
    }
    EXPECT_EQ(EncodeLetterPairs(bytes.data(), 2, 'A'), "IMFO");
    std::uint8_t out[2] = {7, 7};
    // At most the capacity, and at most half the text.
    EXPECT_EQ(DecodeLetterPairs("IMFOBB", out, 2), 2);
    EXPECT_EQ(out[1], bytes[1]);
    // Three letters hold one whole pair, so one byte is decoded and the odd letter is dropped.
    EXPECT_EQ(DecodeLetterPairs("IMF", out, 2), 1);
    EXPECT_EQ(DecodeLetterPairs("AJLM", out, 0), 0);
    EXPECT_EQ(EncodeLetterPairs(nullptr, 3), "");
}

TEST_F(SettingsSectionTest, ByteArraysAreLetterPairs)
{
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x3C};
    ASSERT_TRUE(SettingsWriteBytes(values_, "bytes", bytes, 3));
    EXPECT_STREQ(SettingsReadString(values_, "bytes", ""), "aappmd");
    int count = -1;
    // The default length is 0, so the three bytes can only have come from the file.
    const std::uint8_t* read = SettingsReadBytes(values_, "bytes", bytes, 0, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + count), std::vector<std::uint8_t>(bytes, bytes + 3));

    // 98 bytes make 196 letters, which still fit the 199 characters that a read returns. This is
    // the longest array accepted here; 99 is refused further down.
    std::vector<std::uint8_t> all(98);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    ASSERT_TRUE(SettingsWriteBytes(values_, "all", all.data(), 98));
    read = SettingsReadBytes(values_, "all", nullptr, 0, count);
    ASSERT_EQ(count, 98);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + count), all);

    const struct {
        const char* stored;
        std::vector<std::uint8_t> expected;
    } texts[] = {
        {"aappmdb", {0x00, 0xFF, 0x3C}}, // a trailing single letter is ignored
        {"", {}},
        {"AB", {0x10}},                  // other letters decode by the same arithmetic
    };
    // Three default bytes are offered on each read, yet the empty text has to give no bytes: a key
    // that is present but empty does not fall back to the default.
    for (const auto& c : texts) {
        ASSERT_TRUE(SettingsWriteString(values_, "text", c.stored));
        read = SettingsReadBytes(values_, "text", bytes, 3, count);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(read, read + count), c.expected) << c.stored;
    }

    // A missing key gives the default bytes.
    read = SettingsReadBytes(values_, "missing", bytes, 3, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(read[2], 0x3C);

    // Zero bytes store an empty value; 99 bytes, a negative length or a null
    // array store nothing and read nothing.
    EXPECT_TRUE(SettingsWriteBytes(values_, "zero", bytes, 0));
    EXPECT_STREQ(SettingsReadString(values_, "zero", kSettingsMissingKey), "");
    const std::string before = ReadText(file_);
    const std::vector<std::uint8_t> tooMany(99, 1);
    EXPECT_FALSE(SettingsWriteBytes(values_, "bytes", tooMany.data(), 99));
    EXPECT_FALSE(SettingsWriteBytes(values_, "bytes", bytes, -1));
    EXPECT_FALSE(SettingsWriteBytes(values_, "bytes", nullptr, 3));
    EXPECT_EQ(ReadText(file_), before);
    // The marker shows that a refused read returns before it touches the handle's value buffer. It
    // also sets the count to 0, so a caller that looks at the count alone reads nothing.
    std::strcpy(values_.value, "untouched");
    EXPECT_EQ(SettingsReadBytes(values_, "bytes", tooMany.data(), 99, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(values_.value, "untouched");
    EXPECT_EQ(SettingsReadBytes(values_, "bytes", bytes, -1, count), nullptr);
}

TEST_F(SettingsSectionTest, LongNamesAreCutToTheirFields)
{
    // The cut name is the one used on disk, so two section names that share their first 99
    // characters would address the same section.
    const std::string longSection(120, 's');
    SettingsSection handle{};
    SettingsOpenSectionInFile(handle, longSection, file_.c_str());
    EXPECT_EQ(std::strlen(handle.section), 99u);
    ASSERT_TRUE(SettingsWriteInt(handle, "k", 1));
    EXPECT_NE(ReadText(file_).find("[" + longSection.substr(0, 99) + "]\nk=1\n"), std::string::npos);

    const std::string longFile = dir_ / std::string(120, 'f');
    SettingsOpenSectionInFile(handle, "S", longFile.c_str());
    EXPECT_EQ(std::string(handle.file), longFile.substr(0, 99));
    SettingsOpenSectionInFile(handle, "S", nullptr);
    EXPECT_STREQ(handle.file, "");
}

TEST_F(SettingsSectionTest, HandlesWithoutAFileFollowTheCurrentProfileFile)
{
    // Both settings belong to the process, not to the handle, so they are saved here and restored
    // at the end. The checks in between are EXPECTs, which let a failing test still reach the
    // restoring lines.
    const std::string savedProfile = platform::profile::ApplicationProfile();
    const std::string savedFile = SettingsGetProfileFile();
    EXPECT_EQ(savedFile, "./Defaults.ini");

    SettingsSection handle{};
    // Opened before the profile file is set. The handle looks the file up on each call, so it
    // reads from the first file and later writes to the other without being opened again.
    SettingsOpenSection(handle, "Values");
    SettingsSetProfileFile(file_);
    EXPECT_EQ(platform::profile::ApplicationProfile(), file_);
    EXPECT_EQ(SettingsReadInt(handle, "hex", 0), 16);

    const std::string other = dir_ / "other.ini";
    SettingsSetProfileFile(other);
    EXPECT_TRUE(SettingsWriteInt(handle, "hex", 5));
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Values", "hex", "", other), "5");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Values", "hex", "", file_), "0x10");

    // The application object may switch the profile itself; applying puts
    // the current profile file back.
    platform::profile::SetApplicationProfile(file_);
    SettingsApplyProfileFile();
    EXPECT_EQ(platform::profile::ApplicationProfile(), other);

    // The profile file name holds 199 characters, more than the 99 of the file field in a handle.
    const std::string tooLong = dir_ / std::string(250, 'n');
    SettingsSetProfileFile(tooLong);
    EXPECT_EQ(SettingsGetProfileFile(), tooLong.substr(0, 199));

    // Setting the profile file also changes the application profile, so the saved application
    // profile has to be restored last.
    SettingsSetProfileFile(savedFile);
    platform::profile::SetApplicationProfile(savedProfile);
}

TEST_F(SettingsSectionTest, RefusedWritesChangeNothingAndNeverCrash)
{
    fs::permissions(file_, fs::perms::owner_read);
    const std::string before = ReadText(file_);
    EXPECT_FALSE(SettingsWriteInt(values_, "hex", 1));
    EXPECT_FALSE(SettingsWriteString(values_, "new", "x"));
    // The caller gets its default even though it could not be stored, so a read-only file does not
    // stop the program from running on defaults.
    EXPECT_EQ(SettingsReadIntOrCreate(values_, "created", 4, true), 4);
    EXPECT_EQ(ReadText(file_), before);
    EXPECT_EQ(SettingsReadInt(values_, "hex", 0), 16);

    // Writing does not create the folders of the path. The write reports failure and the read
    // falls back to its default.
    SettingsSection nowhere{};
    const std::string missingFolder = dir_ / "no/such/folder.ini";
    SettingsOpenSectionInFile(nowhere, "S", missingFolder.c_str());
    EXPECT_FALSE(SettingsWriteFloat(nowhere, "f", 1.0f));
    EXPECT_EQ(SettingsReadFloat(nowhere, "f", 2.0f), 2.0f);
}

} // namespace
} // namespace nerivade
