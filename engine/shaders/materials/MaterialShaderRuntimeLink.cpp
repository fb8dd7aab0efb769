// The operation table of MaterialShaderLink.h over the shader asset and its
// runtime form: installed when the material class registers, unless a table
// is there already.
#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/XXHash.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"

namespace
{
// Null stands both for no shader and for a shader without a runtime form, so the callers below
// need one test for the two cases.
ShaderLabShader* RuntimeOf(Shader* shader)
{
    return shader ? shader->GetShaderLabShader() : nullptr;
}

Shader* Resolve(InstanceID id)
{
    return dynamic_object_cast<Shader>(PPtrToObject(id));
}

// The shader is dereferenced without a test here, so the caller has to pass one that resolved.
InstanceID InstanceIDOf(Shader* shader)
{
    return shader->GetInstanceID();
}

const char* NameOf(Shader* shader)
{
    return shader->GetName();
}

Shader* FindByName(const char* name)
{
    // Scratch for the search: whatever it collects is dropped on return, and only the shader found
    // goes back.
    dynamic_array<InstanceID> found(kMemTempAlloc);
    CoreString text(kMemString);
    text.append(name);
    return FindShaderForDependency(text, found, false);
}

const ShaderPropertySheet* DefaultsOf(Shader* shader)
{
    ShaderLabShader* runtime = RuntimeOf(shader);
    return runtime ? runtime->GetDefaultProperties() : nullptr;
}

int32_t PassCountOf(Shader* shader)
{
    ShaderLabShader* runtime = RuntimeOf(shader);
    // The count is tested first because a shader with no subshaders has no active one to ask for
    // passes.
    if (!runtime || runtime->GetSubShaderCount() == 0)
        return 0;
    return int32_t(runtime->GetActiveSubShader().passes.size());
}

int32_t RenderQueueOf(Shader* shader)
{
    ShaderLabShader* runtime = RuntimeOf(shader);
    // A shader without a runtime form reports queue 2000.
    return runtime ? runtime->renderQueue : 2000;
}

// Looks in two lists: the properties the shadow caster's programs read, whose values
// ShadowCasterHash mixes in, and the runtime's state properties. A null runtime only rules out the
// second, but the shader itself must not be null.
bool AffectsHashes(Shader* shader, int32_t id)
{
    if (ShaderLabPass* caster = shader->GetShadowCasterPass())
    {
        const auto& list = caster->programPropertyList; // ascending
        // Lower-bound search. With {3, 7, 9} and id 7, mid 1 gives hi = 1, then mid 0 gives lo =
        // 1, and list[1] matches. With id 8 it stops at lo = 2, where 9 differs. An unsorted list
        // would make it miss entries.
        size_t lo = 0, hi = list.size();
        while (lo < hi)
        {
            const size_t mid = (lo + hi) / 2;
            if (list[mid] < id)
                lo = mid + 1;
            else
                hi = mid;
        }
        // An id above the whole list leaves lo at the size, so the range test has to come before
        // the read.
        if (lo < list.size() && list[lo] == id)
            return true;
    }
    ShaderLabShader* runtime = RuntimeOf(shader);
    if (!runtime)
        return false;
    for (int32_t stateProperty : runtime->statePropertyList)
        if (stateProperty == id)
            return true;
    return false;
}

// What the shadow-caster pass would read for this material: the pass, the
// keywords and, per property it reads, the material's value else the
// global one. Stable within a run, which is all its users compare.
uint32_t ShadowCasterHash(Shader* shader, const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                          const ShaderPassContext& context)
{
    ShaderLabPass* caster = shader->GetShadowCasterPass();
    if (!caster)
        return 0;
    // The inputs are gathered into one byte run and hashed once at the end, so the order of the
    // add calls is part of the result.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    auto add = [&bytes](const void* data, size_t size)
    {
        // The old size is the write position. data() is read only after the resize, which may move
        // the storage.
        const size_t at = bytes.size();
        bytes.resize_uninitialized(at + size);
        std::memcpy(bytes.data() + at, data, size);
    };
    // The pass takes part by its address, which is why the hash means nothing outside the running
    // process.
    const uintptr_t identity = reinterpret_cast<uintptr_t>(caster);
    add(&identity, sizeof identity);
    for (int w = 0; w < 4; ++w)
    {
        const uint64_t word = keywords.GetWord(w);
        add(&word, sizeof word);
    }
    for (int32_t id : caster->programPropertyList)
    {
        FastPropertyName name;
        name.index = id;
        // The material's sheet comes first, and the break at the end of the loop body keeps the
        // global value out once the material has supplied one.
        for (const ShaderPropertySheet* sheet : {&properties, &context.properties})
        {
            bool found = false;
            // Walks the value kinds as consecutive enum numbers and takes the first one the sheet
            // holds, so kFloat to kMatrix must stay contiguous.
            for (int kind = ShaderPropertySheet::kFloat; kind <= ShaderPropertySheet::kMatrix; ++kind)
            {
                int32_t count = 0;
                if (const float* values = sheet->GetValues(name, ShaderPropertySheet::Kind(kind), &count))
                {
                    add(values, size_t(count) * size_t(ShaderPropertySheet::KindSize(ShaderPropertySheet::Kind(kind))));
                    found = true;
                    break;
                }
            }
            TextureID texture;
            if (!found && sheet->GetTexture(name, &texture, nullptr))
            {
                // A texture counts by its id, not its contents: drawing into the same texture
                // leaves the hash as it was.
                add(&texture.m_ID, 4);
                found = true;
            }
            if (found)
                break;
        }
    }
    return XXH32Engine(bytes.data(), bytes.size());
}

uint32_t StateKeyOf(Shader* shader, const ShaderPropertySheet& properties, const ShaderPassContext& context)
{
    ShaderLabShader* runtime = RuntimeOf(shader);
    // The key travels unsigned through the table. PrepareStates and ApplyPass cast it back to
    // int32_t, which restores the same bits.
    return runtime ? uint32_t(runtime->ComputeStateKey(&properties, &context.properties)) : 0;
}

void PrepareStates(Shader* shader, uint32_t key, const ShaderPropertySheet& properties,
                   const ShaderPassContext& context)
{
    if (ShaderLabShader* runtime = RuntimeOf(shader))
        runtime->PrepareStatesForKey(int32_t(key), &properties, &context.properties);
}

uint32_t ApplyPass(Shader* shader, int32_t subShader, int32_t pass, uint32_t stateKey,
                   const ShaderPropertySheet& properties, ShaderPassContext& context, void* chosenPrograms[6],
                   const RenderStateOverride* override, GrabPassCache* preparedGrabs)
{
    ShaderLabShader* runtime = RuntimeOf(shader);
    // All bits set is the answer for nothing applied; otherwise the caller gets the mask the pass
    // returned.
    if (!runtime || runtime->GetSubShaderCount() == 0)
        return 0xFFFFFFFFu;
    // An index out of range, such as -1, selects the active subshader instead of failing. The pass
    // index below gets no such fallback.
    if (subShader < 0 || subShader >= runtime->GetSubShaderCount())
        subShader = runtime->activeSubShader;
    ShaderLabSubShader& sub = runtime->GetSubShader(subShader);
    // Callers pass indices they got from this shader; one from elsewhere draws nothing.
    if (pass < 0 || size_t(pass) >= sub.passes.size())
        return 0xFFFFFFFFu;
    // Zeroed so that slots the pass leaves alone reach the caller as null. The typed array is
    // needed because the caller's slots are void pointers.
    ShaderLabSubProgram* chosen[6] = {};
    const uint32_t mask = sub.passes[size_t(pass)]->ApplyPass(
        int32_t(stateKey), &properties, context, shader, chosenPrograms ? chosen : nullptr, override, preparedGrabs);
    if (chosenPrograms)
        for (int i = 0; i < 6; ++i)
            chosenPrograms[i] = chosen[i];
    return mask;
}

void ForgetShader(Shader* shader)
{
    Material::ForgetDestroyedShader(shader);
}
} // namespace

void InstallShaderAssetMaterialLink()
{
    // The resolve entry marks an installed table. When it is set, neither the table nor the
    // destroyed-shader hook is touched.
    if (GetMaterialShaderLink().resolve)
        return;
    MaterialShaderLink link;
    link.resolve = &Resolve;
    link.getInstanceID = &InstanceIDOf;
    link.getName = &NameOf;
    link.getErrorShader = &GetErrorShader;
    link.getErrorShaderIfLoaded = &GetErrorShaderIfLoaded;
    link.findShader = &FindByName;
    link.getDefaultProperties = &DefaultsOf;
    link.getPassCount = &PassCountOf;
    link.getRenderQueue = &RenderQueueOf;
    link.affectsHashes = &AffectsHashes;
    link.computeShadowCasterHash = &ShadowCasterHash;
    link.computeStateKey = &StateKeyOf;
    link.prepareStatesForKey = &PrepareStates;
    link.applyPass = &ApplyPass;
    SetMaterialShaderLink(&link);
    SetForgetDestroyedShaderHook(&ForgetShader);
}
