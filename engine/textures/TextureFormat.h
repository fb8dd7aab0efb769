#pragma once
// Texture formats: sizes, blocks and predicates of the stored `TextureFormat`
// numbers, the rules that size a texture on the device, and the checks that
// keep a texture's sampler settings within what the device can filter.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GLTextureSettings;

int32_t GetBytesPerPixel(int32_t format);
int32_t GetRowBytes(int32_t width, int32_t format);
// 0 for compressed formats.
int32_t GetBytesPerPixelIfUncompressed(int32_t format);
bool IsValidTextureFormat(int32_t format);
// The block-compressed set: 10-12, 24-36, 41-59 (60 and 61 are not in it).
bool IsCompressedTextureFormat(int32_t format);
bool IsCompressedETCTextureFormat(int32_t format);
bool IsASTCTextureFormat(int32_t format);
// Edge of an ASTC format's square block (0 for other formats).
int32_t GetASTCBlockEdge(int32_t format);
int32_t GetBlockSize(int32_t format);
int32_t GetMinimumTextureSize(int32_t format);
bool IsNPOTSupported(bool mipmapped);
int32_t GetGPUTextureSize(int32_t size, bool mipmapped, int32_t format);
int32_t ComputeMipReadLevel(int32_t w1, int32_t h1, int32_t w2, int32_t h2);
bool IsEXREncodableFormat(int32_t format);
bool HasAlphaChannel(int32_t format);
bool IsReadPixelsFormat(int32_t format, int32_t renderer);
bool IsDepthRenderTextureFormat(int32_t format);
bool IsHDRRenderTextureFormat(int32_t format);
// Compressed, and the device cannot sample it.
bool NeedsDecompression(int32_t format);
void ValidateTextureSettingsForFormat(GLTextureSettings& settings, int32_t format);
void ValidateRenderTextureSettingsForFormat(GLTextureSettings& settings, int32_t format);
bool IsPowerOfTwo(int32_t value);
int32_t NextPowerOfTwo(int32_t value);
