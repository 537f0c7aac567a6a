#pragma once
// Windows socket error numbers. The system's diagnostics print these numbers
// and its logic branches on them, so every failure of this library is
// reported as one of them rather than as an errno value.

namespace platform::net {

inline constexpr int ErrorInterrupted = 10004;
inline constexpr int ErrorBadHandle = 10009;
inline constexpr int ErrorAccess = 10013;
inline constexpr int ErrorFault = 10014;
inline constexpr int ErrorInvalid = 10022;
inline constexpr int ErrorTooManySockets = 10024;
inline constexpr int ErrorWouldBlock = 10035;
inline constexpr int ErrorInProgress = 10036;
inline constexpr int ErrorAlready = 10037;
inline constexpr int ErrorNotSocket = 10038;
inline constexpr int ErrorDestinationRequired = 10039;
inline constexpr int ErrorMessageSize = 10040;
inline constexpr int ErrorProtocolType = 10041;
inline constexpr int ErrorNoProtocolOption = 10042;
inline constexpr int ErrorProtocolNotSupported = 10043;
inline constexpr int ErrorSocketTypeNotSupported = 10044;
inline constexpr int ErrorOperationNotSupported = 10045;
inline constexpr int ErrorFamilyNotSupported = 10046;
inline constexpr int ErrorAddressFamilyNotSupported = 10047;
inline constexpr int ErrorAddressInUse = 10048;
inline constexpr int ErrorAddressNotAvailable = 10049;
inline constexpr int ErrorNetworkDown = 10050;
inline constexpr int ErrorNetworkUnreachable = 10051;
inline constexpr int ErrorNetworkReset = 10052;
inline constexpr int ErrorConnectionAborted = 10053;
inline constexpr int ErrorConnectionReset = 10054;
inline constexpr int ErrorNoBuffers = 10055;
inline constexpr int ErrorAlreadyConnected = 10056;
inline constexpr int ErrorNotConnected = 10057;
inline constexpr int ErrorShutDown = 10058;
inline constexpr int ErrorTimedOut = 10060;
inline constexpr int ErrorConnectionRefused = 10061;
inline constexpr int ErrorHostDown = 10064;
inline constexpr int ErrorHostUnreachable = 10065;
inline constexpr int ErrorHostNotFound = 11001;
inline constexpr int ErrorTryAgain = 11002;
inline constexpr int ErrorNoRecovery = 11003;
inline constexpr int ErrorNoData = 11004;

// The Windows number for an errno value. An errno without a Windows
// counterpart maps to 10000 + errno, the rule Windows' own numbers follow.
int ErrorFromErrno(int errnoValue);

// The error of the calling thread's last failed call of this library
// (WSAGetLastError); 0 when none failed yet.
int LastError();

// Sets the calling thread's last error (for wrappers that fail on their own).
void SetLastError(int error);

} // namespace platform::net
