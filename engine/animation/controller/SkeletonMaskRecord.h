#pragma once
// Owned copies of a layer's skeleton mask: the header and, for a mask with
// elements, one array of them, both from the caller's allocator.
#include <cstdint>

#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

// A mask of `count` elements copied from `elements`, which is read only when
// the count is positive; a count of 0 holds no array.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements,
                                 anivex::memory::Allocator& allocator);
// Frees the elements (when there are any), then the header; null does nothing.
void DestroySkeletonMask(SkeletonMask* mask, anivex::memory::Allocator& allocator);
