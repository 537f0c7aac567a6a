/*
 * Splits each name into stem, set numbers and ending and compares these parts in turn.
 * RecordOrderLess builds both keys anew for each comparison, and SortInRecordOrder sorts with it.
 */
#include "recording/RecordOrder.h"

#include <algorithm>
#include <tuple>

namespace nerivade {
namespace {

bool ThreeDigits(const std::string& text, std::size_t from) {
  if (text.size() - from != 3) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

struct RecordKey {
  std::string stem;
  std::vector<int> numbers;  // the set numbers, outermost first; none for the set's first file
  std::string ending;
};

RecordKey KeyOf(const std::string& name) {
  RecordKey k;
  k.stem = name;
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = k.stem.find_last_of('.');
  if (dot != std::string::npos && dot >= start && !ThreeDigits(k.stem, dot + 1)) {
    k.ending = k.stem.substr(dot);
    k.stem.erase(dot);
  }
  // Takes numbers off the right end and puts each in front: "T.999.001.qdx" gives stem "T" and
  // numbers {999, 1}. A dot at the very start of the file name stays, so ".001" keeps a stem.
  while ((dot = k.stem.find_last_of('.')) != std::string::npos && dot > start && ThreeDigits(k.stem, dot + 1)) {
    k.numbers.insert(k.numbers.begin(), std::stoi(k.stem.substr(dot + 1)));
    k.stem.erase(dot);
  }
  return k;
}

}  // namespace

bool RecordOrderLess(const std::string& a, const std::string& b) {
  const RecordKey ka = KeyOf(a);
  const RecordKey kb = KeyOf(b);
  // An empty number list sorts before {1}, and {999} before {999, 1}.
  return std::tie(ka.stem, ka.numbers, ka.ending, a) < std::tie(kb.stem, kb.numbers, kb.ending, b);
}

void SortInRecordOrder(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), RecordOrderLess);
}

}  // namespace nerivade
