// Another process of the suite, for the tests:
//   hold <title> <stop file>  registers the title until the stop file appears (at most 30 s)
//   find <title>              exits 0 when the title is registered, 1 when not
//   exit <code>               exits with the code
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process/WindowTitleRegistry.h"

using platform::process::WindowTitleRegistry;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string verb = argv[1];
  if (verb == "exit") return std::atoi(argv[2]);
  if (verb == "find") return WindowTitleRegistry::IsRegistered(argv[2]) ? 0 : 1;
  if (verb == "hold" && argc >= 4) {
    WindowTitleRegistry::Entry entry = WindowTitleRegistry::Register(argv[2]);
    if (!entry.IsHeld()) return 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  return 2;
}
