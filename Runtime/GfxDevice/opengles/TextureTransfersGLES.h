#pragma once
// The device's texture record and the pixel work behind uploads: whole
// textures with their mip chains (converting formats GL cannot take as
// they are), regions of one level, and the conversion of read-back pixels
// into CPU images.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// One per texture id; the pointer is what the texture-id map holds.
struct TextureGLES
{
    GLuint name = 0;
    // Barrier clock of the last GPU write (an image store): readers compare
    // it with the last barrier of the kind they need.
    uint64_t lastWrite = 0;
    GLenum target = GL_TEXTURE_2D;
    int format = 0; // texture format of uploads (0 for render surfaces)
    int width = 0;
    int height = 0;
    int depth = 1; // layers, slices, or 6 for a cube
    int mipCount = 1;
    GLenum internalFormat = 0;
    // Linear view of an sRGB texture, made when it is first bound as an image.
    GLuint linearView = 0;
};

// GL target of a texture dimension (GL_TEXTURE_2D for unknown ones).
GLenum TextureTargetGLES(int dimension);
// Bytes of one texel of a GL internal format (0 when unknown): copies need equal sizes.
int InternalFormatBlockSizeGLES(GLenum internalFormat);
// Bytes of one level of a block-compressed graphics format: whole blocks
// (PVRTC: its minimum size), as the driver takes them.
size_t CompressedLevelSizeGLES(uint32_t graphicsFormat, int width, int height);
// Levels of a full mip chain down to 1 x 1 x 1.
int FullMipCountGLES(int width, int height, int depth);

// Uploads `mipCount` levels of every face (cube: 6 faces `bytesPerFace`
// apart) or of all layers at once (3D, arrays). Data shorter than the chain
// leaves the missing levels undefined. False when the format cannot be uploaded.
// The graphics format gives the data's layout and whether it is sRGB.
bool UploadTextureWithMipsGLES(GLESApi& api, TextureGLES& texture, GraphicsFormat graphicsFormat, const uint8_t* data,
                               size_t dataSize, size_t bytesPerFace, int width, int height, int depth, int mipCount);
// Uploads a rectangle of one level of a 2D texture (converted first when
// needed; block formats from a block corner).
bool UploadTextureRegionGLES(GLESApi& api, TextureGLES& texture, int format, const uint8_t* data, size_t dataSize,
                             int mipLevel, int x, int y, int width, int height);
// Writes `width` x `height` pixels read back as RGBA8 (or as four floats
// when `sourceIsFloat`) into the image at (destX, destY); pixels outside the
// image are dropped. False for an image format it cannot write.
bool ConvertReadbackIntoImageGLES(const uint8_t* pixels, bool sourceIsFloat, int width, int height,
                                  GfxImageReference& image, int destX, int destY);
