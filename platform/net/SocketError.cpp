/*
 * Translates errno values into Windows socket error numbers and keeps the last error of each
 * thread. A wrapper that fails passes errno through ErrorFromErrno and stores the result with
 * SetLastError, where LastError finds it.
 */
#include "platform/net/SocketError.h"

#include <cerrno>

namespace platform::net {

namespace {
// One per thread, so a failure in one thread cannot replace the number another is about to read.
thread_local int lastError = 0;

struct ErrnoMapping {
    int errnoValue;
    int windowsError;
};

// Searched from the top, first match wins. EWOULDBLOCK gets its own row where it differs from
// EAGAIN; on Linux the two are equal.
constexpr ErrnoMapping errnoMappings[] = {
    {EINTR, ErrorInterrupted},
    {EBADF, ErrorBadHandle},
    {EACCES, ErrorAccess},
    {EPERM, ErrorAccess},
    {EFAULT, ErrorFault},
    {EINVAL, ErrorInvalid},
    {EMFILE, ErrorTooManySockets},
    {ENFILE, ErrorTooManySockets},
    {EAGAIN, ErrorWouldBlock},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, ErrorWouldBlock},
#endif
    {EINPROGRESS, ErrorInProgress},
    {EALREADY, ErrorAlready},
    {ENOTSOCK, ErrorNotSocket},
    {EDESTADDRREQ, ErrorDestinationRequired},
    {EMSGSIZE, ErrorMessageSize},
    {EPROTOTYPE, ErrorProtocolType},
    {ENOPROTOOPT, ErrorNoProtocolOption},
    {EPROTONOSUPPORT, ErrorProtocolNotSupported},
    {ESOCKTNOSUPPORT, ErrorSocketTypeNotSupported},
    {EOPNOTSUPP, ErrorOperationNotSupported},
    {EPFNOSUPPORT, ErrorFamilyNotSupported},
    {EAFNOSUPPORT, ErrorAddressFamilyNotSupported},
    {EADDRINUSE, ErrorAddressInUse},
    {EADDRNOTAVAIL, ErrorAddressNotAvailable},
    {ENETDOWN, ErrorNetworkDown},
    {ENETUNREACH, ErrorNetworkUnreachable},
    {ENETRESET, ErrorNetworkReset},
    {ECONNABORTED, ErrorConnectionAborted},
    {ECONNRESET, ErrorConnectionReset},
    // Writing to a connection the peer has closed: Windows reports a reset.
    {EPIPE, ErrorConnectionReset},
    {ENOBUFS, ErrorNoBuffers},
    {ENOMEM, ErrorNoBuffers},
    {EISCONN, ErrorAlreadyConnected},
    {ENOTCONN, ErrorNotConnected},
    {ESHUTDOWN, ErrorShutDown},
    {ETIMEDOUT, ErrorTimedOut},
    {ECONNREFUSED, ErrorConnectionRefused},
    {EHOSTDOWN, ErrorHostDown},
    {EHOSTUNREACH, ErrorHostUnreachable},
};
} // namespace

// The table goes first because Linux numbers often differ: EAGAIN is 11 there but must give 10035,
// not 10011. An unlisted value such as EIO (5) gives 10005.
int ErrorFromErrno(int errnoValue)
{
    for (const ErrnoMapping& m : errnoMappings)
        if (m.errnoValue == errnoValue)
            return m.windowsError;
    return 10000 + errnoValue;
}

int LastError()
{
    return lastError;
}

// Nothing here resets the number after a success, so read it only after a call has reported
// failure.
void SetLastError(int error)
{
    lastError = error;
}

} // namespace platform::net
