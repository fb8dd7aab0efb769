/*
 * Sets up renderers that exist outside the component hierarchy and keeps them in lists, one for
 * the scene and one for each camera that asked for it. Initialize must run before Add, because Add
 * copies the renderer's bounds and flags into the list's arrays and later changes to the renderer
 * don't reach them. Lists are created on first request and found by the camera's instance id.
 * Clearing destroys the renderers but keeps the list for reuse, while deleting also drops the
 * camera's entry.
 */
#include "engine/meshes/renderers/IntermediateRenderer.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

IntermediateRenderer::~IntermediateRenderer()
{
    SetInvisible();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& world, const AABB& localBounds, InstanceID material,
                                      int32_t layer, uint64_t sceneCullingMask, uint32_t shadowCastingMode,
                                      bool receiveShadows)
{
    using namespace RendererFlags;
    m_Material = material;
    // A layer outside 0 to 31 falls back to 0, so 32 and -1 both give 0.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_SceneCullingMask = sceneCullingMask;
    // Both shadow fields are emptied first so that a repeated call can't mix old and new bits; the
    // type and the other flags survive.
    uint32_t flags = m_RendererFlags & ~(kShadowCastingMask | kReceiveShadows);
    // The mask keeps an oversized mode out of the neighbouring bits: mode 5 shifts to 0x140 and is
    // cut to 0x40, mode 1, without touching kReceiveShadows (0x100).
    flags |= (shadowCastingMode << kShadowCastingShift) & kShadowCastingMask;
    if (receiveShadows)
        flags |= kReceiveShadows;
    m_RendererFlags = flags;
    TransformInfo& info = GetWritableTransformInfo();
    info.worldMatrix = world;
    info.transformType = uint32_t(ComputeTransformType(world, 0.00001f));
    info.localAABB = localBounds;
    info.worldAABB = TransformAABB(localBounds, world);
    SetVisible();
}

void IntermediateRendererList::Add(IntermediateRenderer* renderer)
{
    if (!renderer)
        return;
    SceneNode node = {};
    node.renderer = renderer;
    node.layer = uint32_t(renderer->GetLayer());
    node.sceneHandle = renderer->GetSceneCullingMask();
    // The shadow-casting mode in the top two bits of the flag word.
    const uint32_t shadows =
        (renderer->GetFlags() & RendererFlags::kShadowCastingMask) >> RendererFlags::kShadowCastingShift;
    // Mode 2, for example, becomes 0x80000000.
    node.flags = shadows << 30;
    node.dynamicOccludee = 1;
    m_Nodes.push_back(node);
    // Bounds and nodes are parallel arrays: entry i of both describes the same renderer, so they
    // must grow and shrink together.
    m_Bounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
}

void IntermediateRendererList::Clear(size_t start)
{
    // Without this return, a start past the end would make the resizes below grow the arrays with
    // uninitialized entries.
    if (start >= m_Nodes.size())
        return;
    // With five nodes and start 2, nodes 2 to 4 are destroyed and the first two stay. The downcast
    // relies on Add accepting only IntermediateRenderer.
    for (size_t i = start; i < m_Nodes.size(); ++i)
        static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->Destroy();
    m_Nodes.resize_uninitialized(start);
    m_Bounds.resize_uninitialized(start);
}

// ---------------------------------------------------------------- the lists

namespace
{
struct CameraList
{
    InstanceID camera;
    IntermediateRendererList* list;
};
// Few cameras exist at once: a plain array keyed by instance id.
dynamic_array<CameraList>* s_CameraLists = nullptr;
IntermediateRendererList* s_SceneList = nullptr;

dynamic_array<CameraList>& CameraLists()
{
    if (!s_CameraLists)
        s_CameraLists = NewWithLabel(dynamic_array<CameraList>, kMemRenderer, kMemRenderer);
    return *s_CameraLists;
}

void DeleteEveryList(void*)
{
    if (s_CameraLists)
    {
        // Each call erases the entry it is given, which is what ends this loop.
        while (!s_CameraLists->empty())
            DeleteCameraIntermediateRenderers(s_CameraLists->back().camera);
        DeleteWithLabel(s_CameraLists, kMemRenderer);
        s_CameraLists = nullptr;
    }
    if (s_SceneList)
    {
        DeleteWithLabel(s_SceneList, kMemRenderer);
        s_SceneList = nullptr;
    }
}
RegisterRuntimeInitializeAndCleanup s_IntermediateListsCleanup(nullptr, &DeleteEveryList, -1);
} // namespace

IntermediateRendererList* FindCameraIntermediateRenderers(InstanceID camera)
{
    if (!s_CameraLists)
        return nullptr;
    for (const CameraList& entry : *s_CameraLists)
        if (entry.camera == camera)
            return entry.list;
    return nullptr;
}

IntermediateRendererList& GetCameraIntermediateRenderers(InstanceID camera)
{
    if (IntermediateRendererList* list = FindCameraIntermediateRenderers(camera))
        return *list;
    IntermediateRendererList* list = NewWithLabel(IntermediateRendererList, kMemRenderer, kMemRenderer);
    // The array holds pointers, so a returned list reference stays valid when the array grows,
    // until that camera's list is deleted.
    CameraLists().push_back({camera, list});
    return *list;
}

void ClearCameraIntermediateRenderers(InstanceID camera, size_t start)
{
    if (IntermediateRendererList* list = FindCameraIntermediateRenderers(camera))
        list->Clear(start);
}

void ClearEveryCameraIntermediateRenderers()
{
    if (s_CameraLists)
        for (const CameraList& entry : *s_CameraLists)
            entry.list->Clear(0);
}

void DeleteCameraIntermediateRenderers(InstanceID camera)
{
    if (!s_CameraLists)
        return;
    for (size_t i = 0; i < s_CameraLists->size(); ++i)
    {
        if ((*s_CameraLists)[i].camera != camera)
            continue;
        IntermediateRendererList* list = (*s_CameraLists)[i].list;
        // Camera ids are unique here, since an entry is added only after a failed lookup, so the
        // search can stop at the first match.
        s_CameraLists->erase(s_CameraLists->begin() + i);
        DeleteWithLabel(list, kMemRenderer);
        return;
    }
}

IntermediateRendererList& GetSceneIntermediateRenderers()
{
    if (!s_SceneList)
        s_SceneList = NewWithLabel(IntermediateRendererList, kMemRenderer, kMemRenderer);
    return *s_SceneList;
}

void ClearAllIntermediateRenderers()
{
    if (s_SceneList)
        s_SceneList->Clear(0);
    ClearEveryCameraIntermediateRenderers();
}
