#pragma once
// Header state of one kind of XTF file: the kind the next file header is built
// for, the kind of the header now held, and that 1024-byte header.

#include <array>
#include <cstdint>

namespace nerivade {

class XTFFormat {
 public:
  static constexpr std::size_t kHeaderSize = 1024;

  virtual ~XTFFormat() = default;

  std::int32_t Kind = 0;       // 1, 7, 8, 9 or 11
  std::int32_t BuiltKind = 0;  // 0 until a header was built
  std::array<std::uint8_t, kHeaderSize> Header{};
};

}  // namespace nerivade
