/*
 * Gives a test its own scratch directory, plus helpers that write and read files byte for byte and
 * convert line ends. The directory lives as long as its TempFolder, so paths built with operator/
 * go stale once that object is destroyed.
 */
#pragma once

// A fresh folder per test, removed afterwards. The name is short because
// settings handles keep file names of at most 99 characters.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace platform::profile::testing {

class TempFolder {
public:
    TempFolder()
    {
        static int serial = 0;
        // The process id keeps test processes running side by side apart, and the serial separates
        // folders within one process.
        const std::string name = "qprof-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        path_ = std::filesystem::temp_directory_path() / name;
        // Process ids get reused, so a killed run may have left a folder of this name.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code overload does not throw on a failed removal; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string WithCrlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

} // namespace platform::profile::testing
