#pragma once
// The sub-bottom program's side of the shared waterfall display: its
// displays manager (eight displays of 1400 lines), the display lines made
// from the display processing's records as the manager's tick takes them
// (each written to the track file first), and the host of the display
// windows' views: the program's display channel records, units and colours,
// the cursor read-outs on the main frame's status lines, and a click on a
// ping writing a line to the bottom-digitize file.

#include "display/waterfall/DisplaysManager.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/windows/CWaterfallView.h"
#include "subbottom/DisplayRecord.h"

#include <functional>
#include <memory>
#include <string>

namespace subbottom {

struct DisplayProcessingParameters;

// The program's displays manager.
vantu::DisplaysManager& SubBottomDisplays();

// The display line of a record: its header, both byte lines, the channel,
// the first sample, the tracked bottom (a sample number of the ping, as the
// waterfall marks it), the heave shift, the reflection coefficient, the
// display scale and the pair flag. Both byte lines are as long as the
// shorter of the record's.
vantu::SonarDataCacheElement ToCacheLine(DisplayRecord record);
// What the waterfall reads of a display channel record.
vantu::WaterfallRecord ToWaterfallRecord(const DisplayProcessingParameters& record);

// The displays manager's line source: the next record of the display queue
// as a display line, after its track-file line; null when none waits.
class SubBottomLineSource {
public:
    std::unique_ptr<vantu::SonarDataCacheElement> operator()();

private:
    int lastMark_ = 0;
};

class SubBottomWaterfallHost : public vantu::WaterfallViewHost {
public:
    static SubBottomWaterfallHost& Instance();
    bool CopyRecordIfChanged(vantu::WaterfallRecord& copy, int display) override;
    vantu::WaterfallColours Colours() override;
    std::string UnitLabel() override;
    int UserUnitsToSample(const vantu::WaterfallRecord& record, double value) override;
    double SampleToUserUnits(const vantu::WaterfallRecord& record, double samples) override;
    double StoreZoom(int display, double zoom) override;
    // A click on a ping: the bottom-digitize line of its tracked bottom and
    // the clicked depth, both in the range unit.
    bool OnPingClick(vantu::CWaterfallView& view, const vantu::SonarDataCacheElement& line, int sample) override;
    vantu::DisplayPaneSettings PaneSettings() override;
    std::string ShortUnitLabel() override;
    vantu::WaterfallRecord PeekRecord(int display) override;
    void EditTracker(int display, const std::function<void(vantu::WaterfallRecord&)>& edit) override;
    // The cursor read-outs go to the main frame's status lines.
    void ShowReadout(const std::string& line0) override;
    void ShowStatusText(const std::string& text) override;
    void SetStatusSink(std::function<void(const std::string&)> sink) { statusSink_ = std::move(sink); }
    // "RC %7.1f"
    int PlotReflectionWidth() const override { return 7; }
    int PlotReflectionDecimals() const override { return 1; }

private:
    std::function<void(const std::string&)> statusSink_;
};

} // namespace subbottom
