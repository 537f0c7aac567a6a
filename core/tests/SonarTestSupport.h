/*
 * Lets the sonar code run against a recorded link instead of a device. A SonarRig makes its own
 * settings file the application profile and connects a SonarIF to its host and link. What the
 * controller sends ends up in the link as Command values, which tests can compare with ones built
 * by Set, SetWords and Query; replies go the other way, from Reply through Feed. The profile
 * setting is shared, so rigs alive together must end in reverse order, each one restoring the file
 * it found.
 */
#pragma once
// A command link that records what the sonar controller sends and posts, a
// host with a settable system type, replies built as the sonar sends them,
// and a settings file of its own for the sonar settings tests.

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/SettingsSection.h"
#include "core/SonarCommandLink.h"
#include "core/SonarControlHost.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace nerivade::test {

struct Command {
    int type = 0;
    int commandType = 0;
    int subsystem = 0;
    int channel = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const Command&) const = default;
};

// Lets a failed comparison show commands in readable form. Up to four whole 32-bit words are
// printed: 20 bytes show four words and the ellipsis, 6 bytes show one word. Every command type
// but 1 is printed as set.
inline std::ostream& operator<<(std::ostream& out, const Command& c)
{
    out << (c.commandType == 1 ? "query " : "set ") << c.type << " sub " << c.subsystem << " ch " << c.channel
        << " {";
    for (std::size_t i = 0; i + 4 <= c.payload.size() && i < 16; i += 4)
        out << (i ? "," : "") << LeReadI32(c.payload, i);
    return out << (c.payload.size() > 16 ? ",…}" : "}") << " (" << c.payload.size() << " bytes)";
}

// set T {v}: a 32-bit value.
inline Command Set(int type, int subsystem, int channel, std::int32_t value)
{
    std::vector<std::uint8_t> payload(4);
    LeWriteI32(payload, 0, value);
    return {type, 0, subsystem, channel, payload};
}
inline Command SetWords(int type, int subsystem, int channel, std::vector<std::int32_t> words)
{
    std::vector<std::uint8_t> payload(4 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        LeWriteI32(payload, 4 * i, words[i]);
    return {type, 0, subsystem, channel, payload};
}
inline Command Query(int type, int subsystem, int channel = 0) { return {type, 1, subsystem, channel, {}}; }

struct RecordingLink : SonarCommandLink {
    // mutable, so that the const GetConnectionCounter can take it.
    mutable std::mutex lock;
    int counter = 0;
    std::vector<Command> sent;
    std::vector<std::vector<std::uint8_t>> posted; // whole messages
    std::vector<int> postedSources;

    int GetConnectionCounter() const override
    {
        std::lock_guard<std::mutex> hold(lock);
        return counter;
    }
    void SetCounter(int c)
    {
        std::lock_guard<std::mutex> hold(lock);
        counter = c;
    }
    int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                    int subsystem) override
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // The payload is copied, so the record does not depend on the caller's buffer after the
        // call. A length of 0 stores an empty payload.
        sent.push_back({messageType, commandType, subsystem, channel,
                        std::vector<std::uint8_t>(bytes, bytes + length)});
        return 0;
    }
    // Takes over the message: its bytes are copied, then it is freed, so the caller must not touch
    // it afterwards. posted and postedSources grow together and share an index.
    int PostToDataHub(SonarMessage* message, int source) override
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto bytes = SonarMessageBytes(static_cast<const SonarMessage*>(message));
        posted.emplace_back(bytes.begin(), bytes.end());
        postedSources.push_back(source);
        SonarMessageFree(message);
        return 0;
    }
    std::vector<Command> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return std::exchange(sent, {});
    }
};

struct TestHost : SonarControlHost {
    int systemType = 0;
    float soundSpeed = 1500.0f;
    int refreshes = 0;
    int systemCheckClears = 0;
    int fishClears = 0;
    int singlePulse = -1;
    bool acceptArrays = false;

    int SystemType() const override { return systemType; }
    float WaterSoundSpeed() const override { return soundSpeed; }
    void RefreshExpectedConfiguration() override { ++refreshes; }
    void ClearSystemChecked() override { ++systemCheckClears; }
    void ClearFishOutOfWaterAcknowledgement() override { ++fishClears; }
    void SetSinglePulse(int on) override { singlePulse = on; }
    bool AcceptArrayInformation(std::span<const std::uint8_t>) override { return acceptArrays; }
    bool AcceptArrayCalibration(std::span<const std::uint8_t>) override { return acceptArrays; }
};

// A reply as the command link delivers it. `announced` overrides the
// header's payload count (to announce more than the block carries).
inline SonarMessage* Reply(int type, int subsystem, std::vector<std::uint8_t> payload, int channel = 0,
                           int commandType = 2, long announced = -1)
{
    SonarMessage* m = SonarMessageCreate(
        SonarMessageHeader::Make(static_cast<std::uint16_t>(type), static_cast<std::uint8_t>(commandType),
                                 static_cast<std::uint8_t>(subsystem), static_cast<std::uint8_t>(channel),
                                 static_cast<std::uint32_t>(payload.size())),
        payload);
    // Changes the header after the block is built, so the block keeps its real size: 4 bytes with
    // announced 1000 give a 20-byte block whose header says 1000. Zero is a valid override; only a
    // negative value leaves the count alone.
    if (announced >= 0) {
        SonarMessageHeader h = SonarMessageGetHeader(m);
        h.payloadBytes = static_cast<std::uint32_t>(announced);
        SonarMessageSetHeader(m, h);
    }
    return m;
}

inline std::vector<std::uint8_t> Words(std::vector<std::int32_t> words, std::size_t size = 0)
{
    // size pads with zeros but never cuts: two words with size 40 give 40 bytes, with size 4 still
    // 8.
    std::vector<std::uint8_t> out(std::max(size, 4 * words.size()));
    for (std::size_t i = 0; i < words.size(); ++i)
        LeWriteI32(out, 4 * i, words[i]);
    return out;
}

// A settings file of the test's own as the application profile, and a
// facade wired to a recording link and a test host.
class SonarRig {
public:
    explicit SonarRig(int systemType, const std::string& settingsText = "")
    {
        previousProfile_ = SettingsGetProfileFile();
        file_ = folder_ / "sonar.ini";
        platform::profile::testing::WriteText(file_, settingsText);
        SettingsSetProfileFile(file_);
        host.systemType = systemType;
        sonar.SetHost(&host);
        sonar.SetLink(&link);
        MessageDiagnosticSetEcho(false);
    }
    ~SonarRig()
    {
        sonar.SetLink(nullptr);
        // Runs before the members are destroyed, so the profile points away from the rig's file
        // while its folder still exists.
        SettingsSetProfileFile(previousProfile_);
        MessageDiagnosticSetEcho(true);
    }

    // Feeds a reply from the command link and frees it.
    void Feed(SonarMessage* reply, int source = 1)
    {
        // The message is freed right after this call, so the controller must copy what it wants to
        // keep.
        sonar.Controller().OnMessage(reply, source, 0);
        SonarMessageFree(reply);
    }
    // Loads, connects and sends the first full dump; then forgets it.
    void LoadAndConnect()
    {
        // Settings come first, so that the dump sent on the counter's change from 0 to 1 carries
        // them. Take then discards the dump, and later checks see only new commands.
        sonar.LoadSettings();
        link.SetCounter(1);
        sonar.Update();
        link.Take();
    }
    template <typename Edit>
    void Change(int slot, Edit edit)
    {
        // The edit works on a copy, so it takes effect only through SetSettings, and Update then
        // sends what follows from it.
        SubsystemSettings s = sonar.GetSettings(slot);
        edit(s);
        sonar.SetSettings(s, slot);
        sonar.Update();
    }
    std::string Text() const { return platform::profile::testing::ReadText(file_); }
    const std::string& File() const { return file_; }

    // host and link are declared before sonar, which is given pointers to both, so they outlive
    // it.
    TestHost host;
    RecordingLink link;
    SonarIF sonar;

private:
    platform::profile::testing::TempFolder folder_;
    std::string file_;
    std::string previousProfile_;
};

} // namespace nerivade::test
