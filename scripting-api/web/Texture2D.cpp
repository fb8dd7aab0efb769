/*
 * Forwards texture work from script to the engine through internal calls, each bound by a
 * signature string that its function pointer type has to match. Shorter overloads fill in defaults
 * and call the fullest one, so a change of behaviour belongs there. Structures cross by address:
 * results are written into a zeroed local, and inputs are passed as the address of the by-value
 * parameter. Pixels are written first and applied afterwards, while image conversion moves whole
 * encoded files in or out of a texture.
 */
#include "web/Texture2D.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
// Static because the native function takes the texture as an explicit argument; get_width wraps
// this into a virtual method.
int32_t Texture::Internal_GetWidth(Ref<Texture> texture)
{
    return ZALTRO_ICALL("OrvexEngine.Texture::Internal_GetWidth(OrvexEngine.Texture)",
                        int32_t(*)(Texture*))(texture.get());
}

int32_t Texture::Internal_GetHeight(Ref<Texture> texture)
{
    return ZALTRO_ICALL("OrvexEngine.Texture::Internal_GetHeight(OrvexEngine.Texture)",
                        int32_t(*)(Texture*))(texture.get());
}

// Virtual and registered as such below, so a derived texture can report its own size. The
// whole-level SetPixels uses whatever this returns.
int32_t Texture::get_width()
{
    return Internal_GetWidth(Ref<Texture>(this));
}

int32_t Texture::get_height()
{
    return Internal_GetHeight(Ref<Texture>(this));
}

int32_t Texture::get_wrapMode()
{
    return ZALTRO_ICALL("OrvexEngine.Texture::get_wrapMode()", int32_t(*)(Texture*))(this);
}

Vector2 Texture::get_texelSize()
{
    // The native signature returns the vector through a reference. Zeroing it first keeps the
    // result defined even if the call leaves it unwritten.
    Vector2 value{};
    ZALTRO_ICALL("OrvexEngine.Texture::INTERNAL_get_texelSize(OrvexEngine.Vector2&)", void (*)(Texture*, Vector2*))
    (this, &value);
    return value;
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    // Out parameter for the colour, zeroed so that no stack contents can be returned.
    Color value{};
    ZALTRO_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OrvexEngine.Texture2D,System.Single,"
                 "System.Single,OrvexEngine.Color&)",
                 void (*)(Texture2D*, float, float, Color*))
    (this, u, v, &value);
    return value;
}

Ref<Texture2D> Texture2D::get_whiteTexture()
{
    return ZALTRO_ICALL("OrvexEngine.Texture2D::get_whiteTexture()", Texture2D * (*)())();
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    // The bound signature takes the colour by reference, hence the address. It points at this
    // call's own copy, which is valid only until the call returns.
    ZALTRO_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel(OrvexEngine.Texture2D,System.Int32,System.Int32,"
                 "OrvexEngine.Color&)",
                 void (*)(Texture2D*, int32_t, int32_t, Color*))
    (this, x, y, &color);
}

Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    Color value{};
    ZALTRO_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixel(OrvexEngine.Texture2D,System.Int32,System.Int32,"
                 "OrvexEngine.Color&)",
                 void (*)(Texture2D*, int32_t, int32_t, Color*))
    (this, x, y, &value);
    return value;
}

// Level 0 is the full-size image, so the array is laid out for the whole texture.
void Texture2D::SetPixels(Ref<zaltro::Array<Color>> colors)
{
    SetPixels(colors, 0);
}

void Texture2D::SetPixels(Ref<zaltro::Array<Color>> colors, int32_t miplevel)
{
    // Keeps the shift count within 0 to 31, because C++ leaves shifts of a 32-bit value by other
    // counts undefined. Level 33 therefore shifts by 1, and -1 by 31.
    const int32_t shift = miplevel & 31;
    // Each level halves the size, with a floor of 1. A 256 by 64 texture at level 7 gives 256 >> 7
    // = 2 and 64 >> 7 = 0, which is raised to 1, so the block is 2 by 1.
    int32_t w = get_width() >> shift;
    int32_t h = get_height() >> shift;
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    // Passes the level as it was given, not the masked shift: the mask serves only the size
    // calculation.
    SetPixels(0, 0, w, h, colors, miplevel);
}

// The block, the array and the level go to the engine as given; the clamping in the whole-level
// overload does not apply to direct callers.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                          Ref<zaltro::Array<Color>> colors, int32_t miplevel)
{
    ZALTRO_ICALL("OrvexEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                 "OrvexEngine.Color[],System.Int32)",
                 void (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, zaltro::Array<Color>*, int32_t))
    (this, x, y, blockWidth, blockHeight, colors.get(), miplevel);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    // Mip maps are recalculated unless the caller asks otherwise.
    ReadPixels(source, destX, destY, true);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    ZALTRO_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels(OrvexEngine.Texture2D,OrvexEngine.Rect&,"
                 "System.Int32,System.Int32,System.Boolean)",
                 void (*)(Texture2D*, Rect*, int32_t, int32_t, bool))
    (this, &source, destX, destY, recalculateMipMaps);
}

void Texture2D::Apply()
{
    // The defaults rebuild the mip maps and keep the texture readable, so scripts can go on
    // changing its pixels.
    Apply(true, false);
}

void Texture2D::Apply(bool updateMipmaps)
{
    Apply(updateMipmaps, false);
}

// Passing true for makeNoLongerReadable gives up later script access to the pixels, so it belongs
// on the last upload.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    ZALTRO_ICALL("OrvexEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void (*)(Texture2D*, bool, bool))
    (this, updateMipmaps, makeNoLongerReadable);
}

void Texture2D::ctor(int32_t width, int32_t height)
{
    // The base constructor runs before the native texture is created and bound to this object.
    Texture::ctor();
    // Format 4 with mip maps, not linear, and 0 for the native texture: the engine makes a new one
    // and does not wrap an existing handle.
    Internal_Create(Ref<Texture2D>(this), width, height, 4, true, false, 0);
}

void Texture2D::ctor(int32_t width, int32_t height, int32_t format, bool mipmap)
{
    Texture::ctor();
    // Only format and mip maps are the caller's choice; linear and the native handle stay as in
    // the short constructor.
    Internal_Create(Ref<Texture2D>(this), width, height, format, mipmap, false, 0);
}

void Texture2D::Internal_Create(Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture)
{
    ZALTRO_ICALL("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,"
                 "OrvexEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                 void (*)(Texture2D*, int32_t, int32_t, int32_t, bool, bool, intptr_t))
    (self.get(), width, height, format, mipmap, linear, nativeTexture);
}

Ref<zaltro::Array<uint8_t>> ImageConversion::EncodeToPNG(Ref<Texture2D> texture)
{
    return ZALTRO_ICALL("OrvexEngine.ImageConversion::EncodeToPNG(OrvexEngine.Texture2D)",
                        zaltro::Array<uint8_t> * (*)(Texture2D*))(texture.get());
}

bool ImageConversion::LoadImage(Ref<Texture2D> texture, Ref<zaltro::Array<uint8_t>> data, bool markNonReadable)
{
    return ZALTRO_ICALL("OrvexEngine.ImageConversion::LoadImage(OrvexEngine.Texture2D,System.Byte[],System.Boolean)",
                        bool (*)(Texture2D*, zaltro::Array<uint8_t>*, bool))(texture.get(), data.get(),
                                                                             markNonReadable);
}

bool ImageConversion::LoadImage(Ref<Texture2D> texture, Ref<zaltro::Array<uint8_t>> data)
{
    // False leaves the texture readable after the load, so its pixels can still be read or
    // encoded.
    return LoadImage(texture, data, false);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Texture, "OrvexEngine", "Texture", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Texture;
    c.Base<OrvexEngine::Object>();
    // The size getters are registered as virtual to agree with their C++ declarations.
    c.Method<&T::get_width>("get_width").Virtual();
    c.Method<&T::get_height>("get_height").Virtual();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Texture2D, "OrvexEngine", "Texture2D", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Texture>();
}

// The empty body is enough to make the type known: it has no fields, and its methods are static.
// It names a different module from the texture classes.
ZALTRO_CLASS_NAMED(OrvexEngine::ImageConversion, "OrvexEngine", "ImageConversion",
                   "OrvexEngine.ImageConversionModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
