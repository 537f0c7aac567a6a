#pragma once
// What the sub-bottom program records and plays back (section "Storage"):
// the record and playback modes and folders, the SEG-Y options, the
// playback rate and re-parse switches, and the XTF output options, which
// live for the run only.

#include <cstdint>
#include <string>

namespace subbottom {

struct StorageSettings {
    enum RecordModes : std::int32_t { Record = 0, RecordStopped = 2 };
    enum PlaybackModes : std::int32_t { Play = 1, PlaybackStopped = 2, Pause = 3 };
    enum Formats : std::int32_t { QdxOnly = 1, QdxAndSegy = 3, QdxAndXtf = 4 };
    static constexpr std::int32_t MaxRecordSizeLimit = 2000;

    std::int32_t RecordMode = RecordStopped;
    std::int32_t PlaybackMode = PlaybackStopped;
    std::int32_t StorageFormat = QdxOnly;
    std::string RecordDir = "C:\\Quorvane\\Data";
    std::string PlaybackDir = "C:\\Quorvane\\Data";
    std::string RecordFile;
    std::int32_t MaxRecordSize = 100; // MB; 0 never splits on size
    std::int32_t SegyRecordFloatOption = 3; // 2 IBM floats, else IEEE
    std::int32_t SegyRecordAsciiOption = 1; // 0 EBCDIC text header
    std::string PlaybackFile = "demo.qdx";
    std::int32_t PlaybackRate = 0; // messages per second
    std::int32_t Diagnostics = 0;
    std::int32_t ReparsePitch = 1;
    std::int32_t ReparseNav = 1;
    std::int32_t ReparseAnalogIO = 1;
    std::int32_t ReparsePressure = 1;
    std::int32_t Flags = 0; // bit 0: new SEG-Y file on a trace length change; bit 1: within 500 bytes is no change
    std::int32_t MarkFileStart = 0;
    std::int32_t AcquireMode = 0; // 0 live, 1 playback
    float XtfGain = 0.0f;
    std::int32_t XtfRev18Format = 0;
    std::int32_t XtfUseDisplayGains = 1;
    std::int32_t XtfSampleCount = -1;
    std::uint8_t XtfNewFileOnSampleCount = 0;

    // Reads the section of the application profile: the program always
    // starts stopped, recording QDX only.
    void Load();
    void Save() const;
    bool operator==(const StorageSettings&) const = default;
};

} // namespace subbottom
