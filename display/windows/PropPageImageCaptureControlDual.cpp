/*
 * Builds a property page with two image capture rows and connects each row's controls to it. The
 * constructor hands a row its control ids, capture channel and display record, registers the
 * notifications and loads the values, which are loaded again when the dialog opens. Refresh and
 * data exchange are passed on to both rows, which hold the state.
 */
#include "display/windows/PropPageImageCaptureControlDual.h"

#include "platform/ui/DialogTemplate.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// The ids must match those given to the rows in the constructor, since notifications are
// registered by id. The empty labels 1661 and 1662 are the rows' status lines.
const DialogTemplate PropPageImageCaptureControlDual::Template{425, "Image Capture", 400, 110, kPage, {
    Label("High Frequency:", 7, 7, 80, 8),
    AutoCheckBox(1657, "Image Capture On", 7, 19, 80, 10),
    Label("New File Every (0=>Disabled)", 95, 20, 100, 8),
    Edit(1658, 197, 18, 40, 12),
    Label("Meters", 241, 20, 30, 8),
    Label("JPEG File Name", 7, 36, 60, 8),
    Edit(1659, 70, 34, 200, 12),
    PushButton(1660, "...", 274, 34, 16, 12),
    Label(1661, "", 7, 50, 380, 8),
    Label("Low Frequency:", 7, 62, 80, 8),
    AutoCheckBox(1654, "Image Capture On", 7, 74, 80, 10),
    Label("New File Every (0=>Disabled)", 95, 75, 100, 8),
    Edit(1655, 197, 73, 40, 12),
    Label("Meters", 241, 75, 30, 8),
    Label("JPEG File Name", 7, 91, 60, 8),
    Edit(1656, 70, 89, 200, 12),
    PushButton(1034, "...", 274, 89, 16, 12),
    Label(1662, "", 7, 103, 380, 8),
}};

// High takes capture channel 2 with display record 3, low takes channel 1 with record 2.
PropPageImageCaptureControlDual::PropPageImageCaptureControlDual(ImageCaptureHandler& capture, DisplayParameterStore& store)
    : DisplayControlPage(Template),
      high_({1657, 1658, 1659, 1660, 1661}, 2, 3, capture, store),
      low_({1654, 1655, 1656, 1034, 1662}, 1, 2, capture, store) {
    // The handlers keep pointers to the row members, so the page must stay at its address while
    // they can run.
    for (ImageCaptureRow* row : {&high_, &low_}) {
        const ImageCaptureRow::Ids& ids = row->ControlIds();
        On(BN_CLICKED, ids.check, [this, row] { row->OnCaptureClicked(*this); });
        On(EN_KILLFOCUS, ids.metres, [this, row] { row->OnMetresEdited(*this); });
        On(EN_MAXTEXT, ids.metres, [this, row] { row->OnMetresEdited(*this); });
        On(EN_KILLFOCUS, ids.name, [this, row] { row->OnNameEdited(*this); });
        On(EN_MAXTEXT, ids.name, [this, row] { row->OnNameEdited(*this); });
        On(BN_CLICKED, ids.browse, [this, row] { row->OnBrowse(*this); });
    }
    LoadValues();
}

void PropPageImageCaptureControlDual::LoadValues() {
    high_.Load();
    low_.Load();
}

void PropPageImageCaptureControlDual::RefreshIfChanged() {
    high_.RefreshIfChanged(*this);
    low_.RefreshIfChanged(*this);
}

bool PropPageImageCaptureControlDual::OnInitDialog() {
    // Loading comes first so that the base class's step finds current values in the rows.
    LoadValues();
    return DisplayControlPage::OnInitDialog();
}

void PropPageImageCaptureControlDual::DoDataExchange(DataExchange& dx) {
    high_.Exchange(dx);
    low_.Exchange(dx);
}

} // namespace nerivade
