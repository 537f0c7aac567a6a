#pragma once

// Nerivade's display window: a child window filling the main frame's client
// area, holding the display document, the splitter frame of the views and a
// band of control pages along its bottom edge. Its 100 ms timer is the
// heartbeat of the user interface: it drains the display line queue into the
// document, refreshes the visible pages and runs the main frame's periodic
// update every 200 ms, sends the NMEA outputs once a second, lets the sonar
// settings go out and has the views copy their images to the screen.
//
// Start-up creates it once the display parameter store has started:
//
//   CSubBottomWindow* display = new CSubBottomWindow(host);   // host: DisplayWindowHost
//   display->Create(&mainFrame);       // a child in the frame's client; timer running
//   display->ReloadSettings();         // the document's settings, the pages' values
//   ...
//   display->SaveDisplaySettings();    // with every configuration save
//
// The host must outlive the window. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class FrameWindow;
class PropertySheet;
}

namespace nerivade {

class CSplitterFrame;
class CSubBottomData;
class DisplayControlPage;
class DisplayWindowHost;

class CSubBottomWindow : public platform::ui::View {
public:
    // Page slots, 1-based as the table of page classes numbers them.
    static constexpr int kPageSlots = 44;
    static constexpr int kImageCaptureSingle = 41, kImageCaptureDual = 42, kDisk = 43, kStatus = 44;

    explicit CSubBottomWindow(DisplayWindowHost& host);
    ~CSubBottomWindow() override;

    // Creates the window in the main frame's client area (the frame's client
    // becomes this window). A missing frame is fatal ("Frame Creation Error").
    bool Create(platform::ui::FrameWindow* mainFrame);
    void ShowControlPages(std::uint8_t show);
    void Resize(int type, int width, int height);
    void UpdateSideScanLayout();
    void UpdateSubBottomLayout();
    void ReloadSettings();
    void SaveDisplaySettings();

    // One 100 ms tick (the timer calls it).
    void Tick();

    CSubBottomData* Document() const { return document_.get(); }
    CSplitterFrame* Frame() const { return frame_.get(); }
    platform::ui::PropertySheet* Sheet() const { return sheet_.get(); }
    DisplayControlPage* Page(int slot) const;
    int TickCounter() const { return tickCounter_; }
    static int ExceptionCount() { return exceptionCount_; }

    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;

protected:
    void OnTimer(unsigned id) override;

private:
    void CreatePages();
    void Drain();
    void RefreshPages();
    void SendNmea();
    void PulseTableStep(int slot, DisplayControlPage& page);

    DisplayWindowHost& host_;
    std::array<std::unique_ptr<DisplayControlPage>, kPageSlots + 1> pages_;  // [0] unused
    std::unique_ptr<platform::ui::PropertySheet> sheet_;
    std::uint8_t pagesShown_ = 1;
    std::unique_ptr<CSubBottomData> document_;
    platform::draw::Rect sheetRect_;
    std::unique_ptr<CSplitterFrame> frame_;
    platform::ui::FrameWindow* mainFrame_ = nullptr;
    int tickCounter_ = 0;

    static int drainGuard_;
    static int exceptionCount_;
    static int pulseVersion1_, pulseVersion2_;
};

} // namespace nerivade
