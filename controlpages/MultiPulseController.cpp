/*
 * Sends multi-pulse calibration commands to one selected subsystem over the command link and keeps
 * the last status block received. Replies come from the message hub to OnMessage, which overwrites
 * that block under lock_. SendStatusBlock takes a copy, puts the held offset and region times and
 * the flags into it and sends it, so the remaining fields go back as last reported. Start and Stop
 * swap one shared instance under a global lock. CalibrationSendPacer sits on top and limits how
 * often changed times go out.
 */
#include "controlpages/MultiPulseController.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarCommandLink.h"
#include "core/SonarMessageHeader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace nerivade {

namespace {

std::mutex holderLock;
std::unique_ptr<MultiPulseController> holder;

constexpr int kSequenceSource = MessageSourceTopsideCommand;

// trunc of a tenths product, kept inside the signed 16-bit field. The times
// come converted from whole metres in float, so a product meant to be whole
// can land a hair below it (26.67 ms + 13.33 ms gives 399.99999 tenths); a
// thousandth of a tenth is forgiven before cutting.
std::int16_t TenthsField(double tenths)
{
    const double t = std::trunc(tenths + (tenths >= 0.0 ? 1e-3 : -1e-3));
    // Clamped before the cast, because converting an out-of-range double to a 16-bit integer is
    // undefined: 4000 ms is 40000 tenths and becomes 32767.
    return static_cast<std::int16_t>(std::clamp(t, -32768.0, 32767.0));
}

void WriteI16(std::array<std::uint8_t, MultiPulseStatusBlock::Size>& b, int offset, std::int16_t v)
{
    // Low byte first whatever the host order: -2 is 0xFFFE and is stored as FE FF.
    const auto u = static_cast<std::uint16_t>(v);
    b[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(u & 0xFF);
    b[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(u >> 8);
}

} // namespace

MultiPulseController::MultiPulseController(SonarCommandLink& link, MessageProcessor* hub, int systemType, Pause pause)
    : link_(link), hub_(hub), systemType_(systemType), pause_(std::move(pause))
{
    if (!pause_)
        pause_ = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (hub_)
        hub_->AddObserver(this);
}

MultiPulseController::~MultiPulseController()
{
    if (hub_)
        hub_->RemoveObserver(this);
}

void MultiPulseController::Start(SonarCommandLink& link, MessageProcessor* hub, int systemType, Pause pause)
{
    auto made = std::make_unique<MultiPulseController>(link, hub, systemType, std::move(pause));
    // Declared before the guard so that it is destroyed after the lock is released: the replaced
    // controller's destructor, which calls into the hub, then runs without holderLock.
    std::unique_ptr<MultiPulseController> old;
    std::lock_guard<std::mutex> guard(holderLock);
    old = std::move(holder);
    holder = std::move(made);
}

void MultiPulseController::Stop()
{
    std::unique_ptr<MultiPulseController> old;
    {
        std::lock_guard<std::mutex> guard(holderLock);
        old = std::move(holder);
    }
}

MultiPulseController* MultiPulseController::Instance()
{
    std::lock_guard<std::mutex> guard(holderLock);
    return holder.get();
}

int MultiPulseController::ModeSelectValue(int systemType)
{
    switch (systemType) {
    case 1: case 10: case 26: case 27: case 34: case 47:
        return 3;
    default:
        return 1;
    }
}

int MultiPulseController::Send(const void* payload, int length, int messageType, int commandType)
{
    const int result = link_.SendCommand(payload, length, messageType, 0, commandType, subsystem_);
    if (result != 0) {
        ++sendFailures_;
        MessageDiagnostic("multi-pulse calibration: message %d to subsystem %d not sent\n", messageType, subsystem_);
    }
    return result;
}

int MultiPulseController::SendValue(int messageType, int value)
{
    std::uint8_t payload[4];
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(u >> (8 * i));
    return Send(payload, 4, messageType, CommandTypeSet);
}

void MultiPulseController::RequestStatus() { (void)Send(nullptr, 0, StatusMessage, CommandTypeQuery); }

void MultiPulseController::RequestStatusAndMode()
{
    RequestStatus();
    // The wait holds up the calling thread, and the mode select follows even when the status
    // request was not sent.
    pause_(ModeSelectDelayMs);
    (void)SendModeSelect(ModeSelectValue(systemType_));
}

void MultiPulseController::SetSubsystem(int number)
{
    // A number outside 0 to 249 is ignored and the earlier subsystem stays selected.
    if (number >= 0 && number <= 249)
        subsystem_ = number;
}

void MultiPulseController::SelectSubsystem(int number)
{
    SetSubsystem(number);
    RequestStatusAndMode();
}

int MultiPulseController::SetSeafloorOffsetTime(float twoWayMs)
{
    // A negative time is not stored, but the block is still sent with the offset held before. An
    // accepted offset also goes into lastStatus_, so LastStatus shows it before any reply comes.
    if (twoWayMs >= 0.0f) {
        offsetTime_ = twoWayMs;
        std::lock_guard<std::mutex> guard(lock_);
        WriteI16(lastStatus_.bytes, MultiPulseStatusBlock::SeafloorOffsetTenthsOffset,
                 TenthsField(static_cast<double>(twoWayMs) * 10.0));
    }
    return SendStatusBlock();
}

int MultiPulseController::SetRegionTime(float twoWayMs)
{
    if (twoWayMs >= 1.0f)
        regionTime_ = twoWayMs;
    return SendStatusBlock();
}

int MultiPulseController::SendStatusBlock()
{
    MultiPulseStatusBlock block;
    {
        // Works on a copy, so the lock is not held during the send and lastStatus_ keeps its own
        // values.
        std::lock_guard<std::mutex> guard(lock_);
        block = lastStatus_;
    }
    const double offset = offsetTime_;
    const double region = regionTime_;
    if (offset >= 0.0) {
        WriteI16(block.bytes, MultiPulseStatusBlock::SeafloorOffsetTenthsOffset, TenthsField(offset * 10.0));
        // The region end includes the offset: an offset of 10 ms and a region of 30 ms give 100
        // and 400 tenths.
        if (region >= 1.0)
            WriteI16(block.bytes, MultiPulseStatusBlock::RegionEndTenthsOffset,
                     TenthsField(region * 10.0 + offset * 10.0));
    } else if (region >= 1.0) {
        WriteI16(block.bytes, MultiPulseStatusBlock::RegionEndTenthsOffset, TenthsField(region * 10.0));
    } else {
        // With neither time usable nothing is sent, and the result is the same 0 as for a
        // successful send.
        return 0;
    }
    WriteI16(block.bytes, MultiPulseStatusBlock::StatusFlagsOffset,
             static_cast<std::int16_t>(MultiPulseStatusBlock::OffsetsFilled));
    return Send(block.bytes.data(), MultiPulseStatusBlock::Size, StatusMessage, CommandTypeSet);
}

int MultiPulseController::SendModeSelect(int value) { return SendValue(ModeSelectMessage, value); }
int MultiPulseController::SendAcceptCalibration() { return Send(nullptr, 0, AcceptMessage, CommandTypeSet); }
int MultiPulseController::SendCalibrationSource(int value) { return SendValue(SourceMessage, value); }
int MultiPulseController::SendPowerCalibration(int value) { return SendValue(PowerCalibrationMessage, value); }
int MultiPulseController::SendPowerReset(int value) { return SendValue(PowerResetMessage, value); }
int MultiPulseController::SendCalibrationMode(int value) { return SendValue(CalibrationModeMessage, value); }

void MultiPulseController::OnMessage(SonarMessage* message, int source, int)
{
    if (!message || source != MessageSourceCommandLink)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.commandType != CommandTypeReply)
        return;
    ++replyCount_;
    if (h.messageType != StatusMessage)
        return;
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    // A short payload is counted and dropped, so the stored block is never partly overwritten; of
    // a longer one only the first Size bytes are taken.
    if (payload.size() < static_cast<std::size_t>(MultiPulseStatusBlock::Size)) {
        ++shortReplies_;
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    std::memcpy(lastStatus_.bytes.data(), payload.data(), MultiPulseStatusBlock::Size);
}

MultiPulseStatusBlock MultiPulseController::LastStatus() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lastStatus_;
}

void CalibrationSendPacer::NoteOffsetSent(float offset) { sentOffset_ = offset; }
void CalibrationSendPacer::NoteRegionSent(float region) { sentRegion_ = region; }

bool CalibrationSendPacer::Service(MultiPulseController& controller, float offset, float region, std::uint64_t nowMs)
{
    const bool differs = sentOffset_ != offset || sentRegion_ != region;
    // A change inside the interval is not lost: the noted values still differ, so a later call
    // sends whatever is current then.
    if (!differs || nowMs - lastMs_ <= IntervalMs)
        return false;
    // Stamped before sending, so a refused send also waits out the interval before it is repeated.
    lastMs_ = nowMs;
    // The controller gets limited values while the raw ones are noted: an offset of -2 goes out as
    // 0 but is remembered as -2, so the same input does not count as changed again.
    const float o = std::max(offset, 0.0f);
    const float r = region <= 0.0f ? 1.0f : region;
    const int a = controller.SetSeafloorOffsetTime(o);
    const int b = controller.SetRegionTime(r);
    // A refused send stays due: the next paced send repeats it.
    if (a == 0)
        NoteOffsetSent(offset);
    if (b == 0)
        NoteRegionSent(region);
    return a == 0 && b == 0;
}

} // namespace nerivade
