#pragma once
// The operator's log of the links: problems with the link settings and with
// peers (a value out of range, a port two links share, a link that points at
// this program, a client refused) go to the program's standard error as one
// line each, and the latest lines are kept for the status displays and the
// tests. A peer cannot flood it: past a few lines a second the rest are
// counted and the count is reported with the next line that gets through.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nerivade {

// Reports one line (no trailing new line needed). On the standard error it
// reads "<program> link: <line>".
void LinkLogReport(const std::string& line);
// The program the lines name (the program's start-up sets it); until then
// the name the process was started under.
void SetLinkLogProgram(const std::string& program);
// The latest lines, oldest first (at most LinkLogKept).
std::vector<std::string> LinkLogRecent();
// How many recent lines contain `text`.
std::size_t LinkLogCount(const std::string& text);
// Forgets the kept lines (tests).
void LinkLogClear();
// How many lines were kept since the start; LinkLogSince gives those kept
// after such a count (at most LinkLogKept), oldest first. A program takes
// the count before loading its links and shows what came after.
std::uint64_t LinkLogTotal();
std::vector<std::string> LinkLogSince(std::uint64_t total);
// Where each line also goes: the program's own message log. Called on the
// reporting thread, outside the log's lock; an empty function removes it.
void SetLinkLogSink(std::function<void(const std::string&)> sink);
// The lines kept since `total` as one text for a box at load ("" when none).
std::string LinkLogBoxText(std::uint64_t total);

inline constexpr std::size_t LinkLogKept = 64;
inline constexpr int LinkLogLinesPerSecond = 10;

} // namespace nerivade
