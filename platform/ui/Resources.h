#pragma once
// The resources of a program: its string table and its images, by number.
// Each program registers its own at start-up; lookups are safe from any thread.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

void SetString(int id, std::string text);
void SetStrings(std::initializer_list<std::pair<int, const char*>> table);
// The string of that number; empty when the table has none.
std::string LoadString(int id);
bool HasString(int id);

// Images for pictures and buttons: from a PNG file, or pixels 0xAARRGGBB by rows.
bool SetImageFile(int id, const std::string& path);
void SetImage(int id, int width, int height, const std::vector<std::uint32_t>& pixels);
bool HasImage(int id);

}  // namespace platform::ui
