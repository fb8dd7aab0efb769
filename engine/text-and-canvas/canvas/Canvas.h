#pragma once
// UI::Canvas: the root of a piece of UI. Every canvas renderer below it in the
// transform hierarchy is drawn as part of it. Changes are recorded as dirty
// bits in the canvas flags word and applied once per frame by the canvas's
// update; setters never rebuild anything themselves.
#include <cstdint>
#include <map>
#include <set>

#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/TransferDeclarations.h"
#include "engine/text-and-canvas/canvas/AssetUser.h"
#include "engine/text-and-canvas/canvas/CanvasBatching.h"
#include "engine/text-and-canvas/canvas/CanvasElementList.h"

class Transform;

namespace UI
{
class CanvasRenderer;
class CanvasBatchIntermediateRenderer;

enum RenderMode : int32_t
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeScreenSpaceCamera = 1,
    kRenderModeWorldSpace = 2
};

// The canvas flags word.
enum CanvasFlags : uint16_t
{
    kCanvasBatchesDirty = 2,
    kCanvasElementListDirty = 4
};

// The camera of a screen-space camera canvas, stored as a reference by id so
// the canvas does not need the camera module to load.
struct CanvasCameraReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<Camera>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};

class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_Canvas;
    static constexpr int32_t kTransferVersion = 3;
    // Older data had no extra channels field: second texture coordinate, normal, tangent.
    static constexpr int32_t kOldDataShaderChannels = 25;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;

    // Stored fields.
    int32_t GetStoredRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    InstanceID GetCameraID() const { return m_Camera.id; }
    void SetCameraID(InstanceID id) { m_Camera.id = id; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance);
    bool GetOwnPixelPerfect() const { return m_PixelPerfect; }
    void SetPixelPerfect(bool value);
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    void SetReceivesEvents(bool value) { m_ReceivesEvents = value; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value);
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    void SetSortingBucketNormalizedSize(float size);
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    void SetAdditionalShaderChannels(int32_t flags);
    void SetTargetDisplay(int8_t display) { m_TargetDisplay = display; }

    // Derived values; each walks the parent chain.
    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    int32_t GetRenderMode() const; // effective
    InstanceID GetWorldCamera() const { return GetRootCanvas()->m_Camera.id; }
    Canvas* GetSortingCanvas();
    const Canvas* GetSortingCanvas() const;
    bool GetPixelPerfect() const;
    float GetScaleFactor() const { return GetRootCanvas()->m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas()->m_ReferencePixelsPerUnit; }
    int32_t GetTargetDisplay() const { return GetRootCanvas()->m_TargetDisplay; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    int32_t GetSortingOrder() const { return GetSortingCanvas()->m_SortingOrder; }
    int32_t GetSortingLayerID() const { return GetSortingCanvas()->m_SortingLayerID; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    int32_t GetRenderOrder() const;
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }

    // Setters with the rules of the render-mode and sorting relations.
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int32_t order);
    void SetSortingLayerID(int32_t id);

    // Drives the rectangle of a root screen-space canvas so that it covers
    // its display (overlay) or its camera's view (camera): anchors at the
    // origin, pivot in the middle, size in canvas units, scale, and with
    // positioning also its place. Other canvases pass the call on to their
    // nested canvases.
    void UpdateCanvasRectTransform(bool withPositioning);
    // "OnRectTransformDimensionsChange" to the canvas's game object and all below it.
    void SendDimensionsChangeToHierarchy();

    // Finds the parent canvas again and re-files the canvas.
    void UpdateParent();
    // The canvas's game object or one above it got another parent: the old
    // parent lists its elements again and the canvas finds its new parent.
    void HandleParentingChange();
    // The changed transforms of the canvas pose system: each canvas on one
    // stores its root's world-to-local matrix again and sets both dirty bits.
    static void ApplyCanvasTransformChanges();
    bool IsBeingRemoved() const { return m_BeingRemoved; }
    // The removal notification: nested canvases and renderers stop using it.
    void NotifyRemoval();
    // "OnCanvasHierarchyChanged" to the canvas's game object and all below.
    void SendHierarchyChanged();
    // This canvas and every canvas nested in it build their element lists again.
    void MarkElementListsDirty();

    uint16_t GetFlags() const { return m_Flags; }
    void SetDirty(uint16_t bits) { m_Flags |= bits; }
    void SetBothDirtyBits() { m_Flags |= kCanvasBatchesDirty | kCanvasElementListDirty; }

    // The per-frame update of this canvas and its nested canvases: applies
    // transform changes, computes the canvas alpha, rebuilds the element list
    // when dirty, syncs the renderers waiting for this canvas and schedules
    // the batch build when the batches are dirty.
    void UpdateBatches(bool driveRectangle);
    void UpdateCanvas() { UpdateBatches(false); }
    // Rebuilds the element list when its dirty bit is set.
    void RebuildElementList();
    // Number of batch builds the update has scheduled.
    uint32_t GetRebuildCount() const { return m_RebuildCount; }
    // Observer of every batch build the update schedules (tests, tools).
    static void (*s_RebuildHook)(Canvas& canvas);

    CanvasSourceData& GetSourceData() { return m_Source; }
    const CanvasSourceData& GetSourceData() const { return m_Source; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    // Waits for the canvas's scheduled build: every edit of the element list does.
    void WaitForBuild() { m_BatchData.WaitForBuild(); }
    float GetCanvasAlpha() const { return m_CanvasAlpha; }
    float GetOrder() const { return m_Order; }
    // The bounds of the last build merged with those of every nested canvas.
    MinMaxBounds GetBounds();
    Transform* GetTransform() const { return GetOwnTransform(); }

    // Releases the GPU batch data; the next frame rebuilds.
    virtual void ReleaseGPUData();

    // Finds the nearest usable canvas on a transform or its ancestors.
    static Canvas* FindCanvasFrom(Transform* transform);

    // The renderers its batches became for cameras this frame. The canvas
    // unlinks them all when it goes away or rebuilds its buffers, so none
    // reads a destroyed canvas or stale buffers.
    // The batch renderers handed out with this canvas's geometry; they are
    // notified (and unlinked) when the geometry goes.
    AssetUserList& GetAssetUsers() { return m_AssetUsers; }
    size_t GetIntermediateRendererCount() const { return m_AssetUsers.size(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void TakeOutOfPlace();
    void PutIntoPlace();
    void RefileOnOverrideChange();
    void RecomputeSortingLayerValue();
    Transform* GetOwnTransform() const;
    void SetChangeSystemsInterest(bool interested);
    void RefreshRootWorldToLocal();
    void ReleaseElementList();
    void WalkForElementList(Transform& transform, float& order);
    void AppendNestedMarker(Canvas& nested);
    void NumberAbsoluteDepths(int32_t& counter);
    void SortNestedCanvases();
    CanvasBatchSettings MakeBatchSettings() const;

    // Stored.
    int32_t m_RenderMode = kRenderModeWorldSpace;
    CanvasCameraReference m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;

    // Run time.
    uint16_t m_Flags = 0;
    Canvas* m_ParentCanvas = nullptr;
    float m_Order = -1.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_BoundsDirty = true;
    bool m_BeingRemoved = false;
    float m_PreviousPlaneDistance = 100.0f;
    bool m_PreviousPixelPerfect = false;
    bool m_PreviousOverrideSorting = false;
    float m_PreviousBucketSize = 0.0f;
    int16_t m_SortingLayerValue = 0;
    dynamic_array<Canvas*> m_NestedCanvases{kMemCanvas};
    uint32_t m_RebuildCount = 0;
    float m_CanvasAlpha = 1.0f;
    MinMaxBounds m_CachedBounds;
    AssetUserList m_AssetUsers;
    CanvasSourceData m_Source;
    CanvasBatchData m_BatchData;
};

// The keeper of the canvases drawn on their own (root canvases and nested
// canvases that override sorting) and of the renderers waiting for a sync.
class CanvasManager
{
public:
    // Inserts once and keeps the list sorted.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    bool Contains(const Canvas* canvas) const;
    // Effective render mode ascending; camera canvases by larger plane distance;
    // overlay canvases by smaller sorting order; then smaller instance id.
    void SortCanvases();
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(CanvasRenderer* renderer);
    // Hands over the set waiting for the canvas and empties it.
    std::set<CanvasRenderer*> TakeDirtyRenderers(Canvas* canvas);
    bool IsDirty(const Canvas* canvas, const CanvasRenderer* renderer) const;

private:
    dynamic_array<Canvas*> m_Canvases{kMemCanvas};
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
};

CanvasManager& GetCanvasManager();

// Registers both canvas classes.
void RegisterCanvasClasses();
} // namespace UI
