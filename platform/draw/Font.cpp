/*
 * Turns a logical font request into a Qt font with its measurements and text widths. A Font is a
 * light handle on a FontImpl held by shared pointer, and constructing one only records the
 * request. The Qt work waits until the font, its metrics or a text width is first asked for; each
 * of those paths goes through Resolve, which runs its body once and leaves the results fixed for
 * later readers.
 */
#include "platform/draw/Font.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/draw/FontImpl.h"

namespace platform::draw {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

enum class Family { Sans, Mono, Serif };

// The face name decides first, fixed-pitch names ahead of serif ones; pitch and family bits count
// only when the name is empty. An unrecognised name such as "Arial" ends up as Sans.
Family FamilyOf(const LogFont& lf) {
  const std::string face = Lower(lf.faceName);
  if (face.find("courier") != std::string::npos || face == "fixedsys" || face == "terminal" ||
      face.find("mono") != std::string::npos || face == "consolas" || face == "lucida console")
    return Family::Mono;
  // "MS Sans Serif" contains "serif" as well as "sans", so the second test keeps it out of this
  // branch.
  if (face.find("times") != std::string::npos ||
      (face.find("serif") != std::string::npos && face.find("sans") == std::string::npos))
    return Family::Serif;
  if (face.empty()) {
    // Pitch bits 1 = fixed; family bits: roman 0x10, modern (fixed) 0x30.
    if ((lf.pitchAndFamily & 0x3) == 1 || (lf.pitchAndFamily & 0xF0) == 0x30) return Family::Mono;
    if ((lf.pitchAndFamily & 0xF0) == 0x10) return Family::Serif;
  }
  return Family::Sans;
}

QFont MakeQtFont(const LogFont& lf, int pixelSize) {
  QFont f;
  switch (FamilyOf(lf)) {
    case Family::Mono:
      f.setFamilies(QStringList{"DejaVu Sans Mono", "Liberation Mono", "monospace"});
      f.setStyleHint(QFont::Monospace);
      f.setFixedPitch(true);
      break;
    case Family::Serif:
      f.setFamilies(QStringList{"DejaVu Serif", "Liberation Serif", "serif"});
      f.setStyleHint(QFont::Serif);
      break;
    case Family::Sans:
      f.setFamilies(QStringList{"DejaVu Sans", "Liberation Sans", "sans-serif"});
      f.setStyleHint(QFont::SansSerif);
      break;
  }
  f.setPixelSize(std::max(1, pixelSize));
  // The don't-care weight is mapped before clamping, which would otherwise turn it into the
  // thinnest weight, 100.
  const int weight = lf.weight == FW_DONTCARE ? FW_NORMAL : std::clamp(lf.weight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  f.setStrikeOut(lf.strikeOut);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(lf.quality == ANTIALIASED_QUALITY ? QFont::PreferAntialias : QFont::NoAntialias);
  return f;
}

LogFont DefaultLogFont() {
  LogFont lf;
  lf.height = -13;  // DejaVu Sans Mono at 13 pixels: 8-pixel cells, 15 rows high
  lf.faceName = "Courier";
  return lf;
}

}  // namespace

// A negative height is the character size in pixels, a positive one is the full cell height, and
// zero selects 13 pixels.
void FontImpl::Resolve() const {
  std::call_once(once_, [this] {
    int pixelSize = 0;
    if (logFont.height < 0) {
      pixelSize = -logFont.height;
    } else if (logFont.height > 0) {
      // Cell height asked: scale the character height so that ascent plus descent fits.
      const QFontMetrics probe(MakeQtFont(logFont, logFont.height));
      const int cell = std::max(1, probe.ascent() + probe.descent());
      // For height 20, if the probe at 20 pixels measures a cell of 24, this gives 20 * 20 / 24 =
      // 16.67, floored to 16 so that rounding doesn't push the cell over the request.
      pixelSize = std::max(1, static_cast<int>(std::floor(double(logFont.height) * logFont.height / cell)));
    } else {
      pixelSize = 13;
    }
    if (Lower(logFont.faceName) == "ms sans serif") pixelSize = std::max(pixelSize, 11);
    font_ = MakeQtFont(logFont, pixelSize);
    if (logFont.width > 0) {
      // A width asked for: stretch the glyphs to that average width.
      const QFontMetrics m(font_);
      const int avg = std::max(1, m.averageCharWidth());
      // Stretch is a percentage: width 10 over a natural average of 8 gives 125.
      font_.setStretch(std::clamp(logFont.width * 100 / avg, 1, 4000));
    }
    // Measured again after the stretch, so the widths stored below include it.
    const QFontMetrics m(font_);
    metrics_.ascent = m.ascent();
    metrics_.descent = m.descent();
    metrics_.height = m.ascent() + m.descent();
    metrics_.internalLeading = std::max(0, metrics_.height - pixelSize);
    metrics_.externalLeading = std::max(0, m.leading());
    metrics_.aveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
    metrics_.maxCharWidth = std::max(m.maxWidth(), metrics_.aveCharWidth);
    metrics_.weight = font_.weight();
  });
}

const QFont& FontImpl::Qt() const {
  Resolve();
  return font_;
}

const TextMetrics& FontImpl::Metrics() const {
  Resolve();
  return metrics_;
}

// Widths are cached by the exact text. The lock covers lookup, measuring and insertion, so threads
// sharing this font take turns.
int FontImpl::TextWidth(std::string_view text) const {
  Resolve();
  std::lock_guard hold(widthsLock_);
  const std::string key(text);
  if (const auto it = widths_.find(key); it != widths_.end()) return it->second;
  const int width =
      QFontMetrics(font_).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // A full cache is emptied outright, which bounds its size without tracking which entries are in
  // use.
  if (widths_.size() >= kWidthsKept) widths_.clear();
  widths_.emplace(key, width);
  return width;
}

// Shares the stock font's FontImpl. Stock must build its statics with the other constructors,
// since using this one there would re-enter their initialisation.
Font::Font() : Font(Stock(SYSTEM_FONT)) {}

Font::Font(const LogFont& logFont) : impl_(std::make_shared<FontImpl>(logFont)) {}

Font::Font(const std::string& faceName, int height, int weight) {
  LogFont lf;
  lf.faceName = faceName;
  lf.height = height;
  lf.weight = weight;
  impl_ = std::make_shared<FontImpl>(lf);
}

Font Font::Stock(int which) {
  // Stock fonts are shared, so their metrics are resolved once per process.
  static const Font systemFont(DefaultLogFont());
  static const Font guiFont("MS Sans Serif", -11);
  static const Font fixedFont("Courier", -13);
  static const Font varFont("Arial", -13);
  switch (which) {
    case DEFAULT_GUI_FONT: return guiFont;
    case ANSI_FIXED_FONT: return fixedFont;
    case ANSI_VAR_FONT: return varFont;
    default: return systemFont;
  }
}

// The reference points into the shared FontImpl, so it is valid only while some Font still holds
// that object.
const LogFont& Font::GetLogFont() const { return impl_->logFont; }

}  // namespace platform::draw
