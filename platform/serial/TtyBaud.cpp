/*
 * Sets and reads a tty's speed as a plain number through the TCGETS2 and TCSETS2 calls.
 */
#include "platform/serial/TtyBaud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform::serial {

bool TtySetCustomBaud(int fd, int baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // BOTHER in place of a rate code makes the kernel use c_ispeed and c_ospeed as numbers.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &t) == 0;
}

int TtyGetBaud(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    return static_cast<int>(t.c_ospeed);
}

}  // namespace platform::serial
