#pragma once
// The "Logs" and "Live Video" tabs of the "Status And Control" sheet.
//
// SetupLogs chooses what the message log records and whether a log with two
// comment lines is written beside each record file, and lists the newest
// log lines, newest first, unless "Pause" is checked.
//
// SetupLiveVideo sets up the camera in the sonar electronics, asks it to
// refocus and shows what the video window last heard of it.

#include "vantu/windows/pages/SetupPage.h"

namespace vantu {

class LiveVideoManager;
class MessageLog;

class SetupLogs : public SetupPage {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdComment1 = 1322, IdComment2 = 1323, IdEnable = 1325, IdLineCount = 1326, IdCmdSock = 1327,
        IdLines = 1328, IdPause = 1329, IdDataSock = 1330, IdVerbose = 1331, IdPressure = 1332,
        IdPitchRoll = 1333, IdSonarMsg = 1334, IdLowAdc = 1335, IdNmea = 1336, IdSerial = 1337,
    };
    static constexpr int ShownLines = 80;

    explicit SetupLogs(MessageLog& log);

    int Exchange(int toControls) override;
    // The number of the newest line listed.
    int NewestShown() const { return newestShown_; }

protected:
    int OwnerChangeCount() override;
    void OnRefresh() override;

private:
    MessageLog& log_;
    int newestShown_ = -1;
};

class SetupLiveVideo : public SetupPage {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdStatus = 1020, IdQuality = 1413, IdDecimation = 1414, IdCapture = 1415, IdNoCompression = 1416,
        IdColour = 1417, IdShowImages = 1418, IdZoom = 1419, IdRefocus = 1420,
    };

    explicit SetupLiveVideo(LiveVideoManager& video);

    int Exchange(int toControls) override;
    void Refocus();

protected:
    int OwnerChangeCount() override;
    void OnRefresh() override;

private:
    LiveVideoManager& video_;
};

} // namespace vantu
