#pragma once
// printf-style formatting into a string of whatever length the text needs.
// Only for the program's own literal formats, never for outside text.

#include <string>

namespace nerivade {

__attribute__((format(printf, 1, 2))) std::string FormatText(const char* format, ...);

} // namespace nerivade
