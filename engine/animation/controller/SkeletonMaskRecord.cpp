/*
 * Builds and frees a skeleton mask as two separate allocations, so DestroySkeletonMask needs the
 * allocator that CreateSkeletonMask drew from.
 */
#include "engine/animation/controller/SkeletonMaskRecord.h"

#include <cstring>
#include <new>

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements,
                                 anivex::memory::Allocator& allocator)
{
    SkeletonMask* mask = new (allocator.Allocate(sizeof(SkeletonMask), 8)) SkeletonMask();
    mask->m_Data.count = count;
    if (count == 0)
        return mask;
    auto* copy = static_cast<SkeletonMaskElement*>(allocator.Allocate(sizeof(SkeletonMaskElement) * count, 4));
    // With null elements and a positive count, these zeros are the mask's final contents;
    // otherwise the copy below overwrites them all.
    std::memset(static_cast<void*>(copy), 0, sizeof(SkeletonMaskElement) * count);
    if (elements != nullptr)
        std::memcpy(static_cast<void*>(copy), elements, sizeof(SkeletonMaskElement) * count);
    mask->m_Data.data.Set(copy);
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, anivex::memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    // The array is reachable only through the header, so it is freed first.
    if (mask->m_Data.data.Get() != nullptr)
        allocator.Deallocate(mask->m_Data.data.Get());
    allocator.Deallocate(mask);
}
