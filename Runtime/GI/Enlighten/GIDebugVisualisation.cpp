/*
 * Draws GI textures, mesh lightmap coordinates and bounds over the current viewport with immediate
 * quads, lines and raw mesh draws. DrawGIDebugTexture paints back to front: a filled frame quad,
 * the image over it, then the wireframe in the same rectangle. The materials come from one shared
 * cache that is filled on first use and has no lock, so calls must not run at the same time on
 * several threads. Both draw functions put back the device matrices they change, so the caller can
 * go on with its own drawing.
 */
#include "Runtime/GI/Enlighten/GIDebugVisualisation.h"

#include <cmath>

#include "Runtime/GI/scene/EnlightenSceneMapping.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture.h"

namespace
{
// Holds instance IDs instead of pointers, so each use resolves the object anew through Find. An ID
// of 0 means that no material could be made.
struct DebugMaterials
{
    InstanceID texture = 0, uv = 0, color = 0;
    bool looked = false;
};
DebugMaterials s_Materials;

Material* Find(InstanceID id)
{
    return dynamic_object_cast<Material>(InstanceIDToObject(id));
}

void LookUpMaterials()
{
    if (s_Materials.looked)
        return;
    // Set before the lookups, so a shader that is missing now is not searched for again on later
    // draws.
    s_Materials.looked = true;
    auto make = [](const char* name)
    {
        Shader* shader = FindShaderThroughNameFinder(name);
        Material* material = shader ? Material::CreateMaterial(shader, 61) : nullptr;
        return material ? material->GetInstanceID() : 0;
    };
    s_Materials.texture = make("Hidden/GIDebug/TextureUV");
    s_Materials.uv = make("Hidden/GIDebug/UV1sAsPositions");
    s_Materials.color = make("Unlit/Color");
}

Material* TextureMaterial()
{
    LookUpMaterials();
    return Find(s_Materials.texture);
}
Material* UVMaterial()
{
    LookUpMaterials();
    return Find(s_Materials.uv);
}
Material* ColorMaterial()
{
    LookUpMaterials();
    return Find(s_Materials.color);
}

// Applies pass 0 of the material; false when it cannot be drawn.
bool ApplyPass(Material& material)
{
    // The call answers the vertex channels the pass needs, with all bits set standing for a pass
    // that cannot be drawn.
    return material.SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0) != 0xFFFFFFFFu;
}

// A unit quad (texture coordinates 0..1) over the pixel rectangle, given from
// the top left of the viewport `within`.
void DrawQuadIn(GfxDevice& device, const RectInt& within, const RectInt& rect)
{
    RectInt viewport;
    viewport.x = within.x + rect.x;
    // Rectangles count from the top but viewports from the bottom, hence the flip: in a viewport
    // 1080 high, y 5 and height 477 give 1080 - 482 = 598.
    viewport.y = within.y + within.height - (rect.y + rect.height);
    viewport.width = rect.width;
    viewport.height = rect.height;
    device.SetViewport(viewport);
    // Clockwise on the screen (front faces), so that culling keeps it.
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& c : corners)
    {
        device.ImmediateTexCoord(0, c[0], c[1], 0.0f);
        // y grows downwards: the texture's top row at the top.
        device.ImmediateVertex(c[0], 1.0f - c[1], 0.0f);
    }
    device.ImmediateEnd();
}
} // namespace

GIDebugRects ComputeGIDebugRects(int32_t w, int32_t h, int32_t W, int32_t H, float scale)
{
    GIDebugRects out;
    int32_t width = w, height = h;
    // A texture with a zero side skips the fit, which also avoids dividing by it.
    if (scale > 0.0f && w > 0 && h > 0)
    {
        const float aspect = float(h) / float(w);
        float fitted = std::trunc((float(H) - 10.0f + 0.5f) * scale);
        // The smaller of the two limits wins, so the image fits both ways and keeps its shape. For
        // 512 x 256 on 1920 x 1080 at scale 0.5, the height allows 535 and the width allows 0.5 *
        // 955 = 477.5, which gives 955 x 477.
        fitted = std::min(fitted, aspect * std::trunc((float(W) - 10.0f + 0.5f) * scale));
        height = int32_t(fitted);
        // Uses the fitted height before its truncation; starting from 477 would give 954 instead
        // of 955.
        width = int32_t(fitted / aspect);
    }
    out.image = RectInt{5, 5, width, height};
    out.frame = RectInt{4, 4, width + 2, height + 2};
    return out;
}

ColorRGBAf GetGIDebugFrameColor(float scale)
{
    return scale > 0.0f ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);
}

ColorRGBAf GetGIDebugWireColor()
{
    return ColorRGBAf(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
}

Vector4f GetGIDebugDecodeValues(int32_t kind, bool rgb9e5Output, bool& convertToLinear)
{
    const bool gamma = QueryShaderColorSpace() == 0;
    // Set on every path, whatever the caller passed in; only kinds 2 and 3 can turn it on, and
    // only in gamma space.
    convertToLinear = false;
    switch (kind)
    {
    case 2:
        convertToLinear = gamma;
        return Vector4f(-1, 1, 0, 0);
    case 3:
        convertToLinear = gamma;
        // The format support matters for this kind alone and changes only the first component, -1
        // or 5.
        return rgb9e5Output ? Vector4f(-1, 1, 0, 0) : Vector4f(5, 1, 0, 0);
    case 5:
        if (const LightmapSettings* settings = GetLightmapSettings())
            return settings->GetLightmapDecodeValues();
        return Vector4f(-1, 1, 0, 0);
    default:
        return Vector4f(-1, 1, 0, 0);
    }
}

void SetLightmapSTBuiltins(const Vector4f& scaleOffset)
{
    // Both scale-offsets get the same value, so it does not matter which of the two coordinate
    // sets the shader picks.
    BuiltinOverrideScope scope(GetGfxDevice());
    scope.SetBuiltinVector(FastPropertyName("orvex_LightmapST"), scaleOffset);
    scope.SetBuiltinVector(FastPropertyName("orvex_DynamicLightmapST"), scaleOffset);
    scope.Apply();
}

void DrawGIDebugTexture(Texture* texture, int32_t channel, Renderer* renderer, int32_t kind, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Everything saved here is put back at the end, and no return lies in between; keep it so when
    // adding an early exit.
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();
    const RectInt screen = device.GetViewport();
    const GIDebugRects rects =
        ComputeGIDebugRects(texture->GetDataWidth(), texture->GetDataHeight(), screen.width, screen.height, scale);
    Matrix4x4f ortho, identity;
    // Maps the unit square to the viewport with y = 0 at the top, which is what the vertices of
    // DrawQuadIn expect.
    ortho.MakeOrthographic(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    identity.MakeIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    if (Material* frame = ColorMaterial())
    {
        frame->SetColor(FastPropertyName("_Color"), GetGIDebugFrameColor(scale));
        if (ApplyPass(*frame))
            DrawQuadIn(device, screen, rects.frame);
    }
    // Stays false when the image could not be drawn, so that no wireframe appears over a bare
    // frame.
    bool drawn = false;
    if (Material* image = TextureMaterial())
    {
        image->SetTexture(FastPropertyName("_MainTex"), texture->GetInstanceID());
        const bool staticUV = kind == 5 || kind == 6 || (kind >= 8 && kind <= 12);
        image->SetFloat(FastPropertyName("_StaticUV1"), staticUV ? 1.0f : 0.0f);
        bool convert = false;
        const Vector4f decode =
            GetGIDebugDecodeValues(kind, GetGfxCaps().SupportsTextureFormat(kTexFormatRGB9e5Float), convert);
        image->SetVector(FastPropertyName("_Decode_HDR"), &decode.x);
        image->SetFloat(FastPropertyName("_ConvertToLinearSpace"), convert ? 1.0f : 0.0f);
        if (ApplyPass(*image))
        {
            // Scale 1 and offset 0 leave the quad's 0..1 coordinates alone, so the whole texture
            // is shown.
            SetLightmapSTBuiltins(Vector4f(1, 1, 0, 0));
            DrawQuadIn(device, screen, rects.image);
            drawn = true;
        }
    }
    auto* meshRenderer = dynamic_object_cast<MeshRenderer>(renderer);
    Material* wire = UVMaterial();
    // A scale of 0 or less shows the texture at its own size and gets no wireframe, nor does a
    // renderer that is not a MeshRenderer.
    if (drawn && scale > 0.0f && meshRenderer && channel >= 0 && wire)
    {
        // Remains the identity when there are no lightmap settings or the mapping does not know
        // the renderer.
        Vector4f st(1, 1, 0, 0);
        if (channel == 0)
            st = meshRenderer->GetLightmapST();
        else if (const LightmapSettings* lightmaps = GetLightmapSettings())
        {
            const EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
            if (const EnlightenRendererInformation* info =
                    mapping.FindRendererInformation(meshRenderer->GetInstanceID()))
                st = EnlightenSceneMapping::GetRendererLightmapScaleOffset(meshRenderer, *info);
        }
        wire->SetColor(FastPropertyName("_Color"), GetGIDebugWireColor());
        wire->SetFloat(FastPropertyName("_StaticUV1"), channel == 0 ? 1.0f : 0.0f);
        GameObject* go = meshRenderer->GetGameObjectPtr();
        auto* filter = go ? go->QueryComponent<MeshFilter>() : nullptr;
        Mesh* mesh = filter ? filter->GetSharedMesh() : nullptr;
        // Applied directly and not through ApplyPass, because DrawMeshRaw needs the channel mask
        // that comes back.
        const uint32_t channels = wire->SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0);
        if (mesh && channels != 0xFFFFFFFFu)
        {
            SetLightmapSTBuiltins(st);
            // The same flipped rectangle that DrawQuadIn used for the image, so the wires line up
            // with its texels.
            RectInt viewport{screen.x + rects.image.x, screen.y + screen.height - (rects.image.y + rects.image.height),
                             rects.image.width, rects.image.height};
            device.SetViewport(viewport);
            // Wireframe may already be on for the caller's drawing, so the old state is restored
            // and not simply switched off.
            const bool wireframe = device.GetWireframe();
            device.SetWireframe(true);
            for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
                DrawMeshRaw(channels, *mesh, int32_t(s));
            device.SetWireframe(wireframe);
        }
    }
    device.SetViewport(screen);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    Material* material = ColorMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    material->SetColor(FastPropertyName("_Color"), GetGIDebugWireColor());
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The corners are already in world space; view and projection stay as the caller set them.
    device.SetWorldMatrix(identity);
    if (ApplyPass(*material))
    {
        // Grown about the centre, which keeps the lines off surfaces that touch the bounds: an
        // extent of 10 becomes 10.1.
        const Vector3f c = bounds.m_Center, e = bounds.m_Extent * 1.01f;
        Vector3f corner[8];
        // Bits 0, 1 and 2 of the index choose the positive side in x, y and z, so corner 5 is (+x,
        // -y, +z).
        for (int i = 0; i < 8; ++i)
            corner[i] =
                Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
        device.ImmediateBegin(kPrimitiveLines);
        // An edge joins two corners that differ in one bit and is drawn from the one where it is
        // clear. That gives each of the 12 edges once: corner 0 starts three, corner 7 none.
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if ((i & bit) == 0)
                {
                    device.ImmediateVertex(corner[i].x, corner[i].y, corner[i].z);
                    device.ImmediateVertex(corner[i | bit].x, corner[i | bit].y, corner[i | bit].z);
                }
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(savedWorld);
}
