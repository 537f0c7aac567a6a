/*
 * Checks how the store turns an array information file and calibration files into messages of type
 * 1009 and 1011, and which ready-made messages it accepts. The file tests work in a temporary copy
 * of the fixture folder, so a case can replace or remove files. The golden tests build the
 * expected message by hand and compare all its bytes, while the failure tests spoil a good file in
 * one place and expect one result code. Array information has to be read before a calibration
 * file, because the calibration is looked up and checked against it.
 */
#include "bathymetry/ArrayInformationStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "platform/testing/TestFolder.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;

// The build has to define the macro as the path of the fixture folder.
const fs::path kData = fs::path(BATHYMETRY_TEST_DATA);

// A folder of its own with the fixture files and any others a case writes.
class ArrayFolder {
public:
    ArrayFolder()
    {
        dir_ = platform::testing::MakeUniqueFolder("arrays");
        // The fixture folder may hold plain files only, since copy_file throws on a subfolder.
        for (const auto& f : fs::directory_iterator(kData)) {
            fs::copy_file(f.path(), dir_ / f.path().filename());
        }
    }
    ~ArrayFolder() { fs::remove_all(dir_); }
    std::string Path() const { return dir_.string(); }
    // Opening truncates a file of the same name, so a case can replace a fixture; the temporary
    // stream is closed at the end of the statement, before the store reads the file.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

private:
    fs::path dir_;
};

TEST(ArrayInformationStore, SmallOperations)
{
    struct Mount { const char* text; int value; };
    // AFTER counts as aft, and 2 is the answer for text that names no direction, such as port or
    // the empty string; the file reader's INVALID_MOUNT_DIRECTION case below uses port for that
    // reason.
    for (const Mount& m : {Mount{"aft", 0}, {"Aft", 0}, {"AFTER", 0}, {"fore", 1}, {"0", 0}, {"1", 1},
                           {"2", 2}, {"port", 2}, {"", 2}}) {
        EXPECT_EQ(ArrayInformationStore::ParseMountingDirection(m.text), m.value) << m.text;
    }
    struct Id { const char* text; bool valid; };
    // Fourteen characters pass and fifteen fail. A lone 0 is refused although 00 passes, which is
    // why SerialNumber1=0 spoils a file further down.
    for (const Id& id : {Id{"ABCDEFGHIJ1234", true}, {"ABCDEFGHIJ12345", false}, {"0", false}, {"", false},
                         {"00", true}, {"A-1", false}}) {
        EXPECT_EQ(ArrayInformationStore::IsValidArrayIdentifier(id.text), id.valid) << id.text;
    }
    struct Round { float x; int value; };
    // The halves matter: 1012.5 gives 1012 and -1012.5 gives -1012, where std::lround would give
    // 1013 and -1013.
    for (const Round& r : {Round{1012.5f, 1012}, {1012.6f, 1013}, {-1012.6f, -1013}, {-1012.5f, -1012}, {0.0f, 0}}) {
        EXPECT_EQ(ArrayInformationStore::RoundToNearest(r.x), r.value) << r.x;
    }
    // A trailing backslash gives way to a slash, and an empty folder means the current one.
    EXPECT_EQ(ArrayInformationStore::JoinArrayPath("C:\\arrays\\", "a.ini"), "C:\\arrays/a.ini");
    EXPECT_EQ(ArrayInformationStore::JoinArrayPath("", "a.ini"), "./a.ini");
    // The joined path is cut at 200 characters, so with a folder this long the file name is lost
    // altogether.
    EXPECT_EQ(ArrayInformationStore::JoinArrayPath(std::string(300, 'x'), "a.ini").size(), 200u);
    EXPECT_STREQ(ArrayFileResultName(3), "INVALD_NUMBER_OF_ELEMENTS");
    EXPECT_STREQ(ArrayFileResultName(18), "OTHER_ERROR");
}

// The array information file as a message, byte for byte.
TEST(ArrayInformationStore, ArrayInformationFileGivesTheGoldenMessage)
{
    ArrayFolder folder;
    ArrayInformationStore store(20);
    const std::uint32_t count = store.ChangeCount();
    ASSERT_EQ(store.ReadArrayInformationFile(folder.Path(), false), ArrayFileResult::NONE);
    // Reading a file leaves the change count alone; in these tests it moves only when a message is
    // accepted.
    EXPECT_EQ(store.ChangeCount(), count);
    EXPECT_TRUE(store.ReadFlag());
    std::vector<std::uint8_t> golden(144, 0);
    // The type is stored low byte first: 0xF1, 0x03 is 0x03F1, or 1009. Byte 7 is the subsystem,
    // 20, and the four bytes from 12 hold the payload size, 128.
    const std::uint8_t head[16] = {0x01, 0x16, 13, 0, 0xF1, 0x03, 2, 20, 0, 0, 0, 0, 128, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), golden.begin());
    // Offsets from here on count from the end of the 16-byte header. Bytes not written below stay
    // zero and are compared as well, so stray data in the gaps fails the test.
    std::span<std::uint8_t> p(golden.data() + 16, 128);
    LeWriteI32(p, 0, 8);
    LeWriteI32(p, 4, 10);
    LeWriteFloat(p, 8, 0.00315f);
    LeWriteFloat(p, 12, 0.004f);
    std::memcpy(p.data() + 16, "P100", 4);
    std::memcpy(p.data() + 32, "P101", 4);
    std::memcpy(p.data() + 48, "SN123456789012", 14);  // 16 characters in the file, cut to 14
    std::memcpy(p.data() + 64, "B77", 3);
    LeWriteFloat(p, 80, 230.7f);
    LeWriteFloat(p, 84, 450.0f);
    LeWriteFloat(p, 88, 30.0f);
    LeWriteFloat(p, 92, -45.5f);
    p[96] = 1;
    p[97] = 0;
    LeWriteFloat(p, 100, 0.5f);
    LeWriteFloat(p, 104, 10.0f);
    EXPECT_EQ(store.GetArrayInformation(), golden);
    // The frequency in the name is truncated, not rounded: 230.7 gives 230. The serial number is
    // the one already cut to 14 characters.
    EXPECT_EQ(store.CalibrationFileName(0), "ArrayCalibration_P100_SN123456789012_230.cal");
}

TEST(ArrayInformationStore, BadArrayInformationFilesGiveTheirFirstFailure)
{
    // A section that reads without failure, although it has no horizontal offsets. The loop skips
    // its first 21 characters, the 20 of the heading and a line feed, to put a change right after
    // the heading, so that number depends on the heading's length.
    const std::string good =
        "[ArrayInformation20]\nSerialNumber0=A\nSerialNumber1=B\nPartNumber0=C\nPartNumber1=D\n"
        "ArrayElements0=8\nArrayElements1=8\nElementSpacing0=0.1\nElementSpacing1=0.1\nFrequency0=100\n"
        "Frequency1=100\nInstallationAngle0=30\nInstallationAngle1=30\nMountingDirection0=1\nMountingDirection1=0\n";
    struct Case { const char* change; ArrayFileResult result; };
    const Case cases[] = {
        {"", ArrayFileResult::NONE},
        {"SerialNumber1=0\n", ArrayFileResult::SN_OR_PN_BAD},
        {"PartNumber0=\n", ArrayFileResult::SN_OR_PN_BAD},
        {"ArrayElements1=13\n", ArrayFileResult::INVALD_NUMBER_OF_ELEMENTS},
        {"ElementSpacing0=1.5\n", ArrayFileResult::INVALID_SPACING},
        {"Frequency1=0\n", ArrayFileResult::INVALID_FREQUENCY},
        {"InstallationAngle0=181\n", ArrayFileResult::INVALID_INSTALL_ANGLE},
        {"MountingDirection1=port\n", ArrayFileResult::INVALID_MOUNT_DIRECTION},
        {"InstallationHorizontalOffset0=10.5\n", ArrayFileResult::INVALID_HORIZONTAL_OFFSET},
    };
    for (const Case& c : cases) {
        ArrayFolder folder;
        // A key written twice: the first one counts, so changes go in front.
        folder.Write("SonarArrayInfo.ini", std::string("[ArrayInformation20]\n") + c.change + good.substr(21));
        ArrayInformationStore store(20);
        EXPECT_EQ(store.ReadArrayInformationFile(folder.Path(), false), c.result) << c.change;
        // A failed first read leaves no partly filled message behind.
        EXPECT_EQ(store.GetArrayInformation().empty(), c.result != ArrayFileResult::NONE) << c.change;
    }
    ArrayFolder empty;
    fs::remove(fs::path(empty.Path()) / "SonarArrayInfo.ini");
    ArrayInformationStore store(20);
    EXPECT_EQ(store.ReadArrayInformationFile(empty.Path(), false), ArrayFileResult::NOFILE);
    // Asked to, the reader writes the missing keys with their defaults.
    EXPECT_EQ(store.ReadArrayInformationFile(empty.Path(), true), ArrayFileResult::SN_OR_PN_BAD);
    // The read above still fails, because the default part and serial numbers are not acceptable,
    // but the file it wrote is there to be inspected.
    std::ifstream written(fs::path(empty.Path()) / "SonarArrayInfo.ini");
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("InstallationAngle1=30.000000"), std::string::npos);
}

// Tables in sections 0 and 5, scaled to full scale, angles in hundredths.
TEST(ArrayInformationStore, CalibrationFileGivesTheGoldenMessage)
{
    ArrayFolder folder;
    ArrayInformationStore store(20);
    // The file name is made from the part number, serial number and frequency of the array
    // information, so nothing can be looked up before that is read. Afterwards 0 and 1 are the
    // valid sides, and the fixtures have a calibration for side 0 alone.
    EXPECT_EQ(store.ReadCalibrationFile(0, folder.Path()), ArrayFileResult::NOARRAYINFO);
    ASSERT_EQ(store.ReadArrayInformationFile(folder.Path(), false), ArrayFileResult::NONE);
    EXPECT_EQ(store.ReadCalibrationFile(2, folder.Path()), ArrayFileResult::INVALID_PARAMETER);
    EXPECT_EQ(store.ReadCalibrationFile(1, folder.Path()), ArrayFileResult::NOFILE);
    ASSERT_EQ(store.ReadCalibrationFile(0, folder.Path()), ArrayFileResult::NONE);
    const std::vector<std::uint8_t> m = store.GetCalibration(0);
    // 152 is the 16-byte header and 136 fixed payload bytes. Three angles and two tables of three
    // values, two bytes each, add 18, which makes the payload 154 as the header below says.
    ASSERT_EQ(m.size(), 152u + 3 * 3 * 2);
    std::vector<std::uint8_t> golden(m.size(), 0);
    const std::uint8_t head[16] = {0x01, 0x16, 13, 0, 0xF3, 0x03, 2, 20, 0, 0, 0, 0, 154, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), golden.begin());
    std::span<std::uint8_t> p(golden.data() + 16, 154);
    std::memcpy(p.data(), "P100", 4);
    std::memcpy(p.data() + 16, "SN123456789012", 14);
    LeWriteFloat(p, 32, 230.7f);     // from the array information: the file says 0
    LeWriteFloat(p, 36, 0.00315f);
    LeWriteI32(p, 40, 2);
    LeWriteI32(p, 44, 3);
    // The section numbers go into the message, so the tables need not be numbered without gaps.
    LeWriteI16(p, 48, 0);
    LeWriteI16(p, 50, 5);
    // The factor that turns stored counts back into file values: the largest magnitude in table 0
    // is 2.5 and is stored as 32000 counts, so 3200 stands for 0.25.
    LeWriteFloat(p, 72, 2.5f / 32000.0f);
    LeWriteFloat(p, 76, 1.0f / 32000.0f);
    const std::int16_t angles[] = {-1013, 0, 1012};
    const std::int16_t table0[] = {-32000, 3200, 12800};
    const std::int16_t table1[] = {16000, 0, -16000};
    for (int i = 0; i < 3; ++i) {
        LeWriteI16(p, 136 + 2 * i, angles[i]);
        LeWriteI16(p, 142 + 2 * i, table0[i]);
        LeWriteI16(p, 148 + 2 * i, table1[i]);
    }
    EXPECT_EQ(m, golden);
}

TEST(ArrayInformationStore, BadCalibrationFilesGiveTheirFirstFailure)
{
    // %N is replaced by the number of tables a case claims, which may differ from the sections it
    // really has.
    const std::string main =
        "[Main]\nPartNumber=P100\nSerialNumber=SN123456789012\nNumberOfCalibrationTables=%N\n";
    struct Case { const char* tables; int n; ArrayFileResult result; };
    std::string entries401 = "[CalibrationTable0]\n401\n";
    // Limits are probed from outside: 0 and 13 tables, 1 and 401 entries, values 8.5 and -8.01,
    // while 8 itself passes. A second table must match the first in entry count and angles,
    // because the message carries one list of angles for all tables.
    const Case cases[] = {
        {"[CalibrationTable0]\n2\n0 1\n1 1\n", 0, ArrayFileResult::INVALID_NUMBER_OF_CAL_TABLES},
        {"[CalibrationTable0]\n2\n0 1\n1 1\n", 13, ArrayFileResult::INVALID_NUMBER_OF_CAL_TABLES},
        {"[CalibrationTable0]\n401\n0 1\n1 1\n", 1, ArrayFileResult::INVALID_NUMBER_OF_ENTRIES},
        {"[CalibrationTable0]\n1\n0 1\n", 1, ArrayFileResult::INVALID_NUMBER_OF_ENTRIES},
        {"[CalibrationTable0]\n2\n0 1\n1 1\n[CalibrationTable1]\n3\n0 1\n1 1\n2 1\n", 2,
         ArrayFileResult::INVALID_NUMBER_OF_ENTRIES},
        {"[CalibrationTable0]\n2\n1 1\n0 1\n", 1, ArrayFileResult::ENTRIES_NOT_MONOTONIC},
        {"[CalibrationTable0]\n2\n0 1\n1 8.5\n", 1, ArrayFileResult::INVALID_TABLE_ENTRY},
        {"[CalibrationTable0]\n2\n0 1\n1 -8.01\n", 1, ArrayFileResult::INVALID_TABLE_ENTRY},
        {"[CalibrationTable0]\n2\n0 1\n1 1\n[CalibrationTable1]\n2\n0 1\n2 1\n", 2,
         ArrayFileResult::ANGLEINDICES_MISMATCHTABLE0},
        {"[CalibrationTable0]\n2\n0 1\n1 1\n", 2, ArrayFileResult::NUMBER_OF_TABLES_MISMATCH},
        {"[CalibrationTable0]\n2\n0 1\njunk\n1 8\n", 1, ArrayFileResult::NONE},
        {"[CalibrationTable0]\n3\n0 1\n1 1\n", 1, ArrayFileResult::NONE},  // the missing entry is zero
    };
    for (const Case& c : cases) {
        ArrayFolder folder;
        std::string text = main;
        text.replace(text.find("%N"), 2, std::to_string(c.n));
        // Replaces the fixture of the same name, the one the store derives from the array
        // information.
        folder.Write("ArrayCalibration_P100_SN123456789012_230.cal", text + c.tables);
        ArrayInformationStore store(20);
        ASSERT_EQ(store.ReadArrayInformationFile(folder.Path(), false), ArrayFileResult::NONE);
        EXPECT_EQ(store.ReadCalibrationFile(0, folder.Path()), c.result) << c.tables << " N=" << c.n;
    }
    // Finding the file by its name is not enough: the numbers inside are compared too. No table
    // section follows, yet the mismatch is what is reported, so it is checked first.
    ArrayFolder folder;
    folder.Write("ArrayCalibration_P100_SN123456789012_230.cal",
                 "[Main]\nPartNumber=P100\nSerialNumber=OTHER\nNumberOfCalibrationTables=1\n");
    ArrayInformationStore store(20);
    ASSERT_EQ(store.ReadArrayInformationFile(folder.Path(), false), ArrayFileResult::NONE);
    EXPECT_EQ(store.ReadCalibrationFile(0, folder.Path()), ArrayFileResult::SN_OR_PN_MISMATCH);
}

std::vector<std::uint8_t> Message(std::uint16_t type, int subsystem, int channel, std::size_t payload,
                                  std::uint8_t fill = 0)
{
    // The fill byte survives only in the payload, as the header is written over the first 16
    // bytes. The size field follows the real payload, so a message made one byte short is
    // consistent in itself and refused for its length alone.
    std::vector<std::uint8_t> m(16 + payload, fill);
    SonarMessageHeader::Make(type, 2, static_cast<std::uint8_t>(subsystem), static_cast<std::uint8_t>(channel),
                             static_cast<std::uint32_t>(payload)).Write(m);
    return m;
}

TEST(ArrayInformationStore, AcceptTakesOnlyWholeMessagesOfItsSubsystemOnce)
{
    ArrayInformationStore store(20);
    const std::uint32_t start = store.ChangeCount();
    EXPECT_TRUE(store.Accept(Message(1009, 20, 0, 128)));
    EXPECT_FALSE(store.Accept(Message(1009, 20, 0, 128)));  // the same again: no change
    EXPECT_EQ(store.ChangeCount(), start + 1);
    // One thing is wrong in each of these four: the subsystem, a payload under 128 bytes, a
    // channel other than 0 or 1, and a payload under 136 bytes.
    EXPECT_FALSE(store.Accept(Message(1009, 21, 0, 128)));
    EXPECT_FALSE(store.Accept(Message(1009, 20, 0, 127)));
    EXPECT_FALSE(store.Accept(Message(1011, 20, 2, 136)));
    EXPECT_FALSE(store.Accept(Message(1011, 20, 0, 135)));
    EXPECT_TRUE(store.Accept(Message(1011, 20, 1, 136)));
    auto bad = Message(1011, 20, 0, 136);
    // A valid header starts with 0x01, as in the golden messages; the rest of this one is good.
    bad[0] = 0;
    EXPECT_FALSE(store.Accept(bad));
    EXPECT_EQ(store.GetCalibration(1).size(), 152u);
    // A channel out of range gives an empty message instead of failing.
    EXPECT_TRUE(store.GetCalibration(5).empty());
    // Changing the subsystem discards both kinds of message held for the old one.
    store.SetSubsystem(21);
    EXPECT_TRUE(store.GetArrayInformation().empty());
    EXPECT_TRUE(store.GetCalibration(1).empty());
}

} // namespace
} // namespace nerivade
