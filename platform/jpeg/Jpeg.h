#pragma once
// The JPEG library: a property block is initialised, described, read or
// written, and freed, as image capture and live video use it.
//
//   platform::jpeg::Properties p;
//   platform::jpeg::Init(p);
//   p.dibBytes = pixels;  p.dibWidth = 1728;  p.dibHeight = lines;  // bottom-up
//   p.dibColour = platform::jpeg::ColourSpace::Grey;
//   p.jpegFile = "/data/capture.jpg";
//   p.jpegWidth = 1728;  p.jpegHeight = lines;  p.quality = 20;
//   int status = platform::jpeg::Write(p);    // 0 or a negative status
//   platform::jpeg::Free(p);
//
// The application side is a pixel buffer laid out as a device-independent
// bitmap: a positive dibHeight stores the rows bottom-up (the first row in
// memory is the bottom row of the picture), a negative one top-down; each row
// holds width × channels bytes followed by dibPadBytes bytes of padding.
// The JPEG side is a file when jpegFile is set, otherwise jpegBytes.
//
// Baseline JPEG with the library's default (accurate integer) transforms.
// Every call works on its own; a Properties belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::jpeg {

enum Status : int {
  kOk = 0,
  kNotInitialised = -1,     // Init was not called (or Free was)
  kInvalidParameters = -2,  // sizes, buffer, colour spaces or quality unusable
  kFileError = -3,          // the file cannot be opened, written or read
  kEncodeError = -4,        // the library refused to write
  kDecodeError = -5,        // not a JPEG, or a damaged one
};

// Grey: one byte per pixel. Rgb and Bgr: three, in that order. On the JPEG
// side Rgb and Bgr both mean a colour (YCbCr) picture.
enum class ColourSpace { Grey, Rgb, Bgr };

// Chroma subsampling of colour pictures: none (4:4:4), horizontal (4:2:2),
// both directions (4:2:0).
enum class Subsampling { None, Horizontal, Both };

struct Properties {
  // Application side.
  std::uint8_t* dibBytes = nullptr;
  int dibWidth = 0;
  int dibHeight = 0;  // > 0 bottom-up, < 0 top-down
  int dibPadBytes = 0;
  ColourSpace dibColour = ColourSpace::Grey;

  // JPEG side.
  std::string jpegFile;
  std::vector<std::uint8_t> jpegBytes;
  int jpegWidth = 0;
  int jpegHeight = 0;
  ColourSpace jpegColour = ColourSpace::Grey;
  Subsampling subsampling = Subsampling::None;
  int quality = 75;  // 1 ... 100

  bool initialised = false;
};

// Bytes per pixel of a colour space (1 or 3).
int Channels(ColourSpace colour);

// Clears the block to its defaults and marks it initialised.
int Init(Properties& p);

enum class ReadMode {
  Parameters,  // fills jpegWidth, jpegHeight and jpegColour only
  Image,       // also decodes into dibBytes, whose width and height must match
};
// Reads the JPEG named by jpegFile, or jpegBytes when no file is named.
int Read(Properties& p, ReadMode mode);

// Encodes dibBytes (dibWidth × |dibHeight|, which must equal jpegWidth ×
// jpegHeight) into jpegFile, or into jpegBytes when no file is named. A file
// that could not be written completely is removed.
int Write(Properties& p);

// Releases the memory image and marks the block uninitialised.
int Free(Properties& p);

// A short English text for a status.
const char* StatusText(int status);

}  // namespace platform::jpeg
