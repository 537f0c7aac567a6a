#pragma once
// The coverage mapper's main frame: menu, tool bar, a four-pane status bar
// and the chart between them. It turns the commands into operations on the
// chart, the settings, the coverage store and the target list, names the
// coverage files and keeps its placement in section "MainPosition".

#include "coveragemapper/CoverageMapperSettings.h"
#include "coveragemapper/CoverageStore.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/WindowPlacement.h"

#include <cstdint>
#include <functional>
#include <string>

namespace coveragemapper {

class CMainWindow;

class CMainFrame : public platform::ui::FrameWindow {
public:
    static constexpr const char* kTitle = "NerivadeCoverageMapper";
    static constexpr const char* kPlacementSection = "MainPosition";
    // The folder picker of the platform is used from this version on.
    static constexpr int kFolderPickerVersion = 6;

    CMainFrame(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets);
    ~CMainFrame() override;

    void SetChart(CMainWindow* chart) { chart_ = chart; }
    CMainWindow* Chart() const { return chart_; }
    // The name of the next coverage file from the clock's UTC time.
    void NewCoverageFileName();
    // Applies the stored placement (when it has a real rectangle) and shows
    // the window with the stored show command.
    void ShowAtStart();
    void SetStatusText(const std::string& text);
    std::string StatusText() const;
    // A notice for the operator in the text pane: the chart's readout, which
    // the chart's timer writes every 100 ms, waits kNoticeMs before it takes
    // the pane back.
    static constexpr std::uint32_t kNoticeMs = 10000;
    void ShowNotice(const std::string& text);
    // The chart's own status text (each tick); held back while a notice shows.
    void ShowChartStatus(const std::string& text);
    platform::ui::StatusBar* Status() const { return status_; }
    platform::ui::ToolBar* Tools() const { return toolBar_; }
    const platform::ui::WindowPlacement& StoredPlacement() const { return placement_; }
    int OsMajorVersion() const { return osMajorVersion_; }

    // What closing does once the frame is gone (the program's default ends
    // the message loop).
    std::function<void()> onClosed;

protected:
    int OnCreate() override;
    void OnClose() override;

private:
    void Toggle(int& value);
    bool noticeShown_ = false;
    std::uint32_t noticeSince_ = 0;
    void ChooseColour(ColourSlot slot);
    void OpenFile(const std::string& extension, const std::string& filter);
    void SelectFolder();
    void NewFile();
    void ClearTrack();
    void ReadPlacement();
    void WritePlacement();
    void RedrawRequest();

    CoverageMapperSettings& settings_;
    CoverageStore& store_;
    TargetList& targets_;
    CMainWindow* chart_ = nullptr;
    platform::ui::ToolBar* toolBar_ = nullptr;
    platform::ui::StatusBar* status_ = nullptr;
    bool toolBarShown_ = true;
    bool closing_ = false;
    platform::ui::WindowPlacement placement_;
    int osMajorVersion_ = kFolderPickerVersion;
};

} // namespace coveragemapper
