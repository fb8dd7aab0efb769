#pragma once
// Shader tags: the name/value string pairs that label sub-shaders and passes
// (a queue, a light mode), interned into small integer ids so the runtime
// shader objects compare integers. Names are matched without regard to
// ASCII letter case; the text kept is that of the first registration.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

typedef int32_t ShaderTagID;

// The builtin tag ids, fixed by registration order at start-up.
enum BuiltinShaderTag : ShaderTagID
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};

// Pass types: positions in the light-mode list.
enum ShaderPassType : int32_t
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassLightPrePassBase = 6,
    kPassLightPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassNeverExecuted = 13,
    kShaderPassTypeCount = 14,
};

// Render paths: 0 vertex-lit, 1 lightmapped vertex-lit, 2 forward, 3 light
// pre-pass, 4 deferred, 5 motion vectors, 6 none.
constexpr int32_t kRenderPathNone = 6;
// The pass types whose render path counts toward a sub-shader's mask.
constexpr uint32_t kPassTypesWithRenderPath = 0x14FE;

ShaderTagID GetShaderTagID(const CoreString& name);
// Empty for 0, "<unknown tag>" for an id never handed out.
CoreString GetShaderTagName(ShaderTagID id);
void InitShaderTagRegistry(void* userData = nullptr);
void CleanupShaderTagRegistry(void* userData = nullptr);

// The tag id of a pass type's light-mode name (0 before start-up).
ShaderTagID GetLightModeTagID(ShaderPassType type);
// The pass type a "LIGHTMODE" value id names; kPassNeverExecuted for other values.
ShaderPassType FindPassTypeForLightMode(ShaderTagID value);
int32_t GetRenderPathIndex(ShaderPassType type);

// Tag-name id -> tag-value id, ascending by name id.
class ShaderTagMap
{
public:
    ShaderTagMap() : m_Entries(kMemShader) {}
    void Set(ShaderTagID name, ShaderTagID value);
    // The value id, or 0 when the map has no such tag.
    ShaderTagID Find(ShaderTagID name) const;
    bool Has(ShaderTagID name) const;
    size_t Size() const { return m_Entries.size(); }
    ShaderTagID NameAt(size_t i) const { return m_Entries[i].name; }
    ShaderTagID ValueAt(size_t i) const { return m_Entries[i].value; }
    void Clear() { m_Entries.clear(); }
    // The pass type its "LIGHTMODE" tag gives (kPassAlways without one).
    ShaderPassType GetPassType() const;

private:
    struct Entry
    {
        ShaderTagID name;
        ShaderTagID value;
    };
    dynamic_array<Entry> m_Entries;
};
