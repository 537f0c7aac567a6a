#pragma once
// The unit of the print queue and of the image capture queue: one display
// line (kind 1) or a port and starboard pair (kind 3). The message owns its
// lines; destroying it destroys them.

#include <cstdint>
#include <memory>

#include "display/DisplayMessage.h"

namespace nerivade {

class PrinterMessage {
public:
    enum Kind : std::int32_t { OneLine = 1, SideScanPair = 3 };

    PrinterMessage() = default;
    PrinterMessage(std::unique_ptr<DisplayMessage> first, std::unique_ptr<DisplayMessage> second = nullptr)
        : kind(second ? SideScanPair : OneLine), firstLine(std::move(first)), secondLine(std::move(second))
    {
    }
    virtual ~PrinterMessage() = default;
    PrinterMessage(const PrinterMessage&) = delete;
    PrinterMessage& operator=(const PrinterMessage&) = delete;

    std::int32_t kind = OneLine;
    std::unique_ptr<DisplayMessage> firstLine;
    std::unique_ptr<DisplayMessage> secondLine;  // null for kind 1
};

} // namespace nerivade
