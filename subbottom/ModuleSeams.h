#pragma once
// The points where the recording, printing and status modules plug into the
// sub-bottom program. Each is a small interface whose base does nothing, so
// the frame, the display processing, the navigation manager and the sonar
// controller can call them before those modules exist; a module registers
// its own object at start-up (Register*), and null puts the inert one back.

#include <cstdint>
#include <span>
#include <string>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

struct DisplayRecord;

// The storage manager's live state and its XTF hand-off.
class StorageState {
public:
    // The record and playback files as the storage manager last saw them.
    // Record state 0 recording, 3 fault, 4 stopped; playback state 1
    // playing, 2 ended, 3 fault, 5 closed.
    struct FileStatus {
        std::string baseName;
        std::string qdxPath;
        std::string segyPath;
        std::string xtfPath;
        std::string playbackPath;
        double qdxBytes = 0.0;
        double xtfBytes = 0.0;
        double playbackBytesRead = 0.0;
        double playbackFileSize = 0.0;
        int recordState = 4;
        int playbackState = 5;
        // Why the last playback file was refused or stopped, with its
        // name, in words; empty while nothing went wrong.
        std::string playbackProblem;
        int freeSpaceMb = -1;
        int fileNumber = 0;
        bool segySizeExceeded = false;
        // The settings store's change count the manager has taken up (-1
        // before the first).
        int settingsCount = -1;
        // The file pane's state: recording, else playing or at the end of
        // the played file, else the record state.
        int PaneState() const
        {
            if (recordState != 0 && (playbackState == 1 || playbackState == 2))
                return playbackState;
            return recordState;
        }
    };
    virtual ~StorageState() = default;
    // 0 live acquisition, 1 playback.
    virtual int GetAcquireMode() const { return 0; }
    // Playback ends when the operator switches the sonar on.
    virtual void EndPlayback() {}
    virtual bool IsPlaybackActive() const { return false; }
    // Playback running (not paused), so a full display queue waits.
    virtual bool IsPlaybackRunning() const { return false; }
    virtual FileStatus GetFileStatus() const { return {}; }
    // Recording to XTF: every ping as it arrives, before display.
    virtual bool WantsXtfPings() const { return false; }
    virtual void WriteXtfPing(const nerivade::SonarDataHeader&, std::span<const std::uint8_t>) {}
    // The frame's record and playback commands.
    virtual void ToggleRecord() {}
    virtual void TogglePlayback() {}
    virtual void PlaybackSlower() {}
    virtual void PlaybackFaster() {}
    virtual bool IsRecording() const { return false; }
};

// The thermal printer: every display record, and the frame's toggle.
class PrinterOutput {
public:
    virtual ~PrinterOutput() = default;
    virtual void OnPing(const DisplayRecord&) {}
    virtual void Toggle() {}
    virtual bool IsEnabled() const { return false; }
};

// Status lines, alert settings and the status snapshot.
class StatusAlerts {
public:
    virtual ~StatusAlerts() = default;
    // The status-line text: items each ending with "| ".
    virtual std::string FormatStatusBar() const { return {}; }
    // -1: the snapshot's altitude; 0..7: that display channel's bottom.
    virtual int GetAltitudeSource() const { return 0; }
    virtual double GetSnapshotAltitudeMm() const { return 0.0; }
    virtual int GetAlertFlags() const { return 0; }
    virtual int GetStatusLineCount() const { return 0; }
    // Raised whenever the status settings change; the status-line font height.
    virtual int GetStatusChangeCount() const { return 0; }
    virtual int GetStatusFontHeight() const { return 8; }
    virtual void SetReflectionCoefficient(float) {}
};

StorageState& Storage();
PrinterOutput& Printer();
StatusAlerts& Status();
void RegisterStorage(StorageState* storage);
void RegisterPrinter(PrinterOutput* printer);
void RegisterStatus(StatusAlerts* status);

} // namespace subbottom
