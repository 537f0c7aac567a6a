/*
 * Runs the kilometre-post and event mark inputs and serves as the host object handed to KPInput.
 * Start copies the serial fields of the general settings into ports_, registers this object with
 * KPInput and gives the same fields to a new EventMarkInput. Its last step leaves a worker
 * waiting, whose one task is to call Stop once the running counter ends the wait. Later changes of
 * the kilometre-post port are written to ports_ first and then followed by a reopen request.
 */
#include "subbottom/SensorInputs.h"

#include "core/NetworkSettings.h"
#include "core/app/ApplicationModules.h"
#include "recording/EventMarkInput.h"
#include "recording/KPInput.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/GeneralSettings.h"

#include <chrono>
#include <thread>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr std::uint8_t ProtocolVersion = 11;
constexpr int NoPort = -1;

} // namespace

SensorInputs& SensorInputs::Instance()
{
    static SensorInputs inputs;
    return inputs;
}

SensorInputs::SensorInputs()
{
    // Made first, so it outlives this object.
    KPInput::Instance();
    ports_.KPPort = NoPort;
    ports_.KPParser = 0;
}

SensorInputs::~SensorInputs() { Stop(); }

NetworkSettings SensorInputs::LinkTable() const { return {}; }

void SensorInputs::Start(ConfigurationFileManager& manager, MessageProcessor& dataHub)
{
    const GeneralSettingsFields s = subbottom::GeneralSettings::Instance().Get();
    // The hub and ports are filled in before kp.Start, since the input can ask its host for them
    // from then on.
    hub_ = &dataHub;
    ports_.KPPort = s.serialKPPortEnabled ? s.serialKPPort : NoPort;
    ports_.KPBaud = s.serialKPBaud;
    ports_.KPParser = 0;
    ports_.MarkPort = s.MarkPort;
    KPInput& kp = KPInput::Instance();
    kp.SetHost(this);
    kp.SetProtocolVersion(ProtocolVersion);
    kp.Start();
    {
        std::lock_guard hold(lock_);
        mark_ = std::make_unique<EventMarkInput>(ports_);
    }
    manager.StartThread([this](const std::atomic<int>& running) {
        // Only the workers' stop is waited for.
        while (ApplicationModules::PauseWhileRunning(running, 3'600'000)) {
        }
        Stop();
    });
}

void SensorInputs::Stop()
{
    KPInput& kp = KPInput::Instance();
    kp.Stop();
    kp.SetHost(nullptr);
    // Moved out under the lock but stopped after it, so that TakePulse is not held up meanwhile. A
    // second Stop, such as the destructor's after the worker's, finds mark_ empty.
    std::unique_ptr<EventMarkInput> mark;
    {
        std::lock_guard hold(lock_);
        mark.swap(mark_);
    }
    if (mark)
        mark->Stop();
    hub_ = nullptr;
}

bool SensorInputs::TakePulse()
{
    std::lock_guard hold(lock_);
    return mark_ && mark_->TakePulse();
}

void SensorInputs::ReopenKp(int port, int baud)
{
    // A negative baud takes the configured speed.
    ports_.KPBaud = baud >= 0 ? baud : subbottom::GeneralSettings::Instance().Get().serialKPBaud;
    ports_.KPPort = port;
    KPInput::Instance().RequestReopen();
}

void SensorInputs::StopKp()
{
    ports_.KPPort = NoPort;
    KPInput::Instance().RequestReopen();
}

void KpInputRequestReopen(int port, int baud) { SensorInputs::Instance().ReopenKp(port, baud); }

void KpInputStop() { SensorInputs::Instance().StopKp(); }

} // namespace subbottom
