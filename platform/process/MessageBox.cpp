#include "platform/process/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::process {
namespace {

std::mutex handlerLock;
MessageBoxHandler boxHandler;
ExitHandler exitHandler;

int StandardErrorBox(const MessageBoxRequest& box) {
  // No window framework is running: the box still leaves a trace, and the
  // caller gets the answer a user pressing Enter would give.
  std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
  return DefaultMessageBoxAnswer(box.flags);
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int DefaultMessageBoxAnswer(unsigned flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  const std::size_t index = (flags & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

static int Raise(const MessageBoxRequest& box) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> hold(handlerLock);
    handler = boxHandler;  // called outside the lock: a box may take minutes
  }
  return handler ? handler(box) : StandardErrorBox(box);
}

int MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  return Raise({std::string(text), std::string(caption), flags});
}

void NoticeBox(std::string_view text, std::string_view caption, unsigned flags) {
  Raise({std::string(text), std::string(caption), flags, false});
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> hold(handlerLock);
  return std::exchange(boxHandler, std::move(handler));
}

void ExitProgram(int exitCode) {
  ExitHandler handler;
  {
    std::lock_guard<std::mutex> hold(handlerLock);
    handler = exitHandler;
  }
  if (handler) {
    handler(exitCode);
    return;
  }
  // Other threads are still running: skip static destructors, which they may
  // be using, but keep what was written to the standard streams.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

ExitHandler SetExitHandler(ExitHandler handler) {
  std::lock_guard<std::mutex> hold(handlerLock);
  return std::exchange(exitHandler, std::move(handler));
}

void MessageBoxThenExit(std::string_view text, std::string_view caption, unsigned flags, int exitCode) {
  MessageBox(text, caption, flags);
  ExitProgram(exitCode);
}

}  // namespace platform::process
