#pragma once
// Vantu's recorder and player: an observer of the data hub that writes the
// message stream into "%s%03d.qdx" record files (first free index, never
// overwriting, split by size), plays message files and bare type-80 payload
// files back into the hub at a set pace, and writes the Bathy.dat bottom
// records and the ".alt" diagnostic companion. The operator acts on it only
// through the StorageSettingsStore, whose change count it checks at every
// OnMessage call. Files belong to the hub's thread; Seek only leaves a
// request that the hub's thread carries out.
//
// Record files stay whole-message: a write that fails is cut back to the end
// of the last whole message before the file is closed. Recorded messages are
// gathered and written to the file in blocks (when the next one would not fit,
// a set time after the first of them came, and before the file is closed,
// reopened or split), so a ping counts as recorded only once its block is in
// the file.

#include "core/MessageObserver.h"
#include "recording/GatheredWrites.h"
#include "vantu/StorageSettings.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

namespace nerivade {
class MessageProcessor;
}

namespace vantu {

class MessageLog;

class StorageDataProcessor : public nerivade::MessageObserver {
public:
    static constexpr int PlaybackSource = 5;
    static constexpr int ClassificationSource = 7;
    static constexpr int LinkSource = 2;
    static constexpr int MaxIndex = 999;
    // The largest whole message the sonar link accepts; playback takes the same.
    static constexpr std::uint32_t MaxMessageBytes = 2000000;
    // A bare payload at least this large is stepped over, not posted.
    static constexpr std::uint32_t MaxBareSampleBytes = 999744;
    static constexpr int MaxMessagesPerTick = 400;
    static constexpr std::uint32_t BurstResetMs = 5000;
    static constexpr std::uint32_t StatusIntervalMs = 2000;
    static constexpr std::uint32_t DiagnosticIntervalMs = 2000;
    static constexpr std::int32_t BathyMarker = 123456;

    struct Options {
        // The unit of MaxRecordSize and of the 2,000-unit limit.
        std::uint64_t unitBytes = 1000000;
        std::uint64_t totalLimitUnits = 2000;
        // A record file is closed and reopened at its end after this many bytes.
        std::uint64_t reopenBytes = 5000000;
        // Recorded messages are gathered up to this many bytes before they are
        // written; a message this large or larger is written on its own.
        std::size_t blockBytes = nerivade::GatheredWrites::DefaultBlockBytes;
        // What is gathered is written at the first write or idle call this
        // long after the first of it came.
        std::uint32_t blockMs = nerivade::GatheredWrites::DefaultBlockMs;
        std::string bathyFile = "Bathy.dat";
        // Channel base of a subsystem number for the file-start marks (0 when none).
        std::function<int(int subsystem)> channelBase;
        // The antenna correction of a played ping's position, 1/10000 minute.
        std::function<void(std::span<const std::uint8_t> dataHeader, int& dLat, int& dLon)> antennaOffset;
        MessageLog* log = nullptr; // null: the program's
    };

    StorageDataProcessor(StorageSettingsStore& store, nerivade::MessageProcessor& hub);
    StorageDataProcessor(StorageSettingsStore& store, nerivade::MessageProcessor& hub, Options options);
    // Leaves the hub (when attached) and closes every file.
    ~StorageDataProcessor() override;
    StorageDataProcessor(const StorageDataProcessor&) = delete;
    StorageDataProcessor& operator=(const StorageDataProcessor&) = delete;

    // The program's recorder on Vantu's data hub.
    static StorageDataProcessor& Instance();

    // Observes the hub (once).
    void Attach();

    void PreviewMessage(nerivade::SonarMessage* message, int source, int value) override;
    void ProcessMessage(nerivade::SonarMessage* message, int source, int value) override;
    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // Moves the playback position by `distance` bytes before the next read.
    void Seek(std::int64_t distance) { pendingSeek_ += distance; }

    // Skipped or refused records of the played files (diagnostics).
    int PlaybackSkips() const { return skips_.load(); }

private:
    void ApplySettings();
    void CloseFiles();
    void OpenFiles();
    bool OpenRecordFile();
    void CloseRecordFile();
    void UpdateFileStatus();
    // pingKey: the ping count key of a sonar data message, -1 for others.
    bool WriteRecord(std::span<const std::uint8_t> bytes, int pingKey);
    // Whether the gathered messages' write went well; a failed one cuts the
    // file back to its last whole message and marks the recording failed.
    bool Written(bool written);
    void WriteGatheredIfDue();
    void WriteCompanion(const std::string& text);
    void WriteMessage(const nerivade::SonarMessage* message);
    void WriteBathy(const nerivade::SonarMessage* message);
    void WriteDiagnostic(const nerivade::SonarMessage* message);
    void IdleTick();
    int ReadOne();
    bool ReadBytes(void* buffer, std::size_t n);
    void EndPlayback(int state, const char* why);
    // The playback file is refused: the reason, with the file's name, goes
    // to the event log and to the file status.
    void RefusePlayback(const std::string& why);
    // Why the open playback file is another program's, or empty.
    std::string ForeignFile();
    void Skip(const char* why);
    bool OutsideRange(std::span<const std::uint8_t> payload) const;
    void MarkStart(nerivade::SonarMessage* message);
    MessageLog& Log() const;

    StorageSettingsStore& store_;
    nerivade::MessageProcessor& hub_;
    Options options_;
    bool attached_ = false;

    StorageSettings settings_;
    int seenCount_ = -1;
    // The change count of the settings in effect, as the status reports it.
    int appliedCount_ = -1;
    int lastMode_ = -1;
    int lastAcquire_ = -1;

    std::string fileName_ = "----------";
    std::string nativeName_;
    int state_ = RecordFileStatus::IdleLive;
    int fileIndex_ = 0;
    std::FILE* file_ = nullptr;
    std::FILE* alt_ = nullptr;
    std::FILE* bathy_ = nullptr;
    int playbackFormat_ = -1; // -1 unknown, 1 messages, 0 bare payloads
    std::uint64_t playedFromFile_ = 0;
    std::string playbackProblem_;
    std::uint32_t playbackProblemCount_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t bytesAtReopen_ = 0;
    nerivade::GatheredWrites gathered_;
    std::uint32_t lastStatusMs_ = 0;
    std::uint32_t lastDiagnosticMs_ = 0;
    bool diagnosticWritten_ = false;
    std::uint32_t burstStartMs_ = 0;
    std::int64_t burstCount_ = 0;
    std::uint64_t markMask_ = 0;
    std::atomic<std::int64_t> pendingSeek_{0};
    std::atomic<int> skips_{0};
};

} // namespace vantu
