/*
 * Takes the display lines one by one, copies their header values into fields the views and pages
 * share, and tells the views of the line's channel to take it up. Channels 0 and 1 belong to the
 * sub-bottom slots and channels 2 to 5 to side-scan slots 0 to 3, as far as the system type shows
 * them. Views claim their slots by registering, so their creation order decides which channel they
 * show. AddDisplayMessage sets currentLine and the tracking fields before any view is told, and
 * the line is gone when it returns. The rest loads, saves and applies the display settings.
 */
#include "display/windows/CSubBottomData.h"

#include <algorithm>
#include <cmath>

#include "core/PingCounts.h"
#include "core/SettingsSection.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SafeInt.h"
#include "display/windows/CSBWaterFallView.h"
#include "display/windows/CSBWaveFormView.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/CWaveFormView.h"
#include "display/windows/DisplayControlPage.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/clock/Clock.h"

namespace nerivade {

namespace {

// The mark number a sonar sends on its first ping after a restart.
constexpr int kRestartMark = 0xFFFFF;

bool In(int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); }

// Negative types are not caught here; DisplayTypeHasLayout and ViewsOf test for them first. The
// list has to match the types for which DisplayLayoutOf returns None.
bool NoLayout(int t) {
    return In(t, {2, 3, 7, 8, 9, 11, 21, 23, 24, 25, 31, 35, 36}) || t > 53;
}

// The order is that of the slots in zoom and lines, where index i of either array belongs to key
// i. LoadSettings and SaveSettings both walk these tables, so a reordered key would send a stored
// value to another display.
constexpr std::array<const char*, 6> kZoomKeys{"zoomLowPort", "zoomLowStarboard", "zoomHighPort",
                                               "zoomHighStarboard", "zoomSB", "zoomSBC1"};
constexpr std::array<const char*, 6> kLinesKeys{"linesLowPort", "linesLowStarboard", "linesHighPort",
                                                "linesHighStarboard", "linesSB", "linesSBC1"};

} // namespace

// From 100 up the code is cut to whole hundreds and held at 800, so 250 becomes 200. Codes 75 to
// 99 become 75, 2 to 74 stay as they are, and 1, 0 or a negative code falls back to 100.
std::int32_t DisplayZoomSnap(std::int32_t code) {
    if (code > 799) return 800;
    if (code >= 100) return code / 100 * 100;
    if (code >= 75) return 75;
    if (code >= 2) return code;
    return 100;
}

std::int32_t DisplayLineRateFromPercent(double percent) {
    if (percent >= 100.0) return percent >= 800.0 ? 800 : static_cast<std::int32_t>(percent / 100.0) * 100;
    for (int n = 2; n <= 75; ++n)
        if (percent >= 99.0 / n) return n;
    return 75;
}

bool DisplayTypeHasLayout(int systemType) { return systemType >= 0 && !NoLayout(systemType); }

CSubBottomData::CSubBottomData(DisplayWindowHost& host) : host_(host) {
    settingsTimeStamp = platform::clock::TickCount();
}

// The loops walk copies, so a view that unregisters while it is being detached cannot change the
// array under the loop. Views that outlive the document are left without a pointer to it.
CSubBottomData::~CSubBottomData() {
    const auto waterfalls = waterfalls_;
    const auto traces = traces_;
    const auto sbWaterfalls = sbWaterfalls_;
    const auto sbTraces = sbTraces_;
    for (auto* v : waterfalls) if (v != nullptr) v->AttachDocument(nullptr);
    for (auto* v : traces) if (v != nullptr) v->AttachDocument(nullptr);
    for (auto* v : sbWaterfalls) if (v != nullptr) v->AttachDocument(nullptr);
    for (auto* v : sbTraces) if (v != nullptr) v->AttachDocument(nullptr);
    if (reflection_ != nullptr) reflection_->AttachDocument(nullptr);
}

int CSubBottomData::SystemType() const { return host_.App().SystemType.load(); }

// Decides which side-scan slots get lines and updates. LowPair means slots 0 and 1 only, even
// though four views may be registered.
CSubBottomData::Views CSubBottomData::ViewsOf() const {
    const int t = SystemType();
    if (t < 0 || NoLayout(t) || In(t, {5, 48, 49, 17, 19})) return Views::None;
    if (In(t, {1, 12, 18, 27, 30, 33})) return Views::LowPair;
    return Views::BothPairs;
}

// The count is also the limit for channel numbers: with 2, channels 0 and 1 go to the sub-bottom
// views, with 1 only channel 0 does.
int CSubBottomData::SubBottomViewsOf() const {
    const int t = SystemType();
    if (In(t, {5, 48, 49})) return 2;
    if (In(t, {6, 29, 17, 19})) return 1;
    return 0;
}

namespace {

// The display number a sub-bottom view in a registry slot is told; 2 (never told) otherwise.
int SubBottomDisplayIndex(int t, int slot) {
    if (In(t, {5, 6, 17, 19}) && slot == 0) return 0;
    if (In(t, {48, 49})) return slot;
    return 2;
}

} // namespace

// The first free slot fixes the channel the view will show, and the display number is worked out
// from the system type at this moment, so the type must be settled before the views are made. The
// view must not be null. With both slots taken it is refused and nothing changes.
bool CSubBottomData::RegisterSubBottomWaterfall(CSBWaterFallView* view) {
    for (int slot = 0; slot < 2; ++slot) {
        if (sbWaterfalls_[static_cast<std::size_t>(slot)] == nullptr) {
            sbWaterfalls_[static_cast<std::size_t>(slot)] = view;
            view->SetDisplayIndex(SubBottomDisplayIndex(SystemType(), slot));
            return true;
        }
    }
    return false;
}

// Traces fill their slots independently of the waterfalls, so a trace and a waterfall share a
// channel only if both kinds are created in the same order.
bool CSubBottomData::RegisterSubBottomTrace(CSBWaveFormView* view) {
    for (int slot = 0; slot < 2; ++slot) {
        if (sbTraces_[static_cast<std::size_t>(slot)] == nullptr) {
            sbTraces_[static_cast<std::size_t>(slot)] = view;
            view->SetDisplayIndex(SubBottomDisplayIndex(SystemType(), slot));
            return true;
        }
    }
    return false;
}

bool CSubBottomData::RegisterWaterfall(CWaterFallView* view) {
    // Creation order fills high port, high starboard, low port, low starboard.
    for (int slot : {2, 3, 0, 1}) {
        if (waterfalls_[static_cast<std::size_t>(slot)] == nullptr) {
            waterfalls_[static_cast<std::size_t>(slot)] = view;
            return true;
        }
    }
    return false;
}

// Must use the same slot order as RegisterWaterfall, or a trace would show a different channel
// from the waterfall below it.
bool CSubBottomData::RegisterTrace(CWaveFormView* view) {
    for (int slot : {2, 3, 0, 1}) {
        if (traces_[static_cast<std::size_t>(slot)] == nullptr) {
            traces_[static_cast<std::size_t>(slot)] = view;
            return true;
        }
    }
    return false;
}

// Compares addresses and never looks into the view, so it can be called while the view is being
// destroyed. The loops run to the end and clear a view from every slot it holds. cursorView is
// cleared as well, since it would otherwise point at a view that is gone.
void CSubBottomData::Unregister(const void* view) {
    for (auto& v : waterfalls_) if (v == view) v = nullptr;
    for (auto& v : traces_) if (v == view) v = nullptr;
    for (auto& v : sbWaterfalls_) if (v == view) v = nullptr;
    for (auto& v : sbTraces_) if (v == view) v = nullptr;
    if (reflection_ == view) reflection_ = nullptr;
    if (cursorView == view) cursorView = nullptr;
}

// Slots count from 1, and a number out of range is ignored. Passing null takes a page out again.
void CSubBottomData::RegisterReadoutPage(int slot, DisplayControlPage* page) {
    if (slot >= 1 && slot <= kReadoutPageSlots) readoutPages_[static_cast<std::size_t>(slot)] = page;
}

// Null stands both for a slot out of range and for a page that is not there, so callers have to
// test the result.
DisplayControlPage* CSubBottomData::ReadoutPage(int slot) const {
    return slot >= 1 && slot <= kReadoutPageSlots ? readoutPages_[static_cast<std::size_t>(slot)] : nullptr;
}

// Each ping's signal meter, frequencies, number of pulses and duration go to
// the page of the system type that shows them (page slots as the display
// window numbers them: 1 .. 13 the transmit pages, 14 and 15 the receive pages).
void CSubBottomData::PassReadouts(const DisplayMessage& line, int key) {
    const SonarDataHeader& h = line.header;
    const int level = h.ADCMax;
    const float start = line.startFrequency, end = line.endFrequency;
    const int pulses = h.NumOfPulses;
    const float duration = h.SweepLengthMS;
    const int t = SystemType();
    // On the pages key - 2 numbers the four side-scan meters and key / 2 - 1 the bands: channel 2
    // is meter 0 of band 0, channel 5 is meter 3. Values that belong to a band are taken from the
    // even channel only, so each pair writes them once.
    const bool side = key >= 2 && key <= 5, even = key % 2 == 0, lowPair = key == 2 || key == 3;
    auto receive = [&](DisplayControlPage* p) {
        if (p == nullptr || !side) return;
        p->SetSignalLevel(level, key - 2);
        if (even) {
            p->SetFrequencies(start, end, key / 2 - 1);
            p->SetPulseCount(pulses, key / 2 - 1);
        }
    };
    // Pages that show only levels: pairs lets all four side-scan channels through, otherwise only
    // channels 2 and 3 pass.
    auto meters = [&](DisplayControlPage* p, bool pairs) {
        if (p != nullptr && (pairs ? side : lowPair)) p->SetSignalLevel(level, key - 2);
    };
    auto subBottom = [&](DisplayControlPage* p) {
        if (p != nullptr && key == 0) p->SetSignalLevel(level, 0);
    };
    if (In(t, {0, 4, 14, 15, 13})) receive(ReadoutPage(14));
    // Type 13 feeds two pages, the receive page above and a transmit page, which is slot 6 if
    // registered and slot 7 if not.
    if (t == 13) meters(ReadoutPage(6) != nullptr ? ReadoutPage(6) : ReadoutPage(7), true);
    if (In(t, {1, 10})) {
        if (DisplayControlPage* p = ReadoutPage(2); p != nullptr && lowPair) {
            p->SetSignalLevel(level, key - 2);
            p->SetPulseCount(pulses, 0);
        }
    }
    if (t == 5) subBottom(ReadoutPage(3));
    if (In(t, {12, 16})) meters(ReadoutPage(4), false);
    if (In(t, {17, 19})) subBottom(ReadoutPage(10));
    if (t == 18) meters(ReadoutPage(5), false);
    if (In(t, {20, 28, 32}) || (t >= 37 && t <= 40)) {
        if (DisplayControlPage* p = ReadoutPage(6); p != nullptr && side) {
            p->SetSignalLevel(level, key - 2);
            if (even) p->SetFrequencies(start, end, key / 2 - 1);
        }
    }
    if (In(t, {22, 26, 34, 47})) receive(ReadoutPage(8));
    if (In(t, {27, 33})) {
        if (DisplayControlPage* p = ReadoutPage(9); p != nullptr && lowPair) {
            p->SetSignalLevel(level, key - 2);
            if (key == 2) {
                p->SetFrequencies(start, end, 0);
                p->SetPulseCount(pulses, 0);
                p->SetPulseDuration(duration, 0);
            }
        }
    }
    // The one page shows side-scan and sub-bottom together. Channel 0 goes to meter 4 and band 2,
    // just past the meters 0 to 3 and bands 0 and 1 that receive fills.
    if (t == 29) {
        DisplayControlPage* p = ReadoutPage(15);
        if (p != nullptr && key == 0) {
            p->SetSignalLevel(level, 4);
            p->SetFrequencies(start, end, 2);
            p->SetPulseCount(pulses, 2);
        }
        receive(p);
    }
    if (t == 30) meters(ReadoutPage(11), false);
    // This page gets the pulse duration where the receive pages get the pulse count.
    if ((t >= 41 && t <= 46) || (t >= 50 && t <= 53)) {
        if (DisplayControlPage* p = ReadoutPage(12); p != nullptr && side) {
            p->SetSignalLevel(level, key - 2);
            if (even) {
                p->SetFrequencies(start, end, key / 2 - 1);
                p->SetPulseDuration(duration, key / 2 - 1);
            }
        }
    }
    if (In(t, {48, 49}) && (key == 0 || key == 1)) {
        if (DisplayControlPage* p = ReadoutPage(13)) p->SetSignalLevel(level, key);
    }
}

// The sonar restarted (the restart mark): the meters, frequencies and pulse
// counts of the page that shows them start again from 0.
void CSubBottomData::ClearReadouts() {
    // The counts given to clear must cover what PassReadouts fills for the type: four meters and
    // two bands for side-scan, five and three for type 29 with its sub-bottom channel. Types not
    // listed keep their last readings.
    const int t = SystemType();
    auto clear = [](DisplayControlPage* p, int meters, int bands, bool pulses) {
        if (p == nullptr) return;
        for (int i = 0; i < meters; ++i) p->SetSignalLevel(0, i);
        for (int i = 0; i < bands; ++i) {
            p->SetFrequencies(0, 0, i);
            if (pulses) p->SetPulseCount(0, i);
        }
    };
    if (In(t, {0, 4, 13, 14, 15})) clear(ReadoutPage(14), 4, 2, true);
    else if (In(t, {20, 28, 32}) || (t >= 37 && t <= 40)) clear(ReadoutPage(6), 4, 2, false);
    else if (In(t, {22, 26, 34, 47})) clear(ReadoutPage(8), 4, 2, true);
    else if (t == 29) clear(ReadoutPage(15), 5, 3, true);
}

void CSubBottomData::TouchSettings() { settingsTimeStamp = platform::clock::TickCount(); }

// Traces are drawn before waterfalls. Sub-bottom views have no part in this.
void CSubBottomData::DrawPending() {
    for (CWaveFormView* v : traces_)
        if (v != nullptr) v->DrawPending();
    for (CWaterFallView* v : waterfalls_)
        if (v != nullptr) v->DrawPending();
}

// Takes ownership of the line and frees it before returning, so a view must copy what it wants to
// keep. Null ends a batch: the held-back drawing is done, all views get the settings hint and the
// result is 0. Any line gives 1, even an empty one that is dropped.
int CSubBottomData::AddDisplayMessage(DisplayMessage* line) {
    if (line == nullptr) {
        batch_ = false;
        DrawPending();
        UpdateAllViews();
        return 0;
    }
    std::unique_ptr<DisplayMessage> owned(line);
    // Leaves before any shared field is touched, so an empty line does not disturb the readings of
    // the one before it.
    if (line->SampleCount() < 1) return 1;
    currentLine = line;
    const int key = line->header.ChannelNumber;
    const int t = SystemType();
    // Picks the parameter record for the channel: 0 and 1 have their own, 2 and 3 share record 2,
    // and 4 and 5 use record 3 unless the type is listed as having a single side-scan record.
    // Other channels also fall to 2.
    int record = 2;
    if (key == 0) record = 0;
    else if (key == 1) record = 1;
    else if (key == 4 || key == 5) record = In(t, {1, 10, 12, 16, 18, 27, 30, 33}) ? 2 : 3;
    const DisplayProcessingParameters& p = host_.Store().GetChannelParameters(record);
    trackEnable = p.TrackEnable != 0 ? 1 : 0;
    trackThreshold = static_cast<std::int32_t>(p.TrackThreshold);
    // The window comes from the line itself while the threshold comes from the stored parameters.
    trackWindowStart = line->trackWindowStart;
    trackWindowEnd = line->trackWindowEnd;
    // Clearing comes before PassReadouts so that this line's own values replace the zeros; the
    // other way round they would be wiped at once.
    if (line->mark == kRestartMark && key % 2 == 0) ClearReadouts();
    if (key >= 0 && key < 64) signalLevels[static_cast<std::size_t>(key)] = line->header.ADCMax;
    PassReadouts(*line, key);
    // Runs before the views are told, because it can replace the altitude in the line's header. It
    // also depends on trackEnable set above for this channel. Lines of type 6 leave the annotation
    // fields as they were.
    if (!NoLayout(t) && t != 6) Annotate(*line, key);

    // A line handed to a waterfall view counts as shown (once).
    bool intoWaterfall = false;
    const int subBottom = SubBottomViewsOf();
    if (key >= 0 && key < subBottom) {
        const auto k = static_cast<std::size_t>(key);
        // Traces live on the raw bytes and waterfalls on the display bytes. A line may carry just
        // one of them, and then only that view is told.
        if (!line->rawDisplayBytes.empty() && sbTraces_[k] != nullptr) sbTraces_[k]->DocumentUpdate(kHintNewLine);
        if (!line->displayBytes.empty() && sbWaterfalls_[k] != nullptr) {
            sbWaterfalls_[k]->DocumentUpdate(kHintNewLine);
            intoWaterfall = true;
        }
    }
    const Views views = ViewsOf();
    // Channel 2 becomes slot 0 and channel 5 slot 3. Channels 0 and 1 come out negative and fail
    // the range test that follows.
    int slot = key - 2;
    const bool shown = (views == Views::BothPairs && slot >= 0 && slot < 4) ||
                       (views == Views::LowPair && (slot == 0 || slot == 1));
    if (shown) {
        if (!line->rawDisplayBytes.empty() && traces_[static_cast<std::size_t>(slot)] != nullptr)
            traces_[static_cast<std::size_t>(slot)]->DocumentUpdate(kHintNewLine);
        if (!line->displayBytes.empty() && waterfalls_[static_cast<std::size_t>(slot)] != nullptr) {
            waterfalls_[static_cast<std::size_t>(slot)]->DocumentUpdate(kHintNewLine);
            intoWaterfall = true;
        }
        // During a batch the drawing waits for the closing null line, so many lines cost one
        // redraw.
        if (!batch_) DrawPending();
    }
    if (intoWaterfall) CountPing(PingStage::Shown, key);
    // The line is freed on return, and a pointer left here would refer to freed memory.
    currentLine = nullptr;
    return 1;
}

// A line that carries no sound speed leaves 0 or less here, and the general setting takes its
// place.
float CSubBottomData::ShownSoundSpeed() const {
    return lineSoundSpeed > 0 ? lineSoundSpeed : host_.General().GetWaterSoundSpeed();
}

void CSubBottomData::Annotate(DisplayMessage& line, int key) {
    SonarDataHeader& h = line.header;
    time = h.TimeSince1970;
    sourceX = h.SourceCoordX;
    sourceY = h.SourceCoordY;
    groupX = h.GroupCoordX;
    groupY = h.GroupCoordY;
    coordinateUnits = h.CoordUnits;
    validityBit0 = h.ValidityFlags & 1;
    heading = h.Heading100Degrees;
    // The conversion keeps the low 16 bits, so a pitch of -100 is held as 65436. A reader has to
    // turn it back into a signed 16-bit value.
    pitch = static_cast<std::uint16_t>(h.Pitch);
    roll = static_cast<std::uint16_t>(h.Roll);
    temperature = h.Temperature10DegC * 100;  // the header carries tenths
    waterTemperature = h.WaterTemperature;
    year = h.Year;
    day = h.Day;
    hour = h.Hour;
    minute = h.Minute;
    second = h.Second;
    lineSoundSpeed = HeaderSoundSpeed(h);
    // The whole part and the hundredths are kept apart in the header. Course 123 with 45 in the
    // second byte of LSB1 is 123.45; speed 43, in tenths, with 7 in the low four bits of LSB2 is
    // 4.37 knots.
    course = static_cast<float>(h.NMEACourse + ((h.LSB1 >> 8) & 0xFF) / 100.0);
    speed = static_cast<float>(h.NMEASpeed / 10.0 + (h.LSB2 & 0xF) / 100.0);
    if (key >= 0 && key < 64) {
        // Time since the last line of the same channel, as the channels' lines are interleaved. At
        // 4 knots and 500 ms the distance is 4 * 0.514444 * 0.5, about 1.03 m. A gap of 0, one of
        // 20 s or more, or the negative step at midnight keeps the old distance, but the new time
        // is stored either way, so the next line measures from here.
        const std::int64_t d = static_cast<std::int64_t>(h.MillisecondsToday) - lastMilliseconds[static_cast<std::size_t>(key)];
        if (d >= 1 && d <= 19999) distancePerPing = static_cast<float>(speed * 0.514444 * static_cast<double>(d) / 1000.0);
        lastMilliseconds[static_cast<std::size_t>(key)] = static_cast<std::int32_t>(h.MillisecondsToday);
    }
    pressure = h.PressurePSI1000;
    validityBit4 = (h.ValidityFlags >> 4) & 1;
    altitude = h.Altitude;
    const GeneralSettings& g = host_.General();
    const bool altitudeFlag = (h.ValidityFlags & 0x40) != 0;
    bool tracked = false;
    // The tracker's altitude is used only if the operator has not set one and the sonar has not
    // marked its own. It is converted from metres, 12.5 becoming 12500, and written to the header
    // too, so that header and shared field agree.
    if (trackEnable != 0 && g.AltitudeOverride == 0 && !altitudeFlag) {
        // A tracked altitude beyond what the header's millimetres can hold
        // is held at the most they can, as the display processing does.
        altitude = SafeInt(static_cast<double>(line.altitude) * 1000.0);
        h.Altitude = altitude;
        tracked = true;
    }
    depth = static_cast<float>(h.DepthmM / 1000.0);
    validityBit9 = (h.ValidityFlags >> 9) & 1;
    // The heading counts when the navigation or the sonar marked it so; 36001
    // and above are no heading. The depth counts when marked, when it is the
    // operator's manual depth (source 0), or when it was worked out from a
    // pressure that is marked (source 1). The altitude counts when marked, when
    // it is the operator's (override), or when the bottom tracker found one.
    headingValid = (h.ValidityFlags & 0x0008) != 0 && h.Heading100Degrees <= 36000;
    depthValid = validityBit9 != 0 || g.DepthSource == 0 || (g.DepthSource == 1 && validityBit4 != 0);
    altitudeValid = altitudeFlag || g.AltitudeOverride != 0 || (tracked && altitude >= 0);
    annotatedTick = platform::clock::TickCount();
    if (annotatedTick == 0) annotatedTick = 1;  // 0 stands for "no line yet"
    // Without the flag both fields are zeroed, so a value from an earlier line is not shown as
    // current.
    if ((h.ValidityFlags & 0x1000) != 0) {
        KP = h.KP;
        KPValid = 1;
    } else {
        KP = 0;
        KPValid = 0;
    }
}

void CSubBottomData::UpdateAllViews() {
    UpdateWaterfallViews();
    UpdateTraceViews();
}

// Goes through the side-scan slots in creation order, upper section first. For LowPair the slots 2
// and 3 are passed over, so views in the hidden section are not told.
void CSubBottomData::UpdateWaterfallViews() {
    const Views v = ViewsOf();
    for (int slot : {2, 3, 0, 1}) {
        if (v == Views::None || (v == Views::LowPair && slot > 1)) continue;
        if (auto* w = waterfalls_[static_cast<std::size_t>(slot)]) w->DocumentUpdate(kHintSettings);
    }
    for (int slot = 0; slot < SubBottomViewsOf(); ++slot)
        if (auto* w = sbWaterfalls_[static_cast<std::size_t>(slot)]) w->DocumentUpdate(kHintSettings);
}

void CSubBottomData::UpdateTraceViews() {
    const Views v = ViewsOf();
    for (int slot : {2, 3, 0, 1}) {
        if (v == Views::None || (v == Views::LowPair && slot > 1)) continue;
        if (auto* w = traces_[static_cast<std::size_t>(slot)]) w->DocumentUpdate(kHintSettings);
    }
    for (int slot = 0; slot < SubBottomViewsOf(); ++slot)
        if (auto* w = sbTraces_[static_cast<std::size_t>(slot)]) w->DocumentUpdate(kHintSettings);
}

// Copies to the screen pair by pair, traces ahead of waterfalls. Pair 1 is slots 2 and 3, pair 0
// slots 0 and 1.
void CSubBottomData::RefreshViews() {
    const Views v = ViewsOf();
    for (int pair : {1, 0}) {   // high pair, then low pair
        if (v == Views::None || (v == Views::LowPair && pair == 1)) continue;
        for (int side = 0; side < 2; ++side)
            if (auto* t = traces_[static_cast<std::size_t>(pair * 2 + side)]) t->CopyToScreen(false);
        for (int side = 0; side < 2; ++side)
            if (auto* w = waterfalls_[static_cast<std::size_t>(pair * 2 + side)]) w->CopyToScreen(false);
    }
    // The sub-bottom traces, then their waterfalls (type 6 too: its views would
    // otherwise reach the screen only when the window paints).
    const int subBottom = SubBottomViewsOf();
    for (int slot = 0; slot < subBottom; ++slot)
        if (auto* t = sbTraces_[static_cast<std::size_t>(slot)]) t->CopyToScreen(false);
    for (int slot = 0; slot < subBottom; ++slot)
        if (auto* w = sbWaterfalls_[static_cast<std::size_t>(slot)]) w->CopyToScreen(false);
}

// Display 0 is the first sub-bottom, 1 the low pair, 2 the high pair and 3 the second sub-bottom.
// The name is stored and applied only if the system type uses that display; otherwise the call
// does nothing. The name is kept even when no view is registered.
void CSubBottomData::SetPalette(int display, const std::string& name) {
    const int t = SystemType();
    auto apply = [this](int pair, const std::string& n) {
        for (int side = 0; side < 2; ++side)
            if (auto* w = waterfalls_[static_cast<std::size_t>(pair * 2 + side)]) w->SetPaletteName(n);
    };
    auto subBottom = [this](int slot, const std::string& n) {
        if (auto* w = sbWaterfalls_[static_cast<std::size_t>(slot)]) w->SetPaletteName(n);
    };
    if (In(t, {5, 48, 49})) {
        if (display == 0) {
            paletteSB = name;
            subBottom(0, name);
        }
        if (display == 3) {
            paletteSBC1 = name;
            subBottom(1, name);
        }
    } else if (In(t, {17, 19})) {
        if (display == 0) {
            paletteSB = name;
            subBottom(0, name);
        }
    } else if (t == 10) {
        // Both pairs share one palette here, and the display number is not looked at, so the last
        // call wins.
        paletteLow = paletteHigh = name;
        apply(0, name);
        apply(1, name);
    } else if (!NoLayout(t)) {
        if (display == 0 && t == 6) {
            paletteSB = name;
            subBottom(0, name);
        }
        if (display == 1) {
            paletteLow = name;
            apply(0, name);
        }
        if (display == 2) {
            paletteHigh = name;
            apply(1, name);
        }
    }
}

// Each read belongs to the section opened last, so a key has to stay in the block it is in, and
// SaveSettings must write it to the same one. A missing key takes its default.
void CSubBottomData::LoadSettings() {
    SettingsSection s;
    SettingsOpenSection(s, "Motif");
    // Holds a stored number within its limits: a grid spacing of 0 is read as 1 and one of 900 as
    // 500.
    auto clampInt = [&](const char* key, int def, int lo, int hi) { return std::clamp(SettingsReadInt(s, key, def), lo, hi); };
    UserUnitsLow = clampInt("UserUnitsLow", 0, 0, 4);
    UserUnitsHigh = clampInt("UserUnitsHigh", 0, 0, 4);
    UserUnitsSB = clampInt("UserUnitsSB", 0, 0, 4);
    horizontalGridLow = clampInt("horizontalGridLow", 50, 1, 500);
    horizontalGridHigh = clampInt("horizontalGridHigh", 50, 1, 500);
    horizontalGridSB = clampInt("horizontalGridSB", 50, 1, 500);
    verticalGridLow = clampInt("verticalGridLow", 50, 1, 500);
    verticalGridHigh = clampInt("verticalGridHigh", 50, 1, 500);
    verticalGridSB = clampInt("verticalGridSB", 50, 1, 500);
    WaterSoundSpeed = std::clamp(SettingsReadFloat(s, "WaterSoundSpeed", 1500.0f), 1400.0f, 1700.0f);
    auto flag = [&](const char* key) { return static_cast<std::uint8_t>(SettingsReadInt(s, key, 0) != 0 ? 1 : 0); };
    horizontalGridOnLow = flag("horizontalGridOnLow");
    horizontalGridOnHigh = flag("horizontalGridOnHigh");
    horizontalGridOnSB = flag("horizontalGridOnSB");
    verticalGridOnLow = flag("verticalGridOnLow");
    verticalGridOnHigh = flag("verticalGridOnHigh");
    verticalGridOnSB = flag("verticalGridOnSB");
    SettingsOpenSection(s, "Bottom");
    bottomIndicatorOffset = SettingsReadInt(s, "bottomIndicatorOffset", 0);
    bottomIndicator = SettingsReadInt(s, "bottomIndicator", 0) != 0 ? 1 : 0;
    SettingsOpenSection(s, "Format");
    for (std::size_t i = 0; i < 6; ++i) {
        // Zoom is snapped to a code the display knows, so a stored 250 loads as 200. The line rate
        // is taken as stored.
        zoom[i] = DisplayZoomSnap(SettingsReadInt(s, kZoomKeys[i], 100));
        lines[i] = SettingsReadInt(s, kLinesKeys[i], 1);
    }
    absoluteDepthDisplaySB = SettingsReadInt(s, "absoluteDepthDisplaySB", 0);
    absoluteDepthDisplaySBC1 = SettingsReadInt(s, "absoluteDepthDisplaySBC1", 0);
    linkedLow = SettingsReadInt(s, "linkedLow", 1);
    linkedHigh = SettingsReadInt(s, "linkedHigh", 1);
    // The names are only collected here and applied further down, once the rule for type 10 has
    // been dealt with.
    std::string names[4];
    const char* paletteKeys[4] = {"paletteLow", "paletteHigh", "paletteSB", "paletteSBC1"};
    for (int i = 0; i < 4; ++i) names[i] = SettingsReadString(s, paletteKeys[i], " ");
    SettingsOpenSection(s, "Display");
    slantRangeLow = SettingsReadInt(s, "slantRangeLow", 0);
    slantRangeHigh = SettingsReadInt(s, "slantRangeHigh", 0);
    speedCorrectLow = SettingsReadInt(s, "speedCorrectLow", 0);
    speedCorrectHigh = SettingsReadInt(s, "speedCorrectHigh", 0);
    speedCorrectSB = SettingsReadInt(s, "speedCorrectSB", 0);
    speedCorrectSBC1 = SettingsReadInt(s, "speedCorrectSBC1", 0);
    PixelDisplay = SettingsReadInt(s, "PixelDisplay", 2);
    PixelDisplay2 = SettingsReadInt(s, "PixelDisplay2", 2);
    if (SystemType() == 10) names[1] = names[0];
    // The order matters for type 10, where each of these calls sets both pairs. The side-scan
    // names come last and are equal by then, so the low palette is what remains.
    SetPalette(0, names[2]);
    SetPalette(3, names[3]);
    SetPalette(1, names[0]);
    SetPalette(2, names[1]);
    // Overrides the value read above, so it has to come after that read.
    if (host_.Store().GetChannelParameters(3).Channel == 1000) slantRangeHigh = 0;
    // Stamped last, so the time stands for the complete set of settings, palettes included.
    TouchSettings();
}

// Writes the values as they stand, without the limits that LoadSettings applies; a number out of
// range is corrected when it is next read. Sections and keys must mirror LoadSettings, or a
// setting would silently return to its default.
void CSubBottomData::SaveSettings() {
    SettingsSection s;
    SettingsOpenSection(s, "Motif");
    SettingsWriteInt(s, "UserUnitsLow", UserUnitsLow);
    SettingsWriteInt(s, "UserUnitsHigh", UserUnitsHigh);
    SettingsWriteInt(s, "UserUnitsSB", UserUnitsSB);
    SettingsWriteInt(s, "horizontalGridLow", horizontalGridLow);
    SettingsWriteInt(s, "horizontalGridHigh", horizontalGridHigh);
    SettingsWriteInt(s, "horizontalGridSB", horizontalGridSB);
    SettingsWriteInt(s, "verticalGridLow", verticalGridLow);
    SettingsWriteInt(s, "verticalGridHigh", verticalGridHigh);
    SettingsWriteInt(s, "verticalGridSB", verticalGridSB);
    SettingsWriteFloat(s, "WaterSoundSpeed", WaterSoundSpeed);
    SettingsWriteInt(s, "horizontalGridOnLow", horizontalGridOnLow);
    SettingsWriteInt(s, "horizontalGridOnHigh", horizontalGridOnHigh);
    SettingsWriteInt(s, "horizontalGridOnSB", horizontalGridOnSB);
    SettingsWriteInt(s, "verticalGridOnLow", verticalGridOnLow);
    SettingsWriteInt(s, "verticalGridOnHigh", verticalGridOnHigh);
    SettingsWriteInt(s, "verticalGridOnSB", verticalGridOnSB);
    SettingsOpenSection(s, "Bottom");
    SettingsWriteInt(s, "bottomIndicatorOffset", bottomIndicatorOffset);
    SettingsWriteInt(s, "bottomIndicator", bottomIndicator);
    SettingsOpenSection(s, "Format");
    // Both loops use the key tables that loading uses, which keeps index and key together.
    for (std::size_t i = 0; i < 6; ++i) SettingsWriteInt(s, kZoomKeys[i], zoom[i]);
    for (std::size_t i = 0; i < 6; ++i) SettingsWriteInt(s, kLinesKeys[i], lines[i]);
    SettingsWriteInt(s, "absoluteDepthDisplaySB", absoluteDepthDisplaySB);
    SettingsWriteInt(s, "absoluteDepthDisplaySBC1", absoluteDepthDisplaySBC1);
    SettingsWriteInt(s, "linkedLow", linkedLow);
    SettingsWriteInt(s, "linkedHigh", linkedHigh);
    // Palette names go into the section that is open here, the one LoadSettings reads them from.
    SettingsWriteString(s, "paletteLow", paletteLow);
    SettingsWriteString(s, "paletteHigh", paletteHigh);
    SettingsWriteString(s, "paletteSB", paletteSB);
    SettingsWriteString(s, "paletteSBC1", paletteSBC1);
    SettingsOpenSection(s, "Display");
    SettingsWriteInt(s, "slantRangeLow", slantRangeLow);
    SettingsWriteInt(s, "slantRangeHigh", slantRangeHigh);
    SettingsWriteInt(s, "speedCorrectLow", speedCorrectLow);
    SettingsWriteInt(s, "speedCorrectHigh", speedCorrectHigh);
    SettingsWriteInt(s, "speedCorrectSB", speedCorrectSB);
    SettingsWriteInt(s, "speedCorrectSBC1", speedCorrectSBC1);
    SettingsWriteInt(s, "PixelDisplay", PixelDisplay);
    SettingsWriteInt(s, "PixelDisplay2", PixelDisplay2);
}

} // namespace nerivade
