/*
 * Formats each diagnostic in a local buffer, so the lock shared with readers covers only the copy
 * of the last text.
 */
#include "core/MessageDiagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace nerivade {

namespace {

std::mutex g_lock;
std::string g_last;
std::atomic<std::uint64_t> g_count{0};
std::atomic<bool> g_echo{true};

} // namespace

void MessageDiagnostic(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off to leave room for the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard lock(g_lock);
        g_last = text;
    }
    // Counted after the text is stored, so a reader that sees the new count finds this text or a
    // later one.
    g_count.fetch_add(1);
    if (g_echo.load())
        std::fputs(text, stderr);
}

std::uint64_t MessageDiagnosticCount() { return g_count.load(); }

std::string MessageDiagnosticLast()
{
    std::lock_guard lock(g_lock);
    return g_last;
}

void MessageDiagnosticSetEcho(bool echo) { g_echo.store(echo); }

} // namespace nerivade
