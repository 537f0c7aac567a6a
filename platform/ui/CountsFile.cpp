/*
 * Publishes a program's own text to the file an environment variable names: written at once, then
 * checked each second on a thread that the destructor ends before writing a last time.
 */
#include "platform/ui/CountsFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform::ui {

CountsFile::CountsFile(const std::string& prefix, std::function<std::string()> text) : text_(std::move(text)) {
  const char* path = std::getenv((prefix + "_COUNTS").c_str());
  if (!path || !*path || !text_) return;
  path_ = path;
  Write(text_());
  // Started after the first Write and joined before the last, so written_ is never used by two
  // threads at once.
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, std::chrono::seconds(1), [this] { return ended_; })) Write(text_());
  });
}

CountsFile::~CountsFile() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, so the thread cannot miss it between testing ended_ and going to sleep.
    ended_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (!path_.empty()) {
    written_.reset();  // the last word is written whatever the file holds
    Write(text_());
  }
}

void CountsFile::Write(const std::string& text) {
  if (written_ == text) return;
  const std::string fresh = path_ + ".new";
  std::FILE* f = std::fopen(fresh.c_str(), "w");
  if (f == nullptr) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) == 0 && written && std::rename(fresh.c_str(), path_.c_str()) == 0)
    written_ = text;
  else
    std::remove(fresh.c_str());
}

}  // namespace platform::ui
