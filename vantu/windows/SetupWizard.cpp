/*
 * Carries out the wizard buttons by bringing a tab to the front, changing the settings store
 * behind it and telling the operator in a message box. CollectRawData works through sonar, display
 * and disk in that order and gives up at the first tab or subsystem it cannot find, keeping what
 * it has stored so far. Its last step stores the recorder as stopped and leaves a copy in
 * pending_, which StartRecording uses up once, either from the timer or directly.
 */
#include "vantu/windows/SetupWizard.h"

#include "platform/process/MessageBox.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/SonarIF.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
namespace box = platform::process;

const DialogTemplate SetupWizard::Template{0, "Wizard", 330, 262, kPage, {
    PushButton(IdConnection, "Set Up Connection to the Sonar", 60, 30, 210, 18),
    PushButton(IdSubbottom, "Collect Raw Data for Subbottom", 60, 60, 210, 18),
    PushButton(IdLowSideScan, "Collect Raw Data for SSL", 60, 84, 210, 18),
    PushButton(IdHighSideScan, "Collect Raw Data for SSH", 60, 108, 210, 18),
}};

namespace {

constexpr const char* kFailed = "Wizard Failed";
constexpr const char* kInfo = "Wizard Info";

void Fail(const char* text) { box::MessageBox(text, kFailed, box::MB_OK); }

} // namespace

SetupWizard::SetupWizard(Services services) : PropertyPage(Template), services_(std::move(services))
{
    // Stores the caller leaves null become the program's shared instances, so the handlers use
    // these pointers without a test.
    if (!services_.sonar)
        services_.sonar = &SonarIF::Instance();
    if (!services_.displays)
        services_.displays = &DisplayParameterStore::Instance();
    if (!services_.storage)
        services_.storage = &StorageSettingsStore::Instance();
    if (!services_.selectTab)
        services_.selectTab = [](std::string_view) { return 0; };
    On(BN_CLICKED, IdConnection, [this] { SetUpConnection(); });
    // The arguments are the caption start of the tab, the subsystem number to look for and the
    // channel for display 0.
    On(BN_CLICKED, IdSubbottom, [this] { CollectRawData("SB", 0, 0); });
    On(BN_CLICKED, IdLowSideScan, [this] { CollectRawData("SSL", 20, 2); });
    On(BN_CLICKED, IdHighSideScan, [this] { CollectRawData("SSH", 21, 4); });
}

void SetupWizard::SetUpConnection()
{
    // The result is not needed: the advice is shown whether or not the tab was found.
    services_.selectTab("Net");
    box::MessageBox("On the Bottom Right of the Vantu Window the NET box will blink RED if the is no connection.  "
                    "Enter the TCP/IP Address and Socket Number of the Sonar on the Network Tab",
                    "Sonar Connection Info", box::MB_OK | box::MB_SYSTEMMODAL);
}

void SetupWizard::CollectRawData(const char* tab, int subsystem, int channel)
{
    char question[160];
    std::snprintf(question, sizeof question, "Do you want to collect a %s raw data file for diagnostic purposes?", tab);
    if (box::MessageBox(question, "Collect Raw Data", box::MB_YESNO) != box::IDYES)
        return;
    if (!services_.selectTab(tab)) {
        Fail("I dont see a subbottom configured.  Giving up");
        return;
    }
    // The subsystem must be there before any sonar is switched off.
    SonarIF& sonar = *services_.sonar;
    // Limits the loops to records that exist when fewer than SonarRecords sonars are present.
    const int records = std::min(SonarRecords, sonar.GetNumSonars());
    int found = -1;
    // The loop runs to the end, so with duplicates the last one wins: if records 0 and 2 both hold
    // subsystem 20, found is 2.
    for (int i = 0; i < records; ++i)
        if (sonar.GetSettings(i).SubSystem == subsystem)
            found = i;
    if (found < 0) {
        Fail("I dont see this subsystem configured.  Giving up");
        return;
    }
    // Switches off the chosen sonar too; it comes back on with its new settings below. Records
    // already off are not stored again.
    for (int i = 0; i < records; ++i) {
        SubsystemSettings s = sonar.GetSettings(i);
        if (s.SonarOn) {
            s.SonarOn = 0;
            sonar.SetSettings(s, i);
        }
    }
    // Read after the loop so that it starts from what is stored now; fields not set below keep
    // their values. As the message says, ADCDepth 100 is the 100 ms window, PingRate 1 the 1 Hz
    // and Trigger 0 the internal trigger.
    SubsystemSettings s = sonar.GetSettings(found);
    s.ADCDelay = 0.0f;
    s.ADCDepth = 100.0f;
    s.WindowUnits = 1;
    s.ADCFrameDecimator = 1;
    s.ADCPixelDecimator = 1;
    s.PingRate = 1.0f;
    s.RangeOrRate = 0;
    s.SonarOn = 1;
    s.OverallPulsePower = 100.0f;
    s.Trigger = 0;
    s.DataType = 2;
    sonar.SetSettings(s, found);
    box::MessageBox("I am setting up for raw data mode, internally triggered, and pinging on at 1 Hz with a data "
                    "window of 100 ms",
                    kInfo, box::MB_OK);

    if (!services_.selectTab("D0")) {
        Fail("I cannot find display 0.  Giving up");
        return;
    }
    {
        DisplayParameterStore& displays = *services_.displays;
        // The reference is for use between lock and unlock only. The block ends before the message
        // box, so the lock is not held while the operator reads.
        DisplayProcessingParameters& d = displays.LockChannelParameters(0);
        d.Channel = channel;
        ++d.NormaliseRequests;
        // Subsystems 20 and 21 give 1, subsystem 0 gives 0.
        d.DualChannel = subsystem >= 10 ? 1 : 0;
        d.MarkChanged();
        displays.UnlockChannelParameters(0);
    }
    box::MessageBox("I am setting Display 0 to show Data so you can watch it come in.  If you dont see a waterfall "
                    "then there is some other problem (like no sonar connection)",
                    kInfo, box::MB_OK);

    if (!services_.selectTab("Disk")) {
        Fail("I cannot find a disk tab.  Giving up");
        return;
    }
    // The recorder maps the Windows folder name when it opens the file.
    StorageSettings st = services_.storage->GetSettings();
    st.RecordDir = RecordDir;
    st.RecordFile = RecordFile;
    st.AcquireMode = 0;
    st.Mode = StorageSettings::Stopped;
    services_.storage->SetSettings(st);
    // StartRecording stores this same copy again, with only Mode changed.
    pending_ = st;
    // A timer needs a window. With one, this returns before recording begins; without one, the
    // start follows at once.
    if (HasWindow())
        SetTimer(RecordTimer, RecordDelayMs);
    else
        StartRecording();
}

void SetupWizard::OnTimer(unsigned id)
{
    if (id != RecordTimer) {
        PropertyPage::OnTimer(id);
        return;
    }
    // Stopped first because StartRecording ends in a message box, during which a running timer
    // could fire again.
    KillTimer(RecordTimer);
    StartRecording();
}

void SetupWizard::StartRecording()
{
    if (!pending_)
        return;
    StorageSettings st = *pending_;
    // Emptied before the store and the message box, so a second call finds nothing to start.
    pending_.reset();
    st.Mode = StorageSettings::Record;
    services_.storage->SetSettings(st);
    box::MessageBox("I am setting the Disk to record data in DiagData_xxx.qdx. Please press the STOP button when "
                    "enough data has been collected.",
                    kInfo, box::MB_OK);
}

} // namespace vantu
