#pragma once
// The digests by which the GI code tells that its inputs changed: 128-bit
// SpookyHash V2 values of quantised vectors and matrices (each float times
// 1000 plus 0.5, truncated to an int32), of a material's state, and chains
// of them (appending is hashing with the digest's two halves as seeds).
#include <cstdint>

#include "engine/core/hash/Hash128.h"

class Material;
struct Matrix4x4f;

Hash128 ZeroDigest();
Hash128 DigestVector3(float x, float y, float z);
// The 16 elements in storage order.
Hash128 DigestMatrix4x4(const Matrix4x4f& m);
// Seed, then A, then B appended.
Hash128 ChainDigests(const Hash128& seed, const Hash128& a, const Hash128& b);
// Appends bytes to a digest.
Hash128 AppendToDigest(const Hash128& digest, const void* data, size_t size);
// The material's saved textures (instance id, then scale and offset), floats
// and colours, each an entry of its name and value, sorted by the entries'
// two words; then its lightmap flags, keyword text, the active colour space
// and the active lightmap settings' albedo boost. Null: the zero digest.
Hash128 DigestMaterialState(const Material* material);
