#include "platform/draw/SystemColours.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform::draw {
namespace {

// A light grey scheme; the framework replaces it from the desktop palette.
constexpr std::array<COLORREF, kSystemColourCount> kDefaults = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application work space
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // dark shadow
    RGB(212, 208, 200),  // light
    RGB(0, 0, 0),        // tip text
    RGB(255, 255, 225),  // tip background
};

struct Scheme {
  std::array<std::atomic<COLORREF>, kSystemColourCount> colours;
  std::atomic<std::uint32_t> generation{0};
  std::mutex writers;
  Scheme() {
    for (int i = 0; i < kSystemColourCount; ++i) colours[i].store(kDefaults[i]);
  }
};

Scheme& TheScheme() {
  static Scheme scheme;
  return scheme;
}

}  // namespace

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= kSystemColourCount) return RGB(0, 0, 0);
  return TheScheme().colours[index].load(std::memory_order_relaxed);
}

void SetSysColors(std::span<const int> indexes, std::span<const COLORREF> colours) {
  Scheme& s = TheScheme();
  std::lock_guard lock(s.writers);
  bool changed = false;
  const std::size_t n = std::min(indexes.size(), colours.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int index = indexes[i];
    if (index < 0 || index >= kSystemColourCount) continue;
    const COLORREF c = colours[i] & 0x00FFFFFF;
    if (s.colours[index].exchange(c) != c) changed = true;
  }
  if (changed) s.generation.fetch_add(1);
}

void ResetSysColors() {
  std::array<int, kSystemColourCount> indexes{};
  for (int i = 0; i < kSystemColourCount; ++i) indexes[i] = i;
  SetSysColors(indexes, kDefaults);
}

std::uint32_t GetSysColorGeneration() { return TheScheme().generation.load(); }

}  // namespace platform::draw
