#pragma once
// The program-wide settings of the target logger, section [Main] of its
// settings file ".\target.ini": where targets and candidates go and how they
// are numbered, the target logs and their columns, the outside-system export.
// Read once at start, written once at the end; the user-interface thread
// reads and changes them meanwhile.

#include <array>
#include <string>

namespace contactbook {

struct ContactbookSettings {
    static constexpr const char* ProfileFile = ".\\target.ini";
    static constexpr const char* Section = "Main";
    static constexpr std::size_t ExportNameLimit = 20;
    // Paths and file names: the settings dialog takes 250 characters, a file may hold up to 511.
    static constexpr std::size_t PathLimit = 511;

    std::string targetPath = "D:\\Targets";
    int NextTarget = 1;
    int NextTargetOffset = 1;
    int SequenceNumber = 1;
    std::string candidatePath = "C:\\Targets\\Candidates";
    int NextCandidate = 1;
    std::string targetLogName = "D:\\Targets\\TargetLog.txt";
    std::string sorbaTargetLogName = "C:\\nfs\\target.data";
    std::string sorbaImageFilename = "C:\\nfs\\target.tiff";
    std::string sorbaFlagFilename = "C:\\nfs\\flag";
    std::string sorbaTargetName = "Target";
    std::array<float, 3> exportValues{};  // kept beside the export name
    int ASCIILog = 1;
    int ExcelLog = 1;
    int ChannelOutput = 0;
    int LogHeaders = 0;
    int LogAltitude = 0, LogFilename = 0, LogGroundRange = 0, LogHeading = 0, LogNavigationOffsets = 0;
    int LogPingNumber = 0, LogPitch = 0, LogRemarks = 0, LogRoll = 0, LogSlantRange = 0;
    int LogSonarPosition = 0, LogSpeed = 0, LogWaterSpeed = 0, LogLength = 0, LogWidth = 0;
    int LogArea = 0, LogHeight = 0, LogShadowLength = 0, LogShadowRange = 0;
    int TOVALD = 0;
    int HullMount = 0;
    int HeadingSource = 0;

    // The target log's name as the operator sees it: the setting, except that
    // a name left at its default lies in the target folder, so that the log
    // follows the folder when it moves.
    std::string TargetLogName() const;
    // Takes the name the operator gave; one equal to what TargetLogName shows
    // changes nothing (a followed name stays followed).
    void SetTargetLogName(const std::string& name);
    // The ASCII log (".txt") or the Excel log (".csv"): the log name with its
    // own ".txt" or ".csv" ending, if any, put in the log's ending, so that a
    // name typed as shown names the file shown.
    std::string TargetLogFile(bool excel) const;

    // Every key of [Main] from the application profile, in table order.
    void Load();
    // Every key but sorbaFlagFilename, in the program's fixed order.
    void Save() const;
};

// The one instance of the program.
ContactbookSettings& Settings();

} // namespace contactbook
