#pragma once
// A settings file of the test's own: "settings.ini" in a fresh folder under
// the temporary folder becomes the current settings file; the previous
// settings file and application profile come back, and the folder goes,
// when the test ends.

#include "core/SettingsSection.h"
#include "platform/profile/Profile.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace nerivade::test {

class TempSettingsProfile {
public:
    // folderName: the folder's name under the temporary folder; unique per
    // test so that tests running side by side keep apart.
    explicit TempSettingsProfile(const std::string& folderName)
        : dir_(std::filesystem::temp_directory_path() / folderName)
    {
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "settings.ini").string();
        savedFile_ = SettingsGetProfileFile();
        savedProfile_ = platform::profile::ApplicationProfile();
        SettingsSetProfileFile(file_);
    }
    ~TempSettingsProfile()
    {
        SettingsSetProfileFile(savedFile_);
        platform::profile::SetApplicationProfile(savedProfile_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempSettingsProfile(const TempSettingsProfile&) = delete;
    TempSettingsProfile& operator=(const TempSettingsProfile&) = delete;

    void Write(const std::string& text) { std::ofstream(file_) << text; }
    // The key's text in the own file (or in file), "<missing>" without it.
    std::string Read(const std::string& section, const std::string& key, const std::string& file = "")
    {
        return platform::profile::GetPrivateProfileString(section, key, "<missing>", file.empty() ? file_ : file);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& File() const { return file_; }

private:
    std::filesystem::path dir_;
    std::string file_;
    std::string savedFile_;
    std::string savedProfile_;
};

} // namespace nerivade::test
