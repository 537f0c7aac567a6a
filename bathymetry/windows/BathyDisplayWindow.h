#pragma once
// The common part of the four bathymetry displays: a modeless window in a
// slot of the main frame that draws, on each periodic update, the newest
// frame that the display processing queued for it (older ones are freed
// unseen) into a memory bitmap, and shows that bitmap. Resizing tells the
// display processing the new size through the window's entry of the
// bathymetry display record, so the next frames are laid out for it.
//
// Close, Done and Cancel all end the window for the frame (its open flag is
// cleared), unlike the parameter dialogs, whose Escape only hides them.

#include <memory>
#include <vector>

#include "display/BathyPointFrame.h"
#include "display/DisplayParameterStore.h"
#include "mainframe/FrameDialog.h"
#include "platform/draw/Bitmap.h"

namespace nerivade {

class BathyDisplayWindow : public MainFrameDialog {
public:
    using Queue = DisplayParameterStore::BathyQueue;

    BathyDisplayWindow(const platform::ui::DialogTemplate& dialogTemplate, DisplayParameterStore& store, Queue queue);
    ~BathyDisplayWindow() override;

    // The frame's periodic update.
    void RefreshIfChanged() override { UpdateDisplay(); }
    void UpdateDisplay() override;

    // What the window shows (the client size).
    const platform::draw::Bitmap& Surface() const { return surface_; }

protected:
    // Draws the newest frame (never null) into the surface, which has the
    // client size and is black.
    virtual void DrawFrame(const BathyPointFrame& frame) = 0;
    // After a resize with nothing queued: the surface is black again; what
    // stays around the plot (strips) is drawn here.
    virtual void DrawBackground() {}
    // Nothing queued and no resize pending: the last drawing stays unless
    // this draws something else (true).
    virtual bool DrawIdle() { return false; }
    // Every frame taken off the queue, oldest first (never empty); the
    // default draws the newest and frees them all.
    virtual void DrawQueued(std::vector<std::unique_ptr<BathyPointFrame>> frames);

    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnSize(int type, int cx, int cy) override;
    void OnCancel() override { OnOK(); }
    bool OnInitDialog() override;

    DisplayParameterStore& Store() { return store_; }
    BathyBinningParameters Binning() const { return store_.GetBinning(); }
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    platform::draw::Bitmap& MutableSurface() { return surface_; }

    // The surface at the client size, black.
    void ResetSurface();
    // "No Data to Display" while the binning is off (true when drawn).
    bool NoDataWhileBinningOff();

private:
    // The window's area and scales in the display record.
    void WriteArea(int cx, int cy);

    DisplayParameterStore& store_;
    Queue queue_;
    int width_ = 0;
    int height_ = 0;
    bool resized_ = false;
    platform::draw::Bitmap surface_;
};

} // namespace nerivade
