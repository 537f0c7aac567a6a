// Vantu, the acquisition program. All behaviour lives in the libraries; this
// builds the window framework and the application object and runs the
// message loop.
//
// VANTU_SCREENSHOT=<file.png> (for machines without a screen): once
// VANTU_SCREENSHOT_AFTER seconds (default 8) have passed, the main window is
// saved to that file and the program exits without saving its settings.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/windows/CVantuApp.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "Vantu");
    vantu::CVantuApp app;
    if (!app.InitInstance())
        return 1;

    const char* shot = std::getenv("VANTU_SCREENSHOT");
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread shooter;
    if (shot && *shot) {
        const char* after = std::getenv("VANTU_SCREENSHOT_AFTER");
        const int seconds = after ? std::atoi(after) : 8;
        const std::string path = shot;
        shooter = std::thread([&, path, seconds] {
            std::unique_lock<std::mutex> hold(lock);
            if (wake.wait_for(hold, std::chrono::seconds(seconds), [&] { return ended; }))
                return;
            platform::ui::Application::PostToUiThread([&app, path] {
                vantu::VantuFrame* frame = app.MainFrame();
                if (!frame || !frame->HasWindow())
                    return;
                if (platform::ui::DialogDriver(*frame).SaveScreenshot(path))
                    std::printf("Vantu: screenshot of the main window saved to %s\n", path.c_str());
                else
                    std::printf("Vantu: the screenshot could not be saved to %s\n", path.c_str());
                std::fflush(stdout);
                frame->SendCommand(vantu::VantuFrame::ExitWithoutSavingCommand);
            });
        });
    }

    const int code = framework.Run();
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
    }
    wake.notify_all();
    if (shooter.joinable())
        shooter.join();
    app.ExitInstance();
    return code;
}
