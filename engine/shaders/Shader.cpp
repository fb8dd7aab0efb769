// Sections: class record and life cycle, transfer, parsing, shaders found by
// name, builtin shaders, reset queues.
#include "engine/shaders/Shader.h"

#include <algorithm>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/files/archive/Compression.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/transfer/AllTransfers.h"

// Loads, parses and tears down shader objects, and keeps a shared error runtime that stands in
// when a shader has no usable subshader. Transfer reads a parsed form and a compressed program
// blob and marks the shader for parsing; AwakeAfterLoad then turns the parsed form into a
// ShaderLabShader runtime and releases the source data. Parsing can resolve other shaders through
// FindShaderForDependency, which parses them in turn, so a flag on the shader stops re-entry.
// Error shader, finder callbacks and queues are process-wide statics without locking here. Queued
// rechecks and resets wait until ProcessShaderResetQueues is called.
ORVEX_DEFINE_OBJECT_CLASS(Shader, "Shader", "", kClassID_Shader, false, false)

namespace
{
// GetErrorShader fills this cache on first success. The destructor clears it when that very object
// dies, so the pointer does not dangle.
Shader* s_ErrorShader = nullptr;
// True while a lookup is running and after it has succeeded; a failed lookup puts it back to false
// so that a later call can try again.
bool s_ErrorShaderLooked = false;
// One runtime shared by the shaders that failed or have not been parsed yet. Compare against this
// pointer before deleting an m_Runtime, or the other holders are left with freed memory.
ShaderLabShader* s_ErrorRuntime = nullptr;
Shader* s_ClearShader = nullptr;
ShaderByNameFinder s_NameFinder = nullptr;
BuiltinShaderFinder s_BuiltinFinder = nullptr;
// Both queues hold instance IDs rather than pointers, so a shader destroyed between queueing and
// processing is looked up again instead of being dereferenced.
dynamic_array<InstanceID>* s_RecheckQueue = nullptr;
dynamic_array<InstanceID>* s_ResetQueue = nullptr;
void (*s_ForgetHook)(Shader*) = nullptr;

void CreateQueues(void*)
{
    // The null tests make a repeated call harmless: an existing queue and the IDs in it are kept.
    if (!s_RecheckQueue)
        s_RecheckQueue = NewWithLabel(dynamic_array<InstanceID>, kMemShader, kMemShader);
    if (!s_ResetQueue)
        s_ResetQueue = NewWithLabel(dynamic_array<InstanceID>, kMemShader, kMemShader);
}
void DestroyQueues(void*)
{
    DeleteWithLabel(s_RecheckQueue, kMemShader);
    DeleteWithLabel(s_ResetQueue, kMemShader);
    // Null pointers turn the queue functions into no-ops after shutdown, because each tests its
    // queue before using it.
    s_RecheckQueue = s_ResetQueue = nullptr;
}
RegisterRuntimeInitializeAndCleanup s_RegisterShaderQueues(CreateQueues, DestroyQueues, 0);

// The result is null when the object behind the ID is not a Shader, so callers must test it.
Shader* ResolveShader(InstanceID id)
{
    return dynamic_object_cast<Shader>(PPtrToObject(id));
}

// Old shader names and the names they carry now.
struct LegacyName
{
    const char* oldName;
    const char* currentName;
};
// Names are compared exactly, so the leading space in " Diffuse" matters: it is a separate key
// from "Diffuse", though both lead to "Legacy Shaders/Diffuse". Several old names may share one
// current name, but an old name should appear once, since the search stops at the first match.
const LegacyName kLegacyNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or removing a row stops the build until this count is updated, which catches a row lost
// by accident.
static_assert(sizeof kLegacyNames / sizeof kLegacyNames[0] == 78);
} // namespace

// Linear search that makes one step only; the result is not looked up again. The returned pointer
// refers to a string literal, so the caller must not free it. Null means the name has no alias,
// not that the shader is missing.
const char* FindLegacyShaderAlias(const CoreString& oldName)
{
    for (const LegacyName& n : kLegacyNames)
        if (oldName == n.oldName)
            return n.currentName;
    return nullptr;
}

// ---------------------------------------------------------------- class record and life cycle

void Shader::RegisterClass()
{
    // Comparing the record's address makes a second call do nothing instead of registering the
    // same type twice.
    if (TypeRegistry::FindByClassID(kClassID_Shader) == &s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&s_TypeRecord});
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderName(kMemString)
{
    // InitGlobalMaximumLOD runs before the error runtime is read, so a runtime set during that
    // call is picked up below. The pointer can still be null afterwards, and FinishRuntime copes
    // with that.
    if (!s_ErrorRuntime)
        InitGlobalMaximumLOD();
    m_Runtime = s_ErrorRuntime;
    m_ParsedForm = NewWithLabel(SerializedShader, kMemShader);
    // A shader created for loading has no data yet; ParseIfNeeded finishes its runtime once the
    // transfer has filled the parsed form.
    if (mode != kCreateObjectForLoading)
        FinishRuntime();
}

Shader::~Shader()
{
    // Only the object is forgotten here. Its runtime stays in s_ErrorRuntime because other shaders
    // may point at it, and CleanupErrorShaderRuntime deletes it later.
    if (s_ErrorShader == this)
    {
        s_ErrorShader = nullptr;
        s_ErrorShaderLooked = false;
    }
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    if (m_Runtime && m_Runtime != s_ErrorRuntime)
        DeleteWithLabel(m_Runtime, kMemShader);
    m_Runtime = nullptr;
    DeleteWithLabel(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    DeleteWithLabel(m_BlobsToWrite, kMemShader);
}

// Stores the blobs that Transfer emits when it is not reading. The holder is allocated once,
// overwritten by later calls and freed in the destructor, not in CleanupBeforeDestroy.
void Shader::SetBlobsToWrite(const PlatformBlobs& blobs)
{
    if (!m_BlobsToWrite)
        m_BlobsToWrite = NewWithLabel(PlatformBlobs, kMemShader);
    m_BlobsToWrite->platforms = blobs.platforms;
    m_BlobsToWrite->offsets = blobs.offsets;
    m_BlobsToWrite->compressedLengths = blobs.compressedLengths;
    m_BlobsToWrite->decompressedLengths = blobs.decompressedLengths;
    m_BlobsToWrite->compressedBlob = blobs.compressedBlob;
}

void Shader::CleanupBeforeDestroy()
{
    // The error runtime is shared; graphics shut-down deletes it.
    if (m_Runtime && m_Runtime != s_ErrorRuntime)
        DeleteWithLabel(m_Runtime, kMemShader);
    // Members are nulled after deletion because the destructor runs the same deletions again. The
    // shadow caster pass pointed into the deleted runtime, so it has to go as well.
    m_Runtime = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    DeleteWithLabel(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    // The hook runs while the object still exists but after its runtime pointer is cleared, so it
    // can use the address as a key but will find no runtime.
    if (s_ForgetHook)
        s_ForgetHook(this);
}

// Swaps a private runtime for the shared one. The cached shadow caster pass belonged to the old
// runtime and is dropped rather than searched for again in the error runtime.
void Shader::ResetRuntimeToError()
{
    if (m_Runtime && m_Runtime != s_ErrorRuntime)
        DeleteWithLabel(m_Runtime, kMemShader);
    m_Runtime = s_ErrorRuntime;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void SetForgetDestroyedShaderHook(void (*hook)(Shader* shader))
{
    s_ForgetHook = hook;
}

// Returns the ShaderLab name, which is kept apart from the object name in NamedObject. SetName
// likewise changes only m_ShaderName.
const char* Shader::GetName() const
{
    return m_ShaderName.c_str();
}

void Shader::SetName(const char* name)
{
    m_ShaderName = name;
}

const char* GetShaderMessageName(const Shader* shader)
{
    if (!shader)
        return "<unknown shader>";
    // The qualified call bypasses the override above to get the object name. If that is null or
    // empty, the ShaderLab name is used. The returned pointer belongs to the shader and must not
    // outlive it.
    const char* name = shader->NamedObject::GetName();
    return name && *name ? name : shader->GetNameString().c_str();
}

// ---------------------------------------------------------------- transfer

template <class TF> void Shader::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    // A reference remap only needs the object references, so the parsed form and blobs are
    // skipped; otherwise a remap after parsing would allocate an empty parsed form for nothing.
    if constexpr (TF::kKindID != kTransferKindReferenceRemap)
    {
        // Parsing frees this object, so a shader that is read again needs a new one to read into.
        if (!m_ParsedForm)
            m_ParsedForm = NewWithLabel(SerializedShader, kMemShader);
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        PlatformBlobs temporaries;
        // Reads always go into the temporaries, so compressed data is dropped when this block
        // ends. A write without stored blobs sends the empty temporaries, which keeps the same
        // fields in the same order.
        PlatformBlobs& blobs = !TF::kIsReading && m_BlobsToWrite ? *m_BlobsToWrite : temporaries;
        transfer.Transfer(blobs.platforms, "platforms");
        transfer.Transfer(blobs.offsets, "offsets");
        transfer.Transfer(blobs.compressedLengths, "compressedLengths");
        transfer.Transfer(blobs.decompressedLengths, "decompressedLengths");
        transfer.Transfer(blobs.compressedBlob, "compressedBlob");
        if constexpr (TF::kIsReading)
        {
            if (!blobs.platforms.empty())
            {
                IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemShader);
                const uint32_t index = SelectPlatformBlob(blobs.platforms);
                // The arrays come from the file and may differ in length, so the index is checked
                // against each one used. With three platforms but two offsets, index 2 fails the
                // test and m_ProgramBlob is left as it was.
                if (index < blobs.decompressedLengths.size() && index < blobs.compressedLengths.size() &&
                    index < blobs.offsets.size())
                    DecompressPlatformBlob(decompressor, blobs.compressedBlob, m_ProgramBlob,
                                           blobs.decompressedLengths[index], blobs.compressedLengths[index],
                                           blobs.offsets[index]);
                DeleteWithLabel(decompressor, kMemShader);
            }
        }
    }
    // The member list holds plain instance IDs, but the transfer needs PPtr values to see them as
    // references. They are converted for the transfer and turned back below.
    dynamic_array<PPtr<Shader>> dependencies(kMemShader);
    if constexpr (!TF::kIsReading)
        for (InstanceID id : m_Dependencies)
            dependencies.push_back(PPtr<Shader>(id));
    transfer.Transfer(dependencies, "m_Dependencies");
    // A remap can change the IDs although it is not a read, so its results must be copied back
    // too.
    if constexpr (TF::kIsReading || TF::kKindID == kTransferKindReferenceRemap)
    {
        m_Dependencies.clear();
        for (const PPtr<Shader>& p : dependencies)
            m_Dependencies.push_back(p.GetInstanceID());
    }
    if constexpr (TF::kKindID != kTransferKindReferenceRemap)
    {
        // A local copy lets binary output say true without changing the live shader, while other
        // writers store the member's own value. On load, a baked shader finds its dependencies in
        // the stored list instead of asking the name finder.
        bool baked = m_ShaderIsBaked;
        if constexpr (kIsBinaryWrite<TF>)
            baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        if constexpr (TF::kIsReading)
            m_ShaderIsBaked = baked;
        transfer.Align();
    }
    // Parsing is left to the awake step, because dependencies may have to be resolved and parsed
    // as well.
    if constexpr (TF::kIsReading)
        m_NeedsParse = true;
}
ORVEX_IMPLEMENT_TRANSFERS(Shader)

// ---------------------------------------------------------------- parsing

void Shader::AwakeFromLoadOnLoadingThread()
{
    if (m_Runtime == s_ErrorRuntime)
    {
        m_Runtime = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParse = true;
    }
}

void Shader::AwakeAfterLoad(AwakeFromLoadMode)
{
    ParseIfNeeded();
}

void Shader::ParseIfNeeded()
{
    // FindShaderForDependency calls this on the shaders it finds, so a cycle such as A to B to A
    // returns here. The inner call on A leaves at once, and B sees A with its runtime not yet
    // built.
    if (m_Parsing)
        return;
    if (m_NeedsParse || m_Runtime == nullptr)
    {
        m_Parsing = true;
        ParseAndSelectSubShader();
        FinishRuntime();
        m_Parsing = false;
    }
}

// Consumes the parsed form: it can run once per transfer, and a call without a parsed form only
// clears the flag and keeps the current runtime.
void Shader::ParseAndSelectSubShader()
{
    m_NeedsParse = false;
    if (!m_ParsedForm)
        return;
    if (m_Runtime && m_Runtime != s_ErrorRuntime)
        DeleteWithLabel(m_Runtime, kMemShader);
    m_Runtime = nullptr;
    // An empty parsed name does not erase a name set earlier. This must happen before the parsed
    // form is deleted below.
    if (!m_ParsedForm->m_Name.empty())
        m_ShaderName = m_ParsedForm->m_Name;
    // Names of a shader that is not baked are found afresh.
    if (!m_ShaderIsBaked)
        m_Dependencies.clear();
    // The result is used without a null test, so CreateFromParsed has to return an object even
    // when no subshader is suitable; that case is recognised by a count of zero.
    ShaderLabShader* runtime = ShaderLabShader::CreateFromParsed(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
    if (runtime->GetSubShaderCount() == 0)
    {
        if (!m_ParsedForm->m_DisableNoSubshadersMessage)
        {
            ConsolePrintf("ERROR: Shader ");
            ConsolePrintf("%s", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
        }
        DeleteWithLabel(runtime, kMemShader);
        runtime = nullptr;
    }
    // Source data is released only after the runtime has been built from it. clear alone would
    // keep the capacity, so shrink_to_fit is called to give the memory back.
    DeleteWithLabel(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    m_ProgramBlob.clear();
    m_ProgramBlob.shrink_to_fit();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (runtime)
        m_Runtime = runtime;
    else
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // The shared runtime is assigned, not copied. It is null if no error shader has been
        // loaded, which leaves this shader without a runtime.
        m_Runtime = s_ErrorRuntime;
    }
}

// Must run again whenever the runtime or its list of subshaders changes, because
// m_ShadowCasterPass points into it. A stale pointer would refer to a deleted pass.
void Shader::FinishRuntime()
{
    if (m_Runtime)
    {
        m_Runtime->SelectSubShaders(this);
        m_ShadowCasterPass = FindFirstShadowCasterPass(m_Runtime, &m_ShadowCasterPassIndex);
    }
    else
        m_ShadowCasterPassIndex = 0;
}

bool Shader::IsSupported() const
{
    return m_Runtime != s_ErrorRuntime;
}

// Searches the subshaders in order. The index counts within the subshader that holds the pass: if
// subshader 0 has no caster and subshader 1 has one as its second pass, index is 1. It is also 0
// when nothing is found, so test the returned pointer, not the index.
ShaderLabPass* FindFirstShadowCasterPass(ShaderLabShader* runtime, int32_t* index)
{
    *index = 0;
    if (!runtime)
        return nullptr;
    for (ShaderLabSubShader* sub : runtime->subShaders)
        for (size_t i = 0; i < sub->passes.size(); ++i)
            if (sub->passes[i]->tags.Find(kShaderTagLightMode) == kShaderTagShadowCaster)
            {
                *index = int32_t(i);
                return sub->passes[i];
            }
    return nullptr;
}

// Looks at one subshader and relies on its stored pass index instead of searching tags. A bad
// subshader number, a negative stored index or one past the passes gives null with index 0.
ShaderLabPass* GetShadowCasterPass(ShaderLabShader* runtime, int32_t subShader, int32_t* index)
{
    *index = 0;
    if (!runtime || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return nullptr;
    ShaderLabSubShader& sub = runtime->GetSubShader(subShader);
    if (sub.shadowCasterPass >= 0 && size_t(sub.shadowCasterPass) < sub.passes.size())
    {
        *index = sub.shadowCasterPass;
        return sub.passes[size_t(sub.shadowCasterPass)];
    }
    return nullptr;
}

int32_t FindSubShaderWithTagValue(const ShaderLabShader* runtime, int32_t tagName, int32_t tagValue)
{
    if (!runtime)
        return -1;
    for (int32_t i = 0; i < runtime->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = runtime->GetSubShader(i).tags;
        // Has is asked first so that whatever Find gives for an absent tag cannot count as a
        // match.
        if (tags.Has(tagName) && tags.Find(tagName) == tagValue)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- shaders found by name

void SetShaderByNameFinder(ShaderByNameFinder finder)
{
    s_NameFinder = finder;
}

void SetBuiltinShaderFinder(BuiltinShaderFinder finder)
{
    s_BuiltinFinder = finder;
}

// Hands back the finder's result unparsed, unlike FindShaderForDependency, so the caller may need
// ParseIfNeeded.
Shader* FindShaderThroughNameFinder(const CoreString& name)
{
    return s_NameFinder ? s_NameFinder(name) : nullptr;
}

Shader* FindShaderForDependency(const CoreString& name, dynamic_array<InstanceID>& dependencies, bool baked)
{
    Shader* found = nullptr;
    // Baked lookups stay within the given list and never fall back to the name finder. The list is
    // not changed on this path.
    if (baked)
    {
        const char* legacy = FindLegacyShaderAlias(name);
        for (InstanceID id : dependencies)
        {
            Shader* s = ResolveShader(id);
            if (!s)
                continue;
            // The ShaderLab name is taken from the parsed form, so comparing before parsing could
            // miss a match.
            s->ParseIfNeeded();
            // A request for "Diffuse" also accepts a listed shader called "Legacy
            // Shaders/Diffuse". Only the requested name is translated, not the names in the list.
            if (s->GetNameString() == name || (legacy && s->GetNameString() == legacy))
            {
                found = s;
                break;
            }
        }
        return found;
    }
    if (!s_NameFinder)
        return nullptr;
    found = s_NameFinder(name);
    if (!found)
        return nullptr;
    found->ParseIfNeeded();
    const InstanceID id = found->GetInstanceID();
    // The caller's list grows as names are resolved, and the search keeps a shader used twice from
    // being listed twice.
    if (std::find(dependencies.begin(), dependencies.end(), id) == dependencies.end())
        dependencies.push_back(id);
    return found;
}

// ---------------------------------------------------------------- builtin shaders

Shader* GetErrorShader()
{
    if (!s_ErrorShader && s_BuiltinFinder && !s_ErrorShaderLooked)
    {
        // Set before the finder runs, so a nested call made during loading returns null instead of
        // starting a second lookup.
        s_ErrorShaderLooked = true;
        s_ErrorShader = s_BuiltinFinder("Internal-ErrorShader.shader");
        if (s_ErrorShader)
        {
            // The error shader must be parsed before its runtime is taken, otherwise the shared
            // pointer could be the null left by the loading step.
            s_ErrorShader->ParseIfNeeded();
            s_ErrorRuntime = s_ErrorShader->GetShaderLabShader();
        }
        s_ErrorShaderLooked = s_ErrorShader != nullptr;
    }
    return s_ErrorShader;
}

Shader* GetErrorShaderIfLoaded()
{
    return s_ErrorShader;
}

ShaderLabShader* GetErrorShaderRuntime()
{
    return s_ErrorRuntime;
}

Shader* GetClearShader()
{
    // A failed lookup is not remembered, so the finder is asked again on the next call. The shader
    // is not parsed here.
    if (!s_ClearShader && s_BuiltinFinder)
        s_ClearShader = s_BuiltinFinder("Internal-Clear.shader");
    return s_ClearShader;
}

void CleanupErrorShaderRuntime()
{
    ShaderLabShader* runtime = s_ErrorRuntime;
    // The static is cleared and the error shader detached before deletion, so that shader's
    // destructor does not delete the same runtime again.
    s_ErrorRuntime = nullptr;
    if (s_ErrorShader && s_ErrorShader->GetShaderLabShader() == runtime)
        s_ErrorShader->DetachRuntime();
    DeleteWithLabel(runtime, kMemShader);
    s_ErrorShader = nullptr;
    s_ErrorShaderLooked = false;
    // Resets the initialisation that the constructor triggers when there is no error runtime.
    ResetGlobalMaximumLODInit();
}

// ---------------------------------------------------------------- reset queues

void QueueShaderForRecheck(const Shader* shader)
{
    // A null shader is stored as 0. It matches no shader, but it makes the queue non-empty, so the
    // next processing still calls the forget hook with null.
    if (s_RecheckQueue)
        s_RecheckQueue->push_back(shader ? shader->GetInstanceID() : 0);
}

void QueueShaderForReset(const Shader* shader)
{
    if (s_ResetQueue)
        s_ResetQueue->push_back(shader ? shader->GetInstanceID() : 0);
}

// Rechecks come first because they can add to the reset queue, and those resets are then done in
// the same call. A shader queued twice is reset once: the second time its runtime is already the
// error runtime and it is skipped.
void ProcessShaderResetQueues()
{
    if (!s_RecheckQueue || !s_ResetQueue || (s_RecheckQueue->empty() && s_ResetQueue->empty()))
        return;
    for (InstanceID id : *s_RecheckQueue)
    {
        Shader* s = id ? dynamic_object_cast<Shader>(InstanceIDToLoadedObject(id)) : nullptr;
        // The error runtime is shared, so subshaders must not be removed from it on behalf of one
        // shader.
        if (!s || s->GetShaderLabShader() == s_ErrorRuntime || !s->GetShaderLabShader())
            continue;
        ShaderLabShader* runtime = s->GetShaderLabShader();
        runtime->DeleteRemovedSubShaders();
        // A runtime left with no subshaders cannot draw, so the shader is passed on for reset.
        // Otherwise the selection and the cached shadow pass are refreshed, since either may refer
        // to something just removed.
        if (runtime->GetSubShaderCount() == 0)
            s_ResetQueue->push_back(id);
        else
            s->FinishRuntime();
    }
    s_RecheckQueue->clear();
    for (InstanceID id : *s_ResetQueue)
    {
        Shader* s = id ? dynamic_object_cast<Shader>(InstanceIDToLoadedObject(id)) : nullptr;
        if (!s || s->GetShaderLabShader() == s_ErrorRuntime)
            continue;
        s->ResetRuntimeToError();
    }
    s_ResetQueue->clear();
    // Called once per batch with null, where CleanupBeforeDestroy passes the one shader concerned;
    // a hook must accept both.
    if (s_ForgetHook)
        s_ForgetHook(nullptr);
}

// When the module is linked whole, the engine's class registration picks it up.
namespace
{
// The constructor of the static object runs during static initialisation and hands over function
// pointers; the RegisterClass functions are not called directly here. ScriptMapper is registered
// here along with Shader.
struct ShaderClassRegistration
{
    ShaderClassRegistration()
    {
        AddNativeClassRegistration(&Shader::RegisterClass);
        AddNativeClassRegistration(&ScriptMapper::RegisterClass);
    }
} s_ShaderClassRegistration;
} // namespace
