#include "core/Alerter.h"

#include "platform/process/Beep.h"

#include <memory>

namespace nerivade {
namespace {

struct Holder {
    std::mutex lock;
    std::unique_ptr<Alerter> alerter;
    std::atomic<bool> alarm{false};
};

Holder& TheHolder()
{
    static Holder* holder = new Holder(); // outlives every static that might alarm
    return *holder;
}

} // namespace

Alerter::Alerter() : thread_([this] { Run(); }) {}

Alerter::~Alerter()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Alerter::SetAlarm(bool on)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        alarm_ = on;
    }
    wake_.notify_all();
}

void Alerter::Run()
{
    while (!stop_.load()) {
        if (alarm_.load()) {
            platform::process::Beep(LowToneHz, ToneMs);
            platform::process::Beep(HighToneHz, ToneMs);
            continue;
        }
        // A quiet alerter has nothing to do until the alarm goes on or it is
        // stopped, and both wake it: it sleeps until then instead of looking
        // at the alarm every half second.
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return stop_.load() || alarm_.load(); });
    }
}

void Alerter::Create()
{
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> hold(h.lock);
    h.alerter.reset();
    h.alarm = false;
    h.alerter = std::make_unique<Alerter>();
}

void Alerter::Delete()
{
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> hold(h.lock);
    h.alerter.reset();
}

void Alerter::SetCurrentAlarm(bool on)
{
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> hold(h.lock);
    h.alarm = on;
    if (h.alerter)
        h.alerter->SetAlarm(on);
}

bool Alerter::CurrentAlarm() { return TheHolder().alarm.load(); }

} // namespace nerivade
