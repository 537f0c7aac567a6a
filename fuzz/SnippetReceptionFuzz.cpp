// Target snippets as Nerivade's target link delivers them to contactbook's
// reception: the input is a run of messages, each a type chooser byte (start,
// sonar line, end, open request, anything), a two-byte length and that many
// payload bytes; start and line payloads keep their wire layout, so that the
// fuzzer reaches the targets built from them and written as candidates.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "contactbook/ContactbookSettings.h"
#include "contactbook/TargetReception.h"
#include "contactbook/TargetView.h"
#include "contactbook/TargetWriter.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"

namespace {

constexpr std::uint16_t kTypes[] = {nerivade::MessageTypeTargetStart, nerivade::MessageTypeSonarData,
                                    nerivade::MessageTypeSonarData,   nerivade::MessageTypeSonarData,
                                    nerivade::MessageTypeTargetEnd,   nerivade::MessageTypeTargetOpen};

struct Rig {
    Rig() : reception(settings, view, writer)
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path() / "snippet-fuzz";
        std::filesystem::create_directories(base / "targets");
        std::filesystem::create_directories(base / "candidates");
        settings.targetPath = (base / "targets").string();
        settings.candidatePath = (base / "candidates").string();
    }
    contactbook::ContactbookSettings settings;
    contactbook::TargetView view;
    contactbook::TargetWriter writer;
    contactbook::TargetReception reception;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    std::span<const std::uint8_t> rest(data, size);
    int messages = 0;
    while (rest.size() >= 3 && messages++ < 64) {
        const std::uint8_t chooser = rest[0];
        const std::size_t length = std::min<std::size_t>(rest[1] | rest[2] << 8, rest.size() - 3);
        const std::span<const std::uint8_t> payload = rest.subspan(3, length);
        rest = rest.subspan(3 + length);
        const std::uint16_t type = chooser < 240 ? kTypes[chooser % std::size(kTypes)] : chooser * 7u;
        // The header's length tells the truth unless the chooser's top bit says otherwise.
        const auto claimed = static_cast<std::uint32_t>(payload.size() + ((chooser & 0x80) ? chooser : 0));
        const nerivade::SonarMessageHeader h = nerivade::SonarMessageHeader::Make(type, 2, 20, chooser & 1, claimed);
        std::vector<std::uint8_t> message(16);
        h.Write(message);
        message.insert(message.end(), payload.begin(), payload.end());
        rig.reception.HandleMessage(message);
    }
    // The candidate files the snippets made, so the folder never grows.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(rig.settings.candidatePath, ec))
        std::filesystem::remove(entry.path(), ec);
    return 0;
}
