// The program's live video manager: its settings go to the sonar through the
// command link; the video window is given by the window layer.

#include "vantu/LiveVideo.h"
#include "core/acquisition/NetworkLinks.h"

namespace vantu {

LiveVideoManager& LiveVideoManager::Instance()
{
    static LiveVideoManager manager(
        [](std::span<const std::uint8_t> payload, int type, int channel, int commandType, int subsystem) {
            return NetworkLinks::Instance().SendCommand(payload.data(), static_cast<int>(payload.size()), type,
                                                        channel, commandType, subsystem,
                                                        NetworkLinks::OwnCommandSource);
        });
    return manager;
}

} // namespace vantu
