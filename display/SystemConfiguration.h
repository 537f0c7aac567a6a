#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nerivade {

struct SonarMessage;
struct DisplayServices;
class GeneralSettings;

// The sonar's make-up as reported in type-182 messages: the last live report,
// the last one from a played-back file, and a default configuration built for
// the installed system type. Once per run the first live report is checked
// against the installed system type.
class SystemConfiguration {
public:
    static constexpr std::size_t kHeadBytes = 64;
    static constexpr std::size_t kEntryBytes = 792;
    static constexpr std::size_t kTrailingBlockBytes = 64;

    SystemConfiguration();

    void SetServices(const DisplayServices* services) { services_ = services; }
    void SetGeneralSettings(GeneralSettings* general) { general_ = general; }
    // Where the installed system type is kept ("systemType.ncf" in the
    // current folder).
    void SetSystemTypeFile(std::string path) { systemTypeFile_ = std::move(path); }

    void BuildExpected();
    void Accept(const SonarMessage* message);
    bool SetLive(const SonarMessage* message);
    bool SetPlayback(const SonarMessage* message);
    void ClearLive();
    void ClearPlayback();
    // Copies the payload of the configuration in force; false when none.
    bool GetCurrent(std::vector<std::uint8_t>& payload) const;
    // System identifier and the word at payload offset 20 of the configuration
    // in force; false when none.
    bool CurrentIdentity(std::uint32_t& systemId, std::uint32_t& word20) const;
    // Copies the entry of the subsystem that shows this display-channel key;
    // false when there is none.
    bool FindSubsystemEntry(int channelKey, std::vector<std::uint8_t>& entry) const;
    void RefreshExpected();
    void VerifySystemType(const SonarMessage* message);
    void MarkChanged();

    std::int32_t GetChangeCount() const;
    std::int32_t GetReceiveCount() const;
    // The whole default record (16-byte header and payload), empty when none.
    std::vector<std::uint8_t> DefaultRecord() const;
    // The whole record a recording starts with: while playing back, the copy
    // read from the played file, else the empty record; otherwise the copy
    // received from the sonar, else the default record. Empty when none.
    std::vector<std::uint8_t> StartRecord(bool playback) const;

    // A payload is valid when it holds its head, entries and trailing blocks.
    static bool ValidPayload(const std::uint8_t* payload, std::size_t bytes);

    // The operator's choices for a reported identifier and installed type:
    // action 0 (accepted) or 1..8, and the proposed type of actions 1 and 8.
    struct Decision {
        int action = 0;
        int proposed = 0;
    };
    static Decision Decide(std::uint32_t reportedId, int installedType);

private:
    int SystemType() const;
    bool Keep(const SonarMessage* message, std::vector<std::uint8_t>& slot);
    const std::vector<std::uint8_t>* CurrentLocked() const;
    bool RewriteSystemTypeFile(int proposed) const;
    void Report(const std::string& text, const std::string& title) const;

    const DisplayServices* services_ = nullptr;
    GeneralSettings* general_ = nullptr;
    std::string systemTypeFile_ = "systemType.ncf";
    mutable std::mutex lock_;
    std::vector<std::uint8_t> hubCopy_;       // whole messages; empty when none
    std::vector<std::uint8_t> fileCopy_;
    std::vector<std::uint8_t> defaultRecord_;
    std::vector<std::uint8_t> emptyRecord_;
    std::int32_t changeCount_ = 0;
    std::int32_t flags_ = 0;
    std::int32_t receiveCount_ = 0;
};

} // namespace nerivade
