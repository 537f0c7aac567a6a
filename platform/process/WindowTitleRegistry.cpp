/*
 * Uses one file per title and the flock locks on it as the registry. PathOf turns a title into a
 * file path, and an empty path tells the caller that the registry cannot be used. Register holds a
 * shared lock through an Entry, while IsRegistered and ClaimOnlyInstance test with an exclusive
 * lock that does not wait. An Entry owns the descriptor, so the registration lasts exactly as long
 * as that descriptor stays open.
 */
#include "platform/process/WindowTitleRegistry.h"

#include "platform/process/MessageBox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform::process {
namespace {

// Counts encoded bytes with the two-byte prefix: room for 238 plain characters or 79 escaped ones.
constexpr std::size_t kMaxFileName = 240;

// Creates only the last folder of the path, so its parent must exist. A failed mkdir is not
// reported here; it shows when the caller opens the file.
std::string PathOf(std::string_view title) {
  std::string name = WindowTitleRegistry::EncodeTitle(title);
  if (name.size() > kMaxFileName) return {};
  const std::string folder = WindowTitleRegistry::Folder();
  if (folder.empty()) return {};
  ::mkdir(folder.c_str(), 0700);  // exists already after the first time
  return folder + "/" + name;
}

}  // namespace

WindowTitleRegistry::Entry::~Entry() { Release(); }

WindowTitleRegistry::Entry::Entry(Entry&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Drops the lock held so far before taking over the other one, and leaves the source not held, so
// one descriptor is never closed twice.
WindowTitleRegistry::Entry& WindowTitleRegistry::Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void WindowTitleRegistry::Entry::Release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing drops the lock
    fd_ = -1;
  }
}

std::string WindowTitleRegistry::Folder() {
  if (const char* chosen = std::getenv("NERIVADE_WINDOW_REGISTRY"); chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/nerivade-windows";
  }
  return "/tmp/nerivade-windows-" + std::to_string(::getuid());
}

// The percent sign is escaped too, so different titles never share a file: "a b" gives "t-a%20b",
// while "a%20b" gives "t-a%2520b".
std::string WindowTitleRegistry::EncodeTitle(std::string_view title) {
  std::string name = "t-";  // never empty, never a dot file
  for (const char c : title) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' ||
                       u == '_';
    if (plain) {
      name += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      name += escaped;
    }
  }
  return name;
}

WindowTitleRegistry::Entry WindowTitleRegistry::Register(std::string_view title) {
  const std::string path = PathOf(title);
  if (path.empty()) return Entry();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Entry();
  // Shared: several windows may carry one title. A lookup holds its exclusive
  // probe only for an instant, so this wait is short.
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return Entry();
  }
  return Entry(fd);
}

// A true result does not mean that held owns a lock: it stays untouched when the registry cannot
// be used.
bool WindowTitleRegistry::ClaimOnlyInstance(std::string_view program, Entry& held, std::string_view windowTitle) {
  const auto refuse = [&] {
    MessageBox(std::string(program) + " Is Already Running", program, MB_OK | MB_ICONEXCLAMATION);
    return false;
  };
  if (!windowTitle.empty() && IsRegistered(windowTitle)) return refuse();
  const std::string path = PathOf(std::string(program) + " instance");
  if (path.empty()) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Read before close, which may change errno.
    const bool other = errno == EWOULDBLOCK;
    ::close(fd);
    return other ? refuse() : true;
  }
  held = Entry(fd);
  return true;
}

bool WindowTitleRegistry::IsRegistered(std::string_view title) {
  const std::string path = PathOf(title);
  if (path.empty()) return false;
  // Without O_CREAT, a lookup leaves no file behind.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The file stays behind when its owner ends; only a held lock counts.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace platform::process
