#pragma once
// The order in which record files were written, from their names. A file set
// that fills within a second goes on under the same time-stamp name with
// ".001", ".002" ... before its ending (T.qdx, T.001.qdx, T.002.qdx, and
// T.999.001.qdx after T.999.qdx), so a list sorted by the bytes of its names
// plays T.001 before T: names sort by their stem (the time stamp or chosen
// name), then by their numbers, the unnumbered first.

#include <string>
#include <vector>

namespace nerivade {

// True when the file named `a` was written before the one named `b`.
bool RecordOrderLess(const std::string& a, const std::string& b);

// Sorts names (without or with their folder) in recording order.
void SortInRecordOrder(std::vector<std::string>& names);

}  // namespace nerivade
