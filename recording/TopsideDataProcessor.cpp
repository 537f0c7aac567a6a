/*
 * Takes sonar messages from the data hub and queues copies for the topside clients. A message can
 * take two routes: on a bathymetric installation with an admitted client, results, position text
 * and related types go to client link 0, the situation queue or the NMEA output according to the
 * client kind; after that, most messages also go to every link subscribed to their subsystem and
 * channel. Results may lose filtered entries and position text may get a new time and checksum,
 * both on copies, so the hub's message stays unchanged.
 */
#include "recording/TopsideDataProcessor.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideServer.h"
#include "recording/clock/ClockKeeping.h"

#include <cstdio>
#include <cstring>

namespace nerivade {

namespace {

constexpr std::size_t ResultsHeadBytes = 80;
constexpr std::size_t ResultsEntryBytes = 8;
constexpr std::size_t PositionBlockBytes = 12;

bool IsBathymetricType(int t)
{
    return t == 27 || t == 33 || (t >= 41 && t <= 46);
}

} // namespace

// Registers only once the server has started; without a host, or for a system type without a
// server, the object stays idle. OnMessage can therefore use the host without testing it.
TopsideDataProcessor::TopsideDataProcessor(TopsideServer& server) : server_(server)
{
    TopsideHost* host = server_.Host();
    if (!host || !TopsideServer::HasServer(host->SystemType()))
        return;
    if (server_.Start() && host->DataHub()) {
        host->DataHub()->AddObserver(this);
        registered_ = true;
    }
}

TopsideDataProcessor::~TopsideDataProcessor()
{
    // Leave the hub before stopping the server, so that no later message is posted to a stopped
    // one.
    if (registered_)
        server_.Host()->DataHub()->RemoveObserver(this);
    server_.Stop();
}

// Drops each entry whose byte 6 shares a bit with the filters, then corrects the count and the
// payload length. With 3 entries the payload must hold 80 + 3 * 8 = 104 bytes; if one is dropped,
// the count becomes 2 and the length 96. Anything behind the last entry is not copied.
std::optional<std::vector<std::uint8_t>> TopsideDataProcessor::FilterEntries(std::span<const std::uint8_t> message,
                                                                             std::uint8_t filters)
{
    SonarMessageHeader h;
    if (!h.Read(message))
        return std::nullopt;
    const std::span<const std::uint8_t> payload =
        message.subspan(SonarMessageHeader::Size).first(std::min<std::size_t>(h.payloadBytes, message.size() - SonarMessageHeader::Size));
    if (payload.size() < ResultsHeadBytes)
        return std::nullopt;
    const std::size_t count = LeRead16(payload, 12);
    if (ResultsHeadBytes + count * ResultsEntryBytes > payload.size())
        return std::nullopt;
    std::vector<std::uint8_t> out(message.begin(), message.begin() + SonarMessageHeader::Size + ResultsHeadBytes);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = payload.subspan(ResultsHeadBytes + i * ResultsEntryBytes, ResultsEntryBytes);
        if (entry[6] & filters)
            continue;
        out.insert(out.end(), entry.begin(), entry.end());
        ++kept;
    }
    h.payloadBytes = static_cast<std::uint32_t>(ResultsHeadBytes + kept * ResultsEntryBytes);
    h.Write(out);
    LeWrite16(std::span<std::uint8_t>(out).subspan(SonarMessageHeader::Size), 12, static_cast<std::uint16_t>(kept));
    return out;
}

// Splits off the 12-byte time block and returns the sentence behind it, or nothing when it is not
// a GGK or GGA sentence. The stamp overwrites characters in place and never changes the length, so
// the fields behind it keep their positions.
std::optional<std::vector<std::uint8_t>> TopsideDataProcessor::RewritePosition(std::span<const std::uint8_t> payload,
                                                                               bool stampTime)
{
    if (payload.size() < PositionBlockBytes)
        return std::nullopt;
    const auto seconds = LeReadI32(payload, 0);
    const auto milliseconds = LeReadI32(payload, 4);
    std::vector<std::uint8_t> text(payload.begin() + PositionBlockBytes, payload.end());
    const std::size_t L = text.size();
    auto at = [&](std::size_t i, const char* s) { return i + std::strlen(s) <= L && std::memcmp(&text[i], s, std::strlen(s)) == 0; };
    std::size_t field = 0;
    bool ggk = false;
    // The length tests also cover the later reads at field + 16 and at L - 6, so they must not be
    // loosened alone.
    if (at(3, "GGK") && L > 30) {
        field = 7;
        ggk = true;
    } else if (at(3, "NL,") && at(6, "GGK") && L > 33) {
        field = 10;
        ggk = true;
    } else if (at(3, "GGA") && L > 30) {
        field = 7;
    } else {
        return std::nullopt;
    }
    if (stampTime) {
        CalendarTime c;
        TimeToCalendar(seconds, c);
        const int ms = milliseconds < 0 ? 0 : milliseconds % 1000;
        // Hundredths are cut, not rounded, so 59.999 s never reads 60.00.
        const double hundredths = c.second + (ms / 10) / 100.0;
        const double thousandths = c.second + ms / 1000.0;
        char stamp[40];
        int n = 0;
        // The comma shows how many decimals the sentence carries: hhmmss.ss,mmddyy, has its second
        // comma at offset 16, while three decimals move it to 17. The stamp must have the same
        // width or it would overwrite the next field.
        if (ggk && text[field + 16] == ',')
            n = std::snprintf(stamp, sizeof stamp, "%02d%02d%05.2f,%02d%02d%02d,", c.hour, c.minute, hundredths, c.month,
                              c.day, c.year % 100);
        else if (ggk)
            n = std::snprintf(stamp, sizeof stamp, "%02d%02d%06.3f,%02d%02d%02d,", c.hour, c.minute, thousandths,
                              c.month, c.day, c.year % 100);
        else
            n = std::snprintf(stamp, sizeof stamp, "%02d%02d%05.2f,", c.hour, c.minute, hundredths);
        if (n > 0 && field + static_cast<std::size_t>(n) <= L)
            std::memcpy(&text[field], stamp, static_cast<std::size_t>(n));
    }
    // The star is six from the end because one more byte follows CR and LF. The checksum is the
    // XOR of everything between the first character and the star, so it has to be computed after
    // the stamp; a sum of 0x4A gives *4A.
    if (text[L - 6] == '*' && text[L - 3] == '\r' && text[L - 2] == '\n') {
        unsigned sum = 0;
        for (std::size_t i = 1; i <= L - 7; ++i)
            sum ^= text[i];
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%1X%1X\r\n", (sum >> 4) & 0xF, sum & 0xF);
        std::memcpy(&text[L - 6], tail, 5);
    }
    if (text.back() == 0)
        text.pop_back();
    return text;
}

void TopsideDataProcessor::ToClient0(const SonarMessage* message)
{
    if (SonarMessage* copy = SonarMessageClone(message))
        server_.PostData(0, copy);
}

void TopsideDataProcessor::ToSituation(const SonarMessage* message)
{
    if (SonarMessage* copy = SonarMessageClone(message))
        server_.PostSituation(copy);
}

void TopsideDataProcessor::ForwardResults(SonarMessage* message, int source, const TopsideBathyOutput& p)
{
    // With binning on, only the binned results go out, and the output filters are not applied to
    // them.
    if (server_.Host()->BinningFirstWord() != 0) {
        if (source == MessageSourceBinnedBathymetry)
            ToClient0(message);
        return;
    }
    if (p.OutputFilters == 0) {
        ToClient0(message);
        return;
    }
    const auto bytes = SonarMessageBytes(message);
    const std::size_t whole = std::min(bytes.size(), SonarMessageHeader::Size + SonarMessagePayload(message).size());
    auto filtered = FilterEntries(bytes.first(whole), p.OutputFilters);
    if (!filtered)
        return; // an entry count beyond the payload: not sent
    // The header is read back from the filtered bytes because its payload length has changed.
    SonarMessageHeader h;
    h.Read(*filtered);
    if (SonarMessage* copy = SonarMessageCreate(
            h, std::span<const std::uint8_t>(*filtered).subspan(SonarMessageHeader::Size)))
        server_.PostData(0, copy);
}

void TopsideDataProcessor::ForwardBathymetry(SonarMessage* message, int source, int kind)
{
    const TopsideBathyOutput p = server_.Host()->BathyOutput();
    // A replayed recording is held back while processing is on, but position text below is still
    // sent.
    const bool skip = source == MessageSourceRecording && p.Processing != 0;
    const int type = SonarMessageType(message);
    if (type == 3000) {
        if (!skip)
            ForwardResults(message, source, p);
        return;
    }
    if (type == MessageTypeNmeaText) {
        if (kind == 1) {
            if (auto text = RewritePosition(SonarMessagePayload(message), (p.ProcessingFlags & 8) != 0))
                server_.PostNmea(*text);
        }
        return;
    }
    if (skip || type < 3001 || type > 3005)
        return;
    // Situation types go to the situation queue and to client link 0 as well. Client kind 1 gets
    // 3004 this way but never 3005; kind 8 gets both.
    const bool situation = (kind == 1 && type == 3004) || (kind == 8 && (type == 3004 || type == 3005));
    if (kind == 1 && type == 3005)
        return;
    if (situation)
        ToSituation(message);
    ToClient0(message);
}

void TopsideDataProcessor::OnMessage(SonarMessage* message, int source, int)
{
    if (!message || (source != MessageSourceDataLink && source != MessageSourceRecording
                     && source != MessageSourceBinnedBathymetry && source != MessageSourceBathymetryLink))
        return;
    const int kind = server_.ClientKind();
    if (IsBathymetricType(server_.Host()->SystemType()) && server_.AdmissionState() == TopsideServer::Admitted
        && kind >= 1 && kind <= 8)
        ForwardBathymetry(message, source, kind);

    const SonarMessageHeader h = SonarMessageGetHeader(message);
    // Of the types 3000 to 3005 only 3004 is also open to subscription; the others leave by the
    // admitted client's route or not at all.
    if (h.messageType >= 3000 && h.messageType <= 3005 && h.messageType != 3004)
        return;
    // One copy of the message serves every subscribed client (the hub frees
    // its own block after the dispatch); each client's queue holds a
    // reference, and the copy goes with the last of them.
    AuxiliarySharedMessage copy;
    for (int i = 0; i < TopsideServer::ClientLinks; ++i) {
        if (server_.State(i).GetState(h.subsystem, h.channel) != 1)
            continue;
        // Cloned at the first subscribed link, so a message nobody wants costs no copy.
        if (!copy)
            copy = AuxiliaryShare(SonarMessageClone(message));
        if (copy)
            server_.PostDataShared(i, copy); // a full queue refuses it; nothing is counted
    }
}

} // namespace nerivade
