#pragma once
// CustomRenderTexture: a render texture whose pixels a material computes on
// the device. It is initialised (by a material, by a texture, or cleared to a
// colour) and then updated by drawing its update material over update zones,
// up to 16 zone primitives per draw, each made in the vertex program from the
// zone arrays. A double-buffered texture keeps a second buffer that the
// update draws into while reading the texture's previous content.
//
// The manager, one per process, drives every texture once per frame from the
// player loop's texture step: pending and realtime initialisations, then
// pending and realtime updates, each pending list put in dependency order so
// that a texture is computed after the custom textures its materials read.
//
// Sections: zones, the texture class, the manager, the update order.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"

struct DeviceDepthState;

// ---------------------------------------------------------------- zones

struct CustomRenderTextureUpdateZone
{
    Vector3f center = {0.5f, 0.5f, 0.5f};
    Vector3f size = {1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    int32_t passIndex = -1; // -1: the texture's shader pass
    bool needSwap = false;

    static const char* GetTypeString() { return "CustomRenderTextureUpdateZone"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "updateZoneCenter");
        transfer.Transfer(size, "updateZoneSize");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(passIndex, "passIndex");
        transfer.Transfer(needSwap, "needSwap");
        transfer.Align();
    }
};

// A run of consecutive zone primitives drawn by one draw call.
struct CustomRenderTextureZoneBatch
{
    int32_t pass = -1;
    int32_t count = 0;
    bool swap = false;
};

enum : int32_t
{
    kCustomTextureInitFromTextureAndColor = 0,
    kCustomTextureInitFromMaterial = 1,
    kCustomTextureModeOnDemand = 0,
    kCustomTextureModeRealtime = 1,
    kCustomTextureZoneSpaceNormalized = 0,
    kCustomTextureZoneSpacePixel = 1,
    kCustomTextureMaxZonesPerBatch = 16,
};

// ---------------------------------------------------------------- the texture class

class CustomRenderTexture : public RenderTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~CustomRenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // ---- what scripts and tools set; each keeps the manager's lists true
    void SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }
    Material* GetMaterial() const { return m_Material; }
    void SetInitializationMaterial(Material* material) { m_InitMaterial = PPtr<Material>(material); }
    Material* GetInitializationMaterial() const { return m_InitMaterial; }
    void SetInitializationSource(int32_t source) { m_InitSource = source; }
    int32_t GetInitializationSource() const { return m_InitSource; }
    void SetInitializationColor(const ColorRGBAf& color) { m_InitColor = color; }
    const ColorRGBAf& GetInitializationColor() const { return m_InitColor; }
    void SetInitializationTexture(Texture* texture) { m_InitTexture = PPtr<Texture>(texture); }
    Texture* GetInitializationTexture() const { return m_InitTexture; }
    void SetInitializationMode(int32_t mode);
    int32_t GetInitializationMode() const { return m_InitializationMode; }
    void SetUpdateMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdatePeriod(float seconds) { m_UpdatePeriod = seconds; }
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    float GetUpdateTimer() const { return m_UpdateTimer; }
    void ResetUpdateTimer() { m_UpdateTimer = 0.0f; }
    void SetShaderPass(int32_t pass) { m_ShaderPass = pass; }
    int32_t GetShaderPass() const { return m_ShaderPass; }
    void SetUpdateZoneSpace(int32_t space);
    int32_t GetUpdateZoneSpace() const { return m_UpdateZoneSpace; }
    void SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count);
    const dynamic_array<CustomRenderTextureUpdateZone>& GetUpdateZones() const { return m_UpdateZones; }
    void ClearUpdateZones() { SetUpdateZones(nullptr, 0); }
    void SetWrapUpdateZones(bool wrap);
    bool GetWrapUpdateZones() const { return m_WrapUpdateZones; }
    void SetCubemapFaceMask(uint32_t mask) { m_CubemapFaceMask = mask; }
    uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    void SetDoubleBuffered(bool doubleBuffered) { m_DoubleBuffered = doubleBuffered; }
    bool IsDoubleBuffered() const { return m_DoubleBuffered; }
    RenderTexture* GetDoubleBufferRenderTexture() const { return m_SecondBuffer; }
    // Queue an initialisation or an update for the next manager run.
    void Initialize();
    void Update();

    // ---- what the manager runs
    void UpdateState(float deltaTime);
    void RebuildZoneArrays();
    void UpdateDoubleBuffer();
    bool HaveMaterialsChanged() const;
    void OnMaterialsChanged();
    // All direct and indirect inputs, without this texture's own id.
    std::set<InstanceID> GetInputClosure() const;
    const std::set<InstanceID>& GetInputs() const { return m_Inputs; }
    const std::set<InstanceID>& GetDependents() const { return m_Dependents; }

    const dynamic_array<float>& GetZoneCenters() const { return m_ZoneCenters; }
    const dynamic_array<float>& GetZoneSizesAndRotations() const { return m_ZoneSizesAndRotations; }
    const dynamic_array<float>& GetZonePrimitiveIDs() const { return m_ZonePrimitiveIDs; }
    const std::vector<CustomRenderTextureZoneBatch>& GetZoneBatches() const { return m_ZoneBatches; }

private:
    void AddZone(const CustomRenderTextureUpdateZone& zone, int32_t id);
    void AddWrappedZones(const CustomRenderTextureUpdateZone& zone, int32_t id);
    void AddShiftedZone(const CustomRenderTextureUpdateZone& zone, int32_t id, float dx, float dy);
    void AddZonePrimitive(const float center[4], const float sizeAndRotation[4], int32_t id, int32_t pass, bool swap);
    bool IsDefaultPass(int32_t pass) const { return pass == -1 || pass == m_ShaderPass; }
    void CreateSecondBuffer();
    void ReleaseSecondBuffer();
    void ClearInputs();
    void AddInput(InstanceID id);
    void AddDependent(InstanceID id);
    void AddMaterialInputs(Material* material);

    PPtr<Material> m_Material;
    int32_t m_ShaderPass = 0;
    uint32_t m_MaterialHash = 0;
    int32_t m_InitSource = kCustomTextureInitFromTextureAndColor;
    PPtr<Material> m_InitMaterial;
    uint32_t m_InitMaterialHash = 0;
    int32_t m_InitializationMode = kCustomTextureModeOnDemand;
    ColorRGBAf m_InitColor = {1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = kCustomTextureModeOnDemand;
    float m_UpdatePeriod = 0.0f;
    float m_UpdateTimer = 0.0f;
    int32_t m_UpdateZoneSpace = kCustomTextureZoneSpaceNormalized;
    std::vector<CustomRenderTextureZoneBatch> m_ZoneBatches;
    dynamic_array<CustomRenderTextureUpdateZone> m_UpdateZones;
    dynamic_array<float> m_ZoneCenters;
    dynamic_array<float> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    bool m_ZonesDirty = true;
    uint32_t m_CubemapFaceMask = 0x3F;
    bool m_DoubleBuffered = false;
    RenderTexture* m_SecondBuffer = nullptr;
    bool m_WrapUpdateZones = false;
    bool m_Registered = false;
    std::set<InstanceID> m_Inputs;
    std::set<InstanceID> m_Dependents;
};

// ---------------------------------------------------------------- the manager

class CustomRenderTextureManager
{
public:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // One run a frame (force runs again within the same frame).
    void Update(bool force);
    void InitResources();
    void OnDeviceInitialized();

    void AddTexture(CustomRenderTexture* texture);
    void RemoveTexture(CustomRenderTexture* texture);
    void OnModesChanged(CustomRenderTexture* texture);
    void QueueInitialization(CustomRenderTexture* texture);
    void QueueUpdate(CustomRenderTexture* texture);
    void QueueMaterialsChanged(CustomRenderTexture* texture);
    void SetStaticZoneArrays(CustomRenderTexture* texture);

    void InitializeList(const std::vector<CustomRenderTexture*>& list);
    void UpdateList(std::vector<CustomRenderTexture*>& list, bool ordered);
    void InitializeElement(CustomRenderTexture* texture, int32_t element);
    void UpdateElement(CustomRenderTexture* texture, int32_t element);

    const std::vector<CustomRenderTexture*>& GetAll() const { return m_All; }
    const std::vector<CustomRenderTexture*>& GetPendingInitialization() const { return m_PendingInit; }
    const std::vector<CustomRenderTexture*>& GetPendingUpdate() const { return m_PendingUpdate; }
    const std::vector<CustomRenderTexture*>& GetRealtimeUpdate() const { return m_RealtimeUpdate; }
    Material* GetBlitMaterial() const { return m_BlitMaterial; }
    int32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }
    bool IsInitialized() const { return m_Initialized; }

private:
    std::vector<CustomRenderTexture*> m_All;
    std::vector<CustomRenderTexture*> m_PendingInit;
    std::vector<CustomRenderTexture*> m_RealtimeInit;
    std::vector<CustomRenderTexture*> m_RealtimeUpdate;
    std::vector<CustomRenderTexture*> m_PendingUpdate;
    std::vector<CustomRenderTexture*> m_MaterialChanged;
    bool m_Initialized = false;
    bool m_OrderRealtimeList = true;
    Material* m_BlitMaterial = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    int32_t m_LastUpdateFrame = -1;
};

void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
// Null outside the camera module's life.
CustomRenderTextureManager* GetCustomRenderTextureManager();

// The frame count and frame delta the manager reads; the player installs its
// clock (none: frame 0 and no time passing).
void SetCustomRenderTextureClock(int32_t (*frameCount)(), float (*deltaTime)());

// ---------------------------------------------------------------- the update order

// Rearranges the list in place: textures without inputs first, then each
// after every texture of the list it reads (directly or not). Cycles end in
// some order; no entry is added, dropped or repeated.
void SortCustomRenderTexturesByDependencies(std::vector<CustomRenderTexture*>& list);
