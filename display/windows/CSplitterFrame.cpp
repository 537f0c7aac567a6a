/*
 * Turns the system type into a tree of nested splitters with the display views in their panes, and
 * shares out the frame's width and height among them. Create builds the tree and keeps the views
 * in one list per kind, in the order they were made. Sizing then runs one way: OnSize stores the
 * size, Relayout gathers the inputs, ComputeSplitterSizes works out the pixels and Apply hands
 * them to the splitters. OnBarDragged goes the other way and turns measured panes back into
 * splitFraction, which the next Relayout reads. Relayout does nothing until Create has succeeded.
 */
#include "display/windows/CSplitterFrame.h"

#include <algorithm>
#include <cmath>

#include "display/windows/CSBWaterFallView.h"
#include "display/windows/CSBWaveFormView.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/CWaveFormView.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/ui/Splitter.h"

namespace nerivade {

namespace {

constexpr int kMinimum = 10;

bool In(int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); }

// Rows of a side-scan section of height h with trace fraction t.
std::array<int, 2> Section(int h, float t) {
    // Ten pixels stay out of both rows, and the second row is found by subtraction so that
    // truncation loses nothing: h 410 with t 0.25 gives 100 and 300, h 300 gives 72 and 218. Below
    // h 10 a row can come out negative, which Apply skips.
    const int row0 = static_cast<int>(static_cast<float>(h - 10) * t);
    return {row0, h - row0 - 10};
}

} // namespace

// The type numbers that fall through to None, among them negative ones and those above 53, get no
// splitters at all. CSubBottomData.cpp keeps its own lists of the same numbers to decide which
// views it feeds, so a type moved here has to be moved there too.
DisplayLayout DisplayLayoutOf(int t) {
    if (In(t, {17, 19})) return DisplayLayout::A;
    if (In(t, {1, 12, 18, 27, 30, 33})) return DisplayLayout::B;
    if (In(t, {5, 48, 49})) return DisplayLayout::C;
    if (In(t, {0, 4, 10, 13, 14, 15, 16, 20, 22, 26, 28, 32, 34, 52, 53}) || (t >= 37 && t <= 47))
        return DisplayLayout::D;
    if (In(t, {50, 51})) return DisplayLayout::E;
    if (In(t, {6, 29})) return DisplayLayout::F;
    return DisplayLayout::None;
}

// Heights come from the port panes alone, as both columns of a section share their rows. With the
// high trace and waterfall at 60 and 240 and the low ones at 40 and 160, the display split is 300
// / 500 = 0.6 and both trace fractions are 0.2.
std::array<float, 5> FractionsFromPaneSizes(const ApplicationState& app) {
    const auto& th = app.traceHeights;
    const auto& wh = app.waterfallHeights;
    const auto& ww = app.waterfallWidths;
    const float m = static_cast<float>(th[2] + wh[2]);
    const float l = static_cast<float>(th[0] + wh[0]);
    // A fraction whose panes have no recorded size (not shown, or never
    // sized) keeps its value: taking 0 for it would hide the panes for good.
    std::array<float, 5> f = app.splitFraction;
    if (l >= 1 && m >= 1) f[0] = m / (l + m);
    if (m >= 1) f[1] = static_cast<float>(th[2]) / m;
    if (l >= 1) f[2] = static_cast<float>(th[0]) / l;
    // Widths come from the waterfalls, whose columns the traces above them share. Port over port
    // plus starboard gives the fraction, so 400 beside 600 yields 0.4.
    const float upper = static_cast<float>(ww[2] + ww[3]);
    const float lower = static_cast<float>(ww[0] + ww[1]);
    if (upper >= 1) f[3] = static_cast<float>(ww[2]) / upper;
    if (lower >= 1) f[4] = static_cast<float>(ww[0]) / lower;
    return f;
}

// Works on its inputs alone and touches no window. An empty frame or a type without a layout
// returns with -1 throughout, so Apply then changes nothing.
SplitterSizes ComputeSplitterSizes(const SizingInputs& in) {
    SplitterSizes s;
    const int W = in.width, H = in.height;
    const DisplayLayout layout = DisplayLayoutOf(in.systemType);
    if (W <= 0 || H <= 0 || layout == DisplayLayout::None) return s;
    const float split = in.fractions[0], upperTrace = in.fractions[1], lowerTrace = in.fractions[2];
    // Eleven pixels of the width stay out of both columns, and starboard is the remainder: W 1011
    // with a fraction of 0.5 gives 500 and 500. Upper and lower sections have separate fractions,
    // so their column bars need not line up.
    auto columns = [&] {
        const int w = W - 11;
        s.s1Cols[0] = static_cast<int>(in.fractions[3] * static_cast<float>(w));
        s.s1Cols[1] = W - s.s1Cols[0] - 11;
        s.s3Cols[0] = static_cast<int>(in.fractions[4] * static_cast<float>(w));
        s.s3Cols[1] = W - s.s3Cols[0] - 11;
    };
    switch (layout) {
    case DisplayLayout::A:
        s.s0Col0 = static_cast<int>(W * 0.875);
        return s;
    case DisplayLayout::C: {
        // A single pulse leaves the upper section without data of its own, so it gets no height
        // and the lower one takes H - 10. Otherwise the halves are equal, H 610 giving 300 and
        // 300.
        const int top = in.singlePulse ? 0 : (H - 10) / 2;
        const int bottom = H - top - 10;
        s.s0Rows = {top, bottom, -1};
        // With no special display the waterfall row takes the section's full height and leaves the
        // reflection strip none; otherwise the strip has the last quarter.
        s.s2Row0 = in.specialDisplay == 0 ? top : static_cast<int>(top * 0.75);
        s.s4Row0 = in.specialDisplay == 0 ? bottom : static_cast<int>(bottom * 0.75);
        s.s1Cols = {static_cast<int>(W * 0.875), -1};
        s.s3Cols = {static_cast<int>(W * 0.875), -1};
        return s;
    }
    case DisplayLayout::B:
    case DisplayLayout::D: {
        // Layout B ignores splitChoice and shows the lower section only. In layout D a choice of 1
        // keeps the lower section and 2 the upper, except for type 16, which shows both whatever
        // the choice.
        const bool lowerOnly = layout == DisplayLayout::B || (in.splitChoice == 1 && in.systemType != 16);
        const bool upperOnly = layout == DisplayLayout::D && in.splitChoice == 2 && in.systemType != 16;
        if (lowerOnly) {
            s.s0Rows = {0, H, -1};
            s.s1Rows = {0, 0};
            s.s3Rows = Section(H, lowerTrace);
        } else if (upperOnly) {
            s.s0Rows = {H, 0, -1};
            s.s1Rows = Section(H, upperTrace);
            s.s3Rows = {0, 0};
        } else {
            // Both sections show: H 610 with a split of 0.5 gives 300 and 300, the missing 10
            // being left out of the rows. In a frame lower than 10 the results can be negative,
            // and such a row keeps its -1.
            const int top = static_cast<int>(static_cast<float>(H - 10) * split);
            const int bottom = H - top - 10;
            if (top >= 0) s.s0Rows[0] = top;
            if (bottom >= 0) s.s0Rows[1] = bottom;
            // Section needs at least 10 pixels to give rows that are not negative; below that the
            // inner rows keep the sizes they had.
            if (top >= 10) s.s1Rows = Section(top, upperTrace);
            if (bottom >= 10) s.s3Rows = Section(bottom, lowerTrace);
        }
        columns();
        return s;
    }
    case DisplayLayout::E:
    case DisplayLayout::F: {
        // The share of the height that the two side-scan sections get together; the sub-bottom
        // part at the bottom has the rest.
        const double f = layout == DisplayLayout::F ? 0.8 : 0.7;
        int top = 0, middle = 0, bottom = 0;
        switch (in.specialDisplay) {
        case 1: top = H - 10; break;
        case 2: middle = H - 10; break;
        case 3: bottom = H - 10; break;
        default: {
            // In layout F, H 1010 gives g = 800, a split of 0.5 makes top and middle 400 each, and
            // bottom is 1010 - 800 - 10 = 200. Taking bottom by subtraction makes it absorb what
            // the truncations drop.
            const double g = (H - 10) * f;
            top = static_cast<int>(split * static_cast<float>(g));
            middle = static_cast<int>(g - top);
            bottom = H - top - middle - 10;
        }
        }
        const std::array<int, 3> rows{top, middle, bottom};
        for (std::size_t i = 0; i < 3; ++i)
            if (rows[i] >= 0) s.s0Rows[i] = rows[i];
        // A special display gives the trace row no height, so the waterfalls fill the section that
        // is shown.
        if (top >= 10) s.s1Rows = in.specialDisplay == 0 ? Section(top, upperTrace) : std::array<int, 2>{0, top - 10};
        if (middle >= 10) s.s3Rows = in.specialDisplay == 0 ? Section(middle, lowerTrace) : std::array<int, 2>{0, middle - 10};
        columns();
        if (layout == DisplayLayout::F) {
            s.s5Col0 = static_cast<int>(W * 0.875);
        } else {
            // Splitter 5 stacks two sub-bottom sections here, and a single pulse closes the upper
            // one as in layout C. An odd height gives the extra pixel to the lower section: 201
            // becomes 100 and 101.
            const int half = in.singlePulse ? 0 : bottom / 2;
            s.s5Rows = {half, bottom - half};
            s.s2Row0 = in.specialDisplay == 0 ? half : static_cast<int>(half * 0.75);
            s.s4Row0 = in.specialDisplay == 0 ? bottom - half : static_cast<int>((bottom - half) * 0.75);
            s.s6Col0 = s.s7Col0 = static_cast<int>(W * 0.875);
        }
        return s;
    }
    default:
        return s;
    }
}

CSplitterFrame::CSplitterFrame(DisplayWindowHost& host) : host_(host) {}

CSplitterFrame::~CSplitterFrame() {
    // Views go before the splitters that hold their windows.
    waterfalls_.clear();
    traces_.clear();
    sbWaterfalls_.clear();
    sbTraces_.clear();
    reflections_.clear();
    // Slot 0 goes last because the other splitters hang from it, directly or through one another.
    for (int i = 7; i >= 0; --i) splitters_[static_cast<std::size_t>(i)].reset();
}

platform::ui::Window* CSplitterFrame::Outer() const { return splitters_[0].get(); }

// Views are created row by row, port before starboard, and that order is a contract: the document
// hands out its slots in order of registration, and OnBarDragged tells the panes apart by their
// position in traces_ and waterfalls_. The section is stored only when all four views exist.
bool CSplitterFrame::BuildSection(int index, int row, unsigned style, CSubBottomData& document) {
    auto section = std::make_unique<platform::ui::Splitter>();
    if (!section->CreateStatic(*splitters_[0], row, 0, 2, 2, style)) return false;
    for (int col = 0; col < 2; ++col) {
        auto trace = std::make_unique<CWaveFormView>();
        trace->AttachDocument(&document);
        if (!section->CreateView(0, col, *trace)) return false;
        traces_.push_back(std::move(trace));
    }
    for (int col = 0; col < 2; ++col) {
        auto waterfall = std::make_unique<CWaterFallView>();
        waterfall->AttachDocument(&document);
        if (!section->CreateView(1, col, *waterfall)) return false;
        waterfalls_.push_back(std::move(waterfall));
    }
    section->SetRowInfo(0, 0, kMinimum);
    section->SetRowInfo(1, 0, kMinimum);
    section->SetColumnInfo(0, 0, kMinimum);
    section->SetColumnInfo(1, 0, kMinimum);
    splitters_[static_cast<std::size_t>(index)] = std::move(section);
    return true;
}

// Places a splitter in one pane of a splitter made earlier, so the parent's slot must be filled
// first; an empty parent slot or a failed creation returns null and leaves the slot at index
// untouched.
platform::ui::Splitter* CSplitterFrame::Nest(int index, int parent, int row, int col, int rows, int cols,
                                             unsigned style) {
    auto sp = std::make_unique<platform::ui::Splitter>();
    if (!splitters_[static_cast<std::size_t>(parent)] ||
        !sp->CreateStatic(*splitters_[static_cast<std::size_t>(parent)], row, col, rows, cols, style))
        return nullptr;
    for (int r = 0; r < rows; ++r) sp->SetRowInfo(r, 0, kMinimum);
    for (int c = 0; c < cols; ++c) sp->SetColumnInfo(c, 0, kMinimum);
    splitters_[static_cast<std::size_t>(index)] = std::move(sp);
    return splitters_[static_cast<std::size_t>(index)].get();
}

// The document is attached before the window is created, and a view joins the list only once it
// has its pane. The target splitter is not checked, so Nest must have succeeded for it.
bool CSplitterFrame::AddSubBottomWaterfall(int splitter, int row, int col, CSubBottomData& document) {
    auto view = std::make_unique<CSBWaterFallView>();
    view->AttachDocument(&document);
    if (!splitters_[static_cast<std::size_t>(splitter)]->CreateView(row, col, *view)) return false;
    sbWaterfalls_.push_back(std::move(view));
    return true;
}

bool CSplitterFrame::AddSubBottomTrace(int splitter, int row, int col, CSubBottomData& document) {
    auto view = std::make_unique<CSBWaveFormView>();
    view->AttachDocument(&document);
    if (!splitters_[static_cast<std::size_t>(splitter)]->CreateView(row, col, *view)) return false;
    sbTraces_.push_back(std::move(view));
    return true;
}

bool CSplitterFrame::AddReflection(int splitter, int row, int col, CSubBottomData& document) {
    auto view = std::make_unique<CReflectionView>();
    view->AttachDocument(&document);
    if (!splitters_[static_cast<std::size_t>(splitter)]->CreateView(row, col, *view)) return false;
    reflections_.push_back(std::move(view));
    return true;
}

bool CSplitterFrame::Create(QWidget* parent, CSubBottomData& document) {
    using platform::ui::WS_HSCROLL;
    using platform::ui::WS_VSCROLL;
    const DisplayLayout layout = DisplayLayoutOf(host_.App().SystemType.load());
    if (layout == DisplayLayout::None) return false;
    const int rows = layout == DisplayLayout::A ? 1 : layout == DisplayLayout::E || layout == DisplayLayout::F ? 3 : 2;
    const int cols = layout == DisplayLayout::A ? 2 : 1;
    auto outer = std::make_unique<platform::ui::Splitter>();
    // From here on ok carries the result through chains of &&, so the first failure stops further
    // building and one cleanup block below serves every layout.
    bool ok = outer->CreateStatic(parent, rows, cols, layout == DisplayLayout::A ? WS_VSCROLL : 0u);
    if (ok) {
        splitters_[0] = std::move(outer);
        for (int r = 0; r < rows; ++r) splitters_[0]->SetRowInfo(r, 0, kMinimum);
        for (int c = 0; c < cols; ++c) splitters_[0]->SetColumnInfo(c, 0, kMinimum);
    }
    // A sub-bottom section: waterfall over reflection on the left, the trace on the right.
    auto sectionR = [&](int outerIndex, int waterfalls, int parentIndex, int row) {
        return Nest(outerIndex, parentIndex, row, 0, 1, 2) != nullptr &&
               Nest(waterfalls, outerIndex, 0, 0, 2, 1, WS_VSCROLL) != nullptr;
    };
    switch (layout) {
    case DisplayLayout::A:
        ok = ok && AddSubBottomWaterfall(0, 0, 0, document) && AddSubBottomTrace(0, 0, 1, document);
        break;
    case DisplayLayout::B:
        // Both sections are built although layout B shows only the lower one. The upper views take
        // the document's high slots 2 and 3, which leaves the low slots 0 and 1 to the visible
        // section.
        ok = ok && BuildSection(1, 0, 0, document) && BuildSection(3, 1, WS_HSCROLL, document);
        break;
    case DisplayLayout::D:
        ok = ok && BuildSection(1, 0, WS_HSCROLL, document) && BuildSection(3, 1, WS_HSCROLL, document);
        break;
    case DisplayLayout::C:
        // The lower section's views come first so that they take the document's slot 0 and receive
        // channel 0; the upper section gets slot 1. Swapping the calls would swap the channels on
        // screen.
        ok = ok && sectionR(1, 2, 0, 0) && sectionR(3, 4, 0, 1) && AddSubBottomWaterfall(4, 0, 0, document) &&
             AddReflection(4, 1, 0, document) && AddSubBottomTrace(3, 0, 1, document) &&
             AddSubBottomWaterfall(2, 0, 0, document) && AddReflection(2, 1, 0, document) &&
             AddSubBottomTrace(1, 0, 1, document);
        break;
    case DisplayLayout::E:
        ok = ok && BuildSection(1, 0, WS_HSCROLL, document) && BuildSection(3, 1, WS_HSCROLL, document) &&
             Nest(5, 0, 2, 0, 2, 1) != nullptr && sectionR(6, 2, 5, 0) && sectionR(7, 4, 5, 1) &&
             AddSubBottomWaterfall(4, 0, 0, document) && AddReflection(4, 1, 0, document) &&
             AddSubBottomTrace(7, 0, 1, document) && AddSubBottomWaterfall(2, 0, 0, document) &&
             AddReflection(2, 1, 0, document) && AddSubBottomTrace(6, 0, 1, document);
        break;
    case DisplayLayout::F:
        ok = ok && BuildSection(1, 0, WS_HSCROLL, document) && BuildSection(3, 1, WS_HSCROLL, document) &&
             Nest(5, 0, 2, 0, 1, 2) != nullptr && AddSubBottomWaterfall(5, 0, 0, document) &&
             AddSubBottomTrace(5, 0, 1, document);
        break;
    default:
        ok = false;
    }
    if (!ok) {
        waterfalls_.clear();
        traces_.clear();
        sbWaterfalls_.clear();
        sbTraces_.clear();
        reflections_.clear();
        for (int i = 7; i >= 0; --i) splitters_[static_cast<std::size_t>(i)].reset();
        return false;
    }
    // The operator's drags of the side-scan bars set the fractions.
    if (layout != DisplayLayout::A && layout != DisplayLayout::C)
        for (int i : {0, 1, 3})
            if (auto* sp = Splitter(i)) sp->SetDragHandler([this] { OnBarDragged(); });
    created_ = 1;
    return true;
}

void CSplitterFrame::Place(const platform::draw::Rect& rect) {
    if (!splitters_[0]) return;
    splitters_[0]->MoveWindow(rect);
    OnSize(0, rect.Width(), rect.Height());
}

// Minimising returns before the size is stored, so a later Relayout still works with the last real
// size.
void CSplitterFrame::OnSize(int type, int width, int height) {
    if (type != 0 && type != 2) return;
    lastWidth_ = width;
    lastHeight_ = height;
    // The fractions stay as the operator last dragged them (OnBarDragged)
    // or as the layout commands set them: the frame's own sizing never
    // changes them, however late the window's size messages come.
    ApplicationState& app = host_.App();
    app.layoutInProgress = 1;
    Relayout();
    app.layoutInProgress = 0;
}

void CSplitterFrame::OnBarDragged() {
    ApplicationState& app = host_.App();
    // Every side-scan pane's size as it is now, in one go (the panes a drag
    // did not touch keep theirs): the upper section holds the high
    // frequency (indexes 2 and 3), the lower the low frequency (0 and 1).
    auto shown = [](const platform::ui::Window* view, bool width) {
        // A hidden pane counts as 0, which FractionsFromPaneSizes takes as not recorded, so hiding
        // a section does not disturb its fractions.
        if (view == nullptr || !view->IsWindowVisible()) return 0;
        const platform::ui::Rect r = view->GetClientRect();
        return width ? r.right - r.left : r.bottom - r.top;
    };
    for (std::size_t i = 0; i < 4 && i < traces_.size() && i < waterfalls_.size(); ++i) {
        // List positions 0 and 1 are the upper section and go to indexes 2 and 3; positions 2 and
        // 3 go to 0 and 1.
        const std::size_t index = i < 2 ? i + 2 : i - 2;
        app.traceWidths[index] = shown(traces_[i].get(), true);
        app.traceHeights[index] = shown(traces_[i].get(), false);
        app.waterfallWidths[index] = shown(waterfalls_[i].get(), true);
        app.waterfallHeights[index] = shown(waterfalls_[i].get(), false);
    }
    if (app.ratioFreeze.load() == 0 && app.layoutReset.load() == 0) app.splitFraction = FractionsFromPaneSizes(app);
}

void CSplitterFrame::Relayout() {
    if (created_ == 0 || lastWidth_ <= 0 || lastHeight_ <= 0) return;
    ApplicationState& app = host_.App();
    SizingInputs in;
    in.systemType = app.SystemType.load();
    in.width = lastWidth_;
    in.height = lastHeight_;
    in.fractions = app.splitFraction;
    in.splitChoice = app.SideScanOnMask.load();
    in.specialDisplay = host_.SpecialDisplay();
    in.singlePulse = host_.SubBottomSinglePulse();
    // The flag is put back rather than cleared because OnSize sets it before calling here and
    // expects it to stay set until it clears it itself.
    const std::uint8_t before = app.layoutInProgress.load();
    app.layoutInProgress = 1;
    Apply(ComputeSplitterSizes(in));
    app.layoutInProgress = before;
}

// Serves all layouts: a splitter the layout lacks is null and a size it does not set is -1, and
// both are skipped. Splitter 5, for one, gets rows in layout E and a column in layout F.
void CSplitterFrame::Apply(const SplitterSizes& s) {
    auto rows = [](platform::ui::Splitter* sp, const auto& sizes) {
        if (sp == nullptr) return;
        for (std::size_t i = 0; i < sizes.size() && static_cast<int>(i) < sp->GetRowCount(); ++i)
            if (sizes[i] >= 0) sp->SetRowInfo(static_cast<int>(i), sizes[i], kMinimum);
    };
    auto cols = [](platform::ui::Splitter* sp, const auto& sizes) {
        if (sp == nullptr) return;
        for (std::size_t i = 0; i < sizes.size() && static_cast<int>(i) < sp->GetColumnCount(); ++i)
            if (sizes[i] >= 0) sp->SetColumnInfo(static_cast<int>(i), sizes[i], kMinimum);
    };
    auto one = [](platform::ui::Splitter* sp, bool row, int size) {
        if (sp == nullptr || size < 0) return;
        if (row) sp->SetRowInfo(0, size, kMinimum);
        else sp->SetColumnInfo(0, size, kMinimum);
    };
    const DisplayLayout layout = DisplayLayoutOf(host_.App().SystemType.load());
    const bool sectionsQ = layout != DisplayLayout::C;  // in layout C, S1 and S3 are sub-bottom sections
    rows(Splitter(0), s.s0Rows);
    if (sectionsQ) {
        rows(Splitter(1), s.s1Rows);
        rows(Splitter(3), s.s3Rows);
        cols(Splitter(1), s.s1Cols);
        cols(Splitter(3), s.s3Cols);
    } else {
        one(Splitter(1), false, s.s1Cols[0]);
        one(Splitter(3), false, s.s3Cols[0]);
    }
    one(Splitter(0), false, s.s0Col0);
    one(Splitter(2), true, s.s2Row0);
    one(Splitter(4), true, s.s4Row0);
    rows(Splitter(5), s.s5Rows);
    one(Splitter(5), false, s.s5Col0);
    one(Splitter(6), false, s.s6Col0);
    one(Splitter(7), false, s.s7Col0);
    // Laying out comes after all the sizes are set, so no splitter arranges its panes from a mix
    // of old and new values.
    for (int i = 0; i < 8; ++i)
        if (auto* sp = Splitter(i)) sp->RecalcLayout();
}

} // namespace nerivade
