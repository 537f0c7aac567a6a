#pragma once
// Message boxes that any thread may raise, and the exit that follows a fatal
// box. Logic code calls these plain functions; the window framework installs
// the handler that shows a real box on the user-interface thread, and tests
// install one that records each box and answers from a script.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

// Answers, with the values the system's code compares against.
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

// Flags: one button set, one icon, one default button and a modality, or-ed.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,

  MB_ICONHAND = 0x10,
  MB_ICONERROR = MB_ICONHAND,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_ICONMASK = 0xF0,

  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,

  MB_APPLMODAL = 0x0000,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_MODEMASK = 0x3000,

  MB_SETFOREGROUND = 0x10000,
  MB_TOPMOST = 0x40000,
};

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  unsigned flags = MB_OK;
  bool waits = true;  // false: a notice (NoticeBox), whose answer no one waits for
};

// Shows the box and returns the answer (one of the ID codes above). Safe from
// any thread: the caller waits until the box is answered.
int MessageBox(std::string_view text, std::string_view caption, unsigned flags = MB_OK);

// A box that holds nothing up: it is shown and the caller goes on at once;
// the operator reads and closes it when they come (what a start found wrong,
// which must not keep an unattended start waiting). Safe from any thread.
void NoticeBox(std::string_view text, std::string_view caption, unsigned flags = MB_OK);

// Returns the handler in force before. An empty handler restores the built-in
// one, which writes the box to standard error and answers its default button.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The buttons of a flag set, in the order shown, as their answer codes, and the
// answer of its default button.
std::vector<int> MessageBoxButtons(unsigned flags);
int DefaultMessageBoxAnswer(unsigned flags);

// Ends the process with the exit code (only its low 8 bits reach the parent).
// A test intercepts it with SetExitHandler; the intercepted call returns, so
// callers return after it as though the process had ended.
void ExitProgram(int exitCode);
using ExitHandler = std::function<void(int exitCode)>;
ExitHandler SetExitHandler(ExitHandler handler);

// The fatal path: the box, then ExitProgram.
void MessageBoxThenExit(std::string_view text, std::string_view caption, unsigned flags, int exitCode);

}  // namespace platform::process
