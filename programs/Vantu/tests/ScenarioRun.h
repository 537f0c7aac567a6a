#pragma once
// What each of Vantu's scenarios starts from: a folder of its own as the
// working folder, the fixture sonar on loopback, Vantu's settings files
// naming its links, and Vantu made as its main() makes it.

#include <filesystem>
#include <string>

#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "tools/SeafloorSonar.h"
#include "vantu/extensions/windows/CompiledExtensions.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "vantu/windows/CVantuApp.h"

namespace vantu::test {

class ScenarioFolder {
public:
    // `more`: settings sections written after the links.
    explicit ScenarioFolder(const std::string& stem, const std::string& more = "") : folder_(stem)
    {
        WriteVantuSettings("Config=SBSS", sonar_.CommandPort(), sonar_.DataPort()) << more;
    }

    const std::filesystem::path& Path() const { return folder_.Path(); }
    nerivade::tools::SeafloorSonar& Sonar() { return sonar_; }

private:
    static nerivade::tools::SeafloorSonar::Options SonarOptions()
    {
        nerivade::tools::SeafloorSonar::Options options;
        options.pingsPerSecond = 10;
        options.samples = 500;
        return options;
    }

    const platform::testing::WorkingFolder folder_;
    nerivade::tools::SeafloorSonar sonar_{SonarOptions()};
};

// The window framework and the application object, as main() makes them.
struct AsMain {
    static CVantuApp::Services Services()
    {
        CVantuApp::Services services;
        services.findExtension = FindCompiledExtension;
        return services;
    }

    int argc = 1;
    char name[6] = "Vantu";
    char* argv[2] = {name, nullptr};
    platform::ui::Application framework{argc, argv, "Vantu"};
    CVantuApp app{Services()};
};

} // namespace vantu::test
