/*
 * Ranks the lights that reach an object and packs its share of them into one variable-sized block.
 * Importance sets the order; BuildForwardLightsBlock then walks the ranking and gives each light
 * to the main slot, the pixel lights, the vertex lights or the spherical harmonics, or drops it.
 * Lights at the edge of the pixel and vertex sets get a fade, so that a change of order does not
 * show as a jump. The block is a header followed by light pointers and one fade per pointer, which
 * the GetBlock functions find again from the header's counts. The pointers lead into the active
 * lights, which must therefore outlive the blocks and stay in place.
 */
#include "Runtime/GI/lights/ForwardLightSelection.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/lights/LightCulling.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/core/math/SphericalHarmonics.h"

namespace
{
constexpr int32_t kMaxVertexLights = 4;
// The vertex-lit path takes up to eight lights; elsewhere up to four vertex lights accompany the
// pixel lights.
constexpr int32_t kMaxVertexLitLights = 8;

// The fade of the light at ranking position `b` between its neighbours,
// when it has both and they lie within 1000 of each other.
bool CrossFade(const RankedLight* ranked, int32_t count, int32_t b, float& fade)
{
    // On failure the fade keeps the caller's value, which is 1 in BuildForwardLightsBlock.
    if (b < 1 || b >= count - 1)
        return false;
    const float before = ranked[b - 1].importance, at = ranked[b].importance, after = ranked[b + 1].importance;
    if (!(before - after < 1000.0f))
        return false;
    // Importances 10, 4 and 2 give (4 - 2) / 8.001, about 0.25. A light about to swap with the
    // next one is already near 0. The 0.001 keeps the divisor off zero when all three are equal.
    fade = std::clamp((at - after) / (before - after + 0.001f), 0.0f, 1.0f);
    return true;
}

// Folds one light into the harmonics as a directional light from the
// object's bounds, weighted by `weight`.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBAf color = light.finalColor;
    if (light.type == kLightDirectional)
    {
        // The harmonics take the direction towards the light, the opposite of the way it shines.
        const Vector3f forward = light.localToWorld.GetAxisZ();
        direction = Vector3f{-forward.x, -forward.y, -forward.z};
    }
    else
    {
        const Vector3f position = light.localToWorld.GetPosition();
        const Vector3f toLight = position - bounds.m_Center;
        const float lengthSq = Dot(toLight, toLight);
        // A light at the centre of the bounds has no direction; zero avoids a division by zero.
        direction = lengthSq < 1e-30f ? Vector3f{0.0f, 0.0f, 0.0f} : toLight * (1.0f / std::sqrt(lengthSq));
        const float range = light.type == kLightArea ? light.areaRange : light.range;
        const float t = range * range;
        const float e = Dot(bounds.m_Extent, bounds.m_Extent);
        // The squared distance is not allowed below the squared half-diagonal of the bounds, so a
        // light inside a large object does not count at full strength. Range 10 at distance 10
        // from a small object gives 1 / 26.
        const float a = 1.0f / ((25.0f / t) * std::max(lengthSq, e) + 1.0f);
        float scale = a;
        // A light smaller than the object is dimmed further. With range 2 and a squared
        // half-diagonal of 16, a light at the centre gets 1 / 101, then a quarter of that.
        if (t < e)
            scale *= t / e;
        color = ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
    }
    sh.AddDirectionalLight(direction,
                           ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
}
} // namespace

// Serves both the list jobs and RankLightsForObject, so both rank alike. Luminance 2 at distance 5
// with range 10 gives 2 / 7.25, about 0.28, before the bias.
float ComputeLightImportance(const ActiveLight& light, const Vector3f& position)
{
    float importance = light.luminance;
    const SharedLightData* data = light.light;
    if (light.type == kLightDirectional)
    {
        // A directional light with shadows outranks unshadowed ones of up to 16 times its
        // luminance, the bias being equal.
        if (data && data->shadows.type != 0)
            importance *= 16.0f;
    }
    else
    {
        const Vector3f lightPosition{light.positionAndRange[0], light.positionAndRange[1], light.positionAndRange[2]};
        const Vector3f offset = position - lightPosition;
        const float range = light.type == kLightArea && data ? data->areaRange : light.positionAndRange[3];
        const float rangeSq = range * range;
        // A light with zero range skips the falloff and keeps its full luminance.
        if (rangeSq > 0.0f)
            importance *= 1.0f / (25.0f * Dot(offset, offset) / rangeSq + 1.0f);
    }
    // The bias is added after the falloff, so distance does not weaken it.
    return importance + GetRenderModeImportanceBias(light.renderMode);
}

// Spots are tested by their bounding sphere too, which is coarser than the frustum test in
// LightListTakesLight.
bool LightReachesObject(const ActiveLight& light, uint32_t layer, const AABB& bounds)
{
    if (layer >= 32 || (light.cullingMask & (1u << layer)) == 0)
        return false;
    if (light.type == kLightDirectional)
        return true;
    Sphere sphere;
    sphere.center = Vector3f{light.boundingSphere[0], light.boundingSphere[1], light.boundingSphere[2]};
    sphere.radius = light.boundingSphere[3];
    return SphereIntersectsAABB(bounds, sphere);
}

// Ranks the lights for a single object on the calling thread. The entries hold indices into
// lights.lights, so they mean nothing once that array is reordered.
void RankLightsForObject(const ActiveLights& lights, uint32_t layer, const AABB& bounds,
                         dynamic_array<RankedLight>& out)
{
    out.clear();
    for (size_t i = 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (light.light && LightReachesObject(light, layer, bounds))
            out.push_back({uint32_t(i), ComputeLightImportance(light, bounds.m_Center)});
    }
    // Equal importances keep the active lights' order.
    std::stable_sort(out.begin(), out.end(),
                     [](const RankedLight& a, const RankedLight& b) { return a.importance > b.importance; });
}

// The pointers lie directly behind the header, so this works on a block inside the packed buffer,
// not on a copy of the header alone.
const ActiveLight* const* GetBlockLights(const ObjectLightBlock& block)
{
    return reinterpret_cast<const ActiveLight* const*>(&block + 1);
}

// The fades follow the last pointer, so both counts must be set before this address is right.
const float* GetBlockLightFades(const ObjectLightBlock& block)
{
    return reinterpret_cast<const float*>(GetBlockLights(block) + block.pixelLightCount + block.vertexLightCount);
}

// Writes one factor per light and, if there is a main light, overwrites the block's main fade. A
// light without a channel from 0 to 3, or an object without probe occlusion, gets 1.
void ComputeProbeOcclusionFactors(ObjectLightBlock& block, float* factors, const ActiveLight* const* lights,
                                  int32_t count, const ForwardLightsSettings& settings, float occlusionBias)
{
    auto factorOf = [&](const ActiveLight* light)
    {
        const int32_t channel = light ? light->probeOcclusionLightIndex : -1;
        if (channel < 0 || channel > 3 || !settings.probeOcclusion)
            return 1.0f;
        const float value = settings.probeOcclusion[channel];
        // A proxy volume's value stands as read.
        if (settings.probeUsage == 2)
            return value;
        // The bias is applied before clamping: 0.4 with bias 0.25 gives 0.65, and 0.9 gives 1.
        return std::clamp(value + occlusionBias, 0.0f, 1.0f);
    };
    if (block.mainLight)
        block.mainLightFade = factorOf(block.mainLight);
    for (int32_t i = 0; i < count; ++i)
        factors[i] = factorOf(lights[i]);
}

// Appends one block to the shared buffer and returns its byte offset. An offset stays valid when
// the buffer grows for a later block, whereas a pointer could not be relied on.
uint32_t BuildForwardLightsBlock(dynamic_array<uint8_t>& blocks, const RankedLight* rankedIn, int32_t countIn,
                                 const ActiveLights& lights, uint32_t layer, const AABB& bounds,
                                 const ForwardLightsSettings& settings, bool skipOffscreen, float occlusionBias)
{
    const bool probeOcclusion = (settings.flags & kForwardLightsProbeOcclusion) != 0;
    // Offscreen lights left out on request (outside the vertex-lit path).
    const RankedLight* ranked = rankedIn;
    int32_t count = countIn;
    // Ranked may point into this array, so it has to live until the function ends.
    dynamic_array<RankedLight> onscreen(kMemTempAlloc);
    if (skipOffscreen && (settings.flags & kForwardLightsVertexLit) == 0)
    {
        for (int32_t i = 0; i < countIn; ++i)
            if (!lights.lights[rankedIn[i].index].offscreen)
                onscreen.push_back(rankedIn[i]);
        ranked = onscreen.data();
        count = int32_t(onscreen.size());
    }
    ObjectLightBlock block = {};
    block.mainLightFade = 1.0f;
    block.lastPixelLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;
    SphericalHarmonicsL2 sh;
    // Sized for the largest possible sets: 64 pixel lights and 8 vertex lights.
    const ActiveLight* pointers[64 + kMaxVertexLitLights];
    int32_t pixelCount = 0, vertexCount = 0;
    const ActiveLight* vertex[kMaxVertexLitLights + 1];
    const ActiveLight* pixel[64];
    const bool vertexLit = (settings.flags & kForwardLightsVertexLit) != 0;
    const uint8_t flags = settings.flags;
    auto record = [&](int32_t i) -> const ActiveLight& { return lights.lights[ranked[i].index]; };

    if (vertexLit)
    {
        // This path takes the front of the ranking as it is: no main light, no fades and no lights
        // folded into the harmonics.
        vertexCount = std::min(count, kMaxVertexLitLights);
        for (int32_t i = 0; i < vertexCount; ++i)
            vertex[i] = &record(i);
    }
    else
    {
        if (lights.hasMainLight && !lights.lights.empty())
        {
            // The first active light is taken on its layer mask alone, whether or not it is in
            // this object's ranking.
            const ActiveLight& main = lights.lights[0];
            if (layer < 32 && (main.cullingMask & (1u << layer)) != 0 && !main.hasCookie)
                block.mainLight = &main;
        }
        if (settings.sh && !probeOcclusion)
            std::memcpy(sh.sh, settings.sh, sizeof sh.sh);
        // Ranking position of the light that filled the last pixel slot; -1 when the slots were
        // not filled or an Important light filled the last one.
        int32_t border = -1;
        const int32_t limit = std::max(settings.pixelLightLimit, 0);
        if ((flags & kForwardLightsOnlyMainLight) == 0)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const ActiveLight& light = record(i);
                // The main light has its own slot and must not be counted a second time. Comparing
                // addresses works because both point into the same array.
                if (&light == block.mainLight)
                    continue;
                // Without a main light so far, the highest-ranked suitable directional light takes
                // the slot.
                if (!block.mainLight && light.type == kLightDirectional && !light.hasCookie &&
                    light.renderMode != kLightRenderNotImportant)
                {
                    block.mainLight = &light;
                    continue;
                }
                // Important lights ignore the limit but still use up slots: with limit 2 and two
                // Important lights ahead, an Auto light finds no slot left.
                bool toPixel = light.renderMode == kLightRenderImportant ||
                               (light.renderMode == kLightRenderAuto && pixelCount < limit);
                // A light turned away here by the flag or the full array falls through to the
                // vertex lights or harmonics.
                if (toPixel && (flags & kForwardLightsNoPixelLights) == 0 && pixelCount < 64)
                {
                    pixel[pixelCount++] = &light;
                    if (pixelCount == limit && light.renderMode != kLightRenderImportant)
                        border = i;
                    continue;
                }
                if (flags & kForwardLightsNoVertexOrSH)
                    continue;
                // Directional lights skip the vertex slots; the others go to the harmonics once
                // four slots are taken.
                if (light.type == kLightDirectional || vertexCount >= kMaxVertexLights)
                    AddLightToSH(bounds, *light.light, sh, 1.0f);
                else
                    vertex[vertexCount++] = &light;
            }
        }
        const int32_t vertexBefore = vertexCount;
        bool pushedOut = false;
        if ((flags & kForwardLightsOnlyMainLight) == 0 && border >= 0)
        {
            // CrossFade has to stand first: it sets the pixel fade even when the flag then forbids
            // vertex lights and harmonics.
            if (CrossFade(ranked, count, border, block.lastPixelLightFade) && (flags & kForwardLightsNoVertexOrSH) == 0)
            {
                const ActiveLight& light = record(border);
                // A directional border light gives the harmonics the share its pixel fade takes
                // away: fade 0.25 leaves 0.75.
                if (light.type == kLightDirectional)
                    AddLightToSH(bounds, *light.light, sh, 1.0f - block.lastPixelLightFade);
                else
                {
                    pushedOut = vertexCount == kMaxVertexLights;
                    // Shifts from the back so that nothing is overwritten early: A, B, C, D
                    // becomes the border light, A, B, C, and D leaves the vertex lights.
                    for (int32_t k = std::min(vertexCount, kMaxVertexLights - 1); k > 0; --k)
                        vertex[k] = vertex[k - 1];
                    vertex[0] = &light;
                    vertexCount = std::min(vertexCount + 1, kMaxVertexLights);
                }
            }
        }
        if (vertexCount >= 1)
        {
            const int32_t v = pixelCount + vertexBefore - (pushedOut ? 2 : 1);
            // The result can be ignored, because a failed call leaves the fade at 1.
            CrossFade(ranked, count, v, block.lastVertexLightFade);
        }
    }
    block.pixelLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    // The object's probe lighting joins its harmonics when its factors are
    // worked out.
    if (probeOcclusion && !vertexLit && (settings.probeUsage == 1 || settings.probeUsage == 2) && settings.probeSH)
        for (int i = 0; i < 27; ++i)
            sh.sh[i] += settings.probeSH[i];
    std::memcpy(block.sh, sh.sh, sizeof block.sh);

    // Pixel lights go before vertex lights, so a reader can split the array by pixelLightCount.
    const int32_t total = pixelCount + vertexCount;
    for (int32_t i = 0; i < pixelCount; ++i)
        pointers[i] = pixel[i];
    for (int32_t i = 0; i < vertexCount; ++i)
        pointers[pixelCount + i] = vertex[i];
    // Both counts must be set by now, as the size depends on them. Rounding up to 8 bytes, say 100
    // to 104, keeps the next block's pointers aligned.
    const uint32_t size = (ObjectLightBlockSize(block) + 7u) & ~7u;
    const uint32_t offset = uint32_t(blocks.size());
    blocks.resize_initialized(offset + size, 0);
    // Fetched after the resize, which may have moved the buffer.
    uint8_t* out = blocks.data() + offset;
    std::memcpy(out, &block, sizeof block);
    std::memcpy(out + sizeof block, pointers, size_t(total) * sizeof(void*));
    float* fades = reinterpret_cast<float*>(out + sizeof block + size_t(total) * sizeof(void*));
    for (int32_t i = 0; i < total; ++i)
        fades[i] = 1.0f;
    if (probeOcclusion)
    {
        // The header has already been copied, so the factors must go into the copy in the buffer;
        // changing the local block would have no effect.
        ObjectLightBlock& written = *reinterpret_cast<ObjectLightBlock*>(out);
        ComputeProbeOcclusionFactors(written, fades, pointers, total, settings, occlusionBias);
    }
    return offset;
}
