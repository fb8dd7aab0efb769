#pragma once
// Canvases drawn through cameras. World-space canvases and screen-space
// camera canvases are not drawn by the canvas module itself: each of their
// batches becomes a transient renderer in a camera's intermediate list, so
// the camera culls it by layer and frustum and sorts it with its other
// transparent geometry (sorting layer and order, then distance, then the
// emission order of the canvas's batches).
//
// The camera module never calls in here: the emission steps are frame-step
// hooks, and the camera's own render entry reaches the canvases through the
// engine's per-camera callback list.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/text-and-canvas/canvas/AssetUser.h"
#include "engine/text-and-canvas/canvas/CanvasBatching.h"

class Camera;
class FixedSizePool;
class GfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;
class Material;

namespace UI
{
class Canvas;
struct CanvasBatch;
class CanvasBatchData;

// The batch renderers' blocks: one pool, "CanvasBatchIntermediateRenderer",
// made at start-up (or by the first batch, when start-up did not run) and
// freed at shut-down once every block is back; null before.
FixedSizePool* GetCanvasBatchRendererPool();
void CreateCanvasBatchRendererPool();
void DestroyCanvasBatchRendererPool();

// One batch of one canvas handed to one camera for one render. It holds its
// own references on the canvas's two buffers and on its sub-batches' sheets,
// so it draws what the canvas built even after the canvas rebuilt; it sits in
// the canvas's asset-user list, and the canvas drops what it holds when the
// geometry goes (the canvas destroyed, the device's GPU data released).
class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    // Made, linked into the canvas's asset users and added to the camera's
    // list (the scene-wide list when camera is 0).
    static CanvasBatchIntermediateRenderer*
    Create(Canvas* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t stride,
           SharedGfxBuffer* indexBuffer, const Matrix4x4f& world, uint16_t sortValue, const AABB& bounds,
           InstanceID material, int32_t layer, int32_t shadowCasting, bool receiveShadows, InstanceID camera);

    // Appends a copy of the sub-batch and takes one more reference on its sheet.
    void AddSubBatch(const CanvasSubBatch& subBatch);
    // -1 without sub-batches; else the node carries its own copy of the
    // buffers and sub-batches (DrawCanvasBatchNode, ReleaseCanvasBatchNode).
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    void Destroy() override;

    // Lets go of every sub-batch's sheet (the entries stay, without sheets)
    // and of both buffers.
    void ReleaseResources();
    // ReleaseResources, then the sub-batches themselves: the renderer adds no
    // render node afterwards.
    virtual void DropResources();
    CanvasBatchIntermediateRenderer* GetCanvasBatchRenderer() { return this; }
    // The asset-user notification: DropResources.
    void OnAssetUserNotify(int event) override;

    uint16_t GetOrder() const { return m_SortValue; }
    size_t GetSubBatchCount() const { return m_SubBatches.size(); }
    const CanvasSubBatch& GetSubBatch(size_t index) const { return m_SubBatches[index]; }
    SharedGfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    int32_t GetVertexStride() const { return m_VertexStride; }
    VertexDeclaration* GetVertexDeclaration() const { return m_Declaration; }

    // Made through Create and ended through Destroy (the list's clear).
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

private:
    void Initialize(Canvas* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t stride,
                    SharedGfxBuffer* indexBuffer, uint16_t sortValue);

    SharedGfxBuffer* m_VertexBuffer = nullptr; // counted reference
    SharedGfxBuffer* m_IndexBuffer = nullptr;  // counted reference
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_Declaration = nullptr; // the device's, not owned
    uint16_t m_SortValue = 0;
    dynamic_array<CanvasSubBatch> m_SubBatches; // one reference held on each sheet
};

// What a canvas batch's render node carries: its own references on both
// buffers and a copy of the sub-batches with a reference on each sheet.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    int32_t vertexStride;
    VertexDeclaration* declaration;
    int32_t subBatchCount;
    CanvasSubBatch* subBatches;
};
// The node's draw: each sub-batch's sheet applied, then its one draw.
void DrawCanvasBatchNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset);
// The node's clean-up: both buffer references and every sheet reference dropped.
void ReleaseCanvasBatchNode(RenderNodeQueue& queue, int32_t nodeIndex);

// The 64-bit sort value of a canvas's batches: sorting order and sorting
// layer value (each + 32768) in the low words, no sorting group above.
uint64_t CanvasSortValue(int32_t sortingOrder, int32_t sortingLayerValue);

// Enables "ORVEX_UI_CLIP_RECT" on the material when clips is set, else
// disables it; a state already set is left as it is.
void SetCanvasClipKeyword(Material& material, bool clips);
// Enables "ORVEX_UI_CLIP_RECT" on the material when any sub-batch of the
// batch clips, else disables it.
void ApplyCanvasClipKeyword(Material& material, const CanvasBatchData& data, const CanvasBatch& batch);

// Hands the canvas's batches (and its nested canvases' at their markers) to
// the camera; the counter numbers the batches across the canvases of one
// emission. Unless anyCamera is set, a camera that is not enabled gets nothing.
void EmitCanvasBatchesToCamera(Canvas& canvas, Camera& camera, int32_t& counter, bool anyCamera);
// Every world-space canvas, and every screen-space camera canvas of this
// camera, handed to it (the camera's own render entry, through the engine's
// per-camera callback list).
void EmitCanvasesToCamera(Camera& camera);
// The emission steps of the frame: every world-space canvas to every camera
// of the list, every screen-space camera canvas to its own camera.
void EmitCanvasesToOffscreenCameras();
void EmitCanvasesToOnscreenCameras();

// The pixel size (w, h) of the view of a camera canvas's camera and the
// world size u of one canvas unit there (its scale); false without a live camera.
bool GetCameraCanvasExtent(const Canvas& canvas, float& w, float& h, float& u);

// Places a root screen-space camera canvas in front of its camera at its
// plane distance, facing it, and scales it so one canvas unit is one pixel of
// the camera's view (times the canvas's scale factor); its rectangle covers
// the view. Canvases in other modes are left alone.
void PlaceCanvasInFrontOfCamera(Canvas& canvas);
// The placement step: every listed screen-space camera canvas.
void PlaceCameraCanvases();

// Fills the emission and placement hooks and registers the per-camera callback.
void InstallCanvasCameraSteps();
void RemoveCanvasCameraSteps();
} // namespace UI
