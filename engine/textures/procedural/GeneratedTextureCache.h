#pragma once
// The on-disk form of procedural outputs: one folder per material, named
// after the material's content hash, holding one file per output named
// "%u.cache" after the output's graph uid. A file is a 20-byte header (magic
// 0xF0000D01, the image descriptor, the compressed and uncompressed sizes)
// and one LZ4 block of the pixels of every mip level. A file is valid only
// when its magic matches and its length is the compressed size plus 20.
#include <cstddef>
#include <cstdint>

#include "engine/core/strings/CoreString.h"

constexpr uint32_t kGeneratedTextureCacheMagic = 0xF0000D01u;
constexpr size_t kGeneratedTextureCacheHeaderSize = 20;

// A computed output: the descriptor the cache keeps (bytes 4 to 11 of the
// file) and its pixels, owned by whoever allocated them.
struct GeneratedImage
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;     // the kit's pixel format
    uint8_t descriptor = 0; // carried unchanged
    uint8_t mipCount = 0;   // 0: the full chain
    uint8_t reserved = 0;
    uint8_t* pixels = nullptr;
    uint32_t size = 0; // bytes of every mip level
};

// Each hash byte as unsigned decimal without leading zeros, one after another.
CoreString GetGeneratedTextureCacheFolderName(const uint8_t hash[16]);
// "<folder>/<uid>.cache".
CoreString GetGeneratedTextureCacheFilePath(const char* folder, uint32_t graphUid);

// Writes the header and the compressed pixels; false (with the message the
// failure calls for, and no file left behind) when it cannot.
bool WriteGeneratedTextureCacheFile(const char* path, const GeneratedImage& image);
// Whether the file has the magic and the length its header promises.
bool IsGeneratedTextureCacheFileValid(const char* path);
// Reads a valid file into `out`; its pixels come from `allocate` (size,
// alignment 16) and belong to the caller. False for an invalid file, a
// zero size, a failed allocation or a block that does not decompress to
// the promised size (the pixels are then released with `release`).
bool ReadGeneratedTextureCacheFile(const char* path, GeneratedImage& out, void* (*allocate)(size_t size, size_t align),
                                   void (*release)(void* block));
