/*
 * Draws scrolling sonar lines, newest at the top, under a scale strip, and turns mouse drags into
 * zoom and right clicks into target snippets. DocumentUpdate takes a line from the document,
 * AddLine stores it in the history ring and queues its rows, and DrawPending paints the queue into
 * the image. The image below the strip is itself a ring, so scrolling moves ringOffset_ rather
 * than pixels. When settings or size change, Relayout drops the queue and repaints from the
 * history. SyncSettings must run after a local change of view, because it passes the change to the
 * document before reading the document's values back.
 */
#include "display/windows/CWaterFallView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/DisplayMessage.h"
#include "display/GeneralSettings.h"
#include "display/LineBuffers.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "display/Palette.h"
#include "display/windows/TargetMarking.h"
#include "platform/clock/Clock.h"

namespace nerivade {

// Puts a line into its slot and keeps bytes_ and lines_ in step with what the ring holds. Slots
// have to be filled one after another, because the oldest line is found by counting lines_ back
// from the newest slot. A slot outside the ring is ignored, and the line passed in is then freed
// with the call.
void WaterfallHistory::Store(std::span<std::unique_ptr<WaterfallLine>> ring, int slot,
                             std::unique_ptr<WaterfallLine> line, int keepLines)
{
    const int size = static_cast<int>(ring.size());
    if (size <= 0 || slot < 0 || slot >= size) return;
    std::unique_ptr<WaterfallLine>& at = ring[static_cast<std::size_t>(slot)];
    // The bytes of a line let go are given back for new lines to use.
    if (at) {
        bytes_ -= at->samples.capacity();
        --lines_;
        LineBuffers::GiveBack(std::move(at->samples));
    }
    at = std::move(line);
    if (at) {
        bytes_ += at->samples.capacity();
        ++lines_;
    }
    // The held lines run from the oldest up to this slot, the newest.
    const int keep = std::max(1, keepLines);
    // Over budget, the oldest lines go first, but the newest keep lines stay even if they exceed
    // the budget alone. With slot 2, five lines held and a ring of 10, the oldest is at (2 - 5 +
    // 1) = -2, which the double modulo turns into slot 8.
    while (bytes_ > kBudgetBytes && lines_ > keep) {
        std::unique_ptr<WaterfallLine>& oldest = ring[static_cast<std::size_t>(((slot - lines_ + 1) % size + size) % size)];
        if (oldest) {
            bytes_ -= oldest->samples.capacity();
            LineBuffers::GiveBack(std::move(oldest->samples));
        }
        oldest.reset();
        --lines_;
    }
}

// Posts a target as a start message, one message for each history line and an end message carrying
// the number of lines handled. Indexes wrap round the ring from first. An empty slot ends the run
// early, so the end message may report fewer lines than the count asked for.
void PostTargetSnippet(DisplayWindowHost& host, const TargetStartBody& body, TargetAddress address,
                       std::span<const std::unique_ptr<WaterfallLine>> history, int first, int count,
                       bool withSides)
{
    if (SonarMessage* m = BuildTargetStart(body, address)) host.PostTarget(m);
    const int ring = static_cast<int>(history.size());
    int handled = 0;
    for (int i = 0; i < count && ring > 0; ++i) {
        const WaterfallLine* l = history[static_cast<std::size_t>((first + i) % ring)].get();
        if (l == nullptr) break;
        SonarMessage* m = BuildTargetLine(l->header, withSides ? l->side : 0, l->bottomSample,
                                          std::span<const std::uint8_t>(l->samples.data(), l->sampleCount), address);
        if (m != nullptr) host.PostTarget(m);
        // Counts a line that was found in the history, even if no message could be built for it.
        ++handled;
    }
    if (SonarMessage* m = BuildTargetEnd(handled, address)) host.PostTarget(m);
}

using namespace platform::draw;

namespace {

// A line with this mark starts a new segment in DocumentUpdate even when its ping number goes on
// rising.
constexpr int kRestartMark = 0xFFFFF;

// Reduces the n samples under one pixel to a single value. For 10, 20, 30, 90 mode 0 gives the
// middle one, 30, mode 1 the whole-number mean, 37, mode 3 the least, 10, and other modes the
// largest, 90. Place merges whole lines by the same mode numbers, so the two must stay in step.
int Combine(const std::uint8_t* s, int n, int mode) {
    if (n <= 0) return 0;
    switch (mode) {
    case 0: return s[n / 2];
    case 1: {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += s[i];
        return sum / n;
    }
    case 3: {
        std::uint8_t least = 255;
        for (int i = 0; i < n; ++i) least = s[i] < least ? s[i] : least;
        return least;
    }
    default: {
        std::uint8_t largest = 0;
        for (int i = 0; i < n; ++i) largest = s[i] > largest ? s[i] : largest;
        return largest;
    }
    }
}

// The types whose port views name their frequency: the dual-frequency
// sonars, type 6 among them though its strips keep the plain colour.
bool FrequencyLabelled(int type) {
    switch (type) {
    case 0: case 4: case 6: case 13: case 14: case 15: case 20: case 22: case 26: case 28: case 29: case 32:
    case 34: case 50: case 51: case 52: case 53:
        return true;
    default:
        return type >= 37 && type <= 47;
    }
}

// True once more than 500 ticks have passed since the stamp. DocumentUpdate waits for this before
// a pending Relayout, so a run of quick changes costs one redraw instead of one for each change.
bool SettleTimeOver(std::uint32_t stamp) {
    const std::uint32_t now = platform::clock::TickCount();
    return now < stamp || now - stamp > 500;   // a wrapped tick counts as expired
}

} // namespace

CWaterFallView::CWaterFallView() : rowMap_(kRowMap) {
    // Two palettes serve one row: palette_ colours the pixels that carry data and noData_ the
    // rest. ComposeRow leaves the rest at 0, so entry 0 is the colour seen beyond the end of a
    // line.
    palette_ = GreyRamp();
    for (int i = 0; i < 256; ++i) noData_[static_cast<std::size_t>(i)] = RgbQuad{0, 0, 0, 0};
    noData_[0] = ToQuad(kNoData);
    noData_[1] = ToQuad(RGB(255, 159, 233));
    noData_[2] = ToQuad(RGB(223, 223, 223));
    noData_[3] = ToQuad(RGB(255, 64, 64));
}

CWaterFallView::~CWaterFallView() {
    if (document_ != nullptr) document_->Unregister(this);
}

// Leaves the old document before joining the new one. A null document just detaches the view, and
// one that refuses the registration leaves document_ null, which the other methods test for. The
// slot the document gives the view becomes its channel.
void CWaterFallView::AttachDocument(CSubBottomData* document) {
    if (document_ != nullptr) document_->Unregister(this);
    document_ = document;
    if (document_ != nullptr && !document_->RegisterWaterfall(this)) document_ = nullptr;
    if (document_ != nullptr) {
        for (int slot = 0; slot < 4; ++slot)
            if (document_->Waterfall(slot) == this) SetChannel(slot);
    }
}

// Channels 0 and 1 use the low-frequency settings, 2 and 3 the high ones. Values outside 0 to 3
// are clamped because channel_ indexes the document's arrays.
void CWaterFallView::SetChannel(int channel) {
    channel_ = std::clamp(channel, 0, 3);
    high_ = channel_ > 1;
}

void CWaterFallView::SetPaletteName(const std::string& name) {
    if (name == paletteName_) return;
    DrawPending();  // rows already placed keep the colours they were placed with
    paletteName_ = name;
    // A blank name (the settings file's default) is no palette.
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    palette_ = PaletteLoad(blank ? std::string_view{} : std::string_view{name});
    // The repaint is left to DocumentUpdate, after the settle time. Until then new rows appear in
    // the new palette above rows still in the old one.
    relayoutPending_ = true;
    if (document_ != nullptr) document_->TouchSettings();
}

// The interval is in nanoseconds, so dividing by 1e6 gives milliseconds. Sound speed over 2000 is
// metres of range per millisecond, halved for the way out and back. At 1500 m/s and 20000 ns a
// sample is 0.75 * 0.02 = 0.015 m.
double CWaterFallView::MetresPerSample(const WaterfallLine& line) const {
    return (soundSpeed_ / 2000.0) * (line.interval / 1e6);
}

// Exchanges settings with the document in both directions and returns true when the picture needs
// a redraw. Local changes are written out first. If the document were read first, its old values
// would overwrite what the user has just done in this view.
bool CWaterFallView::SyncSettings() {
    CSubBottomData& d = *document_;
    const bool dyl = d.SystemType() == 10;
    // System type 10 shares the low settings between its displays, so channel 3 uses entry 1. For
    // other types channel 2 uses entry 2, and its linked partner, found by flipping the lowest
    // bit, is entry 3.
    const int own = dyl ? (channel_ & 1) : channel_;
    const int other = own ^ 1;
    const int f = (dyl ? false : high_) ? 1 : 0;
    const bool linked = (f == 1 ? d.linkedHigh : d.linkedLow) != 0;
    auto ownIdx = static_cast<std::size_t>(own);
    auto otherIdx = static_cast<std::size_t>(other);
    bool changed = false;
    if (zoomLocal_ || linesLocal_ || startLocal_ || groundLocal_) {
        DrawPending();
        if (zoomLocal_) {
            d.zoom[ownIdx] = zoom_;
            if (linked) d.zoom[otherIdx] = zoom_;
        }
        if (linesLocal_) {
            d.lines[ownIdx] = lines_;
            if (linked) d.lines[otherIdx] = lines_;
        }
        if (startLocal_ || groundLocal_) {
            d.startSample[ownIdx] = start_;
            d.groundStart[ownIdx] = groundStart_;
            d.metresPerPixel[ownIdx] = metresPerPixel_;
            if (linked) {
                d.startSample[otherIdx] = start_;
                d.groundStart[otherIdx] = groundStart_;
                d.metresPerPixel[otherIdx] = metresPerPixel_;
            }
        }
        // Raising the counter tells the linked view that its values have changed. That view finds
        // the counter above the one it has seen and reports a change. This view notes the new
        // count at once, so that it doesn't answer its own signal.
        if (linked) ++d.linkCounter[static_cast<std::size_t>(f)];
        seenLinkCounter_ = d.linkCounter[static_cast<std::size_t>(f)];
        zoomLocal_ = linesLocal_ = startLocal_ = groundLocal_ = false;
        changed = true;
    } else if (d.linkCounter[static_cast<std::size_t>(f)] > seenLinkCounter_) {
        seenLinkCounter_ = d.linkCounter[static_cast<std::size_t>(f)];
        changed = true;
    }
    // Rows placed before a change are drawn as they were placed.
    auto adopt = [this, &changed](auto& mine, auto value) {
        if (mine != value) {
            DrawPending();
            mine = value;
            changed = true;
        }
    };
    // Values from the document are brought into range before the comparison, so a bad one is not
    // seen as a change at each call. Lines per ping stay within 1 to 8, the start is not negative,
    // and a scale of zero or less becomes 0.2 metres per pixel.
    adopt(zoom_, d.zoom[ownIdx]);
    adopt(lines_, std::clamp(d.lines[ownIdx], 1, 8));
    adopt(start_, std::max(0, d.startSample[ownIdx]));
    adopt(groundStart_, d.groundStart[ownIdx]);
    adopt(metresPerPixel_, d.metresPerPixel[ownIdx] > 0 ? d.metresPerPixel[ownIdx] : 0.2);
    adopt(pixelMode_, f == 1 ? d.PixelDisplay2 : d.PixelDisplay);
    adopt(units_, f == 1 ? d.UserUnitsHigh : d.UserUnitsLow);
    // A sonar that measures its sound speed changes it a little from ping to
    // ping: only the scale follows it, the picture is not drawn again.
    if (const float shown = d.ShownSoundSpeed(); shown != soundSpeed_) {
        soundSpeed_ = shown;
        annotationWanted_ = true;
    }
    adopt(speedCorrect_, (f == 1 ? d.speedCorrectHigh : d.speedCorrectLow) != 0);
    adopt(gridOn_, (f == 1 ? d.horizontalGridOnHigh : d.horizontalGridOnLow) != 0);
    adopt(verticalGridOn_, (f == 1 ? d.verticalGridOnHigh : d.verticalGridOnLow) != 0);
    const int across = f == 1 ? d.verticalGridHigh : d.verticalGridLow;
    if (across != verticalSpacing_) {
        DrawPending();
        verticalSpacing_ = across;
        // The spacing is taken over even while the grid is off, but a redraw is asked for only
        // when the grid can be seen.
        if (verticalGridOn_) changed = true;
    }
    const int spacing = f == 1 ? d.horizontalGridHigh : d.horizontalGridLow;
    if (spacing != gridSpacing_) {
        DrawPending();
        gridSpacing_ = spacing;
        if (gridOn_) changed = true;
    }
    const int ground = (f == 1 ? d.slantRangeHigh : d.slantRangeLow) != 0 ? 1 : 0;
    if (ground != groundRange_) {
        DrawPending();
        groundRange_ = ground;
        // Slant and ground range measure the start and the scale differently, so the old view
        // can't be carried over. ResetView marks its values as local, and the next SyncSettings
        // writes them to the document.
        ResetView();
        changed = true;
    }
    // Another view has finished a drag and asks this one to forget a press it may still hold. The
    // flag is cleared as it is read, so it cancels one press and not later ones.
    if (d.pressForget[static_cast<std::size_t>(channel_)] != 0) {
        d.pressForget[static_cast<std::size_t>(channel_)] = 0;
        press_ = {-1, -1};
    }
    if (changed) annotationWanted_ = true;
    return changed;
}

// Handles both kinds of call: a settings change, where queued rows are drawn before any value
// moves, and a new line, which is built, checked against the line before it and handed to AddLine.
// Without a document, or with an empty line, nothing is added.
void CWaterFallView::DocumentUpdate(int hint) {
    if (document_ == nullptr) return;
    if (hint != CSubBottomData::kHintNewLine) DrawPending();
    if (SyncSettings()) relayoutPending_ = true;
    // A pending redraw stays pending until the settings have been quiet long enough. Later calls,
    // new lines included, try again.
    if (relayoutPending_ && SettleTimeOver(document_->settingsTimeStamp)) {
        relayoutPending_ = false;
        Relayout();
    }
    if (annotationWanted_) DrawAnnotation();
    if (hint != CSubBottomData::kHintNewLine) return;
    DisplayMessage* m = document_->currentLine;
    if (m == nullptr || m->SampleCount() <= 0 || m->displayBytes.empty()) return;
    auto line = std::make_unique<WaterfallLine>();
    line->header = m->header;
    line->key = m->header.ChannelNumber;
    line->side = line->key & 1;
    // The sample bytes are moved out of the message rather than copied. Whoever holds the message
    // after this finds displayBytes empty.
    line->samples = std::move(m->displayBytes);
    m->displayBytes.clear();
    // The header's count is not relied on alone: it is cut to the bytes present, because the
    // drawing code indexes samples up to sampleCount.
    line->sampleCount = static_cast<std::uint32_t>(std::min<std::size_t>(static_cast<std::size_t>(m->SampleCount()),
                                                                          line->samples.size()));
    line->firstSample = std::clamp(m->header.StartDepth, -kMaxSampleOffset, kMaxSampleOffset);
    line->interval = m->header.SampleIntervalInNS;
    line->bottomOffset = document_->bottomIndicatorOffset;
    line->bottomIndicator = document_->bottomIndicator != 0 ? 1 : 0;
    // A bottom sample outside the line becomes 0, so later range sums never use an index beyond
    // the data.
    line->bottomSample = m->bottomSample >= 0 && static_cast<std::uint32_t>(m->bottomSample) < line->sampleCount
                             ? m->bottomSample : 0;
    line->mark = m->mark;
    GeneralSettings& g = document_->Host().General();
    // The key holds side and frequency together. Key 5 gives side 1 and frequency 2, key 0 gives
    // side 0 and frequency 1. The tracking setting counts frequencies from 0, hence the 1 added
    // when they are compared.
    const int frequency = line->key >= 4 ? 2 : 1;
    line->track = document_->trackEnable != 0 && (m->header.ValidityFlags & 0x40) == 0 &&
                  line->side == g.GetTrackSource() && frequency == g.GetTrackFrequency() + 1;
    if (side_ != line->side) {
        side_ = line->side;
        annotationWanted_ = true;
    }
    if (newest_ >= 0 && history_[static_cast<std::size_t>(newest_)]) {
        const WaterfallLine& prev = *history_[static_cast<std::size_t>(newest_)];
        // A new segment is marked where the picture is not continuous: another channel, a restart
        // mark, or a ping number lower than the one before. It costs one extra row in the segment
        // colour, and speed correction counts it as at least one whole row.
        if (prev.key != line->key) {
            line->newSegment = 1;
            annotationWanted_ = true;
        } else if (line->mark == kRestartMark || line->header.PingNumber < prev.header.PingNumber) {
            line->newSegment = 1;
        }
    }
    // The layout follows a new line length only once it has lasted seven lines.
    bool adopt = false;
    if (line->sampleCount != layoutWidth_) {
        // The lengths must repeat in a row. With a layout of 1000, six lines of 1200 followed by
        // one of 1000 clear the count, and a line of 1300 starts it again at 1.
        if (line->sampleCount == candidate_) {
            ++candidateCount_;
        } else {
            candidate_ = line->sampleCount;
            candidateCount_ = 1;
        }
        if (candidateCount_ >= 7) {
            layoutWidth_ = candidate_;
            candidateCount_ = 0;
            adopt = true;
        }
    } else {
        candidateCount_ = 0;
    }
    // The line has to be in the history before what follows: ResetView fits the zoom to the newest
    // line, and DrawAnnotation reads that line's interval and first sample for its scale.
    AddLine(std::move(line));
    if (adopt) {
        ResetView();
        SyncSettings();
        Relayout();
    }
    if (annotationWanted_) DrawAnnotation();
    MarkChanged();
}

// For system type 10 on a high channel, and with the replication setting on, the rows are
// multiplied by the number of pulses. Two rows with three pulses give six, and the largest result
// is 8 * 4 = 32.
int CWaterFallView::RowsPerLine(const WaterfallLine& line) const {
    int rows = std::clamp(lines_, 1, 8);
    if (high_ && document_ != nullptr && document_->SystemType() == 10 &&
        document_->Host().General().DYLTopReplication != 0 && line.header.NumOfPulses >= 1 && line.header.NumOfPulses <= 4)
        rows *= line.header.NumOfPulses;
    return rows;
}

// The row map is a ring whose newest entry lies just before nextRow_. Rows must be pushed from the
// bottom one up, so that counting back from nextRow_ gives rows from the top down.
void CWaterFallView::PushRow(int first, int last) {
    rowMap_[static_cast<std::size_t>(nextRow_)] = RowEntry{first, last};
    nextRow_ = (nextRow_ + 1) % kRowMap;
}

double CWaterFallView::AcrossMetresPerPixel(const WaterfallLine& line) const {
    if (groundRange_ != 0) return metresPerPixel_;
    // From 100 up, zoom_ is a percentage of pixels to samples: 200 means two pixels a sample, or
    // 0.5 samples a pixel. Below 100 it is the number of samples in one pixel, so 4 means four.
    // The other uses of zoom_ make the same split at 100.
    const double samplesPerPixel = zoom_ >= 100 ? 100.0 / zoom_ : zoom_;
    return MetresPerSample(line) * samplesPerPixel;
}

// Decides whether a grid row goes with this line, and remembers the line's time and ping as it
// does so. Ask once for each line placed, since a second question about the same time answers
// false. Differences are taken without sign because a redraw walks back in time.
bool CWaterFallView::GridRowDue(const WaterfallLine& line) {
    const std::int64_t ms = line.header.MillisecondsToday;
    // A speed field below 1 is refused here, which also keeps the division by knots further down
    // from meeting zero.
    if (!gridOn_ || ms == lastGridMs_ || line.header.NMEASpeed < 1) return false;
    std::int64_t interval = 0;
    if (units_ == 1) {
        interval = static_cast<std::int64_t>(gridSpacing_) * 1000;
    } else {
        const double knots = line.header.NMEASpeed / 10.0 + (line.header.LSB2 & 0xF) / 100.0;
        const double k = units_ == 2 ? 0.16878 : units_ == 4 ? 0.05626 : 0.05144;
        interval = static_cast<std::int64_t>(gridSpacing_ / (knots * k) * 1000);
    }
    if (lastGridMs_ >= 0 && std::llabs(ms - lastGridMs_) <= interval) return false;
    lastGridMs_ = ms;
    const std::uint32_t ping = line.header.PingNumber;
    // The time alone is not enough: the ping must also be at least six away from that of the last
    // grid row, in either direction. This keeps grid rows apart when the interval works out very
    // short.
    const bool due = ping >= lastGridPing_ + 6 || ping + 6 <= lastGridPing_;
    if (due) lastGridPing_ = ping;
    return due;
}

// Turns one line into rows through emit. With speed correction off, a line is emitted at once.
// With it on, accumulator_ gathers the rows owed for the distance travelled, so that along-track
// and across-track scales agree. Fast travel repeats a line, and slow travel merges several into
// one row. otherMs is the time of the neighbouring line, older when live and newer in a redraw,
// and -1 means there is none.
template <class Emit>
void CWaterFallView::Place(const WaterfallLine& line, int index, std::int64_t otherMs, Emit emit) {
    const bool grid = GridRowDue(line);
    if (!speedCorrect_) {
        emit(line, RowsPerLine(line), index, index, line.newSegment != 0, grid);
        return;
    }
    bool segment = line.newSegment != 0;
    double c = 1.0;
    const std::int16_t speedField = line.header.NMEASpeed;
    // At 4 knots, 100 ms apart and 0.5 m a pixel, a line covers 100 * 4 * 0.0005144 = 0.206 m and
    // owes 0.41 rows. The third such line brings the sum to 1.23: one merged row is emitted and
    // 0.23 is carried on.
    if (otherMs >= 0) {
        double knots = speedField / 10.0 + (line.header.LSB2 & 0xF) / 100.0;
        if (speedField <= 0) knots = 0.1;
        if (speedField >= 151) knots = 15.0;
        const std::int64_t dt = std::llabs(static_cast<std::int64_t>(line.header.MillisecondsToday) - otherMs);
        double distance = 0;
        // A gap beyond 4 s is treated as a break and counted as 4 s of travel, 4000 * 0.0005144 =
        // 2.0576 m a knot. Times 19 ms apart or closer count as 20 ms, so equal time stamps still
        // move the picture.
        if (dt > 4000) {
            segment = true;
            distance = knots * 2.0576;
        } else if (dt <= 19) {
            distance = knots * 0.010288;
        } else {
            distance = static_cast<double>(dt) * knots * 0.0005144;
        }
        const double across = AcrossMetresPerPixel(line);
        c = std::clamp(across > 0 ? distance / across : 0.0, 0.04, 10.0);
    }
    // A speed of zero and a new segment each add one full row, whatever the distance came to.
    // Without this a stationary sonar would hardly scroll.
    accumulator_ += static_cast<float>(speedField == 0 || segment ? 1.0 : c);
    Combination& k = combination_;
    // A merge starts on a copy, because the original belongs to the history and must keep its own
    // samples for later redraws. The sums are filled even when the mode is not the mean.
    if (!k.line && accumulator_ < 1) {
        k.line = std::make_unique<WaterfallLine>(line);
        k.sums.assign(line.samples.begin(), line.samples.end());
        k.count = 1;
        k.first = index;
        k.line->newSegment = segment ? 1 : 0;
    } else if (k.line) {
        // Lines of different length are merged over the shorter one. Samples past that keep the
        // values of the line that began the merge.
        const std::size_t n = std::min(k.line->samples.size(), line.samples.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t v = line.samples[i];
            switch (pixelMode_) {
            case 0: k.line->samples[i] = v; break;
            case 1: k.sums[i] += v; break;
            case 3: k.line->samples[i] = std::min(k.line->samples[i], v); break;
            default: k.line->samples[i] = std::max(k.line->samples[i], v); break;
            }
        }
        ++k.count;
        if (line.mark != 0) k.line->mark = line.mark;
        if (segment) k.line->newSegment = 1;
    }
    if (accumulator_ < 1) return;
    // The whole rows are taken off and the fraction stays for the next line, so rounding does not
    // build up along the track.
    const int rows = static_cast<int>(accumulator_);
    accumulator_ -= static_cast<float>(rows);
    if (k.line) {
        if (pixelMode_ == 1)
            for (std::size_t i = 0; i < k.line->samples.size() && i < k.sums.size(); ++i)
                k.line->samples[i] = static_cast<std::uint8_t>(k.sums[i] / static_cast<float>(k.count));
        emit(*k.line, rows, k.first, index, k.line->newSegment != 0, grid);
        // The emit of AddLine may already have taken the merged line for its queue, and then this
        // does nothing. In a redraw the row has been painted by now and the line is freed here.
        k.line.reset();
        k.first = -1;
    } else {
        emit(line, rows, index, index, segment, grid);
    }
}

// Stores a line in the next ring slot and queues the rows it yields. It paints nothing itself
// unless the queue has grown too long, so several lines can share one pass over the image.
void CWaterFallView::AddLine(std::unique_ptr<WaterfallLine> line) {
    const int slot = next_;
    const int keep = std::clamp(Height() - kStrip, 1, kRowMap);
    // The history keeps only its newest `keep` lines beyond its budget: the
    // lines still waiting to be drawn are drawn before one of them could go.
    if (pendingLines_ + 1 >= keep) DrawPending();
    historyBudget_.Store(history_, slot, std::move(line), keep);
    const WaterfallLine& l = *history_[static_cast<std::size_t>(slot)];
    // Asks for the strip in one slot out of twenty at most. DrawAnnotation returns early if
    // nothing it shows has changed.
    if (groundRange_ == 0 && units_ != 1 && l.bottomSample > 0 && slot % 20 == 0) annotationWanted_ = true;
    newest_ = slot;
    next_ = (next_ + 1) % kHistory;
    // The previous time is read before this line's own replaces it. Place needs the gap between
    // the two, and after the exchange it would be zero.
    const std::int64_t previous = previousMs_;
    previousMs_ = l.header.MillisecondsToday;
    // The line is already in the history at this point, so a view without an image loses nothing:
    // a later OnSize draws it from there.
    if (image_.IsNull() || Height() <= kStrip) return;
    ++pendingLines_;
    Place(l, slot, previous, [&](const WaterfallLine& shown, int rows, int first, int last, bool segment, bool grid) {
        // Top down: the line's rows, then its grid row, then its segment row.
        if (segment) PushRow(first, last);
        if (grid) PushRow(first, last);
        for (int i = 0; i < rows; ++i) PushRow(first, last);
        PendingRows p;
        p.line = &shown;
        // Moving the pointer leaves the merged line at the same address, so p.line stays valid for
        // as long as the queue entry lives. A line that was not merged is still owned by the
        // history, which is why AddLine draws the queue before such a line could be dropped.
        if (combination_.line && &shown == combination_.line.get()) p.merged = std::move(combination_.line);
        p.rows = rows;
        p.segment = segment;
        p.grid = grid;
        pendingRows_ += rows + (segment ? 1 : 0) + (grid ? 1 : 0);
        pending_.push_back(std::move(p));
    });
    // Rows enough to fill the image: the older ones would only be scrolled out.
    if (pendingRows_ >= Height() - kStrip) DrawPending();
}

// Paints the queued rows and empties the queue. It must run before a setting that affects drawing
// changes, otherwise rows placed under the old setting would be painted with the new one.
void CWaterFallView::DrawPending() {
    if (pending_.empty()) return;
    if (!image_.IsNull() && Height() > kStrip) {
        const int total = pendingRows_;
        DrawingContext dc(image_);
        // The rows move down by turning the ring; the new rows take the place of the oldest.
        const int ring = Height() - kStrip;
        // With a ring of 100 rows, an offset of 10 and 15 new rows, the offset becomes -5 and
        // wraps to 95. The first new row then lies at ring row 95, and what was the top row is 15
        // rows further down.
        ringOffset_ = ((ringOffset_ - total) % ring + ring) % ring;
        // Oldest first, each below the rows of the lines that came after it,
        // as if each had scrolled the image on its own.
        int newer = total;
        // With two rows queued first and three after them, total is 5. The older two start three
        // rows below the strip and the newer three start right under it.
        for (const PendingRows& p : pending_) {
            newer -= p.rows + (p.segment ? 1 : 0) + (p.grid ? 1 : 0);
            int y = kStrip + newer;
            DrawRows(*p.line, y, p.rows);
            y += p.rows;
            if (p.grid) {
                if (y < Height()) dc.FillSolidRect(Rect{0, RingRow(y), Width(), RingRow(y) + 1}, RGB(255, 159, 223));
                ++y;
            }
            if (p.segment && y < Height()) dc.FillSolidRect(Rect{0, RingRow(y), Width(), RingRow(y) + 1}, kSegment);
        }
        MarkChanged();
    }
    DropPending();
}

// Forgets the queue without painting. The lines are still in the history, apart from merged
// copies, which a redraw builds again.
void CWaterFallView::DropPending() {
    pending_.clear();
    pendingRows_ = 0;
    pendingLines_ = 0;
}

// Fills row_ with one palette index a pixel, from near range outwards whichever side the line is
// on, and returns how many pixels hold data. DrawRows does the mirroring for port.
int CWaterFallView::ComposeRow(const WaterfallLine& line) {
    const int w = Width();
    row_.assign(static_cast<std::size_t>(w), 0);
    const int n = static_cast<int>(line.sampleCount);
    const std::uint8_t* s = line.samples.data();
    int data = 0;
    if (groundRange_ == 0) {
        int at = std::max(start_, 0);
        // At zoom 300 each sample fills three pixels, so pixels 0 to 2 show the first one. At zoom
        // 4 each pixel combines four samples, and the last may combine fewer where the line ends.
        if (zoom_ >= 100) {
            const int r = std::max(1, zoom_ / 100);
            for (int x = 0; x < w; ++x) {
                const int i = at + x / r;
                if (i >= n) break;
                row_[static_cast<std::size_t>(x)] = s[i];
                data = x + 1;
            }
        } else {
            const int z = std::max(1, zoom_);
            for (int x = 0; x < w && at < n; ++x, at += z) {
                row_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(Combine(s + at, std::min(z, n - at), pixelMode_));
                data = x + 1;
            }
        }
        return data;
    }
    const double mps = MetresPerSample(line);
    if (mps <= 0) return 0;
    // The height above the bottom comes from the header's altitude when the validity bit is set,
    // otherwise from the bottom sample. With a height of 30 m, a ground range of 40 m and 0.05 m a
    // sample, the slant range is 50 m and the pixel shows sample 1000.
    const double height = (line.header.ValidityFlags & 0x20) != 0 ? line.header.Altitude / 1000.0 : line.bottomSample * mps;
    int previous = -1;
    for (int x = 0; x < w; ++x) {
        const double range = groundStart_ + (x + 1) * metresPerPixel_;
        // Compared as a double: a tiny sample interval under a large altitude
        // gives an index far beyond any int, and beyond the line.
        const double index = std::sqrt(range * range + height * height) / mps + 0.9;
        // Written as a negation so that a result that is not a number also ends the row.
        if (!(index < n)) break;
        const int i = static_cast<int>(index);
        const int advance = previous < 0 ? 0 : i - previous;
        // Where neighbouring pixels lie two or more samples apart, those around the target sample
        // are combined so that echoes between pixels are not lost. A step of 5 to sample 100 takes
        // samples 98 to 101. Mode 0 always takes the one sample.
        if (advance >= 2 && pixelMode_ != 0) {
            const int from = std::max(0, i - advance / 2);
            const int to = std::min(n, i + advance / 2);
            row_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(Combine(s + from, to - from, pixelMode_));
        } else {
            row_[static_cast<std::size_t>(x)] = s[i];
        }
        previous = i;
        data = x + 1;
    }
    return data;
}

// Composes the line once, paints it into up to rows image rows from view row y down, and returns
// how many fitted. The redraw relies on that number to keep its row map equal to the picture.
int CWaterFallView::DrawRows(const WaterfallLine& line, int y, int rows) {
    const int w = Width();
    int data = ComposeRow(line);
    DrawingContext dc(image_);
    std::string text;
    // A mark is shown where it differs from the last one drawn, so one carried by several lines
    // appears once. It whitens the first fifth of the row to palette index 255, and data is
    // widened to match because index 255 means something else in noData_.
    if (line.mark != 0 && line.mark < GeneralSettings::kMarkLimit && line.mark != lastMark_) {
        lastMark_ = line.mark;
        const int fifth = w / 5;
        std::fill_n(row_.begin(), fifth, std::uint8_t{255});
        data = std::max(data, fifth);
        if (line.side == 1) {
            for (std::uint16_t word : line.header.AnnotationWord) {
                // Each word holds two characters, low byte first: 0x4241 reads "AB".
                for (char c : {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)}) {
                    if (c == '\0' || text.size() >= 23) break;
                    text.push_back(c);
                }
                // The break above leaves just the pair of characters. The tests are repeated here
                // to end the whole text at its first zero byte or at 23 characters.
                if (text.size() >= 23 || (word & 0xFF) == 0 || (word >> 8) == 0) break;
            }
        } else if (document_ != nullptr && document_->Host().General().DisplayMark != 0) {
            text = std::to_string(line.mark);
        }
    }
    const bool port = line.side == 0;
    int bottomX = -1;
    if (line.bottomIndicator != 0) {
        const std::int64_t rel = std::int64_t{line.bottomSample} - line.firstSample - start_;
        std::int64_t px = zoom_ >= 100 ? rel * (zoom_ / 100) : rel / std::max(1, zoom_);
        px = std::max<std::int64_t>(0, px - line.bottomOffset);
        // Port is mirrored, near range lying at the right edge: in a view 500 wide pixel 20
        // becomes 479. A bottom beyond the far edge is left out, while one before the near edge
        // was set to 0 above.
        if (px < w) bottomX = port ? w - 1 - static_cast<int>(px) : static_cast<int>(px);
    }
    // Vertical grid: dots at every multiple of the spacing across track.
    std::vector<int> dots;
    const double mpp = AcrossMetresPerPixel(line);
    if (verticalGridOn_ && mpp > 0 && verticalSpacing_ > 0) {
        double step = verticalSpacing_;  // metres (and samples, when the units are samples)
        if (units_ == 2) step *= 0.3048;
        else if (units_ == 4) step *= 0.9144;
        else if (units_ == 1) step *= soundSpeed_ / 2000.0;
        const double origin = groundRange_ != 0 ? groundStart_ : std::max(start_, 0) * MetresPerSample(line);
        // Dots ten pixels apart or closer are left out, which also limits how often the loop runs.
        // From an origin of 12 m, a step of 5 m at 0.25 m a pixel puts dots at 15 m and 20 m,
        // pixels 12 and 32.
        if (step / mpp > 10) {
            for (double d = std::ceil(origin / step) * step; ; d += step) {
                const int px = static_cast<int>((d - origin) / mpp);
                if (px >= w) break;
                if (px >= 0) dots.push_back(port ? w - 1 - px : px);
            }
        }
    }
    int drawn = 0;
    for (int i = 0; i < rows && y + i < Height(); ++i, ++drawn) {
        const int yy = RingRow(y + i);
        if (port) {
            dc.DrawIndexedRow(w - 1, yy, row_.data(), data, palette_, true);
            if (data < w) dc.DrawIndexedRow(w - 1 - data, yy, row_.data() + data, w - data, noData_, true);
        } else {
            dc.DrawIndexedRow(0, yy, row_.data(), data, palette_);
            if (data < w) dc.DrawIndexedRow(data, yy, row_.data() + data, w - data, noData_);
        }
        for (int dx : dots) dc.SetPixel(dx, yy, RGB(255, 159, 223));
        if (bottomX >= 0) dc.SetPixel(bottomX, yy, line.track != 0 ? RGB(255, 64, 64) : kSegment);
    }
    if (!text.empty() && y < Height()) {
        // A redraw paints downwards, so a text written now would be covered by the lines below it.
        // It is kept for WriteMarkTexts instead. Live rows are painted oldest first, so the rows
        // under the text are already there.
        if (!collectTexts_) {
            TextOverRows(dc, port ? (w - 1) - w / 5 : 2, y, text);
        } else if (markTexts_.size() < kMarkTexts) {
            markTexts_.push_back(MarkText{y, port, std::move(text)});
        }
    }
    return drawn;
}

// Runs after a redraw has painted its last row. The texts were collected from the top down, so
// comparing each with the last one written is enough to find overlaps, and the upper text wins.
void CWaterFallView::WriteMarkTexts() {
    DrawingContext dc(image_);
    int written = -1;
    for (const MarkText& t : markTexts_) {
        // A text right under the last one written would run into it.
        if (written >= 0 && t.y - written < kStrip) continue;
        TextOverRows(dc, t.port ? static_cast<int>(0.9 * Width()) : 2, t.y, t.text);
        written = t.y;
    }
    markTexts_.clear();
}

void CWaterFallView::TextOverRows(DrawingContext& dc, int x, int y, const std::string& text) {
    const auto write = [&](DrawingContext& on, int top) {
        on.SetBkMode(TRANSPARENT);
        on.SetTextColor(RGB(255, 255, 255));
        on.TextOut(x, top, text);
    };
    const int rows = std::min(dc.GetTextExtent(text).cy, Height() - y);
    if (rows <= 0) return;
    // Rows that follow each other in the view may be split between the bottom and the top of the
    // ring. This tests whether the block reaches past the image's last row.
    if (RingRow(y) + rows <= Height()) {
        write(dc, RingRow(y));  // the rows lie in order
        return;
    }
    // Across the ring's end: on a copy of the rows in order, which then go back.
    const int w = Width();
    Bitmap band(w, rows);
    for (int i = 0; i < rows; ++i) std::copy_n(image_.Row32(RingRow(y + i)), w, band.Row32(i));
    DrawingContext bandDc(band);
    write(bandDc, 0);
    for (int i = 0; i < rows; ++i) std::copy_n(band.Row32(i), w, image_.Row32(RingRow(y + i)));
}

void CWaterFallView::OnSize(int type, int cx, int cy) {
    if (type != 0 && type != 2) return;
    if (cx < 1 || cy < 1) return;
    if (document_ != nullptr && side_ >= 0) {
        ApplicationState& app = document_->Host().App();
        // Sizes that arrive while a layout is under way are not recorded, and neither are those of
        // a view that has not yet had a line.
        if (app.layoutInProgress.load() == 0) {
            app.waterfallWidths[static_cast<std::size_t>(channel_)] = cx;
            app.waterfallHeights[static_cast<std::size_t>(channel_)] = cy;
        }
    }
    if (image_.Width() != cx || image_.Height() != cy) {
        // A new bitmap holds no strip and no turned rows, so the offset and the remembered strip
        // inputs are reset with it.
        image_ = Bitmap(cx, cy);
        ringOffset_ = 0;
        strip_.reset();
    }
    if (document_ != nullptr) SyncSettings();
    Relayout();
}

// Repaints the whole image under the current settings. Clearing strip_ matters: the fill has wiped
// the strip, and DrawAnnotation would otherwise find its inputs unchanged and leave it blank.
void CWaterFallView::Relayout() {
    DropPending();  // the whole image is drawn again from the history
    if (image_.IsNull()) return;
    image_.Fill(kNoData);
    ringOffset_ = 0;
    strip_.reset();
    DrawAnnotation();
    RedrawFromHistory();
    UpdateScrollBar();
    MarkChanged();
}

// Walks from the newest line back in time and paints downwards until the view is full or the
// history ends. It starts the mark, grid and merge state afresh, and at the end sets it so that
// the next live line continues from the newest one.
void CWaterFallView::RedrawFromHistory() {
    std::fill(rowMap_.begin(), rowMap_.end(), RowEntry{});
    nextRow_ = 0;
    lastMark_ = 0;
    accumulator_ = 0;
    combination_ = Combination{};
    lastGridMs_ = -1;
    if (newest_ < 0 || Height() <= kStrip) return;
    const int area = Height() - kStrip;
    std::vector<RowEntry> rows;  // the row map, top row first
    int index = newest_;
    int y = kStrip;
    std::int64_t newerMs = -1;
    std::int64_t newestGridMs = -1;
    std::uint32_t newestGridPing = 0;
    markTexts_.clear();
    collectTexts_ = true;
    for (int n = 0; n < kHistory && y < Height(); ++n) {
        const WaterfallLine* line = history_[static_cast<std::size_t>(index)].get();
        if (line == nullptr) break;
        if (!speedCorrect_) {
            // The number of lines is limited by the rows each takes: an area of 100 rows at 8 a
            // line shows 12. If not even two lines would fit, nothing is drawn.
            const int rpl = RowsPerLine(*line);
            if (n == 0 && area / rpl < 2) break;
            if (n >= area / rpl) break;
        }
        Place(*line, index, newerMs, [&](const WaterfallLine& shown, int count, int first, int last, bool segment, bool grid) {
            // Walking back in time, the line placed last is the oldest of a merge.
            const RowEntry entry{last, first};
            // The first grid row met on the way down is the newest. Its time and ping are kept
            // because GridRowDue has moved on to older ones by the end, while live lines must
            // measure from the newest.
            if (grid && newestGridMs < 0) {
                newestGridMs = shown.header.MillisecondsToday;
                newestGridPing = shown.header.PingNumber;
            }
            const int drawn = DrawRows(shown, y, count);
            rows.insert(rows.end(), static_cast<std::size_t>(drawn), entry);
            y += drawn;
            DrawingContext dc(image_);
            if (segment && y < Height()) {
                dc.FillSolidRect(Rect{0, RingRow(y), Width(), RingRow(y) + 1}, kSegment);
                rows.push_back(entry);
                ++y;
            }
            if (grid && y < Height()) {
                dc.FillSolidRect(Rect{0, RingRow(y), Width(), RingRow(y) + 1}, RGB(255, 159, 223));
                rows.push_back(entry);
                ++y;
            }
        });
        // For the next, older line, this one is the neighbour whose time gives the distance
        // travelled.
        newerMs = line->header.MillisecondsToday;
        index = (index - 1 + kHistory) % kHistory;
    }
    collectTexts_ = false;
    WriteMarkTexts();
    accumulator_ = 0;
    combination_ = Combination{};
    lastGridMs_ = newestGridMs < 0 ? 0 : newestGridMs;
    lastGridPing_ = newestGridMs < 0 ? 0 : newestGridPing;
    const WaterfallLine& newest = *history_[static_cast<std::size_t>(newest_)];
    previousMs_ = newest.header.MillisecondsToday;
    const int count = std::min<int>(static_cast<int>(rows.size()), kRowMap);
    // The rows were gathered from the top down, but the map is read back from nextRow_. Three rows
    // therefore go to entries 2, 1 and 0, top row first, and the next live row is pushed into
    // entry 3.
    nextRow_ = count % kRowMap;
    for (int k = 0; k < count; ++k)
        rowMap_[static_cast<std::size_t>((nextRow_ - 1 - k + 2 * kRowMap) % kRowMap)] = rows[static_cast<std::size_t>(k)];
}

// Paints the strip above the ring: its colour, the range type or channel label, the unit and the
// range ticks. The strip lies outside the turning rows, so scrolling does not disturb it.
void CWaterFallView::DrawAnnotation() {
    annotationWanted_ = false;
    if (image_.IsNull()) return;
    const int w = Width();
    const int type = document_ != nullptr ? document_->SystemType() : 0;
    const bool hasLine = side_ >= 0 && newest_ >= 0 && history_[static_cast<std::size_t>(newest_)];
    // Whatever the strip shows must be among these inputs. A value left out could change without
    // the strip being painted again.
    StripInputs inputs{w, type, side_, groundRange_, units_, zoom_, start_, groundStart_, 0, 0, high_, hasLine, 0, 0,
                       soundSpeed_, metresPerPixel_};
    if (hasLine) {
        inputs.interval = history_[static_cast<std::size_t>(newest_)]->interval;
        inputs.firstSample = history_[static_cast<std::size_t>(newest_)]->firstSample;
        inputs.key = history_[static_cast<std::size_t>(newest_)]->key;
    }
    if (type == 10 && document_ != nullptr) inputs.dylTop = document_->Host().General().DYLDisplayTop;
    if (strip_ == inputs) return;
    strip_ = inputs;
    stripColour_ = RGB(223, 223, 223);
    const bool dual = !(type == 1 || type == 6 || type == 10 || type == 12 || type == 16 || type == 18 ||
                        type == 27 || type == 30 || type == 33);
    if (dual) stripColour_ = high_ ? RGB(244, 255, 40) : RGB(18, 64, 255);
    const COLORREF text = high_ || !dual ? RGB(0, 0, 0) : RGB(255, 255, 255);
    DrawingContext dc(image_);
    dc.FillSolidRect(Rect{0, 0, w, kStrip}, stripColour_);
    MarkChanged();
    // Until a line has arrived there is no side or interval to label, so the strip stays a plain
    // band of colour.
    if (side_ < 0 || newest_ < 0 || !history_[static_cast<std::size_t>(newest_)]) return;
    const WaterfallLine& latest = *history_[static_cast<std::size_t>(newest_)];
    dc.SelectPen(Pen(PS_SOLID, 1, text));
    dc.SetTextColor(text);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(0, kStrip - 1);
    dc.LineTo(w, kStrip - 1);
    const bool port = Port();
    if (!port) {
        dc.TextOut(4, 1, groundRange_ != 0 ? "GR" : "SR");
    } else if (FrequencyLabelled(type)) {
        dc.TextOut(w - 22, 1, high_ ? "HF" : "LF");
    } else if (type == 1 || (type == 10 && latest.key == 2)) {
        dc.TextOut(w - 32, 1, "DYL");
    } else if (type == 10) {
        // The other display of this sonar shows the sidescan chosen for it.
        char label[16];
        std::snprintf(label, sizeof label, "SS%1d", inputs.dylTop + 1);
        dc.TextOut(w - 32, 1, label);
    }
    const char* unit = "Samples";
    int offset = 57;
    bool ticks = false;
    double k = 1.0;
    // For slant range, k turns milliseconds into the unit shown: at 1500 m/s it is 0.75 for
    // metres. For ground range the values are in metres already and k converts from those. Units
    // without a scale show their name and no ticks.
    if (groundRange_ == 0) {
        switch (units_) {
        case 0: unit = "Meters"; offset = 47; ticks = true; k = soundSpeed_ / 2000.0; break;
        case 1: unit = "MS"; offset = 23; ticks = true; k = 1.0; break;
        case 2: unit = "Feet"; offset = 32; ticks = true; k = soundSpeed_ / 2000.0 * 3.28084; break;
        case 4: unit = "Yards"; offset = 41; ticks = true; k = soundSpeed_ / 2000.0 * 1.0936; break;
        default: break;
        }
    } else {
        switch (units_) {
        case 2: unit = "Feet"; offset = 33; ticks = true; k = 3.28084; break;
        case 3: unit = "Samples"; offset = 60; break;
        case 4: unit = "Yards"; offset = 41; ticks = true; k = 1.0936; break;
        default: unit = "Meters"; offset = 47; ticks = true; k = 1.0; break;
        }
    }
    dc.TextOut(port ? 4 : w - offset, 1, unit);
    // Allows one label for each 60 pixels and keeps 50 free for the unit's name. A view narrower
    // than 110 pixels gets no ticks.
    const int labels = (w - 50) / 60;
    if (!ticks || labels < 1) return;
    double r0 = 0, span = 0;
    if (groundRange_ == 0) {
        const double msPerSample = latest.interval / 1e6;
        const double samplesPerPixel = zoom_ >= 100 ? 100.0 / zoom_ : zoom_;
        r0 = (static_cast<double>(start_) + latest.firstSample) * msPerSample * k;
        span = (w - 50) * samplesPerPixel * msPerSample * k;
    } else {
        r0 = groundStart_ * k;
        span = w * metresPerPixel_ * k;
    }
    if (span <= 0) return;
    const double pixelsPerUnit = (groundRange_ == 0 ? (w - 50) : w) / span;
    // In doubles throughout: a hostile header's far range (a great start
    // depth, a long interval) or tiny one must not overflow the step or the
    // positions.
    const double wanted = std::trunc(span / labels);
    double step = wanted;
    for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0, 250.0, 500.0, 1000.0}) {
        if (s >= wanted) {
            step = s;
            break;
        }
    }
    step = std::max(step, 1.0);
    double first = step * (std::trunc(r0 / step) + 1);
    double position = (first - r0) * pixelsPerUnit;
    double spacing = step * pixelsPerUnit;
    // Zero, or a value that is not a number, must stop here: doubling a zero spacing would never
    // reach 50.
    if (!(spacing > 0)) return;
    while (spacing < 50) {
        // Spacing and step double together, so the labels still match their places. The first tick
        // keeps its position and value.
        spacing *= 2;
        step *= 2;
    }
    const double last = port ? (w - (position + 50)) / spacing : (w - 50 - (position + 50)) / spacing;
    // The cap comes before the conversion, so a huge quotient can't overflow the int.
    const int count = last > -1 ? static_cast<int>(std::min(last, 1e4)) + 1 : 0;
    for (int i = 0; i < count; ++i) {
        const double at = position + i * spacing;
        if (at > w) break;
        const int p = static_cast<int>(at);
        const int x = port ? w - p : p;
        // Port ticks run leftwards and would end up under the unit's name, which stands at the
        // left edge there.
        if (port && x <= 50) continue;
        dc.MoveTo(x, 0);
        dc.LineTo(x, kStrip - 1);
        char label[48];
        std::snprintf(label, sizeof label, "%.0f", std::trunc(first + static_cast<double>(i) * step));
        dc.TextOut(x + 5, 1, label);
    }
}

// Takes the last sample as the slant range and the bottom sample as the height. With 5000 and 3000
// samples the ground range is 4000 samples, or 60 m at 0.015 m each. A bottom beyond the end gives
// 0 and not the root of a negative number.
double CWaterFallView::GroundRangeMetres(const WaterfallLine& line) const {
    const double n = line.sampleCount, b = line.bottomSample;
    return std::sqrt(std::max(0.0, n * n - b * b)) * MetresPerSample(line);
}

// Fits the newest line across the whole width and returns to the near edge with one row a line.
// The new values exist only in this view until SyncSettings passes them on, which is what the four
// flags ask for.
void CWaterFallView::ResetView() {
    DrawPending();
    const WaterfallLine* latest = newest_ >= 0 ? history_[static_cast<std::size_t>(newest_)].get() : nullptr;
    if (latest != nullptr && latest->sampleCount > 0 && Width() > 0) {
        // Multiplied in 64 bits so that a great width can't overflow. A width of 500 for 2000
        // samples is 25 percent, from which the zoom code is made.
        zoom_ = DisplayLineRateFromPercent(static_cast<int>(static_cast<std::int64_t>(Width()) * 100 / latest->sampleCount));
        metresPerPixel_ = std::max(1e-3, GroundRangeMetres(*latest) / Width());
    } else {
        zoom_ = 100;
    }
    groundStart_ = 0;
    start_ = 0;
    lines_ = 1;
    zoomLocal_ = startLocal_ = linesLocal_ = groundLocal_ = true;
    annotationWanted_ = true;
}

int CWaterFallView::GroundRangePixels() const {
    const WaterfallLine* latest = newest_ >= 0 ? history_[static_cast<std::size_t>(newest_)].get() : nullptr;
    if (latest == nullptr || metresPerPixel_ <= 0) return 0;
    // Bounded: a bad header must not make the bar's range overflow.
    return static_cast<int>(std::clamp(GroundRangeMetres(*latest) / metresPerPixel_, 0.0, 1e9));
}

// Expresses the view in pixels of the whole line at the current zoom. Port is mirrored: with 2000
// pixels in all, 500 shown and the start at 0, the thumb stands at 1501, its far right position.
void CWaterFallView::UpdateScrollBar() {
    if (!HasWindow()) return;
    platform::ui::ScrollInfo info;
    info.nMin = 0;
    info.nPage = static_cast<unsigned>(Width());
    const int page = Width();
    // Before a line length has been adopted there is nothing to scroll over, so a range just wider
    // than the page is set.
    if (layoutWidth_ == 0) {
        info.nMax = Width() + 1;
        info.nPos = 0;
    } else if (groundRange_ != 0) {
        // The whole ground range in pixels; the start in metres.
        const int whole = GroundRangePixels();
        const int at = static_cast<int>(std::clamp(groundStart_ / metresPerPixel_, 0.0, 1e9));
        info.nMax = std::max(whole, page);
        info.nPos = Port() ? std::max(0, whole - at - (page - 1)) : at;
    } else {
        const int n = static_cast<int>(layoutWidth_);
        const int total = zoom_ >= 100 ? n * (zoom_ / 100) : n / std::max(1, zoom_);
        const int at = zoom_ >= 100 ? start_ * (zoom_ / 100) : start_ / std::max(1, zoom_);
        info.nMax = std::max(total, Width());
        info.nPos = Port() ? std::max(0, total - at - Width() + 1) : at;
    }
    SetScrollInfo(platform::ui::SB_HORZ, info);
}

void CWaterFallView::OnHScroll(int code, int pos) {
    if (document_ == nullptr) return;
    const platform::ui::ScrollInfo info = GetScrollInfo(platform::ui::SB_HORZ);
    const int page = static_cast<int>(info.nPage);
    int at = info.nPos;
    switch (code) {
    case platform::ui::SB_LINELEFT: at -= page / 4; break;
    case platform::ui::SB_LINERIGHT: at += page / 4; break;
    case platform::ui::SB_PAGELEFT: at -= page; break;
    case platform::ui::SB_PAGERIGHT: at += page; break;
    case platform::ui::SB_THUMBPOSITION:
    case platform::ui::SB_THUMBTRACK: at = pos; break;
    default: return;
    }
    // The position is limited before it is converted, so a page step beyond either end stops at
    // that end.
    at = std::clamp(at, 0, std::max(0, info.nMax));
    if (groundRange_ != 0) {
        // The start in metres; a move too small to change it moves it by a
        // metre the way the bar went (port counts from the far end).
        const int before = groundStart_;
        const double metres = Port() ? (info.nMax - page - at + 1) * metresPerPixel_ : std::trunc(at * metresPerPixel_ + 0.5);
        int start = static_cast<int>(std::clamp(metres, 0.0, 1e9));
        if (start == before && at != info.nPos) start += (at > info.nPos) != Port() ? 1 : -1;
        groundStart_ = std::max(0, start);
        groundLocal_ = true;
    } else {
        // Undoes the mirroring of UpdateScrollBar: with a maximum of 2000 and a page of 500,
        // position 1501 gives 0, the near edge. The pixel position is then turned into a sample:
        // 100 becomes sample 50 at zoom 200 and sample 400 at zoom 4.
        if (Port()) at = std::max(0, info.nMax - page - at + 1);
        start_ = std::max(0, zoom_ >= 100 ? at / (zoom_ / 100) : at * zoom_);
        startLocal_ = true;
    }
    SyncSettings();
    Relayout();
}

// Finds the history slot behind a row, counting from 0 just under the strip. A merged row covers
// several lines, and last chooses its newest instead of its oldest. Returns -1 for a row never
// filled or one whose line has been dropped, so callers must test for it.
int CWaterFallView::HistoryIndexAtRow(int row, bool last) const {
    if (row < 0 || row >= kRowMap) return -1;
    const RowEntry& e = rowMap_[static_cast<std::size_t>((nextRow_ - 1 - row + 2 * kRowMap) % kRowMap)];
    const int i = last ? e.last : e.first;
    return i >= 0 && history_[static_cast<std::size_t>(i)] ? i : -1;
}

const WaterfallLine* CWaterFallView::LineAtRow(int row) const {
    const int i = HistoryIndexAtRow(row);
    return i < 0 ? nullptr : history_[static_cast<std::size_t>(i)].get();
}

const WaterfallLine* CWaterFallView::HistoryLine(int index) const {
    return index >= 0 && index < kHistory ? history_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Publishes the ping under the mouse, or -1 over the strip and over rows without a line.
void CWaterFallView::UpdateCursorPing() {
    if (document_ == nullptr) return;
    const WaterfallLine* line = mouse_.y < kStrip ? nullptr : LineAtRow(mouse_.y - kStrip);
    document_->cursorPing = line != nullptr ? static_cast<std::int32_t>(line->header.PingNumber) : -1;
}

void CWaterFallView::OnDraw(DrawingContext& dc) {
    DrawPending();
    const Bitmap image = Image();
    if (!image.IsNull()) dc.BitBlt(0, 0, image.Width(), image.Height(), image, 0, 0);
}

// Hands out the image as it is stored, with its rows in ring order. PictureRing tells where the
// ring begins and which row is at its top. Image gives a copy in view order instead.
const Bitmap* CWaterFallView::Picture() {
    DrawPending();
    return &image_;
}

platform::ui::View::PictureRows CWaterFallView::PictureRing() const {
    return {kStrip, kStrip + ringOffset_};
}

Bitmap CWaterFallView::Image() const {
    if (ringOffset_ == 0 || image_.IsNull()) return image_;
    Bitmap inOrder(Width(), Height());
    for (int y = 0; y < Height(); ++y) std::copy_n(image_.Row32(RingRow(y)), Width(), inOrder.Row32(y));
    return inOrder;
}

void CWaterFallView::OnMouseMove(unsigned, Point p) {
    mouse_ = p;
    if (document_ != nullptr) {
        UpdateCursorPing();
        document_->cursorView = this;
    }
    if (HasWindow()) SetCursor(platform::ui::IDC_CROSS);
}

void CWaterFallView::OnLButtonDown(unsigned, Point p) { press_ = p; }

// Ends a drag: its width selects a span of range to fill the view, and its height selects how many
// rows a line takes. A press that was forgotten, or that never began here, has x at -1 and does
// nothing.
void CWaterFallView::OnLButtonUp(unsigned, Point p) {
    const Point press = press_;
    press_ = {-1, -1};
    if (press.x < 0 || document_ == nullptr || newest_ < 0) return;
    const WaterfallLine& latest = *history_[static_cast<std::size_t>(newest_)];
    const int w = Width();
    int x1 = std::min(press.x, p.x), x2 = std::max(press.x, p.x);
    // Port counts from the right edge, so the two ends are mirrored and change places. From here
    // on x1 is the nearer range on both sides.
    if (Port()) {
        const int a = w - x2, b = w - x1;
        x1 = a;
        x2 = b;
    }
    if (x2 > x1 && groundRange_ == 0) {
        const double spp = zoom_ >= 100 ? 100.0 / zoom_ : zoom_;
        std::int64_t start = std::int64_t{start_} + latest.firstSample +
                             (zoom_ < 100 ? std::int64_t{x1} * zoom_ : static_cast<std::int64_t>(x1 / (zoom_ / 100.0)));
        const double dragged = (x2 - x1) * spp;
        // In a view 500 wide, a drag of 100 pixels at zoom 4 covers 400 samples, so 125 percent
        // would fill the view. A drag that asks for 1500 percent or more keeps the zoom and just
        // moves the start.
        const double percent = dragged > 0 ? w * 100.0 / dragged : 1e9;
        if (percent < 1500) zoom_ = DisplayLineRateFromPercent(static_cast<int>(percent));
        const double newSpp = zoom_ >= 100 ? 100.0 / zoom_ : zoom_;
        // Keeps the start at least half a view before the end of the line, so a zoom near the far
        // edge does not show an almost empty picture.
        start = std::min(start, static_cast<std::int64_t>(latest.sampleCount - (w / 2) * newSpp));
        start_ = static_cast<int>(std::clamp<std::int64_t>(start, 0, kMaxSampleOffset));
        zoomLocal_ = startLocal_ = true;
    } else if (x2 > x1) {
        const double maxRange = std::trunc(GroundRangeMetres(latest) + 0.9);
        // From a start of 0 at 0.1 m a pixel, a drag from pixel 100 to 300 gives 10 m to 30.9 m,
        // or 0.0418 m a pixel in a view 500 wide. The span is at least 5 m, so a tiny drag can't
        // bring the scale close to zero.
        double s = groundStart_ + std::trunc(metresPerPixel_ * x1 + 0.9);
        double e = groundStart_ + metresPerPixel_ * x2 + 0.9;
        s = std::min(s, maxRange - 5);
        s = std::max(0.0, s);
        metresPerPixel_ = (std::max(e, s + 5) - s) / w;
        groundStart_ = static_cast<int>(s);
        groundLocal_ = true;
    }
    // Only a downward drag that stays below the strip changes the rows. In an area of 400 rows a
    // drag of 100 gives a ratio of 4, so two rows a line become eight, the limit. A ratio above 15
    // comes from a nearly level drag and leaves them alone. Speed correction sets its own row
    // count, so lines_ goes back to 1.
    if (press.y >= kStrip && p.y >= kStrip && p.y > press.y) {
        const int ratio = (Height() - kStrip) / std::max(1, p.y - press.y);
        lines_ = ratio <= 15 ? std::min(8, lines_ * std::max(1, ratio)) : std::min(8, lines_);
        if ((high_ ? document_->speedCorrectHigh : document_->speedCorrectLow) != 0) lines_ = 1;
        linesLocal_ = true;
    }
    for (int i = 0; i < 4; ++i)
        if (i != channel_) document_->pressForget[static_cast<std::size_t>(i)] = 1;
    SyncSettings();
    Relayout();
}

void CWaterFallView::OnLButtonDblClk(unsigned, Point) {
    if (document_ == nullptr) return;
    ResetView();
    SyncSettings();
    Relayout();
}

void CWaterFallView::OnRButtonUp(unsigned, Point p) { MarkTarget(p.x, p.y); }

// Sends the lines around a right click to the target logger, with the clicked ping and sample. It
// gives up without posting anything when marking is off, when the click is not on a line, or when
// no usable rows lie in the target window.
void CWaterFallView::MarkTarget(int x, int y) {
    if (document_ == nullptr || newest_ < 0) return;
    DisplayWindowHost& host = document_->Host();
    GeneralSettings& g = host.General();
    if (!TargetMarkingEnabled(g.TargetLogging, g.TargetWindow)) return;
    host.EnsureTargetLogger();
    TargetStartBody body;
    body.navigation = host.NavigationOffsets();
    const TargetRows rows = ChooseTargetRows(Height(), y, g.TargetWindow, kStrip);
    if (!rows.valid) return;
    const int clicked = HistoryIndexAtRow(y - kStrip);
    if (clicked < 0) return;
    const WaterfallLine& line = *history_[static_cast<std::size_t>(clicked)];
    const WaterfallLine& latest = *history_[static_cast<std::size_t>(newest_)];
    // The click is turned back into a sample by reversing the drawing. For slant range at zoom 4
    // with a start of 200, pixel 100 is sample 600 plus the line's first sample. For ground range,
    // 40 m across and 30 m down give 50 m of slant range.
    const int xs = Port() ? Width() - x : x;
    long long sample = 0;
    if (groundRange_ == 0) {
        sample = zoom_ < 100 ? static_cast<long long>(xs) * zoom_ + latest.firstSample + start_
                             : static_cast<long long>(xs / (zoom_ / 100.0) + latest.firstSample) + start_;
    } else {
        const double mps = MetresPerSample(latest);
        const double across = xs * metresPerPixel_ + groundStart_;
        const double down = line.bottomSample * mps;
        sample = mps > 0 ? static_cast<long long>(std::sqrt(across * across + down * down) / mps + 0.9) : 0;
    }
    sample = std::clamp<long long>(sample, 0, line.sampleCount);
    // The snippet: from the oldest row of the window up to the newest.
    int r = rows.lowest;
    // The window may reach past the rows that hold lines, so both ends move inwards until they
    // meet one. The lower end takes the oldest line of a merged row and the upper end the newest,
    // so that merged lines are not cut off.
    while (HistoryIndexAtRow(r) < 0) {
        if (r - 1 <= 0) return;
        --r;
    }
    const int startLine = HistoryIndexAtRow(r);
    int r2 = std::max(0, rows.lowest - rows.count);
    while (HistoryIndexAtRow(r2, true) < 0) {
        if (r2 + 1 >= rows.lowest) return;
        ++r2;
    }
    const int endLine = HistoryIndexAtRow(r2, true);
    // The slots may wrap: in a ring of 100, from slot 95 to slot 5 is 10 lines.
    const int count = (endLine - startLine + kHistory) % kHistory;
    body.lineCount = count;
    body.pingNumber = static_cast<std::int32_t>(line.header.PingNumber);
    body.sample = static_cast<std::int32_t>(sample);
    // One of the two scales is zero, which tells slant range from ground range: the zoom code
    // belongs to the first and metres per pixel to the second.
    body.zoomCode = groundRange_ == 0 ? zoom_ : 0;
    body.soundSpeed = static_cast<std::int32_t>(soundSpeed_);
    body.metresPerPixel = groundRange_ != 0 ? metresPerPixel_ : 0.0;
    body.systemType = document_->SystemType();
    // The clicked line's own layback is added to the offsets in this message.
    body.navigation.AftOffset += line.header.LaybackFloat;
    body.palette = TargetPalette(palette_);
    body.fileName = host.DataFileName();
    TargetAddress address;
    address.channel = static_cast<std::uint8_t>(history_[static_cast<std::size_t>(startLine)]->side);
    PostTargetSnippet(host, body, address, history_, startLine, count, true);
}

} // namespace nerivade
