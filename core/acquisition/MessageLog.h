#pragma once
// Vantu's event log: a ring of the last 100 time-stamped lines that the
// set-up pages show, a line for each sonar message of the selected types
// that passes the sonar links or comes from playback, and, while a record
// file is open, a text log beside it (".txt" for ".qdx") with a header block
// rewritten when the mark number or the sonar settings change.
//
// The ring has its own lock and is written from every thread; the record-file
// log belongs to the data hub's thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace nerivade {
struct SonarMessage;
}

namespace vantu {

struct LogSettings {
    static constexpr std::size_t CommentMax = 69;
    enum FlagBits : std::int32_t {
        LogDataMessages = 0x1,
        LogCommandMessages = 0x2,
        AddDetailLine = 0x4,
    };

    std::int32_t EnablePerFileLog = 0;
    std::string CommentLine1;
    std::string CommentLine2;
    std::int32_t Flags = 0;

    void Load();
    void Save() const;
    bool operator==(const LogSettings&) const = default;
};

class MessageLog {
public:
    static constexpr int RingLines = 100;
    static constexpr int TextMax = 90;
    static constexpr int ReadableLines = 90;
    static constexpr std::uint32_t HeaderIntervalMs = 4000;
    enum Flags { Started = 1, Loaded = 2 };

    // What the header block reads of the rest of the program.
    // The status lines of a header block, each ending in a line feed.
    struct HeaderStatusLines {
        std::string gps;              // "GPS    : … Mark n"
        std::string sonarsAndSensors; // "Sonar%d : …" of each subsystem, then "Sensors: …"
    };
    struct Sources {
        std::function<int()> markNumber;
        std::function<int()> sonarSettingsChangeCount;
        // Given the mark number of the block; without it the block has only
        // "GPS    : Mark n".
        std::function<HeaderStatusLines(int mark)> statusLines;
    };
    // Shows a notice on the user-interface thread without waiting for it
    // (text, caption).
    using NoticeSink = std::function<void(const std::string&, const std::string&)>;

    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static MessageLog& Instance();

    void Start();
    void LoadSettings();
    // Only once loaded.
    void SaveSettings();
    LogSettings GetLogSettings();
    void SetLogSettings(const LogSettings& settings);
    // Raised by every SetLogSettings.
    int GetSettingsChangeCount() const { return changeCount_.load(); }

    // The next ring line: the local time and at most 90 characters of text.
    void AddLine(const std::string& text);
    // Line n (1 the first written) while it is among the last 90, else empty.
    std::optional<std::string> GetLine(int n) const;
    int GetLineCount() const;
    // Header blocks in the open log file; -1 when none is open.
    int GetFileEntryCount() const { return headerCount_; }

    void LogData(const nerivade::SonarMessage* message);
    void LogCommand(const nerivade::SonarMessage* message);
    // The same for a whole message's bytes (header and payload).
    void LogData(std::span<const std::uint8_t> message) { LogMessage(message, true); }
    void LogCommand(std::span<const std::uint8_t> message) { LogMessage(message, false); }

    // The recorder's calls for its record file.
    void OpenFileLog(const std::string& recordFileName);
    void CloseFileLog();
    void FileLogTick();
    // The native name of the log file (empty when none).
    const std::string& FileLogName() const { return logName_; }

    void SetSources(Sources sources) { sources_ = std::move(sources); }
    void SetNoticeSink(NoticeSink sink);
    int BlankCommentNotices() const { return blankWarnings_; }

private:
    void LogMessage(std::span<const std::uint8_t> message, bool data);
    LogSettings RingSettings();
    void WriteHeaderBlock();
    int MarkNumber() const;
    int SonarCount() const;

    // Settings (GUI thread and readers).
    mutable std::mutex settingsLock_;
    LogSettings settings_;
    std::atomic<int> changeCount_{0};
    std::atomic<unsigned> flags_{0};
    // The Flags word, read without the settings lock for every message.
    std::atomic<std::int32_t> logFlags_{0};

    // The ring.
    mutable std::mutex ringLock_;
    char ring_[RingLines][TextMax + 16]{};
    int lineCount_ = 0;

    // The record-file log (data hub thread).
    LogSettings fileSettings_;
    int fileSettingsSeen_ = -1;
    std::string logName_;
    std::FILE* file_ = nullptr;
    int messageCount_ = 0;
    int headerCount_ = -1;
    int blankWarnings_ = 0;
    std::uint32_t lastHeaderMs_ = 0;
    int waitingChanges_ = 0;
    int markAtHeader_ = 0;
    int sonarCountAtHeader_ = 0;

    Sources sources_;
    std::mutex sinkLock_;
    NoticeSink sink_;
};

} // namespace vantu
