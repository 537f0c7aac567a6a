/*
 * Keeps the newest display lines in a ring that owns its copies. Add writes at head_ and moves it
 * on, and GetRecent counts back from head_, so a returned pointer lasts only until its slot is
 * overwritten or Resize runs.
 */
#include "display/waterfall/SonarDataCache.h"

#include "core/LittleEndian.h"

#include "platform/profile/CScan.h"
#include "platform/profile/Profile.h"

#include <algorithm>
#include <utility>

namespace vantu {

SonarDataCacheElement::SonarDataCacheElement(int n) : length(std::max(n, 0))
{
    if (n >= 1) {
        processed.assign(static_cast<std::size_t>(n), 0);
        raw.assign(static_cast<std::size_t>(n), 0);
    }
}

double SonarDataCacheElement::TowfishDepthMetres() const
{
    constexpr std::size_t DepthMmAt = 136;
    return nerivade::LeReadI32(header, DepthMmAt) / 1000.0;
}

namespace {

int ProfileCacheSize()
{
    const std::string text = platform::profile::GetProfileString("WaterFall", "CacheSize", "");
    const auto value = platform::profile::ScanInt(text);
    // Zero is accepted and gives a ring that stores nothing.
    if (!value || *value < 0 || *value > 1000000)
        return SonarDataCache::DefaultSize;
    return static_cast<int>(*value);
}

} // namespace

SonarDataCache::SonarDataCache() : SonarDataCache(ProfileCacheSize()) {}

SonarDataCache::SonarDataCache(int size) { Resize(size); }

void SonarDataCache::Resize(int size)
{
    // Clearing first empties the slots that resize would otherwise keep.
    ring_.clear();
    ring_.resize(static_cast<std::size_t>(std::max(size, 0)));
    head_ = 0;
}

void SonarDataCache::Add(const SonarDataCacheElement& element)
{
    // Counted even when nothing is stored.
    ++addCount_;
    const int size = GetSize();
    if (size == 0)
        return;
    ring_[static_cast<std::size_t>(head_)] = std::make_unique<SonarDataCacheElement>(element);
    head_ = (head_ + 1) % size;
}

const SonarDataCacheElement* SonarDataCache::GetRecent(int age) const
{
    const int size = GetSize();
    if (age < 0 || age >= size - GuardSlots)
        return nullptr;
    // With size 200 and head_ 3, age 0 reads slot 2 and age 5 slot 197. A slot not yet filled
    // gives null.
    return ring_[static_cast<std::size_t>((head_ + size - age - 1) % size)].get();
}

SonarDataCacheElement* SonarDataCache::GetRecent(int age)
{
    // as_const selects the const overload; without it this would call itself.
    return const_cast<SonarDataCacheElement*>(std::as_const(*this).GetRecent(age));
}

} // namespace vantu
