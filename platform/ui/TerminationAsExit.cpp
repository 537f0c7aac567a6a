#include "platform/ui/TerminationAsExit.h"

#include "platform/ui/Application.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform::ui {

namespace {

// The signal handler only writes a byte here; the watcher reads it.
std::atomic<int> wakeWrite{-1};
std::atomic<int> taken{0};

extern "C" void OnTerminationSignal(int signal)
{
  const int saved = errno;
  taken.fetch_add(1);
  const int fd = wakeWrite.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct TerminationAsExit::Private {
  std::function<void()> exit;
  RunOn where = RunOn::UserInterfaceThread;
  int wake[2] = {-1, -1};  // the signals' pipe
  int stop[2] = {-1, -1};  // ends the watcher
  struct sigaction previousTerm {};
  struct sigaction previousInt {};
  bool installed = false;
  std::thread watcher;

  void Watch()
  {
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
    for (;;) {
      fds[0].revents = fds[1].revents = 0;
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) != 0) {
        unsigned char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
        if (where == RunOn::WatcherThread)
          exit();
        else
          Application::PostToUiThread(exit);
      }
    }
  }
};

TerminationAsExit::TerminationAsExit(std::function<void()> exit, RunOn where) : d_(std::make_unique<Private>())
{
  d_->exit = std::move(exit);
  d_->where = where;
  if (::pipe2(d_->wake, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(d_->stop, O_CLOEXEC) != 0) return;
  wakeWrite.store(d_->wake[1]);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &d_->previousTerm);
  ::sigaction(SIGINT, &action, &d_->previousInt);
  d_->installed = true;
  d_->watcher = std::thread([p = d_.get()] { p->Watch(); });
}

TerminationAsExit::~TerminationAsExit()
{
  if (d_->installed) {
    ::sigaction(SIGTERM, &d_->previousTerm, nullptr);
    ::sigaction(SIGINT, &d_->previousInt, nullptr);
    wakeWrite.store(-1);
  }
  if (d_->watcher.joinable()) {
    const unsigned char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(d_->stop[1], &byte, 1);
    d_->watcher.join();
  }
  for (int fd : {d_->wake[0], d_->wake[1], d_->stop[0], d_->stop[1]})
    if (fd >= 0) ::close(fd);
}

int TerminationAsExit::Taken() { return taken.load(); }

}  // namespace platform::ui
