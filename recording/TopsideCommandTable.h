#pragma once
// The guarded protocol of client link 0 of the topside data server: the
// commands a client may send, which of them each system type permits per
// subsystem class, and the checks every command passes before it is carried
// out. Pure functions, shared by the command link and its tests.

#include <cstdint>

namespace nerivade {

struct TopsideCommand {
    std::uint16_t type;
    bool changesSonar;
    bool channel0Only;
    bool queryOnly;
    std::uint32_t minimumPayload;
};

inline constexpr int TopsideCommandCount = 27;

// Status codes of the 20-byte status reply (command type 3).
enum TopsideStatus : std::int32_t {
    TopsideAccepted = 0,
    TopsideRefused = 1,
    TopsidePayloadShort = 2,
    TopsideNotPermitted = 3,
    TopsideWrongChannel = 4,
};

// The command index of a message type, or -1 for an unknown type.
int TopsideCommandIndex(int messageType);
// The entry of a command index 0 … 26.
const TopsideCommand& TopsideCommandAt(int index);

// 0 subsystem 0, 1 subsystem 20, 2 subsystem 21, 3 any other.
int TopsideSubsystemClass(int subsystem);
// Bit n permits command index n; 0 for a system type outside 0 … 53.
std::uint32_t TopsidePermissionMask(int systemType, int subsystemClass);
// The installation kind answered to a type-44 query.
int TopsideInstallationKind(int systemType);
// The message types a pass-through client link (1 … 4) hands on to the
// sonar: the commands of the topside protocol and, on client link 1, those
// Nerivade-Sub-Bottom sends its sonar. Any other type is refused.
bool TopsidePassesToSonar(int link, int messageType);
// The bathymetric installations, where a client must be admitted first.
bool TopsideNeedsAdmission(int systemType);

// Steps that need no state: the type is known, the channel fits, and a set
// is allowed (not query-only, not changing the sonar on a read-only link)
// and carries its minimum payload. TopsideAccepted or the status to answer;
// `index` receives the command index (-1 when unknown).
int TopsideCheckCommand(int messageType, int commandType, int channel, std::uint32_t payloadBytes, bool readOnly,
                        int& index);

} // namespace nerivade
