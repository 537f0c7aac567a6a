#pragma once
// COM ports by number: the one map from a COM number to a device, for every
// program. COM n is the device named by key "COMn" (e.g. "COM6=/dev/ttyUSB0")
// of section "SerialPorts" of the base settings file: ".\QuorvaneNerivade.ini"
// of the working folder, else the one every program shares,
// "C:\Windows\QuorvaneNerivade.ini". Without a key the default holds:
// COM1..COM32 are /dev/ttyS0..31, COM33..COM64 /dev/ttyUSB0..31 and
// COM65..COM96 /dev/ttyACM0..31; higher numbers have no device. Tests map a
// number to a pseudo-terminal (SetComPortDevice) or to a FakeLine
// (InstallFakeComPort).

#include "platform/serial/Port.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::serial {

class FakeLine;

inline constexpr int kComPortBlock = 32;
inline constexpr const char* kLocalComPortMapFile = ".\\QuorvaneNerivade.ini";
inline constexpr const char* kSharedComPortMapFile = "C:\\Windows\\QuorvaneNerivade.ini";

// The device path of COM n; empty for n < 1 or a number without a device.
std::string ComPortDevice(int n);
// The device of COM n when no setting names one.
std::string DefaultComPortDevice(int n);

// Maps COM n to a device for this process (tests, or settings read at
// start-up); an empty path removes the mapping.
void SetComPortDevice(int n, std::string path);

// Installs the lookup of the base settings file: called with n, it returns the
// configured path or an empty text. Explicit mappings win over it.
void SetComPortLookup(std::function<std::string(int n)> lookup);

// Installs the lookup of section "SerialPorts" (keys "COM1" ... "COM255") of
// the settings file `iniFile`, then of the shared base settings file, read at
// each open so that edits take effect. Every program calls it at start-up;
// without an argument it reads the working folder's base settings file.
void LoadComPortMap(const std::string& iniFile);
void LoadComPortMap();

// Serves COM n from a fake line until removed.
void InstallFakeComPort(int n, std::shared_ptr<FakeLine> line);
void RemoveFakeComPort(int n);

// Opens COM n exclusively; null when it is missing, in use or not a tty.
std::unique_ptr<Port> OpenComPort(int n);

// Opens a line by name: "COMn" (any case, with or without the "\\.\" device
// prefix) goes through the COM map; anything else is taken as a device path.
std::unique_ptr<Port> OpenSerialDevice(std::string_view name);

// Whether COM n exists, for lists of ports to choose from: a fake line, or a
// terminal device that opens, or one held open elsewhere (busy) or closed to
// this user (access denied). The probe opens without blocking and changes no
// line settings; n outside 1..255 is never present.
bool ComPortPresent(int n);

// The COM number of a name "COMn" or "\\.\COMn" (n 1..255), else 0.
int ComPortNumber(std::string_view name);

}  // namespace platform::serial
