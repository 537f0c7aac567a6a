#pragma once
// The File menu's list of the settings files opened last, newest first: at
// most eight, each once (names compared without regard to case, as the
// system's file names are). It lives in section "Recent File List" of the
// settings file ("File1" the newest), so it is kept across restarts with
// the rest of the settings.

#include <string>
#include <vector>

namespace vantu {

class RecentFileList {
public:
    static constexpr int Entries = 8;
    static constexpr const char* Section = "Recent File List";

    // The file becomes the newest; the oldest falls off past eight.
    void Add(const std::string& file);
    void Remove(const std::string& file);
    const std::vector<std::string>& Files() const { return files_; }

    // The section of the current profile.
    void Load();
    void Save() const;

private:
    std::vector<std::string> files_;
};

} // namespace vantu
