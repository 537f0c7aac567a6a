// The interactive measurement from tables of mouse events.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/MeasurementController.h"
#include "contactbook/Target.h"
#include "contactbook/TargetImage.h"
#include "contactbook/TargetReception.h"
#include "contactbook/TargetWriter.h"
#include "contactbook/tests/ContactbookTestSupport.h"

#include <gtest/gtest.h>

namespace contactbook {
namespace {

// Main area 5 … 385 x 50 … 450; the key line on row 250, the target at
// column 195; 0.1 m per pixel and per sample, range 11 m at the left edge.
class MeasurementTest : public ::testing::Test {
protected:
    ContactbookSettings settings;
    TargetDisplay display{settings};
    MeasurementController m;
    std::unique_ptr<target> t = test::Synthetic(false);
    void SetUp() override
    {
        display.Layout(600, 700, true);
        display.RedrawTarget(*t);
    }
    const ImageGeometry& G() const { return display.Geometry(); }

    enum Kind { RightDown, Move, MoveHeld, RightUp, LeftDown, Tick };
    struct Event {
        Kind kind;
        PixelPoint p;
    };
    void Run(std::initializer_list<Event> events)
    {
        for (const Event& e : events) {
            switch (e.kind) {
            case RightDown: m.RightButtonDown(e.p, t.get(), G()); break;
            case Move: m.MouseMove(e.p, false, t.get(), G()); break;
            case MoveHeld: m.MouseMove(e.p, true, t.get(), G()); break;
            case RightUp: m.RightButtonUp(e.p, t.get(), G()); break;
            case LeftDown: m.LeftButtonDown(e.p, t.get(), G()); break;
            case Tick: m.Tick(t.get(), G()); break;
            }
        }
    }
};

TEST_F(MeasurementTest, PressDragReleaseMeasuresAndStoresPoints)
{
    ASSERT_EQ(display.TargetPosition(), 190);
    ASSERT_EQ(G().rowToLine[200], 10);
    m.SetMode(MeasureLength);
    Run({{RightDown, {105, 250}}, {MoveHeld, {125, 250}}, {Tick, {}}, {MoveHeld, {145, 250}}, {Tick, {}},
         {RightUp, {145, 250}}});
    // 40 pixels at 0.1 m: 4 m, samples 210 and 250 of ping 110.
    EXPECT_NEAR(t->measurements.length, 4.0, 1e-9);
    EXPECT_EQ(t->measurements.lengthPoints, (std::array<std::int32_t, 4>{210, 110, 250, 110}));
    EXPECT_EQ(m.LastSecond(), (PixelPoint{145, 250}));
    // Width across two rows: 3-4-5 in pixels.
    m.SetMode(MeasureWidth);
    Run({{RightDown, {105, 250}}, {MoveHeld, {135, 210}}, {Tick, {}}});
    EXPECT_NEAR(t->measurements.width, 5.0, 1e-9);
    EXPECT_NEAR(t->measurements.length, 4.0, 1e-9);  // each mode keeps its own result
    // Area: 30 x 40 pixels.
    m.SetMode(MeasureArea);
    Run({{RightDown, {105, 250}}, {MoveHeld, {135, 210}}, {Tick, {}}});
    EXPECT_NEAR(t->measurements.area, 12.0, 1e-9);
    const MeasurementFigure f = m.Figure(t.get(), G(), display.TargetPosition(), {100, 10, 124, 30});
    ASSERT_TRUE(f.hatchedRect.has_value());
    EXPECT_EQ(f.hatchedRect->left, 105);
    EXPECT_EQ(f.hatchedRect->top, 210);
    EXPECT_FALSE(f.line.has_value());
    EXPECT_TRUE(f.targetMark.empty());  // a figure hides the target mark
    EXPECT_EQ(f.modeMark->from, (PixelPoint{100, 33}));
    EXPECT_EQ(f.modeMark->to, (PixelPoint{124, 33}));
}

TEST_F(MeasurementTest, PressOnARowWithoutALineDoesNothing)
{
    // Rows below 227 hold no line at this scale.
    ASSERT_EQ(G().rowToLine[300], -1);
    Run({{RightDown, {105, 350}}, {MoveHeld, {145, 350}}, {Tick, {}}, {RightUp, {145, 350}}});
    EXPECT_EQ(m.First(), NoPoint);
    EXPECT_EQ(t->measurements.lengthPoints, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(t->measurements.length, 0.0);
    // Outside the main area nothing starts either.
    Run({{RightDown, {400, 250}}});
    EXPECT_EQ(m.First(), NoPoint);
}

TEST_F(MeasurementTest, MoveWithButtonUpFreezesTheFigure)
{
    Run({{RightDown, {105, 250}}, {MoveHeld, {145, 250}}, {Tick, {}}, {Move, {165, 250}}, {Tick, {}}});
    EXPECT_EQ(m.Second(), NoPoint);
    EXPECT_NEAR(t->measurements.length, 4.0, 1e-9);  // not updated to 6 m
    const MeasurementFigure f = m.Figure(t.get(), G(), display.TargetPosition(), {});
    ASSERT_TRUE(f.line.has_value());
    EXPECT_EQ(f.line->to, (PixelPoint{145, 250}));
    // The mode change clears the figure and keeps the values.
    m.SetMode(MeasureHeight);
    EXPECT_EQ(m.First(), NoPoint);
    EXPECT_EQ(m.LastSecond(), NoPoint);
    EXPECT_NEAR(t->measurements.length, 4.0, 1e-9);
    // Back on the target: the mark shows again.
    EXPECT_FALSE(m.Figure(t.get(), G(), display.TargetPosition(), {}).targetMark.empty());
}

TEST_F(MeasurementTest, LeftPressInTheMainAreaRemovesTheFigure)
{
    Run({{RightDown, {105, 250}}, {MoveHeld, {145, 250}}, {Tick, {}}});
    EXPECT_TRUE(m.Tick(t.get(), G()) == false);
    Run({{LeftDown, {200, 200}}});
    EXPECT_EQ(m.First(), NoPoint);
    EXPECT_TRUE(m.Tick(t.get(), G()));  // the first point changed: refresh
    EXPECT_FALSE(m.Figure(t.get(), G(), 0, {}).line.has_value());
    EXPECT_NEAR(t->measurements.length, 4.0, 1e-9);
}

TEST(TargetMark, StrokesAroundTheTargetPoint)
{
    const PixelRect area{5, 50, 385, 450};
    const auto side = TargetMarkStrokes(area, 190, false);
    ASSERT_EQ(side.size(), 8u);
    EXPECT_EQ(side[0], (LineSegment{{194, 256}, {194, 271}}));
    EXPECT_EQ(side[1], (LineSegment{{194, 244}, {194, 229}}));
    EXPECT_EQ(side[4], (LineSegment{{189, 249}, {174, 249}}));
    EXPECT_EQ(side[5], (LineSegment{{201, 249}, {216, 249}}));
    EXPECT_EQ(TargetMarkStrokes(area, 10, false).size(), 4u);  // near the edge: only the vertical strokes
    EXPECT_TRUE(TargetMarkStrokes(area, 3, false).empty());
    EXPECT_TRUE(TargetMarkStrokes({5, 50, 385, 90}, 190, false).size() == 4u);  // too low for vertical strokes
    const auto sub = TargetMarkStrokes(area, 100, true);
    ASSERT_EQ(sub.size(), 8u);
    EXPECT_EQ(sub[0], (LineSegment{{201, 149}, {216, 149}}));
    EXPECT_EQ(sub[4], (LineSegment{{194, 144}, {194, 129}}));
}

TEST(ThumbnailClick, SwapsWithTheCurrentTargetAtTheSlotEdges)
{
    ContactbookSettings settings;
    TargetDisplay display(settings);
    TargetWriter writer;
    TargetReception reception(settings, display, writer);
    display.SetReception(&reception);
    display.Layout(1000, 700, true);
    for (int n : {3, 1}) {
        auto t = test::Synthetic(false);
        t->state = target::Saved;
        t->targetNumber = n;
        display.AddRecentTarget(std::move(t));
    }
    MeasurementController m;
    const ImageGeometry& g = display.Geometry();
    // An empty slot does nothing.
    EXPECT_FALSE(m.LeftButtonUp({60, 260}, nullptr, g, display));
    // The top-left corner of slot 0 (number 1).
    EXPECT_TRUE(m.LeftButtonUp({5, 50}, nullptr, g, display));
    ASSERT_NE(reception.Current(), nullptr);
    EXPECT_EQ(reception.Current()->targetNumber, 1);
    // The bottom-right corner of slot 1 (number 3): 1 goes back into the list.
    EXPECT_TRUE(m.LeftButtonUp({125, 230}, reception.Current(), g, display));
    EXPECT_EQ(reception.Current()->targetNumber, 3);
    ASSERT_TRUE(display.Recent()[0]);
    EXPECT_EQ(display.Recent()[0]->targetNumber, 1);
    EXPECT_FALSE(display.Recent()[1]);
    // A release inside the main area with a target picks nothing.
    EXPECT_FALSE(m.LeftButtonUp({300, 200}, reception.Current(), g, display));
}

} // namespace
} // namespace contactbook
