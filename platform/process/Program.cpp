#include "platform/process/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::process {
namespace {

// Programs we started and have not collected yet. Collecting them as we go
// keeps finished companions from lingering as zombies.
std::mutex childLock;
std::map<ProgramId, std::optional<int>> children;

int StatusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Finished children nobody asked about are remembered only so long.
constexpr std::size_t kFinishedKept = 64;
std::deque<ProgramId> finishedOrder;

void RecordFinishedLocked(ProgramId pid, int code) {
  children[pid] = code;
  finishedOrder.push_back(pid);
  while (finishedOrder.size() > kFinishedKept) {
    const auto it = children.find(finishedOrder.front());
    if (it != children.end() && it->second) children.erase(it);
    finishedOrder.pop_front();
  }
}

void CollectLocked(ProgramId pid) {
  const auto it = children.find(pid);
  if (it == children.end() || it->second) return;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) RecordFinishedLocked(pid, StatusToCode(status));
}

void CollectFinishedLocked() {
  std::vector<ProgramId> running;
  for (const auto& [pid, code] : children)
    if (!code) running.push_back(pid);
  for (const ProgramId pid : running) CollectLocked(pid);
}

// Collects each started program as soon as it ends, so that a finished
// companion never lingers as a zombie until the next start: one thread
// sleeps on the children's process descriptors and on a pipe that wakes it
// for a new child and at the program's end. It never waits for a child that
// outlives us.
class Reaper {
 public:
  ~Reaper() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    Wake();
    thread_.join();
    for (const auto& [pid, fd] : watched_) ::close(fd);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  // Called with childLock held.
  void Watch(ProgramId pid) {
    // The C library declares no C++ linkage for pidfd_open: the system call itself.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;  // collected at the next start instead
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::lock_guard<std::mutex> hold(lock_);
    if (!thread_.joinable()) {
      if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
      }
      thread_ = std::thread([this] { Run(); });
    }
    watched_.emplace_back(pid, fd);
    Wake();
  }

 private:
  void Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> waits;
      std::vector<std::pair<ProgramId, int>> watched;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) return;
        watched = watched_;
      }
      waits.push_back({wake_[0], POLLIN, 0});
      for (const auto& [pid, fd] : watched) waits.push_back({fd, POLLIN, 0});
      if (::poll(waits.data(), waits.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((waits[0].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
      }
      for (std::size_t i = 1; i < waits.size(); ++i) {
        if (waits[i].revents == 0) continue;
        const auto [pid, fd] = watched[i - 1];
        {
          std::lock_guard<std::mutex> hold(childLock);
          CollectLocked(pid);
        }
        std::lock_guard<std::mutex> hold(lock_);
        std::erase(watched_, std::make_pair(pid, fd));
        ::close(fd);
      }
    }
  }

  std::mutex lock_;
  std::thread thread_;
  int wake_[2] = {-1, -1};
  bool stop_ = false;
  std::vector<std::pair<ProgramId, int>> watched_;
};

Reaper& TheReaper() {
  static Reaper reaper;
  return reaper;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string WithoutExe(std::string_view name) {
  if (name.size() > 4) {
    std::string_view tail = name.substr(name.size() - 4);
    if ((tail[0] == '.') && (tail[1] == 'e' || tail[1] == 'E') && (tail[2] == 'x' || tail[2] == 'X') &&
        (tail[3] == 'e' || tail[3] == 'E')) {
      name.remove_suffix(4);
    }
  }
  return std::string(name);
}

}  // namespace

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

namespace {

// Why a path names no program we can start: 0 when it can be started.
int ProgramPathError(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return errno != 0 ? errno : ENOENT;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// A name with a folder in it is used as given (relative to the current
// folder), with or without its ".exe"; only a bare name is searched for.
std::optional<std::string> Locate(std::string_view fileName, int& error) {
  std::string given(fileName);
  for (char& c : given) {
    if (c == '\\') c = '/';
  }
  error = ENOENT;
  const std::string name = WithoutExe(given);
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    error = ProgramPathError(given);
    if (error == 0) return given;
    if (name != given && error == ENOENT) {
      error = ProgramPathError(name);
      if (error == 0) return name;
    }
    return std::nullopt;
  }
  if (std::string beside = ProgramFolder() + "/" + name; IsExecutableFile(beside)) return beside;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) dir = ".";
    if (std::string candidate = dir + "/" + name; IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProgram(std::string_view fileName) {
  int error = 0;
  return Locate(fileName, error);
}

std::optional<ProgramId> StartProgram(std::string_view fileName, const std::vector<std::string>& args, int* error) {
  if (error) *error = 0;
  int why = 0;
  const std::optional<std::string> path = Locate(fileName, why);
  if (!path) {
    if (error) *error = why;
    return std::nullopt;
  }
  std::vector<std::string> words;
  words.push_back(*path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: a companion outlives a Ctrl-C aimed at its starter.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  std::lock_guard<std::mutex> hold(childLock);
  CollectFinishedLocked();
  const int rc = ::posix_spawn(&pid, path->c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = rc;
    return std::nullopt;
  }
  children[pid] = std::nullopt;
  TheReaper().Watch(pid);
  return pid;
}

namespace {
std::atomic<bool> endRequested{false};
}  // namespace

bool EndRequested() { return endRequested.load(); }
void NoteEndRequested() { endRequested.store(true); }

bool AskProgramToEnd(ProgramId id) {
  std::lock_guard<std::mutex> hold(childLock);
  const auto it = children.find(id);
  // Only a child of ours that has not been collected: its number is not yet
  // free for another process.
  if (it == children.end() || it->second) return false;
  return ::kill(id, SIGTERM) == 0;
}

std::optional<int> WaitForProgram(ProgramId id, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(childLock);
      auto it = children.find(id);
      if (it == children.end()) return std::nullopt;
      if (!it->second) CollectLocked(id);
      it = children.find(id);
      if (it != children.end() && it->second) {
        const int code = *it->second;
        children.erase(it);
        std::erase(finishedOrder, id);
        return code;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platform::process
