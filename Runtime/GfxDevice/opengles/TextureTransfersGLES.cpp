// Sections: format facts, uploads, readback conversion.
#include "Runtime/GfxDevice/opengles/TextureTransfersGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/TextureFormatsGLES.h"
#include "engine/core/containers/dynamic_array.h"

// ---------------------------------------------------------------- format facts

GLenum TextureTargetGLES(int dimension)
{
    // The upload functions branch on the target chosen here, so cubes and arrays need their own
    // cases. 2D and unknown dimensions both end in the default, so the result is never 0, unlike
    // that of DefaultTextureTargetGLES.
    switch (dimension)
    {
    case kTexDim3D:
        return GL_TEXTURE_3D;
    case kTexDimCUBE:
        return GL_TEXTURE_CUBE_MAP;
    case kTexDim2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kTexDimCubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    default:
        return GL_TEXTURE_2D;
    }
}

// Block-compressed formats give 0 just as unknown ones do, so a caller that compares two sizes
// must rule out 0 first, or two unknown formats would pass as equal.
int InternalFormatBlockSizeGLES(GLenum f)
{
    switch (f)
    {
    case GL_R8:
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_RG8:
    case GL_R16F:
    case GL_RGB565:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_DEPTH_COMPONENT16:
    case 0x822A: // R16
        return 2;
    case GL_RGB8:
    case GL_RGB:
        return 3;
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA:
    case GL_R32F:
    case GL_RG16F:
    case GL_RGB10_A2:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    // 24-bit depth counts as four bytes, like its packed form with stencil, while three-channel
    // color above counts as three.
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH_COMPONENT32F:
        return 4;
    case GL_RGBA16F:
    case GL_RG32F:
        return 8;
    case GL_RGBA32F:
        return 16;
    default:
        return 0;
    }
}

// Halves the largest side, rounding down, until it reaches 1: 256 x 64 x 1 gives 9 levels and 5 x
// 3 x 1 gives 3 (5, 2, 1). Sizes of zero or less still give one level. The layers of an array do
// not shrink with the mips, so a layer count passed as depth can lengthen the chain.
int FullMipCountGLES(int width, int height, int depth)
{
    int largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    int levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// ---------------------------------------------------------------- uploads

size_t CompressedLevelSizeGLES(GraphicsFormat format, int width, int height)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Block sizes of zero would divide by zero below.
    if (width < 1 || height < 1 || d.blockWidth == 0 || d.blockHeight == 0)
        return 0;
    // PVRTC levels have a minimum size in place of whole blocks.
    if (format >= 107 && format <= 114)
        return size_t(ComputeGraphicsFormatImageSize(width, height, format));
    // Rounds up to whole blocks: 10 x 6 texels in 4 x 4 blocks of 8 bytes make 3 x 2 blocks, 48
    // bytes, and a 1 x 1 tail level still takes one full block. Each factor is widened to size_t
    // before the product, so large levels do not overflow an int.
    return size_t((width + d.blockWidth - 1) / d.blockWidth) * size_t((height + d.blockHeight - 1) / d.blockHeight) *
           d.blockSize;
}

namespace
{
// Binds the texture to unit 0 and records the allocation the level uploads
// that follow make: a cube map counts its six faces as its depth.
void BindAndRecordAllocation(GLESApi& api, TextureGLES& texture, int format, GLenum internalFormat, int width,
                             int height, int depth, int mipCount)
{
    // Both callers make their refusals before this call, so a false return leaves the record and
    // the binding as they were. The image and parameter calls that follow name only a target, so
    // they act on the texture bound here.
    api.BindTexture(0, texture.name, texture.target);
    texture.format = format;
    texture.internalFormat = internalFormat;
    texture.width = width;
    texture.height = height;
    texture.depth = texture.target == GL_TEXTURE_CUBE_MAP ? 6 : depth;
    texture.mipCount = mipCount;
}

// Blocks go to the driver as they are: every level of every face, or of all
// layers at once for arrays. 3D block formats have no OpenGL ES form here.
bool UploadCompressedWithMips(GLESApi& api, TextureGLES& texture, int format, GraphicsFormat graphicsFormat,
                              const uint8_t* data, size_t dataSize, size_t bytesPerFace, int width, int height,
                              int depth, int mipCount)
{
    // The row comes from the table adjusted for this context, so an ETC1 texture on OpenGL ES 2.0
    // gets the ETC1 enum and not the ETC2 one.
    const GLESFormatRow& row = api.GetTranslation().GetFormat(graphicsFormat);
    const GLenum target = texture.target;
    const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    if (row.internalFormat == 0 || !api.glCompressedTexImage2D || target == GL_TEXTURE_3D ||
        (layered && !api.glCompressedTexImage3D))
        return false;
    BindAndRecordAllocation(api, texture, format, row.internalFormat, width, height, depth, mipCount);
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int face = 0; face < faces; ++face)
    {
        // Each face holds its own complete mip chain: with 100 bytes per face, face 2 starts at
        // byte 200 and its levels follow one another from there.
        const size_t faceStart = size_t(face) * bytesPerFace;
        size_t offset = 0;
        int w = width, h = height;
        for (int level = 0; level < mipCount; ++level)
        {
            // One level of an array holds all its layers back to back, so its size is that of one
            // layer times the layer count. A cube map uploads one face per call and counts just
            // that face.
            const size_t levelBytes = CompressedLevelSizeGLES(graphicsFormat, w, h) * size_t(layered ? depth : 1);
            const uint8_t* levelData = nullptr;
            // The start is tested first because the subtraction is unsigned and would wrap for a
            // face beyond the end of the data. The offset moves on even past a level that does not
            // fit, so no smaller level after it can match the wrong bytes.
            if (data && faceStart <= dataSize && offset + levelBytes <= dataSize - faceStart)
                levelData = data + faceStart + offset;
            // A level the data does not reach is allocated and left undefined.
            if (layered)
                api.glCompressedTexImage3D(target, level, row.internalFormat, w, h, depth, 0,
                                           levelData ? GLsizei(levelBytes) : 0, levelData);
            else
                api.glCompressedTexImage2D(target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                                                         : GLenum(GL_TEXTURE_2D),
                                           level, row.internalFormat, w, h, 0, levelData ? GLsizei(levelBytes) : 0,
                                           levelData);
            offset += levelBytes;
            // GL's own mip rule: half, rounded down, never below 1. A 20 x 4 level is followed by
            // 10 x 2, 5 x 1, 2 x 1 and 1 x 1; any other rounding would put the offsets and GL's
            // level sizes out of step.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    // GL's default maximum level is far above a short chain, and a mipmapped filter would then
    // find the texture incomplete and not sample it. OpenGL ES 2.0 has no such parameter, hence
    // the level test.
    if (api.GetLevel() >= kGLESApiLevelES30)
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    return true;
}
} // namespace

// Block formats leave for their own path at once, since their data cannot be converted texel by
// texel. Other formats settle the GL format triple first, then allocate and fill in one pass, face
// by face and level by level within a face.
bool UploadTextureWithMipsGLES(GLESApi& api, TextureGLES& texture, GraphicsFormat graphicsFormat, const uint8_t* data,
                               size_t dataSize, size_t bytesPerFace, int width, int height, int depth, int mipCount)
{
    // Zero means there is no upload format. The texture record uses the same value for render
    // surfaces, so it must not get as far as BindAndRecordAllocation.
    const int format = GetTextureFormatOfUpload(graphicsFormat);
    if (format == 0)
        return false;
    if (IsCompressedFormat(graphicsFormat))
        return UploadCompressedWithMips(api, texture, format, graphicsFormat, data, dataSize, bytesPerFace, width,
                                        height, depth, mipCount);
    TextureFormatGLES f = GetTextureFormatGLES(format, api.GetLevel());
    if (f.internalFormat == 0)
        return false;
    // sRGB bytes keep their layout and take the sRGB storage of the bytes GL
    // receives (three or four per texel, after any conversion).
    if (IsSRGBFormat(graphicsFormat) && GetGfxCaps().hasSRGBTextures && f.type == GL_UNSIGNED_BYTE &&
        (f.format == GL_RGBA || f.format == GL_RGB))
    {
        // Internal and external format change together, because the sRGB extension of OpenGL ES
        // 2.0 wants the same enum in both places. A context with no row for the sRGB form keeps
        // the linear storage chosen above.
        const GLESFormatRow& row =
            api.GetTranslation().GetFormat(f.format == GL_RGBA ? kFormatR8G8B8A8_SRGB : kFormatR8G8B8_SRGB);
        if (row.internalFormat != 0)
        {
            f.internalFormat = row.internalFormat;
            f.format = row.externalFormat;
        }
    }
    const GLenum target = texture.target;
    // 3D textures count as layered here, while the block-compressed path refuses them.
    const bool layered =
        target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    if (layered && !api.glTexImage3D)
        return false;
    BindAndRecordAllocation(api, texture, format, f.internalFormat, width, height, depth, mipCount);
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    // Declared outside the loops so that one buffer serves every level. GL has read client memory
    // by the time an image call returns, so the next level may overwrite it.
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    for (int face = 0; face < faces; ++face)
    {
        const size_t faceStart = size_t(face) * bytesPerFace;
        size_t offset = 0;
        // Cube maps and 2D textures use a depth of 1, so that the level size below covers a single
        // image whatever depth was passed in.
        int w = width, h = height, d = layered ? depth : 1;
        for (int level = 0; level < mipCount; ++level)
        {
            // The size is counted in the caller's layout, before conversion: a 4 x 4 level of
            // two-byte texels takes 32 bytes from the data even if 64 bytes of RGBA8 go to GL.
            const size_t levelBytes = size_t(w) * size_t(h) * size_t(d) * size_t(f.bytesPerPixel);
            const uint8_t* levelData = nullptr;
            if (data && faceStart <= dataSize && offset + levelBytes <= dataSize - faceStart)
                levelData = data + faceStart + offset;
            // Tested before the byte conversion because the same flag is set for this format,
            // whose texels stay sixteen bytes wide and change only their channel order. The other
            // branch makes room for just four bytes per texel.
            if (levelData && f.convertToRGBA8 && format == kTexFormatARGBFloat)
            {
                // Each texel's four floats turn from A, R, G, B to R, G, B, A.
                const size_t pixels = size_t(w) * size_t(h) * size_t(d);
                converted.resize_uninitialized(pixels * 16);
                for (size_t p = 0; p < pixels; ++p)
                {
                    std::memcpy(converted.data() + p * 16, levelData + p * 16 + 4, 12);
                    std::memcpy(converted.data() + p * 16 + 12, levelData + p * 16, 4);
                }
                levelData = converted.data();
            }
            else if (levelData && f.convertToRGBA8)
            {
                const size_t pixels = size_t(w) * size_t(h) * size_t(d);
                converted.resize_uninitialized(pixels * 4);
                ConvertPixelsToRGBA8(format, levelData, converted.data(), pixels);
                levelData = converted.data();
            }
            if (layered)
                api.glTexImage3D(target, level, GLint(f.internalFormat), w, h, d, 0, f.format, f.type, levelData);
            else
                api.glTexImage2D(target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                                               : GLenum(GL_TEXTURE_2D),
                                 level, GLint(f.internalFormat), w, h, 0, f.format, f.type, levelData);
            // Advances by the bytes of the source, not of the converted copy, since the offset
            // walks the caller's data.
            offset += levelBytes;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            // Layers of arrays keep their count; only a 3D texture's depth halves.
            if (target == GL_TEXTURE_3D)
                d = d > 1 ? d / 2 : 1;
        }
    }
    if (api.GetLevel() >= kGLESApiLevelES30)
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    return true;
}

// Allocates nothing, so the rectangle is checked against the size, level count and target recorded
// by the whole upload. All refusals come before the bind, and a false return means that no texel
// was touched.
bool UploadTextureRegionGLES(GLESApi& api, TextureGLES& texture, int format, const uint8_t* data, size_t dataSize,
                             int mipLevel, int x, int y, int width, int height)
{
    const GraphicsFormat graphicsFormat = GetGraphicsFormat(format, false);
    if (IsCompressedFormat(graphicsFormat))
    {
        // Whole blocks only: the rectangle starts on a block corner.
        const GraphicsFormatDesc& d = GetGraphicsFormatDesc(graphicsFormat);
        // The texture's storage must have exactly this row's internal format, because GL takes
        // compressed blocks only in the format the level was allocated with.
        const GLESFormatRow& row = api.GetTranslation().GetFormat(graphicsFormat);
        if (!data || row.internalFormat == 0 || !api.glCompressedTexSubImage2D || texture.target != GL_TEXTURE_2D ||
            texture.internalFormat != row.internalFormat || width <= 0 || height <= 0 || x < 0 || y < 0 ||
            mipLevel < 0 || mipLevel >= texture.mipCount || d.blockWidth == 0 || d.blockHeight == 0 ||
            x % d.blockWidth != 0 || y % d.blockHeight != 0)
            return false;
        // The shift binds tighter than the comparison. For a width of 20, level 3 gives 2, and
        // level 5 shifts down to 0 and becomes 1.
        const int levelWidth = texture.width >> mipLevel > 0 ? texture.width >> mipLevel : 1;
        const int levelHeight = texture.height >> mipLevel > 0 ? texture.height >> mipLevel : 1;
        const size_t bytes = CompressedLevelSizeGLES(graphicsFormat, width, height);
        // Subtracting the origin from the level size avoids the overflow that adding x and width
        // could cause. An origin beyond the edge makes the right side zero or negative, which the
        // positive width then exceeds.
        if (width > levelWidth - x || height > levelHeight - y || bytes > dataSize)
            return false;
        api.BindTexture(0, texture.name, GL_TEXTURE_2D);
        api.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat, GLsizei(bytes),
                                      data);
        return true;
    }
    const TextureFormatGLES f = GetTextureFormatGLES(format, api.GetLevel());
    if (!data || f.internalFormat == 0 || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0 ||
        mipLevel >= texture.mipCount || texture.target != GL_TEXTURE_2D)
        return false;
    const int levelWidth = texture.width >> mipLevel > 0 ? texture.width >> mipLevel : 1;
    const int levelHeight = texture.height >> mipLevel > 0 ? texture.height >> mipLevel : 1;
    // The source rows are taken as tightly packed, so the data needs width x height texels in the
    // caller's layout and no more.
    if (width > levelWidth - x || height > levelHeight - y ||
        size_t(width) * size_t(height) * size_t(f.bytesPerPixel) > dataSize)
        return false;
    // Float texels are turned only in whole uploads.
    if (format == kTexFormatARGBFloat)
        return false;
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    const uint8_t* pixels = data;
    if (f.convertToRGBA8)
    {
        converted.resize_uninitialized(size_t(width) * size_t(height) * 4);
        ConvertPixelsToRGBA8(format, data, converted.data(), size_t(width) * size_t(height));
        pixels = converted.data();
    }
    // `converted` must stay alive up to the upload below, because `pixels` may point into it.
    api.BindTexture(0, texture.name, GL_TEXTURE_2D);
    api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, f.format, f.type, pixels);
    return true;
}

// ---------------------------------------------------------------- readback conversion

namespace
{
// Clamps to 0..1 and rounds to nearest: 0.5 becomes 128 and 1.0 becomes 255. Without the clamp,
// values from float targets could fall outside the range of a byte.
uint8_t ToByte(float v)
{
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

bool ConvertReadbackIntoImageGLES(const uint8_t* pixels, bool sourceIsFloat, int width, int height,
                                  GfxImageReference& image, int destX, int destY)
{
    int bytesPerPixel = 0;
    // An image format without a case is refused here, before anything is written.
    switch (image.format)
    {
    case kTexFormatAlpha8:
        bytesPerPixel = 1;
        break;
    case kTexFormatRGB24:
        bytesPerPixel = 3;
        break;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
        bytesPerPixel = 4;
        break;
    case kTexFormatRGBAFloat:
        bytesPerPixel = 16;
        break;
    default:
        return false;
    }
    // Rows may carry padding, so rowBytes can exceed the texel bytes but must not be smaller, or
    // the end of one row would run into the next.
    if (!image.data || image.width <= 0 || image.height <= 0 || image.rowBytes < image.width * bytesPerPixel)
        return false;
    for (int row = 0; row < height; ++row)
    {
        // Clipping skips single rows and columns and does not fail the call. With destX = -2,
        // source columns 0 and 1 are dropped and column 2 lands in image column 0. Rows keep their
        // order; nothing is flipped.
        const int iy = destY + row;
        if (iy < 0 || iy >= image.height)
            continue;
        for (int col = 0; col < width; ++col)
        {
            const int ix = destX + col;
            if (ix < 0 || ix >= image.width)
                continue;
            float rgba[4];
            // Indexed by the full source width, so clipped pixels do not shift the ones that are
            // kept.
            const size_t at = size_t(row) * size_t(width) + size_t(col);
            // Both sources become four floats, so one switch can write every image format. A byte
            // divided by 255 comes back unchanged from ToByte. memcpy avoids reading floats
            // through a byte pointer that may not be aligned.
            if (sourceIsFloat)
                std::memcpy(rgba, pixels + at * 16, sizeof rgba);
            else
                for (int c = 0; c < 4; ++c)
                    rgba[c] = float(pixels[at * 4 + size_t(c)]) / 255.0f;
            uint8_t* out = image.data + size_t(iy) * size_t(image.rowBytes) + size_t(ix) * size_t(bytesPerPixel);
            switch (image.format)
            {
            // Alpha-only images take the fourth channel, not the red one.
            case kTexFormatAlpha8:
                out[0] = ToByte(rgba[3]);
                break;
            case kTexFormatRGB24:
                for (int c = 0; c < 3; ++c)
                    out[c] = ToByte(rgba[c]);
                break;
            case kTexFormatRGBA32:
                for (int c = 0; c < 4; ++c)
                    out[c] = ToByte(rgba[c]);
                break;
            case kTexFormatARGB32:
                out[0] = ToByte(rgba[3]);
                for (int c = 0; c < 3; ++c)
                    out[1 + c] = ToByte(rgba[c]);
                break;
            case kTexFormatBGRA32:
                out[0] = ToByte(rgba[2]);
                out[1] = ToByte(rgba[1]);
                out[2] = ToByte(rgba[0]);
                out[3] = ToByte(rgba[3]);
                break;
            // Only the four-float format gets here, as the first switch has refused the rest. Its
            // values are stored without clamping, so HDR and negative results survive.
            default:
                std::memcpy(out, rgba, sizeof rgba);
                break;
            }
        }
    }
    return true;
}
