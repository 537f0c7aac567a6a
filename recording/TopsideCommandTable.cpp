/*
 * Decides from fixed tables, without keeping state, whether a topside command is acceptable and
 * whether a link may hand it on. A message type is first turned into its position in the command
 * table, and that position is also its bit number in the permission masks, so both must be changed
 * together. The command check applies the table's own rules and returns the index; it does not
 * look at the mask.
 */
#include "recording/TopsideCommandTable.h"

#include <array>
#include <initializer_list>

namespace nerivade {

namespace {

// An entry's position is its permission bit, so inserting or reordering entries would move
// permissions to other commands. Type 83 is at index 5, hence bit 5, the 0x20 in the masks below.
constexpr std::array<TopsideCommand, TopsideCommandCount> Commands = {{
    {22, true, true, false, 8},     {23, true, true, false, 4},     {41, false, true, false, 0},
    {44, true, true, true, 0},      {45, true, true, true, 0},      {83, false, false, false, 4},
    {120, true, true, false, 4},    {121, true, false, false, 4},   {124, true, true, false, 4},
    {125, true, true, false, 4},    {128, true, true, false, 4},    {129, true, true, false, 12},
    {131, true, true, false, 4},    {140, true, false, false, 4},   {141, true, false, false, 4},
    {8020, true, false, false, 4},  {8021, true, false, false, 4},  {8030, true, true, false, 260},
    {8031, true, true, true, 0},    {8032, true, true, false, 260}, {8033, true, true, true, 0},
    {8025, true, true, false, 4},   {8026, true, true, false, 4},   {8027, true, false, false, 4},
    {3030, true, true, false, 128}, {3032, true, true, false, 128}, {3033, true, true, false, 8},
}};

bool OneOf(int v, std::initializer_list<int> list)
{
    for (int x : list)
        if (v == x)
            return true;
    return false;
}

struct Masks {
    std::uint32_t c0, c1, c2, c3;
};

// A system type in no group gets four zero masks and so permits nothing. As an example, 0x8001F
// sets bits 0 to 4 and 19: types 22, 23, 41, 44, 45 and 8032.
Masks MasksOf(int t)
{
    if (OneOf(t, {1, 10, 12, 16, 18}))
        return {0x8001F, 0x4E0, 0, 0x20};
    if (OneOf(t, {4, 11, 14, 15, 20, 28, 37, 38, 39, 40}))
        return {0x8001F, 0xEE0, 0xEE0, 0x20};
    if (OneOf(t, {13, 22, 26, 30, 32, 47}))
        return {0x8001F, 0x1EE0, 0x1EE0, 0x20};
    if (t == 27)
        return {0x708001F, 0x70014E0, 0, 0x20};
    if (t == 29)
        return {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    if (t == 33)
        return {0x708001F, 0x70004E0, 0, 0x20};
    if (t == 34)
        return {0x8001F, 0x4E0, 0x4E0, 0x20};
    if (t >= 41 && t <= 46)
        return {0x708001F, 0x7000EE0, 0x7000EE0, 0x20};
    return {0, 0, 0, 0};
}

} // namespace

int TopsideCommandIndex(int messageType)
{
    for (int i = 0; i < TopsideCommandCount; ++i)
        if (Commands[static_cast<std::size_t>(i)].type == messageType)
            return i;
    return -1;
}

const TopsideCommand& TopsideCommandAt(int index)
{
    // An index of -1 becomes a huge unsigned value here, so at() throws instead of reading outside
    // the table.
    return Commands.at(static_cast<std::size_t>(index));
}

int TopsideSubsystemClass(int subsystem)
{
    return subsystem == 0 ? 0 : subsystem == 20 ? 1 : subsystem == 21 ? 2 : 3;
}

std::uint32_t TopsidePermissionMask(int systemType, int subsystemClass)
{
    const Masks m = MasksOf(systemType);
    switch (subsystemClass) {
    case 0: return m.c0;
    case 1: return m.c1;
    case 2: return m.c2;
    default: return m.c3;
    }
}

int TopsideInstallationKind(int t)
{
    if (OneOf(t, {1, 10}))
        return 1;
    if (OneOf(t, {4, 11, 14, 15, 20, 28, 32, 37, 38}))
        return 4;
    if (OneOf(t, {5, 17, 19, 48, 49}))
        return 5;
    if (OneOf(t, {6, 39, 40, 47}))
        return 6;
    if (OneOf(t, {12, 16, 18, 30}))
        return 8;
    if (OneOf(t, {13, 22}))
        return 9;
    if (OneOf(t, {26, 34}))
        return 11;
    if (t == 27)
        return 12;
    if (t == 33)
        return 13;
    if (OneOf(t, {41, 42, 45, 46}))
        return 14;
    if (OneOf(t, {43, 44}))
        return 15;
    return 0;
}

bool TopsidePassesToSonar(int link, int messageType)
{
    // Both types are in the command table, so this test must precede the lookup, which would pass
    // them.
    if (messageType == 3033 || messageType == 83)
        return false; // the link's own business, never the sonar's
    if (TopsideCommandIndex(messageType) >= 0)
        return true;
    // Nerivade-Sub-Bottom drives its sonar through client link 1: its status
    // poll, acquisition window, pulse list and choice, converter rate,
    // reflection coefficient, data format and special options.
    return link == 1 && OneOf(messageType, {40, 81, 122, 123, 142, 262, 1080, 1101});
}

// The same system types as IsBathymetricType in TopsideDataProcessor.cpp; the two lists have to
// stay equal.
bool TopsideNeedsAdmission(int t)
{
    return t == 27 || t == 33 || (t >= 41 && t <= 46);
}

int TopsideCheckCommand(int messageType, int commandType, int channel, std::uint32_t payloadBytes, bool readOnly,
                        int& index)
{
    index = TopsideCommandIndex(messageType);
    if (index < 0)
        return TopsideRefused;
    const TopsideCommand& c = Commands[static_cast<std::size_t>(index)];
    if (c.channel0Only && channel != 0)
        return TopsideWrongChannel;
    // Only a set is held to these rules, and refusal comes before the length test: type 129 with 8
    // bytes gets TopsideRefused on a read-only link, otherwise TopsidePayloadShort, since it needs
    // 12.
    if (commandType == 0) {
        if (c.queryOnly || (c.changesSonar && readOnly))
            return TopsideRefused;
        if (payloadBytes < c.minimumPayload)
            return TopsidePayloadShort;
    }
    return TopsideAccepted;
}

} // namespace nerivade
