#pragma once
// What the status and diagnostic pages paint, built from copies of the live
// records: each text with its place, alignment and colour. Pure, so that the
// pages' rules are tested without a window; the pages only paint the list.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/DiagnosticWatch.h"
#include "navigation/SerialMuxMonitor.h"
#include "platform/draw/Colour.h"
#include "platform/draw/Geometry.h"

namespace nerivade {

struct PaintItem {
    int x = 0, y = 0;
    bool right = false;                   // x is the right edge
    bool coloured = false;                // else the default text colour
    platform::draw::COLORREF colour = 0;
    std::string text;
    bool operator==(const PaintItem&) const = default;
};

using PaintItems = std::vector<PaintItem>;

// The text at a place ("" when nothing is painted there).
std::string TextAt(const PaintItems& items, int x, int y);
const PaintItem* ItemAt(const PaintItems& items, int x, int y);

inline constexpr platform::draw::COLORREF kDiagnosticRed = platform::draw::RGB(224, 16, 16);
inline constexpr platform::draw::COLORREF kSensorRed = platform::draw::RGB(244, 16, 16);

using DiagnosticBlockBytes = std::array<std::uint8_t, 64>;

// The sub-bottom page.
struct LaskInputs {
    bool linkUp = false;
    int pingResult = 1;
    StatusReplyBytes reply{};
    AnalogTableBytes analog{};
    AnalogRaw raw{};
    bool hasOwner = false;
    std::array<std::int32_t, kAnalogChannels> alarmWords{};
};
struct SensorLine {
    std::string text;
    int state = 0;   // 0 none, 1 normal, 2 warning, 3 alarm, 4 invalid
    bool operator==(const SensorLine&) const = default;
};
struct LaskPage {
    PaintItems items;
    int alarmState = 0;                   // 0 none, 1 error, 2 critical
    bool overrideShown = false;
    std::array<SensorLine, kAnalogChannels> sensors;  // kept from the last build
};
// sensors: the lines last shown; lines not rewritten keep their text.
LaskPage BuildLaskPage(const LaskInputs& in, const std::array<SensorLine, kAnalogChannels>& sensors);
int LaskAlarmState(bool hasOwner, const std::array<std::int32_t, kAnalogChannels>& words);

// The towfish page.
struct JorvInputs {
    int systemType = 4;
    bool linkUp = false;
    int pingResult = 1;
    StatusReplyBytes reply{};
    DiagnosticBlockBytes diagnostic{};
    bool diagnosticConnected = false;
    std::int32_t remoteDiagnostic = 0;
    bool timeStatusOn = false;
    std::string timeStatusText;
    bool highlight = false;
};
struct JorvPage {
    PaintItems items;
    std::array<int, 9> lamps{3, 3, 3, 3, 3, 3, 3, 3, 3};  // 0 off, 1 on, 2 blinking, 3 not present
    bool blinking = false;                // a lamp 0..7 blinks: repaint on every refresh
};
JorvPage BuildJorvPage(const JorvInputs& in);
extern const std::array<const char*, 9> kLampCaptions;
extern const std::array<platform::draw::COLORREF, 9> kLampColours;
// The lamp boxes and caption places, in drawing order, of the lamps present.
struct LampPlace {
    int lamp;
    platform::draw::Rect box;
    int captionX, captionY;
};
std::vector<LampPlace> LampPlaces(const std::array<int, 9>& lamps);
std::string TimeSyncText(std::uint8_t byte);
std::string SerialPortStateText(int nibble);

// The multiplexer page.
struct DylInputs {
    bool linkUp = false;
    int pingResult = 1;
    StatusReplyBytes reply{};
    std::int32_t pallantPort = 0;
    std::uint8_t bottleTempDisplay = 0;
    int muxStatus = 4;                    // -1 or 4: no serial connection
    PallantLinkStatus mux;
    bool highlight = false;
};
struct DylPage {
    PaintItems items;
    bool buttonShown = false, buttonEnabled = false;
};
DylPage BuildDylPage(const DylInputs& in);

// One link of a connection dialog: its six counters, port and dropped count.
struct LinkCounters {
    std::uint64_t connections = 0, disconnections = 0, messagesIn = 0, messagesOut = 0, bytesIn = 0, bytesOut = 0;
    std::uint16_t port = 0;
    std::int64_t dropped = 0;
};
// The eight value texts in label order: connections, disconnections,
// messages in, messages out, bytes in, bytes out, port, dropped.
std::array<std::string, 8> FormatLinkCounters(const LinkCounters& c);

}  // namespace nerivade
