/*
 * Receives messages from the data hub and passes them to the bathymetry processor, the system
 * configuration or the per-display channel processors. A sonar data line has its header read, is
 * matched to a live subsystem to get a display channel key, and is then handed to each display
 * whose parameters name that key. One parameter store is shared by this class and the processors
 * it creates, so settings looked up there apply to the lines that follow. Messages from sources
 * other than the data link, playback and the bathy link are ignored.
 */
#include "display/VantuDisplaysDataProcessor.h"

#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayDiagnostics.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/VantuBathyProcessor.h"
#include "display/VantuDisplayChannelProcessor.h"

namespace nerivade {

namespace {
constexpr int kSourcePlayback = 5;
constexpr int kSourceBathyLink = 7;
constexpr int kMaxChannelKey = 5;
} // namespace

VantuDisplaysDataProcessor::VantuDisplaysDataProcessor(DisplayParameterStore& store, MessageProcessor* dataHub)
    : store_(store), dataHub_(dataHub) {
    for (auto& c : channels_) {
        c = std::make_unique<VantuDisplayChannelProcessor>(store);
    }
    bathy_ = std::make_unique<VantuBathyProcessor>(store);
    if (dataHub_ != nullptr) {
        // Registration comes last, so the channel and bathymetry processors already exist when the
        // first message arrives.
        dataHub_->AddObserver(this);
    }
}

VantuDisplaysDataProcessor::~VantuDisplaysDataProcessor() {
    if (dataHub_ != nullptr) {
        // Unregisters before the members are destroyed; otherwise the hub would keep a pointer to
        // a dead observer.
        dataHub_->RemoveObserver(this);
    }
}

void VantuDisplaysDataProcessor::OnMessage(SonarMessage* message, int source, int /*value*/) {
    if (message == nullptr ||
        (source != MessageSourceDataLink && source != kSourcePlayback && source != kSourceBathyLink)) {
        return;
    }
    DisplayHost* host = store_.Services().host;
    switch (SonarMessageType(message)) {
    case 3001:
        bathy_->SetAngleOffset(message);
        break;
    case 3002:
        bathy_->SetSoundSpeed(message);
        break;
    case 3000:
        if (source == kSourcePlayback && host != nullptr && host->BathyProcessingOn()) {
            break;  // the results are computed again from the data
        }
        bathy_->OnResult(message, source);
        break;
    case MessageTypeSystemConfiguration:
        store_.Configuration().Accept(message);
        // The check runs once per run, on the first valid live report.
        if (source != kSourcePlayback && host != nullptr && !host->Verified() &&
            SystemConfiguration::ValidPayload(SonarMessagePayload(message).data(), SonarMessagePayload(message).size())) {
            store_.Configuration().VerifySystemType(message);
            host->SetVerified();
        }
        break;
    case MessageTypeSonarData:
        OnSonarData(message, source);
        break;
    default:
        break;
    }
}

void VantuDisplaysDataProcessor::OnSonarData(const SonarMessage* message, int source) {
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    SonarDataHeader header;
    // The size test also protects the subtraction further down, which is unsigned and would wrap
    // for a short payload. A payload of exactly the header size passes and yields a line with zero
    // sample bytes.
    if (payload.size() < SonarDataHeader::Size || !header.Read(payload)) {
        DisplayDiagnostics::Report("sonar data message of %zu payload bytes has no data header, skipped",
                                   payload.size());
        return;
    }
    const SonarMessageHeader mh = SonarMessageGetHeader(message);
    DisplayHost* host = store_.Services().host;
    bool matched = false;
    int key = 0;
    for (int i = 0; i < 3 && host != nullptr; ++i) {
        LiveSubsystem s;
        if (host->GetLiveSubsystem(i, s) && s.present && mh.subsystem == s.SubSystem) {
            // For example, channel 1 of a subsystem whose ChannelOffset is 2 gets key 3.
            key = mh.channel + s.ChannelOffset;  // the last match wins
            matched = true;
        }
    }
    // A null host skips the loop and leaves matched false, so the code after this return can use
    // host without testing it.
    if (!matched) {
        return;
    }
    if (key < 0 || key > kMaxChannelKey) {
        DisplayDiagnostics::Report("ping %u: display channel key %d out of range, skipped", header.PingNumber, key);
        return;
    }
    // The key goes into our copy of the header; the hub's block stays as it came.
    header.ChannelNumber = key;
    const std::uint8_t* samples = payload.data() + SonarDataHeader::Size;
    const int sampleBytes = static_cast<int>(payload.size() - SonarDataHeader::Size);

    GeneralSettings& general = store_.General();
    if (host->SystemType() == 10) {
        if (general.PulseCountOverride != 0) {
            // Changes the local header, so the displays served by the loop at the end also see the
            // overriding count.
            header.NumOfPulses = static_cast<std::uint16_t>(general.OverridePulseCount);
        }
        const int pulses = header.NumOfPulses;
        const DisplayProcessingParameters& c2 = store_.GetChannelParameters(2);
        // The lower bound is tested first, so a pulse count of 0 never reaches the modulo. With 4
        // pulses and DYLDisplayTop 2, pings 2, 6 and 10 qualify.
        if (pulses >= 1 && pulses <= 9 && static_cast<int>(header.PingNumber % static_cast<unsigned>(pulses)) ==
                                              general.DYLDisplayTop &&
            (key == c2.Channel || key == c2.Channel2)) {
            // A second copy keeps the raised key out of header: a line with key 2 goes to
            // processor 3 as channel 4, while the loop below still matches it as 2.
            SonarDataHeader top = header;
            top.ChannelNumber = key + 2;
            channels_[3]->HandleLine(3, top, samples, sampleBytes, source);
        }
    }
    const int displays = store_.GetDisplayCount();
    for (int i = 0; i < displays; ++i) {
        const DisplayProcessingParameters& p = store_.GetChannelParameters(i);
        // Several displays may show the same key, so the loop doesn't stop at a match; a display
        // naming the key in both fields still gets the line once.
        if (key == p.Channel || key == p.Channel2) {
            channels_[static_cast<std::size_t>(i)]->HandleLine(i, header, samples, sampleBytes, source);
        }
    }
}

} // namespace nerivade
