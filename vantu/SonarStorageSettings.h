#pragma once
// The sonar's in-bottle recording settings (section "SonarStorage"). Flags
// bit 1 lets the program send the recording commands.

#include <cstdint>
#include <string>

namespace vantu {

struct SonarStorageSettings {
    static constexpr std::size_t RecordFileMax = 59;

    std::string RecordFile;
    std::int32_t MasterEnable = 0;
    std::int32_t PlaybackEnable = 0;
    std::int32_t Flags = 1;

    void Load();
    void Save() const;
    bool operator==(const SonarStorageSettings&) const = default;
};

} // namespace vantu
