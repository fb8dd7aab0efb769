/*
 * Reads and writes the project-wide rendering choices, and puts them to use once graphics are up.
 * Transfer fills the fields, then the engine's graphics-initialized callback picks the shader
 * defines for the running device and queues the warm-up of the preloaded variant collections for
 * just before the first scene. Rendering code reads the settings through GetGraphicsSettingsPtr
 * and turns a feature's stored shader reference into a cached material with
 * LoadBuiltinShaderMaterial. The class hooks at the end install and remove these callbacks
 * together with the camera manager.
 */
#include "engine/camera/GraphicsSettings.h"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "engine/shaders/ShaderVariantCollection.h"
#include "engine/shaders/materials/Material.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(GraphicsSettings, "GraphicsSettings", "", GraphicsSettings::kClassID, false, true)

const char* const kShaderReferenceType = "PPtr<Shader>";
// GraphicsReference takes these variables themselves, by reference, as its template argument, so
// each one makes a separate reference type. That needs external linkage, which the extern
// declarations in the header give to these constants.
const char* const kShaderVariantCollectionReferenceType = "PPtr<ShaderVariantCollection>";
const char* const kMaterialReferenceType = "PPtr<Material>";
const char* const kNovaBehaviourReferenceType = "PPtr<NovaBehaviour>";

template <class TransferFunction> void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR", 0x4000);
    transfer.Align();
}

// The index ties each word to its tier: defines[0] is stored as defines_Tier1 and defines[2] as
// defines_Tier3.
template <class TransferFunction> void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    static const char* const kNames[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
    for (int i = 0; i < 3; ++i)
    {
        // Read and written through a one-word view: the set always holds one word.
        FixedBitset32Words words;
        words[0] = defines[i];
        transfer.Transfer(words, kNames[i], 0x4000);
        transfer.Align();
        // A stored array may come back with no words, which counts as no defines set; words after
        // the first are dropped. When writing, this puts back the value just taken.
        defines[i] = words.empty() ? 0u : words[0];
    }
}

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(kMemRenderer), m_PreloadedShaders(kMemRenderer),
      m_ShaderDefinesPerShaderCompiler(kMemDynamicArray)
{
}

namespace
{
// Null until lighting sets it, so callers test it first. There is one slot: a later call to the
// setter replaces the earlier function.
GraphicsSettingsLightRefresh s_LightRefresh = nullptr;
} // namespace

void SetGraphicsSettingsLightRefresh(GraphicsSettingsLightRefresh refresh)
{
    s_LightRefresh = refresh;
}

// The order of the calls is the order of the stored fields, and it differs from the declaration
// order (m_DepthNormals comes before m_MotionVectors here). m_CurrentPlatformDefines is not
// stored, as SelectPlatformShaderDefines derives it from the list.
template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders", 0x4000);
    transfer.Align();
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders", 0x4000);
    transfer.Align();
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", 0x200000);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler", 0x4000);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // The lights take their intensities again when a flag read differs
        // from the one in use (once per flag); an absent flag keeps its value.
        for (auto [field, name] :
             {std::pair<bool*, const char*>{&m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity"},
              {&m_LightsUseColorTemperature, "m_LightsUseColorTemperature"}})
        {
            bool value = *field;
            transfer.Transfer(value, name);
            if (value != *field)
            {
                *field = value;
                // The field is assigned first, so a refresh that reads these settings sees the new
                // value. If both flags differ, the first refresh still sees the old colour
                // temperature flag.
                if (s_LightRefresh)
                    s_LightRefresh();
            }
        }
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
    // Only this transfer type is asked for the stored version; for the others the branch is not
    // compiled. It comes after the flags are read, so it overrides them: data stored at version 10
    // ends with both flags false, while version 11 keeps what was read.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsStoredVersionAtMost(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}
ORVEX_IMPLEMENT_TRANSFERS(GraphicsSettings)

void GraphicsSettings::ApplyDefaults()
{
    // Only the modes go back to 1; the shader references beside them stay as they are.
    for (BuiltinShaderSettings* s : {&m_Deferred, &m_DeferredReflections, &m_ScreenSpaceShadows, &m_LegacyDeferred,
                                     &m_MotionVectors, &m_DepthNormals, &m_LightHalo, &m_LensFlare})
        s->m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& t : m_TierSettings)
        t = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = {0, 0, 1};
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

// Deferred shares the default case, so a value outside the enum, such as -1 or 8, also gives
// m_Deferred. The reference is to the live record, and writing through it changes the settings.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type)
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections:
        return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred:
        return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals:
        return m_DepthNormals;
    case kBuiltinShaderMotionVectors:
        return m_MotionVectors;
    case kBuiltinShaderLightHalo:
        return m_LightHalo;
    case kBuiltinShaderLensFlare:
        return m_LensFlare;
    default:
        return m_Deferred;
    }
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // Out-of-range tiers are clamped to the nearest one: -1 gives entry 0 and 5 gives entry 2.
    return m_TierSettings[tier < 0 ? 0 : (tier > 2 ? 2 : tier)];
}

// With no entry for the platform, the current defines keep their previous value, which is all zero
// before the first match.
void GraphicsSettings::SelectPlatformShaderDefines(int32_t shaderPlatform)
{
    for (const PlatformShaderDefines& d : m_ShaderDefinesPerShaderCompiler)
        if (d.shaderPlatform == shaderPlatform)
        {
            m_CurrentPlatformDefines = d;
            return;
        }
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    for (const auto& reference : m_PreloadedShaders)
        if (ShaderVariantCollection* collection =
                dynamic_object_cast<ShaderVariantCollection>(PPtrToObject(reference.id)))
            collection->WarmUp();
}

Shader* LoadBuiltinShaderMaterialForShader(Shader* shader, Material*& cache, int32_t minimumPasses)
{
    if (!shader)
        return nullptr;
    ShaderLabShader* lab = shader->GetShaderLabShader();
    // The order of the tests matters: the active sub-shader is asked for only once at least one is
    // known to exist. With a minimum of 2, a shader of one pass is rejected here.
    if (!lab || lab->GetSubShaderCount() == 0 || int32_t(lab->GetActiveSubShader().passes.size()) < minimumPasses)
    {
        // The text with the longest 32-bit number takes under 80 characters, so it fits.
        char message[96];
        std::snprintf(message, sizeof message, "This custom render path shader needs to have at least %i passes.",
                      minimumPasses);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError, shader->GetInstanceID());
        return nullptr;
    }
    // The cache belongs to the caller and must start as null. Changing the shader keeps the same
    // material object, so pointers to it stay good.
    if (!cache)
        cache = Material::CreateMaterial(shader, 61);
    else if (cache->GetShader() != shader)
        cache->SetShader(shader);
    // Callers should test this result rather than the cache, which can still hold an earlier
    // material after a failure.
    return shader;
}

// The record's m_Mode is not looked at, so a caller that honours a switched-off feature has to
// check it before calling.
Shader* LoadBuiltinShaderMaterial(const BuiltinShaderSettings& record, Material*& cache, int32_t minimumPasses)
{
    return LoadBuiltinShaderMaterialForShader(dynamic_object_cast<Shader>(PPtrToObject(record.m_Shader.id)), cache,
                                              minimumPasses);
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* o = GetGameManagerByIndex(kManagerGraphicsSettings);
    // The type is checked before the static_cast, so an entry of another class gives null like an
    // empty one.
    return o && o->Is<GraphicsSettings>() ? static_cast<GraphicsSettings*>(o) : nullptr;
}

namespace
{
// Before the first scene loads, its preloaded collections warm up: their
// programs are ready before anything draws with them.
void WarmupPreloadedShadersBeforeFirstScene()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}
void OnEngineGraphicsInitialized()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return;
    CallbackArray& beforeFirstScene = GetEngineEventCallbacks().beforeFirstSceneLoad();
    // Keeps a single registration if the graphics-initialized event comes more than once.
    if (!beforeFirstScene.Contains(&WarmupPreloadedShadersBeforeFirstScene))
        beforeFirstScene.Register(&WarmupPreloadedShadersBeforeFirstScene);
    // The defines of the shader platform the running renderer compiles for.
    if (IsGfxDeviceCreated())
        settings->SelectPlatformShaderDefines(int32_t(GetShaderCompilerPlatform(GetGfxDevice().GetRenderer())));
}
void InitializeGraphicsSettingsClass()
{
    CreateCameraManager();
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&OnEngineGraphicsInitialized);
}
void CleanupGraphicsSettingsClass()
{
    GetEngineEventCallbacks().engineGraphicsInitialized().Unregister(&OnEngineGraphicsInitialized);
    GetEngineEventCallbacks().beforeFirstSceneLoad().Unregister(&WarmupPreloadedShadersBeforeFirstScene);
    DestroyCameraManager();
}
} // namespace

void GraphicsSettings::RegisterClass()
{
    TypeRegistrationDesc desc{&s_TypeRecord};
    // The two hooks pair up: cleanup removes what initialize set up and also the warm-up callback
    // that OnEngineGraphicsInitialized adds later, before the camera manager is destroyed.
    desc.initialize = &InitializeGraphicsSettingsClass;
    desc.cleanup = &CleanupGraphicsSettingsClass;
    TypeRegistry::RegisterType(desc);
}
