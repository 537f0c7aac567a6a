#pragma once
// The sub-bottom program in a folder of the test's own, its services made
// for the test: the links, the sonar interface, the configuration-file
// manager and the layout, with the application object over them.

#include "core/SocketIOManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/SonarIF.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "subbottom/windows/SubBottomTopsideApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace subbottom::test {

namespace fs = std::filesystem;
class SubBottomApp : public ::testing::Test {
protected:
    SubBottomApp()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("subbottom-app-" +
                                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            info->name());
        fs::create_directories(dir_ / "titles");
        previousDir_ = fs::current_path();
        fs::current_path(dir_);
        previousProfile_ = platform::profile::ApplicationProfile();
        // Titles of this test's own, apart from any program running here.
        setenv("NERIVADE_WINDOW_REGISTRY", (dir_ / "titles").c_str(), 1);
        nerivade::NetworkIO::UseSocketManager(&sockets_);
    }
    ~SubBottomApp() override
    {
        nerivade::NetworkIO::UseSocketManager(nullptr);
        if (previousDriveRoot_)
            platform::profile::SetDriveRoot(*previousDriveRoot_);
        platform::profile::SetApplicationProfile(previousProfile_);
        fs::current_path(previousDir_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // The drive folders ("C:" and the others) under this test's folder, until
    // the test ends.
    void UseOwnDrives()
    {
        if (!previousDriveRoot_)
            previousDriveRoot_ = platform::profile::DriveRoot();
        platform::profile::SetDriveRoot((dir_ / "drives").string());
    }
    // A configuration loaded over the current one, the control panel opened
    // on it, then the exit: the loaded depth is what the file gets.
    void ExitAfterLoadAndControlPanel();
    std::string ReadAll(const std::string& name)
    {
        std::stringstream s;
        s << std::ifstream(dir_ / name).rdbuf();
        return s.str();
    }

    // The program's services made for the test.
    struct Program {
        vantu::NetworkLinks links{SubBottomLinkVariant()};
        SonarIF sonar{std::make_unique<SonarController>(SonarController::Ports{
            [this](const void* p, int size, int type, int channel, int commandType, int subsystem) {
                return links.SendCommand(p, size, type, channel, commandType, subsystem,
                                         vantu::NetworkLinks::OwnCommandSource);
            },
            [this] { return CommandLinkCounter(links); }, [] { return 1500; }})};
        ConfigurationFileManager manager;
        vantu::OverallConfig config{vantu::OverallConfig::Variant{8, false, false}};
        ThermalPrinterOutput printer{ProgramPrinterSources()};
        SubBottomTopsideApp app{Services()};

        Program() { links.CommandHub().AddObserver(sonar.Controller()); }
        SubBottomTopsideApp::Services Services()
        {
            return {&links, &sonar, &manager, &config, &printer};
        }
    };

    fs::path dir_;
    fs::path previousDir_;
    std::string previousProfile_;
    std::optional<std::string> previousDriveRoot_;
    nerivade::SocketIOManager sockets_;
};

} // namespace subbottom::test
