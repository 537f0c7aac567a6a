// Any bytes handed to the sentence parser, with every option combination;
// the result is stamped into a header so the slot values are used too.

#include "core/SonarDataHeader.h"
#include "navigation/NavigationRecord.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static nerivade::NavigationRecord record;
    if (size == 0) return 0;
    record.RemoveOptions(0x3);
    record.AddOptions(data[0] & 0x3);
    nerivade::UpdateContext context;
    context.channel = data[0] >> 4;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    record.ParseNmeaSentence(context, text, 1700000000 + (data[0] & 0x7), 0);
    nerivade::SonarDataHeader header;
    header.TimeSince1970 = 1700000001;
    header.SampleIntervalInNS = data[0];
    record.StampSonarData(header, data[0] & 0x3F, data[0] >> 2, 0);
    int n = data[0] % 32;
    record.FindRecentSentence(n, -1, -1);
    return 0;
}
