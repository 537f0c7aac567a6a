/*
 * Gives a test its own connected set of stores on an empty settings file and removes the file
 * afterwards. The constructor loads the parameters, starts the display store and fills the
 * services from both; Post and the setters then change what the windows read. The settings path is
 * global to the process, so two BathyStores should not be alive at once.
 */
#pragma once
// The records the bathymetry windows and dialogs work on, on an empty
// settings file of their own: the display store with its queues, the
// parameter store of a bathymetric type, and the recorder and sonar states
// the dialogs read.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/windows/BathyDialogServices.h"
#include "core/SettingsSection.h"
#include "display/BathyPointFrame.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "platform/testing/TestFolder.h"

namespace nerivade::test {

// The services capture this, so an object must not be copied or moved.
struct BathyStores {
    BathyStores()
    {
        folder = platform::testing::MakeUniqueFolder("bathy-windows");
        std::ofstream(folder / "settings.ini") << "";
        SettingsSetProfileFile((folder / "settings.ini").string());
        // The order matters: the settings path is set before LoadSettings, and the binning is
        // loaded last because it needs the MaxSwath that LoadSettings provides.
        parameters.SetSystemType(41);
        parameters.SetDisplayStore(&display);
        parameters.LoadSettings();
        display.Start(nullptr);
        display.Binning().Load(parameters.GetParameters().MaxSwath);
        services.parameters = &parameters;
        services.display = &display;
        services.recordState = [this] { return recordState; };
        services.sonarOn = [this](int index) { return index == 1 ? sonar1 : index == 2 ? sonar2 : false; };
    }
    ~BathyStores()
    {
        display.Stop();
        SettingsSetProfileFile("./Defaults.ini");
        // With an error code, remove_all reports a failure without throwing, which would end the
        // program in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Post(DisplayParameterStore::BathyQueue queue, const BathyPointFrame& frame)
    {
        // Callers fill just the points; the count is taken from them here. After release nothing
        // in this method frees the copy, so it belongs to the receiving side.
        auto copy = std::make_unique<BathyPointFrame>(frame);
        const int count = static_cast<int>(copy->points.size());
        copy->pointCount = count;
        display.PostBathyFrame(queue, count, copy.release());
    }
    void SetMaxSwath(float metres)
    {
        BathyParameters p = parameters.GetParameters();
        p.MaxSwath = metres;
        parameters.SetParameters(p);
    }
    std::uint8_t FilterFlags()
    {
        BathyDisplayParameters copy;
        display.GetBathyDisplayParameters(copy);
        return copy.DisplayFilterFlags;
    }
    void SetFilterFlags(std::uint8_t flags)
    {
        BathyDisplayParameters& p = display.LockBathyDisplayParameters();
        p.DisplayFilterFlags = flags;
        p.MarkChanged();
        display.UnlockBathyDisplayParameters();
    }

    std::filesystem::path folder;
    // Declared before display, which is constructed from them.
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore display{general, configuration};
    BathyParameterStore parameters;
    BathyDialogServices services;
    int recordState = 2;
    bool sonar1 = false, sonar2 = false;
};

// A frame laid out for a window of the given client size.
inline BathyPointFrame FrameFor(int width, int height, float xScale, float yScale, int refX, int refY)
{
    // Marks and points keep their defaults for the caller to fill in.
    BathyPointFrame f;
    f.area = {0, 0, width, height};
    f.xScale = xScale;
    f.yScale = yScale;
    f.xOrigin = refX;
    f.yOrigin = refY;
    return f;
}

} // namespace nerivade::test
