#pragma once
// A child test's own run folder for the whole program: made under the
// temporary folder and entered, with the window registry, drive root and
// listening address of the program kept inside it and on this machine.

#include "core/NetworkSettings.h"
#include "platform/profile/WindowsPath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace nerivade::test {

// `stem` names the folder ("<stem>-<pid>"); returns it. It holds "base"
// with "systemType.ncf" for `fileType` and "QuorvaneNerivade.ini" naming it.
inline std::filesystem::path EnterRunFolder(const std::string& stem, int fileType)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (stem + "-" + std::to_string(::getpid()));
    fs::create_directories(folder / "base");
    fs::create_directories(folder / "registry");
    fs::current_path(folder);
    ::setenv("NERIVADE_WINDOW_REGISTRY", (folder / "registry").c_str(), 1);
    platform::profile::SetDriveRoot((folder / "drives").string());
    // The program's servers stay on this machine.
    NetworkSettings::SetListenAddress("127.0.0.1");
    std::ofstream("QuorvaneNerivade.ini") << "[QuorvaneNerivade]\nBaseFolder=" << (folder / "base").string() << "\n";
    std::ofstream(folder / "base" / "systemType.ncf") << fileType << "\n";
    return folder;
}

} // namespace nerivade::test
