// Two-level segregated fit allocator.
//
// Sections: size mapping, block helpers, free lists, split and merge, public API,
// integrity walk.
#include "platform/tlsf/Tlsf.h"

#include <cstddef>
#include <cstring>

namespace tlsf
{
namespace
{
// Works out to 32 first levels of 32 classes each. Sizes below 512 share level 0 in steps of 16
// bytes (512 / 32); each later level covers one power of two, the last ending just below 2^40.
constexpr int kSlLog2 = 5;
constexpr int kSlCount = 1 << kSlLog2;
constexpr int kAlignLog2 = 4;
constexpr int kFlShift = kSlLog2 + kAlignLog2;
constexpr size_t kSmallBlock = size_t(1) << kFlShift;
constexpr int kFlMax = 40;
constexpr int kFlCount = kFlMax - kFlShift + 1;

// Block sizes are multiples of 16, so their low bits are free to hold these flags.
constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagMask = 3;
constexpr size_t kMinPayload = 16;
// A split leaves a remainder only when it can hold a header and a minimal payload.
constexpr size_t kMinSplit = kBlockOverhead + kMinPayload;

static_assert(kFlCount <= 32, "first-level bitmap is 32 bits");

// Header of every block, used or free. The next physical block is found by adding the size, the
// previous one through prevPhys. The two list links overlay the caller's bytes, which is why a
// payload is never smaller than 16.
struct Block
{
    Block* prevPhys;
    size_t sizeAndFlags;
    // Valid only while the block is free (they live in the payload).
    Block* nextFree;
    Block* prevFree;
};
static_assert(sizeof(Block) == 32);
static_assert(offsetof(Block, sizeAndFlags) + sizeof(size_t) == kBlockOverhead,
              "BlockSize() reads the word before the payload");

// Undefined for 0, as is Ffs below; callers pass only non-zero values.
inline int Fls(size_t v)
{
    return 63 - __builtin_clzll(v);
}
inline int Ffs(uint32_t v)
{
    return __builtin_ctz(v);
}

// Works only when a is a power of two.
inline size_t AlignUp(size_t v, size_t a)
{
    return (v + a - 1) & ~(a - 1);
}

// Size -> (first, second) level of the list that holds exactly this size.
inline void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlock)
    {
        fl = 0;
        sl = int(size / (kSmallBlock / kSlCount));
    }
    else
    {
        int msb = Fls(size);
        // Shifting leaves the top six bits, and the xor drops the leading one. For 1040, msb is
        // 10, 1040 >> 5 is 32 and sl becomes 0; fl is 10 - 8 = 2, the class for 1024 to 1055.
        sl = int((size >> (msb - kSlLog2)) ^ (size_t(1) << kSlLog2));
        fl = msb - (kFlShift - 1);
    }
}

// Rounds up to the next list boundary so that any block found there fits.
inline void MappingSearch(size_t size, int& fl, int& sl)
{
    // A search for 1040 becomes 1071 and lands in the class starting at 1056, where every block
    // fits. A free block of exactly 1040 bytes sits one class lower and is passed over. Small
    // classes hold a single aligned size each, so they need no rounding.
    if (size >= kSmallBlock)
        size += (size_t(1) << (Fls(size) - kSlLog2)) - 1;
    MappingInsert(size, fl, sl);
}

inline size_t SizeOf(const Block* b)
{
    return b->sizeAndFlags & ~kFlagMask;
}
inline bool IsFree(const Block* b)
{
    return (b->sizeAndFlags & kFreeBit) != 0;
}
inline bool IsPrevFree(const Block* b)
{
    return (b->sizeAndFlags & kPrevFreeBit) != 0;
}
// s must be a multiple of 16, or it would spill into the flag bits.
inline void SetSize(Block* b, size_t s)
{
    b->sizeAndFlags = s | (b->sizeAndFlags & kFlagMask);
}
inline void SetFreeBit(Block* b, bool v)
{
    b->sizeAndFlags = v ? (b->sizeAndFlags | kFreeBit) : (b->sizeAndFlags & ~kFreeBit);
}
inline void SetPrevFreeBit(Block* b, bool v)
{
    b->sizeAndFlags = v ? (b->sizeAndFlags | kPrevFreeBit) : (b->sizeAndFlags & ~kPrevFreeBit);
}

inline void* Payload(const Block* b)
{
    return reinterpret_cast<char*>(const_cast<Block*>(b)) + kBlockOverhead;
}
inline Block* FromPayload(const void* p)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockOverhead);
}
inline Block* NextPhys(const Block* b)
{
    return reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + SizeOf(b));
}

// Links the next physical block back to b and tells it whether b is free.
inline void LinkNext(Block* b)
{
    // Relies on b's size and free bit being final, so it has to run again after either changes.
    Block* next = NextPhys(b);
    next->prevPhys = b;
    SetPrevFreeBit(next, IsFree(b));
}

// Returns 0 for a request that is too large, tested before rounding so the addition cannot
// overflow. A request of 0 becomes 16 bytes, and 20 becomes 32.
inline size_t AdjustRequest(size_t size)
{
    if (size >= kMaxBlockBytes)
        return 0;
    size_t s = AlignUp(size, kAlignment);
    return s < kMinPayload ? kMinPayload : s;
}
} // namespace

// A second-level bit is set exactly when its list is non-empty, and a first-level bit exactly when
// that level has a second-level bit set. Searches trust the bitmaps without looking at the lists.
struct Control
{
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* lists[kFlCount][kSlCount];
};

namespace
{
// fl and sl must be the class b was inserted under. The bits are cleared only when b was the last
// block in its list.
void RemoveFree(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    if (next)
        next->prevFree = prev;
    if (prev)
        prev->nextFree = next;
    if (c->lists[fl][sl] == b)
    {
        c->lists[fl][sl] = next;
        if (!next)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

// Blocks go in at the head, so within a class the one freed last is reused first.
void InsertFree(Control* c, Block* b, int fl, int sl)
{
    Block* head = c->lists[fl][sl];
    b->nextFree = head;
    b->prevFree = nullptr;
    if (head)
        head->prevFree = b;
    c->lists[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

// The class is derived from the current size, so a block has to be removed before its size
// changes.
void Remove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), fl, sl);
    RemoveFree(c, b, fl, sl);
}

void Insert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), fl, sl);
    InsertFree(c, b, fl, sl);
}

// Takes the first block of the smallest non-empty class that is sure to fit. The block leaves its
// list but keeps its free bit until MarkUsed.
Block* FindSuitable(Control* c, size_t size)
{
    int fl, sl;
    MappingSearch(size, fl, sl);
    // Rounding up can carry a request just below 2^40 to level 32, past the end of the tables.
    if (fl >= kFlCount)
        return nullptr;
    // Masks off the classes below sl, which may be too small.
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        // At level 31 the shift would be by 32, which is undefined, and no higher level exists
        // anyway.
        uint32_t flMap = fl + 1 < 32 ? c->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = Ffs(flMap);
        slMap = c->slBitmap[fl];
    }
    sl = Ffs(slMap);
    Block* b = c->lists[fl][sl];
    RemoveFree(c, b, fl, sl);
    return b;
}

// Cuts b down to `size` bytes and returns the remainder (free, unlinked from lists),
// or null when the remainder would be too small to stand alone.
Block* Split(Block* b, size_t size)
{
    size_t total = SizeOf(b);
    // Cutting 64 from a block of 128 leaves 128 - 64 - 16 = 48. Cutting 64 from 80 leaves no room
    // for a header and 16 bytes, so the block stays at 80.
    if (total < size + kMinSplit)
        return nullptr;
    Block* rest = reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + size);
    // Written whole rather than through SetSize, since this word held payload until now.
    rest->sizeAndFlags = (total - size - kBlockOverhead) | kFreeBit;
    SetSize(b, size);
    rest->prevPhys = b;
    SetPrevFreeBit(rest, IsFree(b));
    LinkNext(rest);
    return rest;
}

// Absorbs the free block following b (already removed from its list) into b.
void Absorb(Block* b, Block* next)
{
    // The absorbed header turns into payload too, hence the extra 16 bytes.
    SetSize(b, SizeOf(b) + kBlockOverhead + SizeOf(next));
    LinkNext(b);
}

// The result may start earlier than b, so callers must carry on with the returned block.
Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        Remove(c, prev);
        Absorb(prev, b);
        b = prev;
    }
    return b;
}

Block* MergeNext(Control* c, Block* b)
{
    // At the end of the pool this is the sentinel, which is never marked free.
    Block* next = NextPhys(b);
    if (IsFree(next))
    {
        Remove(c, next);
        Absorb(b, next);
    }
    return b;
}

void MarkUsed(Block* b)
{
    SetFreeBit(b, false);
    // Clears the following block's previous-free bit; otherwise freeing that block would merge it
    // into this one.
    LinkNext(b);
}

// Returns the tail of a used block beyond `size` to the free lists.
void TrimUsed(Control* c, Block* b, size_t size)
{
    if (Block* rest = Split(b, size))
    {
        // Unlike in Prepare, the block was in use, so a free block may follow the tail and must be
        // joined to it.
        rest = MergeNext(c, rest);
        Insert(c, rest);
    }
}

// Accepts null so that a failed search can be passed straight in.
void* Prepare(Control* c, Block* b, size_t size)
{
    if (!b)
        return nullptr;
    // A free block's physical neighbours are never free, so the tail needs no merge.
    if (Block* rest = Split(b, size))
        Insert(c, rest);
    MarkUsed(b);
    return Payload(b);
}
} // namespace

static_assert(sizeof(Control) <= kControlBytes);

Control* CreateControl(void* memory)
{
    Control* c = static_cast<Control*>(memory);
    // All zero is the valid empty state: null lists and clear bitmaps.
    std::memset(c, 0, sizeof(Control));
    return c;
}

bool AddPool(Control* c, void* memory, size_t bytes)
{
    if (reinterpret_cast<uintptr_t>(memory) % kAlignment != 0)
        return false;
    // Drops a partial unit at the end. A pool of 4096 bytes starts with one free block of 4064,
    // after the first header and the sentinel's.
    bytes &= ~(kAlignment - 1);
    if (bytes < kMinPoolBytes || bytes - 2 * kBlockOverhead >= kMaxBlockBytes)
        return false;
    Block* first = static_cast<Block*>(memory);
    first->prevPhys = nullptr;
    // The previous-free bit stays clear, so merging never steps back past the start of the pool.
    first->sizeAndFlags = (bytes - 2 * kBlockOverhead) | kFreeBit;
    // The sentinel closes the pool: size 0, always used, so merging stops there.
    Block* sentinel = NextPhys(first);
    // Must come before LinkNext, which changes only one flag and keeps the rest of the word.
    sentinel->sizeAndFlags = 0;
    LinkNext(first);
    Insert(c, first);
    return true;
}

bool RemovePoolIfEmpty(Control* c, void* memory)
{
    Block* first = static_cast<Block*>(memory);
    // Free neighbours are always merged, so a pool with nothing in use is one free block followed
    // directly by the sentinel.
    if (!IsFree(first) || SizeOf(NextPhys(first)) != 0)
        return false;
    Remove(c, first);
    return true;
}

void* Allocate(Control* c, size_t size)
{
    size_t adjusted = AdjustRequest(size);
    if (!adjusted)
        return nullptr;
    return Prepare(c, FindSuitable(c, adjusted), adjusted);
}

void* AllocateAligned(Control* c, size_t alignment, size_t size)
{
    if (alignment <= kAlignment)
        return Allocate(c, size);
    if (alignment & (alignment - 1))
        return nullptr;
    size_t adjusted = AdjustRequest(size);
    if (!adjusted || alignment >= kMaxBlockBytes / 2)
        return nullptr;
    // Room for the worst-case lead-in: a gap that must itself form a free block.
    size_t withGap = AdjustRequest(adjusted + alignment + kMinSplit);
    if (!withGap)
        return nullptr;
    Block* b = FindSuitable(c, withGap);
    if (!b)
        return nullptr;
    uintptr_t payload = reinterpret_cast<uintptr_t>(Payload(b));
    uintptr_t aligned = AlignUp(payload, alignment);
    // With alignment 64, a payload at 1040 moves to 1088, a gap of 48. At 1072 the gap would be
    // 16, too small for a block, so the search restarts from 1104 and gives 1152, a gap of 80.
    if (aligned != payload && aligned - payload < kMinSplit)
        aligned = AlignUp(payload + kMinSplit, alignment);
    size_t gap = aligned - payload;
    if (gap)
    {
        // The lead-in stays free; the aligned remainder becomes the block.
        Block* lead = b;
        Block* body = reinterpret_cast<Block*>(reinterpret_cast<char*>(b) + gap);
        size_t total = SizeOf(lead);
        body->sizeAndFlags = (total - gap) | kFreeBit;
        // The gap runs from payload to payload, so it includes the body's header: a gap of 80
        // leaves a lead of 64 bytes.
        SetSize(lead, gap - kBlockOverhead);
        body->prevPhys = lead;
        SetPrevFreeBit(body, true);
        LinkNext(body);
        Insert(c, lead);
        b = body;
    }
    return Prepare(c, b, adjusted);
}

size_t AllocateRun(Control* c, size_t blockSize, size_t count, size_t alignment, void** out)
{
    size_t adjusted = AdjustRequest(blockSize);
    if (!adjusted || count == 0)
        return 0;
    // When no run of this length fits, half the count is tried, down to a single block.
    for (; count > 0; count /= 2)
    {
        // The search accounts for the first header itself, so only those between blocks are added.
        // Four blocks of 64 need 4 * 80 - 16 = 304 bytes.
        size_t total = count * (adjusted + kBlockOverhead) - kBlockOverhead;
        if (total / count < adjusted)
            continue;
        void* first = AllocateAligned(c, alignment, total);
        if (!first)
            continue;
        Block* b = FromPayload(first);
        for (size_t i = 0; i + 1 < count; ++i)
        {
            out[i] = Payload(b);
            // Never null here, because at least one more header and block always remain. Split
            // marks the remainder free, so it is marked used before the next round.
            Block* rest = Split(b, adjusted);
            MarkUsed(rest);
            b = rest;
        }
        out[count - 1] = Payload(b);
        return count;
    }
    return 0;
}

void Free(Control* c, void* p)
{
    if (!p)
        return;
    Block* b = FromPayload(p);
    SetFreeBit(b, true);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    // When nothing was merged, the following block still has this one recorded as used.
    LinkNext(b);
    Insert(c, b);
}

void* Reallocate(Control* c, void* p, size_t size, size_t alignment)
{
    if (!p)
        return AllocateAligned(c, alignment, size);
    Block* b = FromPayload(p);
    size_t current = SizeOf(b);
    size_t adjusted = AdjustRequest(size);
    // As with any failure here, the old block stays valid and unchanged.
    if (!adjusted)
        return nullptr;
    bool alignedOk = alignment <= kAlignment || reinterpret_cast<uintptr_t>(p) % alignment == 0;
    if (alignedOk)
    {
        if (adjusted <= current)
        {
            TrimUsed(c, b, adjusted);
            return p;
        }
        Block* next = NextPhys(b);
        // Growing in place also gains the neighbour's header. Whatever exceeds the request is
        // split off again below.
        if (IsFree(next) && current + kBlockOverhead + SizeOf(next) >= adjusted)
        {
            Remove(c, next);
            Absorb(b, next);
            MarkUsed(b);
            TrimUsed(c, b, adjusted);
            return p;
        }
    }
    void* fresh = AllocateAligned(c, alignment, size);
    if (!fresh)
        return nullptr;
    // The new block may be smaller than the old one when only the alignment forced the move.
    std::memcpy(fresh, p, current < size ? current : size);
    Free(c, p);
    return fresh;
}

// Starts from the free lists, so used blocks are seen only as neighbours of free ones.
bool CheckIntegrity(const Control* c)
{
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        bool flBit = (c->flBitmap >> fl) & 1;
        if (flBit != (c->slBitmap[fl] != 0))
            return false;
        for (int sl = 0; sl < kSlCount; ++sl)
        {
            const Block* b = c->lists[fl][sl];
            bool slBit = (c->slBitmap[fl] >> sl) & 1;
            if (slBit != (b != nullptr))
                return false;
            const Block* prev = nullptr;
            for (; b; prev = b, b = b->nextFree)
            {
                int f, s;
                MappingInsert(SizeOf(b), f, s);
                if (!IsFree(b) || b->prevFree != prev || f != fl || s != sl)
                    return false;
                // Free neighbours would have been merged.
                if (IsPrevFree(b) || IsFree(NextPhys(b)) || !IsPrevFree(NextPhys(b)))
                    return false;
            }
        }
    }
    return true;
}

// memory must be the start of a pool. The walk stops at the zero-sized sentinel, and the byte
// counts leave out headers.
PoolUsage WalkPool(const void* memory)
{
    PoolUsage u{};
    const Block* b = static_cast<const Block*>(memory);
    while (SizeOf(b) != 0)
    {
        size_t s = SizeOf(b);
        if (IsFree(b))
        {
            u.freeBytes += s;
            u.freeBlocks++;
            if (s > u.largestFree)
                u.largestFree = s;
        }
        else
        {
            u.usedBytes += s;
            u.usedBlocks++;
        }
        b = NextPhys(b);
    }
    return u;
}
} // namespace tlsf
