/*
 * Connects a dialog page's buttons and its periodic poll to a JPEG capture. The buttons change the
 * capture and then reload the page through DoIO(1), while the poll catches state changes that came
 * from elsewhere and keeps the status text current.
 */
#include "display/waterfall/windows/CapturePageParts.h"

#include "platform/ui/Dialog.h"

namespace vantu {

using namespace platform::ui;

void RouteCaptureButtons(Dialog& page, DoIOHandler& io, JpegCapture& capture, const CapturePageIds& ids)
{
    // The handlers hold references to io and capture, so both must outlive the page's routes; the
    // browse handler copies the one id it needs.
    page.On(BN_CLICKED, ids.begin, [&io, &capture] {
        capture.Restart();
        io.DoIO(1);
    });
    page.On(BN_CLICKED, ids.end, [&io, &capture] {
        if (capture.WriteImage())
            capture.Clear();
        io.DoIO(1);
    });
    page.On(BN_CLICKED, ids.cancel, [&io, &capture] {
        capture.Clear();
        io.DoIO(1);
    });
    page.On(BN_CLICKED, ids.browse, [&io, fileName = ids.fileName] {
        io.BrowseForFile(fileName, false, nullptr, "Select A JPEG Capture File to Create", "JPEG File", "jpg", true);
    });
}

void EnableCaptureButtons(Dialog& page, int state, const CapturePageIds& ids)
{
    const bool idle = state == JpegCapture::Idle;
    page.GetDlgItem(ids.begin).EnableWindow(idle);
    page.GetDlgItem(ids.end).EnableWindow(!idle);
    page.GetDlgItem(ids.cancel).EnableWindow(!idle);
}

void PollVisibleCapturePage(Dialog& page, DoIOHandler& io, JpegCapture& capture, int shownState,
                            const CapturePageIds& ids)
{
    const int state = capture.State();
    if (state != shownState)
        io.DoIO(1);
    else if (io.storePending) {
        // Cleared before the exchange, so that a store requested during DoIO stays pending for the
        // next poll.
        io.storePending = 0;
        io.DoIO(0);
    }
    const std::string text = JpegCapture::StatusText(state, capture.Collected());
    if (page.GetDlgItemText(ids.status) != text)
        page.SetDlgItemText(ids.status, text);
}

} // namespace vantu
