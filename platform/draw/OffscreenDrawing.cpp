/*
 * Gives a process that has no Qt application object one that needs no display; later calls find it
 * and return.
 */
#include "platform/draw/OffscreenDrawing.h"

#include <QGuiApplication>

#include <cstdlib>

namespace platform::draw {

void StartOffscreenDrawing()
{
    if (QCoreApplication::instance() != nullptr) return;
    // Qt keeps references to argc and argv, so both must outlive the application.
    static int argc = 1;
    static char name[] = "drawing";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(argc, argv);  // lives as long as the process
    (void)application;
}

}  // namespace platform::draw
