// Sections: 1. type and stored form; 2. object life; 3. shader; 4. building
// and sharing; 5. property access; 6. keywords and tags; 7. pass
// application; 8. other operations.
#include "engine/shaders/materials/Material.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/core/hash/Crc32.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/StoredPairMap.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Material, "Material", "", Material::kClassID, false, false)

// ---------------------------------------------------------------- 1. type and stored form

namespace
{
// Materials are made on loading threads too; the list has its own lock,
// always taken after the object system's and never around it.
std::mutex g_LiveMaterialsLock;
// Head of an intrusive list linked through m_NextLive and m_PrevLive. ForgetDestroyedShader and
// InvalidateAllMaterials walk it under the lock above.
Material* g_FirstLiveMaterial = nullptr;
} // namespace

// New materials enter at the head of the live list, so linking takes constant time and no
// allocation. The shared data is not made here; EnsureSharedData makes it on first need.
Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderKeywords(kMemString)
{
    std::lock_guard<std::mutex> guard(g_LiveMaterialsLock);
    m_NextLive = g_FirstLiveMaterial;
    if (m_NextLive)
        m_NextLive->m_PrevLive = this;
    g_FirstLiveMaterial = this;
}

// The material leaves the list before its reference is dropped, so a list walk cannot reach it
// afterwards. Without a predecessor it was the head, and the head pointer itself moves on. After
// CleanupBeforeDestroy the shared data is already null and nothing is released twice.
Material::~Material()
{
    {
        std::lock_guard<std::mutex> guard(g_LiveMaterialsLock);
        (m_PrevLive ? m_PrevLive->m_NextLive : g_FirstLiveMaterial) = m_NextLive;
        if (m_NextLive)
            m_NextLive->m_PrevLive = m_PrevLive;
    }
    if (m_SharedData)
        m_SharedData->Release();
}

// Writing turns ids into names in temporary lists, and reading turns the names back into ids. Any
// other kind of transfer passes through with both lists empty, and so does writing a material
// without shared data.
template <class TransferFunction> void Material::TransferTagsAndPasses(TransferFunction& transfer)
{
    StoredPairMap<StoredNamedPair<CoreString>> tags;
    std::vector<CoreString> passes;
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (m_SharedData)
        {
            for (const SharedMaterialData::TagOverride& t : m_SharedData->tagOverrides)
            {
                StoredNamedPair<CoreString> pair;
                pair.first = GetShaderTagName(t.name);
                pair.second = GetShaderTagName(t.value);
                tags.push_back(pair);
            }
            // The list in memory is ordered by id, which differs between runs; ordering by name
            // keeps the stored order the same.
            std::stable_sort(tags.begin(), tags.end(),
                             [](const auto& a, const auto& b)
                             { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
            for (ShaderTagID id : m_SharedData->disabledPasses)
                passes.push_back(GetShaderTagName(id));
        }
    }
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(passes, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Held by id, stored by name: ids are per run.
        EnsureSharedData();
        // Other holders of the data keep their tags and passes, since the lists are cleared in
        // this material's own copy.
        UnshareMaterialData();
        m_SharedData->tagOverrides.clear();
        for (const auto& pair : tags)
        {
            const ShaderTagID name = GetShaderTagID(pair.first);
            auto& list = m_SharedData->tagOverrides;
            auto at =
                std::lower_bound(list.begin(), list.end(), name,
                                 [](const SharedMaterialData::TagOverride& t, ShaderTagID n) { return t.name < n; });
            // Of a name stored twice the first value counts; an empty value is kept.
            if (at != list.end() && at->name == name)
                continue;
            // Inserting at the lower bound keeps the list sorted by id, which the binary search in
            // SetTagOverride relies on.
            list.insert(at, SharedMaterialData::TagOverride{name, GetShaderTagID(pair.second)});
        }
        m_SharedData->disabledPasses.clear();
        for (const CoreString& pass : passes)
            m_SharedData->disabledPasses.push_back(GetShaderTagID(pass));
    }
}

// The sequence of calls and the name strings make up the stored form, so moving, adding or
// renaming a field changes what is read from and written to existing data.
template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        CompleteSavedProperties();
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    TransferTagsAndPasses(transfer);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
ORVEX_IMPLEMENT_TRANSFERS(Material)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Material)

// ---------------------------------------------------------------- 2. object life

void Material::EnsureSharedData()
{
    // Callers may use m_SharedData without a null check after this. The data made here has no
    // properties from a shader yet; BuildProperties supplies those.
    if (!m_SharedData)
        m_SharedData = NewWithLabel(SharedMaterialData, kMemMaterial, kMemMaterial);
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData)
    {
        // Holders keep their reference but no longer take the data as built.
        m_SharedData->flags &= uint8_t(~SharedMaterialData::kBuilt);
        m_SharedData->Release();
        // The destructor releases whatever pointer is left, so it has to be null once this
        // reference is gone.
        m_SharedData = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Derives the run-time state from the fields just read. Keywords are parsed before
// BuildProperties, because the hashes computed at its end depend on them. If there is no shader to
// build from, the data stays empty and unbuilt, and a later access tries again.
void Material::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    EnsureSharedData();
    UnshareMaterialData();
    ShaderKeywordSet::FromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    m_SharedData->properties.Clear();
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= SharedMaterialData::kInstancingVariants;
    else
        m_SharedData->flags &= uint8_t(~SharedMaterialData::kInstancingVariants);
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(ResolveShader());
}

// Drops the saved values as well as the sheet, unlike SetShader, which keeps the saved ones. The
// rebuild in ApplyShaderChange finds its shader through m_Shader, which is not changed here.
void Material::ResetWithShader(Shader* shader)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear();
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    m_SavedProperties.Clear();
    UnshareMaterialData();
    m_SharedData->shader = shader;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    // With neither a shader nor an error shader there is nothing to build from: the material stays
    // unbuilt, and its flags, render queue and tags are left as they were.
    if (!shader && !(link.getErrorShader && link.getErrorShader()))
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ApplyShaderChange();
}

size_t Material::GetMemoryFootprint() const
{
    size_t bytes = Super::GetMemoryFootprint() + sizeof(Material);
    if (m_SharedData && m_SharedData->IsBuilt())
    {
        // The sheet record, a name and a descriptor per entry, and the value bytes.
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        // Ten entries with 120 value bytes, for example, add 80 + 120 bytes to the size of the
        // record. The saved properties are not counted.
        bytes += sizeof(ShaderPropertySheet) + size_t(sheet.GetEntryCount()) * 8 + sheet.GetValueByteCount();
    }
    return bytes;
}

// ---------------------------------------------------------------- 3. shader

Shader* Material::ResolveShader() const
{
    const MaterialShaderLink& link = GetMaterialShaderLink();
    if (m_Shader.instanceID == 0 || !link.resolve)
        return nullptr;
    return link.resolve(m_Shader.instanceID);
}

Shader* Material::GetShader() const
{
    if (Shader* shader = ResolveShader())
        return shader;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    return link.getErrorShader ? link.getErrorShader() : nullptr;
}

// A null shader stores id 0, after which GetShader gives the error shader if there is one. Saved
// properties stay, so their values can be laid over the defaults of the new shader.
void Material::SetShader(Shader* shader)
{
    const MaterialShaderLink& link = GetMaterialShaderLink();
    m_Shader.instanceID = shader && link.getInstanceID ? link.getInstanceID(shader) : 0;
    ApplyShaderChange();
}

// Counts the passes of the error shader when the material's own cannot be resolved.
int Material::GetPassCount()
{
    Shader* shader = GetShader();
    const MaterialShaderLink& link = GetMaterialShaderLink();
    return shader && link.getPassCount ? link.getPassCount(shader) : 0;
}

void Material::ApplyShaderChange()
{
    m_CustomRenderQueue = -1;
    // A value of 0 removes the override, so the tag set for the previous shader does not carry
    // over.
    SetTagOverride(kShaderTagRenderType, 0);
    EnsureSharedData();
    UnshareMaterialData();
    // The set is parsed again from the stored string, and before the build, since the hashes read
    // it.
    ShaderKeywordSet::FromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    BuildProperties();
}

// ---------------------------------------------------------------- 4. building and sharing

void Material::UnshareMaterialData()
{
    // Copy on write. If a render node also holds the data, the count is 2: this material moves to
    // a copy, and the node keeps the old values unchanged. With a count of 1 nobody else can see
    // the write and no copy is made. Call this before changing shared data, and read m_SharedData
    // again afterwards, because the pointer may differ.
    if (!m_SharedData || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = NewWithLabel(SharedMaterialData, kMemMaterial, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Fills the sheet in layers: the shader's defaults first, then the saved values over them. Without
// defaults it returns early and may leave m_SharedData null, which is why callers follow it with
// EnsureSharedData.
void Material::BuildProperties()
{
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = GetShader();
    const ShaderPropertySheet* defaults =
        shader && link.getDefaultProperties ? link.getDefaultProperties(shader) : nullptr;
    if (!defaults)
        return;
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.CopyFrom(*defaults);
    m_SavedProperties.AddShaderDefaults(*defaults);
    m_SavedProperties.AssignToSheet(m_SharedData->properties);
    m_SharedData->shader = shader;
    // Set before UpdateHashes, which leaves the hashes at 0 for data not marked as built.
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    m_SharedData->ownerMaterial = GetInstanceID();
    UpdateHashes();
}

namespace
{
// Hashes read the global context's sheet; outside graphics start-up an empty
// context stands in.
ShaderPassContext& GlobalContextOrEmpty()
{
    if (ShaderPassContext* global = GetGlobalShaderPassContextPtr())
        return *global;
    // Made on the first call without a global context and kept for later ones. Callers share this
    // one object, so it must stay unchanged.
    static ShaderPassContext s_Empty;
    return s_Empty;
}
} // namespace

// Clears the dirty flag and both hashes first, so each early return leaves defined values: a
// material drawn with the error shader gets 0 for both and is not hashed again on every request.
void Material::UpdateHashes()
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kHashesDirty);
    m_SharedData->shadowCasterHash = 0;
    m_SharedData->stateKey = 0;
    Shader* shader = ResolveShader();
    if (!shader || !m_SharedData->IsBuilt())
        return;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    const ShaderPassContext& context = GlobalContextOrEmpty();
    if (link.computeShadowCasterHash)
        m_SharedData->shadowCasterHash =
            link.computeShadowCasterHash(shader, m_SharedData->keywords, m_SharedData->properties, context);
    if (link.computeStateKey)
        m_SharedData->stateKey = link.computeStateKey(shader, m_SharedData->properties, context);
    // Comes last because it needs the state key computed just above.
    if (link.prepareStatesForKey)
        link.prepareStatesForKey(shader, m_SharedData->stateKey, m_SharedData->properties, context);
}

// Returns the data ready for use, with a reference the caller must release. Without shader
// defaults the result can still be unbuilt, but it is not null.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    if (!m_SharedData || !m_SharedData->IsBuilt() || !m_SharedData->shader)
        BuildProperties();
    EnsureSharedData();
    if (m_SharedData->HashesDirty())
        UpdateHashes();
    // This extra reference is what makes the next setter copy the data instead of changing it
    // under the caller.
    m_SharedData->AddRef();
    return m_SharedData;
}

// Does no building or hashing: null means there is work left, which AcquireSharedMaterialData
// would do. On success the caller owns a reference.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    SharedMaterialData* data = m_SharedData;
    if (!data || !data->IsBuilt() || data->HashesDirty())
        return nullptr;
    data->AddRef();
    return data;
}

// Only the sheet is dropped; the saved properties stay and refill it on the next build. Values
// held in the sheet alone, such as those from SetVector or SetMatrix, are lost.
void Material::InvalidateProperties()
{
    if (!m_SharedData)
        return;
    UnshareMaterialData();
    m_SharedData->properties.Clear();
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kBuilt);
}

// The reference points into the current shared data. A later write to the material may replace
// that data, so it should not be kept across setters.
const ShaderPropertySheet& Material::GetProperties()
{
    BuildIfNeeded();
    return m_SharedData->properties;
}

// Neither builds the sheet nor marks the hashes dirty; a caller that needs either has to see to
// it.
ShaderPropertySheet& Material::GetWritableProperties()
{
    EnsureSharedData();
    UnshareMaterialData();
    return m_SharedData->properties;
}

// ---------------------------------------------------------------- 5. property access

void Material::BuildIfNeeded()
{
    if (!m_SharedData || !m_SharedData->IsBuilt())
        BuildProperties();
    // BuildProperties returns without making the data when no shader defaults exist. After this
    // call the data is never null, though it may be unbuilt.
    EnsureSharedData();
}

// Only sets a flag; the work waits for the next acquire or pass application, so ten setters in a
// row cost one hash update. Properties the shader does not use for its hashes leave the flag
// alone.
void Material::MarkHashesDirtyForProperty(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    if (!shader || !m_SharedData || !m_SharedData->IsBuilt())
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    if (link.affectsHashes && link.affectsHashes(shader, name.index))
        m_SharedData->flags |= SharedMaterialData::kHashesDirty;
}

// The build comes first, because a later one would copy the defaults over the sheet. The saved
// value is replaced only when an entry exists; other names live in the sheet alone and are not
// stored.
void Material::SetFloat(FastPropertyName name, float value)
{
    BuildIfNeeded();
    UnshareMaterialData();
    auto saved = m_SavedProperties.GetFloats().find(name.index);
    if (saved != m_SavedProperties.GetFloats().end())
        saved->second = value;
    m_SharedData->properties.SetFloat(name, value, 0);
    MarkHashesDirtyForProperty(name);
}

// Reading may build the sheet, so this is not const. A missing property reads as 0.
float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int32_t i = sheet.FindPropertyIndex(name, ShaderPropertySheet::kFloat);
    return i >= 0 ? sheet.GetFloatAt(i) : 0.0f;
}

// A colour is saved as a colour but kept in the sheet as a vector of r, g, b, a, which is why
// GetColor searches the vector kind.
void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    BuildIfNeeded();
    UnshareMaterialData();
    auto saved = m_SavedProperties.GetColors().find(name.index);
    if (saved != m_SavedProperties.GetColors().end())
        saved->second = color;
    const float v[4] = {color.r, color.g, color.b, color.a};
    m_SharedData->properties.SetVector(name, v, 0);
    MarkHashesDirtyForProperty(name);
}

// A missing property gives zero in all four channels, alpha included.
ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int32_t i = sheet.FindPropertyIndex(name, ShaderPropertySheet::kVector);
    if (i < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    float v[4];
    sheet.GetVectorAt(i, v);
    return ColorRGBAf(v[0], v[1], v[2], v[3]);
}

// Writes to the sheet only. A saved colour of the same name keeps its old value and returns with
// the next rebuild; use SetColor for values that must last.
void Material::SetVector(FastPropertyName name, const float value[4])
{
    BuildIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, value, 0);
    MarkHashesDirtyForProperty(name);
}

void Material::SetMatrix(FastPropertyName name, const float value[16])
{
    BuildIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetMatrix(name, value, 0);
    MarkHashesDirtyForProperty(name);
}

// Like the vector and matrix setters, the array setters have no saved counterpart, so their values
// last until the sheet is rebuilt.
void Material::SetFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    BuildIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, ShaderPropertySheet::kFloat, values, count);
    MarkHashesDirtyForProperty(name);
}

void Material::SetVectorArray(FastPropertyName name, const float* values, int32_t count)
{
    BuildIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, ShaderPropertySheet::kVector, values, count);
    MarkHashesDirtyForProperty(name);
}

void Material::SetMatrixArray(FastPropertyName name, const float* values, int32_t count)
{
    BuildIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, ShaderPropertySheet::kMatrix, values, count);
    MarkHashesDirtyForProperty(name);
}

void Material::SetTexture(FastPropertyName name, InstanceID texture)
{
    auto saved = m_SavedProperties.GetTexEnvs().find(name.index);
    if (saved != m_SavedProperties.GetTexEnvs().end())
        saved->second.m_Texture.instanceID = texture;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = ResolveShader();
    // While the own shader is missing or has no defaults, the sheet is left alone, and a texture
    // id saved above waits for a later build.
    if (shader && link.getDefaultProperties && link.getDefaultProperties(shader))
    {
        BuildIfNeeded();
        UnshareMaterialData();
        ShaderTexturePropertyName textureName(name);
        SetTextureFromObject(m_SharedData->properties, textureName, texture);
    }
    MarkHashesDirtyForProperty(name);
}

// Reads the saved entry instead of the sheet, so nothing is built. 0 stands for both a name
// without an entry and an entry without a texture.
InstanceID Material::GetTexture(FastPropertyName name) const
{
    auto saved = m_SavedProperties.GetTexEnvs().find(name.index);
    return saved != m_SavedProperties.GetTexEnvs().end() ? saved->second.m_Texture.instanceID : 0;
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    BuildIfNeeded();
    UnshareMaterialData();
    auto saved = m_SavedProperties.GetTexEnvs().find(name.index);
    if (saved != m_SavedProperties.GetTexEnvs().end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    ShaderTexturePropertyName textureName(name);
    const float s[2] = {scale.x, scale.y};
    const float o[2] = {offset.x, offset.y};
    m_SharedData->properties.SetTextureScaleOffset(textureName, s, o);
    MarkHashesDirtyForProperty(name);
}

// Builds first, so that properties the shader declares count even if the material never set them.
bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return m_SharedData->properties.HasProperty(name);
}

// ---------------------------------------------------------------- 6. keywords and tags

void Material::EnableKeyword(const char* keyword)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(keyword);
    // An unchanged keyword stops here, which spares rebuilding the string and marking the hashes
    // dirty.
    if (m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    UpdateKeywordString();
}

void Material::DisableKeyword(const char* keyword)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(keyword);
    if (!m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    UpdateKeywordString();
}

// The string is the stored form, and loading or changing the shader parses the set from it again,
// so a change made only to the set would be lost. The hashes become dirty because the shadow
// caster hash takes the keywords as input.
void Material::UpdateKeywordString()
{
    if (!m_SharedData)
    {
        m_ShaderKeywords.clear();
        return;
    }
    m_ShaderKeywords = ShaderKeywordSet::ToString(m_SharedData->keywords);
    UnshareMaterialData();
    m_SharedData->flags |= SharedMaterialData::kHashesDirty;
}

// A value above 0 adds or replaces the override; 0 or less removes it. The list stays sorted by
// id: with names 3 and 7 present, name 5 is inserted before 7.
void Material::SetTagOverride(ShaderTagID name, ShaderTagID value)
{
    EnsureSharedData();
    UnshareMaterialData();
    auto& list = m_SharedData->tagOverrides;
    auto at = std::lower_bound(list.begin(), list.end(), name,
                               [](const SharedMaterialData::TagOverride& t, ShaderTagID n) { return t.name < n; });
    const bool present = at != list.end() && at->name == name;
    if (value > 0)
    {
        if (present)
            at->value = value;
        else
            list.insert(at, SharedMaterialData::TagOverride{name, value});
    }
    else if (present)
        list.erase(at);
}

ShaderTagID Material::GetTagOverride(ShaderTagID name) const
{
    return m_SharedData ? m_SharedData->FindTagOverride(name) : 0;
}

// ---------------------------------------------------------------- 7. pass application

namespace
{
// The context's keywords come back on every way out, exceptions included.
struct KeywordRestore
{
    ShaderPassContext& context;
    ShaderKeywordSet saved;
    // Copies the whole set on entry, so keywords added afterwards vanish when the scope ends.
    explicit KeywordRestore(ShaderPassContext& c) : context(c), saved(c.keywords) {}
    ~KeywordRestore() { context.keywords = saved; }
};
} // namespace

uint32_t Material::SetPassOfSubShader(int32_t pass, ShaderPassContext& context, int32_t subShader)
{
    return ApplyPassWithContext(pass, context, subShader);
}

// Adds the material's keywords to the context for this call, brings properties and hashes up to
// date, and hands the pass to the shader link. Returns all ones when nothing could be applied.
uint32_t Material::ApplyPassWithContext(int32_t pass, ShaderPassContext& context, int32_t subShader)
{
    KeywordRestore restore(context);
    if (m_SharedData)
        context.keywords.Union(m_SharedData->keywords);
    if (!m_SharedData || !m_SharedData->IsBuilt() || !m_SharedData->shader)
    {
        BuildProperties();
        EnsureSharedData();
        // The data may have been made or replaced just above. Adding keywords that are already in
        // the set changes nothing, so repeating the union does no harm.
        context.keywords.Union(m_SharedData->keywords);
    }
    // The state key is passed to applyPass below and has to match the current properties.
    if (m_SharedData->HashesDirty())
        UpdateHashes();
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = GetShader();
    if (!shader || !link.applyPass || !m_SharedData->IsBuilt())
        return 0xFFFFFFFFu;
    return link.applyPass(shader, subShader, pass, m_SharedData->stateKey, m_SharedData->properties, context, nullptr,
                          nullptr, nullptr);
}

// Applies a pass from shared data alone, without its material. Nothing is built or rehashed here,
// so the data should come from one of the acquire methods. The shader is the caller's choice;
// data.shader is not consulted.
uint32_t ApplySharedMaterialPass(SharedMaterialData& data, ShaderPassContext& context, Shader* shader,
                                 int32_t subShader, int32_t pass, void* chosenPrograms[6],
                                 const RenderStateOverride* override, GrabPassCache* preparedGrabs)
{
    KeywordRestore restore(context);
    context.keywords.Union(data.keywords);
    const MaterialShaderLink& link = GetMaterialShaderLink();
    if (!shader || !link.applyPass)
        return 0xFFFFFFFFu;
    return link.applyPass(shader, subShader, pass, data.stateKey, data.properties, context, chosenPrograms, override,
                          preparedGrabs);
}

// ---------------------------------------------------------------- 8. other operations

uint32_t Material::ComputeCRC() const
{
    // Starts from all ones and inverts at the end, as is usual for CRC-32. The input is the shader
    // id, the keywords and the saved properties; values held only in the sheet do not count.
    uint32_t crc = 0xFFFFFFFFu;
    auto add = [&crc](const void* bytes, size_t size) { crc = Crc32Update(crc, bytes, size); };
    add(&m_Shader.instanceID, 4);
    // Stays zero without shared data, so such a material hashes like one with no keywords enabled.
    uint64_t words[4] = {};
    if (m_SharedData)
        for (int w = 0; w < 4; ++w)
            words[w] = m_SharedData->keywords.GetWord(w);
    add(words, sizeof words);
    for (const auto& [id, env] : m_SavedProperties.GetTexEnvs())
    {
        add(&id, 4);
        // Fields are added one by one, so padding inside the structure cannot influence the
        // result.
        add(&env.m_Scale.x, 4);
        add(&env.m_Scale.y, 4);
        add(&env.m_Offset.x, 4);
        add(&env.m_Offset.y, 4);
        add(&env.m_Texture.instanceID, 4);
    }
    for (const auto& [id, value] : m_SavedProperties.GetFloats())
    {
        add(&id, 4);
        add(&value, 4);
    }
    for (const auto& [id, color] : m_SavedProperties.GetColors())
    {
        add(&id, 4);
        const float c[4] = {color.r, color.g, color.b, color.a};
        add(c, 16);
    }
    return ~crc;
}

void Material::MarkDependencies(void (*mark)(void* user, InstanceID id), void* user) const
{
    // Ids are passed on as they are, including 0 for an unset shader or texture, so the callback
    // has to accept 0.
    mark(user, m_Shader.instanceID);
    for (const auto& entry : m_SavedProperties.GetTexEnvs())
        mark(user, entry.second.m_Texture.instanceID);
}

void Material::ForgetDestroyedShader(Shader* shader)
{
    const MaterialShaderLink& link = GetMaterialShaderLink();
    // Asked for before the list lock is taken, since that lock must not be held around the object
    // system's.
    Shader* replacement = link.getErrorShaderIfLoaded ? link.getErrorShaderIfLoaded() : nullptr;
    std::lock_guard<std::mutex> guard(g_LiveMaterialsLock);
    for (Material* material = g_FirstLiveMaterial; material; material = material->m_NextLive)
    {
        if (!material->m_SharedData)
            continue;
        material->UnshareMaterialData();
        // The replacement may be null. AcquireSharedMaterialData and ApplyPassWithContext take a
        // null shader as a reason to build again.
        if (material->m_SharedData->shader == shader)
            material->m_SharedData->shader = replacement;
    }
}

// Nothing is rebuilt during the walk; each material builds again when it is next read, set or
// drawn.
void Material::InvalidateAllMaterials()
{
    std::lock_guard<std::mutex> guard(g_LiveMaterialsLock);
    for (Material* material = g_FirstLiveMaterial; material; material = material->m_NextLive)
        material->InvalidateProperties();
}

void Material::CompleteSavedProperties()
{
    // Building has already added the shader's defaults to the saved properties, so only a material
    // not built at this point needs them before it is written.
    if (m_SharedData && m_SharedData->IsBuilt())
        return;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = ResolveShader();
    const ShaderPropertySheet* defaults =
        shader && link.getDefaultProperties ? link.getDefaultProperties(shader) : nullptr;
    // The defaults come from the own shader only; with an unresolved one the saved values are
    // written as they stand.
    if (defaults)
        m_SavedProperties.AddShaderDefaults(*defaults);
}

void Material::SetEnableInstancingVariants(bool enable)
{
    BuildIfNeeded();
    // The member is the stored form and the flag its run-time copy. AwakeAfterLoad derives the
    // flag from the member, so both have to change together.
    m_EnableInstancingVariants = enable;
    // Nodes drawing this frame keep the data they took.
    UnshareMaterialData();
    if (enable)
        m_SharedData->flags |= SharedMaterialData::kInstancingVariants;
    else
        m_SharedData->flags &= uint8_t(~SharedMaterialData::kInstancingVariants);
}

// Copies settings, not content: the shader and the property values stay this material's own.
// Keywords are taken both as the stored string and as the parsed set, so the two stay in step.
void Material::CopySettingsFromOther(Material& source)
{
    BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    UnshareMaterialData();
    if (!source.m_SharedData)
        return;
    m_SharedData->keywords = source.m_SharedData->keywords;
    m_SharedData->tagOverrides = source.m_SharedData->tagOverrides;
    m_SharedData->disabledPasses = source.m_SharedData->disabledPasses;
    // Takes only the instancing bit from the source. The built and dirty bits describe this
    // material's own sheet and must not be copied.
    m_SharedData->flags = uint8_t((m_SharedData->flags & ~SharedMaterialData::kInstancingVariants) |
                                  (source.m_SharedData->flags & SharedMaterialData::kInstancingVariants));
}
