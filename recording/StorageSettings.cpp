/*
 * Maps a record slot number to its file name ending, and a number outside the table to an empty
 * string.
 */
#include "recording/StorageSettings.h"

namespace nerivade {

const char* RecordSlotEnding(int slot) {
  static const char* const kEndings[kRecordSlotCount] = {
      ".alt", ".qdx", ".sas", ".xtf", "A.xtf", "L.xtf", "H.xtf",
      ".sgy", "A.sgy", ".seg", "_Stave.qdx", "_Processed.qdx", "_Binned.qdx"};
  return slot >= 0 && slot < kRecordSlotCount ? kEndings[slot] : "";
}

}  // namespace nerivade
