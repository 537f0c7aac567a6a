#pragma once
// Toolkit side of a Font (framework-internal; includes Qt).

#include <QFont>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/draw/Font.h"

namespace platform::draw {

class FontImpl {
 public:
  explicit FontImpl(LogFont logFont) : logFont(std::move(logFont)) {}
  const LogFont logFont;
  // The Qt font and its metrics, resolved once.
  const QFont& Qt() const;
  const TextMetrics& Metrics() const;
  int TextWidth(std::string_view text) const;

 private:
  void Resolve() const;
  mutable std::once_flag once_;
  mutable QFont font_;
  mutable TextMetrics metrics_;
  // Widths measured so far: views and status panes measure the same texts
  // over and over, and each measurement lays the text out anew. Bounded.
  static constexpr std::size_t kWidthsKept = 512;
  mutable std::mutex widthsLock_;
  mutable std::unordered_map<std::string, int> widths_;
};

}  // namespace platform::draw
