#pragma once
// The two Enter-key flags: set by the application on every Enter key-down in
// any of its windows, cleared by their consumers. The settings and set-up
// pages take the first (PageEnterFlag), the pages with an exchange of their
// own the second (SetupEnterFlag); the pages reach both through
// core/windows/pages/EnterFlags.h.

#include <atomic>

namespace vantu {

inline std::atomic<int> PageEnterFlag{0};
inline std::atomic<int> SetupEnterFlag{0};

} // namespace vantu
