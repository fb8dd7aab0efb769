/*
 * Supplies the default entries of the painter table and the materials, clip texture and fonts they
 * draw with. Resources are made or looked up on first need and kept as instance ids in one shared
 * record, so an object that has gone away is noticed when its id is resolved. A draw resolves its
 * texture, or lays out its text, sets the material's properties, applies the first pass and only
 * then emits quads. The GUI projection and the clip rectangle have to be in place before a draw
 * starts.
 */
#include "engine/text-and-canvas/gui/GUIStylePainter.h"

// The device-backed drawing of GUI styles: textures (nine-sliced by their
// borders) through the clip material and text through the clip-text
// material, both cut to the visible rectangle by the clip texture.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/Object.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextGenerator.h"
#include "engine/text-and-canvas/gui/GUIClip.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace
{
GUIStylePainter s_Painter;
// Tells a filled table from an untouched one, so entries replaced through the returned reference
// survive later calls to GetGUIStylePainter.
bool s_PainterSet = false;

// Holds ids rather than pointers, because the objects may be destroyed while this record lives on.
struct GUIResources
{
    InstanceID clipMaterial = 0;
    InstanceID clipTextMaterial = 0;
    InstanceID blitMaterial = 0;
    InstanceID roundedRectMaterial = 0;
    InstanceID clipTexture = 0;
    InstanceID defaultFont = 0;
    InstanceID userDefaultFont = 0;
    // Set once the finder has been asked, so a failed search is neither repeated nor logged for
    // every text drawn.
    bool defaultFontLooked = false;
};
GUIResources s_Resources;
// Kept outside the record, so ForgetResources does not lose it.
DefaultFontFinder s_DefaultFontFinder = nullptr;

// Every pixel opaque except the outermost ring, so sampling outside
// 1/16..15/16 gives nothing.
void FillClipTexel(Texture2D*, uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // One byte is written per pixel, matching the alpha-only format. In the 16x16 texture, columns
    // and rows 0 and 15 are the empty ring.
    pixel[0] = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
}

void EnsureClipTexture()
{
    // The id alone is not enough: the texture behind it may have been destroyed.
    if (s_Resources.clipTexture && PPtrToObject(s_Resources.clipTexture))
        return;
    // Looks by name before creating, so a texture that outlived ForgetResources is picked up again
    // instead of being made twice.
    Texture2D* texture = FindBuiltinTexture("OrvexGUIClip");
    if (texture == nullptr)
        texture = CreateBuiltinTexture2D("OrvexGUIClip", 16, 16, kTexFormatAlpha8, &FillClipTexel, false, false);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    s_Resources.clipTexture = texture->GetInstanceID();
    // Published as a global shader property, so the GUI materials need not each be given the
    // texture.
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        context->properties.SetTexture(FastPropertyName("_GUIClipTexture"), texture->GetTextureID(), kTexDim2D);
}

// Returns the cached material while it still resolves, otherwise builds a new one and stores its
// id in the caller's slot. Without a script mapper or the shader it returns null and leaves the
// slot alone, so the next call tries again.
Material* GetMaterial(InstanceID& cache, const char* shaderName)
{
    if (cache)
        if (Material* m = dynamic_object_cast<Material>(PPtrToObject(cache)))
            return m;
    EnsureClipTexture();
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(CoreString(shaderName)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* m = Material::CreateMaterial(shader, kHideAndDontSave);
    cache = m ? m->GetInstanceID() : 0;
    return m;
}

Texture* ResolveTexture(InstanceID id)
{
    return id ? dynamic_object_cast<Texture>(PPtrToObject(id)) : nullptr;
}

// Reports (0, 0) for a texture that does not resolve, which the style code reads as no background
// or no image.
Vector2f DeviceTextureSize(InstanceID id)
{
    Texture* t = ResolveTexture(id);
    return t ? Vector2f(float(t->GetDataWidth()), float(t->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

void Quad(GfxDevice& device, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    // Drops empty and inverted cells. A border of 0 gives an empty cell, and a rectangle narrower
    // than its two borders gives an inverted middle one.
    if (x1 <= x0 || y1 <= y0)
        return;
    // GUI y grows downwards; texture v grows upwards.
    device.ImmediateTexCoordAll(u0, v1, 0);
    // Each vertex takes the coordinate set just before it, so the calls must stay in pairs. The
    // corners run top left, bottom left, bottom right, top right.
    device.ImmediateVertex(x0, y0, 0);
    device.ImmediateTexCoordAll(u0, v0, 0);
    device.ImmediateVertex(x0, y1, 0);
    device.ImmediateTexCoordAll(u1, v0, 0);
    device.ImmediateVertex(x1, y1, 0);
    device.ImmediateTexCoordAll(u1, v1, 0);
    device.ImmediateVertex(x1, y0, 0);
}

// Must come after the caller has set _MainTex and before ImmediateBegin, since the pass is set up
// from the material's properties at this point. On false nothing was applied and the caller must
// not draw.
bool ApplyFirstPass(Material* material)
{
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    if (material == nullptr || context == nullptr)
        return false;
    // GUI vertices are in GUI coordinates already; the projection the clip
    // stack loaded maps them onto the target.
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The world matrix is left at identity afterwards; it is not put back.
    device.SetWorldMatrix(identity);
    // The clip-texture matrix lives in the device's built-in block; the GUI
    // shaders read it through the material.
    static const FastPropertyName kClipMatrix("_GUIClipTextureMatrix");
    // Copied again for every draw, because the clip rectangle may have changed since the last one.
    material->SetMatrix(kClipMatrix, device.GetBuiltinMatrixParam(GUIClip::kClipTextureMatrixIndex).m_Data);
    material->SetPassOfSubShader(0, *context, 0);
    return true;
}

// Draws nothing when the texture, the device or the material is missing. The texture's size is
// needed to turn borders, given in texels, into texture coordinates.
void DeviceDrawTexture(const Rectf& rect, InstanceID textureID, const ColorRGBA32& tint, const RectOffset& border)
{
    Texture* texture = ResolveTexture(textureID);
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    Material* material = GUIStylePainterAccess::GetClipMaterial();
    if (material == nullptr)
        return;
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, textureID);
    if (!ApplyFirstPass(material))
        return;
    // At least 1, as both sizes are divided by below.
    const float tw = std::max(float(texture->GetDataWidth()), 1.0f);
    const float th = std::max(float(texture->GetDataHeight()), 1.0f);
    // Nine cells: borders keep their texel size, the middle stretches.
    const float xs[4] = {rect.x, rect.x + float(border.left), rect.x + rect.width - float(border.right),
                         rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + float(border.top), rect.y + rect.height - float(border.bottom),
                         rect.y + rect.height};
    const float us[4] = {0.0f, float(border.left) / tw, 1.0f - float(border.right) / tw, 1.0f};
    // v counted from the bottom of the texture; the top border is at v = 1.
    const float vs[4] = {1.0f, 1.0f - float(border.top) / th, float(border.bottom) / th, 0.0f};
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f, tint.a / 255.0f);
    // vs falls from row to row, so vs[row + 1] is the lower v and belongs to the bottom edge.
    // Without borders only the middle cell has any area, and a single quad is drawn.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Quad(device, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row + 1], us[col + 1], vs[row]);
    device.ImmediateEnd();
}

// Tries the style's own font, then the user default, then the built-in default. An id that does
// not resolve to a font falls through to the next choice.
TextRendering::Font* StyleFont(const GUIStyle& style)
{
    if (auto* f = dynamic_object_cast<TextRendering::Font>(PPtrToObject(style.font)))
        return f;
    if (auto* f = dynamic_object_cast<TextRendering::Font>(PPtrToObject(s_Resources.userDefaultFont)))
        return f;
    return GUIStylePainterAccess::GetDefaultFont();
}

// Shared by measuring and drawing, so both use the same font and settings. Returns false when
// there is no font or the text yields no vertices, and callers then treat the text as empty.
bool LayOut(const GUIStyle& style, const GUIState& state, const char* text, float wrapWidth,
            TextRendering::NativeTextGenerator& out)
{
    TextRendering::Font* font = StyleFont(style);
    if (font == nullptr)
        return false;
    TextRendering::TextGenerationSettings settings;
    settings.font = &font->GetImpl();
    settings.fontSize = style.fontSize;
    settings.style = style.fontStyle;
    settings.richText = style.richText;
    settings.anchor = 0;
    // A wrap width above 0 becomes the width of the layout box; with 0 the box has no width and
    // the text may run past it. The box never has a height, so the vertical setting does not
    // depend on the input.
    settings.horizontalOverflow = wrapWidth > 0.0f ? 0 : 1;
    settings.verticalOverflow = 1;
    settings.extents = Vector2f(wrapWidth > 0.0f ? wrapWidth : 0.0f, 0.0f);
    settings.pivot = Vector2f(0.0f, 1.0f);
    // Combines the display density with the scale on top of the clip stack: 2 pixels per point
    // under a scale of 1.5 gives 3.
    settings.scaleFactor = state.clipState.pixelsPerPoint * GUIClip::GetTopScale(state.clipState);
    int32_t errors = 0;
    TextRendering::Populate(out, text, std::strlen(text), settings, errors);
    return out.vertexCount > 0;
}

// Bounds of the laid-out quads, y flipped to grow downwards.
Rectf VertexBounds(const TextRendering::NativeTextGenerator& g)
{
    if (g.vertexCount == 0)
        return Rectf();
    // Starts from the first vertex, not from 0, so bounds that do not touch the origin come out
    // right.
    float minX = g.vertices[0].position.x, maxX = minX, minY = g.vertices[0].position.y, maxY = minY;
    for (size_t i = 1; i < g.vertexCount && i < g.vertices.size(); ++i)
    {
        minX = std::min(minX, g.vertices[i].position.x);
        maxX = std::max(maxX, g.vertices[i].position.x);
        minY = std::min(minY, g.vertices[i].position.y);
        maxY = std::max(maxY, g.vertices[i].position.y);
    }
    // y is the lowest edge in the layout's own y-up space, so y + height is the top edge
    // DeviceDrawText flips around.
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}

Vector2f DeviceMeasureText(const GUIStyle& style, const GUIState& state, const char* text, float wrapWidth)
{
    TextRendering::NativeTextGenerator g;
    if (!LayOut(style, state, text, wrapWidth, g))
        return Vector2f(0.0f, 0.0f);
    const Rectf b = VertexBounds(g);
    // Rounded up, so the reported size is never smaller than the quads: a width of 12.3 becomes
    // 13.
    return Vector2f(std::ceil(b.width), std::ceil(b.height));
}

// Lays the text out anew, as nothing is kept from measuring. Returns without drawing if the layout
// is empty or the font texture or material is missing.
void DeviceDrawText(const GUIStyle& style, const GUIState& state, const Rectf& rect, const char* text,
                    const ColorRGBA32& color)
{
    if (!IsGfxDeviceCreated())
        return;
    TextRendering::NativeTextGenerator g;
    if (!LayOut(style, state, text, style.wordWrap ? rect.width : 0.0f, g))
        return;
    TextRendering::Font* font = StyleFont(style);
    Texture2D* fontTexture = font ? font->ResolveTexture2D() : nullptr;
    Material* material = GUIStylePainterAccess::GetClipTextMaterial();
    if (material == nullptr || fontTexture == nullptr)
        return;
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, fontTexture->GetInstanceID());
    if (!ApplyFirstPass(material))
        return;
    // Place the quads' bounds at the rectangle, flipping the layout's y-up space.
    const Rectf b = VertexBounds(g);
    // The shift is a whole number, so the glyphs keep the positions the layout gave them relative
    // to the pixel grid. With rect.x 20.4 and b.x 1.2, it is floor(19.7) = 19.
    const float ox = std::floor(rect.x - b.x + 0.5f);
    const float top = std::floor(rect.y + 0.5f);
    const float maxY = b.y + b.height;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    // Takes whole quads only: with 10 vertices it draws those from 0 and 4 and leaves the last
    // two. Adding 3 to q, rather than subtracting it from the count, avoids wrapping below 0 on
    // short input.
    for (size_t q = 0; q + 3 < g.vertexCount && q + 3 < g.vertices.size(); q += 4)
        for (size_t k = 0; k < 4; ++k)
        {
            const TextRendering::UIVertex& v = g.vertices[q + k];
            device.ImmediateTexCoordAll(v.uv0.x, v.uv0.y, 0);
            // The highest vertex lands on top and lower ones further down, since screen y is top
            // plus the distance from maxY.
            device.ImmediateVertex(ox + v.position.x, top + (maxY - v.position.y), 0);
        }
    device.ImmediateEnd();
}

// Draws nothing itself; the rectangle takes effect for later draws, when ApplyFirstPass copies the
// clip matrix.
void DeviceSetClipRect(const Rectf& rect)
{
    GUIClip::SetClipTextureRect(rect);
}
} // namespace

// Returns the live table, so a caller may overwrite single entries; they stay until
// ResetGUIStylePainter.
GUIStylePainter& GetGUIStylePainter()
{
    if (!s_PainterSet)
        ResetGUIStylePainter();
    return s_Painter;
}

void ResetGUIStylePainter()
{
    // Marked here rather than in the getter, so a direct reset also counts as filling the table.
    // Only pointers are stored, so no device is needed yet.
    s_PainterSet = true;
    s_Painter.drawTexture = &DeviceDrawTexture;
    s_Painter.drawText = &DeviceDrawText;
    s_Painter.measureText = &DeviceMeasureText;
    s_Painter.textureSize = &DeviceTextureSize;
    s_Painter.setClipRect = &DeviceSetClipRect;
}

namespace GUIStylePainterAccess
{
// Like the other accessors below, has its own cache slot, so a lost material is rebuilt without
// touching the rest. The result can be null.
Material* GetClipMaterial()
{
    return GetMaterial(s_Resources.clipMaterial, "Hidden/Internal-GUITextureClip");
}
Material* GetClipTextMaterial()
{
    return GetMaterial(s_Resources.clipTextMaterial, "Hidden/Internal-GUITextureClipText");
}
Material* GetBlitMaterial()
{
    return GetMaterial(s_Resources.blitMaterial, "Hidden/Internal-GUITextureBlit");
}
Material* GetRoundedRectMaterial()
{
    return GetMaterial(s_Resources.roundedRectMaterial, "Hidden/Internal-GUIRoundedRect");
}

// Clears the looked flag so the new finder gets its turn, but a default font already found stays
// in use as long as it resolves.
void SetDefaultFontFinder(DefaultFontFinder finder)
{
    s_DefaultFontFinder = finder;
    s_Resources.defaultFontLooked = false;
}

TextRendering::Font* GetDefaultFont()
{
    if (auto* f = dynamic_object_cast<TextRendering::Font>(PPtrToObject(s_Resources.defaultFont)))
        return f;
    if (s_Resources.defaultFontLooked)
        return nullptr;
    // Set before the finder runs, so a failure is remembered too. Another search needs a new
    // finder or ForgetResources.
    s_Resources.defaultFontLooked = true;
    TextRendering::Font* font = s_DefaultFontFinder ? s_DefaultFontFinder() : nullptr;
    if (font == nullptr)
    {
        LogString("Couldn't load default font or font material!");
        return nullptr;
    }
    s_Resources.defaultFont = font->GetInstanceID();
    return font;
}

// Takes effect from the next layout, because StyleFont resolves the id each time; 0 clears the
// choice.
void SetUserDefaultFont(InstanceID font)
{
    s_Resources.userDefaultFont = font;
}

// Drops the ids without destroying the objects behind them. This also clears the user default font
// and permits a new default font search.
void ForgetResources()
{
    s_Resources = GUIResources{};
}
} // namespace GUIStylePainterAccess
