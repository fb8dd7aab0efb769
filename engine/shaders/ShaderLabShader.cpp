// Runtime shaders and sub-shaders: building from the parsed form, pass
// inclusion and fallback copies, removal of what the device cannot run, the
// choice of the active sub-shader per render path, and render queues.
#include <cstdlib>
#include <cstring>

#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"

namespace
{
// An absent tag is false, not an error. The comparison is case sensitive, so "True" does not match
// "true".
bool TagValueIs(const ShaderTagMap& tags, ShaderTagID tag, const char* value)
{
    if (!tags.Has(tag))
        return false;
    return GetShaderTagName(tags.Find(tag)) == CoreString(value, kMemString);
}

void ReportQueue(const Shader* shader, const CoreString& value)
{
    CoreString message(kMemString);
    message = "Shader ";
    message += shader ? GetShaderMessageName(shader) : "Unknown";
    message += " uses undefined Queue: '";
    message += value;
    message += "'";
    LogReport(message.c_str(), 0, "", 0, kLogModeError, shader ? shader->GetInstanceID() : 0);
}
} // namespace

// Accepts a queue name in any letter case, alone or followed by a signed offset: "Geometry" gives
// 2000, "Geometry+1" gives 2001 and "Transparent-100" gives 2900. On failure it returns false and
// leaves queue untouched, so callers choose their own default.
bool ParseRenderQueue(const CoreString& text, int32_t& queue)
{
    static const struct
    {
        const char* name;
        int32_t queue;
    } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    CoreString upper(text, kMemString);
    // Only ASCII letters are folded, which keeps the result independent of the locale and the
    // length equal to that of text.
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    for (const auto& q : kQueues)
    {
        const size_t n = std::strlen(q.name);
        if (text.size() < n || std::memcmp(upper.data(), q.name, n) != 0)
            continue;
        if (text.size() == n)
        {
            queue = q.queue;
            return true;
        }
        const char* rest = upper.c_str() + n;
        char* end = nullptr;
        const long value = std::strtol(rest, &end, 10);
        // If strtol consumed nothing, no number followed the name. "Geometry+x" therefore matches
        // no entry and the function returns false. Text after a valid number is ignored.
        if (end != rest)
        {
            queue = q.queue + int32_t(value);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- sub-shaders

ShaderLabSubShader::~ShaderLabSubShader()
{
    // Passes are reference counted and may also belong to other sub-shaders through use passes and
    // fallback copies, so they are released here and not deleted.
    for (ShaderLabPass* p : passes)
        p->Release();
}

// Builds the passes in stored order, then copies tags and LOD. A normal pass that cannot be
// created is just left out, but a use pass that brings in nothing makes the whole sub-shader fail
// with null. The caller owns the result.
ShaderLabSubShader* ShaderLabSubShader::CreateFromParsed(const SerializedSubShader& parsed,
                                                         dynamic_array<InstanceID>& dependencies, bool lookupInList,
                                                         const Shader* shader)
{
    ShaderLabSubShader* sub = NewWithLabel(ShaderLabSubShader, kMemShader);
    sub->passes.reserve(parsed.m_Passes.size());
    for (const SerializedPass& p : parsed.m_Passes)
    {
        if (p.m_Type == kSerializedPassGrab)
            sub->passes.push_back(ShaderLabPass::CreateGrab(p));
        else if (p.m_Type == kSerializedPassUse)
        {
            const size_t before = sub->passes.size();
            // The last slash separates the shader name from the pass name, since shader names may
            // contain slashes themselves: "Some/Shader/BASE" looks for pass BASE in "Some/Shader".
            // Without a slash, or with the only one at the front, no lookup takes place.
            const size_t slash = p.m_UseName.rfind('/');
            if (slash != CoreString::npos && slash != 0)
            {
                CoreString shaderName = p.m_UseName.substr(0, slash);
                CoreString passName = p.m_UseName.substr(slash + 1);
                Shader* other = FindShaderForDependency(shaderName, dependencies, lookupInList);
                if (other && other->GetShaderLabShader() && other->GetShaderLabShader()->GetSubShaderCount() > 0)
                    AddPassesFromShader(other->GetShaderLabShader()->GetSubShader(0), passName, *sub);
            }
            // Comparing the count covers each way to fail: a bad name, a shader that was not found
            // or has no sub-shaders, or no pass of that name. Deleting the sub-shader also
            // releases the passes gathered so far.
            if (sub->passes.size() == before)
            {
                DeleteWithLabel(sub, kMemShader);
                return nullptr;
            }
        }
        else if (p.m_Type == kSerializedPassNormal)
        {
            if (ShaderLabPass* pass = ShaderLabPass::CreateNormal(p, shader))
                sub->passes.push_back(pass);
        }
    }
    for (size_t i = 0; i < parsed.m_Tags.tags.Size(); ++i)
        sub->tags.Set(parsed.m_Tags.tags.NameAt(i), parsed.m_Tags.tags.ValueAt(i));
    sub->lod = parsed.m_LOD;
    return sub;
}

// Shares the passes instead of copying them, taking one reference for each entry in the target.
// All passes with exactly this name are added, in source order.
void ShaderLabSubShader::AddPassesFromShader(const ShaderLabSubShader& source, const CoreString& passName,
                                             ShaderLabSubShader& target)
{
    for (ShaderLabPass* p : source.passes)
        if (p->name == passName)
        {
            p->AddRef();
            target.passes.push_back(p);
        }
}

// The copy has its own pass list and tags but shares the pass objects, so removing a pass from the
// copy does not take it out of the source. The render path mask, lit flag and queue are not
// copied; Analyse works them out.
ShaderLabSubShader* ShaderLabSubShader::CopyForFallback(const ShaderLabSubShader& source)
{
    ShaderLabSubShader* sub = NewWithLabel(ShaderLabSubShader, kMemShader);
    for (ShaderLabPass* p : source.passes)
    {
        p->AddRef();
        sub->passes.push_back(p);
    }
    for (size_t i = 0; i < source.tags.Size(); ++i)
        sub->tags.Set(source.tags.NameAt(i), source.tags.ValueAt(i));
    sub->lod = source.lod;
    sub->castsShadows = source.castsShadows;
    sub->shadowCasterPass = source.shadowCasterPass;
    return sub;
}

int32_t ShaderLabSubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < passes.size(); ++i)
        if (passes[i]->tags.Find(kShaderTagLightMode) == kShaderTagShadowCaster)
            return int32_t(i);
    return -1;
}

// Drops the passes this device cannot run and returns false if the sub-shader is of no use
// afterwards. A first sweep removes unsupported passes and notes their render paths and types; a
// second removes the remaining passes that share one of them, so that a path is not left with part
// of its passes.
bool ShaderLabSubShader::RemoveUnsupportedPasses(const CoreString& shaderName)
{
    bool removed = false;
    uint32_t removedPaths = 0, removedTypes = 0;
    for (size_t i = 0; i < passes.size();)
    {
        ShaderLabPass* p = passes[i];
        // The type must be current before the support test, as the decisions below depend on
        // passType.
        p->UpdateTypeAndFlags();
        if (p->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        // An unsupported pass without a LightMode tag, or of one of the vertex types, condemns the
        // whole sub-shader at once. Passes removed up to then stay removed, which does no harm as
        // the caller discards the sub-shader.
        if (!p->tags.Has(kShaderTagLightMode) || p->passType == kPassVertex || p->passType == kPassVertexLM ||
            p->passType == kPassVertexLMRGBM)
            return false;
        if ((kPassTypesWithRenderPath >> p->passType) & 1)
            removedPaths |= 1u << GetRenderPathIndex(p->passType);
        removedTypes |= 1u << p->passType;
        p->Release();
        passes.erase(passes.begin() + i);
        removed = true;
    }
    if (removed)
    {
        // Passes ahead of the unsupported one were already accepted in the first sweep, so the
        // list has to be walked again from the start. If the path with index 2 lost a pass,
        // removedPaths has bit 4 set and each pass of that path goes.
        for (size_t i = 0; i < passes.size();)
        {
            ShaderLabPass* p = passes[i];
            const bool pathGone = ((kPassTypesWithRenderPath >> p->passType) & 1) &&
                                  (removedPaths & (1u << GetRenderPathIndex(p->passType)));
            if (pathGone || (removedTypes & (1u << p->passType)))
            {
                p->Release();
                passes.erase(passes.begin() + i);
            }
            else
                ++i;
        }
        // Erasing shifts the indices, so a stored shadow caster index has to be looked up again.
        // It becomes -1 if that pass was removed.
        if (shadowCasterPass != -1)
            shadowCasterPass = FindShadowCasterPass();
    }
    if (passes.size() >= 2)
        return true;
    if (passes.size() == 1)
    {
        // A grab pass on its own does not make a usable sub-shader, so it is released and the
        // sub-shader counts as empty.
        if (passes[0]->kind != kShaderPassGrab)
            return true;
        passes[0]->Release();
        passes.clear();
    }
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - All passes removed\n", shaderName.c_str());
    return false;
}

// Derives the flags, path mask and queue that SelectSubShaders relies on from the passes and tags.
// It reads passType as RemoveUnsupportedPasses last updated it, so it belongs after the removal of
// unsupported passes.
void ShaderLabSubShader::Analyse(const Shader* shader)
{
    renderPathMask = 0;
    forwardAddShadows = false;
    lit = false;
    bool hasAlways = false;
    for (ShaderLabPass* p : passes)
    {
        const int t = p->passType;
        if ((kPassTypesWithRenderPath >> t) & 1)
            renderPathMask |= 1 << GetRenderPathIndex(ShaderPassType(t));
        // The value 13 is binary 1101, so a pass for render path 0, 2 or 3 makes the sub-shader
        // lit.
        if (renderPathMask & 13)
            lit = true;
        if (t == kPassAlways)
            hasAlways = true;
        if (t == kPassForwardBase && (p->passFlags & 2))
            forwardBaseOnlyDirectional = true;
        if (t == kPassForwardAdd)
        {
            hasForwardAdd = true;
            // A forward-add pass has shadows if the program of any stage has shadow variants, or
            // if the pass carries the shadow support tag checked below.
            for (int s = 0; s < kShaderStageCount; ++s)
                if (p->GetProgram(s) && p->GetProgram(s)->HasShadowVariants())
                    forwardAddShadows = true;
            if (p->tags.Has(kShaderTagShadowSupport))
                forwardAddShadows = true;
        }
    }
    // A sub-shader with Always passes and no pass tied to a path is offered to paths 0 and 2
    // (binary 101). This comes after the loop, so it does not make the sub-shader lit.
    if (renderPathMask == 0 && hasAlways)
        renderPathMask = 5;
    shadowCasterPass = FindShadowCasterPass();
    if (TagValueIs(tags, kShaderTagForceNoShadowCasting, "true"))
        castsShadows = false;
    // The value -1 means no queue of its own, and GetSubShaderRenderQueue then uses the shader's
    // queue. An undefined queue name is reported and treated the same way.
    renderQueue = -1;
    if (tags.Has(kShaderTagQueue))
    {
        const CoreString value = GetShaderTagName(tags.Find(kShaderTagQueue));
        if (!ParseRenderQueue(value, renderQueue))
        {
            renderQueue = -1;
            ReportQueue(shader, value);
        }
    }
}

// ---------------------------------------------------------------- shaders

ShaderLabShader::ShaderLabShader() = default;

// A sub-shader sits in one of the two lists at a time, as removal moves the pointer from one to
// the other, so none is deleted twice.
ShaderLabShader::~ShaderLabShader()
{
    if (defaultProperties)
        defaultProperties->Release();
    for (ShaderLabSubShader* s : removedSubShaders)
        DeleteWithLabel(s, kMemShader);
    for (ShaderLabSubShader* s : subShaders)
        DeleteWithLabel(s, kMemShader);
}

// Fills in names, default properties and the shader's own sub-shaders before it resolves the
// fallback and the dependencies. That order matters: fallback copies must come after the shader's
// own sub-shaders, the log messages use the name, and collecting state properties needs the
// default sheet.
ShaderLabShader* ShaderLabShader::CreateFromParsed(const SerializedShader& parsed,
                                                   dynamic_array<InstanceID>& dependencies, bool lookupInList,
                                                   const Shader* shader)
{
    ShaderLabShader* s = NewWithLabel(ShaderLabShader, kMemShader);
    s->owner = shader;
    // A shader that names itself as fallback gets none; otherwise it would look itself up while
    // still being built.
    if (!(parsed.m_FallbackName == parsed.m_Name))
        s->fallbackName = parsed.m_FallbackName;
    s->name = parsed.m_Name;
    s->customEditorName = parsed.m_CustomEditorName;
    for (const SerializedShaderDependency& d : parsed.m_Dependencies)
    {
        ShaderStringPair& p = s->dependencies.emplace_back();
        p.first = d.from;
        p.second = d.to;
    }
    s->defaultProperties = NewWithLabel(ShaderPropertySheet, kMemShader, kMemShader);
    for (const SerializedProperty& p : parsed.m_PropInfo.m_Props)
    {
        FastPropertyName id(p.m_Name.c_str());
        // Vectors, floats and ranges carry the gamma flag only if the stored property asks for it,
        // whereas colours get it regardless.
        const uint32_t gamma = (p.m_Flags & kSerializedPropGammaFlag) ? ShaderPropertySheet::kFlagGammaColor : 0;
        switch (p.m_Type)
        {
        case kSerializedPropColor:
            s->defaultProperties->SetVector(id, p.m_DefValue, ShaderPropertySheet::kFlagGammaColor);
            break;
        case kSerializedPropVector:
            s->defaultProperties->SetVector(id, p.m_DefValue, gamma);
            break;
        case kSerializedPropFloat:
        case kSerializedPropRange:
            s->defaultProperties->SetFloat(id, p.m_DefValue[0], gamma);
            break;
        case kSerializedPropTexture:
        {
            ShaderTexturePropertyName texName(id);
            s->defaultProperties->AddTextureProperty(texName, p.m_DefTexture.m_TexDim,
                                                     p.m_DefTexture.m_DefaultName.c_str());
            break;
        }
        default:
            break;
        }
    }
    for (const SerializedSubShader& sub : parsed.m_SubShaders)
        if (ShaderLabSubShader* made = ShaderLabSubShader::CreateFromParsed(sub, dependencies, lookupInList, shader))
            s->subShaders.push_back(made);
    s->ResolveFallback(dependencies, lookupInList);
    s->ResolveDependencies(dependencies, lookupInList);
    return s;
}

// Appends copies of the fallback's sub-shaders behind the shader's own, so they are chosen only
// when no earlier one serves. The fallback's list includes what it took from its own fallback, so
// a chain is followed without recursion here. A missing fallback is logged and the shader goes on
// without it.
void ShaderLabShader::ResolveFallback(dynamic_array<InstanceID>& deps, bool lookupInList)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindShaderForDependency(fallbackName, deps, lookupInList);
    if (fallback && fallback->GetShaderLabShader())
    {
        ShaderLabShader* other = fallback->GetShaderLabShader();
        for (ShaderLabSubShader* sub : other->subShaders)
            subShaders.push_back(ShaderLabSubShader::CopyForFallback(*sub));
    }
    else if (fallback)
        ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", name.c_str(), fallbackName.c_str());
    else
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str());
}

// A missing dependency is only logged. Unsupported sub-shaders are deleted before the state
// properties are collected, so the list takes in only passes that remain, fallback copies
// included.
void ShaderLabShader::ResolveDependencies(dynamic_array<InstanceID>& deps, bool lookupInList)
{
    for (const ShaderStringPair& d : dependencies)
        if (!FindShaderForDependency(d.second, deps, lookupInList))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), d.first.c_str(),
                          d.second.c_str());
    DeleteRemovedSubShaders();
    for (ShaderLabSubShader* sub : subShaders)
        for (ShaderLabPass* p : sub->passes)
            p->state.CollectStateProperties(defaultProperties, statePropertyList);
}

void ShaderLabShader::RemoveUnsupportedSubShaders()
{
    // Going backwards, an erase moves only entries that were already visited, and the sub-shaders
    // that stay keep their order, which is their priority.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->RemoveUnsupportedPasses(name))
        {
            removedSubShaders.push_back(subShaders[i]);
            subShaders.erase(subShaders.begin() + i);
        }
}

// Frees the sub-shaders at once, so pointers and indices taken earlier must not be used after this
// call.
void ShaderLabShader::DeleteRemovedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (ShaderLabSubShader* s : removedSubShaders)
        DeleteWithLabel(s, kMemShader);
    removedSubShaders.clear();
}

// Analyses all sub-shaders, then picks the first eligible one as active and the first eligible one
// for each of six render paths. Position in the list is priority. Finally the queue, projector and
// batching settings are read from the active sub-shader's tags, so call this again after the list,
// a LOD limit or the pipeline name changes.
void ShaderLabShader::SelectSubShaders(const Shader* shader)
{
    lit = false;
    for (ShaderLabSubShader* sub : subShaders)
    {
        sub->Analyse(shader);
        lit = lit || sub->lit;
    }
    // A maximumLOD of -1 means the shader has no limit of its own and the global one applies.
    const int32_t maxLOD = maximumLOD != -1 ? maximumLOD : GetGlobalMaximumShaderLOD();
    const CoreString& pipeline = GetRenderPipelineName();
    auto eligible = [&](const ShaderLabSubShader& sub)
    {
        if (sub.passes.empty() || sub.lod > maxLOD)
            return false;
        // A sub-shader without a pipeline tag suits any pipeline, while a tagged one needs an
        // exact match with the current name.
        return !sub.tags.Has(kShaderTagRenderPipeline) ||
               GetShaderTagName(sub.tags.Find(kShaderTagRenderPipeline)) == pipeline;
    };
    activeSubShader = -1;
    for (int p = 0; p < 6; ++p)
    {
        pathSubShaders[p] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (!eligible(*subShaders[i]))
                continue;
            // Set before the path test, so the active sub-shader is the first eligible one even if
            // it supports none of the paths.
            if (activeSubShader == -1)
                activeSubShader = int32_t(i);
            if (subShaders[i]->renderPathMask & (1 << p))
            {
                pathSubShaders[p] = int32_t(i);
                break;
            }
        }
        // A path gives up its sub-shader if a lower-numbered path found one earlier in the list.
        // With path 0 on sub-shader 0 and path 2 on sub-shader 1, path 2 goes back to -1; if both
        // use sub-shader 0, both stay. Path 1 is exempt from being cleared but still counts
        // against later paths.
        if (p != 1 && pathSubShaders[p] != -1)
            for (int q = 0; q < p; ++q)
                if (pathSubShaders[q] != -1 && pathSubShaders[q] < pathSubShaders[p])
                {
                    pathSubShaders[p] = -1;
                    break;
                }
    }
    // If none is eligible, index 0 keeps the active index valid for a list that is not empty. The
    // empty list is handled by the early return, which must precede GetActiveSubShader and follow
    // the defaults.
    if (activeSubShader == -1)
        activeSubShader = 0;
    renderQueue = 2000;
    ignoreProjector = false;
    disableBatching = 0;
    if (subShaders.empty())
        return;
    const ShaderLabSubShader& active = GetActiveSubShader();
    if (active.tags.Has(kShaderTagQueue))
    {
        const CoreString value = GetShaderTagName(active.tags.Find(kShaderTagQueue));
        if (!ParseRenderQueue(value, renderQueue))
        {
            renderQueue = 2000;
            ReportQueue(shader, value);
        }
    }
    ignoreProjector = TagValueIs(active.tags, kShaderTagIgnoreProjector, "true");
    if (TagValueIs(active.tags, kShaderTagDisableBatching, "true"))
        disableBatching = 1;
    else if (TagValueIs(active.tags, kShaderTagDisableBatching, "LodFading"))
        disableBatching = 2;
}

// With activeOnly just the active sub-shader is asked; otherwise the first sub-shader in list
// order that has the tag decides. A result of 0 means no value, also for a shader without
// sub-shaders.
ShaderTagID ShaderLabShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (subShaders.empty())
        return 0;
    if (activeOnly)
        return GetActiveSubShader().tags.Find(tag);
    for (ShaderLabSubShader* sub : subShaders)
        if (sub->tags.Has(tag))
            return sub->tags.Find(tag);
    return 0;
}

// Needs an index inside the list and a prior SelectSubShaders, which sets both queues. A
// sub-shader without a queue of its own uses the shader's, which comes from the active sub-shader
// or is 2000.
int32_t ShaderLabShader::GetSubShaderRenderQueue(int32_t index) const
{
    const int32_t q = subShaders[size_t(index)]->renderQueue;
    return q != -1 ? q : renderQueue;
}
