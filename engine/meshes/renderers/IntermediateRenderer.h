#pragma once
// Renderers of one frame without a component: geometry a module hands a
// camera (or every camera) for this frame only. Each carries one material,
// sits in an IntermediateRendererList until the list is cleared, and is
// culled and turned into render nodes like the scene's renderers. Every
// camera has its own list; the renderer scene's unit keeps one more that all
// cameras consider.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

class IntermediateRenderer : public BaseRenderer
{
public:
    // Material, layer (0 to 31, else 0), scene culling mask, shadow flags,
    // the world matrix and the bounds; the renderer becomes visible.
    void Initialize(const Matrix4x4f& world, const AABB& localBounds, InstanceID material, int32_t layer,
                    uint64_t sceneCullingMask, uint32_t shadowCastingMode, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int) const override { return m_Material; }
    virtual uint32_t GetLayerMask() const { return 1u << (uint32_t(m_Layer) & 31u); }
    virtual uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    // Ends the renderer: the list's clear calls it. Subclasses that come from
    // a pool give their block back there.
    virtual void Destroy() = 0;

protected:
    explicit IntermediateRenderer(uint32_t type) : BaseRenderer(type) {}
    ~IntermediateRenderer() override;

    InstanceID m_Material = 0;
    int32_t m_Layer = 0;
    uint64_t m_SceneCullingMask = 0;
};

class IntermediateRendererList
{
public:
    explicit IntermediateRendererList(MemoryLabel label) : m_Nodes(label), m_Bounds(label) {}
    ~IntermediateRendererList() { Clear(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    void Add(IntermediateRenderer* renderer);
    // Ends every renderer from `start` on and shortens the list to `start`
    // entries; a start at or past the end changes nothing.
    void Clear(size_t start);
    size_t size() const { return m_Nodes.size(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

// The per-camera lists, by camera instance id; the first request makes an
// empty one.
IntermediateRendererList& GetCameraIntermediateRenderers(InstanceID camera);
// The camera's list, or null when it has none.
IntermediateRendererList* FindCameraIntermediateRenderers(InstanceID camera);
void ClearCameraIntermediateRenderers(InstanceID camera, size_t start = 0);
void ClearEveryCameraIntermediateRenderers();
void DeleteCameraIntermediateRenderers(InstanceID camera);
// The list every camera considers besides its own.
IntermediateRendererList& GetSceneIntermediateRenderers();
// The scene-wide list and every camera's list, emptied.
void ClearAllIntermediateRenderers();
