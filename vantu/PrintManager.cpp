/*
 * Turns sonar display lines into raster lines and sends them to the printers, with one worker for
 * each. On the caller's thread a worker draws the strips of a ping side by side into a slot of a
 * ring; a ping with its strips complete gets the banner edge and goes to the queue. A thread
 * started by the first queued line empties the queue and does the port output. Both sides take
 * their own copy of the offered settings and share the queue and stop flag under the worker's
 * lock. A stopped worker does not start again.
 */
#include "vantu/PrintManager.h"

#include "core/ChangeCount.h"
#include "core/SettingsSection.h"
#include "core/SonarDataHeader.h"
#include "platform/clock/Clock.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "platform/profile/Profile.h"
#include "platform/serial/ParallelPort.h"
#include "display/waterfall/SonarDataCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vantu {

using namespace nerivade;
namespace serial = platform::serial;

PrintCapabilities PrintCapabilities::Read(const std::string& type, const std::string& file, std::string* problem)
{
    PrintCapabilities c;
    // The shared reader returns the base type, so only that part of the object is assigned.
    static_cast<nerivade::PrinterCapabilities&>(c) =
        nerivade::PrinterCapabilities::Read(type, file, {BannerBytes + 1, 2}, problem);
    return c;
}

void PrintSettings::Load(int printer)
{
    // A default object supplies the fallback numbers of the printer's own section, which keeps
    // them in one place, the member initialisers.
    const PrintSettings d;
    const std::string name = "Print" + std::to_string(printer);
    SettingsSection s;
    SettingsOpenSection(s, name);
    Enabled = SettingsReadInt(s, "Enabled", d.Enabled);
    Flags = SettingsReadInt(s, "Flags", d.Flags);
    Decimation = SettingsReadInt(s, "Decimation", d.Decimation);
    GridSpacing = SettingsReadFloat(s, "GridSpacing", d.GridSpacing);
    GridWidth = SettingsReadInt(s, "GridWidth", d.GridWidth);
    PMin = SettingsReadInt(s, "PMin", d.PMin);
    PMax = SettingsReadInt(s, "PMax", d.PMax);
    Port = SettingsReadInt(s, "Port", d.Port);
    Printer = SettingsReadString(s, "Printer", "");
    if (Printer.size() > 100)
        Printer.resize(100);
    for (int i = 0; i < Strips; ++i) {
        SettingsSection ds;
        // Printer 0 and strip 1 give the section "Print0_D1"; Save must build the same name.
        SettingsOpenSection(ds, name + "_D" + std::to_string(i));
        PrintStrip& p = Strip[static_cast<std::size_t>(i)];
        p.StartDepth = SettingsReadFloat(ds, "StartDepth", 0);
        p.Depth = SettingsReadFloat(ds, "Depth", 1000);
        p.Gain = SettingsReadFloat(ds, "Gain", 0);
        p.Percent = SettingsReadInt(ds, "Percent", 0);
    }
}

void PrintSettings::Save(int printer) const
{
    const std::string name = "Print" + std::to_string(printer);
    SettingsSection s;
    SettingsOpenSection(s, name);
    SettingsWriteInt(s, "Flags", Flags);
    SettingsWriteInt(s, "Decimation", Decimation);
    SettingsWriteFloat(s, "GridSpacing", GridSpacing);
    SettingsWriteInt(s, "GridWidth", GridWidth);
    SettingsWriteInt(s, "PMin", PMin);
    SettingsWriteInt(s, "PMax", PMax);
    SettingsWriteInt(s, "Port", Port);
    SettingsWriteString(s, "Printer", Printer);
    for (int i = 0; i < Strips; ++i) {
        SettingsSection ds;
        SettingsOpenSection(ds, name + "_D" + std::to_string(i));
        const PrintStrip& p = Strip[static_cast<std::size_t>(i)];
        SettingsWriteFloat(ds, "StartDepth", p.StartDepth);
        SettingsWriteFloat(ds, "Depth", p.Depth);
        SettingsWriteFloat(ds, "Gain", p.Gain);
        SettingsWriteInt(ds, "Percent", p.Percent);
    }
}

// Places the strips from left to right in percent of w; one without a percentage takes no room.
// With w 1000, the reflection scale on and strips of 50 and 40 percent, the first starts at 100
// and is 500 wide, the second starts at 600 and is 400 wide.
std::array<StripPlace, PrintSettings::Strips> StripLayout(int w, const PrintSettings& s)
{
    std::array<StripPlace, PrintSettings::Strips> places{};
    long before = (s.Flags & PrintSettings::ReflectionScale) ? 10 : 0;
    for (int d = 0; d < PrintSettings::Strips; ++d) {
        const int percent = s.Strip[static_cast<std::size_t>(d)].Percent;
        if (percent <= 0)
            continue;
        // A strip that would start at 100 percent or later, or asks for more than 100, keeps width
        // 0 but still moves the later ones along.
        if (before <= 99 && percent <= 100) {
            StripPlace& p = places[static_cast<std::size_t>(d)];
            p.start = static_cast<int>(static_cast<long>(w) * before / 100);
            // The width is cut at the line's end: at start 950 of 1000, a strip of 20 percent gets
            // 50 pixels, not 200.
            p.width = std::min(static_cast<int>(static_cast<long>(w) * percent / 100), w - p.start);
        }
        before += percent;
    }
    return places;
}

PrintWorker::PrintWorker(int printer, PrintSources sources) : printer_(printer), sources_(std::move(sources))
{
    banner_.assign(static_cast<std::size_t>(BannerWidth * BannerHeight), 0);
}

PrintWorker::~PrintWorker() { Stop(); }

void PrintWorker::Stop()
{
    {
        std::lock_guard l(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    // The join comes without the lock, which the thread needs to see the flag, and before the
    // clean-up, because the thread uses the port unlocked while it sends.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard l(lock_);
    DropQueue();
    ClosePort();
}

void PrintWorker::SetSettings(const PrintSettings& settings)
{
    {
        std::lock_guard l(lock_);
        offered_ = settings;
    }
    wake_.notify_all();
}

void PrintWorker::TakeSettings()
{
    PrintSettings offered;
    {
        std::lock_guard l(lock_);
        // Only the change counts are compared, so settings offered with an unchanged count are not
        // taken. The first call takes them whatever the count.
        if (haveSettings_ && offered_.ChangeCount == settings_.ChangeCount)
            return;
        offered = offered_;
    }
    settings_ = std::move(offered);
    haveSettings_ = true;
    caps_ = PrintCapabilities::Read(settings_.Printer, sources_.CapabilityFile);
    // Line width and strip places may have changed, so half-drawn pings are thrown away.
    for (Slot& s : ring_)
        s = Slot{};
    newestIndex_ = -1;
}

PrinterStatus PrintWorker::GetStatus() const
{
    PrinterStatus s;
    s.BannerLines = bannerLines_.load();
    s.Sent = sent_.load();
    // printed_ also counts lines that failed or were dropped, and rises only after the send, so
    // the line being sent still counts as waiting.
    s.Waiting = queued_.load() - printed_.load();
    s.FailedOrDropped = failed_.load();
    return s;
}

// Finds the ring slot of a ping index, with head_ at the newest one. In a ring of 8 with head_ 3
// and newest index 100, index 98 gives ahead -2 and slot 1. Null means that the line cannot be
// placed, which AddLine counts as a failure.
PrintWorker::Slot* PrintWorker::FindSlot(int index)
{
    if (newestIndex_ < 0) {
        head_ = 0;
        ring_[0] = Slot{};
        ring_[0].index = index;
        newestIndex_ = index;
        return &ring_[0];
    }
    // The wider type keeps the difference of two ints from overflowing.
    const long long ahead = static_cast<long long>(index) - newestIndex_;
    if (ahead <= 0 && ahead > -Slots) {
        Slot& s = ring_[static_cast<std::size_t>((head_ + ahead + Slots) % Slots)];
        // A ping already printed (or never awaited) is not printed again.
        return s.index == index ? &s : nullptr;
    }
    if (ahead >= 1 && ahead <= MaxGap) {
        // Skipped pings get empty slots too, so their strips can still arrive late: from 100 to
        // 103, slots for 101, 102 and 103 are set up. An unfinished ping in a reused slot is
        // discarded.
        for (int k = 1; k <= ahead; ++k) {
            head_ = (head_ + 1) % Slots;
            Slot& s = ring_[static_cast<std::size_t>(head_)];
            s = Slot{};
            s.index = newestIndex_ + k;
        }
        newestIndex_ = index;
        return &ring_[static_cast<std::size_t>(head_)];
    }
    // Too far from the window: start again from the next ping.
    for (Slot& s : ring_)
        s = Slot{};
    // The line that caused the jump is lost; the next one opens a new window through the first
    // branch.
    newestIndex_ = -1;
    return nullptr;
}

void PrintWorker::AddLine(const SonarDataCacheElement& line)
{
    TakeSettings();
    if (!settings_.Enabled)
        return;
    // The display pipeline never waits for a printer: a full queue drops.
    if (!capture_ && queued_.load() - printed_.load() >= QueueLines - 4) {
        ++failed_;
        return;
    }
    const int d = line.display;
    if (d < 0 || d >= PrintSettings::Strips)
        return;
    const auto places = StripLayout(caps_.PixelsPerLine - PrintCapabilities::BannerBytes, settings_);
    const StripPlace& place = places[static_cast<std::size_t>(d)];
    if (place.width <= 0)
        return;
    SonarDataHeader h;
    h.Read(line.header);
    // Masking the top bit keeps the index from being negative, since Finish passes over slots with
    // a negative index.
    int index = static_cast<int>(h.PingNumber & 0x7FFFFFFF);
    if (settings_.Decimation > 1) {
        if (h.PingNumber % static_cast<std::uint32_t>(settings_.Decimation) != 0)
            return;
        // Dividing keeps the indexes consecutive, so decimation makes no gaps in the ring: with 4,
        // ping 12 becomes index 3, ping 13 is left out and ping 16 becomes 4.
        index = static_cast<int>(h.PingNumber / static_cast<std::uint32_t>(settings_.Decimation));
    }
    Slot* slot = FindSlot(index);
    if (!slot) {
        ++failed_;
        return;
    }
    // The first strip of a ping creates the whole line at 0, so a strip that never comes stays
    // blank.
    if (slot->pixels.empty())
        slot->pixels.assign(static_cast<std::size_t>(caps_.PixelsPerLine), 0);
    slot->ping = h.PingNumber;
    RenderStrip(*slot, line, d, place);
    // Strip d owns bit 2 * d. With strips 0 and 2 shown, wanted is 1 + 16 = 17, and the ping is
    // complete once both bits are set. A repeated strip is simply drawn again.
    slot->mask |= 1u << (2 * d);
    unsigned wanted = 0;
    for (int k = 0; k < PrintSettings::Strips; ++k)
        if (places[static_cast<std::size_t>(k)].width > 0)
            wanted |= 1u << (2 * k);
    if ((slot->mask & wanted) == wanted)
        Finish(*slot, line);
}

void PrintWorker::RenderStrip(Slot& slot, const SonarDataCacheElement& line, int d, const StripPlace& place)
{
    const PrintStrip& strip = settings_.Strip[static_cast<std::size_t>(d)];
    const DisplayProcessingParameters p = sources_.Display ? sources_.Display(d) : DisplayProcessingParameters{};
    auto toSample = [&](double v) {
        return sources_.UserUnitsToSample ? sources_.UserUnitsToSample(p, v) : static_cast<int>(v);
    };
    // The span never exceeds the bytes held, and a negative length gives an empty one.
    const std::span<const std::uint8_t> data(line.processed.data(),
                                             std::min<std::size_t>(line.processed.size(), static_cast<std::size_t>(std::max(0, line.length))));
    // A two-sided line holds its sides one after the other: the first side
    // mirrored in the first half (range growing toward the middle), the
    // second in the second half.
    const bool dual = line.dual == 1;
    const std::int64_t half = static_cast<std::int64_t>(data.size()) / 2;
    const std::int64_t first = line.startSample;
    const std::int64_t count = dual ? half : static_cast<std::int64_t>(data.size());
    std::int64_t t0 = toSample(strip.StartDepth);
    std::int64_t t1 = toSample(static_cast<double>(strip.StartDepth) + strip.Depth);
    // A depth-referenced line keeps the asked range even where it has no data. Otherwise the range
    // is fitted to the line.
    const bool depthReferenced = p.MaxDepth >= 1 && p.DualChannel != 1;
    std::int64_t offset = first;
    if (!depthReferenced) {
        // A start outside the line falls back to its first sample: with samples 0 to 999, a range
        // of 1200 to 1500 becomes 0 to 1000.
        if (t0 < first || t0 >= first + count)
            t0 = first;
        if (t1 > first + count)
            t1 = first + count;
    } else {
        SonarDataHeader h;
        h.Read(line.header);
        const int ss = sources_.WaterSoundSpeed ? sources_.WaterSoundSpeed() : 1500;
        // Half the sound speed turns depth into two-way time, then into samples: DepthmM 15000,
        // speed 1500 and SampleRate 10000 give 15 / 750 * 10000 = 200. Positions then read that
        // much nearer the line's start, and those before it read as 0.
        if (ss > 0)
            offset += static_cast<std::int64_t>(h.DepthmM / 1000.0 / (ss * 0.5) * p.SampleRate);
    }
    slot.window[static_cast<std::size_t>(d)] = {strip.StartDepth, static_cast<double>(strip.StartDepth) + strip.Depth};
    // An empty or reversed range counts as one sample.
    const std::int64_t samples = std::max<std::int64_t>(t1 - t0, 1);
    // Gain is in decibels of amplitude: 20 multiplies by 10, and 0 leaves the value alone.
    const double gain = std::pow(10.0, strip.Gain / 20.0);
    auto level = [&](double v) { return nerivade::PrinterPixel(v, gain, settings_.PMin, settings_.PMax); };
    std::uint8_t* out = slot.pixels.data() + place.start;
    const int width = dual ? place.width / 2 : place.width;
    // The sample of pixel k of one side; a one-pixel strip takes the first.
    auto sampleAt = [&](int k) -> std::int64_t {
        // Spreads the samples so that the end pixels meet the first and last one: 9 samples on 5
        // pixels give steps 0, 2, 4, 6 and 8. The product is taken in 64 bits.
        return width > 1 ? t0 + static_cast<std::int64_t>(k) * (samples - 1) / (width - 1) - offset : t0 - offset;
    };
    auto value = [&](std::int64_t i, int side) -> int {
        if (i < 0 || i >= count)
            return 0;
        // With half 4, index 0 of the first side is byte 3 and index 3 is byte 0, while the second
        // side starts at byte 4.
        const std::int64_t at = !dual ? i : side == 0 ? half - 1 - i : half + i;
        return data[static_cast<std::size_t>(at)];
    };
    for (int side = 0; side < (dual ? 2 : 1); ++side) {
        for (int k = 0; k < width; ++k) {
            const std::int64_t a = sampleAt(k);
            // A pixel covers the samples up to the next pixel's, but at least one, so a stretched
            // line repeats samples. The last pixel takes a single one.
            const std::int64_t b = std::max(a + 1, k + 1 < width ? sampleAt(k + 1) : a + 1);
            double v = value(a, side);
            // 1 prints the mean of the covered samples and 2 their maximum; other values print the
            // first sample. The limit of 65536 bounds the work for one pixel.
            if (p.ZoomAverage == 1 || p.ZoomAverage == 2) {
                double sum = 0, max = 0;
                int n = 0;
                for (std::int64_t i = a; i < b && n < 65536; ++i, ++n) {
                    const int s = value(i, side);
                    sum += s;
                    max = std::max<double>(max, s);
                }
                v = p.ZoomAverage == 1 ? sum / std::max(n, 1) : max;
            }
            // The first side runs from the middle to the left, the second to the right: at width
            // 100, k = 0 lands on 99 and on 100.
            const int x = dual ? (side == 0 ? width - 1 - k : width + k) : k;
            out[x] = level(v);
        }
    }
    // Writes marks relative to the strip and clips them there, so they cannot spill into a
    // neighbour or past the line.
    auto put = [&](int x, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            if (x >= 0 && x < place.width)
                out[x] = b;
            ++x;
        }
    };
    // Range grid marks on the first lines after the banner.
    if (settings_.GridWidth > 0 && bannerLines_ < settings_.GridWidth && settings_.GridSpacing > 0) {
        // The difference of two conversions gives a length even if the conversion adds an origin.
        const double spacing = toSample(settings_.GridSpacing) - toSample(0);
        if (spacing > 10 && width > 1) {
            // Starts at the first multiple of the spacing at or after t0: 130 with spacing 50
            // gives 150. The test for more than 10 samples above also guarantees a positive step,
            // without which the loop would not end.
            for (double s = std::ceil(static_cast<double>(t0) / spacing) * spacing; s < t0 + samples; s += spacing) {
                const int x = static_cast<int>((s - static_cast<double>(t0)) * (width - 1) / static_cast<double>(std::max<std::int64_t>(samples - 1, 1)));
                put(x, {255, 255, 0, 0});
            }
        }
    }
    if (line.bottomSample > 0 && width > 1) {
        // t0 - offset is the data index of the first pixel, so b counts from the strip's start. A
        // bottom at 500 with a start of 100 gives 400, and with 801 samples on 401 pixels that is
        // pixel 200.
        const std::int64_t b = line.bottomSample - (t0 - offset);
        if (b >= 0 && b < samples)
            put(static_cast<int>(b * (width - 1) / std::max<std::int64_t>(samples - 1, 1)), {255, 0, 255, 0});
    }
    SonarDataHeader h;
    h.Read(line.header);
    if (h.MarkNumber != 0) {
        for (int x = 0; x < 40; ++x)
            put(x, {static_cast<std::uint8_t>(x < 20 ? 0 : 255)});
    }
    // The borders come last in the strip, so data and marks cannot cover them.
    if (place.width > 8) {
        if (dual)
            put(place.width / 2 - 1, {0, 255});
        put(0, {255, 255, 0, 0, 0});
        put(place.width - 3, {0, 255, 255});
    }
    // The reflection-coefficient scale in the first tenth.
    if ((settings_.Flags & PrintSettings::ReflectionScale) && d == 0) {
        const int w = caps_.PixelsPerLine - PrintCapabilities::BannerBytes;
        const int tenth = w / 10;
        // The scale lies outside strip 0, in the tenth StripLayout leaves free, so it is written
        // to the line directly and not through put.
        std::uint8_t* scale = slot.pixels.data();
        const double rc = line.reflectionCoefficient;
        if (std::isfinite(rc)) {
            // 0 lies at the left and -20 at the right: with a tenth of 100 pixels, -10 gives 50,
            // and -20 or less is held at 96 so that the four-pixel mark fits.
            const int x = std::clamp(static_cast<int>(rc / -20.0 * tenth), 0, std::max(0, tenth - 4));
            for (int k = 0; k < 4 && x + k < w; ++k)
                scale[x + k] = k < 2 ? 255 : 0;
        }
        // Ticks on every second index only make dashed lines down the paper, at 0, 5 and 10 tenths
        // or at each tenth.
        if (slot.index % 2 == 0) {
            const int step = (settings_.Flags & PrintSettings::TenthTicks) ? 1 : 5;
            for (int t = 0; t <= 10; t += step)
                scale[std::min(tenth * t / 10, std::max(0, w - 1))] = 255;
        }
    }
}

void PrintWorker::DrawBanner(const Slot& slot, const SonarDataCacheElement& line)
{
    platform::draw::Bitmap b(BannerWidth, BannerHeight, platform::draw::BitmapFormat::Mono1);
    b.Fill(platform::draw::RGB(255, 255, 255));
    platform::draw::DrawingContext dc(b);
    dc.SetTextColor(platform::draw::RGB(0, 0, 0));
    dc.SetBkMode(platform::draw::TRANSPARENT);
    dc.Rectangle(0, 0, 300, 80);
    char text[160];
    int n = std::snprintf(text, sizeof text, "R:%6u", slot.ping);
    for (int d = 0; d < PrintSettings::Strips; ++d) {
        const int percent = settings_.Strip[static_cast<std::size_t>(d)].Percent;
        // snprintf returns the length it wanted, so n can pass the buffer's size after a cut; the
        // test on n then stops further appending.
        if (percent >= 1 && percent <= 100 && n > 0 && n < static_cast<int>(sizeof text))
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " D%d:%2.0f..%2.0f", d,
                               slot.window[static_cast<std::size_t>(d)].first, slot.window[static_cast<std::size_t>(d)].second);
    }
    const std::array<std::string, 4> more = sources_.BannerTexts ? sources_.BannerTexts(line) : std::array<std::string, 4>{};
    const int rows[5] = {1, 17, 33, 49, 62};
    dc.TextOut(5, rows[0], text);
    for (int i = 0; i < 4; ++i)
        dc.TextOut(5, rows[i + 1], more[static_cast<std::size_t>(i)]);
    // The text is kept as one byte per pixel, 1 for ink, because Finish reads it a column at a
    // time over many printed lines.
    for (int y = 0; y < BannerHeight; ++y)
        for (int x = 0; x < BannerWidth; ++x)
            banner_[static_cast<std::size_t>(y * BannerWidth + x)] = b.GetRaw(x, y) == 0 ? 1 : 0;
}

void PrintWorker::Finish(Slot& upTo, const SonarDataCacheElement& line)
{
    // Every slot up to this one goes out, oldest first.
    const int last = upTo.index;
    // Older pings still missing strips go out too, with blanks in their place, so paper order
    // follows ping order.
    for (int k = Slots - 1; k >= 0; --k) {
        Slot& s = ring_[static_cast<std::size_t>((head_ - k + Slots) % Slots)];
        if (s.index < 0 || s.index > last || s.pixels.empty())
            continue;
        // A new banner starts with the first line, after BannerRedrawLines lines, or when the ping
        // number jumps by more than 10. The signed wide type makes a backward jump count as well.
        if (!bannerDrawnOnce_ || bannerLines_ >= BannerRedrawLines
            || std::abs(static_cast<long long>(s.ping) - static_cast<long long>(lastPing_)) > 10) {
            DrawBanner(s, line);
            bannerLines_ = 0;
            bannerDrawnOnce_ = true;
        }
        lastPing_ = s.ping;
        const int column = std::min(bannerLines_ / 2, BannerWidth - 1);
        std::uint8_t* edge = s.pixels.data() + (caps_.PixelsPerLine - PrintCapabilities::BannerBytes);
        for (int y = 0; y < PrintCapabilities::BannerBytes / 2; ++y) {
            const std::uint8_t v = banner_[static_cast<std::size_t>(y * BannerWidth + column)] ? 255 : 0;
            edge[2 * y] = v;
            edge[2 * y + 1] = v;
        }
        ++bannerLines_;
        Queue(std::move(s.pixels));
        // An emptied slot keeps this ping from being printed twice.
        s = Slot{};
    }
}

void PrintWorker::Queue(std::vector<std::uint8_t> bytes)
{
    // When capturing, lines go to the given vector, with no thread, port or counters involved.
    if (capture_) {
        capture_->push_back(std::move(bytes));
        return;
    }
    // This limit is three lines above the one in AddLine, which leaves some room for older pings
    // released along with a finished one.
    if (queued_.load() - printed_.load() >= QueueLines - 1) {
        ++failed_;
        return;
    }
    // EnsureThread takes the same lock, so it must run before the guard below.
    EnsureThread();
    {
        std::lock_guard l(lock_);
        if (stop_) {
            ++failed_;
            return;
        }
        lines_.push_back(std::move(bytes));
        // Counted before the lock is released, so the thread cannot raise printed_ past queued_.
        ++queued_;
    }
    wake_.notify_all();
}

void PrintWorker::EnsureThread()
{
    std::lock_guard l(lock_);
    if (thread_.joinable() || stop_)
        return;
    thread_ = std::thread([this] { Run(); });
}

// The caller holds the lock. Dropped lines count as printed as well as failed, which brings the
// waiting number back down.
void PrintWorker::DropQueue()
{
    const int n = static_cast<int>(lines_.size());
    lines_.clear();
    printed_ += n;
    failed_ += n;
}

void PrintWorker::ClosePort()
{
    device_.reset();
    registers_.reset();
    portOpen_ = false;
}

void PrintWorker::Run()
{
    std::unique_lock l(lock_);
    bool reloading = false;
    while (!stop_) {
        if (SettingsOffered()) {
            portSettings_ = offered_;
            havePortSettings_ = true;
            reloading = true;
        }
        if (!portSettings_.Enabled) {
            // Printer off: the port is let go and what waited is not printed;
            // nothing more to do until the settings change.
            ClosePort();
            DropQueue();
            reloading = false;
            wake_.wait(l, [this] { return stop_ || SettingsOffered(); });
            continue;
        }
        if (reloading) {
            // A new port, output method or printer type: the old port is
            // closed and the next line opens the one now set.
            reloading = false;
            ClosePort();
            const std::string type = portSettings_.Printer;
            l.unlock();
            PrintCapabilities caps = PrintCapabilities::Read(type, sources_.CapabilityFile);
            l.lock();
            portCaps_ = std::move(caps);
            // Only a stop shortens this wait. The next pass then picks up settings offered while
            // the lock was free.
            wake_.wait_for(l, ReloadWait, [this] { return stop_; });
            continue;
        }
        if (lines_.empty()) {
            wake_.wait(l, [this] { return stop_ || SettingsOffered() || !lines_.empty(); });
            continue;
        }
        // Pace the lines when the printer asks for it.
        const int interval = portCaps_.MinLineIntervalMS;
        if (interval >= 1 && interval <= 5000) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            const std::uint32_t since = platform::clock::TickCount() - lastSendMs_;
            if (since < static_cast<std::uint32_t>(interval)) {
                wake_.wait_for(l, std::chrono::milliseconds(interval - static_cast<int>(since)),
                               [this] { return stop_ || SettingsOffered(); });
                continue;
            }
        }
        std::vector<std::uint8_t> line = std::move(lines_.front());
        lines_.pop_front();
        // The port, the copies and the counters are this thread's own while
        // it sends; settings offered meanwhile wait for the next pass.
        const PrintSettings settings = portSettings_;
        const PrintCapabilities caps = portCaps_;
        l.unlock();
        // Taken before the send, so the interval runs from start to start and sending time counts
        // toward it.
        lastSendMs_ = platform::clock::TickCount();
        Send(line, settings, caps);
        ++printed_;
        l.lock();
    }
    ClosePort();
}

void PrintWorker::Send(std::span<const std::uint8_t> line, const PrintSettings& settings, const PrintCapabilities& caps)
{
    const std::vector<std::uint8_t> bytes = EncodePrinterLine(line, caps);
    bool ok = false;
    if (caps.IOMethod == 0) {
        // The device stays open between lines until ClosePort. If opening fails, this line fails
        // and the next one tries again.
        if (!device_ && settings.Port >= 1 && settings.Port <= 7) {
            device_ = serial::ParallelDevice::Open(serial::ParallelPortDevice(settings.Port));
            if (device_)
                device_->SetWriteTimeouts(0, 2000);
            portOpen_ = device_ != nullptr;
        }
        if (device_) {
            std::size_t done = 0;
            if (consecutiveFailures_.load() > 0 && !bytes.empty()) {
                // After a failure one byte first, to see the printer take data.
                device_->SetWriteTimeouts(0, 2000);
                done = device_->Write(bytes.data(), 1) == 1 ? 1 : 0;
            }
            if (consecutiveFailures_.load() == 0 || done == 1) {
                // After a probe the rest follows from the second byte: of 200 bytes, this write
                // must return 199 for the line to count as sent.
                const int n = device_->Write(bytes.data() + done, static_cast<int>(bytes.size() - done));
                ok = n == static_cast<int>(bytes.size() - done);
            }
            if (!ok) {
                // What the driver still holds of the failed line goes, so the
                // next line starts on a line of its own.
                device_->PurgeOutput();
                device_->SetWriteTimeouts(0, 1000);
            }
        }
    } else {
        // Values up to 0x100 are not taken as an address and select 0x378. Data goes to that
        // address, status is read at + 1 and control is written at + 2.
        const int port = settings.Port <= 0x100 ? 0x378 : settings.Port;
        if (!registers_ && port <= 0xFFFF) {
            registers_ = serial::OpenPortRegisters(static_cast<std::uint16_t>(port));
            portOpen_ = registers_ != nullptr;
        }
        if (registers_) {
            const auto a = static_cast<std::uint16_t>(port);
            ok = true;
            // Method 1 pulses the control register around the line and after each byte without
            // reading the status, so ok stays true once the registers are open.
            if (caps.IOMethod == 1) {
                registers_->Out(a + 2, 0x08);
                registers_->Out(a + 2, 0x00);
                for (std::uint8_t b : bytes) {
                    registers_->Out(a, b);
                    registers_->Out(a + 2, 0x02);
                    registers_->Out(a + 2, 0x00);
                }
                registers_->Out(a + 2, 0x04);
                registers_->Out(a + 2, 0x00);
            } else {
                for (std::uint8_t b : bytes) {
                    registers_->Out(a, b);
                    int polls = 0;
                    // Waits for the top status bit before strobing the byte. The poll limit keeps
                    // a printer that never answers from holding the thread, and gives up the rest
                    // of the line.
                    while (!(registers_->In(a + 1) & 0x80) && ++polls < 49152) {
                    }
                    if (polls >= 49152) {
                        ok = false;
                        break;
                    }
                    registers_->Out(a + 2, 0x0D);
                    registers_->Out(a + 2, 0x0C);
                }
            }
        }
    }
    if (ok) {
        ++sent_;
        // A success ends the one-byte probing that a failure starts.
        consecutiveFailures_ = 0;
    } else {
        ++failed_;
        ++consecutiveFailures_;
    }
}

PrintManager::PrintManager(PrintSources sources) : sources_(std::move(sources)) {}

PrintManager::~PrintManager() { Stop(); }

void PrintManager::Start()
{
    // fetch_or returns the earlier flags, so only the first call goes on, even if two threads
    // arrive together.
    if (flags_.fetch_or(Started) & Started)
        return;
    // Loading takes the lock itself, so it must come before the guard below.
    if (!(flags_.load() & Loaded))
        LoadSettings();
    std::lock_guard l(lock_);
    for (int i = 0; i < Printers; ++i) {
        auto& w = workers_[static_cast<std::size_t>(i)];
        if (!w)
            w = std::make_unique<PrintWorker>(i, sources_);
        w->SetSettings(settings_[static_cast<std::size_t>(i)]);
    }
}

void PrintManager::Stop()
{
    for (auto& w : workers_)
        if (w)
            w->Stop();
}

void PrintManager::LoadSettings()
{
    for (int i = 0; i < Printers; ++i) {
        PrintSettings s;
        {
            std::lock_guard l(lock_);
            // Starting from the current copy keeps the change count, which Load does not touch;
            // SetSettings then raises it and the worker notices.
            s = settings_[static_cast<std::size_t>(i)];
        }
        s.Load(i);
        SetSettings(i, s);
    }
    std::lock_guard l(lock_);
    types_ = platform::profile::GetPrivateProfileSectionNames(sources_.CapabilityFile);
    flags_ |= Loaded;
}

void PrintManager::SaveSettings()
{
    // Saving before a load would overwrite the stored settings with defaults.
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard l(lock_);
    for (int i = 0; i < Printers; ++i)
        settings_[static_cast<std::size_t>(i)].Save(i);
}

int PrintManager::CopySettingsIfChanged(int printer, PrintSettings& copy)
{
    if (printer < 0 || printer >= Printers)
        return 0;
    std::lock_guard l(lock_);
    return nerivade::CopyIfChanged(settings_[static_cast<std::size_t>(printer)], copy);
}

void PrintManager::SetSettings(int printer, const PrintSettings& settings)
{
    if (printer < 0 || printer >= Printers)
        return;
    std::lock_guard l(lock_);
    PrintSettings& s = settings_[static_cast<std::size_t>(printer)];
    s = settings;
    // The worker compares counts alone, so without this step it would ignore the new values.
    s.ChangeCount = settings.ChangeCount + 1;
    // Handed over under the manager's lock, so that a worker receives settings in the order they
    // were stored.
    if (auto& w = workers_[static_cast<std::size_t>(printer)])
        w->SetSettings(s);
}

std::array<std::int32_t, 7> PrintManager::GetPrinterStatus(int printer)
{
    PrintWorker* w = Worker(printer);
    // A printer without a worker reports seven zeros.
    if (!w)
        return {};
    const PrinterStatus s = w->GetStatus();
    return {0, 0, 0, s.BannerLines, s.Sent, s.Waiting, s.FailedOrDropped};
}

void PrintManager::AddLine(const SonarDataCacheElement& line)
{
    // Before Start there are no workers, and the line is ignored.
    for (auto& w : workers_)
        if (w)
            w->AddLine(line);
}

std::vector<std::string> PrintManager::PrinterTypes()
{
    std::lock_guard l(lock_);
    return types_;
}

} // namespace vantu
