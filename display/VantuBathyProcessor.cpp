/*
 * Pairs the port and starboard bathymetry results of one ping and turns them into point frames for
 * the display. OnResult keeps one side in pending_ until the other side of the same ping arrives,
 * then marks gated soundings, bins if a method is chosen and builds the frames whose displays want
 * them. Binning produces a second pair of results, which feeds its own frames and is also posted
 * to the data hub. Sound speed and angle offset arrive in separate messages and stay in force for
 * the pairs completed afterwards. Frames leave through the parameter store's queues, and a frame
 * is given up when its queue is already full.
 */
#include "display/VantuBathyProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "display/BathyPointFrame.h"
#include "display/DisplayDiagnostics.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"

namespace nerivade {

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr int kBinnedSource = 6;

// Areas are left, top, right, bottom. Width and height must both be positive, because the drawing
// scales are derived from them.
bool ValidArea(const BathyDisplayParameters::Area& a) { return a[2] - a[0] > 0 && a[3] - a[1] > 0; }
} // namespace

// A result message being worked on: whole message bytes and its fields.
struct VantuBathyProcessor::Result {
    // The result owns its bytes and payload is a view into them. Copying a Result would leave the
    // copy's payload pointing at the source's buffer, so results are handed on by reference.
    std::vector<std::uint8_t> bytes;
    std::span<std::uint8_t> payload;
    bool port = false;
    std::uint32_t ping = 0;
    int count = 0;
    double time0 = 0;     // ns
    double interval = 0;  // s
    double unit = 0;      // degrees
    double bottom = 0;    // ns, two-way
    bool filterFlags = false;

    // The message must have passed ValidResult first: the head fields are read here at fixed
    // offsets without a size check. Channel byte 0 means port, anything else starboard.
    explicit Result(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
        payload = std::span<std::uint8_t>(bytes).subspan(SonarMessageHeader::Size);
        port = bytes[8] == 0;
        ping = LeRead32(payload, 8);
        count = LeRead16(payload, 12);
        time0 = LeRead32(payload, 40);
        interval = LeReadFloat(payload, 48);
        unit = LeReadFloat(payload, 56);
        bottom = LeRead32(payload, 64);
        filterFlags = payload[68] != 0;
    }
    // In a sounding, bytes 0-1 hold the sample index, 2-3 the signed angle in steps of unit, 5 the
    // uncertainty and 6 the flags.
    std::uint8_t* Sounding(int i) { return payload.data() + kHeadBytes + kSoundingBytes * static_cast<std::size_t>(i); }
    const std::uint8_t* Sounding(int i) const {
        return payload.data() + kHeadBytes + kSoundingBytes * static_cast<std::size_t>(i);
    }
    // Slant range from two-way travel time: the index is turned into nanoseconds, time0 is added,
    // and the divisor 2.0e9 both halves the path and converts to seconds. Index 1000 at an
    // interval of 1e-5 s with time0 0 gives 1e7 ns, which at c = 1500 is 7.5.
    double Range(int i, double c) const {
        const double index = LeRead16({Sounding(i), 8}, 0);
        return (index * interval * 1.0e9 + time0) * c / 2.0e9;
    }
    // The angle as sent, without regard to side. Gates compare this one, so the same positive
    // limits work for port and starboard.
    double RawAngle(int i) const { return LeReadI16({Sounding(i), 8}, 2) * unit; }
    // Port angles are negated so that both sides share one axis, with port to the left when drawn.
    double Angle(int i) const { return port ? -RawAngle(i) : RawAngle(i); }
    std::uint8_t Uncertainty(int i) const { return Sounding(i)[5]; }
    std::uint8_t& Flags(int i) { return Sounding(i)[6]; }
    std::uint8_t Flags(int i) const { return Sounding(i)[6]; }
};

VantuBathyProcessor::VantuBathyProcessor(DisplayParameterStore& store) : store_(store) {}

VantuBathyProcessor::~VantuBathyProcessor() = default;

// Checks that the message holds its head and as many soundings as the count in the head claims.
// The size test comes first because the count itself is read from the head. A count of zero is
// valid.
bool VantuBathyProcessor::ValidResult(std::span<const std::uint8_t> message) {
    if (message.size() < SonarMessageHeader::Size + kHeadBytes) {
        return false;
    }
    const std::span<const std::uint8_t> payload = message.subspan(SonarMessageHeader::Size);
    const std::size_t count = LeRead16(payload, 12);
    return payload.size() >= kHeadBytes + count * kSoundingBytes;
}

void VantuBathyProcessor::SetAngleOffset(const SonarMessage* message) {
    const std::span<const std::uint8_t> p = SonarMessagePayload(message);
    // Bit 8 of the word at offset 8 says that the message carries an angle offset; without it the
    // previous offset stays.
    if (p.size() >= 32 && (LeRead32(p, 8) & 8) != 0) {
        angleOffset_ = LeReadFloat(p, 24);
    }
}

void VantuBathyProcessor::SetSoundSpeed(const SonarMessage* message) {
    const std::span<const std::uint8_t> p = SonarMessagePayload(message);
    // Bit 16 of the same word announces the sound speed.
    if (p.size() >= 36 && (LeRead32(p, 8) & 16) != 0) {
        const float c = LeReadFloat(p, 28);
        // Every range is multiplied by this value, so zero, negative, infinite and NaN speeds are
        // refused and the last good one is kept. NaN fails the first comparison.
        if (c > 0.0f && std::isfinite(c)) {
            soundSpeed_ = c;
        } else {
            DisplayDiagnostics::Report("bathymetry sound speed %g ignored", static_cast<double>(c));
        }
    }
}

bool VantuBathyProcessor::Room(int queue) const {
    // With four frames waiting, new ones are dropped instead of letting the queue grow. Callers
    // ask before building a frame, so no work is wasted on one that cannot be posted.
    return store_.BathyQueueCount(static_cast<DisplayParameterStore::BathyQueue>(queue)) < 4;
}

void VantuBathyProcessor::OnResult(const SonarMessage* message, int /*source*/) {
    BathyDisplayParameters display;
    store_.GetBathyDisplayParameters(display);
    const BathyBinningParameters binning = store_.GetBinning();
    // Nothing is done unless some display is open with a usable area or binning is on. The
    // seafloor display needs no test of its own, since it is fed only by binning.
    if (!((display.InterferometryOpen && ValidArea(display.InterferometryArea)) ||
          (display.UncertaintyMode != 0 && ValidArea(display.UncertaintyArea)) ||
          (display.BinningOpen && ValidArea(display.BinningArea)) || binning.binningMethod != 0)) {
        return;
    }
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    // The message is copied because the first side of a ping has to outlive this call.
    std::vector<std::uint8_t> bytes(SonarMessageHeader::Size + payload.size());
    header.Write(bytes);
    std::copy(payload.begin(), payload.end(), bytes.begin() + SonarMessageHeader::Size);
    // Checked before the bytes can reach pending_, so the later reads from pending_ and the Result
    // constructor can rely on the size.
    if (!ValidResult(bytes)) {
        DisplayDiagnostics::Report("bathymetry result of %zu bytes does not hold its soundings, skipped",
                                   payload.size());
        return;
    }
    if (pending_.empty()) {
        pending_ = std::move(bytes);
        return;
    }
    const std::uint32_t ping = LeRead32(payload, 8);
    const std::uint32_t pendingPing = LeRead32(std::span<const std::uint8_t>(pending_), SonarMessageHeader::Size + 8);
    const bool samePort = (pending_[8] == 0) == (header.channel == 0);
    // Not a partner: either another ping or the same side again. The newer message takes the
    // waiting place, while one from an earlier ping is dropped. With ping 7 waiting, ping 8
    // replaces it and ping 6 is ignored.
    if (ping != pendingPing || samePort) {
        if (ping >= pendingPing) {
            pending_ = std::move(bytes);  // an older partner is lost
        }
        return;
    }
    Result a(std::move(pending_));
    Result b(std::move(bytes));
    // An empty pending_ means that no side is waiting, so it is cleared explicitly rather than
    // relying on its state after the move.
    pending_.clear();
    // The test above guarantees that the two are opposite sides, whichever arrived first.
    Result& port = a.port ? a : b;
    Result& stbd = a.port ? b : a;
    // With the water column filter off, bits 0x80 and 0x02 are removed, so flags 0x83 become 0x01.
    // This must precede MarkGates, which adds flags of its own, and binning, which receives the
    // flagged soundings.
    if (binning.WaterColumnFilter == 0) {
        for (Result* r : {&port, &stbd}) {
            for (int i = 0; i < r->count; ++i) {
                r->Flags(i) &= static_cast<std::uint8_t>(~0x82);
            }
        }
    }
    MarkGates(port, binning);
    MarkGates(stbd, binning);
    if (binning.binningMethod != 0) {
        Bin(port, stbd, display, binning);
    }
    if (display.UncertaintyMode == 1 && ValidArea(display.UncertaintyArea)) {
        Uncertainty(port, stbd, display, false);
    }
    if (display.InterferometryOpen && ValidArea(display.InterferometryArea)) {
        Interferometry(port, stbd, display, binning);
    }
}

// Adds the gate flag to soundings outside the operator's limits; it never clears a flag. Index 0
// of each limit pair is port, 1 starboard.
void VantuBathyProcessor::MarkGates(Result& r, const BathyBinningParameters& b) const {
    const int side = r.port ? 0 : 1;
    const double bottomDistance = r.bottom * soundSpeed_ / 2.0e9;
    for (int i = 0; i < r.count; ++i) {
        const double angle = r.RawAngle(i);
        const double across = std::sin(angle * kDegree) * r.Range(i, soundSpeed_);
        // maxSwathGate is the full swath width as a multiple of the bottom distance, hence the
        // half for one side. With the bottom at 20 and a gate of 10, soundings more than 100
        // across are flagged.
        if (angle > b.AngleLimit[side] || across > b.AcrossTrackGate[side] ||
            (b.EnableMaxSwathGate == 1 && across > bottomDistance * b.maxSwathGate * 0.5)) {
            r.Flags(i) |= kGateFlag;
        }
    }
}

// Has the engine reduce the pair to numberOfBins soundings per side, then draws the binned result
// and posts it to the hub. Without an engine, without bins or when the engine returns non-zero,
// nothing is drawn or posted.
void VantuBathyProcessor::Bin(Result& port, Result& stbd, const BathyDisplayParameters& display,
                              const BathyBinningParameters& b) {
    BathyBinningEngine* engine = store_.Services().binning;
    if (engine == nullptr || b.numberOfBins < 1) {
        return;
    }
    const std::size_t payloadBytes = kHeadBytes + kSoundingBytes * static_cast<std::size_t>(b.numberOfBins);
    std::vector<std::uint8_t> out[2];
    const Result* in[2] = {&port, &stbd};
    // Each output starts as the input's header with the new payload size, followed by a zeroed
    // payload sized for all bins.
    for (int s = 0; s < 2; ++s) {
        out[s].assign(SonarMessageHeader::Size + payloadBytes, 0);
        SonarMessageHeader h;
        h.Read(in[s]->bytes);
        h.payloadBytes = static_cast<std::uint32_t>(payloadBytes);
        h.Write(out[s]);
    }
    // Method 1 bins by distance and needs sound speed and angle offset; any other non-zero method
    // bins by angle.
    const int rc = b.binningMethod == 1
                       ? engine->BinByDistance(port.bytes, stbd.bytes, out[0], out[1], soundSpeed_, angleOffset_)
                       : engine->BinByAngle(port.bytes, stbd.bytes, out[0], out[1]);
    if (rc != 0) {
        return;
    }
    // The sounding counts are now those in the engine's output, so they are checked again before
    // Result reads them.
    if (ValidResult(out[0]) && ValidResult(out[1])) {
        // Result works on a copy here, which leaves out intact for the hub.
        const Result binnedPort(out[0]);
        const Result binnedStbd(out[1]);
        if (display.UncertaintyMode == 2 && ValidArea(display.UncertaintyArea)) {
            Uncertainty(binnedPort, binnedStbd, display, true);
        }
        if (display.BinningOpen && ValidArea(display.BinningArea)) {
            Binned(binnedPort, binnedStbd, display, false);
        }
        if (display.SeafloorOpen && ValidArea(display.SeafloorArea)) {
            Binned(binnedPort, binnedStbd, display, true);
        }
    } else {
        DisplayDiagnostics::Report("binned bathymetry result does not hold its soundings, not displayed");
    }
    if (DisplayHost* host = store_.Services().host) {
        for (auto& block : out) {
            host->PostToDataHub(block, kBinnedSource);
        }
    }
}

// Draws the unbinned soundings of both sides with the gate lines. The scale either follows the
// data or comes from the engine's limits, depending on the general setting. Flagged soundings are
// kept and carry their flags only when the result's filterFlags is set.
void VantuBathyProcessor::Interferometry(const Result& port, const Result& stbd,
                                         const BathyDisplayParameters& display, const BathyBinningParameters& b) {
    if (!Room(static_cast<int>(DisplayParameterStore::BathyQueue::Interferometry))) {
        return;
    }
    auto frame = std::make_unique<BathyPointFrame>();
    frame->area = display.InterferometryArea;
    const double w = display.InterferometryArea[2] - display.InterferometryArea[0];
    const double h = display.InterferometryArea[3] - display.InterferometryArea[1];
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const Result* r : {&port, &stbd}) {
        for (int i = 0; i < r->count; ++i) {
            const double a = r->Angle(i) * kDegree;
            const double range = r->Range(i, soundSpeed_);
            BathyPoint p;
            p.x = static_cast<float>(std::sin(a) * range);
            p.y = static_cast<float>(std::cos(a) * range);
            p.flag = r->filterFlags ? r->Flags(i) : 0;
            // The first point seeds the extremes, so they describe the data and not the data plus
            // the origin. Without points they stay 0 and the stored scales are reused.
            if (first) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                first = false;
            }
            minX = std::min<double>(minX, p.x);
            maxX = std::max<double>(maxX, p.x);
            minY = std::min<double>(minY, p.y);
            maxY = std::max<double>(maxY, p.y);
            frame->points.push_back(p);
        }
    }
    const BathyBinningEngine* engine = store_.Services().binning;
    const BathyProcessingLimits limits = engine != nullptr ? engine->Limits() : BathyProcessingLimits{};
    double xs, ys, yo = 0.0;
    if (store_.General().BathyInterferometryDisplayScaling == 1) {
        const double storedX = display.InterferometryScaleX;
        const double storedY = display.InterferometryScaleY;
        double newY = storedY, newX = storedX;
        // The side reaching further from the origin sets the scale. For x, a width of 620 and an
        // extreme of 150 give 600 / 300 = 2, which puts that point at 310 + 300 = 610, 10 inside
        // the edge.
        if (maxY >= -minY && maxY > 0) {
            newY = (h - 40) / (2 * maxY);
        } else if (minY < 0) {
            newY = (h - 40) / (-2 * minY);
        }
        if (maxX >= -minX && maxX > 0) {
            newX = (w - 20) / (2 * maxX);
        } else if (minX < 0) {
            newX = (w - 20) / (-2 * minX);
        }
        // A stored scale is kept while the data still fits and the new scale is at most 1.25 times
        // larger, which stops the picture from rescaling at every ping. With 2 stored, 2.4 keeps
        // 2, but 1.9 or 2.6 replaces it.
        const bool xChanges = storedX > newX || newX > 1.25 * storedX;
        const bool yInBand = newY >= storedY && newY <= 1.25 * storedY;
        bool store = true;
        if (yInBand) {
            ys = storedY;
            xs = xChanges ? newX : storedX;
            store = xChanges;
        } else {
            ys = newY;
            xs = xChanges ? newX : storedX;
        }
        if (store) {
            // display is only a snapshot, so the new scales are written to the shared parameters
            // under their lock. Lock and unlock must stay paired, with no return between them.
            BathyDisplayParameters& r = store_.LockBathyDisplayParameters();
            r.InterferometryScaleX = static_cast<float>(xs);
            r.InterferometryScaleY = static_cast<float>(ys);
            r.MarkChanged();
            store_.UnlockBathyDisplayParameters();
        }
    } else {
        // e is the height above the origin that the swath reaches when the angle limit exceeds 90
        // degrees. At 120 degrees, range 100 and depth limit 150, e is 50 and the span 200; a
        // height of 440 then gives ys = 2 and yo = 110.
        const double e = -(std::cos(limits.angleDegrees * kDegree) * limits.rangeLimit);
        // Either value would be a divisor below, so no frame is posted.
        if (limits.rangeLimit <= 0.0f || limits.depthLimit + e == 0.0) {
            return;
        }
        xs = (w - 20) / (2 * limits.rangeLimit);
        ys = (h - 40) / (limits.depthLimit + e);
        yo = h * e / (limits.depthLimit + e);
    }
    const double xo = w / 2;
    for (BathyPoint& p : frame->points) {
        p.x = static_cast<float>(p.x * xs + xo);
        p.y = static_cast<float>(p.y * ys + yo);
    }
    frame->xScale = static_cast<float>(xs);
    frame->yScale = static_cast<float>(ys);
    frame->xOrigin = static_cast<std::int32_t>(xo);
    frame->yOrigin = static_cast<std::int32_t>(yo);
    const double portBottom = port.bottom * soundSpeed_ / 2.0e9;
    const double stbdBottom = stbd.bottom * soundSpeed_ / 2.0e9;
    auto& m = frame->marks;
    // Marks are in drawing coordinates like the points, except the last, which stays a plain
    // range. They hold the bottom line, the swath gates, the across-track gates and the end points
    // of the two angle limits, port before starboard.
    m[0] = static_cast<float>(port.bottom * 7.5e-7 * ys + yo);
    m[1] = static_cast<float>(-portBottom * b.maxSwathGate * 0.5 * xs + xo);
    m[2] = static_cast<float>(stbdBottom * b.maxSwathGate * 0.5 * xs + xo);
    m[3] = static_cast<float>(xo - b.AcrossTrackGate[0] * xs);
    m[4] = static_cast<float>(xo + b.AcrossTrackGate[1] * xs);
    m[5] = static_cast<float>(std::sin(-b.AngleLimit[0] * kDegree) * limits.rangeLimit * xs + xo);
    m[6] = static_cast<float>(std::cos(-b.AngleLimit[0] * kDegree) * limits.rangeLimit * ys + yo);
    m[7] = static_cast<float>(std::sin(b.AngleLimit[1] * kDegree) * limits.rangeLimit * xs + xo);
    m[8] = static_cast<float>(std::cos(b.AngleLimit[1] * kDegree) * limits.rangeLimit * ys + yo);
    m[9] = limits.minRange;
    frame->pointCount = static_cast<std::int32_t>(frame->points.size());
    // The count is taken out first because the order in which call arguments are evaluated is not
    // fixed, and frame is null after release(). From then on the unique_ptr no longer frees the
    // frame.
    const int count = frame->pointCount;
    store_.PostBathyFrame(DisplayParameterStore::BathyQueue::Interferometry, count, frame.release());
}

// Draws the binned soundings for either the binning or the seafloor display, always scaled from
// the engine's limits. Unlike the interferometry frame it omits flagged soundings and subtracts
// the angle offset.
void VantuBathyProcessor::Binned(const Result& port, const Result& stbd, const BathyDisplayParameters& display,
                                 bool seafloor) {
    const auto queue = seafloor ? DisplayParameterStore::BathyQueue::Seafloor : DisplayParameterStore::BathyQueue::Binning;
    if (!Room(static_cast<int>(queue))) {
        return;
    }
    const BathyBinningEngine* engine = store_.Services().binning;
    const BathyProcessingLimits limits = engine != nullptr ? engine->Limits() : BathyProcessingLimits{};
    const double e = -(std::cos(limits.angleDegrees * kDegree) * limits.rangeLimit);
    const double depth = limits.depthLimit + e;
    if (limits.rangeLimit <= 0.0f || depth == 0.0) {
        return;
    }
    auto frame = std::make_unique<BathyPointFrame>();
    frame->area = seafloor ? display.SeafloorArea : display.BinningArea;
    const double w = frame->area[2] - frame->area[0];
    const double h = frame->area[3] - frame->area[1];
    double xs, ys, xo, yo;
    if (seafloor) {
        // The seafloor profile occupies the lowest quarter of its area. With h = 400, e = 50 and
        // depth = 200, ys is 0.5 and yo 325, so heights from -50 to 150 land between 300 and 400.
        xs = (w - 20) / (2 * limits.rangeLimit) * 0.8;
        ys = h / (depth * 4);
        xo = std::trunc(w * 0.6);
        yo = std::trunc((e / depth * h + h * 3) * 0.25);
        // Here marks[0] tells whether the vertical scale changed since the last seafloor frame.
        // The queue check above comes first, so a change is not used up by a frame that is never
        // posted.
        frame->marks[0] = static_cast<float>(ys) != lastSeafloorYScale_ ? 1.0f : 0.0f;
        lastSeafloorYScale_ = static_cast<float>(ys);
    } else {
        xs = (w - 20) / (2 * limits.rangeLimit);
        ys = (h - 40) / depth;
        xo = w / 2;
        yo = h * e / depth;
        frame->marks[0] = static_cast<float>(port.bottom * 7.5e-7 * ys + yo);
    }
    for (const Result* r : {&port, &stbd}) {
        for (int i = 0; i < r->count; ++i) {
            if (r->Flags(i) != 0) {
                continue;
            }
            const double a = (r->Angle(i) - angleOffset_) * kDegree;
            const double range = r->Range(i, soundSpeed_);
            frame->points.push_back({static_cast<float>(std::sin(a) * range * xs + xo),
                                     static_cast<float>(std::cos(a) * range * ys + yo), 0});
        }
    }
    frame->xScale = static_cast<float>(xs);
    frame->yScale = static_cast<float>(ys);
    frame->xOrigin = static_cast<std::int32_t>(xo);
    frame->yOrigin = static_cast<std::int32_t>(yo);
    frame->pointCount = static_cast<std::int32_t>(frame->points.size());
    const int count = frame->pointCount;
    store_.PostBathyFrame(queue, count, frame.release());
}

// Plots uncertainty against angle for unflagged soundings, from the raw pair in mode 1 and the
// binned pair in mode 2.
void VantuBathyProcessor::Uncertainty(const Result& port, const Result& stbd, const BathyDisplayParameters& display,
                                      bool /*binned*/) {
    if (!Room(static_cast<int>(DisplayParameterStore::BathyQueue::Uncertainty))) {
        return;
    }
    auto frame = std::make_unique<BathyPointFrame>();
    frame->area = display.UncertaintyArea;
    const double w = frame->area[2] - frame->area[0];
    const double h = frame->area[3] - frame->area[1];
    // The width covers 200 degrees centred on zero with a margin of 10 on each side: at w = 620,
    // xs is 3 and an angle of 60 lands at 490.
    const double xs = (w - 20) / 200.0;
    const double ys = (h - 20) / 256.0;
    for (const Result* r : {&port, &stbd}) {
        for (int i = 0; i < r->count; ++i) {
            if (r->Flags(i) != 0) {
                continue;
            }
            // Uncertainty grows upwards from the bottom edge. With h = 276, ys is 1, so 0 is drawn
            // at 276 and 255 at 21, just below the top margin of 20.
            frame->points.push_back({static_cast<float>(r->Angle(i) * xs + w / 2),
                                     static_cast<float>(h - r->Uncertainty(i) * ys), 0});
        }
    }
    frame->xScale = static_cast<float>(xs);
    frame->yScale = static_cast<float>(ys);
    frame->xOrigin = static_cast<std::int32_t>(w / 2);
    frame->yOrigin = 20;
    frame->marks[0] = 20.0f;
    frame->pointCount = static_cast<std::int32_t>(frame->points.size());
    const int count = frame->pointCount;
    store_.PostBathyFrame(DisplayParameterStore::BathyQueue::Uncertainty, count, frame.release());
}

} // namespace nerivade
