// The program's image capture, reading Vantu's display records and general
// settings; its diagnostics go to the message log.

#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/GeneralSettings.h"
#include "vantu/CaptureWiring.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/SegyDataProcessor.h"

namespace vantu {

// The capture is built once, on the first call, by a lambda that fills in its services. Each
// service asks the program's singletons when it is called and keeps no copy, so later changes to
// settings or display records take effect.
JpegCapture& VantuCapture()
{
    static JpegCapture capture([] {
        JpegCapture::Services s;
        // The caches of the first display document.
        s.DisplayCache = [](int display) -> const SonarDataCache* {
            // The document is looked up on each call; while there is none, the cache is null.
            DisplayDocument* document = DisplaysManager::Instance().GetDocument(0);
            return document ? document->GetDisplayCache(display) : nullptr;
        };
        s.AntennaOffset = [](std::span<const std::uint8_t> header, int& dLat, int& dLon) {
            NavComputeAntennaOffset(header, GeneralSettings::Instance().Get().GPSFlags, dLat, dLon);
        };
        s.UserUnitsToSample = [](int display, double value) {
            return UserUnitsToSample(DisplayParameterStore::Instance().GetChannelParameters(display), value);
        };
        s.MaxDepthSamples = [](int display) -> std::optional<int> {
            const DisplayProcessingParameters p = DisplayParameterStore::Instance().GetChannelParameters(display);
            // Written as a negation so that a depth that is not a number gives no limit, just like
            // zero or a negative one.
            if (!(p.MaxDepth > 0))
                return std::nullopt;
            // Uses the same copy p as the check above, so depth and conversion parameters belong
            // together.
            return UserUnitsToSample(p, p.MaxDepth);
        };
        s.WaterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
        s.Report = [](const std::string& text) { MessageLog::Instance().AddLine(text); };
        return s;
    }());
    return capture;
}

} // namespace vantu
