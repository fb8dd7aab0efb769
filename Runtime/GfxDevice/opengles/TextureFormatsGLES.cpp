/*
 * Maps engine texture and render-texture formats to the internal format, external format and type
 * that OpenGL ES takes, and reorders pixels GL cannot take as they lie. A caller looks up the row
 * first; an internal format of 0 means the format has no mapping at that API level. When the row
 * asks for conversion, the pixels are rewritten before the upload, as ConvertPixelsToRGBA8 does
 * for the 8-bit and 4-bit orders. The functions share no state, so they can be called in any
 * order.
 */
#include "Runtime/GfxDevice/opengles/TextureFormatsGLES.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// The R16 norm format comes from an extension on OpenGL ES 3.
constexpr GLenum kGL_R16 = 0x822A;
} // namespace

// Level 1 is the only one treated apart; any other value gets the sized formats. Single- and
// two-channel half and float formats give an empty row on level 1, while RGBA ones stay available
// there with an unsized format.
TextureFormatGLES GetTextureFormatGLES(int textureFormat, int apiLevel)
{
    const bool es2 = apiLevel == 1;
    switch (textureFormat)
    {
    case kTexFormatAlpha8:
        return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false};
    case kTexFormatRGB24:
        return {es2 ? GLenum(GL_RGB) : GLenum(GL_RGB8), GL_RGB, GL_UNSIGNED_BYTE, 3, false};
    case kTexFormatRGBA32:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
    case kTexFormatARGB32:
    // Both orders upload as plain RGBA bytes once converted, so they share a row; the converter
    // tells them apart by the engine format.
    case kTexFormatBGRA32:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE, 4, true};
    // The 2 bytes per pixel describe the engine's data, while the format and type describe the
    // converted data at 4 bytes. 100 pixels are read from 200 bytes and uploaded from 400.
    case kTexFormatARGB4444:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE, 2, true};
    case kTexFormatRGB565:
        return {es2 ? GLenum(GL_RGB) : GLenum(GL_RGB565), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false};
    case kTexFormatRGBA4444:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA4), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, false};
    case kTexFormatR16:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{kGL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, false};
    case kTexFormatRHalf:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false};
    case kTexFormatRGHalf:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false};
    case kTexFormatRGBAHalf:
        // The OpenGL ES 2.0 extension has its own half-float type value, different from the core
        // GL_HALF_FLOAT of OpenGL ES 3.
        return es2 ? TextureFormatGLES{GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, 8, false}
                   : TextureFormatGLES{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
    case kTexFormatRFloat:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_R32F, GL_RED, GL_FLOAT, 4, false};
    case kTexFormatRGFloat:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RG32F, GL_RG, GL_FLOAT, 8, false};
    case kTexFormatRGBAFloat:
        return es2 ? TextureFormatGLES{GL_RGBA, GL_RGBA, GL_FLOAT, 16, false}
                   : TextureFormatGLES{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
    case kTexFormatARGBFloat:
        // Float texels in ARGB order, turned into RGBA on upload.
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, true};
    case kTexFormatRGB9e5Float:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4, false};
    default:
        return {};
    }
}

// The destination needs 4 bytes per pixel, while the source step follows the format: 4 bytes for
// the 8-bit orders, 2 for ARGB4444. Source and destination must not overlap, since channels are
// written before all of a pixel's source bytes are read.
void ConvertPixelsToRGBA8(int textureFormat, const uint8_t* s, uint8_t* d, size_t count)
{
    for (size_t i = 0; i < count; ++i, d += 4)
        switch (textureFormat)
        {
        case kTexFormatARGB32:
            d[0] = s[4 * i + 1];
            d[1] = s[4 * i + 2];
            d[2] = s[4 * i + 3];
            d[3] = s[4 * i + 0];
            break;
        case kTexFormatBGRA32:
            d[0] = s[4 * i + 2];
            d[1] = s[4 * i + 1];
            d[2] = s[4 * i + 0];
            d[3] = s[4 * i + 3];
            break;
        case kTexFormatARGB4444:
        {
            // A 16-bit value, alpha in the top nibble, then red, green, blue.
            const uint16_t v = uint16_t(s[2 * i] | (s[2 * i + 1] << 8));
            // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255. Bytes 0x40, 0xF8 make v =
            // 0xF840, which gives red 8 * 17 = 136, green 68, blue 0 and alpha 255.
            d[0] = uint8_t(((v >> 8) & 15) * 17);
            d[1] = uint8_t(((v >> 4) & 15) * 17);
            d[2] = uint8_t((v & 15) * 17);
            d[3] = uint8_t(((v >> 12) & 15) * 17);
            break;
        }
        default:
            // A format without a case here comes out as transparent black rather than as unwritten
            // memory.
            d[0] = d[1] = d[2] = d[3] = 0;
            break;
        }
}

// Rows here never ask for conversion. On level 1 only the 8-bit and packed 16-bit formats have a
// row; the half, float, R8 and 2101010 formats come back empty.
TextureFormatGLES GetRenderTextureFormatGLES(int rt, int apiLevel)
{
    const bool es2 = apiLevel == 1;
    switch (rt)
    {
    case kRTFormatARGB32:
    case kRTFormatDefault:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
    case kRTFormatRGB565:
        return {es2 ? GLenum(GL_RGB) : GLenum(GL_RGB565), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false};
    // Unlike the texture format of the same name, this one keeps 4 bits per channel in GL.
    case kRTFormatARGB4444:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGBA4), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, false};
    case kRTFormatARGB1555:
        return {es2 ? GLenum(GL_RGBA) : GLenum(GL_RGB5_A1), GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, false};
    case kRTFormatARGBHalf:
    case kRTFormatDefaultHDR:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
    case kRTFormatARGBFloat:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
    case kRTFormatRGFloat:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RG32F, GL_RG, GL_FLOAT, 8, false};
    case kRTFormatRFloat:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_R32F, GL_RED, GL_FLOAT, 4, false};
    case kRTFormatRGHalf:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false};
    case kRTFormatRHalf:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false};
    case kRTFormatR8:
        return es2 ? TextureFormatGLES{} : TextureFormatGLES{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false};
    case kRTFormatARGB2101010:
        return es2 ? TextureFormatGLES{}
                   : TextureFormatGLES{GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false};
    default:
        return {};
    }
}
