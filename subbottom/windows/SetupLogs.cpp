/*
 * Shows the newest log lines and edits the per-file log settings, both through services_.log. The
 * two halves run apart: ExchangeData moves the settings between a copy and the controls, while
 * OnPollVisible updates the line list and the entry count and leaves the settings alone.
 * linesSeen_ links one poll to the next, as the number of the last line already handled.
 */
#include "subbottom/windows/SetupLogs.h"

#include "core/FormatText.h"
#include "core/acquisition/MessageLog.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

const DialogTemplate SetupLogs::Template{175, "Logs", 320, 236, kPage, {
    GroupBox("Disgnostic Message Monitor", 7, 7, 306, 150),
    ListBox(IdLines, 14, 20, 292, 116, Style::VScroll),
    AutoCheckBox(IdPause, "Pause", 14, 140, 50, 10),
    Edit(IdEntries, 206, 139, 100, 12, Style::ReadOnly),
    GroupBox("Per File Log Options", 7, 162, 306, 68),
    AutoCheckBox(IdEnable, "Enable", 14, 175, 50, 10),
    AutoCheckBox(IdSonarCommands, "Sonar Cmd", 80, 175, 60, 10),
    AutoCheckBox(IdSonarData, "Sonar Data", 150, 175, 60, 10),
    AutoCheckBox(IdVerbose, "Verbose", 220, 175, 60, 10),
    Label("Notes:", 14, 192, 30, 8),
    Edit(IdNote1, 46, 190, 260, 12, Style::AutoHScroll, int(LogSettings::CommentMax)),
    Edit(IdNote2, 46, 206, 260, 12, Style::AutoHScroll, int(LogSettings::CommentMax)),
}};

SetupLogs::SetupLogs(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    RouteStandardControls();
}

bool SetupLogs::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

int SetupLogs::GetChangeCount() { return services_.log->GetSettingsChangeCount(); }

int SetupLogs::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    LogSettings s = services_.log->GetLogSettings();
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdEnable, &s.EnablePerFileLog);
    PageExchangeString(cx, toControls, IdNote1, s.CommentLine1, int(LogSettings::CommentMax) + 2);
    PageExchangeString(cx, toControls, IdNote2, s.CommentLine2, int(LogSettings::CommentMax) + 2);
    // The last argument is a bit number. Sonar Cmd and Verbose ticked without Sonar Data set bits
    // 1 and 2, so 2 + 4 = 6.
    PageExchangeCheckBit(cx, toControls, IdSonarCommands, &s.Flags, 1);
    PageExchangeCheckBit(cx, toControls, IdSonarData, &s.Flags, 0);
    PageExchangeCheckBit(cx, toControls, IdVerbose, &s.Flags, 2);
    if (cx.changeCount)
        services_.log->SetLogSettings(s);
    return cx.changeCount;
}

void SetupLogs::OnPollVisible()
{
    MessageLog& log = *services_.log;
    // No per-file log open (the log counts -1 then) has no entries written.
    const std::string entries = nerivade::FormatText("Log Entrys %d", std::max(log.GetFileEntryCount(), 0));
    // Writing only a changed text keeps a selection in the edit and saves a redraw at every poll.
    if (GetDlgItemText(IdEntries) != entries)
        SetDlgItemText(IdEntries, entries);
    // Comes after the entry count, which therefore goes on updating while paused.
    if (GetButton(IdPause).GetCheck())
        return;
    // The lines written since the last look, newest on top; while paused
    // they wait, and only the newest of them come.
    const int count = log.GetLineCount();
    ListBoxCtrl list = GetListBox(IdLines);
    // With 100 lines seen and a count of 250, the start is max(101, 171) = 171, so 80 lines go in.
    // A number for which the log returns nothing is skipped.
    for (int n = std::max(linesSeen_ + 1, count - ListLines + 1); n <= count; ++n)
        if (const auto line = log.GetLine(n))
            list.InsertString(0, *line);
    linesSeen_ = std::max(linesSeen_, count);
    // New lines enter at row 0, so the last row is the oldest and is dropped first.
    while (list.GetCount() > ListLines)
        list.DeleteString(list.GetCount() - 1);
}

} // namespace subbottom
