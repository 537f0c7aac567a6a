/*
 * Keeps one client's subscriptions as a two-level tree of subsystems and channels, built on first
 * use. Set does the writing under a lock, while GetState follows the atomic pointers without one.
 * Entries stay in place until destruction, so a reader's pointer remains valid.
 */
#include "recording/TopsideState.h"

namespace nerivade {

Subsystem::~Subsystem()
{
    for (auto& c : channels)
        delete c.load();
}

TopsideState::~TopsideState()
{
    for (auto& s : subsystems_)
        delete s.load();
}

void TopsideState::Set(int subsystem, int channel, int value)
{
    if (subsystem < 0 || subsystem >= Subsystems)
        return;
    std::lock_guard<std::mutex> lock(createLock_);
    Subsystem* s = subsystems_[subsystem].load(std::memory_order_acquire);
    if (!s) {
        s = new Subsystem;
        // The release store publishes a fully constructed entry to the acquire load in GetState.
        subsystems_[subsystem].store(s, std::memory_order_release);
    }
    if (channel < 0 || channel >= Channels)
        return;
    ReceiveChannel* c = s->channels[channel].load(std::memory_order_acquire);
    if (!c) {
        c = new ReceiveChannel;
        s->channels[channel].store(c, std::memory_order_release);
    }
    c->state.store(value, std::memory_order_release);
    // The flat copy lets DropSubscriptions find active channels without walking the tree.
    table_[subsystem][channel].store(static_cast<std::uint8_t>(value), std::memory_order_release);
}

void TopsideState::Subscribe(int subsystem, int channel) { Set(subsystem, channel, 1); }

void TopsideState::Unsubscribe(int subsystem, int channel) { Set(subsystem, channel, 0); }

int TopsideState::GetState(int subsystem, int channel) const
{
    if (subsystem < 0 || subsystem >= Subsystems || channel < 0 || channel >= Channels)
        return 0;
    const Subsystem* s = subsystems_[subsystem].load(std::memory_order_acquire);
    if (!s)
        return 0;
    // A null entry means the channel was never set, which counts as not subscribed.
    const ReceiveChannel* c = s->channels[channel].load(std::memory_order_acquire);
    return c ? c->state.load(std::memory_order_acquire) : 0;
}

void TopsideState::SubscribeDefaults()
{
    for (int subsystem : {0, 100, 101})
        for (int channel = 0; channel < Channels; ++channel)
            Subscribe(subsystem, channel);
}

void TopsideState::DropSubscriptions()
{
    // Only channels marked 1 are passed on, since Unsubscribe would otherwise allocate entries for
    // untouched ones.
    for (int subsystem = 0; subsystem < Subsystems; ++subsystem)
        for (int channel = 0; channel < Channels; ++channel)
            if (table_[subsystem][channel].load(std::memory_order_acquire) == 1)
                Unsubscribe(subsystem, channel);
}

} // namespace nerivade
