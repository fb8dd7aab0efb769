#pragma once
// GraphicsSettings (manager-table entry 6): the renderer's project-wide
// choices: the shader of each builtin rendering feature, the shaders always
// included and the variant collections warmed up before the first scene, the
// default sprite material, an optional custom render pipeline, the
// transparency sort mode and axis, three per-tier records, the shader defines
// per shader platform and the two light-intensity flags. Its class
// registration also starts and stops the camera manager.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferMacros.h"

// A stored reference to an object of a class named by the stored type text.
template <const char* const& TypeName> struct GraphicsReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
extern const char* const kShaderReferenceType;                  // "PPtr<Shader>"
extern const char* const kShaderVariantCollectionReferenceType; // "PPtr<ShaderVariantCollection>"
extern const char* const kMaterialReferenceType;                // "PPtr<Material>"
extern const char* const kNovaBehaviourReferenceType;           // "PPtr<NovaBehaviour>"
typedef GraphicsReference<kShaderReferenceType> ShaderReference;

struct BuiltinShaderSettings
{
    int32_t m_Mode = 1; // 0: the feature is off
    ShaderReference m_Shader;
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;
    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A 32-bit set stored as an array of words; always exactly one word.
struct FixedBitset32Words : dynamic_array<uint32_t>
{
    FixedBitset32Words() : dynamic_array<uint32_t>(kMemDynamicArray) { push_back(0); }
};
template <> struct SerializeTraits<FixedBitset32Words>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "fixed_bitset"; }
    typedef uint32_t value_type;
};

struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t defines[3] = {0, 0, 0};
    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_GraphicsSettings;
    static constexpr int kStoredVersion = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override { ApplyDefaults(); }
    void ApplyDefaults();
    void AwakeAfterLoad(AwakeFromLoadMode) override {}

    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);
    InstanceID GetCustomRenderPipeline() const { return m_CustomRenderPipeline.id; }
    // 0 with the no-material flag, else the default sprite material.
    InstanceID GetDefaultSpriteMaterial(bool noMaterial) const { return noMaterial ? 0 : m_SpritesDefaultMaterial.id; }
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    // Copies the first defines entry of the platform into the current defines.
    void SelectPlatformShaderDefines(int32_t shaderPlatform);
    // Warms up every preloaded shader variant collection that resolves, in
    // order (each collection warms up once per run).
    void WarmupPreloadedShaders();
    const PlatformShaderDefines& GetCurrentPlatformDefines() const { return m_CurrentPlatformDefines; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }

    static void RegisterClass();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<ShaderReference> m_AlwaysIncludedShaders;
    dynamic_array<GraphicsReference<kShaderVariantCollectionReferenceType>> m_PreloadedShaders;
    GraphicsReference<kMaterialReferenceType> m_SpritesDefaultMaterial;
    GraphicsReference<kNovaBehaviourReferenceType> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[3];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_CurrentPlatformDefines;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = {0, 0, 1};
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// Entry 6 of the manager table; null before the global managers are loaded.
// The material cache of a builtin rendering feature: resolves the record's
// shader (loading it on demand); when its active sub-shader has at least
// `minimumPasses` passes, the cache holds a hidden material over it (made
// once, re-pointed when the shader changed) and the shader is returned.
// None without a shader; a shader with too few passes is reported and the
// cache is left as it was.
class Material;
class Shader;
Shader* LoadBuiltinShaderMaterial(const BuiltinShaderSettings& record, Material*& cache, int32_t minimumPasses);
// The same for a shader already resolved (a feature's own shader getter).
Shader* LoadBuiltinShaderMaterialForShader(Shader* shader, Material*& cache, int32_t minimumPasses);
GraphicsSettings* GetGraphicsSettingsPtr();
// Run when a loaded light flag differs from the one in use: lighting makes
// every light take its derived values again.
typedef void (*GraphicsSettingsLightRefresh)();
void SetGraphicsSettingsLightRefresh(GraphicsSettingsLightRefresh refresh);
