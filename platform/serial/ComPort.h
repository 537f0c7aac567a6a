#pragma once
// COM ports by number. COM n is the device named by key "COMn" of section
// "SerialPorts" of the base settings file, else /dev/ttyS(n-1). Tests map a
// number to a pseudo-terminal (SetComPortDevice) or to a FakeLine
// (InstallFakeComPort).

#include "platform/serial/Port.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::serial {

class FakeLine;

// The device path of COM n; empty for n < 1.
std::string ComPortDevice(int n);

// Maps COM n to a device for this process (tests, or settings read at
// start-up); an empty path removes the mapping.
void SetComPortDevice(int n, std::string path);

// Installs the lookup of the base settings file: called with n, it returns the
// configured path or an empty text. Explicit mappings win over it.
void SetComPortLookup(std::function<std::string(int n)> lookup);

// Installs the lookup of section "SerialPorts" (keys "COM1" ... "COM255") of
// the settings file `iniFile`, read at each open so that edits take effect.
void LoadComPortMap(const std::string& iniFile);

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
