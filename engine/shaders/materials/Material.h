#pragma once
// Material: binds a shader to saved property values, shader keywords, pass
// tag overrides and a few flags. Everything that draws with a shader goes
// through a material's built state (SharedMaterialData).
//
// Sections: stored fields and type; shader; building and sharing; property
// access; keywords and tags; pass application; creation and builtin
// materials (MaterialInstances.cpp).
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"
#include "engine/shaders/materials/OrvexPropertySheet.h"
#include "engine/shaders/materials/SharedMaterialData.h"

class Shader;
class GenerateIDFunctor;
struct ShaderPassContext;
struct RenderStateOverride;
class GrabPassCache;

// A stored reference to a shader, kept as an instance id.
struct MaterialShaderReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int kClassID = kClassID_Material;
    static constexpr int kStoredVersion = 6;

    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- object life
    void CleanupBeforeDestroy() override; // releases the built state
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetWithShader(Shader* shader);
    size_t GetMemoryFootprint() const override;

    // ---- shader
    void SetShader(Shader* shader);
    // The resolved shader, else the error shader (null when that cannot load).
    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.instanceID; }
    int GetPassCount();

    // ---- building and sharing
    void BuildProperties();
    void UpdateHashes();
    void UnshareMaterialData();
    // One reference added; builds first when needed.
    SharedMaterialData* AcquireSharedMaterialData();
    // One reference added only when built with clean hashes; never builds.
    SharedMaterialData* TryAcquireSharedMaterialData();
    void InvalidateProperties();
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }
    const ShaderPropertySheet& GetProperties();
    // This material's own built sheet (unshared first; not built here), for
    // values a draw writes that belong to no saved property.
    ShaderPropertySheet& GetWritableProperties();

    // ---- property access (by property-name id)
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    ColorRGBAf GetColor(FastPropertyName name);
    void SetVector(FastPropertyName name, const float value[4]);
    void SetMatrix(FastPropertyName name, const float value[16]);
    void SetFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetVectorArray(FastPropertyName name, const float* values, int32_t count);
    void SetMatrixArray(FastPropertyName name, const float* values, int32_t count);
    // A texture by instance id (0: none).
    void SetTexture(FastPropertyName name, InstanceID texture);
    InstanceID GetTexture(FastPropertyName name) const;
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    bool HasProperty(FastPropertyName name);

    // ---- keywords and tags
    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    void UpdateKeywordString();
    const CoreString& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Value id > 0 inserts or replaces; <= 0 removes.
    void SetTagOverride(ShaderTagID name, ShaderTagID value);
    ShaderTagID GetTagOverride(ShaderTagID name) const;

    // ---- pass application; answer the vertex channel mask, 0xFFFFFFFF when nothing draws
    uint32_t SetPassOfSubShader(int32_t pass, ShaderPassContext& context, int32_t subShader);
    uint32_t ApplyPassWithContext(int32_t pass, ShaderPassContext& context, int32_t subShader = -1);

    // ---- other operations
    uint32_t ComputeCRC() const;
    // Reports the shader and every saved texture to the unused-asset collector.
    void MarkDependencies(void (*mark)(void* user, InstanceID id), void* user) const;
    // For every live material: unshares and points built data that records
    // `shader` (or no shader, when null) at the error shader if it is loaded.
    static void ForgetDestroyedShader(Shader* shader);
    // The engine's shut-down, once the other objects are gone: every material
    // still alive drops its built state (holders keep their snapshots).
    static void InvalidateAllMaterials();
    // Adds the shader's defaults the saved properties lack (before a write).
    void CompleteSavedProperties();
    void CopySettingsFromOther(Material& source);

    // ---- fields
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    InstanceID GetOwnerRendererID() const { return m_OwnerRendererID; }
    void SetOwnerRendererID(InstanceID id) { m_OwnerRendererID = id; }
    OrvexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool value) { m_DoubleSidedGI = value; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }

    // ---- creation (MaterialInstances.cpp)
    static Material* CreateMaterialObject(AwakeFromLoadMode mode, MemoryLabel label);
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(Material& source, uint32_t hideFlags);
    // `renderer` is the renderer's instance id; flags bit 0 skips the
    // edit-mode message.
    static Material* GetInstanceForRenderer(Material* material, InstanceID renderer, uint32_t flags);

private:
    Shader* ResolveShader() const;
    void EnsureSharedData();
    void BuildIfNeeded();
    void MarkHashesDirtyForProperty(FastPropertyName name);
    void ApplyShaderChange();
    template <class TransferFunction> void TransferTagsAndPasses(TransferFunction& transfer);

    MaterialShaderReference m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_OwnerRendererID = 0;
    OrvexPropertySheet m_SavedProperties;
    CoreString m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
    // Every constructed material, so that a destroyed shader can be
    // forgotten without the object system's lock, which the destruction that
    // reports it already holds.
    Material* m_PrevLive = nullptr;
    Material* m_NextLive = nullptr;
};

// Applies a pass from data acquired before (no building, no material);
// `override` (or none) forces render states over the pass's own, and a grab
// pass uses the grabs prepared in `preparedGrabs` (or none: grabs now).
uint32_t ApplySharedMaterialPass(SharedMaterialData& data, ShaderPassContext& context, Shader* shader,
                                 int32_t subShader, int32_t pass, void* chosenPrograms[6],
                                 const RenderStateOverride* override = nullptr, GrabPassCache* preparedGrabs = nullptr);

// The cached builtin materials (hide flags 61 each).
Material* GetMissingMaterial();
Material* GetBuiltinDefaultMaterial();
Material* GetStencilWriteMaterial();
// Destroys the stencil-write material, made again from the shader found by
// name on its next use (its shader went, with the device it was made for).
void ReleaseStencilWriteMaterial();
// The render pipeline's default material when a hook supplies one, else the builtin default.
Material* GetDefaultMaterial();
void SetDefaultMaterialHook(Material* (*hook)());
// Makes the renderer's copy of a material whose kind clones itself (the
// procedural materials); null for every other material.
typedef Material* (*MaterialRendererCloneHook)(Material& source);
void SetMaterialRendererCloneHook(MaterialRendererCloneHook hook);
// Registers the class and its start-up callbacks.
void RegisterMaterialClass();
// For programs that read or write stored materials without starting the
// engine (the data tools): the class, and the name registries through which
// materials keep property, keyword and tag names.
void RegisterMaterialClassAndNames();
// Creates the missing material (the end of graphics start-up runs it).
void CreateMissingMaterial();
