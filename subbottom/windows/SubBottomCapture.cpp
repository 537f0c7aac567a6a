/*
 * Builds the image capture by handing it a set of callbacks into the display document, parameter
 * store, general settings and message log. The callbacks look their values up when called, so a
 * capture follows settings changed after it was made.
 */
#include "subbottom/windows/SubBottomCapture.h"

#include "core/SonarDataHeader.h"
#include "core/acquisition/MessageLog.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SensorStamp.h"
#include "subbottom/windows/SubBottomDisplays.h"

#include <cmath>

namespace subbottom {

namespace {

DisplayProcessingParameters Record(int display)
{
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    // The record is copied between lock and unlock, so callers can use it without holding the
    // lock.
    const DisplayProcessingParameters r = store.LockRecord(display);
    store.UnlockRecord(display);
    return r;
}

} // namespace

std::unique_ptr<vantu::JpegCapture> MakeSubBottomCapture()
{
    vantu::JpegCapture::Services s;
    s.DisplayCache = [](int display) -> const vantu::SonarDataCache* {
        // The document is looked up on each call, and null is returned while there is none.
        vantu::DisplayDocument* document = SubBottomDisplays().GetDocument(0);
        return document ? document->GetDisplayCache(display) : nullptr;
    };
    s.AntennaOffset = [](std::span<const std::uint8_t> header, int& dLat, int& dLon) {
        nerivade::SonarDataHeader h;
        h.Read(header);
        const AntennaCorrection c = AntennaOffsetCorrection(h);
        // The correction is rounded to the nearest whole unit, not cut off: 2.6 becomes 3.
        dLat = static_cast<int>(std::lround(c.latitude));
        dLon = static_cast<int>(std::lround(c.longitude));
    };
    s.UserUnitsToSample = [](int display, double value) { return Record(display).UserUnitsToSample(value); };
    s.MaxDepthSamples = [](int display) -> std::optional<int> {
        // A single copy serves both the test and the conversion. A maximum depth of zero or less
        // yields no limit instead of a sample number.
        const DisplayProcessingParameters r = Record(display);
        if (r.MaxDepth <= 0)
            return std::nullopt;
        return r.UserUnitsToSample(r.MaxDepth);
    };
    s.WaterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
    s.Report = [](const std::string& text) { vantu::MessageLog::Instance().AddLine(text); };
    auto capture = std::make_unique<vantu::JpegCapture>(std::move(s));
    capture->SetFontKeys(false);
    return capture;
}

} // namespace subbottom
