#pragma once
// The outputs of a saved target besides its file: the ASCII and Excel target
// logs, the HTML report page, the target JPEG, and for the outside system
// the export TIFF, the export record and the "$QGTRG" target sentence.
//
// Each writer reads the target, its key line and the main picture's RGB
// buffer; none changes them (the JPEG's red marker is drawn on a copy).
// Position texts follow the key line's coordinate units: 1 (millimetres) and
// 3 (decimetres) are metric, every other value is an angle in ten-thousandths
// of a minute. Remarks, file names and the target name are escaped in the
// report and quoted in the Excel log and the export record when they hold a
// comma, a quote or a line end. Failures to open a log are reported through
// the report hook; a failed write leaves no partial picture behind.

#include "contactbook/TargetWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contactbook {

struct ContactbookSettings;
class TargetDisplay;
class target;
struct SonarLine;

// What a writer reads from the main picture.
struct PictureState {
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t>* rgb = nullptr;  // width x height x 3, or null: no picture
    // Where the target's point lies across the range axis: a column of a
    // side-scan picture (the key line is the middle row), a row of a
    // sub-bottom picture (the key line is the middle column).
    int targetPosition = 0;
    double scale = 0.1;
    bool subBottom = false;
    int TargetX() const { return subBottom ? width / 2 : targetPosition; }
    int TargetY() const { return subBottom ? targetPosition : height / 2; }
};

class TargetOutputs : public TargetWriter {
public:
    using ReportFn = std::function<void(const std::string& text, const std::string& caption)>;
    using PostFn = std::function<int(std::string sentence)>;

    TargetOutputs(ContactbookSettings& settings, std::function<PictureState()> picture);

    void SetReport(ReportFn report) { report_ = std::move(report); }
    void SetPost(PostFn post) { post_ = std::move(post); }

    void WriteExportImage(const target& t) override;
    void WriteExportRecord(const target& t) override;
    void WriteTargetJpeg(const target& t, const std::string& targetName) override;
    void WriteHtmlReport(const target& t, const std::string& targetName) override;
    void WriteAsciiLog(const target& t, const std::string& targetName) override;
    void WriteExcelLog(const target& t, const std::string& targetName) override;

    int ExportMagnification() const { return magnification_; }

    // The texts, built without writing.
    std::string FormatLogHeader(const target& t) const;
    // The next record of each log starts with a header line (when LogHeaders
    // is 1), as in a new file.
    void StartNewLogs() { headerDue_ = {true, true}; }
    std::string FormatLogRecord(const target& t, bool excel) const;
    std::string HtmlReport(const target& t, const std::string& targetName, const PictureState& picture) const;
    std::string ExportRecord(const target& t, double currentScale) const;
    std::string TargetSentence(const target& t) const;

private:
    void WriteLog(const target& t, bool excel);

    ContactbookSettings& settings_;
    std::function<PictureState()> picture_;
    ReportFn report_;
    PostFn post_;
    int magnification_ = 0;
    std::array<bool, 2> headerDue_{};  // ASCII log, Excel log
    bool exportImageWritten_ = false;  // by the last WriteExportImage
};

// The magnification of the export image for a target at pixel (x, y) of a
// w x h picture (1, 2, 4 or 8), and whether an image can be made at all.
struct ExportWindow {
    int factor = 8;
    bool make = false;
};
ExportWindow ChooseExportWindow(int x, int y, int w, int h);

// The first palette index whose red, green and blue equal the pixel's, or 0.
int PaletteIndexOf(const std::array<std::uint8_t, 768>& palette, const std::uint8_t* rgb);

// The 200 x 200 palette TIFF of the export image (big-endian).
std::vector<std::uint8_t> BuildExportTiff(const std::array<std::uint8_t, 768>& palette, const PictureState& picture,
                                          int factor);

// The red marker around the target's pixel (x, y) on an RGB picture.
void DrawTargetMarker(std::vector<std::uint8_t>& rgb, int w, int h, int x, int y);

// An angle in ten-thousandths of a minute as whole degrees and minutes, and
// whether it lies west or south. A target's value (double) splits exactly; a
// negative one, and every key line value (integer), split by the integer rule.
struct AngleParts {
    int degrees = 0;
    double minutes = 0;
    bool negative = false;
};
AngleParts SplitTargetAngle(double v);
AngleParts SplitKeyAngle(std::int32_t v);

// Text with the five characters of HTML markup escaped.
std::string EscapeHtml(const std::string& text);
// Text quoted for a comma-separated record when it holds a comma, a quote or
// a line end (quotes doubled); otherwise unchanged.
std::string QuoteField(const std::string& text);

} // namespace contactbook
