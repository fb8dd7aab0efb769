#pragma once
// Keeps every scene renderer's copy of its transform (world matrix, previous
// world matrix, bounds) current. Each distinct set of update callbacks gets
// one transform-change system; once per rendered frame the dispatch runs the
// type's update over the changed transforms in parallel jobs.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/transform/TransformHierarchy.h"

class BaseRenderer;
class Renderer;
class RendererScene;
struct TransformAccess;

// What the default job-data callbacks make: the scene's bounds array and the
// frame value the manager stamps on updated renderers.
struct RendererUpdateJobData
{
    AABB* sceneBounds;
    int32_t frame;
    AABB scratchBounds; // bounds write target of a renderer outside the scene
};

typedef void (*RendererFrameCallback)(RendererScene& scene, int32_t frame);
typedef RendererUpdateJobData* (*RendererCreateJobData)(RendererScene& scene, MemoryLabel label);
typedef RendererUpdateJobData* (*RendererCreateJobDataForOne)(RendererScene& scene, BaseRenderer& renderer,
                                                              MemoryLabel label);
typedef void (*RendererDestroyJobData)(RendererUpdateJobData* data, MemoryLabel label);
// Called on job threads with disjoint sets of changed transforms.
typedef void (*RendererTransformUpdate)(RendererUpdateJobData* data, const TransformAccess* transforms, size_t count);

RendererUpdateJobData* CreateRendererUpdateJobData(RendererScene& scene, MemoryLabel label);
RendererUpdateJobData* CreateRendererUpdateJobDataForOne(RendererScene& scene, BaseRenderer& renderer,
                                                         MemoryLabel label);
void DestroyRendererUpdateJobData(RendererUpdateJobData* data, MemoryLabel label);

class RendererUpdateManager
{
public:
    static void Create();
    static void Destroy();

    void RegisterRendererType(uint32_t type, RendererTransformUpdate update, RendererCreateJobData create,
                              RendererCreateJobDataForOne createForOne, RendererDestroyJobData destroy);
    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    void SetTransformDirty(Renderer& renderer);
    bool IsTransformUpToDate(Renderer& renderer) const;
    void UpdateSingleRenderer(Renderer& renderer, RendererScene& scene);
    void CallFrameCallbacks(RendererScene& scene);
    void UpdateAll(RendererScene& scene);
    // Unregisters the systems this manager registered.
    void Release();

    void AdvanceFrameCounter() { ++m_FrameCounter; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    int32_t GetSystemID(uint32_t type) const { return type < 12 ? m_Types[type].system : -1; }

private:
    struct TypeEntry
    {
        RendererFrameCallback frameCallback = nullptr;
        int32_t system = -1;
        RendererCreateJobData create = nullptr;
        RendererCreateJobDataForOne createForOne = nullptr;
        RendererDestroyJobData destroy = nullptr;
        RendererTransformUpdate update = nullptr;
        uint8_t ownsSystem = 0;
    };
    TypeEntry m_Types[12];
    uint64_t m_SystemMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_FrameCounter = 0;
};

// Null before the runtime initialisation created it.
RendererUpdateManager* GetRendererUpdateManagerPtr();
RendererUpdateManager& GetRendererUpdateManager();

// The update contract shared by the renderer types: recompute the world
// matrix, transform type and world bounds (also into the scene's bounds at the
// renderer's handle), and move the old matrix into the previous one when the
// frame value differs from the renderer's. `localBounds` is the renderer's
// current local box.
void UpdateRendererTransformData(BaseRenderer& renderer, const Matrix4x4f& world, const AABB& localBounds,
                                 RendererUpdateJobData& data);
// An update callback for renderers that keep their local bounds themselves:
// every Renderer of each changed transform's game object, with its own local box.
void UpdateRendererTransformsWithOwnBounds(RendererUpdateJobData* data, const TransformAccess* transforms,
                                           size_t count);
