#pragma once
// Starting companion programs by file name, as the system names them
// ("SwathForge.exe"): a bare name without ".exe" is looked for beside the
// running program first, then on PATH; a name with a folder in it, absolute
// or relative, is used as given (with or without its ".exe") and never
// searched for. Started programs run on their own; the parent does not wait
// for them unless it asks to.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

using ProgramId = int;

// The folder holding the running program.
std::string ProgramFolder();

// The full path a file name resolves to, if any.
std::optional<std::string> FindProgram(std::string_view fileName);

// Starts the program with the arguments; nothing when it cannot be found or
// started, with the system's error number in *error when asked: ENOENT when
// it was not found, EISDIR for a folder, EACCES for a file that is not
// executable.
std::optional<ProgramId> StartProgram(std::string_view fileName, const std::vector<std::string>& args = {},
                                      int* error = nullptr);

// Asks a started program to end as the system asks a program at shut-down
// (SIGTERM); false when it has already ended or cannot be asked.
bool AskProgramToEnd(ProgramId id);

// Whether the system has asked this program to end (SIGTERM, SIGINT, taken
// by the program as its own exit): from then on no one may be there to
// answer a box, so the exit asks nothing. Safe from any thread.
bool EndRequested();
void NoteEndRequested();

// Waits up to the time-out for a started program to end; its exit status
// (the signal number plus 128 when a signal ended it), or nothing on time-out.
std::optional<int> WaitForProgram(ProgramId id, std::chrono::milliseconds timeout);

}  // namespace platform::process
