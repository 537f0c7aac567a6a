/*
 * Measures the text with one vsnprintf pass, then writes it with a second.
 */
#include "core/FormatText.h"

#include <cstdarg>
#include <cstdio>

namespace nerivade {

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // One extra for the terminating NUL, trimmed below: "abc" takes 4, then 3.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

} // namespace nerivade
