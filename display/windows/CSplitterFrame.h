#pragma once

// The frame ("Split Holder") that fills the upper part of the display window
// and arranges the display views in nested static splitters chosen by the
// system type: side-scan types get one or two sections, each a 2 x 2 grid of
// trace views over waterfall views (port left, starboard right). The frame
// sizes the panes on every size message and on Relayout, keeping the
// proportions the operator last gave the panes by dragging the bars: a drag
// records the panes' sizes and takes the fractions from them; the frame's
// own sizing never does, so the layout survives size messages that come late
// or before any view had a size.

#include <array>
#include <memory>
#include <vector>

#include "platform/draw/Geometry.h"

class QWidget;

namespace platform::ui {
class Splitter;
class Window;
}

namespace nerivade {

class CReflectionView;
class CSBWaterFallView;
class CSBWaveFormView;
class CSubBottomData;
class CWaterFallView;
class CWaveFormView;
class DisplayWindowHost;
struct ApplicationState;

// Layouts by system type; None has no views.
enum class DisplayLayout { None, A, B, C, D, E, F };
DisplayLayout DisplayLayoutOf(int systemType);

// The sizes a sizing rule gives the splitters; -1 leaves a size as it is.
struct SplitterSizes {
    std::array<int, 3> s0Rows{-1, -1, -1};
    std::array<int, 2> s1Rows{-1, -1}, s3Rows{-1, -1};
    std::array<int, 2> s1Cols{-1, -1}, s3Cols{-1, -1};
    int s0Col0 = -1;            // layout A
    int s2Row0 = -1, s4Row0 = -1;  // sub-bottom waterfall rows (the reflection takes the rest)
    std::array<int, 2> s5Rows{-1, -1};
    int s5Col0 = -1, s6Col0 = -1, s7Col0 = -1;
};

// The inputs of a sizing rule.
struct SizingInputs {
    int systemType = 0;
    int width = 0, height = 0;
    // Display split, upper and lower trace pane, upper and lower view fractions.
    std::array<float, 5> fractions{};
    int splitChoice = 0;
    int specialDisplay = 0;
    // Sub-bottom subsystem 0 transmits without an alternate pulse.
    bool singlePulse = false;
};
SplitterSizes ComputeSplitterSizes(const SizingInputs& in);

// The five fractions from the recorded pane sizes (indexes: low port, low
// starboard, high port, high starboard); a fraction whose panes have no
// recorded size keeps the application's current value.
std::array<float, 5> FractionsFromPaneSizes(const ApplicationState& app);

class CSplitterFrame {
public:
    explicit CSplitterFrame(DisplayWindowHost& host);
    ~CSplitterFrame();
    CSplitterFrame(const CSplitterFrame&) = delete;
    CSplitterFrame& operator=(const CSplitterFrame&) = delete;

    // Builds the layout of the system type inside the parent widget, the
    // views registering with the document in pane order; false for a type
    // without a layout or a failed creation (nothing is left built then).
    bool Create(QWidget* parent, CSubBottomData& document);
    bool IsCreated() const { return created_ != 0; }
    // Places the frame in its parent's client pixels; a size message follows.
    void Place(const platform::draw::Rect& rect);
    // Size types: 0 restored, 1 minimised (ignored), 2 maximised.
    void OnSize(int type, int width, int height);
    void Relayout();
    // After the operator dragged a bar of the side-scan sections: records
    // the side-scan panes' sizes and, unless the layout is frozen or being
    // reset, takes the five fractions from them.
    void OnBarDragged();
    platform::ui::Window* Outer() const;

    CWaterFallView* Waterfall(int i) const { return i >= 0 && i < static_cast<int>(waterfalls_.size()) ? waterfalls_[static_cast<std::size_t>(i)].get() : nullptr; }
    CSBWaterFallView* SubBottomWaterfall(int i) const { return i >= 0 && i < static_cast<int>(sbWaterfalls_.size()) ? sbWaterfalls_[static_cast<std::size_t>(i)].get() : nullptr; }
    CSBWaveFormView* SubBottomTrace(int i) const { return i >= 0 && i < static_cast<int>(sbTraces_.size()) ? sbTraces_[static_cast<std::size_t>(i)].get() : nullptr; }
    CWaveFormView* Trace(int i) const { return i >= 0 && i < static_cast<int>(traces_.size()) ? traces_[static_cast<std::size_t>(i)].get() : nullptr; }
    platform::ui::Splitter* Splitter(int i) const { return i >= 0 && i < 8 ? splitters_[static_cast<std::size_t>(i)].get() : nullptr; }
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

private:
    bool BuildSection(int index, int row, unsigned style, CSubBottomData& document);
    platform::ui::Splitter* Nest(int index, int parent, int row, int col, int rows, int cols, unsigned style = 0);
    bool AddSubBottomWaterfall(int splitter, int row, int col, CSubBottomData& document);
    bool AddSubBottomTrace(int splitter, int row, int col, CSubBottomData& document);
    bool AddReflection(int splitter, int row, int col, CSubBottomData& document);
    void Apply(const SplitterSizes& sizes);

    DisplayWindowHost& host_;
    int created_ = 0;
    std::array<std::unique_ptr<platform::ui::Splitter>, 8> splitters_;
    std::vector<std::unique_ptr<CWaveFormView>> traces_;
    std::vector<std::unique_ptr<CWaterFallView>> waterfalls_;
    std::vector<std::unique_ptr<CSBWaterFallView>> sbWaterfalls_;
    std::vector<std::unique_ptr<CSBWaveFormView>> sbTraces_;
    std::vector<std::unique_ptr<CReflectionView>> reflections_;
    int lastWidth_ = -1, lastHeight_ = -1;
};

} // namespace nerivade
