// The display pipeline on hand-built pings: routing by channel key, the
// summed channels, the sound speed, and golden outputs of the chain.
#include "VantuTestSupport.h"

#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/VantuDisplaysDataProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>

namespace vantu::test {
namespace {

using nerivade::LeWrite32;
using nerivade::LeWriteI16;

// The reference gain at which a sample value of v becomes the byte v (a
// hair above, so that truncation keeps whole values).
const float UnitRef = std::nextafter(static_cast<float>(20.0 * std::log10(32767.0 / 255.0)), 100.0f);

// A ping as the tests describe it. The last three fields go into the message header and the rest
// into the payload, so channel and channelByte are separate values that may disagree. Designated
// initialisers must follow the order of the fields here.
struct Ping {
    std::int32_t ping = 1;
    std::int32_t channel = 0;
    std::int16_t format = 0;
    std::int16_t weighting = 0;
    std::int16_t heave = 0;
    std::int32_t startDepth = 0;
    std::uint32_t intervalNs = 1000000; // 1000 samples per second
    std::vector<std::int16_t> samples;
    std::uint8_t commandType = 0;
    std::uint8_t subsystem = 0;
    std::uint8_t channelByte = 0;
};

// Lays out a 240-byte ping header followed by the samples, all little-endian. Samples are written
// as 16-bit values whatever the format says, so a float sample has to be passed as two of them,
// low half first.
Bytes Payload(const Ping& p)
{
    Bytes b(240 + 2 * p.samples.size());
    LeWrite32(b, 4, static_cast<std::uint32_t>(p.startDepth));
    LeWrite32(b, 8, static_cast<std::uint32_t>(p.ping));
    LeWrite32(b, 12, static_cast<std::uint32_t>(p.channel));
    LeWriteI16(b, 34, p.format);
    LeWrite32(b, 116, p.intervalNs);
    LeWriteI16(b, 168, p.weighting);
    LeWriteI16(b, 180, p.heave);
    for (std::size_t i = 0; i < p.samples.size(); ++i)
        LeWriteI16(b, 240 + 2 * i, p.samples[i]);
    return b;
}

// A processor with its store, settings and callbacks, fed by Send and emptied by Drain. The
// callbacks capture this object and read its fields when called, so a test may change general,
// subsystems or playback between pings, but the object must stay where it was built.
class Pipeline {
public:
    explicit Pipeline(int displays)
    {
        store.Start();
        for (int i = 0; i < displays; ++i)
            store.AddDisplay();
        sources.General = [this] { return general; };
        sources.SetWaterSoundSpeed = [this](int s) { general.WaterSoundSpeed = s; };
        // Returns the position in the list, not the subsystem number, and hands the channel offset
        // back through the pointer. With {{3, 4}}, subsystem 3 gives index 0 and offset 4. An
        // unknown subsystem gives -1 and leaves the offset untouched.
        sources.FindSubsystem = [this](int subsystem, int* offset) {
            for (std::size_t i = 0; i < subsystems.size(); ++i)
                if (subsystems[i].first == subsystem) {
                    *offset = subsystems[i].second;
                    return static_cast<int>(i);
                }
            return -1;
        };
        sources.Print = [this](const SonarDataCacheElement&) { ++printed; };
        sources.IsPlayback = [this] { return playback; };
        processor = std::make_unique<VantuDisplaysDataProcessor>(store, sources);
    }
    // The queue holds plain pointers, so lines a test did not fetch are freed here.
    ~Pipeline() { Drain(); }

    // Sets unit gain and no TVG first, then applies the change, which may override them. These
    // three fields are reset on every call, while others such as Channel keep their value from an
    // earlier call. The change is marked before the lock is released.
    void Set(int display, const std::function<void(DisplayProcessingParameters&)>& change)
    {
        DisplayProcessingParameters& r = store.LockChannelParameters(display);
        r.RefGain0 = UnitRef;
        r.Gain = 0;
        r.TVG = 0;
        change(r);
        r.MarkChanged();
        store.UnlockChannelParameters(display);
    }

    void Send(const Ping& p, std::uint16_t type = nerivade::MessageTypeSonarData, int source = nerivade::MessageSourceDataLink)
    {
        const Bytes payload = Payload(p);
        Send(payload, p.commandType, p.subsystem, p.channelByte, type, source);
    }
    void Send(const Bytes& payload, std::uint8_t commandType, std::uint8_t subsystem, std::uint8_t channel,
              std::uint16_t type, int source = nerivade::MessageSourceDataLink)
    {
        nerivade::SonarMessage* m = nerivade::SonarMessageCreate(
            nerivade::SonarMessageHeader::Make(type, commandType, subsystem, channel, 0), payload);
        processor->OnMessage(m, source, 0);
        // The message is freed as soon as OnMessage returns, so the processor must not keep a
        // pointer into it.
        nerivade::SonarMessageFree(m);
    }

    // Takes the waiting lines in queue order and passes their ownership to the caller. Each
    // entry's data is wrapped before the entry is popped, because the entry is not to be used
    // afterwards.
    std::vector<std::unique_ptr<SonarDataCacheElement>> Drain()
    {
        std::vector<std::unique_ptr<SonarDataCacheElement>> out;
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(store.GetQueue())) {
            out.emplace_back(static_cast<SonarDataCacheElement*>(e->data));
            nerivade::MessageQueuePop(store.GetQueue(), 0);
        }
        return out;
    }

    TempProfile profile;
    DisplayParameterStore store;
    GeneralSettingsFields general;
    std::vector<std::pair<int, int>> subsystems; // {SubSystem, offset}
    bool playback = false;
    int printed = 0;
    DisplayPipelineSources sources;
    // Declared last so that it is destroyed first, while the store and the callbacks it was built
    // on still exist.
    std::unique_ptr<VantuDisplaysDataProcessor> processor;
};

TEST(DisplayPipelineTest, ChannelKeysFollowSubsystemsQualityControlAndDualPartners)
{
    struct KeyCase {
        int commandType, channelByte, headerChannel, index, offset, key;
    };
    // The header channel is 9 in the rows that must ignore it, so a wrong choice would show up as
    // key 9. The first row adds channel byte 2 and offset 4 to get 6.
    const KeyCase keys[] = {
        {0, 2, 9, 0, 4, 6},    // configured: channel byte + offset
        {0, 2, 9, -1, 4, 9},   // unconfigured subsystem: header channel
        {5, 0, 9, 1, 0, 54},   // QC subsystem index 1, channel 0
        {5, 1, 9, 0, 0, 53},
        {5, 2, 9, 1, 0, -1},   // QC channels above 1 are ignored
        {5, 0, 9, -1, 0, -1},  // QC of an unconfigured subsystem
        {0, 0, -3, -1, 0, -1}, // negative channel numbers route nowhere
    };
    for (const KeyCase& c : keys)
        EXPECT_EQ(VantuDisplaysDataProcessor::RouteKey(c.commandType, c.channelByte, c.headerChannel, c.index, c.offset), c.key)
            << c.commandType << " " << c.channelByte << " " << c.headerChannel << " " << c.index;

    struct SideCase {
        int channel, dual, key, side;
    };
    // Side 1 is the display's own channel and side 2 its partner, where an even channel pairs with
    // the odd one above it: 4 with 5, but 5 not with 6. A partner counts only when dual is exactly
    // 1. Negative channels match nothing, not even an equal key.
    const SideCase sides[] = {
        {4, 1, 4, 1}, {4, 1, 5, 2}, {5, 1, 4, 2}, {5, 1, 5, 1}, {5, 1, 6, 0},
        {4, 0, 5, 0}, {4, 2, 5, 0}, {-1, 1, -1, 0}, {-1, 1, -2, 0}, {54, 0, 54, 1},
    };
    for (const SideCase& c : sides) {
        DisplayProcessingParameters r;
        r.Channel = c.channel;
        r.DualChannel = c.dual;
        EXPECT_EQ(VantuDisplaysDataProcessor::RouteSide(r, c.key), c.side) << c.channel << " " << c.dual << " " << c.key;
    }
}

TEST(DisplayPipelineTest, ADualDisplayJoinsBothSidesRangeOutwardFromTheCentre)
{
    Pipeline p(1);
    p.Set(0, [](DisplayProcessingParameters& r) {
        r.Channel = 4;
        r.DualChannel = 1;
    });
    // Offset 4 turns channel bytes 0 and 1 into keys 4 and 5, the two sides of the display.
    p.subsystems = {{3, 4}};
    Ping first{.ping = 7, .channel = 0, .samples = {1, 2, 3}, .subsystem = 3, .channelByte = 0};
    Ping second = first;
    second.samples = {4, 5, 6};
    second.channelByte = 1;
    // The second side twice before the first: the half-built line goes.
    p.Send(second);
    p.Send(second);
    EXPECT_TRUE(p.Drain().empty());
    p.Send(first);
    auto lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    const SonarDataCacheElement& e = *lines[0];
    EXPECT_EQ(e.length, 6);
    EXPECT_EQ(e.dual, 1);
    // The first side is turned round, so the farthest samples, 3 and 6, lie at the outer ends. The
    // raw bytes below keep both sides in the order they arrived.
    EXPECT_EQ(e.processed, (std::vector<std::uint8_t>{3, 255, 0, 0, 255, 6}));
    EXPECT_EQ(e.raw, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    // Three pings went in, but printing happens once, for the finished line.
    EXPECT_EQ(p.printed, 1);
}

TEST(DisplayPipelineTest, GoldenOutputsOfTheChain)
{
    using Change = std::function<void(DisplayProcessingParameters&)>;
    struct Case {
        const char* name;
        Change change;
        Ping ping;
        // The filter results can be worked out by hand. Around the 40, the mean of three samples
        // is (10 + 40 + 10) / 3 = 20, which leaves 20 there and -10 on either side; the minus
        // shows as 10, or as 0 when clamped. Width 2 gives the same 20, so it works as width 3.
        // The median of 5, 50, 5 removes the spike, while a width of 6 leaves these eight samples
        // alone.
        std::vector<std::uint8_t> processed;
    };
    // At unit gain 300 is cut to 255, and -20 shows as its magnitude 20 unless clamped at zero. A
    // gain of 20 dB multiplies by 10. Weighting 1 halves, so 101 gives 50.5 and is truncated to
    // 50. The pair 3, 4 has the magnitude 5. Heave 2 moves the line two samples out and fills with
    // zeros, -2 moves it in, and a heave as long as the ping is not applied.
    const std::vector<Case> cases = {
        {"plain", [](DisplayProcessingParameters&) {}, {.samples = {0, 10, 255, 300, -20}}, {0, 10, 255, 255, 20}},
        {"clamp at zero", [](DisplayProcessingParameters& r) { r.ClampAtZero = 1; }, {.samples = {0, 10, -20}}, {0, 10, 0}},
        {"gain 20 dB", [](DisplayProcessingParameters& r) { r.Gain = 20; }, {.samples = {1, 10, 30}}, {10, 100, 255}},
        {"weighting 1", [](DisplayProcessingParameters&) {}, {.weighting = 1, .samples = {10, 101}}, {5, 50}},
        {"IQ pairs", [](DisplayProcessingParameters&) {}, {.format = 1, .samples = {3, 4, 0, 7}}, {5, 7}},
        {"DC filter", [](DisplayProcessingParameters& r) { r.DCFilter = 3; },
         {.samples = {10, 10, 10, 40, 10, 10, 10, 10}}, {0, 0, 10, 20, 10, 0, 0, 0}},
        {"DC filter clamped", [](DisplayProcessingParameters& r) { r.DCFilter = 2; r.ClampAtZero = 1; },
         {.samples = {10, 10, 10, 40, 10, 10, 10, 10}}, {0, 0, 0, 20, 0, 0, 0, 0}},
        {"median", [](DisplayProcessingParameters& r) { r.MedianFilter = 3; },
         {.samples = {5, 50, 5, 5, 60, 60, 5, 5}}, {5, 5, 5, 5, 60, 60, 60, 60}},
        {"median too wide", [](DisplayProcessingParameters& r) { r.MedianFilter = 6; },
         {.samples = {5, 50, 5, 5, 60, 60, 5, 5}}, {5, 50, 5, 5, 60, 60, 5, 5}},
        {"direct path", [](DisplayProcessingParameters& r) {
             // The range includes its start but not its end: samples 1 and 2 are blanked and
             // sample 3 stays.
             r.DirectPathEnable = 1; r.DirectPath0 = 1; r.DirectPathn = 3; r.DirectPathTraces = 1; },
         {.samples = {9, 9, 9, 9}}, {9, 0, 0, 9}},
        {"TVG 6 dB per sample for 10 dB past the bottom", [](DisplayProcessingParameters& r) {
             // The exponent is 800 * 1500 / (1000 * 4000) = 0.3, a factor of 1.995 or 6 dB per
             // sample. Sample 2 is the first past the bottom and raises the gain for the sample
             // after it, giving 19. The budget goes 10, 4, -2, so there are two steps and the gain
             // then holds at 39.
             r.TVG = 800; r.TVGLimit = 10; r.TVGStart = 1; },
         {.samples = {10, 10, 10, 10, 10, 10}}, {10, 10, 10, 19, 39, 39}},
        {"heave from the header", [](DisplayProcessingParameters& r) { r.HeaveSource = 2; },
         {.heave = 2, .samples = {1, 2, 3, 4, 5, 6}}, {0, 0, 1, 2, 3, 4}},
        {"heave the other way", [](DisplayProcessingParameters& r) { r.HeaveSource = 2; },
         {.heave = -2, .samples = {1, 2, 3, 4, 5, 6}}, {3, 4, 5, 6, 0, 0}},
        {"heave as long as the ping", [](DisplayProcessingParameters& r) { r.HeaveSource = 2; },
         {.heave = 3, .samples = {1, 2, 3}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pipeline for each case, so that no gains or parameters carry over from the one
        // before.
        Pipeline p(1);
        p.general.SedimentSoundSpeed = 1500;
        p.Set(0, [&](DisplayProcessingParameters& r) {
            r.Channel = 0;
            c.change(r);
        });
        p.Send(c.ping);
        auto lines = p.Drain();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->processed, c.processed);
    }
}

// The chain's gain and TVG as a plain sample-by-sample loop: what every line
// of the pipeline must equal byte for byte (no filters, no tracking, no heave).
struct ReferenceLine {
    std::vector<std::uint8_t> processed, raw;
};

// The payload must hold at least its 240-byte header, or the sample length would wrap round. The
// parameters have to be read after the ping was processed, because the sample rate is taken from
// the ping.
ReferenceLine SampleBySample(const Bytes& payload, const DisplayProcessingParameters& r, int sediment)
{
    const std::span<const std::uint8_t> header(payload.data(), 240);
    const std::span<const std::uint8_t> s(payload.data() + 240, payload.size() - 240);
    const int format = nerivade::LeReadI16(header, 34);
    // Formats 1, 9 and 7 hold two values per sample, and formats 7 and 10 hold four-byte floats.
    // One sample thus takes 8 bytes in format 7, 4 in formats 1, 9 and 10, and 2 in the others. An
    // incomplete sample at the end is ignored.
    const int values = format == 1 || format == 9 || format == 7 ? 2 : 1;
    const int bytes = format == 7 || format == 10 ? 4 : 2;
    const auto value = [&](std::size_t i) -> double {
        const std::size_t at = i * static_cast<std::size_t>(values * bytes);
        if (values == 2) {
            const double a = bytes == 2 ? nerivade::LeReadI16(s, at) : nerivade::LeReadFloat(s, at);
            const double b = bytes == 2 ? nerivade::LeReadI16(s, at + 2) : nerivade::LeReadFloat(s, at + 4);
            return std::sqrt(a * a + b * b);
        }
        if (bytes == 4) {
            const double v = nerivade::LeReadFloat(s, at);
            // A real sample that is not finite counts as silence. Pairs are not filtered like
            // this; a NaN magnitude becomes 0 later, when it is turned into a byte.
            return std::isfinite(v) ? v : 0.0;
        }
        return nerivade::LeReadI16(s, at);
    };
    const auto clampByte = [](double v) -> std::uint8_t {
        // Written as a negation so that NaN, which fails every comparison, also gives 0.
        // Converting NaN or a value beyond the byte's range to an integer would be undefined.
        if (!(v > 0))
            return 0;
        return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
    };
    const double reference = std::pow(10.0, -r.RefGain0 / 20.0);
    // The weighting is a negative power of two: 1 halves the sample and -3 multiplies it by 8.
    // With UnitRef the reference is about 255 / 32767, so the rest of the factor comes to 1.
    const double u = std::ldexp(1.0, -nerivade::LeReadI16(header, 168)) * 255.0 / (32767.0 * reference);
    const double t = std::pow(10.0, r.Gain / 20.0);
    const std::size_t n = s.size() / static_cast<std::size_t>(values * bytes);
    std::vector<float> level(n);
    ReferenceLine out;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = value(i);
        // Rounded to float here, before the TVG is applied. Doing so at another point could change
        // a byte whose value lies close to a whole number.
        level[i] = static_cast<float>(v * u * t);
        // The raw byte leaves out the gain and the TVG, and a negative sample becomes 0 instead of
        // its magnitude.
        out.raw.push_back(clampByte(std::trunc(v * u)));
    }
    const double rate = r.SampleRate;
    double f = std::pow(10.0, static_cast<double>(r.TVG) * sediment / (rate * 20 * 100 * 2));
    if (!std::isfinite(f))
        f = 1;
    const double d = std::fabs(20.0 * std::log10(f));
    // The bottom as a sample index within this ping. It is computed in 64 bits because the start
    // depth may be any 32-bit value. With the bottom at 100 and a start depth of 3000 it is -2900,
    // so the TVG runs from the first sample.
    const std::int64_t bottom = static_cast<std::int64_t>(std::trunc(std::fabs(r.TVGStart))) - nerivade::LeReadI32(header, 4);
    double m = 1;
    double budget = r.TVGLimit;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::trunc(std::clamp(m * level[i], -1e6, 1e6));
        out.processed.push_back(v >= 0 ? clampByte(v) : (r.ClampAtZero ? 0 : clampByte(-v)));
        // The factor changes after the sample has been written, so it first shows one sample
        // later. The budget is tested before it is spent and may therefore overshoot by one step;
        // a negative limit allows no step.
        if (static_cast<std::int64_t>(i) > bottom && budget >= 0) {
            m *= f;
            budget -= d;
        }
    }
    return out;
}

TEST(DisplayPipelineTest, TheLineBytesAreThoseOfTheSampleBySampleChain)
{
    // Samples over the whole 16-bit range, and for the float layouts the
    // odd values (NaN, infinities, negatives, huge) among ordinary ones.
    const auto samples = [](int count, int format) {
        std::vector<std::int16_t> out;
        // A fixed seed gives the same samples on each run. The unsigned multiplication is meant to
        // wrap.
        std::uint32_t seed = 12345;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        if (format == 7 || format == 10) {
            const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), -1234.5f, 3e38f, 0.25f};
            for (int i = 0; i < count; ++i) {
                // The first six of every 97 samples are the odd values. The others come from 24
                // random bits, centred on zero and divided by 64, which gives about -131072 to
                // 131072, exact in a float.
                const float v = i % 97 < 6 ? odd[i % 97] : static_cast<float>(static_cast<std::int32_t>(next() >> 8) - (1 << 23)) / 64.0f;
                const auto bits = std::bit_cast<std::uint32_t>(v);
                out.push_back(static_cast<std::int16_t>(bits & 0xFFFF));
                out.push_back(static_cast<std::int16_t>(bits >> 16));
            }
            return out;
        }
        // Format 1 needs two values per sample. Every 501st value is -32768, whose magnitude does
        // not fit into 16 bits.
        for (int i = 0; i < count * (format == 1 ? 2 : 1); ++i)
            out.push_back(i % 501 == 0 ? std::int16_t{-32768} : static_cast<std::int16_t>(next() >> 16));
        return out;
    };
    using Change = std::function<void(DisplayProcessingParameters&)>;
    struct Case {
        const char* name;
        std::int16_t format;
        std::int16_t weighting;
        std::int32_t startDepth;
        Change change;
    };
    // At 40000 samples per second and a sediment speed of 1600, a TVG of 40 gives the exponent 40
    // * 1600 / (40000 * 4000) = 0.0004, or 0.008 dB per sample. A limit of 30 dB lasts about 3750
    // samples, so from sample 500 it runs out inside the lines of 6000 but not in the shorter
    // ones. The steep case steps 18 dB per sample, and its factor exceeds the range of a double
    // after some 340 samples.
    const std::vector<Case> cases = {
        {"no TVG", 0, 0, 0, [](DisplayProcessingParameters& r) { r.Gain = 6; }},
        {"TVG spent inside the line", 0, 2, 0, [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGLimit = 30; r.TVGStart = 500; }},
        {"TVG never spent, bottom above the line", 0, 0, 3000,
         [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGLimit = 100000; r.TVGStart = 100; }},
        {"bottom below the line", 0, 0, 0, [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGStart = 1e6f; }},
        {"no budget", 0, 0, 0, [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGLimit = -1; r.TVGStart = 10; }},
        {"falling TVG, clamped at zero", 0, -3, 0,
         [](DisplayProcessingParameters& r) { r.TVG = -60; r.TVGLimit = 20; r.ClampAtZero = 1; r.Gain = 30; }},
        {"steep TVG that overflows", 0, 0, 0, [](DisplayProcessingParameters& r) { r.TVG = 90000; r.TVGLimit = 2000000000; }},
        {"IQ pairs", 1, 1, 0, [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGLimit = 20; r.TVGStart = 700; }},
        {"float pairs", 7, 0, 0, [](DisplayProcessingParameters& r) { r.TVG = 40; r.TVGLimit = 20; r.TVGStart = 700; }},
        {"float reals", 10, 4, 0, [](DisplayProcessingParameters& r) { r.TVG = 20; r.TVGLimit = 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline p(1);
        p.general.SedimentSoundSpeed = 1600;
        p.Set(0, [&](DisplayProcessingParameters& r) {
            r.Channel = 0;
            r.Gain = 0;
            c.change(r);
        });
        // Lines of changing lengths through the same display, and a TVG
        // change half-way: the kept gains must follow both.
        const int lengths[] = {3000, 6000, 1500, 6000};
        for (int k = 0; k < 4; ++k) {
            // Set puts the TVG back to the case's own value, and 7 is added on top, so the last
            // ping cannot reuse gains kept from the 6000-sample line before.
            if (k == 3)
                p.Set(0, [&](DisplayProcessingParameters& r) {
                    r.Channel = 0;
                    r.Gain = 0;
                    c.change(r);
                    r.TVG += 7;
                });
            const Ping ping{.ping = k + 1, .format = c.format, .weighting = c.weighting, .startDepth = c.startDepth,
                            .intervalNs = 25000, .samples = samples(lengths[k], c.format)};
            const Bytes payload = Payload(ping);
            p.Send(ping);
            auto lines = p.Drain();
            ASSERT_EQ(lines.size(), 1u) << k;
            // Read back from the store after the ping, so that the reference uses the sample rate
            // the pipeline derived from the 25000 ns interval.
            const ReferenceLine expected = SampleBySample(payload, p.store.GetChannelParameters(0), 1600);
            EXPECT_EQ(lines[0]->processed, expected.processed) << "ping " << k;
            EXPECT_EQ(lines[0]->raw, expected.raw) << "ping " << k;
        }
    }
}

TEST(DisplayPipelineTest, TheTrackerFollowsTheBottomAndTheReflectionIsMeasuredThere)
{
    Pipeline p(2);
    // Display 0's coefficient goes where the program's readouts read it.
    p.sources.PublishReflection = VantuDisplaysDataProcessor::ProgramSources().PublishReflection;
    // Built again over the same store, with the publishing callback now in place.
    p.processor = std::make_unique<VantuDisplaysDataProcessor>(p.store, p.sources);
    // The settings store is shared by the whole program, so it is cleared to keep an earlier value
    // from passing the checks below.
    StatusSettingsStore::Instance().SetReflectionCoefficient(0);
    p.Set(0, [](DisplayProcessingParameters& r) {
        r.Channel = 0;
        r.TrackEnabled = 1;
        r.TrackRange = 4;
        r.TrackThreshold = 50;
        r.TVGStart = 5;
    });
    p.Send(Ping{.samples = {0, 0, 0, 0, 0, 0, 0, 200, 300, 100, 0, 0}});
    auto lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->bottomSample, 7);
    // The tracked bottom is written back to the display's parameters: it started at 5, and the
    // next ping is tracked from 7.
    EXPECT_FLOAT_EQ(p.store.GetChannelParameters(0).TVGStart, 7.0f);
    // Climbs from 200 to 300 and stops where it falls.
    EXPECT_NEAR(lines[0]->reflectionCoefficient, 20 * std::log10(300.0), 1e-4);
    EXPECT_FLOAT_EQ(StatusSettingsStore::Instance().GetReflectionCoefficient(), lines[0]->reflectionCoefficient);

    // No sample above the threshold: the bottom stays.
    p.Send(Ping{.ping = 2, .samples = {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0}});
    lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->bottomSample, 7);
    EXPECT_FLOAT_EQ(lines[0]->reflectionCoefficient, 20 * std::log10(100.0f));
    EXPECT_FLOAT_EQ(StatusSettingsStore::Instance().GetReflectionCoefficient(), lines[0]->reflectionCoefficient);

    // Another display's coefficient stays its own.
    p.Set(1, [](DisplayProcessingParameters& r) {
        r.Channel = 1;
        r.TVGStart = 1;
    });
    // Channel 1 reaches the second display alone, hence a single line. Its 34 dB must not replace
    // the 40 dB published for display 0.
    p.Send(Ping{.ping = 3, .channel = 1, .samples = {0, 50, 0}});
    lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->reflectionCoefficient, 20 * std::log10(50.0), 1e-4);
    EXPECT_FLOAT_EQ(StatusSettingsStore::Instance().GetReflectionCoefficient(), 20 * std::log10(100.0f));
}

TEST(DisplayPipelineTest, ExtremeStartDepthsPassTrackingAndTvgWithoutOverflow)
{
    // The sonar's Start Depth at the ends of its range, with the tracker,
    // the TVG, the direct-path removal and the holdoff all reading the
    // bottom against it (the sanitiser stops the test on any overflow).
    Pipeline p(1);
    p.Set(0, [](DisplayProcessingParameters& r) {
        r.Channel = 0;
        r.TrackEnabled = 1;
        r.TrackRange = 4;
        r.TrackThreshold = 50;
        r.TVGStart = 5;
        r.TVG = 10;
        // The smallest 32-bit value cannot be negated in 32 bits, and subtracting it from a
        // positive number overflows as well.
        r.Holdoff = std::numeric_limits<std::int32_t>::min();
        r.DirectPathEnable = 1;
        // Both ends of the direct path lie below the 32-bit range, so they cannot simply be
        // converted to a 32-bit integer.
        r.DirectPath0 = -3e9f;
        r.DirectPathn = -2.5e9f;
        r.DirectPathTraces = 4;
    });
    std::int32_t ping = 1;
    // With the bottom at 5 and the smallest start depth, the difference is 5 + 2147483648 =
    // 2147483653, more than 32 bits can hold. The last value is the lowest one that can still be
    // negated.
    for (const std::int32_t startDepth : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                          std::numeric_limits<std::int32_t>::min() + 1}) {
        p.Send(Ping{.ping = ping++, .startDepth = startDepth, .samples = {0, 0, 200, 300, 100, 0}});
        const auto lines = p.Drain();
        ASSERT_EQ(lines.size(), 1u) << startDepth;
        EXPECT_EQ(lines[0]->startSample, startDepth);
    }
}

TEST(DisplayPipelineTest, SampleRateNormalisationAndPingSelection)
{
    Pipeline p(1);
    p.Set(0, [](DisplayProcessingParameters& r) {
        r.Channel = 0;
        r.NormaliseRequests = 1;
    });
    p.Send(Ping{.intervalNs = 0, .samples = {1000, -200}});
    const DisplayProcessingParameters r = p.store.GetChannelParameters(0);
    EXPECT_FLOAT_EQ(r.SampleRate, 1000000.0f) << "interval 0 reads as 1 MHz";
    EXPECT_EQ(r.NormaliseDone, 1);
    // The loudest sample, 1000, is raised to full scale: 32767 / 1000 is about 30.3 dB, which
    // makes its byte 255.
    EXPECT_NEAR(r.RefGain0, -20 * std::log10(1000.0 / 32767.0), 1e-3);
    EXPECT_EQ(p.Drain().size(), 1u);

    struct Selection {
        int options;
        std::vector<int> shown;
    };
    for (const Selection& s : {Selection{0x23, {1, 2, 3, 4}}, Selection{0x21, {2, 4}}}) {
        // The channel set at the start stays in force, but Set puts the reference gain back to
        // unit.
        p.Set(0, [&](DisplayProcessingParameters& d) { d.DYLOptions = s.options; });
        std::vector<int> shown;
        for (int ping = 1; ping <= 4; ++ping) {
            p.Send(Ping{.ping = ping, .samples = {1, 2}});
            // The ping number is read from the line's own header, so the list shows which pings
            // really came through and not just how many.
            for (auto& line : p.Drain())
                shown.push_back(nerivade::LeReadI32(line->header, 8));
        }
        EXPECT_EQ(shown, s.shown) << s.options;
    }
}

TEST(DisplayPipelineTest, SummedChannelsRestartOnANewPingAndScaleToFullRange)
{
    Pipeline p(1);
    p.Set(0, [](DisplayProcessingParameters& r) { r.Channel = 50; });
    // Bits 1 and 2 are set, so the sum needs channels 1 and 2 of the same ping. The display
    // listens on key 50, where this sum arrives.
    p.general.SummedChannel0 = 0x6;
    p.Send(Ping{.ping = 1, .channel = 1, .samples = {100, -200}});
    p.Send(Ping{.ping = 2, .channel = 2, .samples = {300, 0}});
    EXPECT_TRUE(p.Drain().empty()) << "channel 1 alone, then a new ping";
    // A sample layout other than 16-bit real is not summed.
    p.Send(Ping{.ping = 2, .channel = 1, .format = 1, .samples = {1, 1, 1, 1}});
    // Channel 2 of ping 2 was already waiting, so a summed channel 1 would have completed the
    // line.
    EXPECT_TRUE(p.Drain().empty());

    ChannelSummer summer;
    Ping a{.ping = 3, .channel = 1, .samples = {100, -200}};
    Ping b{.ping = 3, .channel = 2, .samples = {300, 0}};
    EXPECT_FALSE(summer.Offer(Payload(a), 1, 0x6));
    // Offer returns true only when the last channel of the mask has arrived; until then Output has
    // nothing new to give.
    ASSERT_TRUE(summer.Offer(Payload(b), 2, 0x6));
    const auto out = summer.Output();
    ASSERT_EQ(out.size(), 244u);
    // The sums are 400 and -200. Doubling six times gives 25600 and -12800, and a seventh would
    // pass 32767. The weighting is 7 and not 6, so reading the line back divides by 128 and gives
    // 200 and -100, the means of the two channels.
    EXPECT_EQ(nerivade::LeReadI16(out, 168), 7);
    EXPECT_EQ(nerivade::LeReadI16(out, 240), 25600);
    EXPECT_EQ(nerivade::LeReadI16(out, 242), -12800);
    EXPECT_FALSE(summer.Offer(Payload(a), -1, 0x6)) << "a negative channel never shifts";
    EXPECT_FALSE(summer.Offer(Bytes(100), 1, 0x6)) << "a payload without its ping header";

    // A corrupt weighting exponent overflows the sum; the line stays finite.
    Ping huge{.ping = 4, .channel = 1, .weighting = -32768, .samples = {1, 0, -1}};
    Ping other{.ping = 4, .channel = 2, .samples = {5, 6, 7}};
    EXPECT_FALSE(summer.Offer(Payload(huge), 1, 0x6));
    ASSERT_TRUE(summer.Offer(Payload(other), 2, 0x6));
    const auto big = summer.Output();
    EXPECT_GT(nerivade::LeReadI16(big, 240), 16384);
    EXPECT_LT(nerivade::LeReadI16(big, 244), -16384);

    // The same two payloads through the whole pipeline: a new ping number drops what was left of
    // ping 2, and two messages make one line.
    p.Send(Payload(a), 0, 0, 1, nerivade::MessageTypeSonarData);
    p.Send(Payload(b), 0, 0, 2, nerivade::MessageTypeSonarData);
    auto lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->length, 2);
}

TEST(DisplayPipelineTest, TheWaterSoundSpeedFollowsTheSensor)
{
    struct Case {
        std::int32_t mmPerSecond;
        int messages;
        int speed;
    };
    // The speed is cut to whole metres per second, and 1500 is the starting value. A jump of 10 is
    // taken at once, while a difference of 1 must last for more than 50 messages: 50 leave 1500
    // and 51 give 1501. A reading of 1500900 is cut to 1500 and never counts as a change. Zero and
    // negative speeds are ignored.
    const Case cases[] = {
        {1501900, 50, 1500}, {1501900, 51, 1501}, {1510000, 1, 1510}, {1500900, 100, 1500}, {0, 5, 1500}, {-1510000, 1, 1500},
    };
    for (const Case& c : cases) {
        Pipeline p(0);
        p.general.SoundSpeedSource = 1;
        Bytes sensor(40);
        sensor[24] = 0x10;
        LeWrite32(sensor, 32, static_cast<std::uint32_t>(c.mmPerSecond));
        for (int i = 0; i < c.messages; ++i)
            p.Send(sensor, 0, 0, 0, nerivade::MessageTypePressure);
        EXPECT_EQ(p.general.WaterSoundSpeed, c.speed) << c.mmPerSecond << " x " << c.messages;
    }
    Pipeline p(0);
    Bytes sensor(40);
    sensor[24] = 0x10;
    LeWrite32(sensor, 32, 1510000u);
    // The same reading sets the speed at once in the cases above, so what holds it back here is
    // the source setting.
    p.Send(sensor, 0, 0, 0, nerivade::MessageTypePressure);
    EXPECT_EQ(p.general.WaterSoundSpeed, 1500) << "the sensor is not the source";
}

TEST(DisplayPipelineTest, BadPingsAreSkippedAndAFullQueueHoldsOneLineInPlayback)
{
    Pipeline p(1);
    p.Set(0, [](DisplayProcessingParameters& r) { r.Channel = 0; });
    p.Send(Bytes(100), 0, 0, 0, nerivade::MessageTypeSonarData);     // no ping header
    p.Send(Ping{.samples = {5}});                                    // one sample
    p.Send(Ping{.format = 7, .samples = {1, 2, 3}});                 // less than a float pair
    p.Send(Ping{.samples = {5, 6}}, nerivade::MessageTypeSonarData, 3); // other source
    // None of the four may leave a line behind, or the count of the full queue below would be
    // wrong.
    EXPECT_TRUE(p.Drain().empty());

    for (int i = 0; i < DisplayParameterStore::QueueCapacity; ++i)
        p.Send(Ping{.ping = i, .samples = {1, 2}});
    p.playback = true;
    p.Send(Ping{.ping = 1000, .samples = {1, 2}});
    // The queue is exactly full, so in playback the extra line waits inside the processor instead
    // of being lost.
    EXPECT_EQ(p.processor->HeldLines(), 1);
    auto lines = p.Drain();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(DisplayParameterStore::QueueCapacity));
    // Emptying the queue does not move the held line by itself. An idle call, which carries no
    // message, passes it on once there is room.
    p.processor->OnMessage(nullptr, nerivade::MessageSourceIdle, 0);
    EXPECT_EQ(p.processor->HeldLines(), 0);
    lines = p.Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(nerivade::LeReadI32(lines[0]->header, 8), 1000);
}

TEST(DisplayPipelineTest, TheStoreMakesThePipelineAtStartAndDeletesItAtStop)
{
    TempProfile profile;
    DisplayParameterStore store;
    int made = 0;
    // Sources without callbacks are enough here, since no message is sent through this pipeline.
    store.SetPipelineFactory([&](DisplayParameterStore& s) -> std::unique_ptr<nerivade::MessageObserver> {
        ++made;
        return std::make_unique<VantuDisplaysDataProcessor>(s, DisplayPipelineSources{});
    });
    store.Start();
    // The second start must keep the running pipeline and not call the factory again.
    store.Start();
    EXPECT_EQ(made, 1);
    EXPECT_NE(store.GetPipeline(), nullptr);
    store.Stop();
    EXPECT_EQ(store.GetPipeline(), nullptr);
}

} // namespace
} // namespace vantu::test
