#include "core/SonarMessageHeader.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

namespace nerivade {

// The block: this prefix, then the message bytes. Two words keep the bytes
// 16-byte aligned.
struct SonarMessage {
    std::size_t size;     // message bytes in use
    std::size_t capacity; // message bytes allocated (a reused block may hold more)
};
static_assert(sizeof(SonarMessage) == 2 * sizeof(std::size_t));

namespace {

std::uint8_t* BytesOf(SonarMessage* m) { return reinterpret_cast<std::uint8_t*>(m + 1); }
const std::uint8_t* BytesOf(const SonarMessage* m) { return reinterpret_cast<const std::uint8_t*>(m + 1); }

#if defined(__SANITIZE_ADDRESS__)
#define NERIVADE_BLOCK_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NERIVADE_BLOCK_CACHE 0
#endif
#endif
#ifndef NERIVADE_BLOCK_CACHE
#define NERIVADE_BLOCK_CACHE 1
#endif

// Recently freed large blocks, kept for the next allocation of the same size.
// A link posts a stream of pings of one size, allocated on its thread and
// freed on the hub's: handed back to the heap, the freed memory at the heap's
// top is returned to the system and the next pings fault it in again, page by
// page. Sizes are rounded up to whole granules so that pings of nearly the
// same size share blocks. Bounded in bytes and in distinct sizes; a size no
// longer seen (the range changed) makes room for new ones. Off under
// AddressSanitizer, so that it sees every free.
class BlockCache {
public:
    static constexpr std::size_t MinBytes = 4096;     // smaller ones: the heap is fast enough
    static constexpr std::size_t MaxBytes = 1u << 20; // a sonar link's largest message and a little
    static constexpr std::size_t Granule = 256;
    static constexpr std::size_t MaxCachedBytes = SonarMessageMaxCachedBytes;
    static constexpr std::uint64_t StaleAfter = 4096; // cache operations without a use

    static std::size_t Capacity(std::size_t bytes)
    {
        return Cacheable(bytes) ? (bytes + Granule - 1) / Granule * Granule : bytes;
    }

    SonarMessage* Take(std::size_t capacity)
    {
        if (!Cacheable(capacity))
            return nullptr;
        std::lock_guard lock(lock_);
        ++clock_;
        for (Bin& bin : bins_) {
            if (bin.capacity == capacity && bin.count > 0) {
                bin.lastUse = clock_;
                cachedBytes_ -= capacity;
                return bin.blocks[--bin.count];
            }
        }
        return nullptr;
    }

    // False when the block is not kept: the caller frees it.
    bool Keep(SonarMessage* m)
    {
        const std::size_t capacity = m->capacity;
        if (!Cacheable(capacity))
            return false;
        std::array<SonarMessage*, Bin::Slots> stale; // filled up to staleCount only
        std::size_t staleCount = 0;
        bool kept = false;
        {
            std::lock_guard lock(lock_);
            ++clock_;
            Bin* target = Place(capacity);
            if (!target || cachedBytes_ + capacity > MaxCachedBytes) {
                staleCount = Evict(stale, capacity);
                target = Place(capacity);
            }
            if (target && cachedBytes_ + capacity <= MaxCachedBytes) {
                target->capacity = capacity;
                target->lastUse = clock_;
                target->blocks[target->count++] = m;
                cachedBytes_ += capacity;
                kept = true;
            }
        }
        for (std::size_t i = 0; i < staleCount; ++i) // freed outside the lock
            ::operator delete(static_cast<void*>(stale[i]));
        return kept;
    }

    std::size_t CachedBytes()
    {
        std::lock_guard lock(lock_);
        return cachedBytes_;
    }

private:
    struct Bin {
        static constexpr std::size_t Slots = 1024;
        std::size_t capacity = 0;
        std::size_t count = 0;
        std::uint64_t lastUse = 0;
        std::array<SonarMessage*, Slots> blocks{};
    };

    static bool Cacheable(std::size_t bytes)
    {
        return NERIVADE_BLOCK_CACHE && bytes >= MinBytes && bytes <= MaxBytes;
    }

    // The bin of this size, else an empty one; null when neither has room.
    Bin* Place(std::size_t capacity)
    {
        Bin* empty = nullptr;
        for (Bin& bin : bins_) {
            if (bin.capacity == capacity)
                return bin.count < Bin::Slots ? &bin : nullptr;
            if (!empty && bin.count == 0)
                empty = &bin;
        }
        return empty;
    }

    // Moves the blocks of the longest unused size, if it is stale, to `out`;
    // returns how many.
    std::size_t Evict(std::array<SonarMessage*, Bin::Slots>& out, std::size_t keepCapacity)
    {
        Bin* oldest = nullptr;
        for (Bin& bin : bins_)
            if (bin.count > 0 && bin.capacity != keepCapacity && (!oldest || bin.lastUse < oldest->lastUse))
                oldest = &bin;
        if (!oldest || clock_ - oldest->lastUse < StaleAfter)
            return 0;
        const std::size_t n = oldest->count;
        std::copy_n(oldest->blocks.begin(), n, out.begin());
        cachedBytes_ -= n * oldest->capacity;
        oldest->count = 0;
        return n;
    }

    std::mutex lock_;
    std::array<Bin, 8> bins_{};
    std::size_t cachedBytes_ = 0;
    std::uint64_t clock_ = 0;
};

BlockCache& Cache()
{
    // Never destroyed: blocks may still be freed while static objects go.
    static BlockCache* cache = new BlockCache;
    return *cache;
}

SonarMessage* AllocateBlock(std::size_t totalBytes)
{
    if (totalBytes < SonarMessageHeader::Size || totalBytes > SonarMessageMaxBlockBytes)
        return nullptr;
    const std::size_t capacity = BlockCache::Capacity(totalBytes);
    if (SonarMessage* m = Cache().Take(capacity)) {
        m->size = totalBytes;
        return m;
    }
    void* raw = ::operator new(sizeof(SonarMessage) + capacity, std::nothrow);
    if (!raw)
        return nullptr;
    return new (raw) SonarMessage{totalBytes, capacity};
}

} // namespace

SonarMessageHeader SonarMessageHeader::Make(std::uint16_t type, std::uint8_t command,
                                            std::uint8_t sub, std::uint8_t chan,
                                            std::uint32_t payload)
{
    SonarMessageHeader h;
    h.messageType = type;
    h.commandType = command;
    h.subsystem = sub;
    h.channel = chan;
    h.payloadBytes = payload;
    return h;
}

bool SonarMessageHeader::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    marker = LeRead16(b, 0);
    protocolVersion = LeRead8(b, 2);
    clientLink = LeRead8(b, 3);
    messageType = LeRead16(b, 4);
    commandType = LeRead8(b, 6);
    subsystem = LeRead8(b, 7);
    channel = LeRead8(b, 8);
    sequence = LeRead8(b, 9);
    reserved = LeRead16(b, 10);
    payloadBytes = LeRead32(b, 12);
    return true;
}

bool SonarMessageHeader::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    LeWrite16(b, 0, marker);
    LeWrite8(b, 2, protocolVersion);
    LeWrite8(b, 3, clientLink);
    LeWrite16(b, 4, messageType);
    LeWrite8(b, 6, commandType);
    LeWrite8(b, 7, subsystem);
    LeWrite8(b, 8, channel);
    LeWrite8(b, 9, sequence);
    LeWrite16(b, 10, reserved);
    LeWrite32(b, 12, payloadBytes);
    return true;
}

SonarMessage* SonarMessageAllocate(std::size_t totalBytes)
{
    SonarMessage* m = AllocateBlock(totalBytes);
    if (m)
        std::memset(BytesOf(m), 0, totalBytes);
    return m;
}

SonarMessage* SonarMessageAllocateUnfilled(std::size_t totalBytes)
{
    return AllocateBlock(totalBytes);
}

SonarMessage* SonarMessageCreate(SonarMessageHeader header, std::span<const std::uint8_t> payload)
{
    if (payload.size() > SonarMessageMaxBlockBytes - SonarMessageHeader::Size)
        return nullptr;
    SonarMessage* m = SonarMessageAllocateUnfilled(SonarMessageHeader::Size + payload.size());
    if (!m)
        return nullptr;
    header.payloadBytes = static_cast<std::uint32_t>(payload.size());
    SonarMessageSetHeader(m, header);
    if (!payload.empty())
        std::memcpy(BytesOf(m) + SonarMessageHeader::Size, payload.data(), payload.size());
    return m;
}

SonarMessage* SonarMessageClone(const SonarMessage* message)
{
    if (!message)
        return nullptr;
    SonarMessage* copy = SonarMessageAllocateUnfilled(message->size);
    if (copy)
        std::memcpy(BytesOf(copy), BytesOf(message), message->size);
    return copy;
}

void SonarMessageFree(SonarMessage* message)
{
    if (!message)
        return;
    if (Cache().Keep(message))
        return;
    message->~SonarMessage();
    ::operator delete(static_cast<void*>(message));
}

bool SonarMessageCacheEnabled()
{
    return NERIVADE_BLOCK_CACHE != 0;
}

std::size_t SonarMessageCachedBytes()
{
    return Cache().CachedBytes();
}

std::span<std::uint8_t> SonarMessageBytes(SonarMessage* message)
{
    if (!message)
        return {};
    return {BytesOf(message), message->size};
}

std::span<const std::uint8_t> SonarMessageBytes(const SonarMessage* message)
{
    if (!message)
        return {};
    return {BytesOf(message), message->size};
}

SonarMessageHeader SonarMessageGetHeader(const SonarMessage* message)
{
    SonarMessageHeader h;
    h.marker = 0;
    h.protocolVersion = 0;
    h.sequence = 0;
    h.Read(SonarMessageBytes(message));
    return h;
}

void SonarMessageSetHeader(SonarMessage* message, const SonarMessageHeader& header)
{
    header.Write(SonarMessageBytes(message));
}

std::span<std::uint8_t> SonarMessagePayload(SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    if (bytes.size() < SonarMessageHeader::Size)
        return {};
    std::size_t announced = LeRead32(bytes, 12);
    std::size_t held = bytes.size() - SonarMessageHeader::Size;
    return bytes.subspan(SonarMessageHeader::Size, std::min(announced, held));
}

std::span<const std::uint8_t> SonarMessagePayload(const SonarMessage* message)
{
    return SonarMessagePayload(const_cast<SonarMessage*>(message));
}

bool SonarMessageIsComplete(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    if (bytes.size() < SonarMessageHeader::Size)
        return false;
    return static_cast<std::size_t>(LeRead32(bytes, 12)) <= bytes.size() - SonarMessageHeader::Size;
}

std::uint16_t SonarMessageType(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    return bytes.size() >= SonarMessageHeader::Size ? LeRead16(bytes, 4) : 0;
}

std::uint8_t SonarMessageCommandType(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    return bytes.size() >= SonarMessageHeader::Size ? bytes[6] : 0;
}

} // namespace nerivade
