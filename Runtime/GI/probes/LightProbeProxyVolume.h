#pragma once
// LightProbeProxyVolume (class 471, ours): a box over a large renderer in
// which the scene's light probes are sampled on a grid (at most 32 points on
// each axis) into a volume texture, so that the renderer's shader takes probe
// lighting that varies across it. The component holds the settings and the
// volume's current state; the proxy-volume manager updates it once a frame.
//
// Sections: settings, the grid's pure rules (resolution, sampling bounds,
// texel layout, texel values), the component.
#include <cstdint>

#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Texture3D;

enum ProxyVolumeBoundingBoxMode : int32_t
{
    kProxyVolumeAutomaticLocal = 0,
    kProxyVolumeAutomaticWorld = 1,
    kProxyVolumeCustomBounds = 2,
};

enum ProxyVolumeResolutionMode : int32_t
{
    kProxyVolumeAutomaticResolution = 0,
    kProxyVolumeCustomResolution = 1,
};

enum ProxyVolumeRefreshMode : int32_t
{
    kProxyVolumeRefreshAutomatic = 0,
    kProxyVolumeRefreshEveryFrame = 1,
    kProxyVolumeRefreshViaScripting = 2,
};

enum ProxyVolumeProbePositionMode : int32_t
{
    kProxyVolumeProbesAtCellCorners = 0,
    kProxyVolumeProbesAtCellCenters = 1,
};

// ---------------------------------------------------------------- the grid's rules

constexpr int32_t kProxyVolumeMaxResolution = 32;
// Grid points one SH job samples.
constexpr int32_t kProxyVolumePointsPerJob = 64;

// One axis of the automatic resolution: t = round(size x density) (density
// clamped to 0.01..1), u the smallest power of two >= t; u / 2 when t is
// nearer u / 2 than u, else u; below 2 gives 1. Not clamped to 32.
int32_t ComputeProxyVolumeAxisResolution(float size, float density);
// A custom value: below 2 gives 1.
int32_t ClampProxyVolumeCustomResolution(int32_t value);
// The bounds the grid points span: with probes at cell corners each extent
// grows by res / (res - 1) (not at all for res 1), so that the first and last
// points fall on the bounds' faces.
void ComputeProxyVolumeSamplingBounds(const AABB& bounds, const int32_t resolution[3], int32_t positionMode,
                                      Vector3f& center, Vector3f& extents);
// The four texels of grid point (x, y, z): a row is 4 x res x texels (red,
// green and blue blocks, then occlusion), base = (z x res y + y) x row, and
// the texels are base + k x res x + x for k = 0..3.
void ComputeProxyVolumeTexels(const int32_t resolution[3], int32_t x, int32_t y, int32_t z, int32_t out[4]);
// Writes a grid point's four texels of four floats into `pixels`: channel c's
// (coefficient 3, 1, 2, coefficient 0 - coefficient 6), then the occlusion.
// `rotated` stores each texel turned by one component (its last value first),
// the order of a device that takes the format through its ARGB layout.
void WriteProxyVolumeTexels(float* pixels, const int32_t texels[4], const SphericalHarmonicsL2& sh,
                            const Vector4f& occlusion, bool rotated);

// ---------------------------------------------------------------- the component

class LightProbeProxyVolume : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_LightProbeProxyVolume;
    static constexpr int32_t kTransferVersion = 1;
    LightProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Stored values a file cannot be trusted with are brought into range with
    // a message: unknown modes take the nearest valid one, resolutions 1..32,
    // a density that is not finite 1, sizes and origins that are not numbers
    // (infinite sizes stand for "from the renderers") their defaults.
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The stored settings.
    int32_t boundingBoxMode = kProxyVolumeAutomaticLocal;
    int32_t resolutionMode = kProxyVolumeAutomaticResolution;
    int32_t refreshMode = kProxyVolumeRefreshAutomatic;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 1.0f;
    Vector3f customSize = {1, 1, 1};
    Vector3f customOrigin = {0, 0, 0};
    int32_t probePositionMode = kProxyVolumeProbesAtCellCorners;

    // The state the manager keeps.
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    float previousWorldBounds[6] = {};
    int32_t resolution[3] = {1, 1, 1};
    int16_t managerIndex = -1;
    uint8_t dirty = 1;
    InstanceID shTextures[2] = {0, 0};
    int32_t currentTexture = 0;

    // The texture lighting reads, or null.
    Texture3D* GetCurrentTexture() const;

    // The manager's steps for this volume, in the order it runs them
    // (LightProbeProxyVolumeManager.cpp).
    // Bounds, resolution, then (manager enabled, and refreshed every frame
    // or dirty) the textures and the harmonics; `index` is its place in the
    // manager's list.
    void UpdateVolume(int32_t index, bool managerEnabled);
    void UpdateBounds();
    // The world bounds of the renderers under the volume's game object that
    // take it (active, light-probe usage 2, bounds not empty); the position
    // +- 0.5 when there are none.
    AABB WorldRendererBounds() const;
    // The same renderers' local bounds in the volume's space; centre 0,
    // extents 0.5 when there are none.
    AABB LocalRendererBounds() const;
    void UpdateResolution();
    void UpdateTextures();
    void UpdateSHTexture();
    void GetSamplingBounds(Vector3f& center, Vector3f& extents) const;
    // The volume as the render loops draw with it.
    LightProbeVolumeRecord GetRenderData() const;
    Matrix4x4f GetVolumeToWorldMatrix() const;
    Matrix4x4f GetWorldToVolumeMatrix() const;

private:
    bool m_Listed = false;
};

void RegisterLightProbeProxyVolumeClass();
