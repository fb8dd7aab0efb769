/*
 * Draws the albedo or emission of a list of renderers through the Meta pass of their materials and
 * brings the image back to CPU memory. RenderGIAlbedo and RenderGIEmission both go through
 * RenderKind, which sets up a temporary target, has DrawEntries draw the list twice, reads the
 * pixels and puts the saved device state back. The two callers then convert the pixels where
 * needed and either copy them out or dilate and downsample them. Draw counts, the fallback
 * material's id and the pipeline query are static state shared by all calls, with no locking here.
 */
#include "Runtime/GI/meta/GIMetaPass.h"

#include <cstring>

#include "Runtime/GI/meta/GIImageDilation.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Half.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// The renderer value of the device that draws nothing.
constexpr int kNullDeviceRenderer = 0;
// RenderKind clears these counts before its first DrawEntries call, which then adds to them slot
// by slot.
GIMetaDrawStats s_Stats;
// Kept as an id, not a pointer, so that each use looks the material up again; 0 stands for none
// made yet.
InstanceID s_Fallback = 0;

// Gives the messages below a printable name even for a null object or an empty name.
const char* NameOf(const Object* o)
{
    return o && o->GetName()[0] ? o->GetName() : "N/A";
}

// The material meta passes fall back on: made once from "Standard" (or the
// error shader) and kept.
Material* (*s_PipelineDefaultMaterial)(int32_t) = &GetDefaultMaterialFromPipeline;

// The active pipeline's default material when its shader has a Meta pass,
// else the "Standard" material, made once.
Material* GetFallbackMaterial()
{
    // A pipeline default without a Meta pass would only make DrawEntries skip the slot, so it is
    // passed over.
    if (Material* offered = s_PipelineDefaultMaterial ? s_PipelineDefaultMaterial(kDefaultMaterialKind) : nullptr)
        if (GetMetaPassIndex(offered) >= 0)
            return offered;
    // Kept while its shader lives (a shader unloaded since leaves it bare).
    auto* cached = dynamic_object_cast<Material>(InstanceIDToObject(s_Fallback));
    if (cached && cached->GetShader() != nullptr)
        return cached;
    // The bare material is removed before its replacement takes over the id, or nothing would
    // refer to it any more.
    if (cached)
        Object::DestroyObject(cached);
    Shader* shader = FindShaderThroughNameFinder("Standard");
    if (shader == nullptr)
        shader = GetErrorShaderIfLoaded();
    Material* material = shader ? Material::CreateMaterial(shader, 61) : nullptr;
    // With no shader to be found the id goes back to 0, and the next call tries again.
    s_Fallback = material ? material->GetInstanceID() : 0;
    return material;
}

// GetMetaPassIndex counts passes within the active subshader, so the draw has to name that same
// subshader for the index to fit.
int32_t ActiveSubShader(const Material& material)
{
    Shader* shader = material.GetShader();
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    return lab ? lab->activeSubShader : 0;
}

// Prefers the mesh the renderer has cached and asks the MeshFilter on its object otherwise; null
// when neither has one.
Mesh* MeshOf(MeshRenderer& renderer)
{
    if (Mesh* mesh = renderer.GetCachedMesh())
        return mesh;
    GameObject* go = renderer.GetGameObjectPtr();
    auto* filter = go ? go->QueryComponent<MeshFilter>() : nullptr;
    return filter ? filter->GetSharedMesh() : nullptr;
}

void SetGlobals(ShaderPassContext& context, const Vector4f& vertexControl, const Vector4f& fragmentControl)
{
    context.properties.SetVector(FastPropertyName("orvex_MetaVertexControl"), &vertexControl.x);
    context.properties.SetVector(FastPropertyName("orvex_MetaFragmentControl"), &fragmentControl.x);
}

// Makes one draw for each material slot of each renderer. A slot that cannot be drawn is counted
// as skipped and the loop goes on, so one bad material does not stop the rest.
void DrawEntries(GIMetaKind kind, uint32_t flags, const GIMetaRendererEntry* entries, int32_t count)
{
    ShaderPassContext& context = GetGlobalShaderPassContext();
    Vector4f vertexControl, fragmentControl;
    GetGIMetaControls(kind, flags, vertexControl, fragmentControl);
    SetGlobals(context, vertexControl, fragmentControl);
    const LightmapSettings* settings = GetLightmapSettings();
    const float boost = settings ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    // A boost of 4 gives 0.25; a boost of 0 would divide by zero and is treated as 1.
    context.properties.SetFloat(FastPropertyName("orvex_OneOverOutputBoost"), boost != 0.0f ? 1.0f / boost : 1.0f);
    context.properties.SetFloat(FastPropertyName("orvex_MaxOutputValue"), 0.97f);
    context.properties.SetFloat(FastPropertyName("orvex_UseLinearSpace"), QueryShaderColorSpace() == 1 ? 1.0f : 0.0f);
    GfxDevice& device = GetGfxDevice();
    for (int32_t e = 0; e < count; ++e)
    {
        auto* renderer = dynamic_object_cast<MeshRenderer>(InstanceIDToLoadedObject(entries[e].instanceID));
        Mesh* mesh = renderer ? MeshOf(*renderer) : nullptr;
        // Entries that no longer resolve to a renderer with a mesh are passed over without being
        // counted as skipped. Turning away meshes with no submeshes also keeps the count minus one
        // further down from wrapping.
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
            continue;
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            auto* own = dynamic_object_cast<Material>(InstanceIDToObject(renderer->GetMaterial(slot)));
            Material* material = own;
            // An empty slot gives a null material, for which the index is -1, so it takes the
            // fallback just like a material without a Meta pass.
            int32_t pass = GetMetaPassIndex(own);
            bool fallback = false;
            if (pass < 0)
            {
                material = GetFallbackMaterial();
                // Asked again because the material just returned may have been made from a shader
                // without a Meta pass, or be null. From here on, a pass of 0 or more implies a
                // material that is not null.
                pass = GetMetaPassIndex(material);
                fallback = true;
            }
            if (pass < 0)
            {
                ConsolePrintf("GI: material '%s' does not have Meta pass, and could not find default material. "
                              "Object '%s' will not be affecting GI.\n",
                              NameOf(own), NameOf(renderer->GetGameObjectPtr()));
                ++s_Stats.skipped;
                continue;
            }
            // Emission comes only from the materials flagged for the kind asked.
            const Material& flagged = own ? *own : *material;
            // The slot's own flags decide even when the fallback does the drawing; the fallback's
            // flags count only for an empty slot. If the caller passes neither emissive flag, each
            // emission slot is skipped.
            if (kind == kGIMetaKindEmission && !(((flags & kGIMetaRealtimeEmissive) && IsRealtimeEmissive(flagged)) ||
                                                 ((flags & kGIMetaBakedEmissive) && IsBakedEmissive(flagged))))
            {
                ++s_Stats.skipped;
                continue;
            }
            // The returned channel mask tells the mesh draw which vertex data to supply; all bits
            // set is taken as a failed setup.
            const uint32_t channels = material->SetPassOfSubShader(pass, context, ActiveSubShader(*material));
            if (channels == 0xFFFFFFFFu)
            {
                LogReport(FormatString("GI: Setting up material '%s' failed. Does your shader have compilation errors? "
                                       "Object '%s' will not be affecting GI.",
                                       NameOf(material), NameOf(renderer->GetGameObjectPtr()))
                              .c_str(),
                          renderer->GetInstanceID(), "", 0, kLogModeError);
                ++s_Stats.skipped;
                continue;
            }
            BuiltinOverrideScope scope(device);
            // Both names receive the same placement, so it applies whichever UV set
            // GetGIMetaControls has selected.
            scope.SetBuiltinVector(FastPropertyName("orvex_LightmapST"), entries[e].lightmapST);
            scope.SetBuiltinVector(FastPropertyName("orvex_DynamicLightmapST"), entries[e].lightmapST);
            scope.Apply();
            // The renderer's own property block wins over its material, as in
            // its ordinary draws, so an albedo set per renderer reaches the GI.
            if (const ShaderPropertySheet* block = renderer->GetPropertySheet())
                device.ApplyShaderProperties(*block);
            // Slots beyond the last submesh draw that submesh again: three materials on two
            // submeshes draw submeshes 0, 1 and 1. Submeshes without a slot are not drawn.
            const uint32_t subMeshes = mesh->GetSubMeshCount();
            DrawMeshRaw(channels, *mesh, int32_t(uint32_t(slot) < subMeshes ? uint32_t(slot) : subMeshes - 1));
            ++s_Stats.draws;
            if (fallback)
                ++s_Stats.fallbackDraws;
        }
    }
    // The controls live in the global context, so they are zeroed to keep the selection from
    // lasting into later draws.
    SetGlobals(context, Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0));
}

// Draws the kind into a temporary texture and reads it back: 4 bytes a texel
// (R, G, B, A) for albedo, 4 floats for emission.
bool RenderKind(GIMetaKind kind, int32_t width, int32_t height, const GIMetaRendererEntry* entries, int32_t count,
                uint32_t flags, dynamic_array<uint8_t>& pixels)
{
    GfxDevice* device = GetGfxDevicePtr();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Checked before any state is touched, so these early returns have nothing to undo.
    if (device == nullptr || pool == nullptr || width <= 0 || height <= 0)
        return false;
    const bool albedo = kind == kGIMetaKindAlbedo;
    RenderTexture* target =
        pool->GetTempBuffer(width, height, 0, albedo ? kRTFormatARGB32 : kRTFormatARGBHalf, 0, 1, albedo ? 0 : 1, 1, 0);
    if (target == nullptr)
        return false;
    // Opens a frame only when none is running, and the matching EndFrame below runs only in that
    // case, so a caller's own frame stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    const bool savedSRGB = device->GetSRGBWrite();
    // Albedo is written with sRGB conversion on; emission goes into its half-float target without
    // it.
    device->SetSRGBWrite(albedo);
    RenderTexture* previous = RenderTexture::GetActiveTexture(0);
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    const float clear[4] = {0, 0, 0, 0};
    // The zero alpha matters: dilation later takes alpha 0 as the mark of a texel that no chart
    // covers.
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    const Matrix4x4f savedView = device->GetViewMatrix(), savedWorld = device->GetWorldMatrix(),
                     savedProjection = device->GetProjectionMatrix();
    Matrix4x4f ortho, identity;
    // With identity view and world matrices this maps the unit square onto the whole target: x =
    // 0.25 lands a quarter of the way across.
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    identity.MakeIdentity();
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    s_Stats = GIMetaDrawStats();
    DrawEntries(kind, flags, entries, count);
    // A second time in wireframe, so that charts thinner than a texel still cover theirs.
    const bool savedWireframe = device->GetWireframe();
    device->SetWireframe(true);
    // The wireframe round visits the same slots, so its counts are thrown away; otherwise ten
    // draws would be reported as twenty.
    const GIMetaDrawStats solid = s_Stats;
    DrawEntries(kind, flags, entries, count);
    s_Stats = solid;
    device->SetWireframe(savedWireframe);

    GfxImageReference image;
    image.format = albedo ? kTexFormatARGB32 : kTexFormatRGBAFloat;
    image.width = width;
    image.height = height;
    // Rows are packed without padding, 1024 bytes for 256 albedo texels and 4096 for emission, and
    // the later conversions and copies rely on that.
    image.rowBytes = width * (albedo ? 4 : 16);
    pixels.resize_initialized(size_t(image.rowBytes) * size_t(height), uint8_t(0));
    // Taken after the resize, which may move the buffer.
    image.data = pixels.data();
    // The result is kept and not returned at once, because the state below has to be restored
    // after a failed read too.
    const bool read = device->ReadbackImage(image, 0, 0, width, height, 0, 0);
    device->SetSRGBWrite(savedSRGB);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    // The former target becomes active again before the temporary one goes back to the pool, so
    // the pool does not receive a texture still being rendered to.
    RenderTexture::SetActiveTarget(previous, 0, -1, 0, 0);
    pool->ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    // The readback puts alpha in the first byte, while the dilation and the callers expect it in
    // the fourth.
    if (read && albedo)
        SwizzleARGBToRGBA(pixels.data(), width, height);
    return read;
}
} // namespace

// Bit 0 must be set and bit 2 clear: flags 1 and 3 pass, 5 and 7 do not.
bool IsRealtimeEmissive(const Material& material)
{
    return (material.GetLightmapFlags() & 5u) == 1u;
}

// Bit 1 must be set and bit 2 clear: flags 2 and 3 pass, 6 and 7 do not. Flags of 3 therefore
// count as both realtime and baked.
bool IsBakedEmissive(const Material& material)
{
    return (material.GetLightmapFlags() & 6u) == 2u;
}

// Exactly one of the first two vertex components is 1, which selects the UV set. In the fragment
// vector x asks for albedo and y for emission; the two are independent, so an albedo request with
// an emissive flag sets both.
void GetGIMetaControls(GIMetaKind kind, uint32_t flags, Vector4f& vertexControl, Vector4f& fragmentControl)
{
    vertexControl = (flags & kGIMetaPrimaryLightmapUVs) ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0);
    fragmentControl = Vector4f((flags & kGIMetaAlbedo) || kind == kGIMetaKindAlbedo ? 1.0f : 0.0f,
                               (flags & (kGIMetaRealtimeEmissive | kGIMetaBakedEmissive)) ? 1.0f : 0.0f, 0.0f, 0.0f);
}

// Searches the active subshader from the back, so the last Meta pass wins when there are several.
// Gives -1 for a null material, a missing shader or no such pass, which callers take as the sign
// to fall back.
int32_t GetMetaPassIndex(const Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (lab == nullptr || lab->GetSubShaderCount() == 0)
        return -1;
    const ShaderLabSubShader& sub = lab->GetActiveSubShader();
    for (size_t i = sub.passes.size(); i-- > 0;)
        if (sub.passes[i]->passType == kPassMeta)
            return int32_t(i);
    return -1;
}

// Returns a reference to the shared counts, so the values change with the next render. A call that
// fails before drawing leaves the earlier numbers in place.
const GIMetaDrawStats& GetLastGIMetaDrawStats()
{
    return s_Stats;
}

// Output is written only on success. Without resampling it must hold width x height x 4 bytes;
// with resampling it receives the reduced image, and the downsample, dilation and chart arguments
// take effect only then.
bool RenderGIAlbedo(int32_t width, int32_t height, const GIMetaRendererEntry* entries, int32_t entryCount,
                    uint8_t* output, int32_t downsamples, int32_t dilations, uint32_t flags, bool resample,
                    const int32_t* charts)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || device->GetRenderer() == kNullDeviceRenderer)
    {
        LogReport("Error: Global Illumination requires a graphics device to render albedo.", 0, "", 0, kLogModeError);
        return false;
    }
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    if (!RenderKind(kGIMetaKindAlbedo, width, height, entries, entryCount, flags, pixels))
        return false;
    if (resample)
        DilateAndDownsampleRGBA8(pixels.data(), width, height, downsamples, dilations, output, charts);
    else
        std::memcpy(output, pixels.data(), size_t(width) * size_t(height) * 4);
    return true;
}

// Output holds four halves, 8 bytes a texel, so 64 x 64 without resampling needs 32768 bytes. It
// is written only on success, and the resampling path writes it as uint16_t, so it must be aligned
// for that type.
bool RenderGIEmission(int32_t width, int32_t height, const GIMetaRendererEntry* entries, int32_t entryCount,
                      uint8_t* output, int32_t downsamples, int32_t dilations, uint32_t flags, bool resample,
                      const int32_t* charts)
{
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    if (!RenderKind(kGIMetaKindEmission, width, height, entries, entryCount, flags, pixels))
        return false;
    const size_t texels = size_t(width) * size_t(height);
    dynamic_array<uint16_t> halves(texels * 4, uint16_t(0), kMemTempAlloc);
    // The readback delivered four full floats a texel; they are narrowed to halves because the
    // dilation and the output use that format.
    const float* values = reinterpret_cast<const float*>(pixels.data());
    for (size_t i = 0; i < texels * 4; ++i)
        halves[i] = FloatToHalf(values[i]);
    if (resample)
        DilateAndDownsampleRGBAHalf(halves.data(), width, height, downsamples, dilations,
                                    reinterpret_cast<uint16_t*>(output), charts);
    else
        std::memcpy(output, halves.data(), texels * 8);
    return true;
}

void SetGIMetaPipelineMaterialQuery(Material* (*query)(int32_t kind))
{
    // Null brings the default query back, so the pointer does not become null through this setter.
    s_PipelineDefaultMaterial = query ? query : &GetDefaultMaterialFromPipeline;
}
