// The proxy-volume component: its grid rules, stored form and checks. The
// per-frame work on it is the manager's (LightProbeProxyVolumeManager.cpp).
#include "Runtime/GI/probes/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/GI/probes/LightProbeProxyVolumeManager.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/Texture3D.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(LightProbeProxyVolume, "LightProbeProxyVolume", "", LightProbeProxyVolume::kClassID, false,
                          true)

// ---------------------------------------------------------------- the grid's rules

int32_t ComputeProxyVolumeAxisResolution(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    // Adding a half before the cut to an integer rounds to nearest: size 2.5 at density 1 gives
    // 3.0 and so t = 3. The sum is a double so that large sizes keep the half.
    const double scaled = double(size) * double(d) + 0.5;
    // Sizes beyond any grid (and below zero) are held to what 32 bits take.
    const int64_t t = scaled <= 0.0 ? 0 : scaled >= double(1 << 30) ? int64_t(1) << 30 : int64_t(scaled);
    // As t is at most 2^30, the doubling ends there at the latest and the result fits the 32-bit
    // return.
    int64_t u = 1;
    while (u < t)
        u <<= 1;
    // A tie goes to the larger power. Size 10 at density 1: t = 10, u = 16, and 10 - 8 = 2 is less
    // than 16 - 10 = 6, so 8. Size 12: 4 is not less than 4, so 16.
    const int64_t result = t - u / 2 < u - t ? u / 2 : u;
    return result < 2 ? 1 : int32_t(result);
}

int32_t ClampProxyVolumeCustomResolution(int32_t value)
{
    // Zero and negative values become 1 as well, so later divisions by the resolution hold. The
    // upper limit is applied in UpdateResolution.
    return value < 2 ? 1 : value;
}

void ComputeProxyVolumeSamplingBounds(const AABB& bounds, const int32_t resolution[3], int32_t positionMode,
                                      Vector3f& center, Vector3f& extents)
{
    center = bounds.m_Center;
    extents = bounds.m_Extent;
    if (positionMode != kProxyVolumeProbesAtCellCorners)
        return;
    float* e[3] = {&extents.x, &extents.y, &extents.z};
    // An axis of one point is skipped, as it would divide by zero. With extent 3 and resolution 4
    // the extent becomes 4; the centres of four equal cells over -4..4 are -3, -1, 1 and 3, so the
    // outer points lie on the original faces.
    for (int axis = 0; axis < 3; ++axis)
        if (resolution[axis] > 1)
            *e[axis] *= float(resolution[axis]) / float(resolution[axis] - 1);
}

void ComputeProxyVolumeTexels(const int32_t resolution[3], int32_t x, int32_t y, int32_t z, int32_t out[4])
{
    // For a 4 x 2 x 2 grid, point (1, 1, 1) has row = 16 and base = (1 x 2 + 1) x 16 = 48, which
    // gives texels 49, 53, 57 and 61.
    const int32_t row = 4 * resolution[0];
    const int32_t base = (z * resolution[1] + y) * row;
    for (int k = 0; k < 4; ++k)
        out[k] = base + k * resolution[0] + x;
}

void WriteProxyVolumeTexels(float* pixels, const int32_t texels[4], const SphericalHarmonicsL2& sh,
                            const Vector4f& occlusion, bool rotated)
{
    Vector4f v[7];
    ComputeSHProbeVectors(sh, v);
    // Of the seven vectors only the first three, one for each colour channel, are stored; the
    // occlusion takes the fourth block.
    const Vector4f values[4] = {v[0], v[1], v[2], occlusion};
    for (int k = 0; k < 4; ++k)
    {
        float* texel = pixels + size_t(texels[k]) * 4;
        const float f[4] = {values[k].x, values[k].y, values[k].z, values[k].w};
        // Rotated, component i lands in slot (i + 1) & 3, so (x, y, z, w) is stored as w, x, y, z.
        for (int i = 0; i < 4; ++i)
            texel[rotated ? (i + 1) & 3 : i] = f[i];
    }
}

// ---------------------------------------------------------------- the component

LightProbeProxyVolume::LightProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Only the settings return to their defaults. The textures and the computed bounds stay, and the
// dirty flag has the next enabled update sample again, whatever the refresh mode.
void LightProbeProxyVolume::Reset()
{
    Super::Reset();
    boundingBoxMode = kProxyVolumeAutomaticLocal;
    resolutionMode = kProxyVolumeAutomaticResolution;
    refreshMode = kProxyVolumeRefreshAutomatic;
    customResolution[0] = customResolution[1] = customResolution[2] = 4;
    probeDensity = 1.0f;
    customSize = {1, 1, 1};
    customOrigin = {0, 0, 0};
    probePositionMode = kProxyVolumeProbesAtCellCorners;
    dirty = 1;
}

// Just the settings are stored. Bounds, resolution, textures and the dirty flag are working state
// that the manager's update builds again.
template <class TransferFunction> void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(boundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(resolutionMode, "m_ResolutionMode");
    transfer.Transfer(refreshMode, "m_RefreshMode");
    transfer.Transfer(customResolution[0], "m_ResolutionX");
    transfer.Transfer(customResolution[1], "m_ResolutionY");
    transfer.Transfer(customResolution[2], "m_ResolutionZ");
    transfer.Transfer(probeDensity, "m_ProbeDensity");
    transfer.Transfer(customSize, "m_BoundingBoxSize");
    transfer.Transfer(customOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(probePositionMode, "m_ProbePositionMode");
}
ORVEX_IMPLEMENT_TRANSFERS(LightProbeProxyVolume)

namespace
{
// Brings `value` into [lo, hi], noting the field when it moved.
void ClampField(int32_t& value, int32_t lo, int32_t hi, int32_t fallback, const char* name, std::string& damage)
{
    if (value >= lo && value <= hi)
        return;
    value = value < lo ? lo : value > hi ? hi : fallback;
    // Names are joined with commas so that CheckConsistency can report the whole list in one
    // message.
    damage += damage.empty() ? name : std::string(", ") + name;
}
} // namespace

void LightProbeProxyVolume::CheckConsistency()
{
    Super::CheckConsistency();
    std::string damage;
    ClampField(boundingBoxMode, kProxyVolumeAutomaticLocal, kProxyVolumeCustomBounds, 0, "bounding box mode", damage);
    ClampField(resolutionMode, kProxyVolumeAutomaticResolution, kProxyVolumeCustomResolution, 0, "resolution mode",
               damage);
    ClampField(refreshMode, kProxyVolumeRefreshAutomatic, kProxyVolumeRefreshViaScripting, 0, "refresh mode", damage);
    ClampField(probePositionMode, kProxyVolumeProbesAtCellCorners, kProxyVolumeProbesAtCellCenters, 0,
               "probe position mode", damage);
    static const char* const kAxes[3] = {"resolution x", "resolution y", "resolution z"};
    for (int axis = 0; axis < 3; ++axis)
        ClampField(customResolution[axis], 1, kProxyVolumeMaxResolution, 1, kAxes[axis], damage);
    // A density of zero passes here; ComputeProxyVolumeAxisResolution later raises it to 0.01.
    if (!std::isfinite(probeDensity) || probeDensity < 0.0f)
    {
        probeDensity = 1.0f;
        damage += damage.empty() ? "probe density" : ", probe density";
    }
    // An infinite size stands for "from the renderers"; a size that is not a
    // number, or negative, does not.
    for (float* v : {&customSize.x, &customSize.y, &customSize.z})
        if (std::isnan(*v) || *v < 0.0f)
        {
            *v = 1.0f;
            // Up to three components can fail, but the search keeps the name in the message once.
            if (damage.find("bounding box size") == std::string::npos)
                damage += damage.empty() ? "bounding box size" : ", bounding box size";
        }
    for (float* v : {&customOrigin.x, &customOrigin.y, &customOrigin.z})
        if (!std::isfinite(*v))
        {
            *v = 0.0f;
            if (damage.find("bounding box origin") == std::string::npos)
                damage += damage.empty() ? "bounding box origin" : ", bounding box origin";
        }
    if (!damage.empty())
        LogReport(
            ("The light probe proxy volume had values out of range (" + damage + "); they were brought back.").c_str(),
            0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
    // Set even when nothing was corrected, since the values may still differ from those last
    // sampled.
    dirty = 1;
}

Texture3D* LightProbeProxyVolume::GetCurrentTexture() const
{
    // The mask keeps the index within the two slots. Textures are held by ID and looked up on each
    // call, so one that no longer resolves reads as null.
    const InstanceID id = shTextures[currentTexture & 1];
    return id != 0 ? dynamic_object_cast<Texture3D>(InstanceIDToObject(id)) : nullptr;
}

void LightProbeProxyVolume::AddToManager()
{
    // The flag makes repeated calls harmless and pairs each listing with one removal.
    if (m_Listed)
        return;
    AddLightProbeProxyVolume(*this);
    m_Listed = true;
}

void LightProbeProxyVolume::RemoveFromManager()
{
    if (!m_Listed)
        return;
    RemoveLightProbeProxyVolume(*this);
    m_Listed = false;
}

void LightProbeProxyVolume::CleanupBeforeDestroy()
{
    // Leaving the list comes first, because the manager holds plain pointers and its next update
    // would otherwise reach a destroyed component.
    RemoveFromManager();
    // The textures go at the manager's next update: a component goes while
    // the object lock is held, and destroying another object here would wait
    // on it.
    for (InstanceID& id : shTextures)
    {
        if (id != 0)
            DestroyProxyVolumeTextureLater(id);
        id = 0;
    }
    Super::CleanupBeforeDestroy();
}

void RegisterLightProbeProxyVolumeClass()
{
    // Makes a second call do nothing once this type record is the one registered under the class
    // ID.
    if (TypeRegistry::FindByClassID(LightProbeProxyVolume::kClassID) == &LightProbeProxyVolume::s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&LightProbeProxyVolume::s_TypeRecord});
}
