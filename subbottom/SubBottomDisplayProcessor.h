#pragma once
// Turns every sub-bottom data message (type 80, from the sonar data link,
// playback or source 7) into display records: per display channel the
// display gain, normalisation, direct-path removal, DC and median filters,
// bottom tracking, TVG, heave shift, reflection coefficient and distance
// run. Runs on the data hub's thread; per-channel lines are kept and
// resized only when the sample count changes.

#include "core/MessageObserver.h"
#include "core/SonarDataHeader.h"
#include "subbottom/DisplayProcessingParameters.h"
#include "subbottom/DisplayRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace subbottom {

class DisplayParameterStore;

class SubBottomDisplayProcessor : public nerivade::MessageObserver {
public:
    static constexpr int MaxSamples = 500000;
    static constexpr int HeaveRing = 500;

    explicit SubBottomDisplayProcessor(DisplayParameterStore& store);
    ~SubBottomDisplayProcessor() override;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    // One ping for display channel i; own = the channel's own data (else
    // its pair). Public for the benchmark and the tests.
    void ProcessPing(int i, const nerivade::SonarDataHeader& header, std::span<const std::uint8_t> samples, bool own);

private:
    struct Channel;
    void Track(Channel& c, int part, int s0);
    void TvgLine(Channel& c, int s0, std::uint8_t* out);
    int HeaveShift(Channel& c, const nerivade::SonarDataHeader& header, int part);
    void Complete(Channel& c);

    DisplayParameterStore& store_;
    std::array<std::unique_ptr<Channel>, 8> channels_;
};

} // namespace subbottom
