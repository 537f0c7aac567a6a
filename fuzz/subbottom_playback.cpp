// Plays arbitrary bytes as a record file: each reader recognises the file
// or not and then reads it to its end (at most a bounded number of
// messages), so that every reader meets files it did not recognise too.

#include "core/MessageDiagnostics.h"
#include "core/SonarMessageHeader.h"
#include "subbottom/DatFileFormat.h"
#include "subbottom/QdxFileFormat.h"
#include "subbottom/SegyFileFormat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int MaxMessages = 1000;

void Play(subbottom::RecordFileFormat& format, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file)
        return;
    (void)format.Identify(file);
    std::int64_t count = 0;
    for (int i = 0; i < MaxMessages; ++i) {
        nerivade::SonarMessage* m = format.ReadMessage(file, count);
        if (!m)
            break;
        (void)nerivade::SonarMessageIsComplete(m);
        nerivade::SonarMessageFree(m);
        if (count <= 0)
            break;
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nerivade::MessageDiagnosticSetEcho(false);
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    subbottom::QdxFileFormat qdx;
    subbottom::SegyFileFormat segy;
    subbottom::DatFileFormat dat;
    Play(qdx, bytes);
    Play(segy, bytes);
    Play(dat, bytes);
    return 0;
}
