/*
 * Keeps two process-wide tables, strings and images keyed by number, behind one shared mutex.
 * Setters replace whatever an id held before. Lookups return values rather than references, so a
 * caller's result outlives a later replacement.
 */
#include "platform/ui/Resources.h"

#include <QImage>

#include <map>
#include <mutex>

#include "platform/ui/QtControls.h"

namespace platform::ui {
namespace {

std::mutex resourceLock;
std::map<int, std::string>& Strings() {
  static std::map<int, std::string> strings;
  return strings;
}
std::map<int, QImage>& Images() {
  static std::map<int, QImage> images;
  return images;
}

}  // namespace

void SetString(int id, std::string text) {
  std::lock_guard<std::mutex> hold(resourceLock);
  Strings()[id] = std::move(text);
}

// A null text is stored as an empty string, so HasString still reports the id; when an id repeats,
// the last entry wins.
void SetStrings(std::initializer_list<std::pair<int, const char*>> table) {
  std::lock_guard<std::mutex> hold(resourceLock);
  for (const auto& [id, text] : table) Strings()[id] = text != nullptr ? text : "";
}

std::string LoadString(int id) {
  std::lock_guard<std::mutex> hold(resourceLock);
  auto it = Strings().find(id);
  return it != Strings().end() ? it->second : std::string();
}

bool HasString(int id) {
  std::lock_guard<std::mutex> hold(resourceLock);
  return Strings().count(id) != 0;
}

bool SetImageFile(int id, const std::string& path) {
  QImage image(QString::fromStdString(path));
  // A failed load leaves an earlier image of this id in place. Decoding happens before the lock is
  // taken, so it delays no lookup.
  if (image.isNull()) return false;
  std::lock_guard<std::mutex> hold(resourceLock);
  Images()[id] = image;
  return true;
}

void SetImage(int id, int width, int height, const std::vector<std::uint32_t>& pixels) {
  // The sizes are widened before multiplying to avoid int overflow; surplus pixels are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // With width 4, the pixel at x 1, y 2 comes from index 9.
    for (int x = 0; x < width; ++x) row[x] = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  std::lock_guard<std::mutex> hold(resourceLock);
  Images()[id] = image;
}

bool HasImage(int id) {
  std::lock_guard<std::mutex> hold(resourceLock);
  return Images().count(id) != 0;
}

QImage ImageResource(int id) {
  std::lock_guard<std::mutex> hold(resourceLock);
  auto it = Images().find(id);
  return it != Images().end() ? it->second : QImage();
}

}  // namespace platform::ui
