// NerivadeCoverageMapper, the chart of the survey's coverage. All behaviour
// lives in the libraries; this builds the window framework and the
// application object and runs the message loop.
//
// COVERAGEMAPPER_SCREENSHOT=<file.png> (for machines without a screen): once
// COVERAGEMAPPER_SCREENSHOT_AFTER seconds (default 8) have passed, the main
// window is saved to that file and the program ends.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "coveragemapper/windows/CMainFrame.h"
#include "coveragemapper/windows/CNerivadeCoverageMapperApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "NerivadeCoverageMapper");
    coveragemapper::CNerivadeCoverageMapperApp app;
    if (!app.InitInstance())
        return 1;

    const char* shot = std::getenv("COVERAGEMAPPER_SCREENSHOT");
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread shooter;
    if (shot && *shot) {
        const char* after = std::getenv("COVERAGEMAPPER_SCREENSHOT_AFTER");
        const int seconds = after ? std::atoi(after) : 8;
        const std::string path = shot;
        shooter = std::thread([&, path, seconds] {
            std::unique_lock<std::mutex> hold(lock);
            if (wake.wait_for(hold, std::chrono::seconds(seconds), [&] { return ended; }))
                return;
            platform::ui::Application::PostToUiThread([&app, path] {
                coveragemapper::CMainFrame* frame = app.MainFrame();
                if (!frame || !frame->HasWindow())
                    return;
                if (platform::ui::DialogDriver(*frame).SaveScreenshot(path))
                    std::printf("NerivadeCoverageMapper: screenshot saved to %s\n", path.c_str());
                else
                    std::printf("NerivadeCoverageMapper: the screenshot could not be saved to %s\n", path.c_str());
                std::fflush(stdout);
                frame->SendCommand(32794);  // Exit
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
