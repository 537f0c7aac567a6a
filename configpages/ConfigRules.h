#pragma once
// The rules of the configuration dialogs, without windows: how a typed entry
// is read, brought into range or refused, and which values the lists carry.
// Every dialog reads numbers here, so "nan", "inf" and text without a number
// store nothing anywhere.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerivade {

struct StorageSettings;
struct SubsystemSettings;

// "%i" (0x hexadecimal, leading 0 octal) and "%d" entries; nothing when the
// text holds no number. Values beyond 32 bits are brought to its ends.
std::optional<std::int32_t> ReadTypedInt(std::string_view text);
std::optional<std::int32_t> ReadTypedDecimal(std::string_view text);

// A whole number brought into low..high.
std::int32_t ClampInt(std::int64_t value, std::int32_t low, std::int32_t high);
// A spin step: direction +1 raises, -1 lowers, within low..high.
std::int32_t StepInt(std::int32_t value, int direction, std::int32_t low, std::int32_t high);
// A printf format of one int conversion.
std::string FormatInt(const char* format, std::int32_t value);

// The event mark: 0 .. 1048499; anything else counts as 0.
std::int32_t MarkNumberRule(std::int64_t typed);
// The sonar command port: one the links take (500 .. 65000); anything else
// becomes 1600.
std::int32_t SonarPortRule(std::int64_t typed);
// A sonar host as typed: refused when empty or holding blanks or control
// characters (the links could never reach it and would be restarted for
// nothing).
bool SonarHostAcceptable(std::string_view text);

// A drop-down list's entry: its text and its item value.
struct ListEntry {
    const char* text;
    std::int32_t value;
};
// The trigger lists' values: 256 internal, 257 external, else the subsystem
// number the subsystem is coupled to.
constexpr std::int32_t kTriggerInternal = 256;
constexpr std::int32_t kTriggerExternal = 257;

// The two rows of the two-row dialog: row 0 the high-frequency side-scan
// (index 2), row 1 the low-frequency one (index 1).
const std::vector<ListEntry>& CouplingRowEntries(int row);
int CouplingRowSubsystem(int row);
// The one-row dialog: its entries and the subsystem index of a system type.
const std::vector<ListEntry>& LoneTriggerEntries(int systemType);
int LoneSubsystemIndex(int systemType);
// The item value a subsystem's trigger fields select; nothing for a value
// the list cannot show.
std::optional<std::int32_t> TriggerItemValue(std::int32_t trigger, std::int32_t couplingSystem);
// The trigger fields an item value stands for.
void ApplyTriggerItem(SubsystemSettings& s, std::int32_t itemValue);
// True when the subsystem of that index is coupled to none of 0, 20 and 21,
// or a side-scan subsystem to itself (no list offers that and it would
// never ping): the list repairs it to 0 (coupled to the sub-bottom).
bool CouplingNeedsRepair(const SubsystemSettings& s, int subsystemIndex);

// The trigger master list of the side-scan pair: the external trigger is
// offered on every type but 28.
bool ExternalTriggerOffered(int systemType);
// The master value that may be stored: 20, 21, or 257 where offered; else 21.
std::int32_t TriggerMasterRule(std::int32_t value, bool externalOffered);

// Record dialogs. The XTF output box of the general record dialog: the
// switches it sets to its state and those it clears, by system type.
struct XtfSwitches {
    std::vector<int> set, cleared;
};
XtfSwitches XtfSwitchesFor(int systemType);
void ApplyXtfOutput(StorageSettings& s, int systemType, bool on);
// The box's state as loaded: any of ".xtf", "L.xtf", "H.xtf".
bool XtfOutputShown(const StorageSettings& s);

// Which check boxes of the general record dialog a system type shows.
struct RecordBoxes {
    bool xtf = false, matchNames = false, stave = false;
    bool matchNamesEnabled = false;
};
RecordBoxes RecordBoxesFor(int systemType);

// Serial port dialog. The COM ports present on the computer (entry n for
// COM n; entry 0 unused), surveyed once.
using PortTable = std::array<std::uint8_t, 256>;
PortTable SurveyComPorts();
// The sonar's logical serial ports from a type-182 payload: entry 0 set when
// the payload holds a readable head, entry n for every port entry in use
// with logical number n. Only entries lying wholly inside the payload are
// read; none (a null payload) gives an empty table.
PortTable LogicalPortTable(const std::vector<std::uint8_t>* payload);
extern const std::vector<ListEntry> kBaudList;

constexpr std::int32_t kMaxRecordSizeLow = 1, kMaxRecordSizeHigh = 2000;
constexpr std::int32_t kMinDiskFreeLow = 1, kMinDiskFreeHigh = 40000;
constexpr std::int32_t kDelayLow = 0, kDelayHigh = 4000;
constexpr std::int32_t kDivisorLow = 1, kDivisorHigh = 8;

}  // namespace nerivade
