#pragma once
// A level-of-detail group: up to eight levels, each with the screen-relative
// height below which the next level takes over, the width of its fade band and
// the renderers it shows. The group is fed to the level-of-detail manager,
// which chooses the levels per camera; each renderer it links carries the
// group's index and its own level mask in its scene node, which culling
// compares with the camera's choice.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/InstanceIDMap.h"

class Renderer;
class Transform;

class LODGroup
{
public:
    struct LOD
    {
        float screenRelativeHeight = 1.0f;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<InstanceID> renderers = dynamic_array<InstanceID>(kMemRenderer);
    };

    LODGroup() = default;
    LODGroup(const LODGroup&) = delete;
    LODGroup& operator=(const LODGroup&) = delete;
    // Unlinks every renderer it still holds.
    ~LODGroup();

    // Adds the renderer to a level's list and links it to this group (a
    // renderer belongs to one group; it may sit in several of its levels).
    void AddRendererToLevel(int32_t level, Renderer& renderer);
    // The group index (0 when the group is not registered) and the mask with
    // bit i set when level i's list holds the renderer's instance id.
    void GetRendererLODMask(const Renderer& renderer, int32_t* index, uint8_t* mask) const;
    // Drops the renderer from the linked list, the last one taking its place.
    void RemoveRenderer(Renderer& renderer);
    // The manager gave the group its index: every linked renderer's node follows.
    void SetLODGroupIndex(int32_t index);
    int32_t GetLODGroupIndex() const { return m_LODGroupIndex; }
    size_t GetCachedRendererCount() const { return m_CachedRenderers.size(); }
    Renderer* GetCachedRenderer(size_t i) const { return m_CachedRenderers[i]; }

    dynamic_array<LOD> m_LODs = dynamic_array<LOD>(kMemRenderer);
    int32_t m_FadeMode = 0; // 0 none, 1 cross-fade, 2 fade only the last level
    bool m_AnimateCrossFading = false;
    float m_Size = 1.0f;
    Vector3f m_LocalReferencePoint{0, 0, 0};
    InstanceID m_InstanceID = 0;
    Transform* m_Transform = nullptr;

private:
    int32_t m_LODGroupIndex = 0;
    dynamic_array<Renderer*> m_CachedRenderers = dynamic_array<Renderer*>(kMemRenderer);
};
