// Passes: creation from the parsed form, reference counting, their programs
// and unsupported variants, the support tests, and pass application with its
// variant choice across stages and the error-shader fallback.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/hash/XXHash.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"

namespace
{
// Only ASCII letters change, so the tag searches in UpdateTypeAndFlags match whatever case a
// shader used: "SoftVegetation" becomes "SOFTVEGETATION".
CoreString UpperName(ShaderTagID id)
{
    CoreString s = GetShaderTagName(id);
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = char(s[i] - 'a' + 'A');
    return s;
}
} // namespace

ShaderLabPass::ShaderLabPass()
{
    state.InitDefaults();
}

ShaderLabPass::~ShaderLabPass()
{
    // The pass owns one reference for each installed program, taken in InstallProgram, and gives
    // them back here.
    ReleasePrograms();
}

// The last reference destroys the pass, so a caller must not touch it after giving up its own
// reference.
void ShaderLabPass::Release()
{
    if (--m_RefCount == 0)
    {
        ShaderLabPass* self = this;
        // The label has to match the one CreateNormal and CreateGrab allocate with.
        DeleteWithLabel(self, kMemShader);
    }
}

// Builds a drawable pass in a fixed order: state, tags, programs, then the removal of unsupported
// variants. The state and the programs are handed the same programPropertyList. The result is null
// when the pass is left out, so callers must expect that.
ShaderLabPass* ShaderLabPass::CreateNormal(const SerializedPass& parsed, const Shader* shader)
{
    // Without deferred shading its passes are left out.
    if (!GetGfxCaps().renderPath3Supported &&
        parsed.m_State.m_Tags.tags.Find(kShaderTagLightMode) == GetLightModeTagID(kPassDeferred) &&
        GetLightModeTagID(kPassDeferred) != 0)
        return nullptr;
    ShaderLabPass* pass = NewWithLabel(ShaderLabPass, kMemShader);
    pass->kind = kShaderPassNormal;
    pass->state.InitFromParsed(parsed.m_State, pass->programPropertyList);
    const ShaderTagMap& stateTags = parsed.m_State.m_Tags.tags;
    for (size_t i = 0; i < stateTags.Size(); ++i)
        pass->tags.Set(stateTags.NameAt(i), stateTags.ValueAt(i));
    // A lit pass that names no light mode becomes a Vertex pass; an explicit light mode is kept.
    if (parsed.m_State.lighting && !pass->tags.Has(kShaderTagLightMode))
        pass->tags.Set(kShaderTagLightMode, kShaderTagVertex);
    pass->hasInstancingVariant = parsed.m_HasInstancingVariant;
    pass->name = parsed.m_State.m_Name;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // The mask has one bit per stage index: 6 (binary 110) builds stages 1 and 2, the vertex
        // and fragment stages that IsSupported asks for.
        if (!(parsed.m_ProgramMask & (1u << stage)))
            continue;
        ShaderLabProgram* program = ShaderLabProgram::CreateFromParsed(
            parsed.programs[stage], stage, parsed.m_State.gpuProgramID, &pass->programPropertyList, shader);
        pass->InstallProgram(stage, program);
        // Drops the creation reference. InstallProgram has taken its own if it kept the program;
        // one it turned down is let go here.
        program->Release();
    }
    // Runs after the loop because a keyword set that one stage reports as unsupported must also
    // leave the programs of the other stages, including those installed later.
    pass->RemoveUnsupportedVariants();
    return pass;
}

namespace
{
// Does the actual grab copy; while it is null, ApplyPass skips the copy.
GrabPassApplyFunction s_GrabPassApply = nullptr;
} // namespace

void SetGrabPassApplyFunction(GrabPassApplyFunction function)
{
    s_GrabPassApply = function;
}

// A grab pass takes only a name, tags and a texture name. Its state stays at the constructor's
// defaults and no program is installed.
ShaderLabPass* ShaderLabPass::CreateGrab(const SerializedPass& parsed)
{
    ShaderLabPass* pass = NewWithLabel(ShaderLabPass, kMemShader);
    pass->kind = kShaderPassGrab;
    pass->name = parsed.m_Name;
    const ShaderTagMap& t = parsed.m_Tags.tags;
    for (size_t i = 0; i < t.Size(); ++i)
        pass->tags.Set(t.NameAt(i), t.ValueAt(i));
    // An index of -1 stands for a grab without a texture name; the apply function receives this
    // index as it is.
    pass->grabTextureName = parsed.m_TextureName.empty() ? -1 : FastPropertyName(parsed.m_TextureName.c_str()).index;
    return pass;
}

// Derives passType and passFlags from the tags, so it has to run again after the tags change. A
// pass without a light mode tag counts as kPassAlways. The flags are rebuilt from zero, and a pass
// with both options ends up with 3.
void ShaderLabPass::UpdateTypeAndFlags()
{
    passType = tags.Has(kShaderTagLightMode) ? FindPassTypeForLightMode(tags.Find(kShaderTagLightMode)) : kPassAlways;
    passFlags = 0;
    // This is a substring search, so the option is also found when the tag's value lists several.
    if (tags.Has(kShaderTagRequireOptions) &&
        UpperName(tags.Find(kShaderTagRequireOptions)).find("SOFTVEGETATION") != CoreString::npos)
        passFlags |= 1;
    if (tags.Has(kShaderTagPassFlags) &&
        UpperName(tags.Find(kShaderTagPassFlags)).find("ONLYDIRECTIONAL") != CoreString::npos)
        passFlags |= 2;
}

// A grab pass depends only on the texture capability. A normal pass needs a vertex and a fragment
// program and then blend operations the device offers. A slot can be empty because the parsed form
// had no such stage or because InstallProgram turned the program down.
bool ShaderLabPass::IsSupported(const CoreString& shaderName) const
{
    if (kind == kShaderPassGrab)
        return GetGfxCaps().npotTextureSupport > 0;
    // The first missing stage ends the test, so a pass that lacks both logs only the vertex one.
    for (int stage : {1, 2})
        if (!m_Programs[stage])
        {
            ConsolePrintf("WARNING: Shader ");
            ConsolePrintf(stage == 1 ? "Unsupported: '%s' - Pass '%s' has no vertex shader\n"
                                     : "Unsupported: '%s' - Pass '%s' has no fragment shader\n",
                          shaderName.c_str(), name.c_str());
            return false;
        }
    return AreBlendOpsSupported();
}

// Judges the first cached state, which InitFromParsed builds from the global values. If that entry
// has no blend object there is nothing to compare and the pass is accepted, but an invalid pass
// fails before that.
bool ShaderLabPass::AreBlendOpsSupported() const
{
    if (invalid)
        return false;
    if (state.stateCache.empty() || !state.stateCache[0].blend)
        return true;
    const BlendStateDesc& d = state.stateCache[0].blend->sourceState;
    const GraphicsCaps& caps = GetGfxCaps();
    if (d.separateMRTBlend && caps.maxMRTs <= 1)
        return false;
    // Without separate blending only target 0 carries the pass's settings, because
    // BuildDescriptors leaves the other seven at their defaults.
    const int targets = d.separateMRTBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const int o = d.renderTarget[t].blendOp, a = d.renderTarget[t].blendOpAlpha;
        // Operations 3 and 4 are min and max; colour and alpha are tested apart because either may
        // use them alone.
        if ((o == 3 || o == 4 || a == 3 || a == 4) && !caps.gles.hasBlendMinMax)
            return false;
        // Logical blending is not offered by OpenGL ES.
        if (o >= 5 && o <= 20)
            return false;
        // An advanced operation, 21 or higher, covers colour and alpha together, so both must name
        // the same one: 21 with 21 passes if the device has the capability, 21 with 0 fails.
        if (o >= 21 && (a != o || !caps.gles.hasBlendAdvanced))
            return false;
        // Catches the reverse mix, an ordinary colour operation with an advanced alpha one, such
        // as 0 with 21.
        if (a >= 21 && a != o)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- programs of the pass

void ShaderLabPass::InstallProgram(int32_t stage, ShaderLabProgram* program)
{
    // A stage without a program leaves its slot alone and does not make the pass invalid.
    if (!program)
        return;
    // A program with no usable variant is not stored, and it marks the whole pass invalid, which
    // AreBlendOpsSupported then reports as unsupported.
    if (!program->HasUsableVariants())
    {
        invalid = true;
        return;
    }
    MergeUnsupported(program);
    m_Programs[stage] = program;
    program->AddRef();
    program->UpdateShadowVariantsFlag();
}

// Copies the program's unsupported sets to the pass, from where they can be removed from the other
// stages too. The pass's lock is taken before the program's, and code that needs both must keep
// that order. Sets are appended without a duplicate test, so repeated calls can repeat entries;
// the searches through the list give the same answer either way.
void ShaderLabPass::MergeUnsupported(ShaderLabProgram* program)
{
    ReadWriteSpinLock::WriteGuard guard(unsupportedLock);
    ReadWriteSpinLock::ReadGuard programGuard(program->GetLock());
    for (const ShaderKeywordSet& s : program->GetUnsupportedSets())
        unsupportedSets.push_back(s);
}

// Looks for work under read access only, which lets RemoveUnsupportedVariants return early when no
// program holds a listed set.
bool ShaderLabPass::HasVariantsToRemove()
{
    ReadWriteSpinLock::ReadGuard guard(unsupportedLock);
    if (unsupportedSets.empty())
        return false;
    for (ShaderLabProgram* p : m_Programs)
        if (p && p->HasVariantIn(unsupportedSets))
            return true;
    return false;
}

// Applies the pass's list to the programs of all stages, so that a combination refused by one
// stage is not kept by another. If any program loses its last usable variant, the pass becomes
// invalid.
void ShaderLabPass::RemoveUnsupportedVariants()
{
    if (!HasVariantsToRemove())
        return;
    for (ShaderLabProgram* p : m_Programs)
        if (p)
        {
            p->RemoveVariantsIn(unsupportedSets);
            if (!p->HasUsableVariants())
                invalid = true;
        }
}

void ShaderLabPass::ReleasePrograms()
{
    for (ShaderLabProgram*& p : m_Programs)
        if (p)
        {
            p->Release();
            // Clearing the slot means a second call finds nothing to release.
            p = nullptr;
        }
}

// ---------------------------------------------------------------- application

void ShaderLabPass::SelectPrograms(const Shader* shader, const ShaderPassContext& context,
                                   ShaderLabSubProgram* chosen[6])
{
    // The wanted keywords stay the same throughout; what changes between rounds is which variants
    // the programs still offer. A round starts with all stages cleared, so variants from different
    // rounds are never mixed.
    const ShaderKeywordSet wanted = context.keywords;
    int retries = 0;
    bool marked = false, giveUp = false;
    bool toFallback = false;
    for (;;)
    {
        for (int s = 0; s < kShaderStageCount; ++s)
            chosen[s] = nullptr;
        bool restart = false;
        for (int s = 0; s < kShaderStageCount; ++s)
        {
            if (!m_Programs[s])
                continue;
            ShaderKeywordSet failed;
            int status = 0;
            chosen[s] = m_Programs[s]->SelectVariant(wanted, &failed, &status);
            if (status == ShaderLabProgram::kSelectUnsupported)
            {
                for (ShaderLabProgram* p : m_Programs)
                    if (p)
                    {
                        // The wanted set and the set reported as failed are both marked, in the
                        // programs of all stages, so that the stages agree on what to avoid in the
                        // next round.
                        p->MarkUnsupported(wanted);
                        p->MarkUnsupported(failed);
                    }
                for (int k = 0; k < kShaderStageCount; ++k)
                    chosen[k] = nullptr;
                ++retries;
                marked = true;
                // The first nine failures restart the round. The tenth sets giveUp and lets the
                // remaining stages run, which bounds the search when variants keep failing.
                if (retries < 10)
                {
                    restart = true;
                    break;
                }
                giveUp = true;
            }
        }
        if (restart)
            continue;
        // Nothing was marked in this round or since the last removal, so the choice stands, unless
        // a removal left the pass invalid and set giveUp.
        if (!marked)
        {
            toFallback = giveUp;
            break;
        }
        for (ShaderLabProgram* p : m_Programs)
            if (p)
                MergeUnsupported(p);
        // Even a round that ended normally may have picked a variant whose keywords are on the
        // merged list, so the choice is compared with it.
        bool holdsUnsupported = false;
        for (int s = 0; s < kShaderStageCount; ++s)
            if (chosen[s])
                for (const ShaderKeywordSet& u : unsupportedSets)
                    holdsUnsupported = holdsUnsupported || chosen[s]->GetKeywords() == u;
        if (holdsUnsupported)
        {
            // With render jobs on, the variants stay in place and the choice just made is kept,
            // unless giveUp or invalid sends it to the error shader.
            if (context.renderJobsEnabled)
            {
                LogReport("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram "
                          "can not be removed.",
                          0, "", 0, kLogModeScriptingWarning);
            }
            else
            {
                // Removal can take away variants that chosen still points to, so the code below
                // either runs a new round or goes to the fallback, and both clear chosen first.
                RemoveUnsupportedVariants();
                if (invalid)
                    giveUp = true;
                // The counter runs across all rounds, so after ten failures a removal is not
                // followed by another search.
                if (retries > 9)
                {
                    toFallback = true;
                    break;
                }
                marked = false;
                continue;
            }
        }
        toFallback = giveUp || invalid;
        break;
    }
    if (!toFallback)
    {
        // A vertex variant is enough to accept the choice. Without one it is still accepted unless
        // the fragment variant's GPU program reports stage 6, which leads to the error shader.
        if (chosen[1])
            return;
        GpuProgram* fragment = chosen[2] ? chosen[2]->GetGpuProgram() : nullptr;
        if (!(fragment && fragment->GetStage() == 6))
            return;
    }
    // The error shader's programs draw instead; the shader is repaired or
    // replaced between frames.
    for (int s = 0; s < kShaderStageCount; ++s)
        chosen[s] = nullptr;
    if (Shader* error = GetErrorShader())
        if (ShaderLabShader* runtime = error->GetShaderLabShader(); runtime && runtime->GetSubShaderCount() > 0)
        {
            ShaderLabSubShader& sub = runtime->GetActiveSubShader();
            // If this pass is itself the error shader's first pass it cannot stand in for itself,
            // and the choices stay null.
            if (!sub.passes.empty() && sub.passes[0] != this)
                for (int s = 0; s < kShaderStageCount; ++s)
                    if (ShaderLabProgram* p = sub.passes[0]->GetProgram(s); p && p->GetVariantCount() > 0)
                    {
                        // The first variant is taken whatever the keywords are, and its GPU
                        // program is requested explicitly because this path does not go through
                        // SelectVariant.
                        chosen[s] = p->GetVariant(0);
                        chosen[s]->EnsureGpuProgram();
                    }
        }
    // The flag is still set here only if the last round met an unsupported variant; other reasons
    // for the fallback queue a reset instead.
    if (marked)
        QueueShaderForRecheck(shader);
    else
        QueueShaderForReset(shader);
}

uint32_t ShaderLabPass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                                  const Shader* shader, ShaderLabSubProgram** chosenOut,
                                  const RenderStateOverride* override, GrabPassCache* preparedGrabs)
{
    // Every application counts as one set-pass call in the frame's statistics.
    if (IsGfxDeviceCreated())
        GetGfxDevice().RecordSetPassCall();
    if (kind == kShaderPassNormal)
        return ApplyStateAndPrograms(stateKey, material, context, shader, chosenOut, override);
    // A grab pass copies the camera's target into a texture the following
    // passes sample; it binds no programs.
    if (kind == kShaderPassGrab && s_GrabPassApply)
        s_GrabPassApply(grabTextureName, context, preparedGrabs);
    if (chosenOut)
        for (int s = 0; s < kShaderStageCount; ++s)
            chosenOut[s] = nullptr;
    // All bits set is also what ApplyStateAndPrograms returns when it has no vertex variant.
    return 0xFFFFFFFFu;
}

uint32_t ShaderLabPass::ApplyStateAndPrograms(int32_t stateKey, const ShaderPropertySheet* material,
                                              ShaderPassContext& context, const Shader* shader,
                                              ShaderLabSubProgram** chosenOut, const RenderStateOverride* override)
{
    ShaderLabSubProgram* chosen[kShaderStageCount];
    SelectPrograms(shader, context, chosen);
    // Copied before the device test, so the caller learns the choice even without a device. The
    // array must have room for kShaderStageCount pointers.
    if (chosenOut)
        std::memcpy(chosenOut, chosen, sizeof chosen);
    const uint32_t result = chosen[1] ? uint32_t(chosen[1]->GetVertexChannelMask()) : 0xFFFFFFFFu;
    if (!IsGfxDeviceCreated())
        return result;
    GfxDevice& device = GetGfxDevice();

    // On OpenGL ES the vertex stage's program holds both stages; on Metal
    // each stage has its own, the fragment one binding after the vertex one.
    // The context's values go first and the material's over them, so the
    // material wins where both have a value.
    ShaderLabSubProgram* program = chosen[1] ? chosen[1] : chosen[2];
    GpuProgram* gpu = program ? program->GetGpuProgram() : nullptr;
    const GpuProgramParameters* params = program ? &program->GetParameters() : nullptr;
    // A separate fragment bind is needed only when the vertex variant leads. If the fragment
    // variant leads, it is already the program bound first.
    ShaderLabSubProgram* fragment = device.UsesPerStagePrograms() && chosen[1] ? chosen[2] : nullptr;
    GpuProgram* fragmentGpu = fragment ? fragment->GetGpuProgram() : nullptr;
    // When the context has no values the material goes in directly as the first sheet, and the
    // second application below is skipped.
    const ShaderPropertySheet* first = context.properties.GetEntryCount() == 0 ? material : &context.properties;
    device.SetShaders(gpu, params, first);
    if (gpu && fragmentGpu)
        device.SetShaders(fragmentGpu, &fragment->GetParameters(), first);
    if (first != material && material && gpu)
        device.ApplyShaderProperties(*material);

    PassStateCacheEntry entry;
    // Such a state reads properties with no known default, so its objects are made from the
    // current sheets at each application instead of coming from the cache.
    if (state.resolvePerDraw)
        entry = state.CreateStateObjects(device, material, &context.properties);
    else if (!state.stateCache.empty())
    {
        // The first entry serves as the default when none has this key, as happens if
        // PrepareStatesForKey has not run for it.
        entry = state.stateCache[0];
        for (const PassStateCacheEntry& e : state.stateCache)
            if (e.key == stateKey)
            {
                entry = e;
                break;
            }
    }
    // The reference is handed to the device beside the stencil object, not inside it, so it is
    // resolved here and plays no part in the cache.
    int32_t stencilRef = int32_t(state.stencilRef.val);
    if (!state.stencilRef.IsConstant())
    {
        const float f = ResolveStateValue(state.stencilRef, material, &context.properties);
        // The comparison fails only for NaN, which ResolveStateValue returns for a property found
        // in neither sheet; the reference is then 0.
        stencilRef = f == f ? int32_t(f) : 0;
    }
    // Applied after the lookup so that the override wins; entry is a copy, so the cached one is
    // untouched. Flags of 9 (8 + 1) replace the stencil state with its reference and the blend
    // state, and keep depth and raster.
    if (override)
    {
        if (override->flags & 1)
            entry.blend = override->blend;
        if (override->flags & 4)
            entry.depth = override->depth;
        if (override->flags & 2)
            entry.raster = override->raster;
        if (override->flags & 8)
        {
            entry.stencil = override->stencil;
            stencilRef = override->stencilRef;
        }
    }
    // A null object, as in an entry made without a device, leaves the device's current state in
    // place.
    if (entry.blend)
        device.SetBlendState(entry.blend);
    if (entry.depth)
        device.SetDepthState(entry.depth);
    if (entry.raster)
        device.SetRasterState(entry.raster);
    if (context.applyStencilState && entry.stencil)
        device.SetStencilState(entry.stencil, stencilRef);
    else
        device.SetStencilRefOnly(stencilRef);
    return result;
}

// Hashes what decides the pass's output values: its identity, the keywords and the parameter
// values of the variants these keywords select.
int32_t ShaderLabPass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                             const ShaderPassContext& context)
{
    dynamic_array<uint8_t> bytes(kMemShader);
    const ShaderLabPass* self = this;
    const uint8_t* identity = reinterpret_cast<const uint8_t*>(&self);
    // The address itself is hashed, so two passes with equal values still differ, and the result
    // has meaning only while this pass object lives.
    bytes.insert(bytes.end(), identity, identity + sizeof self);
    for (int w = 0; w < 4; ++w)
    {
        const uint64_t word = keywords.GetWord(w);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&word);
        bytes.insert(bytes.end(), p, p + sizeof word);
    }
    for (ShaderLabProgram* program : m_Programs)
    {
        if (!program)
            continue;
        int status = 0;
        // No failed set is asked for and the status is not acted on, so hashing marks no variants,
        // unlike SelectPrograms.
        ShaderLabSubProgram* variant = program->SelectVariant(keywords, nullptr, &status);
        if (!variant)
            continue;
        // The material's values, then the context's for what the material lacks.
        dynamic_array<uint8_t> values(kMemShader);
        for (const ShaderPropertySheet* sheet : {material, &context.properties})
        {
            values.clear();
            // A missing material simply adds no bytes.
            if (sheet)
                variant->GetParameters().PrepareOverridingValues(*sheet, values);
            bytes.insert(bytes.end(), values.begin(), values.end());
        }
    }
    return int32_t(XXH32Engine(bytes.data(), bytes.size()));
}
