// Parses a stream of mixed real-world-shaped sentences (GGA, RMC, VTG, HDT,
// ZDA and attitude telegrams) through a navigation record, and the same
// stream through a plain baseline that only checks the checksum, splits the
// fields and converts each with strtod. Prints sentences per second and the
// ratio of the two.

#include "bench/BenchSupport.h"
#include "navigation/NavigationRecord.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds 6,000 sentences, six for each of 1,000 steps, and passes the whole set through one of two
// parsers per benchmark iteration. The checksum is the exclusive or of the characters between the
// dollar sign and the star, and the baseline computes it again before it converts the fields. Both
// benchmarks count sentences as items, so main can divide their rates directly.
std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    // The star, two hex digits and the terminating null need four bytes; an exclusive or of bytes
    // cannot exceed FF.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail + "\r\n";
}

std::vector<std::string> MakeStream() {
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        // The last step, i = 999, gives m = 16 and s = 39, so the times run from 12:00:00 to
        // 12:16:39.
        const int s = i % 60, m = (i / 60) % 60;
        char b[200];
        // For i = 61 this yields the time 120101.00, latitude 5930.0061 and longitude 01015.0427.
        std::snprintf(b, sizeof b, "GPGGA,12%02d%02d.00,5930.%04d,N,01015.%04d,W,1,08,0.9,545.4,M,46.9,M,,", m, s,
                      i % 10000, (i * 7) % 10000);
        out.push_back(WithChecksum(b));
        std::snprintf(b, sizeof b, "GPRMC,12%02d%02d.00,A,5930.%04d,N,01015.%04d,W,%d.%d,%d.%d,010324,3.1,W", m, s,
                      i % 10000, (i * 3) % 10000, i % 9, i % 10, i % 360, i % 10);
        out.push_back(WithChecksum(b));
        std::snprintf(b, sizeof b, "GPVTG,%d.%d,T,%d.%d,M,%d.%d,N,%d.%d,K", i % 360, i % 10, (i + 3) % 360, i % 10,
                      i % 9, i % 10, (i % 9) * 2, i % 10);
        out.push_back(WithChecksum(b));
        std::snprintf(b, sizeof b, "HEHDT,%d.%02d,T", i % 360, i % 100);
        out.push_back(WithChecksum(b));
        std::snprintf(b, sizeof b, "GPZDA,12%02d%02d.00,01,03,2024,00,00", m, s);
        out.push_back(WithChecksum(b));
        // For i = 0 the second value is written as -0.000, so a signed zero is in the stream too.
        std::snprintf(b, sizeof b, "PIXSE,ATITUD,%d.%03d,-%d.%03d", i % 5, i % 1000, i % 3, (i * 7) % 1000);
        out.push_back(WithChecksum(b));
    }
    return out;
}

const std::vector<std::string>& Stream() {
    // Built on the first call, which both benchmarks make before their timed loop, and shared
    // afterwards.
    static const std::vector<std::string> stream = MakeStream();
    return stream;
}

void OurParser(benchmark::State& state) {
    nerivade::NavigationRecord record;
    record.AddOptions(nerivade::NavigationRecord::OptionPositionGivesTime);
    const auto& stream = Stream();
    std::int64_t parsed = 0, count = 0;
    std::int32_t t = 1700000000;
    for (auto _ : state) {
        for (const std::string& s : stream) {
            nerivade::UpdateContext c;
            c.source = 3;
            c.channel = 1;
            // The comparison adds 0 or 1, so parsed counts the sentences with a result other than
            // ParseNothing.
            parsed += record.ParseNmeaSentence(c, s, t, 0) != nerivade::ParseNothing;
        }
        count += static_cast<std::int64_t>(stream.size());
        // All sentences of one pass carry the same time; the next pass is one later.
        ++t;
    }
    // A single rejected sentence fails the run, so a rate cannot come from skipped work.
    if (parsed != count) state.SkipWithError("a sentence did not parse");
    state.SetItemsProcessed(count);
}

void PlainSplitAndStrtod(benchmark::State& state) {
    const auto& stream = Stream();
    std::int64_t count = 0;
    double sink = 0;
    for (auto _ : state) {
        for (const std::string& s : stream) {
            const char* p = s.c_str() + 1;
            unsigned sum = 0;
            const char* star = p;
            while (*star && *star != '*') sum ^= static_cast<unsigned char>(*star++);
            if (*star != '*' || std::strtoul(star + 1, nullptr, 16) != sum) continue;
            for (const char* f = p; f < star;) {
                char* end = nullptr;
                // An empty field or a letter such as N converts to 0; a number ends by itself at
                // the comma or star.
                sink += std::strtod(f, &end);
                while (f < star && *f != ',') ++f;
                // Steps over the comma. After the last field f lands one past the star, which ends
                // the loop.
                ++f;
            }
        }
        count += static_cast<std::int64_t>(stream.size());
    }
    // Keeps the sum in use, so the compiler cannot drop the conversions.
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(count);
}

BENCHMARK(PlainSplitAndStrtod)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OurParser)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["OurParser"], plain = reporter.rates["PlainSplitAndStrtod"];
    if (ours > 0) std::printf("sentences per second, navigation record: %.0f (goal 1000000)\n", ours);
    // Needs both rates, since a benchmark filter on the command line can leave one out.
    if (ours > 0 && plain > 0)
        std::printf("ratio OurParser / PlainSplitAndStrtod: %.2f (above 1 is faster)\n", ours / plain);
    benchmark::Shutdown();
    return 0;
}
