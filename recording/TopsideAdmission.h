#pragma once
// The admission of a client on the guarded topside command link of the
// bathymetric installations: a challenge the program makes at run time, and
// the answer the client computes from it with a key that only the programs
// meant to be admitted share with this installation.
//
// Each known client identifier selects a client kind (1 … 8) and a key.
// Keys are settings of the installation (section "TopsideAdmission", keys
// "ClientId<kind>" and "ClientKey<kind>"), never built into the program: a
// kind without a key cannot be admitted.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nerivade {

class TopsideAdmission {
public:
    static constexpr const char* SectionName = "TopsideAdmission";
    static constexpr int Kinds = 8;

    // Reads the clients of the application profile.
    void Load();
    // Adds or replaces the client of an identifier (kind 1 … 8, a non-empty key).
    void SetClient(std::uint32_t identifier, int kind, const std::string& key);
    void Clear();

    // A fresh challenge from the tick count and a random number.
    static std::uint32_t NewChallenge();
    // The answer a client with this key gives to the challenge.
    static std::uint32_t Answer(std::uint32_t challenge, std::uint32_t identifier, const std::string& key);
    // The client kind when the answer to the challenge is right, else 0.
    int Check(std::uint32_t challenge, std::uint32_t identifier, std::uint32_t answer) const;

private:
    struct Client {
        std::uint32_t identifier;
        int kind;
        std::string key;
    };
    mutable std::mutex lock_;
    std::vector<Client> clients_;
};

} // namespace nerivade
