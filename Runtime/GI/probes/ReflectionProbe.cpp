/*
 * Implements the scene component that holds a probe's capture settings and ties its lifetime to
 * the probe manager. Loaded or edited values pass through Transfer and are put in range by
 * CheckConsistency. AddToManager lists the probe and may ask for its first capture;
 * RemoveFromManager unlists it. The m_Listed flag makes both calls harmless to repeat. Teardown
 * unlists the probe first, then hands its real-time texture to the manager for later destruction.
 */
#include "Runtime/GI/probes/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/RenderTexture.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(ReflectionProbe, "ReflectionProbe", "", ReflectionProbe::kClassID, false, true)

namespace
{
// Gives a bare InstanceID the type name of a texture pointer in the stream, so the probe can keep
// plain ids as fields.
struct TextureReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};

float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

ReflectionProbe::ReflectionProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// These defaults repeat the member initialisers in the class, so a change belongs in both places.
// The manager's capture state is left as it is.
void ReflectionProbe::Reset()
{
    Super::Reset();
    shape = kProbeCubeShape;
    source = kProbeBakedSource;
    refreshPolicy = kProbeRefreshOnStart;
    slicing = kProbeFacesTogether;
    resolution = 128;
    importance = 1;
    boxSize = {10, 10, 10};
    boxOffset = {0, 0, 0};
    nearClip = 0.3f;
    farClip = 1000.0f;
    shadowDistance = 100.0f;
    cullingMask = 0xFFFFFFFFu;
    clearFlags = 1;
    background = {0.192f, 0.302f, 0.475f, 0.0f};
    bakedTexture = customTexture = 0;
    intensity = 1.0f;
    fadeDistance = 1.0f;
    hdr = true;
    parallaxCorrection = false;
    captureDynamic = false;
}

template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(shape, "m_Shape");
    transfer.Transfer(source, "m_Source");
    transfer.Transfer(refreshPolicy, "m_RefreshPolicy");
    transfer.Transfer(slicing, "m_Slicing");
    transfer.Transfer(resolution, "m_Resolution");
    transfer.Transfer(importance, "m_Importance");
    transfer.Transfer(boxSize, "m_BoxSize");
    transfer.Transfer(boxOffset, "m_BoxOffset");
    transfer.Transfer(nearClip, "m_NearClip");
    transfer.Transfer(farClip, "m_FarClip");
    transfer.Transfer(shadowDistance, "m_ShadowDistance");
    // The mask goes through a local wrapper and back, so the same code serves reading and writing:
    // a write copies the value out unchanged, a read brings the new one in. The two textures below
    // work the same way.
    BitField mask;
    mask.m_Bits = cullingMask;
    transfer.Transfer(mask, "m_CullingMask");
    cullingMask = mask.m_Bits;
    transfer.Transfer(clearFlags, "m_ClearFlags");
    transfer.Transfer(background, "m_BackGroundColor");
    TextureReference baked, custom;
    baked.id = bakedTexture;
    custom.id = customTexture;
    transfer.Transfer(baked, "m_BakedTexture");
    transfer.Transfer(custom, "m_CustomTexture");
    bakedTexture = baked.id;
    customTexture = custom.id;
    transfer.Transfer(intensity, "m_Intensity");
    transfer.Transfer(fadeDistance, "m_FadeDistance");
    transfer.Transfer(hdr, "m_HDR");
    transfer.Transfer(parallaxCorrection, "m_ParallaxCorrection");
    transfer.Transfer(captureDynamic, "m_CaptureDynamic");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(ReflectionProbe)

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    shape = std::clamp(shape, int32_t(kProbeCubeShape), int32_t(kProbeCardShape));
    slicing = std::clamp(slicing, int32_t(kProbeFacesTogether), int32_t(kProbeWholeInOneFrame));
    // An unknown source or refresh policy takes a fixed value where shape and slicing are clamped.
    // A policy of -1 becomes refresh by request; clamping would give 0, a capture on start.
    if (source < kProbeBakedSource || source > kProbeCustomSource)
        source = kProbeBakedSource;
    if (refreshPolicy < kProbeRefreshOnStart || refreshPolicy > kProbeRefreshByRequest)
        refreshPolicy = kProbeRefreshByRequest;
    resolution = std::clamp(resolution, 16, 2048);
    for (float* v : {&boxSize.x, &boxSize.y, &boxSize.z})
        *v = Finite(*v, 10.0f);
    for (float* v : {&boxOffset.x, &boxOffset.y, &boxOffset.z})
        *v = Finite(*v, 0.0f);
    // Finite runs before the limits because std::max(NaN, x) returns NaN, which would pass
    // through.
    nearClip = Finite(nearClip, 0.3f);
    farClip = Finite(farClip, 1000.0f);
    nearClip = std::max(nearClip, 0.01f);
    // Needs the final nearClip: near 5 and far 2 give far 5.01, so the range is never inverted.
    farClip = std::max(farClip, nearClip + 0.01f);
    shadowDistance = std::max(Finite(shadowDistance, 100.0f), 0.0f);
    intensity = std::max(Finite(intensity, 1.0f), 0.0f);
    fadeDistance = std::max(Finite(fadeDistance, 1.0f), 0.0f);
    for (float* c : {&background.r, &background.g, &background.b, &background.a})
        *c = Finite(*c, 0.0f);
}

// A probe without a game object or transform counts as standing at the origin.
Vector3f ReflectionProbe::GetPosition() const
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

void ReflectionProbe::AddToManager()
{
    if (m_Listed)
        return;
    // Listing comes before the capture request below, since the manager drops requests for probes
    // it does not list.
    GetReflectionProbeManager().AddProbe(*this);
    m_Listed = true;
    // A probe refreshed on start asks for its capture as it joins.
    if (source == kProbeRealtimeSource && refreshPolicy == kProbeRefreshOnStart)
        GetReflectionProbeManager().RenderProbe(*this, kProbeWholeInOneFrame, 0, false);
}

void ReflectionProbe::RemoveFromManager()
{
    if (!m_Listed)
        return;
    // Asks for the pointer, not the reference, because the reference getter would create a manager
    // anew during shut-down.
    if (ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        manager->RemoveProbe(*this);
    m_Listed = false;
}

void ReflectionProbe::CleanupBeforeDestroy()
{
    RemoveFromManager();
    // Destroyed by the manager at its next frame step: a probe goes while the
    // object lock is held, and destroying another object here would wait on it.
    if (realtimeTexture != 0)
        if (ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
            manager->DestroyTextureLater(realtimeTexture);
    realtimeTexture = 0;
    Super::CleanupBeforeDestroy();
}

void RegisterReflectionProbeClass()
{
    // A second call finds this very record registered and does nothing.
    if (TypeRegistry::FindByClassID(ReflectionProbe::kClassID) == &ReflectionProbe::s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&ReflectionProbe::s_TypeRecord});
}
