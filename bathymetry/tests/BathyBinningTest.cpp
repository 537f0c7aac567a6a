#include "bathymetry/BathyBinning.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"

namespace nerivade {
namespace {

struct Sounding {
    int sample;
    int angle;
    std::uint8_t flags = 0;
    std::uint8_t a = 0, b = 0, c = 0;
};

// A whole type-3000 message: side in the channel byte, time offset (ns),
// sample interval (s), angle scale (degrees per count).
std::vector<std::uint8_t> Record(int side, std::vector<Sounding> soundings, float scale = 0.1f,
                                 std::uint32_t offset = 0, float interval = 1.0e-9f)
{
    std::vector<std::uint8_t> m(16 + 80 + 8 * soundings.size(), 0);
    SonarMessageHeader::Make(3000, 0, 20, static_cast<std::uint8_t>(side), static_cast<std::uint32_t>(m.size() - 16)).Write(m);
    std::span<std::uint8_t> p(m.data() + 16, m.size() - 16);
    LeWrite32(p, 8, 77);
    LeWrite16(p, 12, static_cast<std::uint16_t>(soundings.size()));
    LeWrite32(p, 40, offset);
    LeWriteFloat(p, 48, interval);
    LeWriteFloat(p, 56, scale);
    for (std::size_t i = 0; i < soundings.size(); ++i) {
        const Sounding& s = soundings[i];
        LeWrite16(p, 80 + 8 * i, static_cast<std::uint16_t>(s.sample));
        LeWriteI16(p, 82 + 8 * i, static_cast<std::int16_t>(s.angle));
        p[84 + 8 * i] = s.a;
        p[85 + 8 * i] = s.b;
        p[86 + 8 * i] = s.flags;
        p[87 + 8 * i] = s.c;
    }
    return m;
}

struct Out {
    explicit Out(int bins) : port(16 + 80 + 8 * static_cast<std::size_t>(bins)), stbd(port.size()) {}
    std::vector<std::uint8_t> port, stbd;
    std::span<const std::uint8_t> Bin(bool portSide, int k) const
    {
        return std::span<const std::uint8_t>(portSide ? port : stbd).subspan(16 + 80 + 8 * static_cast<std::size_t>(k), 8);
    }
};

BathyBinningParameters Params(int bins, float angleSize = 0.5f, float distanceSize = 0.35f)
{
    BathyBinningParameters p;
    p.numberOfBins = bins;
    p.angleBinSize = angleSize;
    p.distanceBinSize = distanceSize;
    return p;
}

TEST(BathyBinning, AngleBinsCrossSidesAndTakeTheMedianTime)
{
    BathyBinning binning;
    Out out(200);
    // -0.6 degrees on port belongs to starboard bin 1; +0.4 to port bin 0.
    // Three soundings of times 5, 1, 3 ns in port bin 2 report time 3.
    const auto port = Record(0, {{7, -6, 0, 10, 20, 0x41}, {9, 4, 0, 30}, {5, 12}, {1, 13}, {3, 14, 0x01}});
    const auto stbd = Record(1, {{2, 6, 0x02}});
    ASSERT_EQ(binning.BinByAngle(Params(200), port, stbd, out.port, out.stbd), 0);
    const std::span<const std::uint8_t> head(out.port.data() + 16, 80);
    EXPECT_EQ(LeRead16(head, 12), 200);
    EXPECT_EQ(LeRead16(head, 68), 0x204);
    EXPECT_FLOAT_EQ(LeReadFloat(head, 72), 100.0f);
    EXPECT_EQ(LeRead32(head, 8), 77u);
    auto s1 = out.Bin(false, 1);
    EXPECT_EQ(LeRead16(s1, 0), 7);
    EXPECT_EQ(LeReadI16(s1, 2), 7);  // centre 0.75 degrees / 0.1
    EXPECT_EQ(s1[4], 10);
    EXPECT_EQ(s1[5], 20);
    EXPECT_EQ(s1[6], 0);
    EXPECT_EQ(s1[7], 0x41);
    EXPECT_EQ(LeRead16(out.Bin(true, 0), 0), 9);
    EXPECT_EQ(out.Bin(true, 0)[4], 30);
    // The outlier-flagged sounding is binned by angle; the water column one is not.
    EXPECT_EQ(LeRead16(out.Bin(true, 2), 0), 3);
    EXPECT_EQ(out.Bin(false, 0)[6], 0x20);
    EXPECT_EQ(out.Bin(true, 199)[6], 0x20);
}

TEST(BathyBinning, CrossingSoundingKeepsItsOwnTime)
{
    BathyBinning binning;
    Out out(50);
    // Starboard samples twice as slowly; the port sounding crossing into it
    // keeps its own time and is written in starboard's samples.
    const float microsecond = std::ldexp(1.0f, -20);
    const auto port = Record(0, {{1007, -6}}, 0.1f, 0, microsecond);
    const auto stbd = Record(1, {}, 0.1f, 0, 2 * microsecond);
    ASSERT_EQ(binning.BinByAngle(Params(50), port, stbd, out.port, out.stbd), 0);
    EXPECT_EQ(LeRead16(out.Bin(false, 1), 0), 503);
}

TEST(BathyBinning, AngleScaleZeroMeansDegreesOnInputAndOutput)
{
    BathyBinning binning;
    Out out(100);
    const auto port = Record(0, {{4, 3}}, 0.0f);  // 3 degrees: bin 6 of 0.5
    const auto stbd = Record(1, {}, 0.0f);
    ASSERT_EQ(binning.BinByAngle(Params(100), port, stbd, out.port, out.stbd), 0);
    EXPECT_EQ(LeRead16(out.Bin(true, 6), 0), 4);
    EXPECT_EQ(LeReadI16(out.Bin(true, 6), 2), 3);  // 3.25 truncated
}

TEST(BathyBinning, DistanceBinsFromSlantRangeAndInstallAngle)
{
    BathyBinning binning;
    Out out(200);
    // 1500 m/s: 1 ns is 0.75 micrometres one way; sample interval 1 us.
    // Port angle -30 with installation 30: straight down, bin 0, depth = range.
    const auto port = Record(0, {{1000, -300}, {1000, 600, 0x01}}, 0.1f, 0, 1.0e-6f);
    const auto stbd = Record(1, {{2000, 900}}, 0.1f, 0, 1.0e-6f);
    ASSERT_EQ(binning.BinByDistance(Params(200), port, stbd, out.port, out.stbd, 1500.0f, 30.0f), 0);
    EXPECT_EQ(LeRead16(std::span<const std::uint8_t>(out.port).subspan(16), 68), 0x104);
    auto b0 = out.Bin(true, 0);
    // x = 0.175, depth 0.75: range sqrt(x^2 + b^2), the angle acos(b / r) - 30.
    const double r = std::sqrt(0.175 * 0.175 + 0.75 * 0.75);
    EXPECT_EQ(LeRead16(b0, 0), static_cast<int>(r / 0.75e-6 / 1000.0));
    EXPECT_EQ(LeReadI16(b0, 2), static_cast<int>((std::acos(0.75 / r) * 180.0 / M_PI - 30.0) / 0.1));
    // Starboard 90 - 30 = 60 degrees at 1.5 m: across 1.299 m, bin 3.
    EXPECT_EQ(out.Bin(false, 3)[6], 0);
    EXPECT_EQ(out.Bin(false, 2)[6], 0x20);
    // Distance binning refuses outlier-flagged soundings.
    int used = 0;
    for (int k = 0; k < 200; ++k) used += out.Bin(true, k)[6] == 0 ? 1 : 0;
    EXPECT_EQ(used, 1);
}

TEST(BathyBinning, DistanceBinningFollowsANewInstallAngleOrScale)
{
    // One engine used again under another installation angle and angle scale
    // bins as a fresh engine does: nothing of the earlier geometry is kept.
    const std::vector<Sounding> soundings = {{1000, -300}, {1200, 150}, {1500, 450}, {800, 20}};
    struct Case {
        float scale, install;
    } cases[] = {{0.1f, 30.0f}, {0.1f, 10.0f}, {0.05f, 10.0f}, {0.1f, 30.0f}};
    BathyBinning reused;
    for (const Case& c : cases) {
        const auto port = Record(0, soundings, c.scale, 0, 1.0e-6f);
        const auto stbd = Record(1, soundings, c.scale, 0, 1.0e-6f);
        Out again(200), fresh(200);
        ASSERT_EQ(reused.BinByDistance(Params(200), port, stbd, again.port, again.stbd, 1500.0f, c.install), 0);
        BathyBinning first;
        ASSERT_EQ(first.BinByDistance(Params(200), port, stbd, fresh.port, fresh.stbd, 1500.0f, c.install), 0);
        EXPECT_EQ(again.port, fresh.port) << c.scale << " " << c.install;
        EXPECT_EQ(again.stbd, fresh.stbd) << c.scale << " " << c.install;
    }
}

TEST(BathyBinning, RefusesWhatItCannotBin)
{
    BathyBinning binning;
    Out out(200);
    const auto good = Record(0, {{1, 1}});
    auto shortRecord = Record(1, {{1, 1}, {2, 2}});
    shortRecord.resize(shortRecord.size() - 8);  // counts two soundings, holds one
    std::vector<std::uint8_t> before = out.port;
    EXPECT_EQ(binning.BinByDistance(Params(200), good, good, out.port, out.stbd, 0.0f, 30.0f), -1);
    EXPECT_EQ(out.port, before);
    EXPECT_EQ(binning.BinByAngle(Params(200), good, shortRecord, out.port, out.stbd), -1);
    EXPECT_EQ(binning.BinByAngle(Params(200, 0.0f), good, good, out.port, out.stbd), -1);
    EXPECT_EQ(binning.BinByDistance(Params(200, 0.5f, 0.0f), good, good, out.port, out.stbd, 1500.0f, 30.0f), -1);
    std::vector<std::uint8_t> small(16 + 80 + 8 * 199);
    EXPECT_EQ(binning.BinByAngle(Params(200), good, good, small, out.stbd), -1);
    // Without binning parameters the engine refuses.
    EXPECT_EQ(binning.BinByAngle(good, good, out.port, out.stbd), -1);
}

TEST(BathyBinning, AFullBinTakesNoMore)
{
    BathyBinning binning;
    Out out(50);
    std::vector<Sounding> many(600, Sounding{10, 1});
    for (int i = 500; i < 600; ++i) many[static_cast<std::size_t>(i)] = Sounding{1, 1, 0, 255};
    ASSERT_EQ(binning.BinByAngle(Params(50), Record(0, many), Record(1, {}), out.port, out.stbd), 0);
    EXPECT_EQ(LeRead16(out.Bin(true, 0), 0), 10);
    EXPECT_EQ(out.Bin(true, 0)[4], 0);
}

} // namespace
} // namespace nerivade
