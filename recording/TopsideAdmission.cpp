/*
 * Keeps a locked list of clients, each with an identifier, a kind and a key, and checks answers to
 * challenges against it. Load replaces the whole list from the settings and SetClient changes one
 * entry; Check finds the identifier and recomputes Answer with the stored key. The challenge is
 * not remembered here, so the caller has to hold it between NewChallenge and Check.
 */
#include "recording/TopsideAdmission.h"

#include "core/SettingsSection.h"
#include "platform/clock/Clock.h"

#include <random>
#include <string>

namespace nerivade {

namespace {

// Each step can be undone modulo 2^64, so different inputs give different results. A client must
// use the same constants and shifts, or its answers no longer match.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

void TopsideAdmission::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, SectionName);
    std::vector<Client> loaded;
    for (int kind = 1; kind <= Kinds; ++kind) {
        const std::string n = std::to_string(kind);
        const std::uint32_t id = SettingsReadHex(s, "ClientId" + n, 0);
        const std::string key = SettingsReadString(s, "ClientKey" + n, "");
        if (id != 0 && !key.empty())
            loaded.push_back({id, kind, key});
    }
    // The settings are read before the lock is taken, so Check waits only for the list to be
    // replaced.
    std::lock_guard<std::mutex> lock(lock_);
    clients_ = std::move(loaded);
}

void TopsideAdmission::SetClient(std::uint32_t identifier, int kind, const std::string& key)
{
    if (kind < 1 || kind > Kinds || key.empty())
        return;
    std::lock_guard<std::mutex> lock(lock_);
    for (Client& c : clients_)
        if (c.identifier == identifier) {
            c = {identifier, kind, key};
            return;
        }
    clients_.push_back({identifier, kind, key});
}

void TopsideAdmission::Clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    clients_.clear();
}

std::uint32_t TopsideAdmission::NewChallenge()
{
    std::random_device random;
    const std::uint64_t x = (static_cast<std::uint64_t>(random()) << 32) ^ platform::clock::TickCount64();
    return static_cast<std::uint32_t>(Mix(x));
}

std::uint32_t TopsideAdmission::Answer(std::uint32_t challenge, std::uint32_t identifier, const std::string& key)
{
    // FNV-1a of the key, then the challenge and identifier mixed in.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : key)
        h = (h ^ c) * 0x100000001B3ull;
    const std::uint64_t x = Mix(h ^ ((static_cast<std::uint64_t>(challenge) << 32) | identifier));
    return static_cast<std::uint32_t>(Mix(x ^ h) >> 16);
}

int TopsideAdmission::Check(std::uint32_t challenge, std::uint32_t identifier, std::uint32_t answer) const
{
    std::lock_guard<std::mutex> lock(lock_);
    // The first entry with the identifier decides. Load keeps duplicates, so a second kind with
    // the same identifier is not reached.
    for (const Client& c : clients_)
        if (c.identifier == identifier)
            return Answer(challenge, identifier, c.key) == answer ? c.kind : 0;
    return 0;
}

} // namespace nerivade
