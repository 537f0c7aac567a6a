#pragma once
// The settings of one image capture channel (section "ImageCapture<n>"): the
// print settings it shares with printing, and its own file name, folder,
// distance per file and JPEG quality. The base's PrinterOn is the channel's
// "capture on" switch (not saved here). MarkOutputChanged after switching
// capture or changing the folder or file name makes the worker close the
// current picture and start anew.

#include <cstdint>
#include <string>

#include "recording/PrinterParameters.h"

namespace nerivade {

class ImageCaptureParameters : public PrinterParameters {
public:
    ImageCaptureParameters();
    ~ImageCaptureParameters() override = default;
    ImageCaptureParameters(const ImageCaptureParameters&) = default;
    ImageCaptureParameters& operator=(const ImageCaptureParameters&) = default;

    // Reads and checks section "ImageCapture<channel>" of the application
    // profile; the system type decides whether "GroundRange" is read.
    void Load(int channel, int systemType);
    void Save(int channel) const;

    std::string FileName;       // fixed part of the picture names; empty: a time stamp
    std::string FileDirectory;  // where the pictures go
    std::int32_t UnitsPerNewFile = 0;  // metres per picture, 0 .. 100000; 0: by line count
    std::int32_t QualityFactor = 20;   // JPEG quality 1 .. 100
    std::int32_t Decimation = 1;       // 1 .. 10, kept with the settings
    std::int32_t SampleDecimation = 1; // 1 .. 10, kept with the settings
    std::uint8_t InUse = 0;            // shown by an image capture page: run and saved
};

} // namespace nerivade
