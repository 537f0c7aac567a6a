#pragma once
// Turns one display line, or a side-scan pair, into one raster row for a
// thermal printer (a byte per dot, 0 to 255): the sonar data, a centre marker,
// a range scale with ticks and numbers, event marks with the event number and
// annotation, and a banner strip with ping number, position, time, date,
// course, speed and heading. Texts are drawn into small monochrome bitmaps
// once per banner period or label and copied into the rows dot by dot, so
// that they run along the paper.
//
// One thread uses a formatter (the print thread, or image capture for its
// own four). Drawing text needs the program's Qt application object.
// Formatting reports nothing: a message that does not fit leaves the row as
// it was. Every write stays inside the row, and every line is read only as
// far as its own samples go.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/PrinterParameters.h"

namespace platform::draw {
class Bitmap;
}

namespace nerivade {

class DisplayMessage;
class PrintHost;
class PrinterMessage;
struct SonarDataHeader;

class PrintFormating {
public:
    static constexpr int kBannerWidth = 280;
    static constexpr int kBannerHeight = 80;
    static constexpr int kScaleWidth = 200;
    static constexpr int kScaleHeight = 100;
    static constexpr int kLabelWidth = 360;
    static constexpr int kSubBottomLabelWidth = 640;
    static constexpr int kLabelHeight = 16;
    static constexpr int kLabelRows = 25;

    // One text of a banner, drawn with its top-left corner at (x, y).
    struct BannerText {
        int x;
        int y;
        std::string text;
    };

    explicit PrintFormating(PrintHost* host = nullptr);
    virtual ~PrintFormating();
    PrintFormating(const PrintFormating&) = delete;
    PrintFormating& operator=(const PrintFormating&) = delete;

    void SetHost(PrintHost* host);
    void SetParameters(const PrinterParameters& parameters);
    void Reset();

    void FormatSideScanLine(const PrinterMessage* message, std::uint8_t* row, int length);
    void FormatSubBottomLine(const PrinterMessage* message, std::uint8_t* row, int length);

    // The banner's texts for a line header (empty when the banner is blank).
    std::vector<BannerText> BannerTexts(const SonarDataHeader& header) const;
    // The scale interval for a range span in metres (or yards): 10 ... 500.
    static int ScaleInterval(int span);

    const PrinterParameters& Parameters() const { return parameters_; }
    int ScaleIntervalInUse() const { return scaleInterval_; }
    int RowCounter() const { return rowCounter_; }
    int BannerWidth() const { return bannerWidth_; }
    double GainFactor() const { return gainFactor_; }
    int EventRowsLeft() const { return eventRowsLeft_; }
    int AnnotationRowsLeft() const { return annotationRowsLeft_; }

private:
    void BuildBanner(const SonarDataHeader& header);
    void BuildScaleNumbers(const DisplayMessage& line, bool groundRange);
    void BuildSideScanLabels(const SonarDataHeader& header);
    void BuildSubBottomLabel(const SonarDataHeader& header);

    std::uint8_t Pixel(int sample) const;
    void RangeScale(std::uint8_t* row, int length, const DisplayMessage& line, int side, int origin, bool sideScan,
                    double groundMetresPerPixel);
    void DrawTick(std::uint8_t* row, int length, int p) const;
    void DrawNumber(std::uint8_t* row, int length, int p, int k, int column) const;
    void CopyLabel(std::uint8_t* row, int length, const platform::draw::Bitmap* bitmap, int width, int rows,
                   int rowsLeft, int start, bool increasing, bool reverseColumns) const;
    void BannerStrip(std::uint8_t* row, int length);
    void EndOfRow();

    float SoundSpeed() const;
    int SystemType() const;

    PrintHost* host_;
    PrinterParameters parameters_;
    std::unique_ptr<platform::draw::Bitmap> banner_;
    std::unique_ptr<platform::draw::Bitmap> scale_;
    std::unique_ptr<platform::draw::Bitmap> annotation_;
    std::unique_ptr<platform::draw::Bitmap> event_;
    int scaleInterval_ = 0;
    int rowCounter_ = 0;
    int annotationRowsLeft_ = 0;
    int annotationRows_ = 0;
    int annotationWidth_ = 0;
    int eventRowsLeft_ = 0;
    int eventRows_ = 0;
    int eventWidth_ = 0;
    int tickRows_ = 20;
    int bannerWidth_ = 80;
    double gainFactor_ = 1.0;
    int lastMark_ = 0;
    int lastBannerRemoval_ = 0;
};

} // namespace nerivade
