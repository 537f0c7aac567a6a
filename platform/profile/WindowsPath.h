#pragma once

// The one mapping from the Windows file names the programs use (".\temp.ini",
// "C:\Windows\QuorvaneNerivade.ini", "..\x\y.ini") to native ones. Every file
// name handed to the profile functions goes through it.
//
// - Backslashes become slashes; every other character, and the case of file
//   and folder names, is kept.
// - "X:" (any drive letter, either case) maps to the folder "X" (upper case)
//   under the drive root: "C:\Windows\a.ini" -> "<root>/C/Windows/a.ini". As on
//   Windows, ".." cannot climb above a drive's root folder, and the drive
//   always exists: mapping a name on it makes the folder "<root>/X" when it is
//   missing (nothing below it), so "C:" works as a folder as it is.
// - A name starting with one backslash is on the current drive, taken to be
//   C:. "\\server\share\a.ini" maps to "<root>/UNC/server/share/a.ini".
// - Relative names (".\temp.ini", "..\x.ini", "temp.ini") stay relative and
//   so resolve against the current directory. Unlike Windows' own profile
//   functions, a bare file name is not looked for in the Windows folder.
// - A native absolute name ("/tmp/a.ini") is kept as it is.
//
// The drive root is $NERIVADE_DRIVE_ROOT when set, else "$HOME/.quorvane/drives"
// (".quorvane/drives" in the current directory when HOME is not set).

#include <string>
#include <string_view>

namespace platform::profile {

std::string NativePath(std::string_view windowsPath);

void SetDriveRoot(std::string_view root);
std::string DriveRoot();

// True when the native path lies under the drive root, where the folders a
// Windows drive always has are made on first write.
bool IsUnderDriveRoot(std::string_view nativePath);

} // namespace platform::profile
