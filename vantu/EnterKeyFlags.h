#pragma once
// The two Enter-key flags: set by the application on every Enter key-down in
// any of its windows, cleared by their consumers (the settings pages store an
// edited value on Enter, the set-up pages in their edit-change handlers).

#include <atomic>

namespace vantu {

inline std::atomic<int> PageEnterFlag{0};
inline std::atomic<int> SetupEnterFlag{0};

} // namespace vantu
