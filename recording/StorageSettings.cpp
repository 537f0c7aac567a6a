#include "recording/StorageSettings.h"

namespace nerivade {

const char* RecordSlotEnding(int slot) {
  static const char* const kEndings[kRecordSlotCount] = {
      ".alt", ".qdx", ".sas", ".xtf", "A.xtf", "L.xtf", "H.xtf",
      ".sgy", "A.sgy", ".seg", "_Stave.qdx", "_Processed.qdx", "_Binned.qdx"};
  return slot >= 0 && slot < kRecordSlotCount ? kEndings[slot] : "";
}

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
