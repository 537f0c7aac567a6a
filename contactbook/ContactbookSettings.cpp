/*
 * Holds the target logger's settings record, moves it to and from its settings section, and works
 * out the log file names from it. Load fills the fields, replacing text that is empty or too long
 * with the default and reducing switches to 0 or 1; Save writes the fields back. The log column
 * switches go through one table of keys and member pointers that both use. The log name is derived
 * at each call from the stored name and the target folder, so those two fields must be read
 * through TargetLogName and not directly.
 */
#include "contactbook/ContactbookSettings.h"

#include "core/SettingsSection.h"
#include "platform/profile/Profile.h"

#include <cctype>
#include <cstring>

namespace contactbook {

namespace {

using nerivade::SettingsSection;

// The log's file in the target folder while its name is left at the default.
constexpr const char* DefaultLogFile = "TargetLog.txt";

// An overlong text is replaced by the fallback as a whole, not cut: with a limit of 20, a name of
// 21 characters gives the fallback.
std::string ReadText(SettingsSection& h, const char* key, const std::string& fallback, std::size_t limit = 199)
{
    const std::string text = nerivade::SettingsReadString(h, key, fallback.c_str());
    return text.empty() || text.size() > limit ? fallback : text;
}

// Paths and file names are read whole (the section handle's buffer holds
// only 199 characters; the settings dialog takes paths of 250).
std::string ReadPath(const char* key, const std::string& fallback)
{
    const std::string text =
        platform::profile::GetProfileString(ContactbookSettings::Section, key, fallback);
    // A cut path would name another place, so a value of 512 characters or more gives way to the
    // fallback entirely.
    return text.empty() || text.size() > ContactbookSettings::PathLimit ? fallback : text;
}

// Folds each nonzero number to 1, so a 5 in the file counts as on and is saved back as 1.
int ReadFlag(SettingsSection& h, const char* key, int fallback)
{
    return nerivade::SettingsReadInt(h, key, fallback) != 0 ? 1 : 0;
}

// Ties a key to the field it fills, so a new column needs one row in the table below and no change
// to Load or Save.
struct FlagKey {
    const char* key;
    int ContactbookSettings::*field;
};

// The log column switches, in the order they are read.
constexpr FlagKey kLogColumns[] = {
    {"LogAltitude", &ContactbookSettings::LogAltitude},
    {"LogFilename", &ContactbookSettings::LogFilename},
    {"LogGroundRange", &ContactbookSettings::LogGroundRange},
    {"LogHeading", &ContactbookSettings::LogHeading},
    {"LogNavigationOffsets", &ContactbookSettings::LogNavigationOffsets},
    {"LogPingNumber", &ContactbookSettings::LogPingNumber},
    {"LogPitch", &ContactbookSettings::LogPitch},
    {"LogRemarks", &ContactbookSettings::LogRemarks},
    {"LogRoll", &ContactbookSettings::LogRoll},
    {"LogSlantRange", &ContactbookSettings::LogSlantRange},
    {"LogSonarPosition", &ContactbookSettings::LogSonarPosition},
    {"LogSpeed", &ContactbookSettings::LogSpeed},
    {"LogWaterSpeed", &ContactbookSettings::LogWaterSpeed},
    {"LogLength", &ContactbookSettings::LogLength},
    {"LogWidth", &ContactbookSettings::LogWidth},
    {"LogArea", &ContactbookSettings::LogArea},
    {"LogHeight", &ContactbookSettings::LogHeight},
    {"LogShadowLength", &ContactbookSettings::LogShadowLength},
    {"LogShadowRange", &ContactbookSettings::LogShadowRange},
};

} // namespace

// The record is built with its defaults at the first call; the file's values arrive only once Load
// has run on it.
ContactbookSettings& Settings()
{
    static ContactbookSettings settings;
    return settings;
}

std::string ContactbookSettings::TargetLogName() const
{
    // A fresh record supplies the defaults to compare with. With the folder "E:\Survey" and the
    // name untouched, the result is "E:\Survey\TargetLog.txt"; with both untouched, or with a name
    // of the operator's own, the stored name is returned as it is.
    const ContactbookSettings d;
    if (targetLogName != d.targetLogName || targetPath == d.targetPath)
        return targetLogName;
    return targetPath + "\\" + DefaultLogFile;
}

void ContactbookSettings::SetTargetLogName(const std::string& name)
{
    // The comparison is with the derived name, not the stored one. Storing the derived name when a
    // dialog hands it back unchanged would pin the log to the present folder.
    if (name != TargetLogName())
        targetLogName = name;
}

std::string ContactbookSettings::TargetLogFile(bool excel) const
{
    std::string stem = TargetLogName();
    // Only the stem's characters are lowered, so the endings passed in must be in lower case. A
    // name that is nothing but the ending does not match: ".txt" becomes ".txt.txt".
    auto endsWith = [&](const char* ending) {
        const std::size_t n = std::strlen(ending);
        if (stem.size() <= n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(stem[stem.size() - n + i])) != ending[i])
                return false;
        return true;
    };
    // Both endings have four characters, hence the fixed cut. For the Excel log "Log.TXT" becomes
    // "Log.csv", while "Log.dat" keeps its ending and becomes "Log.dat.csv".
    if (endsWith(".txt") || endsWith(".csv"))
        stem.resize(stem.size() - 4);
    return stem + (excel ? ".csv" : ".txt");
}

void ContactbookSettings::Load()
{
    // The fallbacks come from a fresh record and not from the present fields, so loading again
    // does not keep earlier changes for missing keys.
    const ContactbookSettings d;
    SettingsSection h;
    nerivade::SettingsOpenSection(h, Section);
    targetPath = ReadPath("targetPath", d.targetPath);
    NextTarget = nerivade::SettingsReadInt(h, "NextTarget", d.NextTarget);
    NextTargetOffset = nerivade::SettingsReadInt(h, "NextTargetOffset", d.NextTargetOffset);
    SequenceNumber = nerivade::SettingsReadInt(h, "SequenceNumber", d.SequenceNumber);
    candidatePath = ReadPath("candidatePath", d.candidatePath);
    NextCandidate = nerivade::SettingsReadInt(h, "NextCandidate", d.NextCandidate);
    targetLogName = ReadPath("targetLogName", d.targetLogName);
    sorbaTargetLogName = ReadPath("sorbaTargetLogName", d.sorbaTargetLogName);
    sorbaImageFilename = ReadPath("sorbaImageFilename", d.sorbaImageFilename);
    sorbaFlagFilename = ReadPath("sorbaFlagFilename", d.sorbaFlagFilename);
    sorbaTargetName = ReadText(h, "sorbaTargetName", d.sorbaTargetName, ExportNameLimit);
    // These values have no key in the section: each load zeroes them, and they are filled later
    // from the serial input by NmeaOutputSettings::ApplyInputs.
    exportValues = {};
    ASCIILog = ReadFlag(h, "ASCIILog", d.ASCIILog);
    ExcelLog = ReadFlag(h, "ExcelLog", d.ExcelLog);
    ChannelOutput = ReadFlag(h, "ChannelOutput", d.ChannelOutput);
    LogHeaders = ReadFlag(h, "LogHeaders", d.LogHeaders);
    for (const FlagKey& k : kLogColumns)
        this->*k.field = ReadFlag(h, k.key, 0);
    TOVALD = ReadFlag(h, "TOVALD", d.TOVALD);
    HullMount = ReadFlag(h, "HullMount", d.HullMount);
    HeadingSource = nerivade::SettingsReadInt(h, "HeadingSource", d.HeadingSource);
}

// Writes whatever the record holds, so on a record that was never loaded it would put the defaults
// over the stored values.
void ContactbookSettings::Save() const
{
    SettingsSection h;
    nerivade::SettingsOpenSection(h, Section);
    nerivade::SettingsWriteString(h, "targetPath", targetPath);
    nerivade::SettingsWriteInt(h, "NextTarget", NextTarget);
    nerivade::SettingsWriteInt(h, "NextTargetOffset", NextTargetOffset);
    nerivade::SettingsWriteInt(h, "SequenceNumber", SequenceNumber);
    nerivade::SettingsWriteString(h, "candidatePath", candidatePath);
    nerivade::SettingsWriteInt(h, "NextCandidate", NextCandidate);
    nerivade::SettingsWriteString(h, "targetLogName", targetLogName);
    nerivade::SettingsWriteString(h, "sorbaTargetLogName", sorbaTargetLogName);
    nerivade::SettingsWriteString(h, "sorbaImageFilename", sorbaImageFilename);
    nerivade::SettingsWriteString(h, "sorbaTargetName", sorbaTargetName);
    nerivade::SettingsWriteInt(h, "ASCIILog", ASCIILog);
    nerivade::SettingsWriteInt(h, "ExcelLog", ExcelLog);
    nerivade::SettingsWriteInt(h, "LogHeaders", LogHeaders);
    for (const FlagKey& k : kLogColumns)
        nerivade::SettingsWriteInt(h, k.key, this->*k.field);
    nerivade::SettingsWriteInt(h, "ChannelOutput", ChannelOutput);
    nerivade::SettingsWriteInt(h, "HullMount", HullMount);
    nerivade::SettingsWriteInt(h, "TOVALD", TOVALD);
    nerivade::SettingsWriteInt(h, "HeadingSource", HeadingSource);
}

} // namespace contactbook
