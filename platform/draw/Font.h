#pragma once
// A font by face, height and weight, as the system's windows and printouts ask
// for them. The height follows the usual rule: negative is the character
// height in pixels, positive the cell height (ascent plus descent), 0 the
// default. Faces map to what Linux has: "MS Sans Serif", "Arial" and the like
// to the sans-serif face, "Courier" and "Courier New" to the monospace face,
// "Times Roman" and "Times New Roman" to the serif face. The raster face
// "MS Sans Serif" never renders below its smallest size, as on the original
// system, so status panes laid out for it keep their text readable.
//
// The default font (Font{} and the stock SYSTEM_FONT) is monospace with cells
// 8 pixels wide and at most 16 high: printouts lay text out at 8 dots per
// character on 15-dot rows.
//
// Text renders without anti-aliasing unless the quality asks for it, so
// monochrome bitmaps and pixel checks see exact colours. Measuring and drawing
// text needs the Qt application object of the program (or test).

#include <memory>
#include <string>

namespace platform::draw {

enum : int { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
             FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900 };
enum : int { DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4 };
enum : int { ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };

struct LogFont {
  int height = 0;
  int width = 0;  // average character width; 0 keeps the face's proportions
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;
  int pitchAndFamily = 0;
  int quality = DEFAULT_QUALITY;
  std::string faceName;
};

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = FW_NORMAL;
};

class FontImpl;

class Font {
 public:
  Font();  // the default font
  explicit Font(const LogFont& logFont);
  Font(const std::string& faceName, int height, int weight = FW_NORMAL);
  static Font Stock(int which);

  const LogFont& GetLogFont() const;
  // Framework use: the toolkit font, built on first use.
  const FontImpl& Impl() const { return *impl_; }
  friend bool operator==(const Font& a, const Font& b) { return a.impl_ == b.impl_; }

 private:
  std::shared_ptr<FontImpl> impl_;
};

}  // namespace platform::draw
