/*
 * Puts its own callbacks in place of the process-wide box and exit handlers and restores the
 * previous ones on destruction, so nested recorders must end in reverse order. The callbacks run
 * on the thread that raised the box or exit, and one mutex guards the script and both records,
 * which readers get as copies.
 */
#include "platform/process/MessageBoxRecorder.h"

#include <utility>

namespace platform::process {

MessageBoxRecorder::MessageBoxRecorder()
    : previousBox_(SetMessageBoxHandler([this](const MessageBoxRequest& box) { return OnBox(box); })),
      previousExit_(SetExitHandler([this](int code) { OnExit(code); })) {}

MessageBoxRecorder::~MessageBoxRecorder() {
  SetMessageBoxHandler(std::move(previousBox_));
  SetExitHandler(std::move(previousExit_));
}

void MessageBoxRecorder::Answer(int answer) {
  std::lock_guard<std::mutex> hold(lock_);
  script_.push_back(answer);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::Boxes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return boxes_;
}

std::vector<int> MessageBoxRecorder::ExitCodes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return exitCodes_;
}

void MessageBoxRecorder::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  script_.clear();
  boxes_.clear();
  exitCodes_.clear();
}

bool MessageBoxRecorder::WaitForBoxes(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> hold(lock_);
  // Counts boxes already recorded since the last Clear, so one raised before the call is not
  // missed.
  return raised_.wait_for(hold, timeout, [&] { return boxes_.size() >= count; });
}

int MessageBoxRecorder::OnBox(const MessageBoxRequest& box) {
  std::lock_guard<std::mutex> hold(lock_);
  boxes_.push_back(box);
  int answer = DefaultMessageBoxAnswer(box.flags);
  // With IDNO scripted, a notice gets its default and leaves IDNO for the next real question.
  if (!script_.empty() && box.waits) {  // a notice takes no scripted answer
    answer = script_.front();
    script_.pop_front();
  }
  raised_.notify_all();
  return answer;
}

void MessageBoxRecorder::OnExit(int code) {
  std::lock_guard<std::mutex> hold(lock_);
  exitCodes_.push_back(code);
  raised_.notify_all();
}

}  // namespace platform::process
