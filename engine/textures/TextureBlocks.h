#pragma once
// Pixel blocks of the layered texture kinds (arrays and volumes): one plain
// allocation under the texture label, 32-byte aligned, with `padding` zero
// bytes after the pixels so that per-pixel readers may load a whole pixel
// past the last one.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class Object;

// A block of `size` pixel bytes, every one set to `fill`; null when it cannot be had.
uint8_t* AllocateTextureBlock(uint64_t size, size_t padding, uint8_t fill);
void FreeTextureBlock(uint8_t*& block);
// The stored pixels of a read texture: a fresh block of `claimed` bytes when
// the description is sane and the store holds at least that many (never
// more than was stored is taken); else null and `size` 0.
uint8_t* CopyStoredTextureBlock(const dynamic_array<uint8_t>& stored, uint64_t claimed, bool sane, size_t padding,
                                uint64_t& size);
// The 2 GiB limit of layered textures, reported with the object's id.
bool CheckTextureBlockSize(const Object* owner, uint64_t size, const char* message);

// Layers that each keep their whole mip chain (`layerSize` bytes apart),
// reordered the way the device takes them: levels one after the other, each
// holding every layer.
void GatherLayersByLevel(const uint8_t* layers, uint64_t layerSize, int32_t layerCount, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, dynamic_array<uint8_t>& out);
