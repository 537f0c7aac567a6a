#pragma once

#include <cstdint>
#include <string>

namespace nerivade {

// Diagnostics of input that display processing skipped. Bad data arrives at
// sonar rate, so the text goes to the error stream only now and then (the
// 1st, 2nd, 4th, 8th ... time); the count and the last text are always kept.
class DisplayDiagnostics {
public:
    static void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::int64_t Count();
    static std::string Last();
};

} // namespace nerivade
