#pragma once
// Baud rates outside the POSIX table (14400, 28800, ...) need the kernel's
// termios2 interface, whose header clashes with <termios.h>; it lives apart.

namespace platform::serial {

// Sets input and output speed of the open tty `fd` to `baud` exactly.
bool TtySetCustomBaud(int fd, int baud);

// The output speed the tty reports, or -1.
int TtyGetBaud(int fd);

}  // namespace platform::serial
