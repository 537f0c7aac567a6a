#pragma once
// Toolkit side of a Font (framework-internal; includes Qt).

#include <QFont>

#include <mutex>
#include <string_view>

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
};

}  // namespace platform::draw
