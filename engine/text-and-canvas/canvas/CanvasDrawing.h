#pragma once
// Drawing canvases: the canvas steps of the frame (the will-render step that
// rebuilds changed canvases, the overlay step that draws each display's
// screen-space overlay canvases after its cameras), the per-batch draw with
// the clip-rectangle keyword, and the two default UI materials.
#include <cstdint>

class GfxBuffer;
class GfxDevice;
class Material;
class VertexDeclaration;

namespace UI
{
class Canvas;
struct CanvasBatch;
class CanvasBatchData;
struct CanvasSubBatch;

// The size of a display as overlay canvases see it: displays 1 and up their
// own rendering size when they exist, else the screen.
void GetCanvasDisplaySize(int32_t display, float& width, float& height);

// The render pipeline's default UI material when a pipeline asset answers;
// else "Default UI Material" over "UI/Default" (the error shader when
// missing), made once and kept; the ETC1 one over "UI/DefaultETC1".
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();

// The rectangle step (early in the frame and again just before the canvas
// step): every listed canvas drives its rectangle, without positioning.
void UpdateCanvasRectangles();

// The will-render step: the managed "SendWillRenderCanvases", then the
// per-frame update of every listed canvas.
void WillRenderCanvases();
// Draws the overlay canvases of one display.
void RenderCanvasOverlays(int32_t display);
// Draws one overlay canvas and, at their markers, its nested canvases.
void DrawCanvasBatches(Canvas& canvas);
void DrawCanvasBatch(Canvas& canvas, const CanvasBatch& batch);
// One draw of a sub-batch from the canvas's shared buffers (which must exist),
// with its property sheet; for overlay canvases and for cameras alike.
void DrawCanvasSubBatch(GfxDevice& device, const CanvasBatchData& data, const CanvasSubBatch& sub);
// The same from buffers given apart (a render node's own copy of them).
void DrawCanvasSubBatch(GfxDevice& device, GfxBuffer* vertices, GfxBuffer* indices, uint32_t stride,
                        VertexDeclaration* declaration, const CanvasSubBatch& sub);

// Fills the frame-step hooks (done when the canvas classes are set up).
void InstallCanvasFrameSteps();
void RemoveCanvasFrameSteps();
} // namespace UI
