/*
 * Runs three dialogs over one ContactbookSettings held by reference, editing copies of its fields
 * so that the settings change only after a valid save. CSetupDialog takes its copies in
 * OnInitDialog, the other two in their constructors. DoDataExchange serves both directions: it
 * ties each control to its copy and, once SaveAndValidate returns true, moves the copies into the
 * settings. The logging dialog is driven by the Boxes table, which supplies both its check boxes
 * and the settings members behind them.
 */
#include "contactbook/windows/ContactbookSettingsDialogs.h"

#include "platform/ui/DataExchange.h"

#include <cstdio>

namespace contactbook {

using namespace platform::ui::tmpl;
using platform::ui::Style;

namespace {

// An integer as "%i" reads it; the old value when the text is none.
void TakeInteger(const std::string& text, int& value)
{
    // With %i the prefix chooses the base, so "0x10" gives 16 and "010" gives 8; text after the
    // number is ignored, so "12abc" gives 12. An empty text makes sscanf return EOF rather than 1,
    // and value stays. Zero and negative numbers are taken like others.
    int read = 0;
    if (std::sscanf(text.c_str(), "%i", &read) == 1)
        value = read;
}

} // namespace

const platform::ui::DialogTemplate CSetupDialog::Template{
    129, "Configure Nerivade Contact Book", 300, 150, platform::ui::kPopupWithClose, {
        Label("Sequence Number:", 7, 9, 95, 9), Edit(IDC_SEQUENCE, 105, 7, 60, 12, Style::AutoHScroll),
        Label("Next Target Number:", 7, 25, 95, 9), Edit(IDC_NEXT_TARGET, 105, 23, 60, 12, Style::AutoHScroll),
        Label("Target Number Increment:", 7, 41, 95, 9), Edit(IDC_INCREMENT, 105, 39, 60, 12, Style::AutoHScroll),
        Label("Target Log File Name:", 7, 57, 95, 9), Edit(IDC_LOG_NAME, 105, 55, 188, 12, Style::AutoHScroll),
        Label("Target Folder Path:", 7, 73, 95, 9), Edit(IDC_TARGET_PATH, 105, 71, 188, 12, Style::AutoHScroll),
        Label("Next Candidate Number:", 7, 89, 95, 9), Edit(IDC_NEXT_CANDIDATE, 105, 87, 60, 12, Style::AutoHScroll),
        Label("Candidate Folder Path:", 7, 105, 95, 9), Edit(IDC_CANDIDATE_PATH, 105, 103, 188, 12, Style::AutoHScroll),
        DefPushButton(platform::ui::IDOK, "OK", 184, 128, 50, 14),
        PushButton(platform::ui::IDCANCEL, "Cancel", 243, 128, 50, 14),
    }};

CSetupDialog::CSetupDialog(ContactbookSettings& settings, platform::ui::Window* parent)
    : Dialog(Template, parent), settings_(settings)
{
}

bool CSetupDialog::OnInitDialog()
{
    // The copies are filled before the base OnInitDialog is called, so they are ready for any
    // exchange it starts.
    sequence_ = std::to_string(settings_.SequenceNumber);
    nextTarget_ = std::to_string(settings_.NextTarget);
    increment_ = std::to_string(settings_.NextTargetOffset);
    nextCandidate_ = std::to_string(settings_.NextCandidate);
    logName_ = settings_.TargetLogName();
    targetPath_ = settings_.targetPath;
    candidatePath_ = settings_.candidatePath;
    return Dialog::OnInitDialog();
}

void CSetupDialog::DoDataExchange(platform::ui::DataExchange& dx)
{
    // The number fields travel as text, so an entry that is no number does not fail the exchange;
    // TakeInteger judges it afterwards.
    dx.Text(IDC_SEQUENCE, sequence_);
    dx.Text(IDC_NEXT_TARGET, nextTarget_);
    dx.Text(IDC_INCREMENT, increment_);
    dx.Text(IDC_LOG_NAME, logName_);
    // Each length check directly follows the exchange of its own field, so it looks at the text
    // just read.
    dx.MaxChars(logName_, PathLimit);
    dx.Text(IDC_TARGET_PATH, targetPath_);
    dx.MaxChars(targetPath_, PathLimit);
    dx.Text(IDC_NEXT_CANDIDATE, nextCandidate_);
    dx.Text(IDC_CANDIDATE_PATH, candidatePath_);
    dx.MaxChars(candidatePath_, PathLimit);
    // When the exchange only fills the controls, or a check has failed, the settings must stay as
    // they are.
    if (!dx.SaveAndValidate())
        return;
    // Everything is valid: the numbers that read, and the paths.
    TakeInteger(sequence_, settings_.SequenceNumber);
    TakeInteger(nextTarget_, settings_.NextTarget);
    TakeInteger(increment_, settings_.NextTargetOffset);
    TakeInteger(nextCandidate_, settings_.NextCandidate);
    // The log name is stored through its setter, the counterpart of the TargetLogName call in
    // OnInitDialog, while the two paths are plain fields.
    settings_.SetTargetLogName(logName_);
    settings_.targetPath = targetPath_;
    settings_.candidatePath = candidatePath_;
}

// The order matters: LoggingTemplate puts the first three entries in the top row, and the position
// of an entry is also its index in states_. The count 23 is written out in the loops and in the
// header as well, so a new switch means changing it everywhere.
const ASCIILoggingConfiguration::Box ASCIILoggingConfiguration::Boxes[23] = {
    {1099, "ASCII Logging", &ContactbookSettings::ASCIILog},
    {1106, "Excel Logging", &ContactbookSettings::ExcelLog},
    {1092, "Column Headers", &ContactbookSettings::LogHeaders},
    {1101, "Channel", &ContactbookSettings::ChannelOutput},
    {1093, "Length", &ContactbookSettings::LogLength},
    {1094, "Width", &ContactbookSettings::LogWidth},
    {1095, "Area", &ContactbookSettings::LogArea},
    {1096, "Height", &ContactbookSettings::LogHeight},
    {1079, "Altitude", &ContactbookSettings::LogAltitude},
    {1081, "Sonar Position", &ContactbookSettings::LogSonarPosition},
    {1082, "Heading", &ContactbookSettings::LogHeading},
    {1084, "Pitch", &ContactbookSettings::LogPitch},
    {1085, "Roll", &ContactbookSettings::LogRoll},
    {1080, "Ground Range", &ContactbookSettings::LogGroundRange},
    {1083, "Slant Range", &ContactbookSettings::LogSlantRange},
    {1097, "Shadow Range", &ContactbookSettings::LogShadowRange},
    {1086, "Sound Speed", &ContactbookSettings::LogWaterSpeed},
    {1090, "Sensor Speed", &ContactbookSettings::LogSpeed},
    {1098, "Shadow Length", &ContactbookSettings::LogShadowLength},
    {1091, "Navigation Offsets", &ContactbookSettings::LogNavigationOffsets},
    {1089, "Remarks", &ContactbookSettings::LogRemarks},
    {1087, "Ping Number", &ContactbookSettings::LogPingNumber},
    {1088, "File Name", &ContactbookSettings::LogFilename},
};

namespace {

platform::ui::DialogTemplate LoggingTemplate()
{
    std::vector<platform::ui::ControlTemplate> items;
    for (int i = 0; i < 23; ++i) {
        const auto& b = ASCIILoggingConfiguration::Boxes[i];
        // Three switches of the files on top, the columns in two columns below.
        const int x = i < 3 ? 7 + 75 * i : (i - 3) % 2 == 0 ? 7 : 110;
        // Entries 3 and 4 share the row at y = 27, entries 5 and 6 the one at 40. The last, i =
        // 22, lands at 27 + 13 * 9 = 144 in the right column, so its box ends at 154, above the
        // buttons at 165.
        const int y = i < 3 ? 7 : 27 + 13 * ((i - 3) / 2);
        items.push_back(AutoCheckBox(b.id, b.text, x, y, 95, 10));
    }
    items.push_back(DefPushButton(platform::ui::IDOK, "OK", 98, 165, 50, 14));
    items.push_back(PushButton(platform::ui::IDCANCEL, "Cancel", 157, 165, 50, 14));
    return platform::ui::DialogTemplate{173, "Log File Confguration", 215, 186, platform::ui::kPopupWithClose,
                                        std::move(items)};
}

} // namespace

// Built during static initialization from Boxes, which has to stay defined above it in this
// source.
const platform::ui::DialogTemplate ASCIILoggingConfiguration::Template = LoggingTemplate();

ASCIILoggingConfiguration::ASCIILoggingConfiguration(ContactbookSettings& settings, platform::ui::Window* parent)
    : Dialog(Template, parent), settings_(settings)
{
    // Just the value 1 counts as ticked. A field holding 2 would show unticked, and OK would then
    // store 0.
    for (int i = 0; i < 23; ++i)
        states_[i] = settings_.*(Boxes[i].field) == 1 ? 1 : 0;
}

void ASCIILoggingConfiguration::DoDataExchange(platform::ui::DataExchange& dx)
{
    for (int i = 0; i < 23; ++i)
        dx.Check(Boxes[i].id, states_[i]);
    // The settings are written in a second loop, after the exchange has gone through the whole
    // table, so a failed exchange cannot leave half of them changed.
    if (dx.SaveAndValidate())
        for (int i = 0; i < 23; ++i)
            settings_.*(Boxes[i].field) = states_[i] == 1 ? 1 : 0;
}

// There is no Cancel button here; leaving without a change is done by closing the window. Id 1080
// is also used by a box of the logging dialog, which is no clash because ids count within one
// dialog.
const platform::ui::DialogTemplate NavigationOverrides::Template{
    175, "Navigation Overrides", 160, 50, platform::ui::kPopupWithClose, {
        AutoCheckBox(IDC_USE_COURSE, "Use Course as Heading", 7, 9, 146, 10),
        DefPushButton(platform::ui::IDOK, "OK", 103, 29, 50, 14),
    }};

// HeadingSource is reduced to a yes or no: a value other than 1 shows unticked and becomes 0 on
// OK.
NavigationOverrides::NavigationOverrides(ContactbookSettings& settings, platform::ui::Window* parent)
    : Dialog(Template, parent), settings_(settings), useCourse_(settings.HeadingSource == 1)
{
}

void NavigationOverrides::DoDataExchange(platform::ui::DataExchange& dx)
{
    dx.Check(IDC_USE_COURSE, useCourse_);
    if (dx.SaveAndValidate())
        settings_.HeadingSource = useCourse_ ? 1 : 0;
}

} // namespace contactbook
