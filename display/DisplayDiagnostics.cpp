/*
 * Formats a report, counts it and keeps its text, with one lock shared by writers and readers.
 * Formatting happens before the lock is taken, which keeps the locked part short.
 */
#include "display/DisplayDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace nerivade {

namespace {
std::mutex g_lock;
std::int64_t g_count = 0;
std::string g_last;
} // namespace

void DisplayDiagnostics::Report(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_count;
    g_last = text;
    // Zero only for powers of two: 8 & 7 is 0 and prints, 6 & 5 is 4 and stays silent.
    if ((g_count & (g_count - 1)) == 0) {
        std::fprintf(stderr, "display: %s (%lld so far)\n", text, static_cast<long long>(g_count));
    }
}

std::int64_t DisplayDiagnostics::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

std::string DisplayDiagnostics::Last() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_last;
}

} // namespace nerivade
