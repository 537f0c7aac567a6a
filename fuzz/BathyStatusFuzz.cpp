// The bathymetry processing program's status messages as the processor link
// reads them: the processor status (24 bytes) and the sensor statistics (228
// bytes) through their mailboxes to the texts their windows show, and the
// centre frequency read from a data message. The first byte chooses the
// kind; a block of the wrong size must be dropped.

#include <cstddef>
#include <cstdint>
#include <span>

#include "bathymetry/BathyInterfaceProcessor.h"
#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathymetricInterferometryDisplay.h"
#include "core/LittleEndian.h"
#include "navigation/windows/SituationDisplaysAndOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace nerivade;
    if (size < 1) return 0;
    const std::span<const std::uint8_t> block(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        BathyStatusMailbox& box = BathyStatusMailbox::ProcessorStatus();
        box.SetOpen(true);
        box.Put(block);
        if (const auto taken = box.Take()) {
            std::array<std::uint8_t, 24> payload{};
            std::copy_n(taken->begin(), std::min(taken->size(), payload.size()), payload.begin());
            (void)BathymetricInterferometryDisplay::StatusTexts(payload);
        }
        break;
    }
    case 1: {
        BathyStatusMailbox& box = BathyStatusMailbox::SensorStatistics();
        box.SetOpen(true);
        box.Put(block);
        if (const auto taken = box.Take()) {
            for (std::size_t at = 8; at + 4 <= taken->size(); at += 12)
                (void)SituationDisplaysAndOptions::RateText(LeReadFloat(*taken, at));
        }
        break;
    }
    default:
        (void)BathyInterfaceProcessor::CentreFrequency(block);
        break;
    }
    return 0;
}
