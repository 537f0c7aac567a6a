/*
 * Stores sonar messages byte for byte and rebuilds them one header and payload at a time. Writing
 * goes through WholeMessage, so the next header follows directly after each payload. Identify
 * looks at the first header alone, while ReadMessage goes on from wherever the file stands.
 */
#include "subbottom/QdxFileFormat.h"

#include "core/MessageDiagnostics.h"
#include "core/SonarMessageHeader.h"

#include <array>

namespace subbottom {

using namespace nerivade;

bool QdxFileFormat::Identify(std::FILE* file)
{
    if (!Rewind(file))
        return false;
    std::array<std::uint8_t, SonarMessageHeader::Size> bytes{};
    const bool whole = ReadUpTo(file, bytes.data(), bytes.size()) == bytes.size();
    Rewind(file);
    SonarMessageHeader h;
    return whole && h.Read(bytes) && h.marker == SonarMessageHeader::Marker && h.protocolVersion <= MaxVersion &&
           h.payloadBytes <= MaxPayloadBytes;
}

std::span<const std::uint8_t> QdxFileFormat::WholeMessage(const SonarMessage* message)
{
    if (!message)
        return {};
    const std::span<const std::uint8_t> bytes = SonarMessageBytes(message);
    const std::size_t whole = SonarMessageHeader::Size + SonarMessageGetHeader(message).payloadBytes;
    if (whole > bytes.size()) {
        // Only whole messages go into a recording.
        MessageDiagnostic("Record: a message announcing %zu bytes holds %zu; not recorded\n", whole, bytes.size());
        return {};
    }
    // Bytes held beyond the announced payload are cut off; once written, they would be read back
    // as the next header.
    return bytes.first(whole);
}

std::int64_t QdxFileFormat::WriteMessage(std::FILE* file, const SonarMessage* message)
{
    const std::span<const std::uint8_t> whole = WholeMessage(message);
    // A whole message has at least its 16 header bytes, so an empty span can only mean there is
    // nothing to record.
    if (whole.empty())
        return 0;
    return WriteAll(file, whole.data(), whole.size()) ? static_cast<std::int64_t>(whole.size()) : -1;
}

SonarMessage* QdxFileFormat::ReadMessage(std::FILE* file, std::int64_t& count)
{
    std::array<std::uint8_t, SonarMessageHeader::Size> head{};
    const std::size_t got = ReadUpTo(file, head.data(), head.size());
    // Only a clean end before the first header byte gives 0. A header cut short, say 7 of 16
    // bytes, gives -1, and that value stands for the failing returns below.
    count = got == 0 && file && !std::ferror(file) ? 0 : -1;
    if (got != head.size())
        return nullptr;
    SonarMessageHeader h;
    h.Read(head);
    // Checked before allocating, so a damaged length cannot ask for gigabytes.
    if (h.payloadBytes > MaxPayloadBytes)
        return nullptr;
    SonarMessage* m = SonarMessageAllocateUnfilled(head.size() + h.payloadBytes);
    if (!m)
        return nullptr;
    const std::span<std::uint8_t> bytes = SonarMessageBytes(m);
    std::copy(head.begin(), head.end(), bytes.begin());
    if (ReadUpTo(file, bytes.data() + head.size(), h.payloadBytes) != h.payloadBytes) {
        SonarMessageFree(m);
        return nullptr;
    }
    count = static_cast<std::int64_t>(head.size() + h.payloadBytes);
    return m;
}

} // namespace subbottom
