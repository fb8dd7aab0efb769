#pragma once
// Pixel blocks of the layered texture kinds (arrays and volumes): one plain
// allocation under the texture label, 32-byte aligned, with `padding` zero
// bytes after the pixels so that per-pixel readers may load a whole pixel
// past the last one.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class ImageReference;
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

// Creation checks the layered kinds share. Each reports a refusal as an
// error with the object's id and answers false; `kind` is the class name
// the messages give.
void ReportLayeredTextureError(const Object* owner, const char* message);
// "<kind> is not supported on this platform/GPU".
bool CheckLayeredTextureSupported(const Object* owner, bool supported, const char* kind);
// "Invalid texture format (<format>) for <kind>".
bool CheckLayeredTextureFormat(const Object* owner, int32_t format, const char* kind);
// 1 <= value <= maximum, else "<kind> has out of range <what> (got <value> max supported <maximum>)".
bool CheckLayeredTextureExtent(const Object* owner, const char* kind, const char* what, int32_t value, int32_t maximum);

// Layers that each keep their whole mip chain (`layerSize` bytes apart),
// reordered the way the device takes them: levels one after the other, each
// holding every layer.
void GatherLayersByLevel(const uint8_t* layers, uint64_t layerSize, int32_t layerCount, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, dynamic_array<uint8_t>& out);
// The same into `out`, which holds layerSize x layerCount bytes; answers the
// bytes written.
size_t GatherLayersByLevel(const uint8_t* layers, uint64_t layerSize, int32_t layerCount, int32_t width, int32_t height,
                           int32_t format, int32_t mipCount, uint8_t* out);

// Blits the top level of one layer (`bytes` readable from `layer`) into the
// destination, decoding a compressed format first; false without pixels,
// with a layer shorter than its top level, or when the blit refuses.
bool ExtractLayerImage(const uint8_t* layer, uint64_t bytes, int32_t width, int32_t height, int32_t format,
                       ImageReference& destination, int32_t blitMode);
