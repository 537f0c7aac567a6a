/*
 * Prints sonar pings as lines on a thermal printer. OnPing takes over newly offered settings,
 * finds the slot of the ping number and composes one display's section; once the wanted displays
 * are in, Flush adds the annotation strip and queues the line. A separate thread, started from
 * OnPing, takes lines from the ring and sends them through a device or the port registers. The
 * write and read indexes connect the two sides. Capabilities and port are shared under capsLock_,
 * and LoadCapabilities parks the thread before it changes the line buffers.
 */
#include "subbottom/ThermalPrinter.h"

#include "core/SettingsSection.h"
#include "platform/clock/Clock.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "platform/serial/ParallelPort.h"
#include "recording/ParallelHandshake.h"
#include "recording/PrinterPort.h"
#include "subbottom/DisplayRecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace subbottom {

using namespace nerivade;
using nerivade::PrinterCapabilities;
namespace draw = platform::draw;
namespace serial = platform::serial;

namespace {

constexpr std::uint8_t ImageHeader[] = {0x1B, 0x2A, 0x72, 0x06, 0xC0, 0x01};
constexpr std::uint8_t BlockHeader[] = {0x44, 0x00, 0x10};
// SendDirect's method 4 accepts a line of exactly this many bytes.
constexpr int BlockLine = 4096;
constexpr int PlaybackWaitMs = 100;
// Together with PlaybackWaitMs this limits the wait for one ping to 300 * 100 ms, or 30 s.
constexpr int PlaybackWaits = 300;
// The longest LoadCapabilities waits for the printer thread to report that it has paused.
constexpr int PauseWaitMs = 2000;
constexpr int ReopenEveryMs = 1000;

std::string Printf(const char* format, auto... values)
{
    // snprintf cuts a longer result at 199 characters and still terminates it.
    char text[200];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The 24 characters of the ping header's annotation.
std::string AnnotationOf(const nerivade::SonarDataHeader& h)
{
    // Each word holds two characters, the low byte first: 0x4241 reads as "AB". The first zero
    // byte ends the text.
    std::string text;
    for (std::uint16_t w : h.AnnotationWord) {
        for (int k = 0; k < 2; ++k) {
            const char c = static_cast<char>(k == 0 ? w & 0xFF : w >> 8);
            if (c == '\0')
                return text;
            text += c;
        }
    }
    return text;
}

// A point outside the bitmap counts as white, so callers may pass a column or row beyond its edge.
bool IsBlack(const draw::Bitmap& b, int x, int y)
{
    return x >= 0 && y >= 0 && x < b.Width() && y < b.Height() && b.GetPixel(x, y) == draw::RGB(0, 0, 0);
}

} // namespace

// ---- Settings ----

void PrintSettings::Load(int slot)
{
    // Supplies the default for Decimation.
    const PrintSettings d;
    const std::string name = "Print" + std::to_string(slot);
    SettingsSection s;
    SettingsOpenSection(s, name);
    Enabled = SettingsReadInt(s, "Enabled", 0);
    // TakeSettings recognises new settings by a different count, so a reload has to change it.
    ChangeCount += 2;
    Decimation = std::clamp(SettingsReadInt(s, "Decimation", d.Decimation), MinDecimation, MaxDecimation);
    for (int i = 0; i < Displays; ++i) {
        SettingsSection ds;
        SettingsOpenSection(ds, name + "_D" + std::to_string(i));
        const auto k = static_cast<std::size_t>(i);
        StartDepth[k] = SettingsReadInt(ds, "StartDepth", 0);
        EndDepth[k] = SettingsReadInt(ds, "EndDepth", 1000);
        Gain[k] = SettingsReadFloat(ds, "Gain", 0.0f);
        Percent[k] = SettingsReadInt(ds, "Percent", 0);
    }
    // The first display gets the whole paper after a load. Compose then finds no room for the
    // displays to its right until the percentages are changed.
    Percent[0] = 100;
    (void)SettingsReadInt(s, "MarkPercent", 50);
    // The stored value is read and dropped; marks start at half the width. GridWidth below is
    // fixed at 15 in the same way.
    MarkPercent = 50;
    GridSpacing = SettingsReadInt(s, "GridSpacing", 0);
    GridSpacingUnits = SettingsReadInt(s, "GridSpacingUnits", 0);
    (void)SettingsReadInt(s, "GridWidth", 15);
    GridWidth = 15;
    DistanceIndicator = SettingsReadInt(s, "DistanceIndicator", 0);
    DistanceIndicatorUnits = SettingsReadInt(s, "DistanceIndicatorUnits", 0);
    ManualSpeed = SettingsReadFloat(s, "ManualSpeed", 0.0f);
    PMin = SettingsReadInt(s, "PMin", 0);
    PMax = SettingsReadInt(s, "PMax", 255);
    Port = SettingsReadInt(s, "Port", 1);
    Flags = SettingsReadInt(s, "Flags", 0);
    Printer = SettingsReadString(s, "Printer", "");
    if (Printer.size() > PrinterNameMax)
        Printer.resize(PrinterNameMax);
}

// Writes the common section and one section per display under the names that Load builds, such as
// "Print0_D1" for slot 0 and display 1. Enabled and ChangeCount are not written.
void PrintSettings::Save(int slot) const
{
    const std::string name = "Print" + std::to_string(slot);
    SettingsSection s;
    SettingsOpenSection(s, name);
    SettingsWriteInt(s, "DistanceIndicator", DistanceIndicator);
    SettingsWriteInt(s, "DistanceIndicatorUnits", DistanceIndicatorUnits);
    SettingsWriteInt(s, "Flags", Flags);
    SettingsWriteInt(s, "Decimation", Decimation);
    SettingsWriteInt(s, "GridSpacing", GridSpacing);
    SettingsWriteInt(s, "GridWidth", GridWidth);
    SettingsWriteInt(s, "PMin", PMin);
    SettingsWriteInt(s, "PMax", PMax);
    SettingsWriteInt(s, "Port", Port);
    SettingsWriteInt(s, "MarkPercent", MarkPercent);
    SettingsWriteInt(s, "GridSpacingUnits", GridSpacingUnits);
    SettingsWriteString(s, "Printer", Printer);
    SettingsWriteFloat(s, "ManualSpeed", ManualSpeed);
    for (int i = 0; i < Displays; ++i) {
        SettingsSection ds;
        SettingsOpenSection(ds, name + "_D" + std::to_string(i));
        const auto k = static_cast<std::size_t>(i);
        SettingsWriteInt(ds, "StartDepth", StartDepth[k]);
        SettingsWriteInt(ds, "EndDepth", EndDepth[k]);
        SettingsWriteFloat(ds, "Gain", Gain[k]);
        SettingsWriteInt(ds, "Percent", Percent[k]);
    }
}

// ---- The printer ----

std::uint16_t ThermalPrinter::DirectBase(int port)
{
    // Only the parallel ports themselves: any other address would reach
    // whatever hardware answers there.
    switch (port) {
    // A port may be given as its number or as its address; both lead to the same base.
    case 2:
    case 0x278:
        return 0x278;
    case 3:
    case 0x3BC:
        return 0x3BC;
    case 0x378:
        return 0x378;
    default:
        // Other small numbers fall back to the first port. An unknown address above 256 gives 0,
        // which the callers take as a port they must not touch.
        return port <= 256 ? 0x378 : 0;
    }
}

ThermalPrinter::ThermalPrinter(int slot, PrinterSources sources) : slot_(slot), sources_(std::move(sources)) {}

// The thread uses this object's members, so it has to be joined before they are destroyed.
ThermalPrinter::~ThermalPrinter() { Stop(); }

// Ends the thread, closes the port and empties the queue. The order matters: the port and the read
// index belong to the thread until it has been joined.
void ThermalPrinter::Stop()
{
    {
        // Setting the flag under the lock keeps the thread from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard hold(wakeLock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Run closes the port on its way out, and in that case this call finds nothing left to do.
    ClosePort();
    // Waiting lines go with the thread; a later ping starts a new one.
    readIndex_.store(writeIndex_.load());
    // EnsureThread refuses to start a thread while this flag is set.
    stop_ = false;
}

// Only stores a copy. The composing side picks it up at its next ping, so the settings cannot
// change in the middle of a section.
void ThermalPrinter::OfferSettings(const PrintSettings& settings)
{
    std::lock_guard hold(offerLock_);
    offered_ = settings;
    haveOffer_ = true;
}

void ThermalPrinter::TakeSettings()
{
    std::lock_guard hold(offerLock_);
    // The first offer is taken whatever its count; later ones only when the count differs from
    // that of the settings in use.
    if (haveOffer_ && (!haveSettings_ || offered_.ChangeCount != settings_.ChangeCount)) {
        // A new model, port or window: the composition starts afresh.
        if (haveSettings_ && (offered_.Printer != settings_.Printer || offered_.Port != settings_.Port))
            capsLoaded_ = false;
        settings_ = offered_;
        haveSettings_ = true;
        // Whatever a settings file or a page holds, the composition works in
        // ranges where its arithmetic holds.
        PrintSettings& t = settings_;
        for (std::size_t d = 0; d < PrintSettings::Displays; ++d) {
            // NaN would pass through clamp, so it is caught first and becomes 0 dB.
            t.Gain[d] = std::isfinite(t.Gain[d]) ? std::clamp(t.Gain[d], -100.0f, 100.0f) : 0.0f;
            // Bounded percentages keep the sum that Compose builds over the displays within an
            // int.
            t.Percent[d] = std::clamp(t.Percent[d], -1000, 1000);
        }
        t.MarkPercent = std::clamp(t.MarkPercent, 0, 100);
        t.PMin = std::clamp(t.PMin, 0, 255);
        t.PMax = std::clamp(t.PMax, 0, 255);
        if (!std::isfinite(t.ManualSpeed))
            t.ManualSpeed = 0;
    }
}

ThermalPrinter::Status ThermalPrinter::GetStatus() const
{
    Status s;
    s.bannerCounter = bannerCounter_.load();
    s.printed = printed_.load();
    // The unsigned difference stays right when the write index has wrapped past zero and the read
    // index has not: 2 - 0xFFFFFFFE is 4.
    s.waiting = static_cast<int>(writeIndex_.load() - readIndex_.load());
    s.failed = failed_.load();
    std::lock_guard hold(capsLock_);
    s.period = BannerPeriod(caps_.IOMethod);
    return s;
}

// Stop ends the sleep early. The notification from Queue does not, because the condition tests
// only the stop flag; an idle thread finds a new line when its 10 ms are over.
void ThermalPrinter::Sleep(int ms)
{
    std::unique_lock hold(wakeLock_);
    wake_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

// Reads the printer model's capabilities and resizes the ring and the slots to its line length.
// Returns false when the thread does not pause in time; capsLoaded_ then stays false and the next
// ping tries again.
bool ThermalPrinter::LoadCapabilities()
{
    // The printer thread lets go of the line buffers before they change: it
    // says so from the top of its loop, where it holds none of them.
    pauseSeen_ = false;
    // The acknowledgement is cleared before the request is made. The other way round, a quick
    // answer from the thread could be wiped out.
    paused_ = true;
    if (thread_.joinable()) {
        std::unique_lock hold(wakeLock_);
        wake_.notify_all();
        if (!wake_.wait_for(hold, std::chrono::milliseconds(PauseWaitMs), [this] { return pauseSeen_.load(); })) {
            paused_ = false;
            return false;
        }
    }
    std::string problem;
    const PrinterCapabilities caps =
        PrinterCapabilities::Read(settings_.Printer, sources_.capabilityFile, CapabilityLimits(), &problem);
    if (!problem.empty() && sources_.log)
        sources_.log("PRINTER : " + problem);
    // Methods 0 and 5 write to a device; the others need a register base, and without one the
    // lines count as failed.
    if (caps.IOMethod != 0 && caps.IOMethod != 5 && DirectBase(settings_.Port) == 0 && sources_.log)
        sources_.log("PRINTER : Port " + std::to_string(settings_.Port) + " is no parallel port, nothing is sent");
    {
        // The thread copies these two under the same lock, so it sees the model and its port
        // together.
        std::lock_guard hold(capsLock_);
        caps_ = caps;
        port_ = settings_.Port;
    }
    // This can reallocate the buffers the thread reads from, which is why it has to be parked by
    // now.
    for (auto& line : ring_)
        line.assign(static_cast<std::size_t>(caps.PixelsPerLine), 0);
    // Slots still waiting have lines of the old length and are dropped.
    ResetSlots();
    capsLoaded_ = true;
    {
        // The flag changes under the lock on which the parked thread waits, so the notification
        // below cannot be lost.
        std::lock_guard hold(wakeLock_);
        paused_ = false;
    }
    wake_.notify_all();
    return true;
}

// Entry point for one display's view of a ping. Settings come first, then capabilities, then room
// in the ring, and only then the thread and the slot. A ping for which there is no room counts as
// failed and leaves the slots untouched.
void ThermalPrinter::OnPing(const DisplayRecord& record)
{
    TakeSettings();
    if (!haveSettings_ || !settings_.Enabled) {
        // Makes the capabilities be read again when printing is switched on. Clearing printing_
        // tells the thread to drop the waiting lines and close the port.
        capsLoaded_ = false;
        printing_ = false;
        return;
    }
    if (!capsLoaded_ && !LoadCapabilities()) {
        ++failed_;
        return;
    }
    printing_ = true;
    // Playback waits for the printer; live data never does.
    for (int i = 0; i < PlaybackWaits && static_cast<int>(writeIndex_.load() - readIndex_.load()) >= FullAt; ++i) {
        // Without a playback source nothing is playing and the wait ends at once; without a
        // program source the program counts as running.
        const bool playing = sources_.playbackRunning && sources_.playbackRunning();
        const bool running = !sources_.programRunning || sources_.programRunning();
        if (!playing || !running || capture_)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(PlaybackWaitMs));
    }
    if (static_cast<int>(writeIndex_.load() - readIndex_.load()) >= FullAt) {
        ++failed_;
        return;
    }
    EnsureThread();
    const int d = record.displayChannel;
    if (d < 0 || d >= PrintSettings::Displays || settings_.Percent[static_cast<std::size_t>(d)] <= 0)
        return;
    std::uint32_t n = record.header.PingNumber;
    // With a decimation of 4, pings 8 and 12 are kept and become 2 and 3. Dividing makes the kept
    // numbers consecutive, so FindSlot sees no gaps between them.
    if (settings_.Decimation > 1) {
        if (n % static_cast<std::uint32_t>(settings_.Decimation) != 0)
            return;
        n /= static_cast<std::uint32_t>(settings_.Decimation);
    }
    PingSlot* slot = FindSlot(n);
    // No slot means that the number sequence broke. This ping is lost and the next one starts a
    // new sequence.
    if (!slot)
        return;
    Compose(*slot, record, d);
}

// Drops the slots not yet flushed without printing them. With both counters equal nothing is
// pending, so FindSlot accepts any number as the next one.
void ThermalPrinter::ResetSlots()
{
    for (PingSlot& s : slots_)
        s.flushed = true;
    flushedCount_ = taken_;
}

// Returns the slot of a ping number. The pending slots hold consecutive numbers that end at
// newest_, and the code finds a slot by counting back from there. Several displays deliver the
// same ping, possibly late, so a number may come up repeatedly. Null means that the number did not
// fit and the slots were reset.
ThermalPrinter::PingSlot* ThermalPrinter::FindSlot(std::uint32_t n)
{
    // Takes the next place in the ring and clears what its last ping left behind, with the line
    // blank at the current width.
    auto take = [this](std::uint32_t number) {
        PingSlot& s = slots_[taken_ % PingSlots];
        s.number = number;
        s.composed = 0;
        s.flushed = false;
        s.mark = 0;
        s.annotation.clear();
        s.line.assign(static_cast<std::size_t>(caps_.PixelsPerLine), 0);
        ++taken_;
        newest_ = number;
        return &s;
    };
    const std::uint32_t pending = taken_ - flushedCount_;
    if (pending == 0)
        return take(n);
    // Usually another display of the ping that came last.
    if (n == newest_)
        return &slots_[(taken_ - 1) % PingSlots];
    if (n > newest_) {
        // The slots for every number up to n must fit in the ring.
        const std::uint64_t gap = n - newest_;
        // The gap is 64 bits wide, so a huge jump in the numbers cannot wrap around and seem to
        // fit.
        if (pending + gap > PingSlots - 1) {
            ResetSlots();
            return nullptr;
        }
        PingSlot* s = nullptr;
        // Skipped numbers get slots too: after 10, ping 13 takes slots for 11, 12 and 13. If 11
        // and 12 never arrive, they go out as lines without data and the paper keeps its scale.
        for (std::uint32_t k = newest_ + 1; k <= n; ++k)
            s = take(k);
        return s;
    }
    const std::uint32_t back = newest_ - n;
    // With 11 to 13 pending, ping 11 lies 2 back and its slot is the third from the end.
    if (back < pending)
        return &slots_[(taken_ - 1 - back) % PingSlots];
    // The number is older than the pending slots, as after a restart of the numbering.
    ResetSlots();
    return nullptr;
}

// Tells whether a distance mark falls on this ping. The call also advances the travelled distance
// or the remembered coordinate, so it is made once per section and not as a mere query.
bool ThermalPrinter::DistanceMarkDue(const DisplayRecord& record)
{
    const PrintSettings& s = settings_;
    if (s.DistanceIndicator <= 0)
        return false;
    const nerivade::SonarDataHeader& h = record.header;
    if (s.DistanceIndicatorUnits == 1) {
        const float knots = (s.Flags & PrintSettings::UseManualSpeed) ? s.ManualSpeed : h.NMEASpeed * 0.1f;
        const std::uint32_t ms = h.MillisecondsToday;
        // The first ping has no predecessor and adds no distance.
        const std::int64_t step = haveLastMs_ ? static_cast<std::int64_t>(ms) - lastMs_ : 0;
        lastMs_ = ms;
        haveLastMs_ = true;
        // Written this way round so that a NaN speed is refused too.
        if (!(knots > 0))
            return false;
        const double mps = knots * 0.5144;
        // A time step of zero, backwards as at midnight, or of 3 s and more adds nothing. Metres
        // per second times milliseconds makes run_ millimetres: at 4 knots a 250 ms step adds
        // about 514, so a 25 m mark comes after 49 such pings.
        if (step >= 1 && step <= 2999 && mps >= 0.01 && mps <= 50)
            run_ += mps * static_cast<double>(step);
        if (run_ * 0.001 >= s.DistanceIndicator) {
            // Starts again from zero, so the distance beyond the mark is not carried over.
            run_ = 0;
            speed_ = knots;
            return true;
        }
        return false;
    }
    if (s.DistanceIndicatorUnits == 2 || s.DistanceIndicatorUnits == 3) {
        const std::int64_t c = s.DistanceIndicatorUnits == 2 ? h.GroupCoordY : h.GroupCoordX;
        const std::int64_t step = static_cast<std::int64_t>(s.DistanceIndicator) * 100;
        // Divides the coordinate into cells and marks a change of cell in either direction. With
        // an indicator of 25 the step is 2500: going from 12400 to 12600 changes the cell from 4
        // to 5.
        const std::int64_t cell = c / step;
        // The first coordinate only sets the starting cell.
        const bool due = haveCoordinate_ && cell != lastCoordinate_;
        lastCoordinate_ = cell;
        haveCoordinate_ = true;
        if (due)
            speed_ = h.NMEASpeed * 0.1f;
        return due;
    }
    return false;
}

// Wipes the bitmap to white and draws the text in black. The reported width is limited to the
// bitmap, since a longer text has no pixels beyond it.
void ThermalPrinter::DrawText(draw::Bitmap& bitmap, const std::string& text, int& widthOut)
{
    bitmap.Fill(draw::RGB(255, 255, 255));
    draw::DrawingContext dc(bitmap);
    dc.SetBkMode(draw::TRANSPARENT);
    dc.SetTextColor(draw::RGB(0, 0, 0));
    dc.TextOut(0, 0, text);
    widthOut = std::min(dc.GetTextExtent(text).cx, TextWidth);
}

// Puts one row of a text bitmap into the current paper line and counts it off, so a text appears
// over the TextHeight lines that follow its mark. When rowsLeft reaches 0 the section is left
// alone.
void ThermalPrinter::PrintTextRow(const draw::Bitmap& bitmap, int& rowsLeft, int textWidth, std::uint8_t* section,
                                  int width)
{
    if (rowsLeft <= 0)
        return;
    // Rows run from the bottom of the bitmap to its top, or from top to bottom with the flag set.
    // Either way the row stays between 0 and TextHeight - 1.
    const int row = (settings_.Flags & PrintSettings::TextsUpsideDown) ? TextHeight - rowsLeft : rowsLeft - 1;
    // The text also ends at the share of the width given to marks: at 50 percent of 1000 pixels,
    // before pixel 500.
    const int limit = std::min(10 + textWidth, settings_.MarkPercent * width / 100);
    for (int x = 10; x < limit && x < width; ++x)
        section[x] = IsBlack(bitmap, x - 10, row) ? 255 : 0;
    --rowsLeft;
}

// Places one display's section in the line, records what the annotation block needs, and flushes
// once the ping is complete.
void ThermalPrinter::Compose(PingSlot& slot, const DisplayRecord& record, int d)
{
    const PrintSettings& s = settings_;
    const auto dk = static_cast<std::size_t>(d);
    const int stripBytes = caps_.IOMethod == 6 ? StripBytes / 2 : StripBytes;
    // The annotation strip sits at the end of the line, and the displays share what is left.
    const int paper = caps_.PixelsPerLine - stripBytes;
    int before = 0;
    // The percentages of the displays to the left give the starting point. With 2000 pixels and 60
    // and 40 percent, the second display starts at 1200 and is 800 wide.
    for (int k = 0; k < d; ++k)
        before += s.Percent[static_cast<std::size_t>(k)];
    const bool room = before >= 0 && before < 100 && paper > 0;
    const int start = room ? static_cast<int>(static_cast<std::int64_t>(paper) * before / 100) : 0;
    // The minimum cuts a display that would run into the strip when the percentages add up to more
    // than 100.
    const int width =
        room ? std::min(static_cast<int>(static_cast<std::int64_t>(paper) * s.Percent[dk] / 100), paper - start) : 0;
    // A display without room on the paper prints nothing, and its line still
    // goes out with the others.
    if (width > 0)
        DrawSection(slot, record, d, start, width);
    slot.composed |= 1u << d;
    slot.startFreq = static_cast<int>(record.header.StartFrequency10Hz());
    slot.endFreq = static_cast<int>(record.header.EndFrequency10Hz());
    slot.sweep = record.header.SweepLengthMS;
    slot.reflection = record.reflectionCoefDb;
    // Taken after DrawSection, which updates the last mark from this ping.
    slot.mark = lastMark_;
    slot.annotation = lastAnnotation_;
    if (sources_.statusTexts)
        slot.texts = sources_.statusTexts(record);
    // One bit for each display with a share of the paper: with the first two active, wanted is 3,
    // and the ping is complete when both bits are set.
    unsigned wanted = 0;
    for (int k = 0; k < PrintSettings::Displays; ++k)
        if (s.Percent[static_cast<std::size_t>(k)] > 0)
            wanted |= 1u << k;
    if ((slot.composed & wanted) == wanted)
        Flush(slot.number);
}

// Draws the section in layers, and later ones overwrite earlier ones: sonar data, distance marks,
// event marks, grid ticks, bottom, reflection scale and finally the edges. Changing the order
// changes which of them stays visible. The value 255 stands for a black pixel.
void ThermalPrinter::DrawSection(PingSlot& slot, const DisplayRecord& record, int d, int start, int width)
{
    const PrintSettings& s = settings_;
    const auto dk = static_cast<std::size_t>(d);
    std::uint8_t* section = slot.line.data() + start;
    // The scale takes 150 pixels from the data, so narrow sections go without it.
    const bool scale = (s.Flags & PrintSettings::ReflectionScale) && width > 300;
    const int dataStart = scale ? 150 : 0;
    const bool paired = record.pairFlag != 0;
    const int dataWidth = paired ? (width - dataStart) / 2 : width - dataStart;

    // The depth window in samples of this ping.
    const DisplayProcessingParameters p = sources_.display ? sources_.display(d) : DisplayProcessingParameters{};
    const int speedOfSound = sources_.waterSoundSpeed ? sources_.waterSoundSpeed() : 1500;
    double offset = record.firstSample;
    // Turns the depth into samples of two-way travel. A DepthmM of 7500 is 7.5 m; at 1500 m/s that
    // takes 0.01 s, or 200 samples at a rate of 20000.
    if (p.MaxDepth >= 1 && speedOfSound > 0)
        offset += record.header.DepthmM * 0.001 / (speedOfSound * 0.5) * p.SampleRate;
    // An offset that is not finite or is far too large would overflow in llround below.
    if (!std::isfinite(offset) || std::abs(offset) > 1e9)
        offset = record.firstSample;
    const std::span<const std::uint8_t> data(record.gained);
    const auto count = static_cast<std::int64_t>(data.size());
    // The limits give 0 <= a <= b <= count. A window wholly outside the data has span 0 and draws
    // no samples.
    const std::int64_t a = std::clamp<std::int64_t>(std::llround(p.UserUnitsToSample(s.StartDepth[dk]) - offset), 0, count);
    const std::int64_t b = std::clamp<std::int64_t>(std::llround(p.UserUnitsToSample(s.EndDepth[dk]) - offset), a, count);
    slot.window[dk] = {s.StartDepth[dk], s.EndDepth[dk]};
    // Converts decibels to a factor cut to three decimals: 6 dB gives 1.995.
    const double g = std::trunc(std::pow(10.0, s.Gain[dk] * 0.05) * 1000.0) / 1000.0;
    const std::int64_t span = b - a;
    for (int k = 0; k < dataWidth && span > 0; ++k) {
        const std::int64_t i0 = a + span * k / dataWidth;
        // Each pixel covers at least one sample, so the average never divides by zero, and samples
        // repeat when there are more pixels than samples. With a span of 1000 on 400 pixels, pixel
        // 1 covers samples 2 to 4.
        const std::int64_t i1 = std::max(i0 + 1, a + span * (k + 1) / dataWidth);
        double v = data[static_cast<std::size_t>(i0)];
        // 1 prints the mean of the covered samples and 2 the largest; otherwise the first one
        // stands for them.
        if (p.ZoomAverage == 1 || p.ZoomAverage == 2) {
            double sum = 0, max = 0;
            for (std::int64_t i = i0; i < i1; ++i) {
                sum += data[static_cast<std::size_t>(i)];
                max = std::max<double>(max, data[static_cast<std::size_t>(i)]);
            }
            v = p.ZoomAverage == 1 ? sum / static_cast<double>(i1 - i0) : max;
        }
        section[dataStart + k] = PrinterPixel(v, g, s.PMin, s.PMax);
    }
    // Writes a short pattern and clips it to this section, so a mark near the edge cannot reach
    // into the neighbouring display or the strip.
    auto put = [&](int x, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t v : bytes) {
            if (x >= 0 && x < width)
                section[x] = v;
            ++x;
        }
    };
    // Distance marks and the speed text.
    if (DistanceMarkDue(record)) {
        // Dashes of 32 pixels, black first, across the whole section.
        for (int x = 0; x < width; ++x)
            section[x] = (x / 32) % 2 == 0 ? 255 : 0;
        if (s.Flags & PrintSettings::SpeedText) {
            if (!speedText_) {
                speedText_ = std::make_unique<draw::Bitmap>(TextWidth, TextHeight, draw::BitmapFormat::Mono1);
                speedText_->Fill(draw::RGB(255, 255, 255));
            }
            const std::string position = sources_.statusTexts ? sources_.statusTexts(record)[1] : std::string();
            const char* unit = s.DistanceIndicatorUnits == 1 ? "M" : "";
            const std::string text = position.empty()
                                         ? Printf("Speed=%4.1fkt Delta=%d%s", speed_, s.DistanceIndicator, unit)
                                         : Printf("%s Speed=%4.1fkt Delta=%d%s", position.c_str(), speed_,
                                                  s.DistanceIndicator, unit);
            DrawText(*speedText_, text, speedWidth_);
            // The text starts on the next line without a distance mark; a new mark before it has
            // finished replaces it.
            speedRows_ = TextHeight;
        }
    } else if (speedText_) {
        PrintTextRow(*speedText_, speedRows_, speedWidth_, section, width);
    }
    // Event marks and their text.
    const int mark = static_cast<int>(record.header.MarkNumber20());
    // A mark is drawn once: the same number on later pings is no new mark, even if pings without
    // one came between.
    if (mark != 0 && mark != lastMark_ && (s.Flags & PrintSettings::MarkLine)) {
        // Counts whole groups of 40 pixels within the mark's share: 50 percent of 1000 pixels
        // gives 12 groups, or 480 pixels.
        const int groups = s.MarkPercent * width / 4000;
        for (int x = 0; x < groups * 40 && x < width; ++x)
            section[x] = x % 40 < 20 ? 0 : 255;
        if (s.Flags & PrintSettings::MarkText) {
            if (!markText_) {
                markText_ = std::make_unique<draw::Bitmap>(TextWidth, TextHeight, draw::BitmapFormat::Mono1);
                markText_->Fill(draw::RGB(255, 255, 255));
            }
            const std::string annotation = AnnotationOf(record.header);
            DrawText(*markText_, annotation.empty() ? Printf("%d", mark) : Printf("%d %s", mark, annotation.c_str()),
                     markWidth_);
            markRows_ = TextHeight;
        }
    } else if (markText_) {
        PrintTextRow(*markText_, markRows_, markWidth_, section, width);
    }
    // Updated after the comparison above; done earlier, no mark would look new.
    if (mark != 0) {
        lastMark_ = mark;
        lastAnnotation_ = AnnotationOf(record.header);
    }
    // Grid ticks on the first lines after each annotation block.
    if (s.GridWidth > 0 && bannerCounter_.load() < s.GridWidth && span > 0) {
        double spacing = 0;
        // The spacing is worked out in samples. Unit 1 is a distance with two-way travel: 15 m at
        // 1500 m/s and 20000 samples per second is 400 samples. Unit 2 is milliseconds and unit 3
        // samples.
        if (s.GridSpacingUnits == 1 && speedOfSound > 0)
            spacing = s.GridSpacing * 2.0 / speedOfSound * p.SampleRate;
        else if (s.GridSpacingUnits == 2)
            spacing = s.GridSpacing * p.SampleRate * 0.001;
        else if (s.GridSpacingUnits == 3)
            spacing = s.GridSpacing;
        const double pixels = spacing * dataWidth / static_cast<double>(span);
        // A tick is 4 pixels wide; a spacing of 10 pixels or less draws none. The test also keeps
        // the step of the loop above zero.
        if (pixels > 10)
            for (double x = pixels; x < dataWidth; x += pixels)
                put(dataStart + static_cast<int>(x), {255, 255, 0, 0});
    }
    // The bottom.
    if ((s.Flags & PrintSettings::BottomMarker) && sources_.altitudeSource && sources_.altitudeSource() != 0 &&
        span > 0) {
        // The bottom is marked only when it lies inside the printed window.
        const std::int64_t at = record.bottomSample - a;
        if (at >= 0 && at < span)
            put(dataStart + static_cast<int>(at * dataWidth / span), {255, 0, 255, 0});
    }
    if (scale) {
        // 3.75 pixels per decibel spread 0 to -40 dB over the 150 pixels: -20 dB lands at 75.
        // Values outside stay at the ends, and the lines every 15 pixels are 4 dB apart.
        const int k = std::clamp(static_cast<int>(std::trunc(record.reflectionCoefDb * -3.75)), 0, 149);
        for (int x = 0; x < 150; ++x)
            section[x] = x % 15 == 0 || x == k || x == k + 1 ? 255 : 0;
    }
    if (width > 8) {
        if (paired)
            put(0, {0, 255});
        else
            put(0, {255, 255, 0, 0});
        put(width - 3, {0, 255, 255});
    }
}

// Queues the pending slots in number order up to and including upTo. Earlier pings go out too,
// even if a display is still missing from them, because the paper cannot go back.
void ThermalPrinter::Flush(std::uint32_t upTo)
{
    // A negative decimation stretches the paper: -3 prints each ping three times.
    const int copies = settings_.Decimation >= PrintSettings::MinDecimation && settings_.Decimation <= -2 ? -settings_.Decimation : 1;
    const int stripBytes = caps_.IOMethod == 6 ? StripBytes / 2 : StripBytes;
    while (flushedCount_ != taken_) {
        PingSlot& slot = slots_[flushedCount_ % PingSlots];
        if (slot.number > upTo)
            break;
        for (int c = 0; c < copies; ++c) {
            // With the ring this full the copy is counted as failed, but the slot still counts as
            // flushed, so the sequence goes on.
            if (static_cast<int>(writeIndex_.load() - readIndex_.load()) >= FailAt) {
                ++failed_;
                continue;
            }
            if (static_cast<int>(slot.line.size()) >= stripBytes) {
                // The previous block has been printed in full, so a new one is drawn from this
                // ping before its first column is needed.
                if (bannerCounter_.load() >= BannerPeriod(caps_.IOMethod)) {
                    DrawBlock(slot);
                    bannerCounter_ = 0;
                }
                // Each copy gets its own strip column, since the block advances with the paper
                // lines and not with the pings.
                WriteStrip(slot.line.data() + slot.line.size() - static_cast<std::size_t>(stripBytes));
            }
            // Mirroring works on a copy; reversing the slot's line would turn it back for the next
            // copy.
            std::vector<std::uint8_t> line = slot.line;
            if (settings_.Flags & PrintSettings::MirrorLine)
                std::reverse(line.begin(), line.end());
            Queue(line);
        }
        slot.flushed = true;
        slot.composed = 0;
        ++flushedCount_;
    }
}

// Draws the annotation block as an ordinary upright picture. WriteStrip later cuts it into
// columns, one paper line after another, so it has to stay unchanged until the period is over.
void ThermalPrinter::DrawBlock(const PingSlot& slot)
{
    if (!banner_)
        banner_ = std::make_unique<draw::Bitmap>(BannerWidth, BannerHeight, draw::BitmapFormat::Mono1);
    draw::DrawingContext dc(*banner_);
    // The block and the column after it (the last line of a block reads it).
    dc.FillSolidRect({0, 0, BlockWidth + 1, BlockHeight}, draw::RGB(255, 255, 255));
    dc.FrameRect({0, 0, BlockWidth, BlockHeight}, draw::Brush::Solid(draw::RGB(0, 0, 0)));
    dc.SetBkMode(draw::TRANSPARENT);
    dc.SetTextColor(draw::RGB(0, 0, 0));
    const int x = 8;
    // Frequencies count in 10 Hz: 400 and 2400 print as 4.0 and 24.0 kHz.
    dc.TextOut(x, 2, slot.startFreq == 0 && slot.endFreq == 0
                         ? std::string("Pulse: Unknown")
                         : Printf("Pulse: %4.1f-%4.1f kHz %d MS", slot.startFreq * 0.01, slot.endFreq * 0.01, slot.sweep));
    dc.TextOut(x, 18, Printf("Ping:%6d", static_cast<int>(slot.number)) + "   Quorvane");
    dc.TextOut(x, 34, slot.texts[0]);
    dc.TextOut(x, 50, slot.texts[1]);
    std::string depth = Printf("%s Depth:", slot.texts[2].c_str());
    for (int d = 0; d < PrintSettings::Displays; ++d) {
        const int percent = settings_.Percent[static_cast<std::size_t>(d)];
        // Lists the depth windows of the displays with a usual share of the paper.
        if (percent >= 1 && percent <= 100)
            depth += Printf(" %2.0f-%2.0f", static_cast<double>(slot.window[static_cast<std::size_t>(d)].first),
                            static_cast<double>(slot.window[static_cast<std::size_t>(d)].second));
    }
    dc.TextOut(x, 66, depth);
    std::string file = sources_.fileName ? sources_.fileName() : std::string("NO FILE");
    const std::size_t cut = file.rfind('\\');
    // Keeps what follows the last backslash. A path that ends in one, or has its last one at the
    // very start, stays whole.
    if (cut != std::string::npos && cut != 0 && cut + 1 != file.size())
        file = file.substr(cut + 1);
    dc.TextOut(x, 82, file + Printf("  RC:%5.1f", static_cast<double>(slot.reflection)));
    dc.TextOut(x, 98, Printf("Mark:%d A:%s", slot.mark, slot.annotation.empty() ? "No Annotation" : slot.annotation.c_str()));
}

// Writes the block's next column into the end of the line, so the picture lies across the paper.
// The strip must hold BlockHeight bytes for method 6 and twice that for the others.
void ThermalPrinter::WriteStrip(std::uint8_t* strip)
{
    const bool narrow = caps_.IOMethod == 6;
    // The counter is raised first, so the first line of a block has number 1.
    const int counter = ++bannerCounter_;
    int x = narrow ? counter : counter / 2;
    if (settings_.Flags & PrintSettings::MirrorAnnotation)
        x = BlockWidth - x;
    for (int y = 0; y < BlockHeight; ++y) {
        std::uint8_t v = banner_ && IsBlack(*banner_, x, y) ? 255 : 0;
        // Lays a small pointer over the block's edge: 8 lines wide at rows 6 to 8, 4 lines at rows
        // 4 and 5, and 2 at row 3.
        if (!narrow && counter >= 4 && counter <= 11) {
            if (y >= 6 && y <= 8)
                v = 255;
            else if (y == 4 || y == 5)
                v = counter >= 6 && counter <= 9 ? 255 : 0;
            else if (y == 3)
                v = counter == 7 || counter == 8 ? 255 : 0;
        } else if (narrow && counter >= 2 && counter <= 6) {
            // The same pointer at half size, 5, 3 and 1 lines wide.
            if (y == 4)
                v = 255;
            else if (y == 3)
                v = counter >= 3 && counter <= 5 ? 255 : 0;
            else if (y == 2)
                v = counter == 4 ? 255 : 0;
        }
        if (narrow) {
            strip[y] = v;
        } else {
            strip[2 * y] = v;
            strip[2 * y + 1] = v;
        }
    }
}

void ThermalPrinter::Queue(const std::vector<std::uint8_t>& line)
{
    // A capture takes the lines in place of the printer; the ring and the thread are not used.
    if (capture_) {
        capture_->push_back(line);
        return;
    }
    const std::uint32_t w = writeIndex_.load();
    std::vector<std::uint8_t>& buffer = ring_[w % RingLines];
    buffer.assign(line.begin(), line.end());
    // The index moves only after the buffer is filled, since the thread reads whatever lies below
    // it.
    writeIndex_.store(w + 1);
    wake_.notify_all();
}

// Starts the thread at the first ping that needs it and does nothing while one exists. After Stop
// the next ping starts a new one.
void ThermalPrinter::EnsureThread()
{
    if (thread_.joinable() || capture_ || stop_)
        return;
    thread_ = std::thread([this] { Run(); });
}

// The printer thread's loop. Each round looks at pause, then at printing on or off, then at the
// port and the queue, and sends at most one line. A change made by the other side is therefore
// seen between two lines.
void ThermalPrinter::Run()
{
    std::uint32_t lastOpenTry = 0;
    bool triedOpen = false;
    while (!stop_) {
        const bool on = printing_.load();
        if (paused_) {
            {
                std::lock_guard hold(wakeLock_);
                // No ring buffer is in use at this point, which is what LoadCapabilities waits to
                // hear.
                pauseSeen_ = true;
            }
            wake_.notify_all();
            std::unique_lock hold(wakeLock_);
            wake_.wait_for(hold, std::chrono::milliseconds(500), [this] { return stop_.load() || !paused_.load(); });
            continue;
        }
        if (!on) {
            ClosePort();
            triedOpen = false;
            // Lines composed before printing was switched off are dropped rather than printed
            // later.
            readIndex_.store(writeIndex_.load());
            Sleep(50);
            continue;
        }
        // A port that would not open is tried again now and then.
        if (!open_ && (!triedOpen || platform::clock::TickCount() - lastOpenTry >= ReopenEveryMs)) {
            OpenPort();
            triedOpen = true;
            lastOpenTry = platform::clock::TickCount();
        }
        const std::uint32_t r = readIndex_.load();
        if (r == writeIndex_.load()) {
            Sleep(10);
            continue;
        }
        int interval = 0;
        {
            std::lock_guard hold(capsLock_);
            interval = caps_.MinLineIntervalMS;
        }
        // An interval outside 1 to 5000 ms counts as no limit.
        if (interval >= 1 && interval <= 5000) {
            const std::uint32_t since = platform::clock::TickCount() - lastLineMs_;
            if (since < static_cast<std::uint32_t>(interval)) {
                Sleep(interval - static_cast<int>(since));
                // Goes back to the top rather than straight to the write, so that a stop, a pause
                // or a switch-off during the sleep is noticed.
                continue;
            }
        }
        lastLineMs_ = platform::clock::TickCount();
        const bool ok = WriteLine(ring_[r % RingLines]);
        if (ok && stall_ == 0)
            ++printed_;
        else
            ++failed_;
        // The buffer is given back only after the write, since the composing side may fill it
        // again from then on. A failed line is not repeated.
        readIndex_.store(r + 1);
    }
    ClosePort();
}

// Writes bytes to the opened device in one of two modes. Normally the line goes out in one piece;
// after a failure stall_ counts the failed tries, and each new line first probes the printer. A
// complete write returns to the normal mode.
bool ThermalPrinter::WriteDevice(std::span<const std::uint8_t> bytes)
{
    if (!device_)
        return false;
    if (stall_ == 0) {
        const int n = device_->Write(bytes.data(), static_cast<int>(bytes.size()));
        if (n == static_cast<int>(bytes.size()))
            return true;
        // Part of the line went out: what the driver still holds of it is
        // dropped, so the printer is not left with a cut line.
        if (n > 0)
            device_->PurgeOutput();
        // Waits less per write while the printer is stalled.
        device_->SetWriteTimeouts(0, 1000);
        ++stall_;
        return false;
    }
    // A stalled printer gets the first byte alone, then the rest.
    if (bytes.empty())
        return true;
    // A printer that is still stuck then holds up the thread for one byte and not for a whole
    // line.
    if (device_->Write(bytes.data(), 1) != 1) {
        ++stall_;
        return false;
    }
    device_->SetWriteTimeouts(0, 2000);
    const int rest = static_cast<int>(bytes.size()) - 1;
    if (device_->Write(bytes.data() + 1, rest) != rest) {
        device_->SetWriteTimeouts(0, 1000);
        ++stall_;
        return false;
    }
    // Adds this stall's failed tries to the running total before clearing the count.
    stallTotal_ += stall_;
    stall_ = 0;
    return true;
}

// Sends an encoded line through the port registers, with the handshake that the printer's method
// needs. False means that there is no usable port, the method is unknown or the line has the wrong
// length, or that a handshake failed.
bool ThermalPrinter::SendDirect(std::span<const std::uint8_t> bytes, int method)
{
    int port = 0;
    {
        std::lock_guard hold(capsLock_);
        port = port_;
    }
    const std::uint16_t base = DirectBase(port);
    if (!registers_ || base == 0)
        return false;
    // A copy of its own, because method 4 changes the bytes in place.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const int n = static_cast<int>(copy.size());
    ParallelHandshake shortWait(*registers_, base, ShortPolls);
    switch (method) {
    case 1:
        // This method reports success without looking at a result.
        shortWait.Clocked(copy.data(), n);
        return true;
    case 2:
        return shortWait.Busy(copy.data(), n, false);
    case 3:
        // The parts are chained: if the header is refused, the data are not sent after it.
        return shortWait.Busy(ImageHeader, static_cast<int>(sizeof ImageHeader), true) && shortWait.Busy(copy.data(), n, true);
    case 4: {
        if (n != BlockLine)
            return false;
        // Maps 0 to 255 onto 32 to 253, so a data byte never falls below 32.
        for (std::uint8_t& b : copy)
            b = static_cast<std::uint8_t>(std::trunc(b * 0.8695652173913044 + 32));
        const std::uint8_t end = 0;
        return shortWait.Busy(BlockHeader, static_cast<int>(sizeof BlockHeader), false) &&
               shortWait.Busy(copy.data(), n, false) && shortWait.Busy(&end, 1, false);
    }
    case 6: {
        std::vector<std::uint8_t> packed;
        // Two pixels share a byte, the upper four bits of each: 0xFF and 0x40 become 0xF4. An odd
        // last pixel is dropped.
        packed.reserve(copy.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < copy.size(); i += 2)
            packed.push_back(static_cast<std::uint8_t>((copy[i] & 0xF0) | (copy[i + 1] >> 4)));
        ParallelHandshake longWait(*registers_, base, LongPolls);
        std::uint8_t graphic[] = {'G', 'R', 'A', 'P', '5'};
        std::uint8_t cr = '\r';
        return longWait.Command(graphic, 5) && longWait.Command(packed.data(), static_cast<int>(packed.size())) &&
               longWait.Command(&cr, 1);
    }
    case 7:
        return shortWait.Busy(copy.data(), n, true);
    case 8:
        return shortWait.SixBit(copy.data(), n);
    default:
        return false;
    }
}

// Encodes one line for the printer model and picks the way out by its method. The capabilities are
// copied so that the lock is not held during a slow write.
bool ThermalPrinter::WriteLine(std::span<const std::uint8_t> line)
{
    PrinterCapabilities caps;
    {
        std::lock_guard hold(capsLock_);
        caps = caps_;
    }
    const std::vector<std::uint8_t> bytes = nerivade::EncodePrinterLine(line, caps);
    switch (caps.IOMethod) {
    case 0:
        return WriteDevice(bytes);
    case 5: {
        std::vector<std::uint8_t> packed;
        packed.reserve(bytes.size() / 2 + 1);
        // Takes every second byte and repeats its upper four bits in the lower ones: 0x9C becomes
        // 9 * 17, or 0x99.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            packed.push_back(static_cast<std::uint8_t>((bytes[i] / 16) * 17));
        static constexpr std::uint8_t graphic[] = {'G', 'R', 'A', 'P', '5'};
        static constexpr std::uint8_t cr[] = {'\r'};
        // The header, the pixels and the closing byte must each go out in full. This path does not
        // go through WriteDevice and leaves the stall count alone.
        return device_ && device_->Write(graphic, 5) == 5 &&
               device_->Write(packed.data(), static_cast<int>(packed.size())) == static_cast<int>(packed.size()) &&
               device_->Write(cr, 1) == 1;
    }
    default:
        return SendDirect(bytes, caps.IOMethod);
    }
}

// Opens the device for methods 0 and 5 or the port registers for the others, then sends what the
// model needs before its first line. An output that is already open is kept and not set up again.
bool ThermalPrinter::OpenPort()
{
    if (device_ || registers_)
        return true;
    PrinterCapabilities caps;
    int port = 0;
    {
        std::lock_guard hold(capsLock_);
        caps = caps_;
        port = port_;
    }
    open_ = true;
    if (caps.IOMethod == 0 || caps.IOMethod == 5) {
        // The printers written as a file, method 5 included, open their LPT.
        if (port < 1 || port > 7)
            return false;
        device_ = serial::ParallelDevice::Open(serial::ParallelPortDevice(port));
        if (!device_)
            return false;
        device_->SetWriteTimeouts(0, 2000);
        // A newly opened device starts in the normal write mode.
        stall_ = 0;
        if (caps.IOMethod == 5) {
            const std::string_view run = nerivade::PrinterRunCommand();
            device_->Write(run.data(), static_cast<int>(run.size()));
        }
        return true;
    }
    const std::uint16_t base = DirectBase(port);
    // DirectBase refused the port, so no registers are opened.
    if (base == 0)
        return false;
    registers_ = serial::OpenPortRegisters(base);
    if (!registers_)
        return false;
    ParallelHandshake shortWait(*registers_, base, ShortPolls);
    switch (caps.IOMethod) {
    case 3: {
        // A printer that refuses one feed refuses the rest.
        static constexpr std::uint8_t feed[] = {0x1B, 'A'};
        for (int i = 0; i < PaperFeeds && shortWait.Busy(feed, 2, true); ++i) {
        }
        Sleep(10);
        break;
    }
    case 4:
        shortWait.Control(0x08);
        shortWait.WaitStatus(0x10);
        shortWait.Control(0x0C);
        // The setup texts are sent only when the printer shows the awaited status after the
        // control steps.
        if (shortWait.WaitStatus(0x10)) {
            // Like the other pauses here, this one ends early when the thread is to stop.
            Sleep(1400);
            bool first = true;
            for (std::string_view text : nerivade::PrinterSetupCommands()) {
                // Leaves a gap between the setup texts, but not before the first.
                if (!first)
                    Sleep(100);
                first = false;
                const std::vector<std::uint8_t> block = nerivade::PrinterCommandBlock(text, SetupBlockBytes);
                shortWait.Busy(block.data(), static_cast<int>(block.size()), false);
            }
        }
        break;
    case 6: {
        const std::string_view run = nerivade::PrinterRunCommand();
        std::vector<std::uint8_t> text(run.begin(), run.end());
        ParallelHandshake(*registers_, base, LongPolls).Command(text.data(), static_cast<int>(text.size()));
        break;
    }
    case 7: {
        shortWait.Control(0x08);
        Sleep(100);
        shortWait.Control(0x0C);
        Sleep(500);
        std::uint8_t block[StartupBlockBytes];
        nerivade::PrinterPort::BuildSetupBlock(block);
        shortWait.Busy(block, StartupBlockBytes, true);
        // Gives the printer time after the setup block before the first line follows.
        Sleep(1500);
        break;
    }
    default:
        break;
    }
    return true;
}

// Ends the output and releases the device or the registers. A second call finds nothing open and
// returns, so both Run and Stop may call it.
void ThermalPrinter::ClosePort()
{
    if (!open_ && !device_ && !registers_)
        return;
    int method = 0, port = 0;
    {
        std::lock_guard hold(capsLock_);
        method = caps_.IOMethod;
        port = port_;
    }
    // Methods 5 and 6 get a closing carriage return, which has to go out while the device or the
    // registers still exist.
    if (method == 5 && device_) {
        const std::uint8_t cr = '\r';
        device_->Write(&cr, 1);
    } else if (method == 6 && registers_ && DirectBase(port) != 0) {
        std::uint8_t cr = '\r';
        ParallelHandshake(*registers_, DirectBase(port), LongPolls).Command(&cr, 1);
    }
    device_.reset();
    registers_.reset();
    open_ = false;
}

} // namespace subbottom
