// The engine's builtin textures as scripts see them, and what the UI reads of
// any texture: the white texture for untextured elements, the size, wrap
// mode and texel size for images and raw images, and filtered texels for
// the alpha hit test.
#include <cstddef>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/GUITextureDrawing.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

using graphicsbindings::Self;

namespace
{
// The scripts' texture-drawing record, passed by reference as the managed
// side lays it out.
struct DrawTextureArguments
{
    // The order and size of the fields are the contract with the managed struct: two rectangles of
    // 16 bytes each, then four borders of 4 bytes, which puts the colour at byte 48.
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    uint32_t color; // Color32, red in the lowest byte
    float borderWidths[4];
    float cornerRadius;
    int32_t pass;
    // The integer before this ends at byte 76, and the compiler pads to 80 so that the 8-byte
    // reference is aligned. The managed layout must have the same gap.
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};
// Checks the layout at the two places where a slip would show: after the rectangles and borders,
// and after the padding before the references. The second offset holds only with 8-byte pointers;
// with 4-byte ones the texture would sit at 76 and the build would stop here.
static_assert(offsetof(DrawTextureArguments, color) == 48 && offsetof(DrawTextureArguments, texture) == 80);

void Graphics_Internal_DrawTexture(DrawTextureArguments* args)
{
    // The record comes by reference from scripts, so a null one is turned into a script exception
    // before any field is read.
    if (args == nullptr)
        RaiseNullReferenceException("%s", "");
    // The texture and material are resolved without raising, so either may reach the drawing code
    // as null. The argument order differs from the record's: the corner radius goes before the
    // border widths, and the material before the pass.
    DrawGUITexture(args->screenRect, graphicsbindings::Resolve<Texture>(args->texture), args->sourceRect,
                   args->leftBorder, args->rightBorder, args->topBorder, args->bottomBorder, args->color, 1.0f,
                   args->cornerRadius, args->borderWidths, graphicsbindings::Resolve<Material>(args->material),
                   args->pass);
}

// A static property, so there is no receiver to check; scripts get null if the builtin texture is
// not there.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    Texture2D* white = GetWhiteTexture();
    return white ? GetOrCreateScriptingWrapper(white) : nullptr;
}

// Every texture kind answers through its own size getters.
int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return Self<Texture>(texture).GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return Self<Texture>(texture).GetDataHeight();
}

int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    // Scripts get a single wrap mode, taken from the U axis; a different mode on another axis does
    // not show here.
    return Self<Texture>(self).GetSettings().m_WrapU;
}

void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self<Texture>(self).GetTexelSize();
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* out)
{
    Texture2D& texture = Self<Texture2D>(self);
    // The same check as in Readable, written out because that helper is declared further down. It
    // comes before the read, so on a raise the caller's colour is not written.
    if (!texture.IsReadable())
        RaiseOrvexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    *out = texture.GetPixelBilinear(0, u, v);
}

// The shared gate of the pixel calls below. Self raises first for a null or destroyed texture,
// then the readability check raises with the texture's name, so callers can use the returned
// reference at once.
Texture2D& Readable(ScriptingObjectPtr self)
{
    Texture2D& texture = Self<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseOrvexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color)
{
    Readable(self).SetPixel(0, x, y, *color);
}

void Texture2D_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, ColorRGBAf* out)
{
    *out = Readable(self).GetPixel(0, x, y);
}

// The block writer checks the array's length against the block itself.
void Texture2D_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                         ScriptingArrayPtr colors, int32_t mipLevel)
{
    // The texture is checked before the array: with an unreadable texture and a null array,
    // scripts see the readability exception.
    Texture2D& texture = Readable(self);
    RequireNonNull(colors);
    const int64_t count = ScriptingArrayGetLength(colors);
    // An empty array has no first element to take the address of, so null goes along with a count
    // of 0. Otherwise the elements are read as four-float colours, and the count lets the writer
    // compare the array with the block.
    const auto* pixels =
        count > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf)))
                  : nullptr;
    texture.SetPixels(x, y, width, height, count, pixels, mipLevel, 0);
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Readability is checked before the upload and before the flag takes effect, so calling this
    // on a texture that is already unreadable raises, whatever the flag says.
    Readable(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// The OpenGL ES device reads rows bottom-up, the order the texture keeps
// them in, so the read is never flipped.
void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX, int32_t destY,
                                        bool recalculateMipMaps)
{
    Texture2D& texture = Readable(self);
    // The casts drop the fraction and do not round: a source of (10.9, 0, 64.5, 32) reads from
    // column 10 with a width of 64. The managed bool becomes a flag bit, or 0 to leave the mips as
    // they are.
    texture.ReadPixels(0, int32_t(source->x), int32_t(source->y), int32_t(source->width), int32_t(source->height),
                       destX, destY, recalculateMipMaps ? Texture2D::kReadPixelsRebuildMips : 0u);
}
} // namespace

// Runs before the managed runtime starts, like the other registrars, and touches no texture
// itself.
void RegisterTextureDefaultsInternalCalls()
{
    using graphicsbindings::Fn;
    RegisterInternalCall("OrvexEngine.Texture2D::get_whiteTexture", Fn(&Texture2D_get_whiteTexture));
    RegisterInternalCall("OrvexEngine.Graphics::Internal_DrawTexture", Fn(&Graphics_Internal_DrawTexture));
    // Registered on the base texture class. The render-texture size calls are registered under
    // their own class name in the renderer bindings, so the two pairs do not collide.
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetWidth", Fn(&Texture_Internal_GetWidth));
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetHeight", Fn(&Texture_Internal_GetHeight));
    RegisterInternalCall("OrvexEngine.Texture::get_wrapMode", Fn(&Texture_get_wrapMode));
    RegisterInternalCall("OrvexEngine.Texture::INTERNAL_get_texelSize", Fn(&Texture_INTERNAL_get_texelSize));
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                         Fn(&Texture2D_INTERNAL_CALL_GetPixelBilinear));
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel", Fn(&Texture2D_INTERNAL_CALL_SetPixel));
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixel", Fn(&Texture2D_INTERNAL_CALL_GetPixel));
    RegisterInternalCall("OrvexEngine.Texture2D::SetPixels", Fn(&Texture2D_SetPixels));
    RegisterInternalCall("OrvexEngine.Texture2D::Apply", Fn(&Texture2D_Apply));
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels", Fn(&Texture2D_INTERNAL_CALL_ReadPixels));
}
