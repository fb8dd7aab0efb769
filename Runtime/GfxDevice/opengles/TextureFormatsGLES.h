#pragma once
// How each engine texture format reaches OpenGL ES: the internal format,
// external format and type, the bytes per pixel of the engine's data, and
// whether the data is converted to RGBA8 first (formats whose byte order GL
// has no upload for).
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/EntryPointsGLES.h"

struct TextureFormatGLES
{
    GLenum internalFormat = 0; // 0: not uploadable
    GLenum format = 0;
    GLenum type = 0;
    int bytesPerPixel = 0;
    bool convertToRGBA8 = false;
};

// Level 1 (OpenGL ES 2.0) uses unsized internal formats.
TextureFormatGLES GetTextureFormatGLES(int textureFormat, int apiLevel);
// Converts `count` pixels of a converted format to RGBA8.
void ConvertPixelsToRGBA8(int textureFormat, const uint8_t* source, uint8_t* destination, size_t count);

// Colour renderable storage for a render-texture format (0: not renderable).
TextureFormatGLES GetRenderTextureFormatGLES(int renderTextureFormat, int apiLevel);
