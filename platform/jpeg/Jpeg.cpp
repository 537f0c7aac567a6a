/*
 * Converts between a pixel buffer owned by the caller and a JPEG picture held in a file or in
 * memory, using libjpeg. One property block carries settings, buffer and results: Init prepares
 * it, Write and Read refuse it otherwise, and Free releases the picture bytes. A file name in the
 * block selects the file, an empty one the bytes. A Read in a mode other than Image stops after
 * the header, so a caller can learn the size, provide a matching buffer and read again.
 */
#include "platform/jpeg/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>

namespace platform::jpeg {
namespace {

// The library reports fatal errors through error_exit, which must not return:
// it jumps back to the call that started the work. Nothing with a destructor
// lives between the setjmp and the library calls.
struct ErrorManager {
  // Must stay the first member: ErrorExit casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Replaces the library's own handler, which prints to stderr.
void SilentMessage(j_common_ptr) {}

std::size_t RowBytes(const Properties& p) {
  // The padding is added once per row: 5 pixels of 3 bytes with 1 byte of padding give 16.
  return static_cast<std::size_t>(p.dibWidth) * static_cast<std::size_t>(Channels(p.dibColour)) +
         static_cast<std::size_t>(p.dibPadBytes);
}

// Row `y` of the picture (0 the top row) in the application buffer.
JSAMPROW DibRow(const Properties& p, int y) {
  const int lines = p.dibHeight < 0 ? -p.dibHeight : p.dibHeight;
  // A positive height means the bottom row is stored first: with 4 lines, row 0 is stored as row
  // 3. With a negative height the rows are stored from the top.
  const int stored = p.dibHeight > 0 ? lines - 1 - y : y;
  return p.dibBytes + static_cast<std::size_t>(stored) * RowBytes(p);
}

J_COLOR_SPACE DibSpace(ColourSpace c) {
  switch (c) {
    case ColourSpace::Grey: return JCS_GRAYSCALE;
    case ColourSpace::Rgb: return JCS_RGB;
    // An extension of libjpeg-turbo; it spares a pass that swaps red and blue.
    case ColourSpace::Bgr: return JCS_EXT_BGR;
  }
  return JCS_GRAYSCALE;
}

bool DibUsable(const Properties& p) {
  // The smallest int is refused because negating it below would overflow. The size of the buffer
  // cannot be checked here: the caller must provide a full RowBytes for each line.
  if (!p.dibBytes || p.dibWidth < 1 || p.dibHeight == 0 || p.dibHeight == std::numeric_limits<int>::min() ||
      p.dibPadBytes < 0 || p.dibWidth > JPEG_MAX_DIMENSION)
    return false;
  const int lines = p.dibHeight < 0 ? -p.dibHeight : p.dibHeight;
  return lines <= JPEG_MAX_DIMENSION;
}

}  // namespace

int Channels(ColourSpace colour) { return colour == ColourSpace::Grey ? 1 : 3; }

int Init(Properties& p) {
  // Earlier settings are lost, so fill in the block after this call.
  p = Properties{};
  p.initialised = true;
  return kOk;
}

int Free(Properties& p) {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(p.jpegBytes);
  p.initialised = false;
  return kOk;
}

int Write(Properties& p) {
  if (!p.initialised) return kNotInitialised;
  if (!DibUsable(p)) return kInvalidParameters;
  const int lines = p.dibHeight < 0 ? -p.dibHeight : p.dibHeight;
  // The picture is never scaled, so both sizes must agree, with the sign of the buffer height left
  // aside.
  if (p.jpegWidth != p.dibWidth || p.jpegHeight != lines) return kInvalidParameters;
  if (p.quality < 1 || p.quality > 100) return kInvalidParameters;
  // A grey buffer cannot become a colour picture.
  if (p.dibColour == ColourSpace::Grey && p.jpegColour != ColourSpace::Grey) return kInvalidParameters;

  struct Work {
    jpeg_compress_struct info;
    ErrorManager error;
    std::FILE* file = nullptr;
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
  } w{};
  const bool toFile = !p.jpegFile.empty();
  if (toFile) {
    w.file = std::fopen(p.jpegFile.c_str(), "wb");
    if (!w.file) return kFileError;
  }
  w.info.err = jpeg_std_error(&w.error.base);
  // Set after jpeg_std_error, which fills in the default handlers and would overwrite these.
  w.error.base.error_exit = ErrorExit;
  w.error.base.output_message = SilentMessage;
  // Has to come before the first library call that can fail, since ErrorExit jumps here.
  if (setjmp(w.error.jump)) {
    jpeg_destroy_compress(&w.info);
    std::free(w.memory);
    if (w.file) {
      std::fclose(w.file);
      std::remove(p.jpegFile.c_str());
    }
    return kEncodeError;
  }
  jpeg_create_compress(&w.info);
  if (toFile)
    jpeg_stdio_dest(&w.info, w.file);
  else
    jpeg_mem_dest(&w.info, &w.memory, &w.memorySize);
  w.info.image_width = static_cast<JDIMENSION>(p.dibWidth);
  w.info.image_height = static_cast<JDIMENSION>(lines);
  w.info.input_components = Channels(p.dibColour);
  w.info.in_color_space = DibSpace(p.dibColour);
  // Needs in_color_space to be set already and chooses default sampling factors, so the changes
  // below must follow it.
  jpeg_set_defaults(&w.info);
  if (p.jpegColour == ColourSpace::Grey) {
    jpeg_set_colorspace(&w.info, JCS_GRAYSCALE);
  } else {
    // Colour components keep the factor 1, so a 2 for brightness halves the colour resolution in
    // that direction. Both gives 2 by 2, None 1 by 1, and any other choice 2 by 1.
    const int h = p.subsampling == Subsampling::None ? 1 : 2;
    const int v = p.subsampling == Subsampling::Both ? 2 : 1;
    w.info.comp_info[0].h_samp_factor = h;
    w.info.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < 3; ++c) w.info.comp_info[c].h_samp_factor = w.info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_set_quality(&w.info, p.quality, TRUE);
  jpeg_start_compress(&w.info, TRUE);
  JSAMPROW rows[64];
  // Goes by the library's own line counter, so lines it did not take are offered again. A picture
  // of 100 lines goes in as 64 and then 36.
  while (w.info.next_scanline < w.info.image_height) {
    const int first = static_cast<int>(w.info.next_scanline);
    const int count = std::min(64, lines - first);
    for (int i = 0; i < count; ++i) rows[i] = DibRow(p, first + i);
    jpeg_write_scanlines(&w.info, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&w.info);
  jpeg_destroy_compress(&w.info);
  if (toFile) {
    // Asked before fclose, after which the stream may not be used. fclose can fail too, when the
    // last buffered bytes do not fit on the disk.
    const bool failed = std::ferror(w.file) != 0;
    if (std::fclose(w.file) != 0 || failed) {
      std::remove(p.jpegFile.c_str());
      return kFileError;
    }
  } else {
    p.jpegBytes.assign(w.memory, w.memory + w.memorySize);
    std::free(w.memory);
  }
  return kOk;
}

int Read(Properties& p, ReadMode mode) {
  if (!p.initialised) return kNotInitialised;
  const bool fromFile = !p.jpegFile.empty();
  if (!fromFile && p.jpegBytes.empty()) return kInvalidParameters;

  struct Work {
    jpeg_decompress_struct info;
    ErrorManager error;
    std::FILE* file = nullptr;
  } w{};
  if (fromFile) {
    w.file = std::fopen(p.jpegFile.c_str(), "rb");
    if (!w.file) return kFileError;
  }
  w.info.err = jpeg_std_error(&w.error.base);
  w.error.base.error_exit = ErrorExit;
  w.error.base.output_message = SilentMessage;
  if (setjmp(w.error.jump)) {
    jpeg_destroy_decompress(&w.info);
    if (w.file) std::fclose(w.file);
    return kDecodeError;
  }
  jpeg_create_decompress(&w.info);
  if (fromFile)
    jpeg_stdio_src(&w.info, w.file);
  else
    jpeg_mem_src(&w.info, p.jpegBytes.data(), static_cast<unsigned long>(p.jpegBytes.size()));
  jpeg_read_header(&w.info, TRUE);
  // Filled in before the buffer is looked at, so a caller whose buffer does not fit still learns
  // the size.
  p.jpegWidth = static_cast<int>(w.info.image_width);
  p.jpegHeight = static_cast<int>(w.info.image_height);
  p.jpegColour = w.info.num_components == 1 ? ColourSpace::Grey : ColourSpace::Rgb;

  int status = kOk;
  if (mode == ReadMode::Image) {
    const int lines = p.dibHeight < 0 ? -p.dibHeight : p.dibHeight;
    if (!DibUsable(p) || p.dibWidth != p.jpegWidth || lines != p.jpegHeight) {
      // Only noted here, so that the clean-up at the end still runs.
      status = kInvalidParameters;
    } else {
      // Must come between reading the header, which sets a default, and starting the
      // decompression, which uses it.
      w.info.out_color_space = DibSpace(p.dibColour);
      jpeg_start_decompress(&w.info);
      while (w.info.output_scanline < w.info.output_height) {
        JSAMPROW row = DibRow(p, static_cast<int>(w.info.output_scanline));
        jpeg_read_scanlines(&w.info, &row, 1);
      }
      jpeg_finish_decompress(&w.info);
    }
  }
  jpeg_destroy_decompress(&w.info);
  if (w.file) std::fclose(w.file);
  return status;
}

const char* StatusText(int status) {
  switch (status) {
    case kOk: return "no error";
    case kNotInitialised: return "property block not initialised";
    case kInvalidParameters: return "invalid image parameters";
    case kFileError: return "file cannot be opened, read or written";
    case kEncodeError: return "the picture could not be encoded";
    case kDecodeError: return "not a readable JPEG picture";
  }
  return "unknown JPEG status";
}

}  // namespace platform::jpeg
