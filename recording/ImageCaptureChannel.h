#pragma once
// The working state of one image capture channel: the lines of the page being
// collected, when the page is complete (a distance travelled or, without one,
// an 8.5 × 11 page of lines), the picture names and the JPEG writing.
//
// Owned and used by the capture worker alone; the pages read the next file
// name and the last result through the handler.

#include <cstdint>
#include <string>
#include <vector>

#include "recording/ImageCaptureParameters.h"

namespace nerivade {

class ImageCaptureChannel {
public:
    static constexpr int kResultBufferError = -100;
    static constexpr int kResultFolderMissing = -101;
    // The most lines one picture can hold; a page that reaches it is complete.
    static constexpr int kMaxPageLines = 65500;

    explicit ImageCaptureChannel(std::string suffix = {}) : suffix_(std::move(suffix)) {}

    void SetSuffix(std::string suffix) { suffix_ = std::move(suffix); }
    void SetParameters(const ImageCaptureParameters& p) { parameters_ = p; }
    const ImageCaptureParameters& Parameters() const { return parameters_; }

    // Starts collecting: a new page, the next file name, the folder checked.
    void Start(const ImageCaptureParameters& p);
    // Writes what was collected and stops.
    void Finish();
    // Sets or clears the folder-missing result; false when the folder is missing.
    bool CheckFolder();

    // Adds one picture line; t is its time in seconds, knots its speed or
    // -1 when unknown. Writes the page when the line completes it.
    void AddLine(const std::uint8_t* bytes, int length, double t, double knots);

    // Writes the collected lines as one picture (0 when there is nothing);
    // the lines stay collected when the picture cannot be written.
    int WritePicture();

    bool Active() const { return active_ != 0; }
    int LastResult() const { return lastResult_; }
    const std::string& NextFileName() const { return nextFileName_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int LineLimit() const { return lineLimit_; }
    double Distance() const { return distance_; }
    // The file the last picture went to.
    const std::string& LastFile() const { return lastFile_; }

private:
    void ResetPage();
    void ComputeNextFileName();
    std::string ChooseFileName() const;
    std::string FolderPath() const;

    std::string nextFileName_;
    ImageCaptureParameters parameters_;
    std::int32_t active_ = 0;
    std::int32_t lastResult_ = 0;
    std::string basePath_;
    std::vector<std::vector<std::uint8_t>> lines_;
    int widest_ = 0;
    int lineLimit_ = 0;
    double previousTime_ = -1;
    double distance_ = 0;
    std::string suffix_;
    std::string lastFile_;
};

} // namespace nerivade
