#pragma once
// For the soak script: a program started with <PREFIX>_COUNTS naming a file
// looks at the given text (its own counts) once a second and rewrites that
// file when the text has changed, and once more as it ends, so that a script
// can read how far the program got while it runs and after. An idle program
// leaves the file alone: its counts stand still. The file is replaced whole
// (written beside it, then renamed), so a reader never sees half of it.
// Without the variable nothing happens.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::ui {

class CountsFile {
 public:
  // `text` is called on a thread of the hook's own, and at destruction.
  CountsFile(const std::string& prefix, std::function<std::string()> text);
  // Writes the file a last time.
  ~CountsFile();
  CountsFile(const CountsFile&) = delete;
  CountsFile& operator=(const CountsFile&) = delete;

 private:
  // Writes `text` unless it is what the file already holds.
  void Write(const std::string& text);

  std::string path_;
  std::optional<std::string> written_;  // the text in the file, once written
  std::function<std::string()> text_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace platform::ui
