#pragma once
// Draws a texture over the bound framebuffer with one full-screen triangle
// and a small built-in program whose text is made for the context level.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class GfxDeviceGLES;

class BlitterGLES
{
public:
    // Builds the program, the triangle and the state objects once; later
    // calls keep the first program whatever their flags. True when a program exists.
    bool Prepare(GfxDeviceGLES& device, bool keepAlpha, bool srgbConversion);
    // The whole texture, or with a texture-coordinate offset (xy) and scale (zw).
    void Draw(GfxDeviceGLES& device, TextureID source, const float offsetAndScale[4]);
    void DrawFull(GfxDeviceGLES& device, TextureID source);
    // A source rectangle (pixels of a width x height texture) into a
    // destination rectangle of the bound target; viewport and scissor are restored.
    void DrawRegion(GfxDeviceGLES& device, int width, int height, TextureID source, const RectInt& sourceRect,
                    const RectInt& destination);
    void Release(GLESApi& api);

    static CoreString MakeVertexSource(int level);
    static CoreString MakeFragmentSource(int level, bool keepAlpha, bool srgbConversion);

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TexLocation = -1;
    GLint m_OffsetScaleLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
};

// The one blitter that presents an offscreen image on the view, made on
// first use with alpha forced to 1 and, when the player renders in linear
// colour space on a device with sRGB textures, converted to sRGB.
BlitterGLES& GetPresentBlitterGLES(GfxDeviceGLES& device);
// Frees its GL objects (at device shutdown, while the context is current).
void ReleasePresentBlitterGLES(GLESApi& api);
