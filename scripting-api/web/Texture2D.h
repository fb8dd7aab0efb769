#pragma once
// OrvexEngine.Texture and OrvexEngine.Texture2D: the script wrappers of the
// engine's textures, as far as downloads need them: a script-made texture
// that an image is loaded into, and its size.

#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Object.h"

namespace OrvexEngine
{
class Texture : public Object
{
    ZALTRO_DECLARE(Texture)
public:
    void ctor() { Object::ctor(); }
    static int32_t Internal_GetWidth(Ref<Texture> texture);
    static int32_t Internal_GetHeight(Ref<Texture> texture);
    virtual int32_t get_width();
    virtual int32_t get_height();
    // 0 is repeat.
    int32_t get_wrapMode();
    Vector2 get_texelSize();
};

class Texture2D : public Texture
{
    ZALTRO_DECLARE(Texture2D)
public:
    // Format 4 (RGBA32) with mipmaps.
    void ctor(int32_t width, int32_t height);
    void ctor(int32_t width, int32_t height, int32_t format, bool mipmap);
    // The filtered colour at normalised coordinates; raises the engine
    // exception when the texture cannot be read from scripts.
    Color GetPixelBilinear(float u, float v);
    // The engine's built-in white texture.
    static Ref<Texture2D> get_whiteTexture();
    // One pixel of mip 0 (rows bottom-up); the texture must be readable.
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixel(int32_t x, int32_t y);
    // A whole mip level (0 when not given), or a block of one.
    void SetPixels(Ref<zaltro::Array<Color>> colors);
    void SetPixels(Ref<zaltro::Array<Color>> colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<zaltro::Array<Color>> colors,
                   int32_t miplevel);
    // Copies the rectangle `source` of the frame being drawn (the screen, or
    // the active render target) into the texture's pixels at (destX, destY);
    // the texture shows them once applied. Outside a frame, past the screen or
    // into a format it cannot take, the engine logs why and copies nothing.
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    // Uploads the pixels written since the last upload.
    void Apply();
    void Apply(bool updateMipmaps);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    static void Internal_Create(Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture);
};

// OrvexEngine.ImageConversion: PNG and JPEG bytes into a texture, a texture
// into PNG bytes.
class ImageConversion : public System::Object
{
    ZALTRO_DECLARE(ImageConversion)
public:
    static Ref<zaltro::Array<uint8_t>> EncodeToPNG(Ref<Texture2D> texture);
    static bool LoadImage(Ref<Texture2D> texture, Ref<zaltro::Array<uint8_t>> data, bool markNonReadable);
    static bool LoadImage(Ref<Texture2D> texture, Ref<zaltro::Array<uint8_t>> data);
};
} // namespace OrvexEngine
