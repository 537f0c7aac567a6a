#pragma once
// Takes the sonar's multi-ping replies off the command hub (on the hub's
// thread) for the multi-ping page (on the user-interface thread): the
// calibration block (1180), the algorithm (1181), the gain balance switch
// (1186) and the focus table name (1188). Only replies of their exact sizes
// are taken. The block is handed over once: the handler keeps the first
// block that arrives while the page has not taken the previous one.

#include "core/MessageObserver.h"
#include "vantu/extensions/MultiPingCalibration.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vantu {

class MPMessageHandler : public nerivade::MessageObserver {
public:
    static constexpr int CalibrationMessage = 1180;
    static constexpr int AlgorithmMessage = 1181;
    static constexpr int SaveMessage = 1182;
    static constexpr int ResetMessage = 1183;
    static constexpr int DacMessage = 1184;
    static constexpr int GainBalanceMessage = 1186;
    static constexpr int FocusTableMessage = 1188;
    static constexpr int FocusTableBytes = 256;
    static constexpr std::size_t FocusTableNameChars = 99;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // The block received since the last take, once.
    std::optional<MultiPingCalibrationBlock> TakeBlock();
    // Drops a block not yet taken, so that the next reply is taken.
    void ClearReceived();
    std::int32_t Algorithm() const;
    std::int32_t GainBalance() const;
    std::string FocusTable() const;

    // The time (ms of the tick count) of the last queries; 0 queries at once.
    std::int64_t lastQueryMs = 0;

private:
    mutable std::mutex lock_;
    MultiPingCalibrationBlock block_;
    bool received_ = false;
    std::int32_t algorithm_ = 0;
    std::int32_t gainBalance_ = 0;
    std::string focusTable_;
};

} // namespace vantu
