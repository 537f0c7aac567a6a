/*
 * Converts the responder block to and from its fixed little-endian layout and keeps two of its
 * fields in the settings. ToBytes and FromBytes must use the same offsets, since the words are
 * carried by position alone. Load and Save must likewise agree on their key names.
 */
#include "core/ResponderSettings.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"

namespace nerivade {

// Three leading words, Words, the rate and Further make 34 words of 4 bytes; a new field that
// changes the sum stops the build here.
static_assert(4 * (3 + 3 + 1 + 27) == ResponderSettings::Size);

std::array<std::uint8_t, ResponderSettings::Size> ResponderSettings::ToBytes() const
{
    std::array<std::uint8_t, Size> out{};
    LeWriteI32(out, 0, MessageWord);
    LeWriteI32(out, 4, ResponderParameter);
    LeWriteI32(out, 8, TriggerMode);
    for (std::size_t i = 0; i < Words.size(); ++i)
        LeWriteI32(out, 12 + 4 * i, Words[i]);
    LeWriteFloat(out, 24, TriggerRate);
    // Offset 28 follows the rate at 24; the last of the 27 words ends at byte 136.
    for (std::size_t i = 0; i < Further.size(); ++i)
        LeWrite32(out, 28 + 4 * i, Further[i]);
    return out;
}

bool ResponderSettings::FromBytes(std::span<const std::uint8_t> bytes)
{
    // Checked before the first assignment, so a short block can't leave the fields half changed.
    if (bytes.size() < Size)
        return false;
    MessageWord = LeReadI32(bytes, 0);
    ResponderParameter = LeReadI32(bytes, 4);
    TriggerMode = LeReadI32(bytes, 8);
    for (std::size_t i = 0; i < Words.size(); ++i)
        Words[i] = LeReadI32(bytes, 12 + 4 * i);
    TriggerRate = LeReadFloat(bytes, 24);
    for (std::size_t i = 0; i < Further.size(); ++i)
        Further[i] = LeRead32(bytes, 28 + 4 * i);
    return true;
}

void ResponderSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Responder");
    TriggerMode = SettingsReadInt(s, "TriggerMode", 0);
    TriggerRate = SettingsReadFloat(s, "TriggerRate", 1.0f);
}

void ResponderSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Responder");
    SettingsWriteInt(s, "TriggerMode", TriggerMode);
    SettingsWriteFloat(s, "TriggerRate", TriggerRate);
}

} // namespace nerivade
