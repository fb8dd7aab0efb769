// Sections: records, camera masks, selection, renderer fade.
#include "engine/camera/lod/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/CameraCullingResults.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/HandleTable.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/LODGroup.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"

namespace
{
// Keeps one record per LOD group and turns it, for each camera, into a byte mask of the levels to
// draw and a fade value. UpdateLODGroup derives a record's distances and fade flags from the
// group's settings and transform, UpdateTransforms refreshes the records of groups whose
// transforms changed, and CalculateLODMasks runs Select over the records to advance each camera's
// masks. Records, group pointers and camera arrays share one index, so a removed group's index is
// not handed out again. Set-up registers the transform interests before any group is added, and
// clean-up undoes both.
LODGroupManager* s_Manager = nullptr;

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

bool IsAnimated(uint32_t flag)
{
    return flag == kLODCrossFadeFirst || flag == kLODCrossFadeLater;
}

// A positive float's bits have bit 31 clear: a fade band.
bool IsBand(uint32_t flag)
{
    return flag != 0 && (flag & 0x80000000u) == 0;
}

int BitCount(uint8_t v)
{
    int n = 0;
    // Each step clears the lowest set bit, so 0x0C goes to 0x08 and then to 0, giving 2.
    for (; v; v &= uint8_t(v - 1))
        ++n;
    return n;
}

// One step of an animated cross-fade towards level bit `b`; false when it declines.
bool CrossFadeStep(uint32_t b, uint32_t flag, float step, uint8_t& m, float& f)
{
    // A step that is zero, negative or NaN declines, and Select then shows level b at once.
    if (!(step > 0.0f))
        return false;
    // The first fading level skips this block, so arriving there from a finer level is a cut.
    if (flag == kLODCrossFadeLater)
    {
        // The finer neighbour stood alone: both bits go on and f, the finer level's share, falls
        // from 1. With a step of 0.25 the mask goes from 0x01 to 0x03 and, four calls later, to
        // 0x02.
        if (m == (b >> 1))
        {
            m = uint8_t(b | (b >> 1));
            f = 1.0f;
            return true;
        }
        if (m == uint8_t(b | (b >> 1)))
        {
            f -= step;
            if (f <= 0.0f)
            {
                m = uint8_t(b);
                f = 0.0f;
            }
            return true;
        }
    }
    // For b = 0x80 the cast to uint8_t would cut the shifted bit off and leave 0, which would
    // match a mask that shows nothing.
    if (b < 0x80)
    {
        // Coming back from the coarser neighbour, or from the culled bit past the last level, f
        // rises because the finer level is the one arriving.
        if (m == uint8_t(b << 1))
        {
            m = uint8_t(b | (b << 1));
            f = 0.0f;
            return true;
        }
        if (m == uint8_t(b | (b << 1)))
        {
            f += step;
            if (f >= 1.0f)
            {
                m = uint8_t(b);
                f = 0.0f;
            }
            return true;
        }
    }
    // Any other mask, such as one two levels away or a new camera's 0, offers no pair to blend and
    // is left as it is.
    return false;
}
} // namespace

// ---- records

LODGroupManager::LODGroupManager()
{
    // Record 0 is a placeholder: group indices start at 1.
    m_Records.emplace_back();
    m_Groups.push_back(nullptr);
}

LODGroupManager::~LODGroupManager()
{
    UnregisterTransformInterests();
    // The groups are not owned here; their index goes back to 0 so that they do not go on naming a
    // record of this manager.
    for (LODGroup* group : m_Groups)
        if (group)
            group->SetLODGroupIndex(0);
    for (CameraData* c : m_Cameras)
        DeleteWithLabel(c, kMemRenderer);
}

int32_t LODGroupManager::AddLODGroup()
{
    m_Records.emplace_back();
    m_Groups.push_back(nullptr);
    return int32_t(m_Records.size() - 1);
}

int32_t LODGroupManager::AddLODGroup(LODGroup& group)
{
    if (group.GetLODGroupIndex() > 0)
        return group.GetLODGroupIndex();
    const int32_t index = AddLODGroup();
    m_Groups[size_t(index)] = &group;
    if (group.m_Transform)
    {
        // Both parts are needed: the dispatcher reports a changed transform, and the map leads
        // from it to the record.
        m_GroupByTransform[group.m_Transform] = index;
        TransformChangeDispatch& changes = GetTransformChangeDispatch();
        const TransformAccess access = group.m_Transform->GetTransformAccess();
        if (m_MoveSystem >= 0)
            changes.SetSystemInterested(access, m_MoveSystem, true);
        if (m_ChangeSystem >= 0)
            changes.SetSystemInterested(access, m_ChangeSystem, true);
    }
    // The index has to be set first, because UpdateLODGroup reads it from the group and returns
    // early on 0.
    group.SetLODGroupIndex(index);
    UpdateLODGroup(group);
    return index;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const int32_t index = group.GetLODGroupIndex();
    // The pointer comparison turns away a group whose index names another group's slot; a second
    // removal ends at index 0.
    if (index <= 0 || size_t(index) >= m_Records.size() || m_Groups[size_t(index)] != &group)
        return;
    if (group.m_Transform)
    {
        m_GroupByTransform.erase(group.m_Transform);
        TransformChangeDispatch& changes = GetTransformChangeDispatch();
        const TransformAccess access = group.m_Transform->GetTransformAccess();
        if (m_MoveSystem >= 0)
            changes.SetSystemInterested(access, m_MoveSystem, false);
        if (m_ChangeSystem >= 0)
            changes.SetSystemInterested(access, m_ChangeSystem, false);
    }
    // The index stays taken (cameras keep one entry per record); the record
    // describes nothing any more.
    m_Records[size_t(index)] = LODGroupRecord();
    // With a null pointer the transform updates pass this slot over, and the empty record's
    // levelCount of 0 makes Select give it mask 0.
    m_Groups[size_t(index)] = nullptr;
    group.SetLODGroupIndex(0);
}

void LODGroupManager::UpdateLODGroup(LODGroup& group)
{
    const int32_t index = group.GetLODGroupIndex();
    if (index <= 0 || size_t(index) >= m_Records.size())
        return;
    LODGroupDesc desc;
    for (const LODGroup::LOD& lod : group.m_LODs)
    {
        LODGroupDesc::Level level;
        level.screenRelativeHeight = lod.screenRelativeHeight;
        level.fadeTransitionWidth = lod.fadeTransitionWidth;
        level.rendererCount = int32_t(lod.renderers.size());
        desc.levels.push_back(level);
    }
    desc.fadeMode = group.m_FadeMode;
    desc.animateCrossFading = group.m_AnimateCrossFading;
    desc.instanceId = group.m_InstanceID;
    Vector3f reference = group.m_LocalReferencePoint;
    float worldSize = group.m_Size;
    if (group.m_Transform)
    {
        reference = group.m_Transform->TransformPoint(group.m_LocalReferencePoint);
        const Vector3f scale = group.m_Transform->GetLossyScale();
        // The axis with the largest magnitude counts, so mirroring does not matter: size 2 under
        // scale (1, -3, 2) gives 6.
        worldSize = group.m_Size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    }
    UpdateLODGroup(index, desc, reference, worldSize);
}

// Moving or turning a transform leaves the group's size alone, so the reference point is the one
// field rewritten and the distances stay valid.
void LODGroupManager::MovedTransformsJob(const TransformAccess* transforms, size_t count, int, void* user)
{
    // Each changed transform belongs to at most one group, so parts write
    // disjoint records.
    auto* self = static_cast<LODGroupManager*>(user);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
            continue;
        const Transform* t = access.hierarchy->transforms[size_t(access.index)];
        auto found = self->m_GroupByTransform.find(t);
        if (found == self->m_GroupByTransform.end())
            continue;
        LODGroup* group = self->m_Groups[size_t(found->second)];
        if (group)
            self->m_Records[size_t(found->second)].referencePoint = t->TransformPoint(group->m_LocalReferencePoint);
    }
}

void LODGroupManager::UpdateTransforms()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // The system id serves as a bit position in a 64-bit mask, so it has to be below 64.
    if (m_MoveSystem >= 0)
        changes.DispatchChangesAsJobs(uint64_t(1) << m_MoveSystem, &MovedTransformsJob, this);
    // Scale and parent changes can alter the world size, from which all distances and bands
    // follow, so these groups are rebuilt in full.
    if (m_ChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    changes.GetChangedTransforms(m_ChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
            continue;
        auto found = m_GroupByTransform.find(access.hierarchy->transforms[size_t(access.index)]);
        if (found != m_GroupByTransform.end() && m_Groups[size_t(found->second)])
            UpdateLODGroup(*m_Groups[size_t(found->second)]);
    }
}

// A repeated call changes nothing, as each id is requested only while it is -1. AddLODGroup marks
// a transform just for the ids present at that moment, and nothing here goes back over earlier
// groups, so registration has to come first.
void LODGroupManager::RegisterTransformInterests()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (m_MoveSystem < 0)
        m_MoveSystem = changes.RegisterSystem(kInterestPosition | kInterestRotation);
    if (m_ChangeSystem < 0)
        m_ChangeSystem = changes.RegisterSystem(kInterestScale | kInterestParent);
}

void LODGroupManager::UnregisterTransformInterests()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (m_MoveSystem >= 0)
        changes.UnregisterSystem(m_MoveSystem);
    if (m_ChangeSystem >= 0)
        changes.UnregisterSystem(m_ChangeSystem);
    // Back to -1, so that the destructor's call after CleanupLODGroupManager finds nothing left to
    // unregister.
    m_MoveSystem = m_ChangeSystem = -1;
}

void LODGroupManager::UpdateLODGroup(int32_t index, const LODGroupDesc& group, const Vector3f& referencePoint,
                                     float worldSize)
{
    if (index <= 0 || size_t(index) >= m_Records.size())
        return;
    LODGroupRecord& r = m_Records[size_t(index)];
    r.referencePoint = referencePoint;
    r.worldSize = worldSize;
    const int32_t levels = int32_t(group.levels.size());
    r.levelCount = levels < kMaximumLODLevels ? levels : kMaximumLODLevels;
    float maximum = 0.0f;
    // In mode 2 the levels before the last carry the in-band flag and the last one fades out; in
    // mode 1 fading starts at level 0.
    const int32_t firstFading = group.fadeMode == 2 ? levels - 1 : 0;
    // All eight entries are cleared, so a group that lost levels keeps no old distances or flags.
    for (int32_t i = 0; i < kMaximumLODLevels; ++i)
    {
        r.distances[i] = 0.0f;
        r.fadeFlags[i] = 0;
    }
    for (int32_t i = 0; i < r.levelCount; ++i)
    {
        const LODGroupDesc::Level& level = group.levels[size_t(i)];
        // The relative distance at which the group covers just this share of the screen height:
        // size 2 and height 0.25 give 8.
        const float distance = worldSize / level.screenRelativeHeight;
        r.distances[i] = distance;
        if (distance > maximum)
            maximum = distance;
        uint32_t flag = 0;
        if (std::fabs(worldSize) > 1e-6f)
        {
            if (i >= firstFading && group.fadeMode != 0)
            {
                if (group.animateCrossFading)
                    flag = i == firstFading ? kLODCrossFadeFirst : kLODCrossFadeLater;
                else if (level.fadeTransitionWidth > 1e-5f)
                {
                    // The width is a share of the gap up to the previous level's height. With size
                    // 2, heights 0.5 and 0.25 and width 0.6, the fade starts at height 0.25 + 0.6
                    // * 0.25 = 0.4, which is distance 5, so the band is 8 - 5 = 3.
                    const float previous = i == 0 ? 1.0f : group.levels[size_t(i - 1)].screenRelativeHeight;
                    const float band =
                        distance - worldSize / (level.screenRelativeHeight +
                                                level.fadeTransitionWidth * (previous - level.screenRelativeHeight));
                    // A negative band would have bit 31 set and no longer read as a band, so it is
                    // stored as 0, a plain cut.
                    flag = band > 0.0f ? FloatBits(band) : 0;
                }
            }
            else if (i < firstFading && group.fadeMode == 2)
                flag = kLODFadeInBand;
        }
        // The eighth level cannot fade to culled: there is no bit for it.
        if (i == kMaximumLODLevels - 1 && flag != 0 && group.fadeMode != 0 && i >= firstFading)
        {
            if (level.rendererCount > 0)
            {
                char message[64];
                std::snprintf(message, sizeof(message), "Cross-fading from LOD%d to Culled is disabled.", i);
                LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning, group.instanceId);
                // The flag stays at the 0 written above, and as this is the last possible index no
                // other level is missed.
                break;
            }
        }
        r.fadeFlags[i] = flag;
    }
    r.maximumDistance = maximum;
}

// ---- camera masks

void LODGroupManager::CalculateLODMasks(int32_t cameraId, const LODCameraParameters& camera, float deltaTime,
                                        double now, const uint8_t** masks, const float** fades, size_t* count)
{
    // The returned pointers lead into this camera's own arrays, so they hold until a later call
    // grows the arrays or the camera's data is removed.
    CameraData* data = nullptr;
    for (CameraData* c : m_Cameras)
        if (c->cameraId == cameraId)
            data = c;
    if (!data)
    {
        data = NewWithLabel(CameraData, kMemRenderer);
        data->cameraId = cameraId;
        data->lastTime = 0.0;
        m_Cameras.push_back(data);
    }
    // Groups added since the camera's arrays were made start drawn as nothing.
    if (data->masks.size() < m_Records.size())
    {
        data->masks.resize_initialized(m_Records.size(), 0);
        data->fades.resize_initialized(m_Records.size(), 0.0f);
    }
    // A second call within the millisecond hands out the same masks, so animated fades do not
    // advance twice.
    if (now - data->lastTime > 0.001)
    {
        data->lastTime = now;
        // Twice the half height over the bias, times the distance, is what the record distances
        // are compared with. At 90 degrees, bias 1 and distance 10 it is 20; bias 2 makes it 10,
        // which keeps finer levels on screen longer.
        const float half =
            camera.orthographic ? camera.orthographicSize : std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float scale = 2.0f * half / lodBias;
        // The part of a fade this call covers: 0.1 s of the 0.5 s gives 0.2.
        const float step = deltaTime / kFadeTime;
        for (size_t g = 1; g < m_Records.size(); ++g)
        {
            const LODGroupRecord& r = m_Records[g];
            float relative = scale;
            if (!camera.orthographic)
            {
                const Vector3f d = camera.position - r.referencePoint;
                relative = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            }
            Select(r, relative, step, data->masks[g], data->fades[g]);
        }
    }
    *masks = data->masks.data();
    *fades = data->fades.data();
    *count = data->masks.size();
}

void LODGroupManager::RemoveCameraData(int32_t cameraId)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        if (m_Cameras[i]->cameraId == cameraId)
        {
            DeleteWithLabel(m_Cameras[i], kMemRenderer);
            m_Cameras.erase(m_Cameras.begin() + i);
            return;
        }
}

void LODGroupManager::RemoveStaleCameraData(double now)
{
    // Runs backwards so that erasing does not shift an entry not yet visited. A camera that comes
    // back later starts from mask 0 and so takes its levels without an animated fade.
    for (size_t i = m_Cameras.size(); i-- > 0;)
        if (now - m_Cameras[i]->lastTime > double(kFadeTime))
        {
            DeleteWithLabel(m_Cameras[i], kMemRenderer);
            m_Cameras.erase(m_Cameras.begin() + i);
        }
}

// ---- selection

void LODGroupManager::Select(const LODGroupRecord& r, float relative, float step, uint8_t& m, float& f) const
{
    if (r.forcedMask != 0)
    {
        m = r.forcedMask;
        f = 0.0f;
        return;
    }
    const int32_t firstAllowed = maximumLODLevel < 0 ? 0 : maximumLODLevel;
    if (firstAllowed >= r.levelCount || relative >= r.maximumDistance)
    {
        // An animated last level fades towards the bit just past it, which no level uses. The bit
        // also records the culled state, so that CrossFadeStep can fade the group in again. With
        // three levels the mask goes 0x04, 0x0C, 0x08; eight levels would leave no bit for this.
        if (r.levelCount >= 1 && r.levelCount <= 7 && IsAnimated(r.fadeFlags[r.levelCount - 1]))
        {
            const uint8_t culled = uint8_t(1u << r.levelCount);
            const uint8_t last = uint8_t(1u << (r.levelCount - 1));
            if (step > 0.0f && m == last)
            {
                m = uint8_t(last | culled);
                f = 1.0f;
            }
            else if (m == uint8_t(last | culled))
            {
                f -= step;
                if (!(f > 0.0f))
                {
                    m = culled;
                    f = 0.0f;
                }
            }
            else
            {
                // From any other mask, or without a positive step, the group is culled at once.
                m = culled;
                f = 0.0f;
            }
            return;
        }
        m = 0;
        f = 0.0f;
        return;
    }
    for (int32_t i = firstAllowed; i < r.levelCount; ++i)
    {
        const float distance = r.distances[i];
        // The first allowed level that ends beyond the relative distance is taken, so the
        // distances are expected to rise with the level.
        if (!(distance > relative))
            continue;
        const uint32_t b = 1u << i;
        const uint32_t flag = r.fadeFlags[i];
        if (IsBand(flag))
        {
            // Within the band before the level's end both levels show and f is this level's share.
            // With end 8 and band 3, relative 6 gives 2 / 3, while at 4 the level stands alone.
            const float band = BitsFloat(flag);
            if (band > distance - relative)
            {
                m = uint8_t(b | (b << 1));
                f = (distance - relative) / band;
            }
            else
            {
                m = uint8_t(b);
                f = 0.0f;
            }
        }
        else if (flag == kLODFadeInBand)
        {
            // One level shows and f tells how far through its range the camera is: from 4 to 8,
            // relative 5 gives 0.25. Level 0 is measured from worldSize, where the group fills the
            // screen height; nearer than that f is negative.
            const float previous = i == 0 ? r.worldSize : r.distances[i - 1];
            m = uint8_t(b);
            f = (relative - previous) / (distance - previous);
        }
        else if (IsAnimated(flag))
        {
            if (!CrossFadeStep(b, flag, step, m, f))
            {
                m = uint8_t(b);
                f = 0.0f;
            }
        }
        else
        {
            m = uint8_t(b);
            f = 0.0f;
        }
        return;
    }
    m = 0;
    f = 0.0f;
}

// ---- module and renderer fade

namespace
{
HandleTable& ManagerHandles()
{
    static HandleTable s_Handles(kMemRenderer, 4);
    return s_Handles;
}
} // namespace

void InitializeLODGroupManager()
{
    if (!s_Manager)
    {
        s_Manager = NewWithLabel(LODGroupManager, kMemRenderer);
        // The id is the slot index less 1; CleanupLODGroupManager adds the 1 again to free the
        // same slot.
        s_Manager->SetManagerID(ManagerHandles().AllocateIndex() - 1);
        s_Manager->RegisterTransformInterests();
    }
}

void CleanupLODGroupManager()
{
    if (s_Manager)
    {
        s_Manager->UnregisterTransformInterests();
        // The id is read from the manager, so the slot has to be freed before the delete.
        ManagerHandles().Free(s_Manager->GetManagerID() + 1);
        DeleteWithLabel(s_Manager, kMemRenderer);
    }
    s_Manager = nullptr;
}

uint32_t GetLODGroupManagerCount()
{
    return ManagerHandles().GetLiveCount();
}

void FillCullingLODManagers(SceneCullingParameters& parameters, dynamic_array<LODGroupManager*>& list, uint32_t flags)
{
    list.resize_initialized(GetLODGroupManagerCount(), nullptr);
    if (!list.empty())
        list[0] = s_Manager;
    if (flags & 1)
        return;
    // The parameters point into the list, which has to outlive their use and must not be resized
    // meanwhile.
    parameters.lodManagers = list.data();
    parameters.lodManagerCount = uint32_t(list.size());
}

LODGroupManager* GetLODGroupManager()
{
    return s_Manager;
}

float CalculateRendererLODFade(uint8_t groupMask, uint8_t rendererMask, float fade)
{
    // A single bit gives the fade negated, 0.25 becoming -0.25, and a negative fade counts as 0.
    const int levels = BitCount(rendererMask);
    if (levels == 1)
        return fade < 0.0f ? 0.0f : -fade;
    if ((rendererMask & ~groupMask) != 0 && levels <= 2)
    {
        // Keeps the value off 0, 0.5 and 1: they become 0.001, 0.499 and 0.999.
        if (fade <= 0.5f)
            fade = fade < 0.001f ? 0.001f : fade > 0.499f ? 0.499f : fade;
        else
            fade = fade < 0.501f ? 0.501f : fade > 0.999f ? 0.999f : fade;
        return (rendererMask & (groupMask >> 1)) ? 1.0f - fade : fade;
    }
    return 0.0f;
}

void UpdateLODGroupsForFrame()
{
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->UpdateTransforms();
}
