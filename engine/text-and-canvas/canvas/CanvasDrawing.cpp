/*
 * Draws screen-space overlay canvases and runs the canvas steps of a frame, which reach the engine
 * as function pointers in gFrameSteps. The rectangle steps and the will-render step prepare the
 * canvases; the overlay step then picks those of one display, prepares the device once and walks
 * each canvas's batches, descending into a nested canvas where a marker batch stands. Each drawn
 * batch goes through its material's passes, and each pass through the batch's sub-batches. Batches
 * must be built before they are drawn, so the walk waits for the build first. The two default
 * materials are kept here by instance ID.
 */
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasCameraEmission.h"

namespace UI
{
namespace
{
constexpr float kOverlayZTest = 8.0f; // always pass

// Kept as instance IDs instead of pointers, so a material destroyed elsewhere shows up as a failed
// lookup and is obtained again on the next request.
InstanceID s_DefaultMaterial = 0;
InstanceID s_ETC1Material = 0;

// Looks up the kept material first, then asks the pipeline, then builds one from the named shader.
// Whatever is found is remembered in kept, the pipeline's material included, so the pipeline is
// not asked again while that object lives.
Material* MakeDefaultMaterial(InstanceID& kept, int32_t kind, const char* shaderName, const char* name)
{
    if (Material* existing = dynamic_object_cast<Material>(PPtrToObject(kept)))
        return existing;
    Material* material = GetDefaultMaterialFromPipeline(kind);
    if (!material)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper ? mapper->FindShader(CoreString(shaderName)) : nullptr;
        if (!shader)
            shader = GetErrorShader();
        // Without even the error shader nothing is stored in kept, so a later call starts over.
        if (!shader)
            return nullptr;
        material = Material::CreateMaterial(shader, kHideAndDontSave);
        if (!material)
            return nullptr;
        material->SetName(name);
    }
    kept = material->GetInstanceID();
    return material;
}

// Folds the root canvas's local-to-world matrix into the orthographic projection, which is why the
// caller sets identity view and world matrices. One world unit is one pixel with the origin in a
// corner: on a 1920 by 1080 display, world point (960, 540) lands in the centre. Depths from -1000
// to 1000 are kept.
Matrix4x4f OverlayProjection(Canvas& canvas)
{
    float w = 0, h = 0;
    GetCanvasDisplaySize(canvas.GetTargetDisplay(), w, h);
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0, w, 0, h, -1000, 1000);
    Matrix4x4f rootToWorld;
    if (Transform* root = canvas.GetRootCanvas()->GetTransform())
        rootToWorld = root->ComputeLocalToWorldMatrix();
    else
        rootToWorld.MakeIdentity();
    Matrix4x4f out;
    MultiplyMatrices4x4(ortho, rootToWorld, out);
    return out;
}

void SetupDisplay(GfxDevice& device, int32_t display)
{
    const float zero[4] = {0, 0, 0, 0};
    // Only the stencil is cleared, so the colours already drawn on this display stay under the
    // canvases.
    device.Clear(kGfxClearStencil, zero, 1.0f, 0);
    float w = 0, h = 0;
    GetCanvasDisplaySize(display, w, h);
    RectInt viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = int32_t(std::lround(w));
    viewport.height = int32_t(std::lround(h));
    device.SetViewport(viewport);
    const float vw = float(viewport.width), vh = float(viewport.height);
    // The last two components are one plus the size of a pixel: a width of 800 gives 1.00125. A
    // zero size gives 1 instead of dividing by zero.
    device.SetBuiltinVectorParam(FindBuiltinVectorParam("_ScreenParams"),
                                 Vector4f(vw, vh, vw > 0 ? 1.0f + 1.0f / vw : 1.0f, vh > 0 ? 1.0f + 1.0f / vh : 1.0f));
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
    {
        // Set in the global pass context, so it holds for every material pass applied through that
        // context afterwards, not just for one canvas.
        static const FastPropertyName kZTestMode("orvex_GUIZTestMode");
        context->properties.SetFloat(kZTestMode, kOverlayZTest);
    }
}

} // namespace

void GetCanvasDisplaySize(int32_t display, float& width, float& height)
{
    const CameraHostServices& host = GetCameraHostServices();
    width = height = 0.0f;
    // A display that reports no width falls through to the screen size, and without the screen
    // callbacks to the device's current viewport. With none of these, both results stay 0.
    if (display > 0 && host.displayWidth && host.displayHeight && host.displayWidth(display) > 0)
    {
        width = float(host.displayWidth(display));
        height = float(host.displayHeight(display));
        return;
    }
    if (host.screenWidth && host.screenHeight)
    {
        width = float(host.screenWidth());
        height = float(host.screenHeight());
        return;
    }
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        width = float(device->GetViewport().width);
        height = float(device->GetViewport().height);
    }
}

Material* GetDefaultCanvasMaterial()
{
    return MakeDefaultMaterial(s_DefaultMaterial, kDefaultUIMaterial, "UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    return MakeDefaultMaterial(s_ETC1Material, kDefaultUIETC1SupportedMaterial, "UI/DefaultETC1",
                               "ETC1 Supported UI Material");
}

void UpdateCanvasRectangles()
{
    // Driving sends dimension messages, whose handlers may edit the list.
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
        canvas->UpdateCanvasRectTransform(false);
}

void WillRenderCanvases()
{
    // Runs before the list is copied below, so canvases that script handlers add or remove here
    // are already accounted for in this frame's update.
    if (ScriptingMethodPtr method = GetUIModuleClassHandles().canvas_SendWillRenderCanvases)
    {
        // An exception there is logged; the canvases still build.
        ManagedCall call(method);
        call.Invoke(nullptr);
    }
    // A canvas may leave the list while another updates (a renderer's sync
    // never does, but be safe against edits): walk a copy.
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
        canvas->UpdateBatches(false);
}

void DrawCanvasSubBatch(GfxDevice& device, const CanvasBatchData& data, const CanvasSubBatch& sub)
{
    DrawCanvasSubBatch(device, data.GetVertexBuffer(), data.GetIndexBuffer(), uint32_t(data.GetStride()),
                       data.GetVertexDeclaration(), sub);
}

void DrawCanvasSubBatch(GfxDevice& device, GfxBuffer* vertices, GfxBuffer* indices, uint32_t stride,
                        VertexDeclaration* declaration, const CanvasSubBatch& sub)
{
    if (sub.sheet)
        device.ApplyShaderProperties(*sub.sheet);
    // The base vertex goes in as the stream's byte offset: the same draw on
    // devices without base-vertex draws.
    VertexStreamSource stream;
    stream.buffer = vertices;
    stream.stride = stride;
    // With a base vertex of 100 and a stride of 32 the stream starts at byte 3200. The range's
    // baseVertex must then stay 0, or the offset would be applied twice.
    stream.offset = uint32_t(sub.baseVertex) * stream.stride;
    DrawBuffersRange range;
    range.topology = sub.topology;
    range.firstIndexByte = uint32_t(sub.firstIndexByte);
    range.indexCount = uint32_t(sub.indexCount);
    range.baseVertex = 0;
    range.firstVertex = uint32_t(sub.firstVertex);
    range.vertexCount = uint32_t(sub.vertexCount);
    device.DrawBuffers(indices, &stream, 1, &range, 1, declaration);
}

void DrawCanvasBatch(Canvas& canvas, const CanvasBatch& batch)
{
    CanvasBatchData& data = canvas.GetBatchData();
    Material* material = dynamic_object_cast<Material>(PPtrToObject(batch.material));
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    GfxDevice* device = GetGfxDevicePtr();
    if (!material || !context || !device)
        return;
    const int passes = material->GetPassCount();
    if (passes <= 0)
        return;
    // The keyword goes on before any pass is applied, because it decides which shader variant the
    // passes use. It is set for the whole batch: one clipping sub-batch turns it on for all of
    // them.
    ApplyCanvasClipKeyword(*material, data, batch);
    for (int pass = 0; pass < passes; ++pass)
    {
        // This value marks a pass that was not applied; drawing anyway would use whatever state
        // the previous pass left.
        if (material->ApplyPassWithContext(pass, *context) == 0xFFFFFFFFu)
            continue;
        for (int32_t s = 0; s < batch.subBatchCount; ++s)
        {
            if (!data.GetVertexBuffer() || !data.GetIndexBuffer())
                return;
            // The sub-batch's property sheet is applied inside this call, after the pass, so each
            // sub-batch can bring its own values while sharing the pass state.
            DrawCanvasSubBatch(*device, data, data.GetSubBatch(batch.firstSubBatch + s));
        }
    }
}

void DrawCanvasBatches(Canvas& canvas)
{
    CanvasBatchData& data = canvas.GetBatchData();
    // The build runs on worker threads, so neither the batches nor the buffers may be read before
    // this returns.
    data.Wait();
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    // A canvas with no batches has no markers either, so its nested canvases are drawn directly,
    // in list order.
    if (data.GetBatches().empty())
    {
        for (Canvas* child : nested)
            DrawCanvasBatches(*child);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    size_t cursor = 0;
    for (const CanvasBatch& batch : data.GetBatches())
    {
        if (batch.nestedCanvas)
        {
            // Markers carry no index: the first marker stands for the first nested canvas, the
            // second for the next, and so on. This relies on both being in the same order. A
            // marker beyond the end of the list draws nothing.
            if (cursor < nested.size())
                DrawCanvasBatches(*nested[cursor++]);
            continue;
        }
        Matrix4x4f identity;
        identity.MakeIdentity();
        // Set again for each batch, since a nested canvas drawn in between has put its own
        // matrices on the device.
        device.SetProjectionMatrix(OverlayProjection(canvas));
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        if (data.GetVertexBuffer() && data.GetIndexBuffer())
            DrawCanvasBatch(canvas, batch);
    }
}

void RenderCanvasOverlays(int32_t display)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    // Setup waits for the first matching canvas, so a display without overlay canvases keeps its
    // stencil and viewport untouched. Later canvases share the one stencil clear.
    bool setUp = false;
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
    {
        if (canvas->GetTargetDisplay() != display || canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        if (!setUp)
        {
            SetupDisplay(*device, display);
            setUp = true;
        }
        DrawCanvasBatches(*canvas);
    }
}

namespace
{
void CanvasOverlayStep(int displayIndex)
{
    RenderCanvasOverlays(displayIndex);
}
} // namespace

void InstallCanvasFrameSteps()
{
    // The same function fills both slots, so rectangles follow changes made between the early step
    // and the canvas step.
    gFrameSteps.canvasUpdateEarly = &UpdateCanvasRectangles;
    gFrameSteps.canvasUpdateLate = &UpdateCanvasRectangles;
    gFrameSteps.canvasHookB = &WillRenderCanvases;
    gFrameSteps.displayOverlayHook = &CanvasOverlayStep;
}

void RemoveCanvasFrameSteps()
{
    // Each slot is cleared only while it still holds this module's function; a hook that someone
    // else has installed since then stays in place.
    if (gFrameSteps.canvasUpdateEarly == &UpdateCanvasRectangles)
        gFrameSteps.canvasUpdateEarly = nullptr;
    if (gFrameSteps.canvasUpdateLate == &UpdateCanvasRectangles)
        gFrameSteps.canvasUpdateLate = nullptr;
    if (gFrameSteps.canvasHookB == &WillRenderCanvases)
        gFrameSteps.canvasHookB = nullptr;
    if (gFrameSteps.displayOverlayHook == &CanvasOverlayStep)
        gFrameSteps.displayOverlayHook = nullptr;
}
} // namespace UI
