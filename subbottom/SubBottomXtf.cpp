/*
 * Turns a sonar ping header and its samples into XTF bytes. Both builders let the shared XTF code
 * fill in a header and then overwrite the fields in which this program differs, so the changes
 * have to follow the copy. The ping builder checks format and payload size before it touches the
 * record, so a refused ping leaves the caller's buffer as it was.
 */
#include "subbottom/SubBottomXtf.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/SonarDataHeader.h"
#include "recording/XTFFormat.h"
#include "recording/XtfRecords.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr std::int32_t SubBottomKind = 9;

// Clears the whole field before copying, so a short text is followed by zeros. A text as long as
// the field or longer is cut and has no terminating zero.
void PutText(std::span<std::uint8_t> b, std::size_t at, std::size_t width, const char* text)
{
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), width, std::uint8_t{0});
    std::memcpy(b.data() + at, text, std::min(width, std::strlen(text)));
}

// The channel is declared bipolar: a sample keeps its sign, limited to the
// 16-bit range.
std::int16_t Sample(double v)
{
    // NaN has to go first: clamp would let it through, and converting it to an integer is
    // undefined.
    if (std::isnan(v))
        return 0;
    return static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
}

} // namespace

std::array<std::uint8_t, 1024> XtfSubBottomFileHeader(const SonarDataHeader& first, const std::string& path)
{
    XTFFormat format;
    XtfFileContext context;
    context.fileName = path;
    XtfBuildFileHeader(format, SubBottomKind, first, context);
    std::span<std::uint8_t> h(format.Header);
    // This program's names, and no note.
    PutText(h, 2, 8, "QV N-SB ");
    PutText(h, 10, 8, "7.50    ");
    std::fill(h.begin() + 36, h.begin() + 100, std::uint8_t{0});
    return format.Header;
}

std::size_t XtfPingRecordBytes(std::uint32_t samples)
{
    // The division rounds down and 64 is added, so a sum that is already a multiple still grows.
    // 100 samples give 520 bytes and 96 give 512, and both make a record of 576.
    return (std::size_t{2} * samples + XtfRecordHeaderBytes) / 64 * 64 + 64;
}

bool XtfSubBottomPing(const SonarDataHeader& d, std::span<const std::uint8_t> samples, const XtfPingOptions& o,
                      std::vector<std::uint8_t>& record)
{
    const unsigned format = d.SampleFormat();
    const std::uint32_t n = d.SampleCount();
    if (format > 2)
        return false;
    // Format 1 holds two 16-bit values per sample, hence 4 bytes; the others hold one.
    if (samples.size() < std::size_t{n} * (format == 1 ? 4 : 2)) {
        MessageDiagnostic("Record: a ping of %u samples carries %zu sample bytes; left out of XTF\n", n, samples.size());
        return false;
    }
    XtfPingContext c;
    c.numChannels = 1;
    c.recordBytes = static_cast<std::uint32_t>(XtfPingRecordBytes(n));
    int dayOfMonth = 0;
    c.month = static_cast<std::uint8_t>(TimeDayOfYearToMonthDay(d.Day, d.Year, dayOfMonth));
    c.day = static_cast<std::uint8_t>(dayOfMonth);
    c.eventNumber = o.eventMark;
    c.waterSoundSpeed = static_cast<float>(o.soundSpeed);
    // Zeroing the record also provides the padding after the last sample.
    record.assign(c.recordBytes, 0);
    const std::span<std::uint8_t> r(record);
    const auto ping = XtfPingHeader(d, c);
    std::copy(ping.begin(), ping.end(), r.begin());
    // Where this program's ping header differs: the sound speed of the
    // display settings, the sonar's own speed and course words, heave in
    // millimetres, and nothing for cable out or sensor ages.
    LeWriteFloat(r, 32, static_cast<float>(o.soundSpeed / 2));
    LeWriteFloat(r, 120, d.NMEASpeed * 0.1f);
    LeWriteFloat(r, 124, static_cast<float>(d.NMEACourse));
    LeWriteFloat(r, 152, d.NMEASpeed * 0.1f);
    LeWrite16(r, 182, 0);
    LeWriteFloat(r, 216, static_cast<std::int16_t>(d.HeaveCompensationSamples) * 0.001f);
    LeWriteI32(r, 224, 0);
    LeWriteI32(r, 232, 0);
    const std::span<std::uint8_t> ch = r.subspan(XtfPingHeaderSize, XtfChannelHeaderSize);
    const auto channel = XtfChannelHeader(d, c, n);
    std::copy(channel.begin(), channel.end(), ch.begin());
    // The bandwidth of a sweep either way up.
    const double sweep = std::abs(static_cast<double>(d.StartFrequency10Hz()) - d.EndFrequency10Hz());
    // Frequencies count in 10 Hz, so 0.01 gives kHz and 0.5 rounds: 400 to 2400 is a sweep of 2000
    // and writes 20. The limit comes before the cast so that a huge sweep cannot wrap.
    LeWrite16(ch, 32, static_cast<std::uint16_t>(std::min(sweep * 0.01 + 0.5, 65535.0)));
    LeWriteI16(ch, 58, o.rev18 ? d.WeightingFactor : std::int16_t{0});

    // The weight is two to the power of minus the factor: a factor of 3 scales by 0.125.
    const double w = std::ldexp(1.0, -d.WeightingFactor);
    const std::span<std::uint8_t> out = r.subspan(XtfRecordHeaderBytes, std::size_t{2} * n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        if (format == 1) {
            // The two values of a format 1 sample become one magnitude, so 3 and 4 give 5.
            const double m = std::hypot(static_cast<double>(LeReadI16(samples, 4 * i)), static_cast<double>(LeReadI16(samples, 4 * i + 2)));
            v = o.rev18 ? m : m * w * o.gain;
        } else {
            const double s = LeReadI16(samples, 2 * i);
            if (format == 0)
                v = o.rev18 ? s : s * w * o.gain;
            else
                v = d.WeightingFactor != 0 ? s * w * o.gain : s * 8;
        }
        LeWriteI16(out, 2 * i, Sample(v));
    }
    return true;
}

} // namespace subbottom
