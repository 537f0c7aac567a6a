/*
 * Turns typed text and stored settings into values the configuration pages can show, and turns the
 * choices made there back into settings. Typed numbers are scanned and narrowed to 32 bits first;
 * the rule functions then keep a value or replace it with a fixed default. For triggers, one list
 * value stands for both the trigger mode and the coupled subsystem, and a pair of functions
 * converts in each direction. The system type decides which trigger entries, XTF slots and
 * recording boxes apply. The functions keep no changing state between calls.
 */
#include "configpages/ConfigRules.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/LinkEndpoint.h"
#include "core/SubsystemSettings.h"
#include "navigation/SonarSerialPortEntry.h"
#include "platform/serial/ComPort.h"
#include "platform/profile/CScan.h"
#include "recording/StorageSettings.h"

namespace nerivade {

namespace {

// Text that gave no number stays empty, while a number too large for 32 bits stops at the limit
// instead of wrapping: 3000000000 becomes 2147483647.
std::optional<std::int32_t> Narrow(std::optional<long long> v)
{
    if (!v)
        return std::nullopt;
    return ClampInt(*v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

bool InList(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }
bool InRange(int t, int a, int b) { return t >= a && t <= b; }

}  // namespace

std::optional<std::int32_t> ReadTypedInt(std::string_view text) { return Narrow(platform::profile::ScanInt(text)); }

std::optional<std::int32_t> ReadTypedDecimal(std::string_view text)
{
    return Narrow(platform::profile::ScanDecimal(text));
}

// Compares in 64 bits, so the final cast cannot lose anything. If low is above high, high wins.
std::int32_t ClampInt(std::int64_t value, std::int32_t low, std::int32_t high)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(value, low), high));
}

std::int32_t StepInt(std::int32_t value, int direction, std::int32_t low, std::int32_t high)
{
    // Widened before the addition, so a step up from the largest 32-bit value cannot overflow
    // before it is clamped.
    return ClampInt(static_cast<std::int64_t>(value) + direction, low, high);
}

// The format must take exactly one int. Text beyond 31 characters is cut off.
std::string FormatInt(const char* format, std::int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Accepts 0 to 1048499; anything else becomes 0, not the nearest limit.
std::int32_t MarkNumberRule(std::int64_t typed)
{
    return typed >= 0 && typed < 1048500 ? static_cast<std::int32_t>(typed) : 0;
}

// A port outside the range falls back to 1600 instead of being clamped to the nearer end.
std::int32_t SonarPortRule(std::int64_t typed)
{
    return typed >= nerivade::LinkEndpoint::MinPort && typed <= nerivade::LinkEndpoint::MaxPort
               ? static_cast<std::int32_t>(typed)
               : 1600;
}

bool SonarHostAcceptable(std::string_view text)
{
    if (text.empty())
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// Row 0 is the high side scan and any other row the low one. Each list leaves out the row's own
// subsystem, so a subsystem cannot be coupled to itself here.
const std::vector<ListEntry>& CouplingRowEntries(int row)
{
    static const std::vector<ListEntry> high = {{" Internal", kTriggerInternal},
                                                   {" External", kTriggerExternal},
                                                   {" Coupled to Sub-Bottom", 0},
                                                   {" Coupled to SideScan Low", 20}};
    static const std::vector<ListEntry> low = {{" Internal", kTriggerInternal},
                                                  {" External", kTriggerExternal},
                                                  {" Coupled to Sub-Bottom", 0},
                                                  {" Coupled to SideScan High", 21}};
    return row == 0 ? high : low;
}

int CouplingRowSubsystem(int row) { return row == 0 ? 2 : 1; }

const std::vector<ListEntry>& LoneTriggerEntries(int systemType)
{
    static const std::vector<ListEntry> both = {{" Internal", kTriggerInternal},
                                                   {" External", kTriggerExternal},
                                                   {" Coupled to SideScan Low", 20},
                                                   {" Coupled to SideScan High", 21}};
    static const std::vector<ListEntry> plain = {{" Internal", kTriggerInternal}, {" External", kTriggerExternal}};
    static const std::vector<ListEntry> sideScan = {{" Internal", kTriggerInternal},
                                                       {" External", kTriggerExternal},
                                                       {" Coupled to SideScan High", 21},
                                                       {" Coupled to Sub-Bottom", 0}};
    if (systemType == 49)
        return both;
    if (InList(systemType, {12, 16, 30}))
        return sideScan;
    return plain;
}

// Uses the same system types as the side scan list in LoneTriggerEntries; the two must change
// together.
int LoneSubsystemIndex(int systemType) { return InList(systemType, {12, 16, 30}) ? 1 : 0; }

// The inverse of ApplyTriggerItem. A coupled trigger is shown by its subsystem number, which is
// passed on unchecked; a trigger other than 0, 1 or 2 has no list entry and gives an empty result.
std::optional<std::int32_t> TriggerItemValue(std::int32_t trigger, std::int32_t couplingSystem)
{
    if (trigger == 0)
        return kTriggerInternal;
    if (trigger == 1)
        return kTriggerExternal;
    if (trigger == 2)
        return couplingSystem;
    return std::nullopt;
}

void ApplyTriggerItem(SubsystemSettings& s, std::int32_t itemValue)
{
    if (itemValue == kTriggerInternal) {
        s.Trigger = 0;
    } else if (itemValue == kTriggerExternal) {
        // CouplingSystem keeps its old value for internal and external triggers, since it is read
        // only when Trigger is 2.
        s.Trigger = 1;
    } else {
        s.Trigger = 2;
        s.CouplingSystem = itemValue;
    }
}

bool CouplingNeedsRepair(const SubsystemSettings& s, int subsystemIndex)
{
    if (s.Trigger != 2)
        return false;
    // Subsystem 1 is number 20 and subsystem 2 is number 21; -1 matches no permitted coupling.
    // Index 2 coupled to 21 therefore needs repair, and coupled to 20 does not.
    const std::int32_t own = subsystemIndex == 1 ? 20 : subsystemIndex == 2 ? 21 : -1;
    return !InList(s.CouplingSystem, {0, 20, 21}) || s.CouplingSystem == own;
}

bool ExternalTriggerOffered(int systemType) { return systemType != 28; }

// Everything else, including an internal trigger, or an external one where it is not offered,
// becomes 21.
std::int32_t TriggerMasterRule(std::int32_t value, bool externalOffered)
{
    if (value == 20 || value == 21 || (value == kTriggerExternal && externalOffered))
        return value;
    return 21;
}

// Each result puts each of the three XTF slots in exactly one list, so ApplyXtfOutput leaves no
// slot with a stale value.
XtfSwitches XtfSwitchesFor(int t)
{
    if (InList(t, {1, 10, 12, 16, 18, 30}))
        return {{kSlotXtf}, {kSlotXtfLow, kSlotXtfHigh}};
    if (InList(t, {0, 4, 11, 20, 22, 26, 28, 32, 34}) || InRange(t, 13, 15) || InRange(t, 37, 47) ||
        InRange(t, 50, 53))
        return {{kSlotXtfLow, kSlotXtfHigh}, {kSlotXtf}};
    if (t == 6)
        return {{kSlotXtf, kSlotXtfLow, kSlotXtfHigh}, {}};
    return {{}, {kSlotXtf, kSlotXtfLow, kSlotXtfHigh}};
}

void ApplyXtfOutput(StorageSettings& s, int systemType, bool on)
{
    const XtfSwitches sw = XtfSwitchesFor(systemType);
    for (int slot : sw.set)
        s.SlotEnable[slot] = on ? 1 : 0;
    // These slots are zeroed even when output is switched on. For type 1, on gives kSlotXtf 1 and
    // the other two 0.
    for (int slot : sw.cleared)
        s.SlotEnable[slot] = 0;
}

bool XtfOutputShown(const StorageSettings& s)
{
    return s.SlotEnable[kSlotXtf] || s.SlotEnable[kSlotXtfLow] || s.SlotEnable[kSlotXtfHigh];
}

RecordBoxes RecordBoxesFor(int t)
{
    RecordBoxes boxes;
    if (t == 18)
        return boxes;
    if (InList(t, {27, 33}) || InRange(t, 41, 46) || InRange(t, 50, 53)) {
        boxes.matchNames = boxes.stave = boxes.matchNamesEnabled = true;
        return boxes;
    }
    boxes.xtf = true;
    return boxes;
}

// Asks for each port from 1 to 255 in turn; entry 0 stays 0.
PortTable SurveyComPorts()
{
    PortTable table{};
    for (int n = 1; n <= 255; ++n)
        table[static_cast<std::size_t>(n)] = platform::serial::ComPortPresent(n) ? 1 : 0;
    return table;
}

PortTable LogicalPortTable(const std::vector<std::uint8_t>* payload)
{
    PortTable table{};
    std::vector<SonarSerialPortEntry> entries;
    if (!payload || !ReadSonarSerialPortEntries(*payload, 256, entries))
        return table;
    // Set only once the entries have been read, so a null or unreadable payload returns a table of
    // zeros throughout.
    table[0] = 1;
    for (const SonarSerialPortEntry& e : entries)
        if (e.Flags() != 0 && e.Port() >= 0 && e.Port() <= 255)
            table[static_cast<std::size_t>(e.Port())] = 1;
    return table;
}

// Four-digit rates carry a leading space, so every label is five characters wide.
const std::vector<ListEntry> kBaudList = {{" 1200", 1200}, {" 2400", 2400},   {" 4800", 4800},  {" 9600", 9600},
                                          {"14400", 14400}, {"19200", 19200}, {"38400", 38400}};

}  // namespace nerivade
