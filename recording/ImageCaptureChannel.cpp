/*
 * Collects picture lines in lines_ and turns a complete page into one greyscale JPEG. AddLine
 * stores the line, decides by distance or line count whether the page is complete, and then calls
 * WritePicture, which clears lines_ only on success. Start prepares page, name and folder check
 * before lines come, and Finish writes what is left. The file name is chosen once ahead, for
 * display, and again at the moment of writing.
 */
#include "recording/ImageCaptureChannel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "platform/jpeg/Jpeg.h"
#include "platform/profile/WindowsPath.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& windowsPath)
{
    std::error_code ignored;
    return fs::exists(platform::profile::NativePath(windowsPath), ignored);
}

} // namespace

std::string ImageCaptureChannel::FolderPath() const
{
    return platform::profile::NativePath(parameters_.FileDirectory);
}

bool ImageCaptureChannel::CheckFolder()
{
    std::error_code ignored;
    const bool exists = !parameters_.FileDirectory.empty() && fs::is_directory(FolderPath(), ignored);
    // Only the folder result is cleared here, so a JPEG error from the last picture stays visible.
    if (!exists)
        lastResult_ = kResultFolderMissing;
    else if (lastResult_ == kResultFolderMissing)
        lastResult_ = 0;
    return exists;
}

void ImageCaptureChannel::ResetPage()
{
    // -1 means no earlier line is timed, so the first line of a page adds no distance. Lines still
    // waiting in lines_ are left alone.
    previousTime_ = -1;
    distance_ = 0;
    widest_ = 0;
    lineLimit_ = 0;
}

void ImageCaptureChannel::Start(const ImageCaptureParameters& p)
{
    parameters_ = p;
    ResetPage();
    active_ = 1;
    ComputeNextFileName();
    CheckFolder();
}

void ImageCaptureChannel::Finish()
{
    WritePicture();
    ResetPage();
    nextFileName_.clear();
    active_ = 0;
    lastResult_ = 0;
}

void ImageCaptureChannel::ComputeNextFileName()
{
    std::string name = parameters_.FileName;
    // Without a set name the page is named after the time at which this runs, not the time of
    // writing; 7:05:09 gives a name ending in 070509.
    if (name.empty()) {
        CalendarTime c;
        TimeToCalendar(ClockNow().seconds, c);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04i%02i%02i%02i%02i%02i", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
        name = stamp;
    }
    basePath_ = parameters_.FileDirectory + "\\" + name;
    nextFileName_ = ChooseFileName();
}

// The first of base + suffix + ".jpg", base + 001 ... 999 + suffix + ".jpg"
// that does not exist yet; empty when all do. Any existing file counts, so a
// picture never replaces a file it could not read.
std::string ImageCaptureChannel::ChooseFileName() const
{
    // With base run and suffix L the tries are runL.jpg, run001L.jpg, run002L.jpg and so on.
    const std::string plain = basePath_ + suffix_ + ".jpg";
    if (!Exists(plain))
        return plain;
    for (int n = 1; n <= 999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03i", n);
        const std::string name = basePath_ + number + suffix_ + ".jpg";
        if (!Exists(name))
            return name;
    }
    return {};
}

void ImageCaptureChannel::AddLine(const std::uint8_t* bytes, int length, double t, double knots)
{
    if (!bytes || length < 1)
        return;
    lines_.emplace_back(bytes, bytes + length);
    if (length > widest_) {
        widest_ = length;
        // The integer division comes first: 1728 / 85 is 20, so the limit is 2200 lines.
        lineLimit_ = widest_ / 85 * 110;
    }
    bool complete = false;
    if (parameters_.UnitsPerNewFile != 0 && knots >= 0) {
        const double metresPerSecond = knots * 0.5144;
        if (previousTime_ >= 0) {
            const double dt = t - previousTime_;
            // Steps back in time, gaps of 3000 s or more and speeds outside 0.01 to 10 m/s add no
            // distance.
            if (dt > 0 && dt < 3000 && metresPerSecond > 0.01 && metresPerSecond < 10)
                distance_ += dt * metresPerSecond;
        }
        if (distance_ >= parameters_.UnitsPerNewFile) {
            previousTime_ = -1;
            distance_ = 0;
            complete = true;
        } else {
            previousTime_ = t;
        }
    } else if (parameters_.UnitsPerNewFile == 0) {
        complete = static_cast<int>(lines_.size()) >= lineLimit_;
    }
    // A picture cannot grow beyond the JPEG limit, whatever the distance.
    if (static_cast<int>(lines_.size()) >= kMaxPageLines)
        complete = true;
    if (!complete)
        return;
    // After a failed write a page that goes by line count is still at its limit, so the next line
    // tries again; a page that goes by distance first has to cover the distance once more, unless
    // the line cap is reached.
    lastResult_ = WritePicture();
    // Lines that could not be written wait for the next try; the oldest go
    // once a picture's worth is waiting, so memory stays bounded.
    if (lines_.size() > static_cast<std::size_t>(kMaxPageLines))
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() - kMaxPageLines));
    ResetPage();
    // After a success there are no lines and the next one sets the limit anew; after a failure the
    // waiting lines give it.
    for (const auto& line : lines_)
        if (static_cast<int>(line.size()) > widest_)
            widest_ = static_cast<int>(line.size());
    lineLimit_ = widest_ / 85 * 110;
    ComputeNextFileName();
}

int ImageCaptureChannel::WritePicture()
{
    if (lines_.empty())
        return 0;
    if (!CheckFolder())
        return kResultFolderMissing;
    // Chosen again here, as the name shown ahead may have been taken since.
    const std::string name = ChooseFileName();
    if (name.empty())
        return platform::jpeg::kFileError;  // all 1000 names taken: keep the lines
    int width = 0;
    for (const auto& line : lines_)
        width = std::max(width, static_cast<int>(line.size()));
    const int height = static_cast<int>(lines_.size());
    std::vector<std::uint8_t> buffer;
    try {
        // The zero fill leaves the right end of lines narrower than the widest one black.
        buffer.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return kResultBufferError;
    }
    for (int k = 0; k < height; ++k)
        std::copy(lines_[static_cast<std::size_t>(k)].begin(), lines_[static_cast<std::size_t>(k)].end(),
                  buffer.begin() + static_cast<std::ptrdiff_t>(k) * width);

    platform::jpeg::Properties p;
    platform::jpeg::Init(p);
    // Height given positive: the first collected line is the bottom row.
    p.dibBytes = buffer.data();
    p.dibWidth = width;
    p.dibHeight = height;
    p.dibColour = platform::jpeg::ColourSpace::Grey;
    p.jpegFile = platform::profile::NativePath(name);
    p.jpegWidth = width;
    p.jpegHeight = height;
    p.jpegColour = platform::jpeg::ColourSpace::Grey;
    p.subsampling = platform::jpeg::Subsampling::None;
    p.quality = std::clamp(parameters_.QualityFactor, 1, 100);
    const int status = platform::jpeg::Write(p);
    platform::jpeg::Free(p);
    if (status == platform::jpeg::kOk) {
        lines_.clear();
        lastFile_ = name;
    }
    return status;
}

} // namespace nerivade
