/*
 * Runs two settings tabs, one for the message log and one for the live video. Exchange takes a
 * copy of the owner's settings, passes the fields through the PageExchange helpers in the
 * direction given by toControls, and stores the copy only when a change was counted. It then calls
 * itself with 1, so that the controls show what the owner now holds. OnRefresh works apart from
 * this path: it polls the owner and updates the status text and the log list.
 */
#include "vantu/windows/SetupLogs.h"

#include "platform/ui/Controls.h"
#include "vantu/LiveVideo.h"
#include "core/acquisition/MessageLog.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate SetupLogs::Template{0, "Logs", 330, 262, kPage, {
    GroupBox("Per File Log", 6, 4, 318, 56),
    AutoCheckBox(IdEnable, "Enable", 12, 16, 60, 10),
    Label("Comment 1:", 12, 30, 44, 8),
    Edit(IdComment1, 58, 28, 260, 12, Style::AutoHScroll),
    Label("Comment 2:", 12, 45, 44, 8),
    Edit(IdComment2, 58, 43, 260, 12, Style::AutoHScroll),
    GroupBox("Log", 6, 62, 318, 38),
    AutoCheckBox(IdCmdSock, "CmdSock", 12, 72, 56, 10),
    AutoCheckBox(IdDataSock, "DataSock", 72, 72, 56, 10),
    AutoCheckBox(IdVerbose, "Verbose", 132, 72, 56, 10),
    AutoCheckBox(IdPressure, "Pressure", 192, 72, 56, 10),
    AutoCheckBox(IdPitchRoll, "PitchRoll", 252, 72, 60, 10),
    AutoCheckBox(IdSonarMsg, "SonarMsg", 12, 86, 56, 10),
    AutoCheckBox(IdLowAdc, "LowADC", 72, 86, 56, 10),
    AutoCheckBox(IdSerial, "Serial", 132, 86, 56, 10),
    AutoCheckBox(IdNmea, "NMEA", 192, 86, 56, 10),
    Edit(IdLineCount, 6, 104, 120, 12, Style::ReadOnly),
    AutoCheckBox(IdPause, "Pause", 140, 105, 50, 10),
    ListBox(IdLines, 6, 120, 318, 136, Style::VScroll),
}};

SetupLogs::SetupLogs(MessageLog& log) : SetupPage(Template), log_(log)
{
    RouteSetupControls(false);
}

int SetupLogs::OwnerChangeCount() { return log_.GetSettingsChangeCount(); }

int SetupLogs::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // Working on a full copy means that settings without a control here go back unchanged when it
    // is stored.
    LogSettings s = log_.GetLogSettings();
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdEnable, &s.EnablePerFileLog);
    PageExchangeString(cx, toControls, IdComment1, s.CommentLine1, 69);
    PageExchangeString(cx, toControls, IdComment2, s.CommentLine2, 69);
    // The last argument is a bit number, not a mask, and does not follow the order of the boxes:
    // DataSock is bit 0, CmdSock bit 1, NMEA bit 7 and Serial bit 8. CmdSock and Verbose alone
    // give 2 + 4 = 6.
    PageExchangeCheckBit(cx, toControls, IdCmdSock, &s.Flags, 1);
    PageExchangeCheckBit(cx, toControls, IdDataSock, &s.Flags, 0);
    PageExchangeCheckBit(cx, toControls, IdVerbose, &s.Flags, 2);
    PageExchangeCheckBit(cx, toControls, IdPressure, &s.Flags, 3);
    PageExchangeCheckBit(cx, toControls, IdPitchRoll, &s.Flags, 4);
    PageExchangeCheckBit(cx, toControls, IdSonarMsg, &s.Flags, 5);
    PageExchangeCheckBit(cx, toControls, IdLowAdc, &s.Flags, 6);
    PageExchangeCheckBit(cx, toControls, IdSerial, &s.Flags, 8);
    PageExchangeCheckBit(cx, toControls, IdNmea, &s.Flags, 7);
    RememberOwnerCount();
    if (cx.changeCount) {
        log_.SetLogSettings(s);
        // Must follow the store, so that RememberOwnerCount in the nested call runs after this
        // page's own write. The recursion relies on filling the controls counting no change.
        Exchange(1);
    }
    return cx.changeCount;
}

void SetupLogs::OnRefresh()
{
    const int n = log_.GetLineCount();
    char text[40];
    std::snprintf(text, sizeof text, "Log Entrys %d", n);
    if (GetDlgItemText(IdLineCount) != text)
        SetDlgItemText(IdLineCount, text);
    // While paused, newestShown_ stands still, so the lines missed can be listed later. It starts
    // at -1: for an empty log 0 <= -1 is false, the loop runs zero times and newestShown_ becomes
    // 0.
    if (IsDlgButtonChecked(IdPause) || n <= newestShown_)
        return;
    // Skips lines that the trimming below would remove again. With newestShown_ at 100 and n at
    // 500 it moves to 420, and the loop covers 421 to 500, exactly 80 lines.
    if (n - newestShown_ > ShownLines)
        newestShown_ = n - ShownLines;
    ListBoxCtrl list = GetListBox(IdLines);
    // Lines count from 1: before any was shown, the first is line 1.
    for (int i = std::max(newestShown_ + 1, 1); i <= n; ++i) {
        const std::optional<std::string> line = log_.GetLine(i);
        if (!line)
            break;
        // Inserting at the top in rising order puts the newest line first, which is why the
        // trimming deletes from the bottom.
        list.InsertString(0, *line);
    }
    // The list keeps the newest lines only.
    while (list.GetCount() > ShownLines)
        list.DeleteString(list.GetCount() - 1);
    newestShown_ = n;
}

const DialogTemplate SetupLiveVideo::Template{0, "Live Video", 330, 262, kPage, {
    Label("JPeg Quality Factor (0-100):", 10, 12, 110, 8),
    Edit(IdQuality, 124, 10, 40, 12, Style::RightAlign),
    Label("Decimation:", 10, 28, 110, 8),
    Edit(IdDecimation, 124, 26, 40, 12, Style::RightAlign),
    Label("Zoom Factor:", 10, 44, 110, 8),
    Edit(IdZoom, 124, 42, 40, 12, Style::RightAlign),
    AutoCheckBox(IdCapture, "Enable Video Capture", 180, 10, 120, 10),
    AutoCheckBox(IdNoCompression, "Disable JPEG Compression", 180, 24, 120, 10),
    AutoCheckBox(IdColour, "Color Images", 180, 38, 120, 10),
    AutoCheckBox(IdShowImages, "Show Current Video Images", 180, 52, 120, 10),
    PushButton(IdRefocus, "Refocus", 10, 62, 60, 14),
    Edit(IdStatus, 10, 84, 310, 12, Style::ReadOnly),
}};

SetupLiveVideo::SetupLiveVideo(LiveVideoManager& video) : SetupPage(Template), video_(video)
{
    On(BN_CLICKED, IdRefocus, [this] { Refocus(); });
    RouteSetupControls(false);
}

int SetupLiveVideo::OwnerChangeCount() { return video_.GetSettings().ChangeCount; }

int SetupLiveVideo::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    LiveVideoSettings s;
    s.ChangeCount = -1;
    video_.CopySettingsIfChanged(s);
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdQuality, 0, 100, &s.JPEGQuality);
    PageExchangeInt(cx, toControls, IdDecimation, 1, 100, &s.Decimation);
    // These three switches share flags, while showing the images is bit 0 of a separate member,
    // EnableVideo. Capture and colour together give 1 + 2 = 3.
    PageExchangeCheckBit(cx, toControls, IdCapture, &s.flags, 0);
    PageExchangeCheckBit(cx, toControls, IdNoCompression, &s.flags, 2);
    PageExchangeCheckBit(cx, toControls, IdColour, &s.flags, 1);
    PageExchangeCheckBit(cx, toControls, IdShowImages, &s.EnableVideo, 0);
    PageExchangeInt(cx, toControls, IdZoom, 0, 100, &s.ZoomFactor);
    RememberOwnerCount();
    if (cx.changeCount) {
        video_.SetSettings(s);
        Exchange(1);
    }
    return cx.changeCount;
}

void SetupLiveVideo::Refocus()
{
    // The request travels as a raised counter inside the settings, so two presses give two
    // different values and no flag has to be cleared. The rest of the settings is written back as
    // read; edits still waiting in the controls are not picked up here.
    LiveVideoSettings s = video_.GetSettings();
    ++s.RefocusCount;
    video_.SetSettings(s);
}

void SetupLiveVideo::OnRefresh()
{
    const VideoStatus v = video_.GetStatus();
    char text[160];
    std::snprintf(text, sizeof text, "Bytes %d Width %d Height %d Frames %d(%d) CPUTime %dMS", v.DataBytes, v.Width,
                  v.Height, v.FrameNumber, v.FragmentIndex, v.DecodeMs);
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace vantu
