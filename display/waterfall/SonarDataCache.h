#pragma once
// One processed display line (a ping header and two byte images of one
// display) and the fixed ring of recent lines per display that the views
// read by age. The ring belongs to the user-interface thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantu {

struct SonarDataCacheElement {
    static constexpr int HeaderBytes = 240;

    // Both images of `length` bytes (none below 1); every other field 0.
    explicit SonarDataCacheElement(int length = 0);

    // The towfish depth the ping's header carries (millimetres at byte
    // 136), in metres.
    double TowfishDepthMetres() const;

    std::array<std::uint8_t, HeaderBytes> header{};
    std::int32_t length = 0;
    std::int32_t display = 0;
    std::int32_t startSample = 0;
    std::int32_t dual = 0;
    std::int32_t bottomSample = 0;
    std::int32_t heaveSamples = 0;
    float reflectionCoefficient = 0;
    float levelScale = 0;
    // Distance run by the vessel up to this ping, metres (for the distance
    // indicator); 0 where the program keeps none.
    double distanceRun = 0;
    // Sample of the seabed (0) and internal layer (1) mark an extension put
    // on this ping; 0 none.
    std::array<std::int16_t, 2> layerMarks{};
    std::vector<std::uint8_t> processed;
    std::vector<std::uint8_t> raw;
};

class SonarDataCache {
public:
    // The ten slots next to be overwritten are never handed out.
    static constexpr int GuardSlots = 10;
    static constexpr int DefaultSize = 200;

    // "CacheSize" of section "WaterFall" of the application profile (200).
    SonarDataCache();
    explicit SonarDataCache(int size);

    // Drops every line; the add count stays.
    void Resize(int size);
    // Stores a copy at the head (a ring of size 0 stores nothing).
    void Add(const SonarDataCacheElement& element);
    // The line `age` adds ago (0 newest), or null.
    const SonarDataCacheElement* GetRecent(int age) const;
    // The same line, for an extension writing its marks into it.
    SonarDataCacheElement* GetRecent(int age);
    int GetAddCount() const { return addCount_; }
    int GetSize() const { return static_cast<int>(ring_.size()); }

private:
    int addCount_ = 0;
    int head_ = 0;
    std::vector<std::unique_ptr<SonarDataCacheElement>> ring_;
};

} // namespace vantu
