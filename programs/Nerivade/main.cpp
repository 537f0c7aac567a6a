// Nerivade, the main survey topside program. All behaviour lives in the
// libraries; this builds the window framework and the application object and
// runs the message loop.
//
// NERIVADE_SCREENSHOT=<file.png> (for machines without a screen): once
// NERIVADE_SCREENSHOT_AFTER seconds (default 8) have passed, the main window
// is saved to that file and the program exits without saving its settings.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "nerivade/windows/CVantu2App.h"
#include "mainframe/CMainFrame.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "Nerivade");
    nerivade::CVantu2App app;
    if (!app.InitInstance(argc > 1 ? argv[1] : ""))
        return 1;

    const char* shot = std::getenv("NERIVADE_SCREENSHOT");
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread shooter;
    if (shot && *shot) {
        const char* after = std::getenv("NERIVADE_SCREENSHOT_AFTER");
        const int seconds = after ? std::atoi(after) : 8;
        const std::string path = shot;
        shooter = std::thread([&, path, seconds] {
            std::unique_lock<std::mutex> hold(lock);
            if (wake.wait_for(hold, std::chrono::seconds(seconds), [&] { return ended; }))
                return;
            platform::ui::Application::PostToUiThread([&app, path] {
                nerivade::CMainFrame* frame = app.MainFrame();
                if (!frame || !frame->HasWindow())
                    return;
                if (platform::ui::DialogDriver(*frame).SaveScreenshot(path))
                    std::printf("Nerivade: screenshot of the main window saved to %s\n", path.c_str());
                else
                    std::printf("Nerivade: the screenshot could not be saved to %s\n", path.c_str());
                std::fflush(stdout);
                frame->SendCommand(1033);  // exit without saving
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
