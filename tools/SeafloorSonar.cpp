#include "tools/SeafloorSonar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"

namespace nerivade::tools {

namespace net = platform::net;

namespace {

int OpenListener(int port, int* bound)
{
    net::SocketHandle s = net::OpenTcp();
    if (s == net::InvalidSocket)
        return -1;
    net::Address local{net::LoopbackIp, static_cast<std::uint16_t>(port)};
    if (net::Bind(s, local) != 0 || net::Listen(s, 2) != 0 || net::SetNonBlocking(s, true) != 0) {
        net::Close(s);
        return -1;
    }
    net::Address actual;
    net::GetLocalAddress(s, &actual);
    *bound = actual.port;
    return s;
}

// Deterministic noise, so that the picture is the same every run.
std::uint32_t Hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float Uniform(std::uint32_t seed) { return static_cast<float>(Hash(seed) & 0xFFFFFF) / 16777216.0f; }

// The towfish pitches (2 degrees) and rolls (3 degrees) gently with the swell.
// Where the towfish is: heading north at four knots from 59 deg 30.5' N,
// 10 deg 15.5' E (a fix in ten-thousandths of a minute, about a fifth of a
// metre a ping at ten pings a second).
void SetNavigation(SonarDataHeader& h, std::uint32_t ping)
{
    h.CoordUnits = 2;
    h.GroupCoordY = 35705000 + static_cast<std::int32_t>(ping % 1000000);
    h.GroupCoordX = 6155000;
    h.SourceCoordY = static_cast<std::int32_t>(h.GroupCoordY * 0.006);
    h.SourceCoordX = static_cast<std::int32_t>(h.GroupCoordX * 0.006);
    h.NMEASpeed = 40;
    h.NMEACourse = 0;
    h.Heading100Degrees = 0;
    h.ValidityFlags |= ValidityPosition | ValiditySpeed;
}

void SetAttitude(SonarDataHeader& h, std::uint32_t ping)
{
    constexpr float UnitsPerDegree = 32768.0f / 180.0f;
    const float t = static_cast<float>(ping);
    h.Pitch = static_cast<std::int16_t>(std::lround(2.0f * std::sin(t * 0.05f) * UnitsPerDegree));
    h.Roll = static_cast<std::int16_t>(std::lround(3.0f * std::sin(t * 0.031f + 1.0f) * UnitsPerDegree));
}

// What every ping's header tells of the transmission and the moment: the
// pulse's sweep, one pulse per ping, full power, the sound speed, the water
// temperature, the date and time of day.
void SetTransmission(SonarDataHeader& h, std::int64_t ms, std::uint32_t startHz, std::uint32_t endHz, int sweepMs)
{
    h.StartFreq10Hz = static_cast<std::uint16_t>(startHz / 10 & 0xFFFF);
    h.EndFreq10Hz = static_cast<std::uint16_t>(endHz / 10 & 0xFFFF);
    h.MSB1 = static_cast<std::uint16_t>((h.MSB1 & 0xFF00) | ((startHz / 10 >> 16) & 0x0F) | (((endHz / 10 >> 16) & 0x0F) << 4));
    h.SweepLengthMS = static_cast<std::uint16_t>(sweepMs);
    h.NumOfPulses = 1;
    h.PulsePower = 100;
    h.SoundSpeed = 1500.0f;
    h.Temperature10DegC = 112;
    const std::int64_t seconds = ms / 1000;
    const std::int64_t days = seconds / 86400;
    const std::int64_t today = seconds % 86400;
    // The calendar year and the day of the year (days since 1970, civil calendar).
    std::int64_t year = 1970, left = days;
    for (;;) {
        const int length = (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
        if (left < length)
            break;
        left -= length;
        ++year;
    }
    h.Year = static_cast<std::uint16_t>(year);
    h.Day = static_cast<std::uint16_t>(left + 1);
    h.Hour = static_cast<std::uint16_t>(today / 3600);
    h.Minute = static_cast<std::uint16_t>(today / 60 % 60);
    h.Second = static_cast<std::uint16_t>(today % 60);
    h.MillisecondsToday = static_cast<std::uint32_t>(today * 1000 + ms % 1000);
}

// The strongest sample of a ping: the signal level the sonar reports.
std::uint16_t Peak(const std::vector<std::uint8_t>& payload)
{
    int peak = 0;
    for (std::size_t at = SonarDataHeader::Size; at + 1 < payload.size(); at += 2)
        peak = std::max(peak, static_cast<int>(static_cast<std::int16_t>(payload[at] | payload[at + 1] << 8)));
    return static_cast<std::uint16_t>(peak);
}

bool SendAll(int s, const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& stop)
{
    std::size_t sent = 0;
    while (sent < bytes.size() && !stop.load()) {
        const int n = net::Send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && net::LastError() != net::ErrorWouldBlock)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return sent == bytes.size();
}

std::vector<std::uint8_t> Message(std::uint16_t type, std::uint8_t commandType, std::uint8_t subsystem,
                                  std::uint8_t channel, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> bytes(SonarMessageHeader::Size + payload.size());
    SonarMessageHeader::Make(type, commandType, subsystem, channel, static_cast<std::uint32_t>(payload.size()))
        .Write(bytes);
    std::copy(payload.begin(), payload.end(), bytes.begin() + SonarMessageHeader::Size);
    return bytes;
}

}  // namespace

SeafloorSonar::SeafloorSonar(const Options& options) : options_(options)
{
    // A sonar that obeys Sonar On is silent until it is switched on.
    for (auto& on : on_)
        on = !options.obeySonarOn;
    commandListener_ = OpenListener(options.commandPort, &commandPort_);
    dataListener_ = OpenListener(options.dataPort, &dataPort_);
    if (commandListener_ < 0 || dataListener_ < 0) {
        if (commandListener_ >= 0)
            net::Close(commandListener_);
        if (dataListener_ >= 0)
            net::Close(dataListener_);
        return;
    }
    running_ = true;
    commandThread_ = std::thread([this] { Serve(commandListener_, false); });
    dataThread_ = std::thread([this] { Serve(dataListener_, true); });
    if (options.searchPort > 0 && options.searchPort < 65535) {
        searchSocket_ = net::OpenUdp();
        if (searchSocket_ != net::InvalidSocket &&
            net::Bind(searchSocket_, {0, static_cast<std::uint16_t>(options.searchPort)}) == 0) {
            searchPort_ = options.searchPort;
            searchThread_ = std::thread([this] { ServeSearch(); });
        } else if (searchSocket_ != net::InvalidSocket) {
            net::Close(searchSocket_);
            searchSocket_ = -1;
        }
    }
}

bool SeafloorSonar::SubsystemOn(int subsystem) const
{
    return subsystem < 0 || subsystem >= static_cast<int>(on_.size()) || on_[static_cast<std::size_t>(subsystem)].load();
}

void SeafloorSonar::ServeSearch()
{
    constexpr std::uint32_t marker = 4661;
    auto word = [](const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
    };
    auto put = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v, bool networkOrder) {
        for (std::size_t i = 0; i < 4; ++i)
            d[at + i] = static_cast<std::uint8_t>(networkOrder ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    const std::size_t nameLength = std::strlen(DeviceName);
    std::uint8_t buffer[2000];
    while (!stop_.load()) {
        net::SocketSet readable;
        readable.Add(searchSocket_);
        if (net::Select(&readable, nullptr, nullptr, 20000) <= 0)
            continue;
        net::Address from;
        const int n = net::ReceiveFrom(searchSocket_, buffer, sizeof buffer, &from);
        if (n < 4 || word(buffer) != marker)
            continue;
        const net::Address reply{from.ip, static_cast<std::uint16_t>(searchPort_ + 1)};
        std::vector<std::uint8_t> answer;
        if (n == 32 && word(buffer + 4) == marker + 1 && word(buffer + 8) == marker + 2 &&
            word(buffer + 12) == marker + 3) {
            answer.assign(164, 0);  // marker, addresses ending with 0, name
            put(answer, 0, marker, false);
            put(answer, 4, net::LoopbackIp, true);
            std::memcpy(answer.data() + 84, DeviceName, nameLength);
        } else if (n == 92 && buffer[8] == 127 && buffer[9] == 0 && buffer[10] == 0 && buffer[11] == 1) {
            answer.assign(buffer, buffer + 12);  // marker, sequence, address
            answer.resize(92, 0);
            std::memcpy(answer.data() + 12, DeviceName, nameLength);
        }
        if (!answer.empty())
            net::SendTo(searchSocket_, answer.data(), static_cast<int>(answer.size()), reply);
    }
}

SeafloorSonar::~SeafloorSonar()
{
    Stop();
}

void SeafloorSonar::Stop()
{
    stop_ = true;
    if (commandThread_.joinable())
        commandThread_.join();
    if (dataThread_.joinable())
        dataThread_.join();
    if (searchThread_.joinable())
        searchThread_.join();
    if (searchSocket_ >= 0)
        net::Close(searchSocket_);
    searchSocket_ = -1;
    if (running_) {
        net::Close(commandListener_);
        net::Close(dataListener_);
    }
    running_ = false;
}

std::vector<std::uint8_t> SeafloorSonar::PingMessage(std::uint32_t ping, int channel, int subsystem) const
{
    const int n = std::max(16, options_.samples);
    const bool high = channel >= 4;
    const bool starboard = channel % 2 == 1;
    const float metresPerSample = options_.range / static_cast<float>(n);
    const int bottom = std::clamp(static_cast<int>(std::lround(options_.altitude / metresPerSample)), 1, n - 1);

    SonarDataHeader h;
    const std::int64_t ms = platform::clock::WallTimeMilliseconds();
    h.TimeSince1970 = static_cast<std::int32_t>(ms / 1000);
    h.MillisecondsToday = static_cast<std::uint32_t>(ms % 86400000);
    h.PingNumber = ping;
    // The channel within the subsystem (0 port, 1 starboard); the program adds
    // the subsystem's channel offset to make the display-channel key.
    h.ChannelNumber = starboard ? 1 : 0;
    h.DataFormat = 0;  // 16-bit samples
    h.SetSampleCount(static_cast<std::uint32_t>(n));
    h.SampleIntervalInNS = static_cast<std::uint32_t>(metresPerSample * 2.0f / 1500.0f * 1e9f);
    h.DepthmM = 20000;
    h.Altitude = static_cast<std::int32_t>(std::lround(options_.altitude * 1000.0f));
    h.ValidityFlags = ValidityAltitude | ValidityDepth;
    SetAttitude(h, ping);
    SetNavigation(h, ping);
    // A chirp around 100 kHz at the low frequency, around 400 kHz at the high.
    if (high)
        SetTransmission(h, ms, 380000, 420000, 2);
    else
        SetTransmission(h, ms, 75000, 125000, 5);

    std::vector<std::uint8_t> payload(SonarDataHeader::Size + static_cast<std::size_t>(n) * 2);

    // A few targets: along-track ping bands and across-track samples, with a
    // shadow behind each one (further out on the same side).
    struct Target { std::uint32_t period, offset, length; float across; bool starboard; };
    static constexpr Target targets[] = {
        {400, 60, 6, 0.35f, false}, {400, 160, 4, 0.55f, true}, {400, 260, 8, 0.7f, false}, {400, 330, 5, 0.3f, true},
    };
    for (int i = 0; i < n; ++i) {
        float level;
        if (i < bottom) {
            level = 40.0f + 30.0f * Uniform(ping * 7919u + static_cast<std::uint32_t>(i * 31 + channel));
        } else {
            const float r = static_cast<float>(i - bottom) / static_cast<float>(n - bottom);
            const float mean = (i - bottom < 12 ? 9000.0f : 4500.0f) * (1.0f - 0.6f * r);
            // Sand ripples along the track, finer at high frequency.
            const float ripple = 1.0f + 0.2f * std::sin(static_cast<float>(ping) * (high ? 0.21f : 0.13f) + r * 9.0f);
            const float u = std::max(1e-4f, Uniform(ping * 104729u + static_cast<std::uint32_t>(i) * 13u +
                                                     static_cast<std::uint32_t>(channel) * 7u));
            level = mean * ripple * std::sqrt(-std::log(u));  // speckle
            for (const Target& t : targets) {
                const std::uint32_t p = ping % t.period;
                if (t.starboard != starboard || p < t.offset || p >= t.offset + t.length)
                    continue;
                const int at = bottom + static_cast<int>(t.across * static_cast<float>(n - bottom));
                if (i >= at && i < at + n / 100)
                    level = 30000.0f;
                else if (i >= at + n / 100 && i < at + n / 100 + n / 25)
                    level *= 0.08f;
            }
        }
        const auto v = static_cast<std::int16_t>(std::clamp(level, 0.0f, 32767.0f));
        const std::size_t at = SonarDataHeader::Size + static_cast<std::size_t>(i) * 2;
        payload[at] = static_cast<std::uint8_t>(v & 0xFF);
        payload[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    h.ADCMax = Peak(payload);
    h.Write(payload);
    if (subsystem < 0)
        subsystem = high ? 21 : 20;
    return Message(MessageTypeSonarData, CommandTypeSet, static_cast<std::uint8_t>(subsystem), starboard ? 1 : 0,
                   payload);
}

std::vector<std::uint8_t> SeafloorSonar::SubBottomMessage(std::uint32_t ping) const
{
    static constexpr float PointBelowSeabed = 8.0f;
    const float PointDepth = options_.altitude + PointBelowSeabed;
    const int n = std::max(16, options_.samples);
    // A 40 m window below the transducer: water, the seabed at the towfish
    // altitude, then sediment layers whose returns weaken with depth.
    const float metresPerSample = 40.0f / static_cast<float>(n);
    SonarDataHeader h;
    const std::int64_t ms = platform::clock::WallTimeMilliseconds();
    h.TimeSince1970 = static_cast<std::int32_t>(ms / 1000);
    h.MillisecondsToday = static_cast<std::uint32_t>(ms % 86400000);
    h.PingNumber = ping;
    h.ChannelNumber = 0;
    h.DataFormat = 0;
    h.SetSampleCount(static_cast<std::uint32_t>(n));
    h.SampleIntervalInNS = static_cast<std::uint32_t>(metresPerSample * 2.0f / 1500.0f * 1e9f);
    h.DepthmM = 20000;
    h.HeaveCompensationSamples = 0;
    SetAttitude(h, ping);
    // A 2 to 12 kHz chirp.
    SetTransmission(h, ms, 2000, 12000, 20);
    const float swell = std::sin(static_cast<float>(ping) * 0.05f);
    const float seabed = options_.altitude + 0.3f * swell;
    // The profiler's altimeter sees the seabed below it.
    h.Altitude = static_cast<std::int32_t>(std::lround(seabed * 1000.0f));

    std::vector<std::uint8_t> payload(SonarDataHeader::Size + static_cast<std::size_t>(n) * 2);
    // Depth below the seabed and strength of each reflector.
    struct Layer { float depth, strength, undulation; };
    static constexpr Layer layers[] = {{0.0f, 28000.0f, 0.0f}, {2.5f, 14000.0f, 0.4f}, {6.0f, 9000.0f, 0.8f},
                                       {11.0f, 6000.0f, 1.2f}, {17.0f, 4000.0f, 0.6f}};
    for (int i = 0; i < n; ++i) {
        const float z = static_cast<float>(i) * metresPerSample;
        float level = 30.0f + 30.0f * Uniform(ping * 6151u + static_cast<std::uint32_t>(i));
        if (z >= seabed) {
            const float below = z - seabed;
            level += 600.0f * std::exp(-below / 12.0f) *
                     std::sqrt(-std::log(std::max(1e-4f, Uniform(ping * 7243u + static_cast<std::uint32_t>(i) * 17u))));
            for (const Layer& l : layers) {
                const float at = l.depth + l.undulation * std::sin(static_cast<float>(ping) * 0.02f + l.depth);
                const float d = (below - at) / std::max(metresPerSample, 0.15f);
                level += l.strength * std::exp(-d * d);
            }
            // A buried point reflector passed every 300 pings: its echo
            // comes from the slant range, a hyperbola in the profile.
            const float along = (static_cast<float>(ping % 300) - 150.0f) * 0.25f;
            const float slant = std::sqrt(PointDepth * PointDepth + along * along) - PointDepth;
            const float d = (below - PointBelowSeabed - slant) / std::max(metresPerSample, 0.15f);
            level += 12000.0f * std::exp(-d * d);
        }
        const auto v = static_cast<std::int16_t>(std::clamp(level, 0.0f, 32767.0f));
        const std::size_t at = SonarDataHeader::Size + static_cast<std::size_t>(i) * 2;
        payload[at] = static_cast<std::uint8_t>(v & 0xFF);
        payload[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    h.ADCMax = Peak(payload);
    h.Write(payload);
    return Message(MessageTypeSonarData, CommandTypeSet, SubBottomSubsystem, 0, payload);
}

int SeafloorSonar::ReceivedCount(std::uint16_t type) const
{
    std::lock_guard<std::mutex> hold(receivedLock_);
    auto it = received_.find(type);
    return it == received_.end() ? 0 : it->second.count;
}

std::vector<std::uint8_t> SeafloorSonar::LastPayload(std::uint16_t type, int* subsystem) const
{
    std::lock_guard<std::mutex> hold(receivedLock_);
    auto it = received_.find(type);
    if (it == received_.end())
        return {};
    if (subsystem)
        *subsystem = it->second.subsystem;
    return it->second.payload;
}

std::vector<SeafloorSonar::Command> SeafloorSonar::Commands() const
{
    std::lock_guard<std::mutex> hold(receivedLock_);
    return {log_.begin(), log_.end()};
}

std::string SeafloorSonar::CommandSummary() const
{
    struct Line {
        int count = 0;
        std::vector<std::uint8_t> last;
    };
    std::map<std::tuple<int, int, int>, Line> lines;
    for (const Command& c : Commands()) {
        Line& l = lines[{c.type, c.commandType, c.subsystem}];
        ++l.count;
        l.last = c.payload;
    }
    std::string text;
    char line[160];
    for (const auto& [key, l] : lines) {
        const auto [type, commandType, subsystem] = key;
        if (l.last.size() >= 4)
            std::snprintf(line, sizeof line, "type %d/%d subsystem %d: %d received, %zu bytes, first word %d\n", type,
                          commandType, subsystem, l.count, l.last.size(),
                          static_cast<int>(l.last[0] | l.last[1] << 8 | l.last[2] << 16 |
                                           static_cast<unsigned>(l.last[3]) << 24));
        else
            std::snprintf(line, sizeof line, "type %d/%d subsystem %d: %d received, %zu bytes\n", type, commandType,
                          subsystem, l.count, l.last.size());
        text += line;
    }
    return text;
}

std::vector<std::uint8_t> SeafloorSonar::Reply(const Command& query) const
{
    if (query.commandType != CommandTypeQuery)
        return {};
    std::vector<std::uint8_t> payload;
    auto word = [&payload](std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            payload.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    };
    switch (query.type) {
    case MessageTypeKeepAlive:
        payload = query.payload;
        break;
    case MessageTypeTimeSync: {
        const std::int64_t ms = platform::clock::WallTimeMilliseconds();
        word(static_cast<std::int32_t>(ms / 1000));
        word(static_cast<std::int32_t>(ms % 1000));
        break;
    }
    case 40: {
        // A healthy towfish: one overflow so far, a 21.5 C bottle in 18.5 C
        // water, a 47.8 V supply (the record's own units).
        payload.assign(100, 0);
        const auto put = [&payload](std::size_t at, std::int32_t v) {
            for (int i = 0; i < 4; ++i)
                payload[at + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        };
        put(0, StatusOverflows);
        put(44, StatusBottleMilliDegC);
        put(48, StatusAmbientMilliDegC);
        put(52, StatusSupplyMilliVolts);
        break;
    }
    case 122: {
        // Three pulses of the subsystem asked about, each with its class
        // (code >> 4), repetition rate, length and the description the
        // program's pulse lists show.
        struct Pulse { const char* name; const char* text; int code; int rate; int length; };
        static constexpr Pulse lowPulses[] = {{"CW 100 kHz 0.1 ms", "100 kHz CW, 0.1 ms: short range, sharpest", 0x10, 20, 1},
                                              {"FM 75-125 kHz 5 ms", "75 to 125 kHz chirp, 5 ms: survey", 0x20, 10, 5},
                                              {"FM 75-125 kHz 10 ms", "75 to 125 kHz chirp, 10 ms: long range", 0x30, 5, 10}};
        static constexpr Pulse highPulses[] = {{"CW 400 kHz 0.05 ms", "400 kHz CW, 0.05 ms: short range, sharpest", 0x10, 30, 1},
                                               {"FM 380-420 kHz 2 ms", "380 to 420 kHz chirp, 2 ms: survey", 0x20, 20, 2},
                                               {"FM 380-420 kHz 4 ms", "380 to 420 kHz chirp, 4 ms: long range", 0x30, 10, 4}};
        static constexpr Pulse subBottomPulses[] = {{"FM 2-8 kHz 30 ms", "2 to 8 kHz chirp, 30 ms: deeper", 0x20, 6, 30},
                                                    {"FM 1-5 kHz 40 ms", "1 to 5 kHz chirp, 40 ms: deepest", 0x30, 4, 40},
                                                    {"FM 2-12 kHz 20 ms", "2 to 12 kHz chirp, 20 ms: fine layers", 0x10, 8, 20}};
        const Pulse* pulses = query.subsystem == SubBottomSubsystem ? subBottomPulses
                              : query.subsystem == 21               ? highPulses
                                                                    : lowPulses;
        for (int i = 0; i < 3; ++i) {
            const Pulse& p = pulses[i];
            std::vector<std::uint8_t> entry(360, 0);
            std::copy(p.name, p.name + std::strlen(p.name), entry.begin());
            entry[80] = static_cast<std::uint8_t>(p.code);
            entry[82] = static_cast<std::uint8_t>(p.rate);
            entry[92] = static_cast<std::uint8_t>(p.length);
            std::copy(p.text, p.text + std::strlen(p.text), entry.begin() + 100);
            payload.insert(payload.end(), entry.begin(), entry.end());
        }
        break;
    }
    case 124:
        word(std::max(1, options_.pingsPerSecond) * 1000);
        break;
    case 142:
        // The sample rate of the data stream, x 1000.
        word(static_cast<std::int32_t>(1500.0f / (2.0f * options_.range / static_cast<float>(std::max(16, options_.samples))))
             * 1000);
        break;
    case 129:
    case 1025:
        word(0);
        break;
    case 140:
        // The converter gain of the channel, x 1000.
        word(1000);
        break;
    case 262:
        // The reflection coefficient of the selected pulse, tenths of a dB.
        word(-123);
        break;
    case 444:
        payload.assign(332, 0);
        break;
    default:
        return {};
    }
    return Message(query.type, CommandTypeReply, query.subsystem, query.channel, payload);
}

bool SeafloorSonar::HandleIncoming(int client, std::vector<std::uint8_t>& in)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const int n = net::Receive(client, buffer, sizeof buffer);
        if (n == 0)
            return false;  // closed
        if (n < 0)
            break;
        in.insert(in.end(), buffer, buffer + n);
    }
    if (net::LastError() != net::ErrorWouldBlock && net::LastError() != 0)
        return false;
    while (in.size() >= SonarMessageHeader::Size) {
        SonarMessageHeader header;
        header.Read(in);
        if (header.marker != SonarMessageHeader::Marker || header.payloadBytes > SonarLinkMaxPayloadBytes) {
            in.erase(in.begin());  // resynchronise on the next marker
            continue;
        }
        const std::size_t whole = SonarMessageHeader::Size + header.payloadBytes;
        if (in.size() < whole)
            break;
        Command command;
        command.type = header.messageType;
        command.commandType = header.commandType;
        command.subsystem = header.subsystem;
        command.channel = header.channel;
        command.payload.assign(in.begin() + SonarMessageHeader::Size, in.begin() + static_cast<long>(whole));
        in.erase(in.begin(), in.begin() + static_cast<long>(whole));
        // Switched before the command counts as received.
        if (options_.obeySonarOn && command.type == 120 && command.commandType != CommandTypeQuery &&
            command.payload.size() >= 4)
            on_[command.subsystem] = (command.payload[0] | command.payload[1] | command.payload[2] | command.payload[3]) != 0;
        ++commands_;
        {
            std::lock_guard<std::mutex> hold(receivedLock_);
            Received& r = received_[header.messageType];
            ++r.count;
            r.subsystem = header.subsystem;
            r.payload = command.payload;
            if (log_.size() >= CommandLogSize)
                log_.pop_front();
            log_.push_back(command);
        }
        const std::vector<std::uint8_t> reply = Reply(command);
        if (!reply.empty())
            SendAll(client, reply, stop_);
    }
    return true;
}

void SeafloorSonar::Serve(int listener, bool data)
{
    int client = -1;
    std::vector<std::uint8_t> in;
    std::uint32_t ping = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(1000000 / std::max(1, options_.pingsPerSecond));
    while (!stop_.load()) {
        net::Address peer;
        const int accepted = net::Accept(listener, &peer);
        if (accepted >= 0) {
            // What the connected topside sent is taken first: a topside that
            // has just closed its link (to connect again) is seen to be gone.
            if (client >= 0 && !HandleIncoming(client, in)) {
                net::Close(client);
                client = -1;
            }
            if (client >= 0) {
                // The sonar serves the topside it is connected to: a second
                // client meanwhile (another program on the machine, a port
                // probe) is turned away rather than taking the working link
                // down under the program.
                net::Close(accepted);
            } else {
                client = accepted;
                net::SetNonBlocking(client, true);
                in.clear();
                ++(data ? dataConnections_ : commandConnections_);
            }
        }
        if (client >= 0 && !HandleIncoming(client, in)) {
            net::Close(client);
            client = -1;
        }
        if (data && client >= 0 && options_.pingsPerSecond > 0 && std::chrono::steady_clock::now() >= next) {
            next += period;
            // A ping's channels are ready together: its messages are all
            // built first and go out back to back, as a sonar sends them.
            std::vector<std::uint8_t> burst;
            auto add = [&burst](const std::vector<std::uint8_t>& message) {
                burst.insert(burst.end(), message.begin(), message.end());
            };
            const int bathymetric = options_.bathymetricSubsystem;
            for (int channel = 2; channel <= 5 && options_.sideScan; ++channel)
                if (SubsystemOn(channel >= 4 ? 21 : 20))
                    add(PingMessage(ping, channel));
            // The bathymetric subsystem's port and starboard, from the low
            // frequency's picture: it transmits with the low frequency.
            for (int channel = 2; channel <= 3 && bathymetric; ++channel)
                if (SubsystemOn(bathymetric) || SubsystemOn(20))
                    add(PingMessage(ping, channel, bathymetric));
            if (!bathymetric && options_.subBottom && SubsystemOn(SubBottomSubsystem))
                add(SubBottomMessage(ping));
            const bool sent = !burst.empty();
            const bool ok = !sent || SendAll(client, burst, stop_);
            // Only a ping that went out whole counts (a stop can cut its
            // last message short).
            if (sent)
                ++ping;
            if (sent && ok)
                ++pings_;
            if (!ok) {
                net::Close(client);
                client = -1;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // A sonar a second behind its schedule (a reader too slow) picks the
        // schedule up from now rather than sending the backlog in a burst.
        if (client < 0 || now - next > std::chrono::seconds(1))
            next = now;
        // Behind the schedule (above about 150 pings a second) the next ping
        // goes out at once.
        if (!data || client < 0 || options_.pingsPerSecond <= 0 || now < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (client >= 0) {
        // Whatever the program sent is read first: closing with unread bytes
        // resets the connection, and the reset throws away the pings still
        // on their way to the program, which were counted as sent.
        std::uint8_t unread[4096];
        while (net::Receive(client, unread, sizeof unread) > 0) {
        }
        net::Close(client);
    }
}

}  // namespace nerivade::tools
