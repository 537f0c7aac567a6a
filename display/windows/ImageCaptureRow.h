#pragma once

// One row of an image capture page: the capture switch, the metres per new
// file, the file name and folder of one capture channel, and the next file
// name or the last error. The pages own one row each (two on the dual page)
// and forward their control notifications here.

#include <cstdint>
#include <string>

namespace platform::ui {
class DataExchange;
class Dialog;
}

namespace nerivade {

class DisplayParameterStore;
class ImageCaptureHandler;

class ImageCaptureRow {
public:
    struct Ids {
        int check, metres, name, browse, status;
    };

    ImageCaptureRow(Ids ids, int captureChannel, int displayRecord, ImageCaptureHandler& capture,
                    DisplayParameterStore& store);

    void Load();
    // Loads again when the stores changed; moves the values into the controls when due.
    void RefreshIfChanged(platform::ui::Dialog& page);
    void Exchange(platform::ui::DataExchange& dx);
    void OnCaptureClicked(platform::ui::Dialog& page);
    void OnMetresEdited(platform::ui::Dialog& page);
    void OnNameEdited(platform::ui::Dialog& page);
    void OnBrowse(platform::ui::Dialog& page);

    const Ids& ControlIds() const { return ids_; }
    int CaptureOn() const { return captureOn_; }
    const std::string& Status() const { return status_; }
    const std::string& MetresText() const { return metres_; }

private:
    Ids ids_;
    int channel_;
    int record_;
    ImageCaptureHandler& capture_;
    DisplayParameterStore& store_;
    int captureOn_ = 0;
    std::string metres_, name_, folder_, status_;
    // What was loaded, for change detection.
    int loadedEnable_ = -1, loadedMetres_ = -1, loadedResult_ = 0;
    std::string loadedName_, loadedFolder_, loadedNext_;
    bool refresh_ = false;
};

} // namespace nerivade
