// The sediment classification extension: its settings section, the trace
// cache ring and the layer statistics on hand-built caches.
#include "core/SettingsSection.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <cmath>
#include <fstream>

namespace vantu::test {
namespace {

using nerivade::SettingsSection;

// Entry hands out the slot to be written and Advance completes it; ages then count back from the
// newest completed entry, which is age 0.
TEST(SedClassTraceCache, ShapesAndAges)
{
    // The arguments are samples per block, blocks and ring capacity. Two blocks or two entries are
    // refused where three are taken below, and the last shape would need about 22 billion samples.
    SedClassTraceCache cache;
    // Dimensions that give no ring.
    for (auto [n, b, c] : {std::tuple{0, 3, 5}, {4, 2, 5}, {4, 3, 2}, {-1, 3, 5}, {1 << 20, 21, 1000}})
        EXPECT_EQ(cache.Entry(n, b, c), nullptr) << n << " " << b << " " << c;
    // A trace made from null refers to no entry. Get points it at one when the age exists and
    // returns false otherwise.
    SedClassTrace t(nullptr);
    EXPECT_FALSE(cache.Get(0, t));

    // Four pings go into a ring of three, so ping 4 overwrites ping 1: ages 0, 1 and 2 give pings
    // 4, 3 and 2, and age 3 is refused.
    for (int ping = 1; ping <= 4; ++ping) {
        SedClassTrace* e = cache.Entry(4, 3, 3);
        ASSERT_NE(e, nullptr);
        // Entry itself writes the block length and count into the slot, so they can be read before
        // the caller has stored anything.
        EXPECT_EQ(e->BlockLength(), 4);
        EXPECT_EQ(e->BlockCount(), 3);
        (*e)[SedClassTrace::PingWord] = ping;
        cache.Advance();
    }
    EXPECT_EQ(cache.EntryWords(), 4 * 4 + 32);
    for (int age = 0; age < 3; ++age) {
        ASSERT_TRUE(cache.Get(age, t));
        EXPECT_EQ(t.PingNumber(), 4u - age);
    }
    EXPECT_FALSE(cache.Get(3, t));
    EXPECT_FALSE(cache.Get(-1, t));
    // New dimensions clear the ring.
    ASSERT_NE(cache.Entry(5, 3, 3), nullptr);
    EXPECT_EQ(cache.WriteIndex(), 0);
    // The new ring has handed out a slot but not advanced, so there is no completed entry and even
    // age 0 is refused.
    EXPECT_FALSE(cache.Get(0, t));
}

TEST(SedClassTraceCache, SamplesKeepTheirSignAndExponent)
{
    SedClassTraceCache cache;
    SedClassTrace* e = cache.Entry(2, 3, 3);
    ASSERT_NE(e, nullptr);
    // A negative real part next to the largest imaginary part shows that neither disturbs the
    // other.
    e->SetRaw(1, 1, -3, 32767);
    e->Exponent(1) = 2;
    e->SetRate(1234.5f);
    EXPECT_EQ(e->Raw(1, 1), std::complex<float>(-3, 32767));
    // The exponent belongs to a block and divides its samples by a power of two: with exponent 2,
    // -3 becomes -3 / 4 = -0.75.
    EXPECT_EQ(e->Value(1, 1), std::complex<double>(-0.75, 32767 / 4.0));
    EXPECT_FLOAT_EQ(e->Rate(), 1234.5f);
}

// A cache of `pings` entries with marks at 10 and 30 of 64 samples and, in
// block j, amplitude a x (j + 1) at both marks.
void FillCache(SedClassIF& ext, int pings, int bands, double a, float rate)
{
    // The cache belongs to the extension, so its lock is held over the whole fill. It is released
    // on return, before the callers ask for statistics.
    std::lock_guard lock(ext.Lock());
    for (int p = 0; p < pings; ++p) {
        // There is one block more than there are bands, because band 0 of the statistics is taken
        // from block 1.
        SedClassTrace* e = ext.Cache().Entry(64, bands + 1, 10);
        ASSERT_NE(e, nullptr);
        e->SetRate(rate);
        (*e)[SedClassTrace::PingWord] = 100 + p;
        e->Mark(0) = 10;
        e->Mark(1) = 30;
        for (int j = 0; j <= bands; ++j) {
            // Exponent 1 halves what is stored. With a = 100, block 1 stores 400 at the first mark
            // and -200 at the second, which read as magnitudes 200 and 100.
            e->Exponent(j) = 1;
            e->SetRaw(j, 10, static_cast<std::int16_t>(a * (j + 1) * 2), 0);
            // The second mark's sample is negative and purely imaginary, so the expected numbers
            // come out only if the magnitude is used.
            e->SetRaw(j, 30, 0, static_cast<std::int16_t>(-a * (j + 1)));
        }
        ext.Cache().Advance();
    }
}

TEST(SedClassIF, LayerStatisticsOnAHandBuiltCache)
{
    SedClassIF ext;
    SedClassProcessingSettings p;
    p.Bands = 3;
    ext.SetProcessingSettings(p);
    SedClassDisplaySettings d;
    d.SedimentSoundSpeed = 1600;
    ext.SetDisplaySettings(d);
    // A record does not exist until its statistics have been computed once.
    EXPECT_EQ(ext.GetLayerResult(0), nullptr);
    FillCache(ext, 5, 3, 100.0, 8000.0f);

    ext.ComputeLayerStatistics(0);
    ext.ComputeLayerStatistics(1);
    ext.ComputeLayerStatistics(2);
    const SedClassLayerResult* seabed = ext.GetLayerResult(0);
    const SedClassLayerResult* layer = ext.GetLayerResult(1);
    const SedClassLayerResult* att = ext.GetLayerResult(2);
    ASSERT_TRUE(seabed && layer && att);
    // 20 samples at 8000 Hz, half the two-way path at 1600 m/s.
    EXPECT_NEAR(seabed->value, 20.0 / 8000 * 1600 * 0.5, 1e-5);
    ASSERT_EQ(seabed->bands.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        // Band j is block j + 1: 2 a (j + 2) stored at exponent 1 is a (j + 2).
        EXPECT_NEAR(seabed->bands[j], 100.0 * (j + 2), 1e-3);
        EXPECT_NEAR(layer->bands[j], 50.0 * (j + 2), 1e-3);
        // Record 2 is the layer's level over the seabed's in dB. Each band has the ratio 0.5,
        // about -6.02 dB, since the block factor cancels out.
        EXPECT_NEAR(att->bands[j], 20 * std::log10(0.5), 1e-4);
    }
    EXPECT_EQ(seabed->updateCount, 1);

    // Bands below 2 leave the records unchanged.
    p.Bands = 1;
    ext.SetProcessingSettings(p);
    ext.ComputeLayerStatistics(0);
    // The count rises with each computation that is carried out, so an unchanged 1 shows that the
    // call did nothing.
    EXPECT_EQ(ext.GetLayerResult(0)->updateCount, 1);
    // More bands than the cache holds: the entries' own blocks only.
    p.Bands = 20;
    ext.SetProcessingSettings(p);
    ext.ComputeLayerStatistics(0);
    ASSERT_EQ(ext.GetLayerResult(0)->bands.size(), 20u);
    // The cache has four blocks, enough for bands 0 to 2. Band 2 is block 3 with 100 x 4 = 400,
    // and bands 3 to 19 are present but zero.
    EXPECT_NEAR(ext.GetLayerResult(0)->bands[2], 400.0, 1e-3);
    EXPECT_EQ(ext.GetLayerResult(0)->bands[3], 0.0f);
}

TEST(SedClassIF, NoRateNoSamplesNoEchoGiveNoNumbers)
{
    SedClassIF ext;
    SedClassProcessingSettings p;
    p.Bands = 2;
    ext.SetProcessingSettings(p);
    // Amplitude and rate are both zero here, so the thickness would divide by zero and the
    // attenuation would need the logarithm of a missing echo.
    FillCache(ext, 1, 2, 0.0, 0.0f);
    for (int i : {0, 1, 2})
        ext.ComputeLayerStatistics(i);
    for (int i : {0, 1, 2}) {
        const SedClassLayerResult* r = ext.GetLayerResult(i);
        // The records are still made; they hold zeros, or NoAttenuation in the bands of record 2,
        // in place of infinities.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, 0.0f);
        for (float v : r->bands)
            EXPECT_EQ(v, i == 2 ? SedClassIF::NoAttenuation : 0.0f);
    }
    EXPECT_EQ(ext.GetLayerResult(3), nullptr);
}

TEST(SedClassIF, LayerBandValuesOfAPingNearItsAge)
{
    SedClassIF ext;
    FillCache(ext, 8, 2, 1000.0, 8000.0f);
    // The 7s make leftovers visible: entries beyond the values written must come back as zero. The
    // return value 6 is three blocks for each of two layers.
    std::vector<float> values(42, 7.0f);
    // Newest ping 107 at age 0.
    EXPECT_EQ(ext.GetLayerBandValues(values, 107, 0), 6);
    // Block j holds 2 a (j + 1) at the seabed and a (j + 1) at the layer,
    // both at exponent 1.
    EXPECT_NEAR(values[0], 1000.0 / 32767, 1e-6);
    // The seabed's three blocks come first and the layer's follow. Block 2 of the layer stores
    // 3000, which is 1500 after the exponent, as a fraction of 32767.
    EXPECT_NEAR(values[2 + 3], 1500.0 / 32767, 1e-6); // layer, block 2
    EXPECT_EQ(values[6], 0.0f);
    // Ping 100 is age 7: found from age 4, not from age 0.
    EXPECT_EQ(ext.GetLayerBandValues(values, 100, 4), 6);
    // The age is where the search starts. Ping 100 is three entries from age 4 but seven from age
    // 0, beyond the reach, and a miss clears the values of the earlier call.
    EXPECT_EQ(ext.GetLayerBandValues(values, 100, 0), 0);
    for (float v : values)
        EXPECT_EQ(v, 0.0f);
}

TEST(SedClassIF, SettingsSectionLoadsAndSaves)
{
    TempProfile profile;
    {
        // The inner scope ends this section before the extension opens the same one to load it.
        SettingsSection s;
        nerivade::SettingsOpenSection(s, "SedClass");
        // Stored values are not all taken as they are: -1 in this colour loads as 255, and the 0
        // stored for SeparateWaterfallEnable loads as 0xFFFFF.
        nerivade::SettingsWriteInt(s, "LayerColor0", -1);
        nerivade::SettingsWriteInt(s, "SeparateWaterfallEnable", 0);
        nerivade::SettingsWriteInt(s, "Bands", 8);
        nerivade::SettingsWriteString(s, "PreFilter", "comp.txt");
        // The two digits are the layer and the band, so this key fills LayerBandColor[1][3]. The
        // same band of layer 0 has no key and stays -1.
        nerivade::SettingsWriteInt(s, "LayerColor13", 77);
        std::array<std::uint8_t, 84> plot{};
        plot[0] = 9;
        nerivade::SettingsWriteBytes(s, "Plots1", plot.data(), 84);
        // One byte short of a record's 84, so graph 2 must be left without a record.
        nerivade::SettingsWriteBytes(s, "Plots2", plot.data(), 83);
    }
    SedClassIF ext;
    EXPECT_EQ(ext.GetProcessingChangeCount(), -1);
    std::vector<int> loaded;
    SedClassIF::WindowHooks hooks;
    // Packs the graph and the record's first byte into one number: 109 is graph 1 with byte 9. The
    // hook runs during LoadSettings, so it has to be set before.
    hooks.graphLoaded = [&](int graph, const SedClassIF::PlotRecord& r) { loaded.push_back(graph * 100 + r[0]); };
    ext.SetWindowHooks(hooks);
    ext.LoadSettings();
    EXPECT_EQ(ext.GetProcessingChangeCount(), 1);
    EXPECT_EQ(ext.GetDisplayChangeCount(), 1);
    const SedClassDisplaySettings d = ext.GetDisplaySettings();
    EXPECT_EQ(d.LayerColor0, 255);
    EXPECT_EQ(d.LayerColor1, 65280);
    EXPECT_EQ(d.SeparateWaterfallEnable, 0xFFFFF);
    EXPECT_EQ(d.LayerBandColor[1][3], 77);
    EXPECT_EQ(d.LayerBandColor[0][3], -1);
    EXPECT_EQ(ext.GetProcessingSettings().Bands, 8);
    EXPECT_EQ(ext.GetProcessingSettings().PreFilter, "comp.txt");
    EXPECT_EQ(ext.GetProcessingSettings().TraceCacheSize, 1000);
    EXPECT_EQ(loaded, std::vector<int>{109});
    SedClassIF::PlotRecord record{};
    EXPECT_TRUE(ext.GetPlotRecord(1, record));
    EXPECT_FALSE(ext.GetPlotRecord(2, record));

    // Saved back whole; graph records only from the graphs page.
    SedClassProcessingSettings p = ext.GetProcessingSettings();
    p.Freqn = 12345;
    ext.SetProcessingSettings(p);
    // The return value decides whether a record is saved. Each graph asked fills its record, but
    // only graph 0 agrees, with bytes of 0 + 1 = 1.
    hooks.graphToSave = [](int graph, SedClassIF::PlotRecord& r) {
        r.fill(static_cast<std::uint8_t>(graph + 1));
        return graph == 0;
    };
    ext.SetWindowHooks(hooks);
    ext.SaveSettings();
    // A new extension can have these values from the saved section alone.
    SedClassIF again;
    again.LoadSettings();
    EXPECT_EQ(again.GetProcessingSettings(), p);
    EXPECT_TRUE(again.GetPlotRecord(0, record));
    EXPECT_EQ(record[83], 1);
}

// Values no page would store are brought into the page's ranges on load.
TEST(SedClassIF, LoadedSettingsKeepThePagesRanges)
{
    TempProfile profile;
    // Most cases are cut to the nearest limit. InterpolationFactor also drops to a power of two,
    // so 12 becomes 8, and ImpulseTestOffset may go down to -1.
    struct Case {
        const char* key;
        int stored;
        int loaded;
    } const cases[] = {
        {"ProcessedDataWindow0", -50, 0},   {"ProcessedDataWindow1", 2000000, 100000},
        {"Bands", 99, 20},                  {"Bands", -3, 0},
        {"InterpolationFactor", 0, 1},      {"InterpolationFactor", 12, 8},
        {"InterpolationFactor", 1000, 32},  {"Channel", -1, 0},
        {"ImpulseTestOffset", -7, -1},      {"TraceCacheSize", 0, 1},
        {"SwellTimeConstant", -1, 0},       {"ExtraGainDB", 9999, 500},
        {"SedimentSoundSpeed", 0, 1},       {"SearchRange", -2, 0},
    };
    // The cases share one profile, so earlier keys remain stored. Each case writes its own key
    // just before loading and checks that key alone, so the leftovers do not matter.
    for (const Case& c : cases) {
        {
            SettingsSection s;
            nerivade::SettingsOpenSection(s, "SedClass");
            nerivade::SettingsWriteInt(s, c.key, c.stored);
        }
        SedClassIF ext;
        ext.LoadSettings();
        const SedClassProcessingSettings p = ext.GetProcessingSettings();
        const SedClassDisplaySettings d = ext.GetDisplaySettings();
        // Looks up the loaded value by its key. A case with a new key needs an entry here too, or
        // at() throws.
        const std::map<std::string, int> got = {
            {"ProcessedDataWindow0", p.ProcessedDataWindow0}, {"ProcessedDataWindow1", p.ProcessedDataWindow1},
            {"Bands", p.Bands}, {"InterpolationFactor", p.InterpolationFactor}, {"Channel", p.Channel},
            {"ImpulseTestOffset", p.ImpulseTestOffset}, {"TraceCacheSize", p.TraceCacheSize},
            {"SwellTimeConstant", p.SwellTimeConstant}, {"ExtraGainDB", p.ExtraGainDB},
            {"SedimentSoundSpeed", d.SedimentSoundSpeed}, {"SearchRange", d.SearchRange},
        };
        EXPECT_EQ(got.at(c.key), c.loaded) << c.key << " " << c.stored;
    }
}

} // namespace
} // namespace vantu::test
