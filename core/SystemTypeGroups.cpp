/*
 * Looks the type up in a fixed list of case labels; other numbers, negatives included, yield
 * false.
 */
#include "core/SystemTypeGroups.h"

namespace nerivade {

bool IsBathymetricSystemType(int systemType) {
  switch (systemType) {
    case 27: case 33: case 35: case 36:
    case 41: case 42: case 43: case 44: case 45: case 46:
    case 50: case 51: case 52: case 53:
      return true;
    default:
      return false;
  }
}

}  // namespace nerivade
