// Pass render state: constant-or-property values, their resolution and
// clamping into device descriptors, the properties a state reads and the
// per-pass cache of device state objects keyed by the material's values.
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/hash/XXHash.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"

namespace
{
// A name index of -1 means the parsed value is a constant. Otherwise only the property's index is
// stored, and the number is looked up later by ResolveStateValue.
ShaderStateValue FromParsed(const SerializedShaderFloatValue& v)
{
    ShaderStateValue s;
    if (v.name.index == -1)
        s.val = v.val;
    else
        s.name = v.name.index;
    return s;
}

ShaderStateStencilOp FromParsed(const SerializedStencilOp& op)
{
    // The initialiser is positional, so its order must follow the members of ShaderStateStencilOp.
    return {FromParsed(op.comp), FromParsed(op.pass), FromParsed(op.fail), FromParsed(op.zFail)};
}

// Returns a NaN as the "no such property" mark, because any ordinary number could be a real value.
// ClampInt, TruncInt and the stencil reference code detect it by comparing the value with itself.
float NotFound()
{
    const uint32_t bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Truncated toward zero, then clamped to [0, max]; a NaN gives 0.
int32_t ClampInt(float f, int32_t max)
{
    if (!(f == f))
        return 0;
    if (f <= 0.0f)
        return 0;
    // Large values leave before the cast, since converting a float that does not fit an int32_t is
    // undefined. With max 10, 12.7 gives 10 and 3.9 gives 3.
    if (f >= float(max))
        return max;
    const int32_t i = int32_t(f);
    return i > max ? max : i;
}

int32_t TruncInt(float f)
{
    // NaN and values outside the int32_t range give 0 rather than a clamped limit. The upper bound
    // is excluded because 2147483648 does not fit, while -2147483648 does.
    if (!(f == f) || f >= 2147483648.0f || f < -2147483648.0f)
        return 0;
    return int32_t(f);
}

// Only constants can be default: an operation driven by a property counts as set even if the
// property would resolve to the same numbers.
bool IsDefaultStencilOp(const ShaderStateStencilOp& op)
{
    return op.comp.IsConstant() && op.comp.val == 8.0f && op.pass.IsConstant() && op.pass.val == 0.0f &&
           op.fail.IsConstant() && op.fail.val == 0.0f && op.zFail.IsConstant() && op.zFail.val == 0.0f;
}

// Visits the values that go into the device state objects: 28 with shared blending (7 + 9 + 12),
// 77 with eight separate targets. A value added to BuildDescriptors must be added here too, or its
// property would be missing from the state key. The stencil reference is left out because it is
// resolved when the pass is applied.
template <typename F> void ForEachStateValue(const ShaderLabPassState& s, F&& f)
{
    const int targets = s.separateBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const ShaderStateRTBlend& b = s.rtBlend[t];
        for (const ShaderStateValue* v :
             {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.colMask, &b.blendOp, &b.blendOpAlpha})
            f(*v);
    }
    for (const ShaderStateValue* v : {&s.alphaToMask, &s.zWrite, &s.zTest, &s.culling, &s.offsetUnits, &s.offsetFactor,
                                      &s.zClip, &s.stencilReadMask, &s.stencilWriteMask})
        f(*v);
    for (const ShaderStateStencilOp* op : {&s.stencilOp, &s.stencilOpFront, &s.stencilOpBack})
        for (const ShaderStateValue* v : {&op->comp, &op->pass, &op->fail, &op->zFail})
            f(*v);
}
} // namespace

// A constant ignores both sheets. For a property, sheet a wins over b, either may be null, and the
// NaN from NotFound is returned when neither has the value.
float ResolveStateValue(const ShaderStateValue& v, const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    if (v.IsConstant())
        return v.val;
    FastPropertyName id;
    id.index = v.name;
    int32_t count = 0;
    for (const ShaderPropertySheet* sheet : {a, b})
        if (sheet)
            if (const float* values = sheet->GetValues(id, ShaderPropertySheet::kFloat, &count))
                return values[0];
    return NotFound();
}

void ShaderLabPassState::InitDefaults()
{
    *this = ShaderLabPassState();
    for (ShaderStateRTBlend& b : rtBlend)
        b = ShaderStateRTBlend();
    // These are the values whose neutral setting is not zero. Comparison 8 is what
    // IsDefaultStencilOp expects, so an untouched pass leaves stencilling disabled.
    zClip = ShaderStateValue(1.0f);
    stencilReadMask = ShaderStateValue(255.0f);
    stencilWriteMask = ShaderStateValue(255.0f);
    stencilOp.comp = stencilOpFront.comp = stencilOpBack.comp = ShaderStateValue(8.0f);
}

// Resets the state before reading the parsed form, which also empties the cache, so the entry
// built at the end is the first one.
void ShaderLabPassState::InitFromParsed(const SerializedShaderState& p, dynamic_array<int32_t>& programPropertyList)
{
    InitDefaults();
    separateBlend = p.rtSeparateBlend;
    const int targets = separateBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const SerializedShaderRTBlendState& s = p.rtBlend[t];
        // Positional again: here the two blend operations come before the colour mask, unlike the
        // order in ForEachStateValue.
        rtBlend[t] = {FromParsed(s.srcBlend),       FromParsed(s.destBlend), FromParsed(s.srcBlendAlpha),
                      FromParsed(s.destBlendAlpha), FromParsed(s.blendOp),   FromParsed(s.blendOpAlpha),
                      FromParsed(s.colMask)};
    }
    alphaToMask = FromParsed(p.alphaToMask);
    zWrite = FromParsed(p.zWrite);
    zTest = FromParsed(p.zTest);
    culling = FromParsed(p.culling);
    offsetUnits = FromParsed(p.offsetUnits);
    offsetFactor = FromParsed(p.offsetFactor);
    zClip = FromParsed(p.zClip);
    stencilReadMask = FromParsed(p.stencilReadMask);
    stencilWriteMask = FromParsed(p.stencilWriteMask);
    stencilOp = FromParsed(p.stencilOp);
    stencilOpFront = FromParsed(p.stencilOpFront);
    stencilOpBack = FromParsed(p.stencilOpBack);
    stencilRef = FromParsed(p.stencilRef);
    // Shadow casters get their depth offset from the light, not the pass.
    if (offsetUnits.IsConstant() && offsetUnits.val == 1.0f && offsetFactor.IsConstant() && offsetFactor.val == 1.0f &&
        p.m_Tags.tags.Find(kShaderTagLightMode) == kShaderTagShadowCaster)
        offsetUnits = offsetFactor = ShaderStateValue(0.0f);
    // ForEachStateValue does not visit the reference, so its property is recorded here, in the
    // sorted list the pass shares with its programs.
    if (stencilRef.name != -1 && !IsBuiltinPropertyNameId(stencilRef.name))
        InsertSortedUnique(programPropertyList, stencilRef.name);
    const ShaderPropertySheet* global =
        GetGlobalShaderPassContextPtr() ? &GetGlobalShaderPassContextPtr()->properties : nullptr;
    // Key 0 is what ComputeStateKey returns for a shader without state properties. This entry is
    // also the fallback in ApplyStateAndPrograms and the one AreBlendOpsSupported examines.
    FindOrCreateStates(0, global, global);
}

// Rebuilds the pass's own property list and adds it to shaderList, which is not cleared, so calls
// for several passes gather their union there.
void ShaderLabPassState::CollectStateProperties(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList)
{
    statePropertyList.clear();
    resolvePerDraw = false;
    ForEachStateValue(*this,
                      [&](const ShaderStateValue& v)
                      {
                          // Built-in properties enter neither list and do not by themselves force
                          // resolving per draw.
                          if (v.name == -1 || IsBuiltinPropertyNameId(v.name))
                              return;
                          bool present = false;
                          for (int32_t id : statePropertyList)
                              present = present || id == v.name;
                          if (!present)
                              statePropertyList.push_back(v.name);
                          FastPropertyName id;
                          id.index = v.name;
                          // One property without a default float is enough to make the whole state
                          // resolve at each application.
                          if (!defaults || defaults->FindPropertyIndex(id, ShaderPropertySheet::kFloat) < 0)
                              resolvePerDraw = true;
                      });
    for (int32_t id : statePropertyList)
    {
        bool present = false;
        for (int32_t s : shaderList)
            present = present || s == id;
        if (!present)
            shaderList.push_back(id);
    }
}

// Resolves the values through a and then b and limits them to the ranges of the descriptors. The
// clamps come before the uint8_t casts, so a large value ends at its limit instead of wrapping
// round.
void ShaderLabPassState::BuildDescriptors(const ShaderPropertySheet* a, const ShaderPropertySheet* b,
                                          BlendStateDesc& blend, DepthStateDesc& depth, RasterStateDesc& raster,
                                          StencilStateDesc& stencil) const
{
    auto R = [&](const ShaderStateValue& v) { return ResolveStateValue(v, a, b); };
    blend = BlendStateDesc();
    for (RenderTargetBlendDesc& t : blend.renderTarget)
        t = RenderTargetBlendDesc();
    blend.separateMRTBlend = separateBlend;
    // With shared blending only target 0 is filled; the other seven keep the defaults set above.
    const int targets = separateBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const ShaderStateRTBlend& s = rtBlend[t];
        RenderTargetBlendDesc& d = blend.renderTarget[t];
        d.srcBlend = uint8_t(ClampInt(R(s.srcBlend), 10));
        d.dstBlend = uint8_t(ClampInt(R(s.destBlend), 10));
        d.srcBlendAlpha = uint8_t(ClampInt(R(s.srcBlendAlpha), 10));
        d.dstBlendAlpha = uint8_t(ClampInt(R(s.destBlendAlpha), 10));
        d.blendOp = uint8_t(ClampInt(R(s.blendOp), 35));
        d.blendOpAlpha = uint8_t(ClampInt(R(s.blendOpAlpha), 35));
        d.writeMask = uint8_t(ClampInt(R(s.colMask), 15));
    }
    blend.alphaToMask = R(alphaToMask) != 0.0f;

    depth.depthWrite = R(zWrite) != 0.0f;
    depth.depthFunc = uint8_t(ClampInt(R(zTest), 8));

    raster.cullMode = ClampInt(R(culling), 2);
    raster.depthBias = TruncInt(R(offsetUnits));
    raster.slopeScaledDepthBias = R(offsetFactor);
    raster.depthClip = ClampInt(R(zClip), 1) != 0;

    stencil = StencilStateDesc();
    stencil.stencilEnable = false;
    // The masks keep their low eight bits instead of being clamped: 256 gives 0 and -1 gives 255.
    stencil.readMask = uint8_t(uint32_t(TruncInt(R(stencilReadMask))) & 0xFF);
    stencil.writeMask = uint8_t(uint32_t(TruncInt(R(stencilWriteMask))) & 0xFF);
    const ShaderStateStencilOp* front = &stencilOpFront;
    const ShaderStateStencilOp* back = &stencilOpBack;
    // A non-default common operation replaces the face operations according to the cull mode, so
    // raster.cullMode must be resolved before this point. Mode 0 replaces both faces, mode 1 the
    // back and mode 2 the front; the face not replaced keeps its own operation.
    if (!IsDefaultStencilOp(stencilOp))
    {
        switch (raster.cullMode)
        {
        case 0:
            front = back = &stencilOp;
            break;
        case 1:
            back = &stencilOp;
            break;
        default:
            front = &stencilOp;
            break;
        }
    }
    // A default face keeps the descriptor's initial values, and stencilling is enabled only if at
    // least one face differs from the default.
    if (!IsDefaultStencilOp(*front))
    {
        stencil.stencilFuncFront = uint8_t(ClampInt(R(front->comp), 8));
        stencil.stencilPassOpFront = uint8_t(ClampInt(R(front->pass), 7));
        stencil.stencilFailOpFront = uint8_t(ClampInt(R(front->fail), 7));
        stencil.stencilZFailOpFront = uint8_t(ClampInt(R(front->zFail), 7));
        stencil.stencilEnable = true;
    }
    if (!IsDefaultStencilOp(*back))
    {
        stencil.stencilFuncBack = uint8_t(ClampInt(R(back->comp), 8));
        stencil.stencilPassOpBack = uint8_t(ClampInt(R(back->pass), 7));
        stencil.stencilFailOpBack = uint8_t(ClampInt(R(back->fail), 7));
        stencil.stencilZFailOpBack = uint8_t(ClampInt(R(back->zFail), 7));
        stencil.stencilEnable = true;
    }
}

// The key of the returned entry is not filled in; FindOrCreateStates sets it before storing the
// entry.
PassStateCacheEntry ShaderLabPassState::CreateStateObjects(GfxDevice& device, const ShaderPropertySheet* a,
                                                           const ShaderPropertySheet* b) const
{
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
    BuildDescriptors(a, b, blend, depth, raster, stencil);
    PassStateCacheEntry e;
    e.blend = device.CreateBlendState(blend);
    e.depth = device.CreateDepthState(depth);
    e.raster = device.CreateRasterState(raster);
    e.stencil = device.CreateStencilState(stencil);
    return e;
}

// Returns true only if an entry was added. A known key returns at once without comparing values,
// so the key has to stand for the values in a and b.
bool ShaderLabPassState::FindOrCreateStates(int32_t key, const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    for (const PassStateCacheEntry& e : stateCache)
        if (e.key == key)
            return false;
    PassStateCacheEntry entry;
    // Without a device the entry is still stored, with no state objects in it, and the key then
    // counts as known.
    if (IsGfxDeviceCreated())
        entry = CreateStateObjects(GetGfxDevice(), a, b);
    entry.key = key;
    stateCache.push_back(entry);
    return true;
}

// Hashes the resolved values in list order, so materials that agree on the state properties share
// a key and its cached objects. The order of statePropertyList must not change while keys are in
// use.
int32_t ShaderLabShader::ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    if (statePropertyList.empty())
        return 0;
    dynamic_array<uint32_t> words(kMemShader);
    words.reserve(statePropertyList.size());
    for (int32_t id : statePropertyList)
    {
        ShaderStateValue v;
        v.name = id;
        const float f = ResolveStateValue(v, material, global);
        uint32_t bits;
        // The raw bits are hashed, so 0.0 and -0.0 give different keys, and a property found in
        // neither sheet still takes its place as NaN bits.
        std::memcpy(&bits, &f, 4);
        words.push_back(bits);
    }
    return int32_t(XXH32Engine(words.data(), words.size() * 4));
}

// Has to be given the same sheets as the ComputeStateKey call that made the key, and to run before
// passes are applied with it; otherwise they use their first cached entry. Passes that already
// know the key are left as they are.
void ShaderLabShader::PrepareStatesForKey(int32_t key, const ShaderPropertySheet* material,
                                          const ShaderPropertySheet* global)
{
    for (ShaderLabSubShader* sub : subShaders)
        for (ShaderLabPass* pass : sub->passes)
            pass->state.FindOrCreateStates(key, material, global);
}
