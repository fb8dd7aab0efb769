#pragma once
// The compiled programs of a shader: one LZ4-compressed slice per shader
// compiler platform travels with the stored shader; while it is read the
// slice of the current renderer is chosen and decompressed into the shader's
// program blob, a table of entries, one per compiled variant.
//
// Blob: u32 entry count N, then N (offset, length) pairs; all words 32-bit
// little-endian. Entry: magic, GPU program type, four reserved words,
// keywords, code, source channel bits, channel pairs, constant buffers with
// their parameters, bindings (see ParseShaderProgramBlobEntry). Every read is
// bounded by the entry and the entry by the blob.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class IDecompressor;
struct SerializedSubProgram;

constexpr uint32_t kShaderProgramBlobMagic = 0xc044f32u;

// Shader compiler platform of a renderer id (0 to 23; 20 for renderers
// without a platform and for ids outside the table).
uint32_t GetShaderCompilerPlatform(int32_t renderer);

// Position in `platforms` of the slice to decompress for the current
// renderer; 0 (with an error when the platform is missing) otherwise.
uint32_t SelectPlatformBlob(const dynamic_array<uint32_t>& platforms);

// Fills `programBlob` with the slice (offset, compressed length) of
// `compressedBlob`; leaves it unchanged when the slice is empty or outside
// the blob, and empties it when the slice does not decode to exactly the
// decompressed length.
void DecompressPlatformBlob(IDecompressor* decompressor, const dynamic_array<uint8_t>& compressedBlob,
                            dynamic_array<uint8_t>& programBlob, uint32_t decompressedLength, uint32_t compressedLength,
                            uint32_t offset);

// Entry count of a blob (0 when it is too short to hold its table).
uint32_t GetShaderProgramBlobEntryCount(const dynamic_array<uint8_t>& blob);
// The byte range of entry `index`, confined to the blob; false when the
// index names no entry or the range is not inside the blob.
bool GetShaderProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** start,
                               const uint8_t** end);
// The GPU program type of an entry: 0 when it is shorter than 8 bytes or the
// magic differs.
int32_t ReadShaderProgramBlobEntryType(const uint8_t* start, const uint8_t* end);
// A new record (label "Shader") filled from the entry, or null when any field
// runs past the entry's end.
SerializedSubProgram* ParseShaderProgramBlobEntry(const uint8_t* start, const uint8_t* end);
