// Target geometry and measurements against values worked out by hand.

#include "contactbook/Target.h"
#include "contactbook/TargetGeometry.h"
#include "contactbook/tests/ContactbookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace contactbook {
namespace {

using namespace test;

// A target whose key line has the given spec; q = 1500/2000 x interval/1e6.
std::unique_ptr<target> WithKey(LineSpec spec, int currentSample = 0)
{
    auto t = std::make_unique<target>();
    t->soundSpeed = 1500;
    t->markedPing = t->currentPing = spec.ping;
    t->currentSample = currentSample;
    EXPECT_TRUE(t->AddLine(0, MakeLine(spec)));
    t->storedLines = 1;
    return t;
}

TEST(TargetGeometry, GroundRangeCases)
{
    struct Case {
        double slant, altitude, ground;
    } cases[] = {{50, 30, 40}, {50, 0, 50}, {20, 30, 0}, {0.02, 30, 0.02}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GroundRange(c.slant, c.altitude), c.ground) << c.slant << " " << c.altitude;
}

TEST(TargetGeometry, SlantAndGroundRangeFromTheKeyLine)
{
    // q = 0.75 x 0.04 = 0.03 m; 1000 + 666 samples: 49.98 m.
    auto t = WithKey({.startDepth = 1000, .intervalNs = 40000, .altitudeMm = 30000}, 666);
    UpdateTargetGeometry(*t, {});
    EXPECT_NEAR(t->slantRange, 1666 * 0.03, 1e-9);
    EXPECT_NEAR(t->groundRange, std::sqrt(49.98 * 49.98 - 900), 1e-9);
}

TEST(TargetGeometry, AftLeverAtHeadingNinetyLiesWest)
{
    // Metric units, the target at nadir (ground range 0).
    auto t = WithKey({.x = 1000000, .y = 2000000, .units = 1, .altitudeMm = 0, .heading = 9099});
    t->navigation.AftOffset = 10;
    UpdateTargetGeometry(*t, {});
    EXPECT_NEAR(t->positionX, 1000 - 10, 1e-9);
    EXPECT_NEAR(t->positionY, 2000, 1e-9);
}

TEST(TargetGeometry, StarboardTargetAbeamAtSixtyNorthLiesTwoMinutesEast)
{
    // 1852 m ground range at altitude 0: q = 0.75 x 0.1 = 0.075, 1852 / 0.075 samples.
    const int sample = static_cast<int>(std::lround(1852 / 0.075));
    auto t = WithKey({.channel = 1, .headerChannel = 1, .x = 0, .y = 36000000, .units = 2,
                      .intervalNs = 100000, .altitudeMm = 0, .heading = 0}, sample);
    UpdateTargetGeometry(*t, {});
    EXPECT_NEAR(t->groundRange, 1852, 0.05);
    EXPECT_NEAR(t->positionX, 20000, 1);
    EXPECT_NEAR(t->positionY, 36000000, 1e-6);
    // The port side lies west; the course stands in for the heading when asked.
    auto port = WithKey({.channel = 0, .headerChannel = 0, .x = 0, .y = 36000000, .units = 2,
                         .intervalNs = 100000, .altitudeMm = 0, .heading = 9000, .course = 0}, sample);
    UpdateTargetGeometry(*port, {.headingSource = 1});
    EXPECT_NEAR(port->positionX, -20000, 1);
}

TEST(TargetGeometry, LiveLengthAndArea)
{
    auto t = WithKey({});
    ImageGeometry image;
    image.scale = 0.1;
    LiveValues v = LiveMeasure(*t, MeasureLength, {10, 10}, {40, 50}, image);
    EXPECT_NEAR(v.x, 3, 1e-12);
    EXPECT_NEAR(v.y, 4, 1e-12);
    EXPECT_NEAR(t->measurements.length, 5, 1e-12);
    EXPECT_NEAR(t->measurements.lengthAlong, 4, 1e-12);
    LiveMeasure(*t, MeasureArea, {10, 10}, {40, 50}, image);
    EXPECT_NEAR(t->measurements.area, 12, 1e-12);
    EXPECT_EQ(t->measurements.totalDistance, 0);
    EXPECT_EQ(MeasurementTexts(t.get())[5], "   12.00 Meters");
    EXPECT_EQ(MeasurementTexts(nullptr)[0], "NA");
    t->dataKind = SubBottomDataKind;
    EXPECT_EQ(MeasurementTexts(t.get())[8], "NA");
}

TEST(TargetGeometry, BottomConfirmationRecomputesTheLength)
{
    // Sound speed 2000 m/s and 10 us per sample: q = 0.01 m.
    auto t = WithKey({.channel = 1, .samples = 100, .intervalNs = 10000, .bottom = 100}, 10);
    t->soundSpeed = 2000;
    t->measurements.lengthPoints = {2600, 5, 1700, 6};  // slant 26 m and 17 m
    t->measurements.lengthAlong = 4;
    ImageGeometry image;
    image.stripArea = {0, 0, 600, 10};
    image.firstStripLine = 0;
    EXPECT_FALSE(ConfirmBottom(*t, image, {500, 8}));  // the second row up: line 1, none
    EXPECT_FALSE(ConfirmBottom(*t, image, {500, 20}));  // outside the strip
    // The bottom row shows the first strip line. Starboard: bottom = 0 + 2 x (500 - 0) = 1000 samples, 10 m.
    ASSERT_TRUE(ConfirmBottom(*t, image, {500, 9}));
    EXPECT_EQ(t->confirmedBottomSample, 1000);
    EXPECT_DOUBLE_EQ(t->confirmedAltitude, 10);
    EXPECT_NEAR(t->measurements.length, std::sqrt(16 + std::pow(24 - std::sqrt(189.0), 2)), 1e-9);
}

TEST(TargetGeometry, ShadowHeightFromStoredPoints)
{
    // Altitude 10 m; shadow ends at ground ranges 40 and 50 m: slant sqrt(1700) and sqrt(2600).
    auto t = WithKey({.intervalNs = 20000, .altitudeMm = 10000});
    const double q = 0.015;
    t->measurements.heightPoints = {static_cast<int>(std::sqrt(1700.0) / q), 3, static_cast<int>(std::sqrt(2600.0) / q), 4};
    RecomputeMeasurements(*t);
    EXPECT_NEAR(t->measurements.shadowLength, 10, 0.05);
    EXPECT_NEAR(t->measurements.height, 2, 0.01);
    // An altitude above a shadow end gives nothing.
    t->bottomConfirmed = 1;
    t->confirmedAltitude = 100;
    RecomputeMeasurements(*t);
    EXPECT_EQ(t->measurements.height, 0);
}

TEST(TargetGeometry, PointSampleRepickAndTheirBounds)
{
    auto t = WithKey({.ping = 100, .channel = 1, .samples = 100, .intervalNs = 20000, .bottom = 10}, 5);
    ASSERT_TRUE(t->AddLine(1, MakeLine({.ping = 101, .channel = 1, .samples = 100, .intervalNs = 20000, .bottom = 10})));
    t->storedLines = 2;
    ImageGeometry image;
    image.mainArea = {0, 0, 200, 100};
    image.rowToLine.assign(100, -1);
    image.rowToLine[20] = 1;
    image.scale = 0.015;
    // Starboard: 40 columns from the left edge: ground 0.6 m, bottom range 0.15 m.
    auto r = PointSample(*t, image, {40, 20});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ping, 101);
    EXPECT_EQ(r->sample, static_cast<int>(std::sqrt(0.6 * 0.6 + 0.15 * 0.15) / 0.015 + 0.9));
    // Far out the sample stops at the last one the line holds.
    EXPECT_EQ(PointSample(*t, image, {199, 20})->sample, 99);
    EXPECT_FALSE(PointSample(*t, image, {40, 21}));   // a row without a line
    EXPECT_FALSE(PointSample(*t, image, {40, 150}));  // outside the main area
    ASSERT_TRUE(RepickTarget(*t, image, {40, 20}));
    EXPECT_EQ(t->currentPing, 101);
    EXPECT_EQ(t->KeyLine(), t->Line(1));
}

TEST(TargetGeometry, PortBottomConfirmationNeverBelowZero)
{
    auto t = WithKey({.channel = 0, .headerChannel = 0, .samples = 100, .bottom = 5}, 5);
    ImageGeometry image;
    image.stripArea = {0, 0, 50, 10};
    image.firstStripLine = 0;
    ASSERT_TRUE(ConfirmBottom(*t, image, {49, 9}));  // line 0; 2 x (50 - 49) - 2 = 0
    EXPECT_GE(t->confirmedBottomSample, 0);
    ASSERT_TRUE(ConfirmBottom(*t, image, {50 - 1, 9}));
    EXPECT_GE(t->confirmedBottomSample, 0);
}

} // namespace
} // namespace contactbook
