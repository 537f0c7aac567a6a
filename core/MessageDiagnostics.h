#pragma once
// Diagnostics of the message layer: a malformed message from outside, a hub
// that could not start. Each is a printf-style text written to standard
// error; the count and the last text are kept for the status readers and the
// tests.

#include <cstdint>
#include <string>

namespace nerivade {

#if defined(__GNUC__)
#define NERIVADE_PRINTF_LIKE(a, b) __attribute__((format(printf, a, b)))
#else
#define NERIVADE_PRINTF_LIKE(a, b)
#endif

void MessageDiagnostic(const char* format, ...) NERIVADE_PRINTF_LIKE(1, 2);

// Diagnostics issued since the start of the process.
std::uint64_t MessageDiagnosticCount();
std::string MessageDiagnosticLast();
// Whether diagnostics also go to standard error (on by default).
void MessageDiagnosticSetEcho(bool echo);

} // namespace nerivade
