/*
 * Drives a real or pseudo terminal as a serial line over a non-blocking descriptor. Open takes
 * exclusive use, applies the default settings and records the driver's error counters; Configure
 * changes the line through termios and, for speeds outside the table, the termios2 helper. Read
 * and Write try the system call first and then poll as the stored time-outs allow. TakeErrors and
 * WaitEvent both compare counter snapshots, but WaitEvent keeps its own, so waiting for an error
 * event does not clear what TakeErrors will report.
 */
#include "platform/serial/TtyPort.h"

#include "platform/serial/TimedRead.h"
#include "platform/serial/TtyBaud.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform::serial {

namespace {

using Clock = std::chrono::steady_clock;

// Zero means the rate has no termios code here, as for 14400, and sends Configure to the termios2
// path. No listed rate gives it, since 0 is B0, the hang-up code.
speed_t StandardSpeed(int baud) {
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
    }
}

// Rounds down to whole milliseconds, so 0 can mean that less than one is left, and caps the result
// to fit the int that poll takes.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

std::unique_ptr<TtyPort> TtyPort::Open(const std::string& device) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Exclusive use: the tty's own exclusive mode stops other opens, the lock
    // also stops privileged ones and other programs that honour locks.
    if (!isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TtyPort> port(new TtyPort(fd, device));
    LineSettings defaults;
    port->Configure(defaults);
    // Counting starts here, so the first TakeErrors leaves out errors the driver counted before
    // the open.
    port->errorBase_ = port->ReadCounters();
    return port;
}

TtyPort::TtyPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}

TtyPort::~TtyPort() {
    // The exclusive flag outlives the open file on some ttys (a pty slave
    // while its master stays open), so it is cleared before closing.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

bool FillTermios(const LineSettings& s, termios& t) {
    if (s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8) return false;
    cfmakeraw(&t);
    // With IGNBRK, BRKINT and PARMRK all off, a received break reads as a zero byte and raises no
    // signal. XON and XOFF bytes pass through as data.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL keeps the line usable without a carrier signal; CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (s.parity) {
    case Parity::None: break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    // With CMSPAR the parity bit is constant and PARODD picks its value: set for mark (1), clear
    // for space (0).
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // termios has one flag for longer stop bits, so 1.5 and 2 set the same one.
    if (s.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;  // with O_NONBLOCK an empty read is EAGAIN, a hung-up one 0
    t.c_cc[VTIME] = 0;
    // B38400 only fills the field for a rate without a code; Configure puts the exact rate in
    // afterwards.
    const speed_t standard = StandardSpeed(s.baud);
    cfsetispeed(&t, standard ? standard : B38400);
    cfsetospeed(&t, standard ? standard : B38400);
    return true;
}

bool TtyPort::Configure(const LineSettings& s) {
    termios t {};
    if (tcgetattr(fd_, &t) != 0) return false;
    const termios previous = t;
    if (!FillTermios(s, t)) return false;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    // The helper reads the line's current state and changes only the speed, so it must follow
    // tcsetattr. If it fails, the earlier settings go back, and settings_ has not changed yet.
    if (!StandardSpeed(s.baud) && !TtySetCustomBaud(fd_, s.baud)) {
        tcsetattr(fd_, TCSANOW, &previous);
        return false;
    }
    // Modem outputs; a pseudo-terminal has none, which is not an error.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ioctl(fd_, s.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(fd_, s.rts ? TIOCMBIS : TIOCMBIC, &rts);
    settings_ = s;
    return true;
}

bool TtyPort::WaitReadable(int ms, bool& hangup) const {
    pollfd p {fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // Bytes that arrived before a hang-up are still to be read, so the hang-up counts only when
    // POLLIN is not set.
    hangup = r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN);
    return r > 0;
}

int TtyPort::Read(void* buffer, int count) {
    auto* out = static_cast<unsigned char*>(buffer);
    return TimedRead(
        timeouts_, count,
        [&](int offset) -> int {
            ssize_t n = ::read(fd_, out + offset, static_cast<size_t>(count - offset));
            if (n > 0) return static_cast<int>(n);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
            return -1;  // a hung-up tty reads 0 or EIO: the device is gone
        },
        [&](int ms) -> int {
            bool hangup = false;
            if (!WaitReadable(ms, hangup)) return 0;
            return hangup ? -1 : 1;
        });
}

int TtyPort::Write(const void* data, int count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const unsigned char*>(data);
    unsigned long long limit = static_cast<unsigned long long>(timeouts_.writeTotalMultiplier) *
                                   static_cast<unsigned>(count) +
                               timeouts_.writeTotalConstant;
    if (limit == 0) {
        // No caller time-out: allow what the line needs at its rate, plus a margin.
        const int baud = std::max(settings_.baud, 50);
        // At ten bits a byte, 960 bytes at 9600 baud need 960 × 10000 / 9600 = 1000 ms, so the
        // limit is 3000 ms.
        limit = static_cast<unsigned long long>(count) * 10000ull / static_cast<unsigned>(baud) + 2000;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        // Bytes already taken are reported in place of the failure; -1 is returned only when this
        // call moved none.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return done > 0 ? done : -1;
        const int wait = MillisecondsLeft(deadline);
        if (wait == 0) break;
        pollfd p {fd_, POLLOUT, 0};
        if (::poll(&p, 1, wait) <= 0 && Clock::now() >= deadline) break;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return done > 0 ? done : -1;
    }
    return done;
}

void TtyPort::Purge(unsigned what) {
    if ((what & kPurgeTxClear) && (what & kPurgeRxClear)) tcflush(fd_, TCIOFLUSH);
    else if (what & kPurgeTxClear) tcflush(fd_, TCOFLUSH);
    else if (what & kPurgeRxClear) tcflush(fd_, TCIFLUSH);
}

TtyPort::Counters TtyPort::ReadCounters() const {
    Counters c;
    serial_icounter_struct ic {};
    if (ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
        c.valid = true;
        c.brk = ic.brk;
        c.frame = ic.frame;
        c.parity = ic.parity;
        // Bytes lost in the hardware and in the driver's buffer both count as overruns.
        c.overrun = ic.overrun + ic.buf_overrun;
        c.rng = ic.rng;
        c.cts = ic.cts;
        c.dsr = ic.dsr;
        c.dcd = ic.dcd;
    }
    return c;
}

unsigned TtyPort::TakeErrors() {
    // Line errors come from the driver's interrupt counters; a pseudo-terminal
    // keeps none and so never reports an error.
    const Counters now = ReadCounters();
    unsigned errors = 0;
    // Only a difference matters, so two framing errors since the last call give the same single
    // flag as one. Both snapshots must be valid, or there is nothing to compare.
    if (now.valid && errorBase_.valid) {
        if (now.brk != errorBase_.brk) errors |= kErrorBreak;
        if (now.frame != errorBase_.frame) errors |= kErrorFraming;
        if (now.parity != errorBase_.parity) errors |= kErrorParity;
        if (now.overrun != errorBase_.overrun) errors |= kErrorOverrun;
    }
    errorBase_ = now;
    return errors;
}

// The break lasts until a call with false; nothing here times it.
bool TtyPort::SetBreak(bool on) { return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

unsigned TtyPort::ModemStatus() {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
    unsigned status = 0;
    if (lines & TIOCM_CTS) status |= kModemCts;
    if (lines & TIOCM_DSR) status |= kModemDsr;
    if (lines & TIOCM_RNG) status |= kModemRing;
    if (lines & TIOCM_CAR) status |= kModemRlsd;
    return status;
}

unsigned TtyPort::WaitEvent(unsigned mask, int timeoutMs) {
    // Polled in short steps so that a caller's stop flag is never far away;
    // edges come from the driver's counters where it keeps them (a brief ring
    // pulse is not missed), else from the line states.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // Changes are measured from this moment, so a ring that ended before the call is not seen.
    const Counters base = ReadCounters();
    const unsigned lines = ModemStatus();
    while (true) {
        unsigned events = 0;
        // Received data is a state and not a change: bytes already waiting end the call on the
        // first pass.
        if (mask & kEventRxChar) {
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) events |= kEventRxChar;
        }
        const Counters now = ReadCounters();
        if (now.valid && base.valid) {
            if (now.rng != base.rng) events |= kEventRing;
            if (now.cts != base.cts) events |= kEventCts;
            if (now.dsr != base.dsr) events |= kEventDsr;
            if (now.dcd != base.dcd) events |= kEventRlsd;
            if (now.brk != base.brk) events |= kEventBreak;
            if (now.frame != base.frame || now.parity != base.parity || now.overrun != base.overrun)
                events |= kEventError;
        } else {
            // XOR leaves a bit for each line that differs from its state at the start, in either
            // direction. Break and error events need the counters and do not arise here.
            const unsigned changed = ModemStatus() ^ lines;
            if (changed & kModemRing) events |= kEventRing;
            if (changed & kModemCts) events |= kEventCts;
            if (changed & kModemDsr) events |= kEventDsr;
            if (changed & kModemRlsd) events |= kEventRlsd;
        }
        // Drops changes the caller did not ask for, which would otherwise end the wait early.
        events &= mask;
        if (events) return events;
        // Checked after a full pass, so a time-out of 0 still looks once.
        if (Clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace platform::serial
