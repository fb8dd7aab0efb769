#pragma once
// Drawing one screen rectangle of a texture without a scene renderer, as the
// scripts' texture draws and the immediate GUI do: a quad, or nine cells when
// borders are given, in GUI coordinates (y growing downwards, the current
// matrices mapping them to the target), through the GUI texture material or
// the caller's.
#include <cstdint>

#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"

class Texture;
class Material;
class ShaderPropertySheet;

// GUI coordinates snapped to pixel lines: each value to floor(v + 0.5). A
// rectangle snaps its two corners, its size following from them.
Rectf PixelSnapRect(const Rectf& rect);
Vector2f PixelSnapPoint(const Vector2f& point);

// The quad's or the cells' corners as drawn: pixel-snapped x and y lines
// and their texture coordinates (rows bottom to top in texture space).
struct GUITextureGeometry
{
    float xs[4];  // x', xl, xr, x''
    float ys[4];  // y'', yb, yt, y'
    float us[4];  // uMin, ul, ur, uMax
    float vs[4];  // vMin, vb, vt, vMax
    bool borders; // nine cells (else one quad from the outer lines)
};
GUITextureGeometry ComputeGUITextureGeometry(const Rectf& screen, const Texture& texture, const Rectf& source,
                                             int32_t left, int32_t right, int32_t top, int32_t bottom,
                                             float borderTexelScale);

// What the rounded-rectangle shader reads: "_Rect", "_BorderWidths" and "_CornerRadius".
struct GUIRoundedRectValues
{
    float rect[4];
    float borderWidths[4];
    float cornerRadius;
};
GUIRoundedRectValues ComputeGUIRoundedRectValues(const Rectf& screen, const float borderWidths[4], float cornerRadius);

// "_MainTex" = the texture, with the scale that maps its image onto a padded
// device texture in "_MainTex_ST" ((1, 1, 0, 0) when not padded).
void SetGUITextureMainTexture(ShaderPropertySheet& sheet, Texture& texture);
// "_Rect", "_BorderWidths" (4-float arrays) and "_CornerRadius" for the
// rectangle as given (before snapping).
void SetGUIRoundedRectProperties(ShaderPropertySheet& sheet, const Rectf& screen, const float borderWidths[4],
                                 float cornerRadius);

// `color` is RGBA, 8 bits each, red in the lowest byte. Pass -1 draws every pass.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint32_t color, float borderTexelScale, float cornerRadius,
                    const float borderWidths[4], Material* material, int32_t pass);
void DrawGUITextureSimple(const Rectf& screen, Texture* texture, uint32_t color, Material* material, int32_t pass);
void DrawGUITextureWithBorders(const Rectf& screen, Texture* texture, int32_t left, int32_t right, int32_t top,
                               int32_t bottom, uint32_t color, Material* material, float borderTexelScale,
                               int32_t pass);
// Makes each builtin material ("Hidden/Internal-GUITexture", the default,
// and "Hidden/Internal-GUIRoundedRect") that is still missing; a draw does
// this first. They are kept for the rest of the run.
void LoadGUITextureMaterials();
// The builtin materials LoadGUITextureMaterials made (null before, or while
// their shader is missing).
Material* GetGUITextureMaterial();
Material* GetGUIRoundedRectMaterial();
// Tests that change shaders make the next draw look the materials up again.
void ForgetGUITextureMaterials();
