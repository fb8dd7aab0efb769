// Sections: materials and pixel snapping, geometry, the properties, the draw.
#include "engine/camera/GUITextureDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/GUITextureSupport.h"
#include "engine/core/log/LogReport.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/Texture.h"

// ---------------------------------------------------------------- materials

namespace
{
Material* s_TextureMaterial = nullptr;
Material* s_RoundedRectMaterial = nullptr;

// A slot already filled is left alone. A shader that is not found leaves the slot null, and the
// next call tries again.
void LoadMaterial(Material*& slot, const char* shaderName)
{
    if (!slot)
        if (Shader* shader = FindShaderThroughNameFinder(CoreString(shaderName)))
            slot = Material::CreateMaterial(shader, 61); // kept for the rest of the run
}
} // namespace

void LoadGUITextureMaterials()
{
    LoadMaterial(s_TextureMaterial, "Hidden/Internal-GUITexture");
    LoadMaterial(s_RoundedRectMaterial, "Hidden/Internal-GUIRoundedRect");
}

Material* GetGUITextureMaterial()
{
    return s_TextureMaterial;
}

Material* GetGUIRoundedRectMaterial()
{
    return s_RoundedRectMaterial;
}

// Drops the pointers without destroying the materials; the next load creates new ones.
void ForgetGUITextureMaterials()
{
    s_TextureMaterial = s_RoundedRectMaterial = nullptr;
}

// Rounds the edges, not the size, so rectangles that share an edge still meet. With x 0.4 and
// width 1.2 the edges go to 0 and 2, giving width 2, and a neighbour starting at 1.6 starts at 2
// as well.
Rectf PixelSnapRect(const Rectf& rect)
{
    const float x0 = std::floor(rect.x + 0.5f), y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + rect.width + 0.5f), y1 = std::floor(rect.y + rect.height + 0.5f);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

Vector2f PixelSnapPoint(const Vector2f& point)
{
    return Vector2f(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
}

// ---------------------------------------------------------------- geometry

GUITextureGeometry ComputeGUITextureGeometry(const Rectf& screen, const Texture& texture, const Rectf& source,
                                             int32_t left, int32_t right, int32_t top, int32_t bottom,
                                             float borderTexelScale)
{
    // A source rectangle in image units maps onto a texture whose device size may be padded.
    const Vector2f texel = texture.GetTexelSize();
    const float su = texel.x * float(texture.GetDataWidth()), sv = texel.y * float(texture.GetDataHeight());
    GUITextureGeometry g{};
    const float uMin = su * source.x, uMax = su * (source.x + source.width);
    const float vMin = sv * source.y, vMax = sv * (source.y + source.height);
    const Rectf snapped = PixelSnapRect(screen);
    const float x0 = snapped.x, y0 = snapped.y;
    const float x1 = snapped.x + snapped.width, y1 = snapped.y + snapped.height;
    // GUI y grows downwards: the bottom line (y'') takes vMin.
    g.xs[0] = x0;
    // Index 0 is the left or bottom line and index 3 the right or top one, so ys runs from large
    // to small while vs runs from vMin to vMax.
    g.xs[3] = x1;
    g.ys[0] = y1;
    g.ys[3] = y0;
    g.us[0] = uMin;
    g.us[3] = uMax;
    g.vs[0] = vMin;
    g.vs[3] = vMax;
    g.borders = left != 0 || right != 0 || top != 0 || bottom != 0;
    if (!g.borders)
    {
        g.xs[1] = x0, g.xs[2] = x1, g.ys[1] = y1, g.ys[2] = y0;
        g.us[1] = uMin, g.us[2] = uMax, g.vs[1] = vMin, g.vs[2] = vMax;
        return g;
    }
    // Borders are whole pixels on screen: a rectangle from x 0 to 100 with left 10 and right 20
    // gets lines at 0, 10, 80 and 100.
    const Vector2f lowerInner = PixelSnapPoint(Vector2f(x0 + float(left), y1 - float(bottom)));
    const Vector2f upperInner = PixelSnapPoint(Vector2f(x1 - float(right), y0 + float(top)));
    g.xs[1] = lowerInner.x;
    g.ys[1] = lowerInner.y;
    g.xs[2] = upperInner.x;
    g.ys[2] = upperInner.y;
    // In the texture the same border is counted in texels times the scale: 10 at a texel size of
    // 1/64 and scale 1 takes 0.15625 of u, at scale 2 twice that, with no change on screen.
    g.us[1] = uMin + float(left) * texel.x * borderTexelScale;
    g.us[2] = uMax - float(right) * texel.x * borderTexelScale;
    g.vs[1] = vMin + float(bottom) * texel.y * borderTexelScale;
    g.vs[2] = vMax - float(top) * texel.y * borderTexelScale;
    return g;
}

GUIRoundedRectValues ComputeGUIRoundedRectValues(const Rectf& screen, const float borderWidths[4], float cornerRadius)
{
    GUIRoundedRectValues v{};
    const float w = screen.width, h = screen.height;
    v.rect[0] = screen.x;
    v.rect[1] = screen.y;
    v.rect[2] = std::max(w, 0.0f);
    v.rect[3] = std::max(h, 0.0f);
    // At most half the shorter side and never negative: 100 by 40 with radius 30 gives 20.
    const float r = std::max(std::min({w / 2, h / 2, cornerRadius}), 0.0f);
    v.cornerRadius = r;
    // Four zero widths mean filled, not borderless: each width becomes the full side.
    if (borderWidths[0] == 0 && borderWidths[1] == 0 && borderWidths[2] == 0 && borderWidths[3] == 0)
    {
        v.borderWidths[0] = w, v.borderWidths[1] = h, v.borderWidths[2] = w, v.borderWidths[3] = h;
        return v;
    }
    // Entries 0 and 2 are limited by the width, 1 and 3 by the height. For 100 by 40 with radius
    // 20, a border of 50 stays 50 in entry 0 and drops to 20 in entry 1.
    const float limits[4] = {w - r, h - r, w - r, h - r};
    for (int i = 0; i < 4; ++i)
    {
        const float b = std::min(borderWidths[i], limits[i]);
        // The comparison turns a NaN width into 0, as it does a negative one.
        v.borderWidths[i] = b > 0.0f ? b : 0.0f;
    }
    return v;
}

// ---------------------------------------------------------------- the properties

namespace
{
bool IsPow2(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

void SetGUITextureMainTexture(ShaderPropertySheet& sheet, Texture& texture)
{
    const GUITexturePropertyNames& names = GetGUITexturePropertyNames();
    ShaderTexturePropertyName mainTex(names.mainTex);
    SetTextureFromObject(sheet, mainTex, texture.GetInstanceID());
    if (sheet.FindTextureProperty(names.mainTex) < 0)
        return;
    const int32_t w = texture.GetDataWidth(), h = texture.GetDataHeight();
    if ((!IsPow2(w) || !IsPow2(h)) && texture.GetDimension() == kTexDim2D && !texture.CanUseNonPowerOfTwo() &&
        texture.GetUsageMode() != 6)
    {
        // A padded device texture: the image covers part of it.
        const int32_t d = texture.GetMipmapCount() > 1 ? Texture::GetTextureQuality() : 0;
        const int32_t gw = texture.GetGLWidth() >> d, gh = texture.GetGLHeight() >> d;
        // The part of the device texture the image covers, after the shift by d: 100 of 128 with d
        // at 1 is 50 / 64, or 0.78125. A device size shifted down to 0 gives 1 instead of a
        // division by zero.
        const float scale[2] = {gw < 1 ? 1.0f : float(w >> d) / float(gw), gh < 1 ? 1.0f : float(h >> d) / float(gh)};
        const float offset[2] = {0.0f, 0.0f};
        SetTextureWithScaleOffset(sheet, mainTex, texture.GetInstanceID(), scale, offset);
        return;
    }
    // Written for the other textures too, or the scale of a padded one drawn earlier with this
    // material would remain.
    const float one[2] = {1.0f, 1.0f}, zero[2] = {0.0f, 0.0f};
    sheet.SetTextureScaleOffset(mainTex, one, zero);
}

void SetGUIRoundedRectProperties(ShaderPropertySheet& sheet, const Rectf& screen, const float borderWidths[4],
                                 float cornerRadius)
{
    const GUITexturePropertyNames& names = GetGUITexturePropertyNames();
    const GUIRoundedRectValues v = ComputeGUIRoundedRectValues(screen, borderWidths, cornerRadius);
    sheet.SetArray(names.rect, ShaderPropertySheet::kFloat, v.rect, 4);
    sheet.SetArray(names.borderWidths, ShaderPropertySheet::kFloat, v.borderWidths, 4);
    sheet.SetFloat(names.cornerRadius, v.cornerRadius);
}

// ---------------------------------------------------------------- the draw

namespace
{
// Written straight into the vertex chunk, so the field order has to agree with
// GetGUITextureVertexFormat.
struct GUIVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24);
} // namespace

// Fills a vertex chunk, writes the draw's values into the material, then draws the chunk once per
// wanted pass. A null material means the built-in one, a negative pass means every pass, and
// borderWidths must point to four floats.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint32_t color, float borderTexelScale, float cornerRadius,
                    const float borderWidths[4], Material* material, int32_t pass)
{
    LoadGUITextureMaterials();
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (!material)
        material = GetGUITextureMaterial();
    if (!material || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const GUITextureGeometry g =
        ComputeGUITextureGeometry(screen, *texture, source, left, right, top, bottom, borderTexelScale);
    // Sixteen grid points and nine cells of six indices, or one quad.
    const uint32_t vertexCount = g.borders ? 16 : 4, indexCount = g.borders ? 54 : 6;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, chunk) || !chunk.vertices)
        return;
    auto* vertices = static_cast<GUIVertex*>(chunk.vertices);
    uint16_t* indices = chunk.indices;
    if (!g.borders)
    {
        // The outer lines serve for rows and columns alike, so vertices 0 to 3 are bottom left,
        // bottom right, top left and top right.
        const int rows[2] = {0, 3};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                vertices[2 * r + c] = GUIVertex{g.xs[rows[c]], g.ys[rows[r]], 0, color, g.us[rows[c]], g.vs[rows[r]]};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quad, sizeof quad);
    }
    else
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                vertices[4 * r + c] = GUIVertex{g.xs[c], g.ys[r], 0, color, g.us[c], g.vs[r]};
        int n = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // The cell's bottom left vertex; the row above starts 4 further on. The middle
                // cell, r 1 and c 1, gives 5, 9, 6 and 6, 9, 10.
                const uint16_t a = uint16_t(4 * r + c);
                const uint16_t cell[6] = {
                    a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 5)};
                std::memcpy(indices + n, cell, sizeof cell);
                n += 6;
            }
    }
    // Writing ends here, before the later returns for a bad pass or a missing format; the draws
    // below use the handle alone.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    // The values below belong to this material alone.
    const SharedMaterialData* built = material->GetSharedMaterialData();
    // The properties are built first if they are not yet, so that the lookup of the main texture
    // property below has something to find.
    if (!built || !built->IsBuilt() || !built->shader)
        material->BuildProperties();
    material->UnshareMaterialData();
    ShaderPropertySheet& sheet = material->GetWritableProperties();
    SetGUITextureMainTexture(sheet, *texture);
    SetGUIRoundedRectProperties(sheet, screen, borderWidths, cornerRadius);

    const int32_t passes = material->GetPassCount();
    // The check comes after the values are set, so a pass number that is too large still changes
    // the material.
    if (pass >= passes)
    {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                      material->GetName(), passes);
        ErrorString(message);
        return;
    }
    const StaticVertexFormat& format = GetGUITextureVertexFormat();
    if (!format.format)
        return;
    ShaderPassContext& context = GetGlobalShaderPassContext();
    for (int32_t i = 0; i < passes; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        const uint32_t mask = material->SetPassOfSubShader(i, context, 0);
        // A pass that returns all ones is skipped; any other mask also picks the vertex
        // declaration.
        if (mask != 0xFFFFFFFFu)
            vbo.DrawChunk(chunk, mask, format.channelMask, format.format->GetVertexDeclaration(mask), nullptr, 0);
    }
}

void DrawGUITextureSimple(const Rectf& screen, Texture* texture, uint32_t color, Material* material, int32_t pass)
{
    const float widths[4] = {0, 0, 0, 0};
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, 1.0f, 0.0f, widths, material, pass);
}

void DrawGUITextureWithBorders(const Rectf& screen, Texture* texture, int32_t left, int32_t right, int32_t top,
                               int32_t bottom, uint32_t color, Material* material, float borderTexelScale, int32_t pass)
{
    // The texture borders shape the nine-cell geometry; the rounded rectangle's widths are
    // separate and stay zero, which means filled.
    const float widths[4] = {0, 0, 0, 0};
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, borderTexelScale, 0.0f, widths,
                   material, pass);
}
