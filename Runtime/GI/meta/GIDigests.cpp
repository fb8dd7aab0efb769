/*
 * Turns vectors, matrices and material state into 128-bit values that can be compared to notice a
 * change. The digests grow through AppendToDigest, which takes the running digest as its two
 * seeds, so the order of the appended pieces is part of the result. Vectors and matrices are
 * quantised before hashing, while material values go in by their exact bits.
 */
#include "Runtime/GI/meta/GIDigests.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/materials/Material.h"

namespace
{
int32_t Quantise(float v)
{
    // 0.25 becomes 250.5 and is kept as 250, so a change well below a thousandth usually leaves
    // the digest as it was.
    return int32_t(v * 1000.0f + 0.5f);
}

bool WordLess(const Hash128& a, const Hash128& b)
{
    return a.hashData.u64[0] != b.hashData.u64[0] ? a.hashData.u64[0] < b.hashData.u64[0]
                                                  : a.hashData.u64[1] < b.hashData.u64[1];
}

// The entry starts from the property's text, so the numeric id itself does not enter the digest; a
// null name adds no bytes.
Hash128 NamedEntry(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    const char* text = name.GetName();
    return AppendToDigest(ZeroDigest(), text, text ? std::strlen(text) : 0);
}
} // namespace

Hash128 ZeroDigest()
{
    return Hash128(0, 0);
}

Hash128 AppendToDigest(const Hash128& digest, const void* data, size_t size)
{
    uint64_t a = digest.hashData.u64[0], b = digest.hashData.u64[1];
    SpookyHash::Hash128(data, size, &a, &b);
    return Hash128(a, b);
}

Hash128 DigestVector3(float x, float y, float z)
{
    const int32_t q[3] = {Quantise(x), Quantise(y), Quantise(z)};
    return AppendToDigest(ZeroDigest(), q, sizeof q);
}

Hash128 DigestMatrix4x4(const Matrix4x4f& m)
{
    int32_t q[16];
    for (int i = 0; i < 16; ++i)
        q[i] = Quantise(m.m_Data[i]);
    return AppendToDigest(ZeroDigest(), q, sizeof q);
}

Hash128 ChainDigests(const Hash128& seed, const Hash128& a, const Hash128& b)
{
    return AppendToDigest(AppendToDigest(seed, &a, 16), &b, 16);
}

Hash128 DigestMaterialState(const Material* material)
{
    if (material == nullptr)
        return ZeroDigest();
    const OrvexPropertySheet& saved = material->GetSavedProperties();
    dynamic_array<Hash128> entries(kMemTempAlloc);
    entries.reserve(saved.GetTexEnvs().size() + saved.GetFloats().size() + saved.GetColors().size());
    for (const auto& [id, env] : saved.GetTexEnvs())
    {
        // The texture counts by its instance id alone; its pixels are not read here.
        const int64_t texture = env.m_Texture.instanceID;
        const float scaleOffset[4] = {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
        entries.push_back(AppendToDigest(AppendToDigest(NamedEntry(id), &texture, 8), scaleOffset, 16));
    }
    for (const auto& [id, value] : saved.GetFloats())
        entries.push_back(AppendToDigest(NamedEntry(id), &value, 4));
    for (const auto& [id, value] : saved.GetColors())
        entries.push_back(AppendToDigest(NamedEntry(id), &value, 16));
    // Sorting on both words takes the order in which the property maps were walked out of the
    // result.
    std::sort(entries.begin(), entries.end(), WordLess);
    Hash128 digest = AppendToDigest(ZeroDigest(), entries.data(), entries.size() * sizeof(Hash128));
    const uint32_t flags = material->GetLightmapFlags();
    digest = AppendToDigest(digest, &flags, 4);
    const CoreString& keywords = material->GetShaderKeywords();
    digest = AppendToDigest(digest, keywords.c_str(), keywords.size());
    const int32_t colorSpace = QueryShaderColorSpace();
    digest = AppendToDigest(digest, &colorSpace, 4);
    const LightmapSettings* settings = GetLightmapSettings();
    // The meta draws hand shaders the reciprocal of this boost, so it belongs to the state;
    // without settings it counts as 1.
    const float boost = settings ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    return AppendToDigest(digest, &boost, 4);
}
