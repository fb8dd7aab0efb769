#pragma once
// Light: the scene component that lights what cameras draw. Its settings live
// in a counted SharedLightData record that culling hands to the frame's jobs;
// every edit first makes the record the light's own (copy on write), so a
// record another holder keeps never changes. While enabled and active the
// light is in the global light list, which cameras cull into their active
// lights.
#include <cstdint>

#include "Runtime/GI/lights/SharedLightData.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Light : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Light, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = 108;
    static constexpr int32_t kTransferVersion = 8;
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The record as it is now; holders that keep it past this frame Retain it.
    const SharedLightData& GetSharedData() const { return *m_SharedData; }
    SharedLightData* GetSharedDataPtr() const { return m_SharedData; }
    void EnsureUniqueSharedData();
    // Recomputes the derived data (cookie presence, the precomputed values),
    // then the halo (added, updated or deleted) and the lens flare.
    void RefreshDerivedState();
    // Copies the transform into the record when it moved (or the light is not listed).
    void FlushTransformChanges();

    ColorRGBAf GetColor() const { return m_SharedData->color; }
    void SetColor(const ColorRGBAf& color);
    int32_t GetType() const { return m_SharedData->type; }
    void SetType(int32_t type);
    float GetIntensity() const { return m_SharedData->intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_SharedData->range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SharedData->spotAngle; }
    void SetSpotAngle(float angle);
    uint32_t GetCullingMask() const { return m_SharedData->cullingMask; }
    void SetCullingMask(uint32_t mask);
    void SetRenderMode(int32_t mode);
    void SetShadowType(int32_t type);
    // 0 (no darkening) to 1 (ambient only in the shadow).
    void SetShadowStrength(float strength);
    // Texels per side of the light's map; 0 or below leaves it to the quality level.
    void SetShadowCustomResolution(int32_t resolution);
    void SetShadowBias(float bias);
    void SetLightmappingMask(int32_t mask);
    // Command buffers the light's shadow rendering replays at a light event
    // (0 to 5) for the passes in the mask; false for an event out of range.
    bool AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, uint32_t passMask = 0xFFFFFFFFu);
    void RemoveCommandBuffers(int32_t event);
    void RemoveAllCommandBuffers();
    int32_t GetCommandBufferCount() const { return m_SharedData->commandBuffers.Count(); }
    InstanceID GetFlare() const { return m_Flare; }
    // The light's lens flare (0 for none); it draws while the light is
    // enabled and active and the asset exists.
    void SetFlare(InstanceID flare);
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    // Adds, refreshes or drops the light's flare.
    void UpdateFlare();
    // A halo of the light's colour around it, sized by its range and the
    // scene's halo strength, while it is enabled and active.
    void SetDrawHalo(bool draw);
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    // Adds, refreshes or drops the light's halo.
    void UpdateHalo();

private:
    void SyncTransformFromComponent();

    SharedLightData* m_SharedData = nullptr;
    InstanceID m_Flare = 0;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    bool m_Listed = false;
    // The transform last copied into the record.
    Matrix4x4f m_SyncedLocalToWorld;
};

// The global list of lights, in the order they joined.
class LightManager
{
public:
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    size_t size() const { return m_Lights.size(); }
    Light* operator[](size_t i) const { return m_Lights[i]; }
    const dynamic_array<Light*>& GetLights() const { return m_Lights; }

private:
    dynamic_array<Light*> m_Lights{kMemDefault};
};

// Copies every listed light's transform into its record where it moved; the
// scene-update step runs it once a frame, before anything reads the lights.
void ProcessLightTransformChanges();

void InitializeLightManager();
void CleanupLightManager();
// Created on first use when no module start made it.
LightManager& GetLightManager();
