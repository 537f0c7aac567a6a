#pragma once
// The test stand-in for message boxes and the process exit: while one exists,
// every box is recorded and answered from a script (the default button once the
// script is used up), and ExitProgram records its code instead of ending the
// process. Safe to use from any thread; nothing ever waits for a person.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/process/MessageBox.h"

namespace platform::process {

class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Answers for the next boxes, in order.
  void Answer(int answer);

  std::vector<MessageBoxRequest> Boxes() const;
  std::vector<int> ExitCodes() const;
  void Clear();

  // Waits until at least `count` boxes were raised in all; false on time-out.
  bool WaitForBoxes(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  int OnBox(const MessageBoxRequest& box);
  void OnExit(int code);

  mutable std::mutex lock_;
  mutable std::condition_variable raised_;
  std::deque<int> script_;
  std::vector<MessageBoxRequest> boxes_;
  std::vector<int> exitCodes_;
  MessageBoxHandler previousBox_;
  ExitHandler previousExit_;
};

}  // namespace platform::process
