#pragma once
// The array description (message 1009) and the two calibration tables
// (message 1011, side 0 port, side 1 starboard) of one sonar subsystem, as
// the sonar reports them or as they are read from the operator's array files.
// The bathymetric parameter store owns the one instance and guards it with
// its lock; the store itself takes no lock.
//
// Array information file "SonarArrayInfo.ini", section "ArrayInformation20":
//   SerialNumber0=A1234   PartNumber0=P77   ArrayElements0=8
//   ElementSpacing0=0.00315   Frequency0=230.7   InstallationAngle0=30
//   InstallationHorizontalOffset0=0   MountingDirection0=Fore   (and side 1)
// Calibration file "ArrayCalibration_P77_A1234_230.cal": section "Main"
// (PartNumber, SerialNumber, Frequency, ElementSpacing,
// NumberOfCalibrationTables) and raw sections "CalibrationTable<k>", whose
// first line is the entry count and whose other lines are "angle value".

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerivade {

enum class ArrayFileResult : int {
    NONE = 0,
    NOFILE = 1,
    SN_OR_PN_BAD = 2,
    INVALD_NUMBER_OF_ELEMENTS = 3,
    INVALID_SPACING = 4,
    INVALID_FREQUENCY = 5,
    INVALID_INSTALL_ANGLE = 6,
    INVALID_MOUNT_DIRECTION = 7,
    NOARRAYINFO = 8,
    SN_OR_PN_MISMATCH = 9,
    INVALID_NUMBER_OF_CAL_TABLES = 10,
    INVALID_NUMBER_OF_ENTRIES = 11,
    INVALID_TABLE_ENTRY = 12,
    ENTRIES_NOT_MONOTONIC = 13,
    NUMBER_OF_TABLES_MISMATCH = 14,
    INVALID_PARAMETER = 15,
    ANGLEINDICES_MISMATCHTABLE0 = 16,
    INVALID_HORIZONTAL_OFFSET = 17,
};

// "OTHER_ERROR" for a code outside the table.
const char* ArrayFileResultName(int code);

// Payload of message 1009, 128 bytes.
struct ArrayInformationPayload1009 {
    static constexpr std::size_t Size = 128;
    std::array<std::int32_t, 2> ArrayElements{};
    std::array<float, 2> ElementSpacing{};
    std::array<std::string, 2> PartNumber;
    std::array<std::string, 2> SerialNumber;
    std::array<float, 2> Frequency{};
    std::array<float, 2> InstallationAngle{};
    std::array<std::uint8_t, 2> MountingDirection{};
    std::array<float, 2> InstallationHorizontalOffset{};

    std::array<std::uint8_t, Size> Write() const;
    // False when fewer than 128 bytes are given.
    bool Read(std::span<const std::uint8_t> payload);
};

// The fixed head of a 1011 payload; the angles and tables follow it.
inline constexpr std::size_t kCalibrationHeadBytes = 136;
inline constexpr int kMaxCalibrationTables = 12;
inline constexpr int kMaxCalibrationEntries = 400;

class ArrayInformationStore {
public:
    static constexpr int NoSubsystem = 255;

    explicit ArrayInformationStore(int subsystem = NoSubsystem);

    void SetSubsystem(int subsystem);
    int Subsystem() const { return subsystem_; }
    void Reset();
    // Stores a whole 1009 or 1011 message of this subsystem; false when
    // refused or equal to what is stored.
    bool Accept(std::span<const std::uint8_t> message);

    // Whole messages, empty when none is stored.
    const std::vector<std::uint8_t>& GetArrayInformation() const { return information_; }
    std::vector<std::uint8_t> GetCalibration(int side) const;
    std::uint32_t ChangeCount() const { return changeCount_; }
    bool ReadFlag() const { return readFlag_ != 0; }

    ArrayFileResult ReadArrayInformationFile(std::string_view folder, bool createMissing);
    ArrayFileResult ReadCalibrationFile(int side, std::string_view folder);

    // The calibration file's name for a side of the stored array information.
    std::string CalibrationFileName(int side) const;

    static std::string JoinArrayPath(std::string_view folder, std::string_view fileName);
    static bool IsValidArrayIdentifier(std::string_view text);
    // 1 fore, 0 aft, 2 anything else.
    static int ParseMountingDirection(std::string_view text);
    static std::int32_t RoundToNearest(float x);
    static bool MessagesDiffer(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

private:
    std::uint8_t readFlag_ = 0;
    std::uint8_t spare_ = 0;
    int subsystem_ = NoSubsystem;
    std::uint32_t changeCount_ = 0;
    std::vector<std::uint8_t> information_;
    std::array<std::vector<std::uint8_t>, 2> calibration_;
};

} // namespace nerivade
