/*
 * Answers the display window's calls by handing each to the part of the program that owns the
 * data: the main frame, SonarIF, the NMEA outputs, the navigation settings or the storage
 * settings. The host keeps only references and copies nothing ahead, so an answer reflects the
 * state at the moment of the call. The two update calls first ask the frame whether it has shut
 * down. Control pages come from a chain of factories tried in order, ending with the base class.
 */
#include "nerivade/windows/NerivadeDisplayHost.h"

#include "controlpages/windows/DisplaySetupPages.h"
#include "controlpages/windows/TransmitPages.h"
#include "core/SonarIF.h"
#include "display/DisplayParameterStore.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/proppageStatusAlt.h"
#include "navigation/NavigationInput.h"
#include "navigation/NmeaOutput.h"
#include "recording/RecordingStatus.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

// The references are bound here and used for the host's whole life, so all five objects must
// outlive it. specialDisplay is held by reference too, so a value set after construction is still
// seen by SpecialDisplay().
NerivadeDisplayHost::NerivadeDisplayHost(ApplicationState& state, DisplayParameterStore& store,
                                         NavigationInput& navigation, CMainFrame& frame, const int& specialDisplay)
    : state_(state), store_(store), navigation_(navigation), frame_(frame), specialDisplay_(specialDisplay)
{
}

int NerivadeDisplayHost::SpecialDisplay() const { return specialDisplay_; }

void NerivadeDisplayHost::SonarUpdate()
{
    // Once the frame has run its shut-down sequence the sonar is no longer told anything.
    if (!frame_.ShutDown())
        SonarIF::Instance().Update();
}

void NerivadeDisplayHost::PeriodicUpdate()
{
    // Both conditions are needed: a frame that has not shut down may still have no window.
    if (!frame_.ShutDown() && frame_.HasWindow())
        frame_.PeriodicUpdate();
}

void NerivadeDisplayHost::SendDepth(float metres) { NmeaOutputSendDpt(metres); }
void NerivadeDisplayHost::SendDepth2(float metres) { NmeaOutputSendDcu(metres); }
// Altitude and heading arrive as double and are narrowed to float, the type passed on to the
// outputs.
void NerivadeDisplayHost::SendAltitude(double metres) { NmeaOutputSendDbt(static_cast<float>(metres)); }
void NerivadeDisplayHost::SendHeading(double degrees) { NmeaOutputSendHdg(static_cast<float>(degrees)); }

int NerivadeDisplayHost::PulseTableVersion(int subsystem) const
{
    return SonarIF::Instance().GetPulseTableVersion(subsystem);
}

TargetNavigationOffsets NerivadeDisplayHost::NavigationOffsets() const
{
    // The array is copied from a single GetSettings() call, so the ten offsets below belong to one
    // reading of the settings.
    const std::array<float, 16> o = navigation_.GetSettings().offsets;
    TargetNavigationOffsets t;
    t.XOffset = o[OffsetX];
    t.YOffset = o[OffsetY];
    t.LatOffset = o[OffsetLat];
    t.LonOffset = o[OffsetLon];
    t.DepthOffset = o[OffsetDepth];
    t.HeadingOffset = o[OffsetHeading];
    t.PitchOffset = o[OffsetPitch];
    t.RollOffset = o[OffsetRoll];
    t.AftOffset = o[OffsetAft];
    t.StarboardOffset = o[OffsetStarboard];
    return t;
}

std::string NerivadeDisplayHost::DataFileName() const
{
    StorageSettingsStore& store = StorageSettingsStore::Instance();
    std::int32_t recordMode = kRecordStopped, playbackMode = kPlaybackStopped;
    std::string playbackFile;
    // The callback only copies values out; the choice between them is made after Read returns. A
    // folder and file are joined with a backslash, so "C:\Data" and "a.qdx" give "C:\Data\a.qdx",
    // while an empty folder leaves the bare file name.
    store.Read([&](const StorageSettings& s) {
        recordMode = s.RecordMode;
        playbackMode = s.PlaybackMode;
        playbackFile = s.PlaybackDir.empty() ? s.PlaybackFile : s.PlaybackDir + "\\" + s.PlaybackFile;
    });
    const RecordingStatus status = store.GetFileStatus();
    // Recording takes precedence over playback. If no slot or base name is known yet, control
    // falls through to the playback test instead of returning.
    if (recordMode == kRecord) {
        // The data file of the set first, else the first file the set has open.
        constexpr int QdxSlot = 1;
        if (!status.SlotFileName[QdxSlot].empty())
            return status.SlotFileName[QdxSlot];
        for (const std::string& name : status.SlotFileName)
            if (!name.empty())
                return name;
        if (!status.RecordBaseName.empty())
            return status.RecordBaseName;
    }
    // The name reported by the file status wins; the name built from the settings stands in while
    // that one is empty.
    if (playbackMode == kPlay || playbackMode == kPaused)
        return status.PlaybackFileName.empty() ? playbackFile : status.PlaybackFileName;
    return {};
}

DisplayControlPage* NerivadeDisplayHost::CreatePage(int slot, int captureChannel, CSubBottomWindow& window,
                                                    CSubBottomData& document)
{
    if (slot == CSubBottomWindow::kStatus)
        return new proppageStatusAlt(&document, &store_.General(), state_.SystemType.load(), &navigation_);
    // The transmit and receive pages (slots 1 to 15).
    if (slot >= 1 && slot <= CSubBottomData::kReadoutPageSlots) {
        const TransmitPageContext context{&SonarIF::Instance(), state_.SystemType.load(), &window, &document};
        // A null result means the factory has no page for this slot, so the search goes on with
        // the set-up pages and then the base class.
        if (DisplayControlPage* page = CreateTransmitOrReceivePage(slot, context))
            return page;
    }
    // The display and set-up pages and the Disk page.
    const DiskPageContext disk{nullptr, &SonarIF::Instance(), state_.SystemType.load(), &store_};
    if (DisplayControlPage* page = CreateDisplaySetupPage(slot, document, disk))
        return page;
    return DisplayWindowHost::CreatePage(slot, captureChannel, window, document);
}

}  // namespace nerivade
