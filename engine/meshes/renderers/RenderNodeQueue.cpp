#include "engine/meshes/renderers/RenderNodeQueue.h"

#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/registration/CallbackArray.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"

RenderNodeMaterialServices& GetRenderNodeMaterialServices()
{
    static RenderNodeMaterialServices s_Services;
    return s_Services;
}

RendererCameraHooks& GetRendererCameraHooks()
{
    static RendererCameraHooks s_Hooks;
    return s_Hooks;
}

void InvokeRendererTypeCallbacks(const CallbackArray& list, BaseRenderer* const* renderers, int count,
                                 const RendererCameraParameters& parameters, const Matrix4x4f& view)
{
    list.Invoke<BaseRenderer* const*, int, const RendererCameraParameters*, const Matrix4x4f*>(renderers, count,
                                                                                               &parameters, &view);
}

void ReleaseRenderNodeMaterialSlots(RenderNode& node)
{
    if (!node.materialSlots)
        return;
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        if (node.materialSlots[i].sharedMaterial && services.release)
            services.release(node.materialSlots[i].sharedMaterial);
        node.materialSlots[i].sharedMaterial = nullptr;
    }
}

bool RenderNodePages::Reset(size_t size)
{
    page = allocator->AllocatePage(size);
    used = 0;
    pageSize = page ? uint32_t(size) : 0;
    return page != nullptr;
}

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : nodes(label), customDataPages("RenderNodeQueue", label) {}

RenderNodeQueue::~RenderNodeQueue()
{
    ReleaseNodes();
    customDataPages.Clear();
}

void* RenderNodeQueue::AllocateCustomData(RenderNodePages& pages, size_t size)
{
    size = (size + 7) & ~size_t(7);
    if (pages.page == nullptr || pages.used + size > pages.pageSize)
    {
        if (!pages.Reset(size > RenderNodePages::kPageSize ? size : RenderNodePages::kPageSize))
            return nullptr;
    }
    void* block = static_cast<char*>(pages.page) + pages.used;
    pages.used += uint32_t(size);
    return block;
}

int32_t RenderNodeQueue::AddCallbackNode(int32_t renderQueue, RenderNodeRenderCallback render,
                                         RenderNodeCleanupCallback cleanup, void* customData)
{
    if (callbackNodeCount == 0)
        callbackNodeFirst = uint32_t(nodes.size());
    else if (size_t(callbackNodeFirst) + callbackNodeCount != nodes.size())
        return -1;
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof node);
    node.worldMatrix.MakeIdentity();
    node.previousWorldMatrix.MakeIdentity();
    node.kind = kRenderNodeCallback;
    node.layer = uint32_t(renderQueue);
    node.lightmapIndex = node.lightmapIndexDynamic = 0xFFFF;
    node.lightProbeProxyVolumeIndex = 0xFFFF;
    node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = 0xFFFF;
    node.lightProbeTetrahedron = -1;
    node.customData = customData;
    node.renderCallback = render;
    node.cleanupCallback = cleanup;
    // After every callback node of a queue up to this one: a stable insertion.
    size_t at = nodes.size();
    while (at > callbackNodeFirst && int32_t(nodes[at - 1].layer) > renderQueue)
        --at;
    nodes.push_back(node);
    for (size_t i = nodes.size() - 1; i > at; --i)
        nodes[i] = nodes[i - 1];
    nodes[at] = node;
    ++callbackNodeCount;
    return int32_t(at);
}

void RenderNodeQueue::ReleaseNodes()
{
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        RenderNode& node = nodes[i];
        if (node.cleanupCallback)
            node.cleanupCallback(*this, int32_t(i));
        if (node.propertySheet)
        {
            node.propertySheet->Release();
            node.propertySheet = nullptr;
        }
        ReleaseRenderNodeMaterialSlots(node);
    }
    nodes.clear_dealloc();
    callbackNodeFirst = 0;
    callbackNodeCount = 0;
}
