/*
 * Turns SIGTERM and SIGINT into a call of the program's exit function by way of a pipe. The
 * handler writes one byte, and a watcher thread blocked in poll reads it and then runs the exit
 * itself or posts it to the user-interface thread. The pipe's write end is held process-wide,
 * because a signal handler is given no object. A second pipe tells the watcher to end when the
 * object is destroyed.
 */
#include "platform/ui/TerminationAsExit.h"

#include "platform/process/Program.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"

#include <QObject>
#include <QTimer>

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
  // The write may change errno, and the interrupted code may be just about to read its own value.
  const int saved = errno;
  taken.fetch_add(1);
  const int fd = wakeWrite.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The pipe does not block, so when it is full the byte is dropped; the bytes already there
    // wake the watcher anyway.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

// How soon an exit that could not run yet is tried again.
constexpr int kRetryMs = 20;

struct TerminationAsExit::Private {
  std::function<void()> exit;
  std::function<bool()> attempt;
  // Owns the retries' timers, so that none outlives the object.
  std::unique_ptr<QObject> retries;

  bool pending = false;  // an attempt waits for its retry (a second signal adds none)

  void Attempt()
  {
    // Success clears the flag, so a later signal can start a new attempt.
    pending = !attempt();
    if (!pending) return;
    QTimer::singleShot(kRetryMs, retries.get(), [this] { Attempt(); });
  }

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
      // The stop pipe is looked at first, so a signal arriving together with the end runs no exit.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) != 0) {
        unsigned char drain[64];
        // Empties the pipe, so signals close together give one exit call. The loop ends only
        // because the read end does not block.
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
        platform::process::NoteEndRequested();
        if (where == RunOn::WatcherThread)
          exit();
        else
          Application::PostToUiThread(exit);
      }
    }
  }
};

TerminationAsExit::TerminationAsExit(UntilDone, std::function<bool()> attempt) : d_(std::make_unique<Private>())
{
  d_->attempt = std::move(attempt);
  d_->retries = std::make_unique<QObject>();
  d_->exit = [p = d_.get()] {
    if (!p->pending) p->Attempt();
  };
  Install();
}

TerminationAsExit::TerminationAsExit(std::function<void()> exit, RunOn where) : d_(std::make_unique<Private>())
{
  d_->exit = std::move(exit);
  d_->where = where;
  Install();
}

std::function<bool()> TerminationAsExit::CloseOnceReady(std::function<bool()> ready, std::function<void()> close)
{
  return [ready = std::move(ready), close = std::move(close)] {
    // Modal windows come first: `ready` is not asked while EndAllModal returns true.
    if (Dialog::EndAllModal() || !ready()) return false;
    close();
    return true;
  };
}

void TerminationAsExit::Install()
{
  // On failure no handler is installed and the signals keep their earlier actions; the destructor
  // closes whatever was opened.
  if (::pipe2(d_->wake, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(d_->stop, O_CLOEXEC) != 0) return;
  // Stored before the handler goes in, so the first signal already finds the pipe.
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
  // The earlier actions return first, then the write end is withdrawn, and the pipes are closed
  // last.
  if (d_->installed) {
    ::sigaction(SIGTERM, &d_->previousTerm, nullptr);
    ::sigaction(SIGINT, &d_->previousInt, nullptr);
    wakeWrite.store(-1);
  }
  if (d_->watcher.joinable()) {
    const unsigned char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(d_->stop[1], &byte, 1);
    // The watcher uses the pipes and the private data, so it must have ended before either goes.
    d_->watcher.join();
  }
  for (int fd : {d_->wake[0], d_->wake[1], d_->stop[0], d_->stop[1]})
    if (fd >= 0) ::close(fd);
}

int TerminationAsExit::Taken() { return taken.load(); }

}  // namespace platform::ui
