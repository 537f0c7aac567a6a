#pragma once
// What both programs' "Image Capture" pages do alike around the capture:
// "Begin Capture" starts it on the selected display's newest ping, "End
// Capture" writes the image (a failed write keeps the lines, the capture's
// diagnostic says why, for another try or a Cancel), "Cancel" drops it, and
// "..." chooses the file to create; Begin is offered only while idle, End
// and Cancel only otherwise; the visible poll reloads when the state moved
// since it was shown, else takes a pending store, then writes the status
// line. Each page keeps its own controls and exchange.

#include "core/windows/pages/DoIOHandler.h"
#include "display/waterfall/JpegCapture.h"

namespace platform::ui {
class Dialog;
}

namespace vantu {

struct CapturePageIds {
    int begin = 0, end = 0, cancel = 0, browse = 0, fileName = 0, status = 0;
};

// Routes the page's buttons to the capture (before the page's standard routes).
void RouteCaptureButtons(platform::ui::Dialog& page, DoIOHandler& io, JpegCapture& capture, const CapturePageIds& ids);
void EnableCaptureButtons(platform::ui::Dialog& page, int state, const CapturePageIds& ids);
void PollVisibleCapturePage(platform::ui::Dialog& page, DoIOHandler& io, JpegCapture& capture, int shownState,
                            const CapturePageIds& ids);

} // namespace vantu
