// The OpenGL ES device's texture kinds beyond 2D, copies between textures,
// native textures, mip generation, and the transfers out of render targets:
// grabs into textures, readback into CPU images and depth resolves.
// Sections: uploads, copies, native textures, transfers.
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/PresentGLES.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Colour storage whose channels are normalized integers (sRGB included):
// neither floating point nor integer.
bool IsNormalizedColorStorage(GLenum f)
{
    // The unsized GL_RGBA and GL_RGB count as normalized. A false result does not mean float:
    // integer, depth, compressed and GL_ALPHA formats fall to the default as well, so callers that
    // need float storage ask IsFloatStorage.
    switch (f)
    {
    case GL_R8:
    case GL_RG8:
    case GL_RGB8:
    case GL_RGBA8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGB10_A2:
    case GL_R8_SNORM:
    case GL_RG8_SNORM:
    case GL_RGBA8_SNORM:
    case GL_RGBA:
    case GL_RGB:
        return true;
    default:
        return false;
    }
}

// Tells which surfaces must be read back as GL_FLOAT and which sources CopiesByTexture turns down
// below desktop level. The two packed formats, GL_R11F_G11F_B10F and GL_RGB9_E5, count as float
// although each fits in 32 bits.
bool IsFloatStorage(GLenum f)
{
    switch (f)
    {
    case GL_R16F:
    case GL_RG16F:
    case GL_RGBA16F:
    case GL_R32F:
    case GL_RG32F:
    case GL_RGBA32F:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
        return true;
    default:
        return false;
    }
}

// Colour and alpha channels of a storage format (depth formats have none).
void StorageChannels(GLenum f, int* color, int* alpha)
{
    *color = 0;
    *alpha = 0;
    // Both outputs are zeroed before the switch, so a case sets only what differs from zero.
    // GL_RGB565 gives 3 and 0, GL_RG8 gives 2 and 0, GL_ALPHA gives 0 and 1.
    switch (f)
    {
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGB10_A2:
    case GL_RGBA8_SNORM:
    case GL_RGBA:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_RGBA8UI:
    case GL_RGBA8I:
    case GL_RGBA16UI:
    case GL_RGBA16I:
    case GL_RGBA32UI:
    case GL_RGBA32I:
        *color = 3;
        *alpha = 1;
        break;
    case GL_RGB8:
    case GL_SRGB8:
    case GL_RGB565:
    case GL_RGB:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    case GL_RGB16F:
    case GL_RGB32F:
        *color = 3;
        break;
    case GL_RG8:
    case GL_RG8_SNORM:
    case GL_RG16F:
    case GL_RG32F:
    case GL_RG8UI:
    case GL_RG16UI:
    case GL_RG32UI:
        *color = 2;
        break;
    case GL_R8:
    case GL_R8_SNORM:
    case GL_R16F:
    case GL_R32F:
    case GL_R8UI:
    case GL_R16UI:
    case GL_R32UI:
        *color = 1;
        break;
    case GL_ALPHA:
        *alpha = 1;
        break;
    // An unlisted format keeps 0 and 0, which CopiesByTexture takes as unknown and refuses.
    default:
        break;
    }
}

// Size of one mip level: the base size halved once per level, rounded down and never under 1. A
// size of 10 gives 5, 2 and 1 for levels 1, 2 and 3, and stays 1 from there on.
int LevelSize(int size, int level)
{
    // The level is tested before the shift because shifting an int by a negative count or by its
    // full width is undefined. A level outside 0 to 30 gives 1, so the bounds test on the mip
    // itself has to be made by the caller.
    return level < 0 || level > 30 || size >> level < 1 ? 1 : size >> level;
}
} // namespace

// ---------------------------------------------------------------- uploads

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                      int size, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // Cube faces are not counted as depth, so the depth is 1 here, and the size of one face goes
    // along beside the total size.
    UploadTextureOfTarget(texture, GL_TEXTURE_CUBE_MAP, data, dataSize, faceDataSize, size, size, 1, format, mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // The depth is a real third dimension here: in OpenGL ES it halves from level to level along
    // with width and height.
    UploadTextureOfTarget(texture, GL_TEXTURE_3D, data, dataSize, dataSize, width, height, depth, format, mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                         int elementCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // The layer count travels in the depth place. Unlike the depth of a 3D texture, it stays the
    // same at each mip level.
    UploadTextureOfTarget(texture, GL_TEXTURE_2D_ARRAY, data, dataSize, dataSize, width, height, elementCount, format,
                          mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize,
                                           int cubeCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // The integer division gives 341, the largest cube count whose faces stay within 2048 layers:
    // 341 * 6 is 2046, while 342 * 6 would be 2052. The test also keeps the multiplication below
    // from overflowing.
    if (cubeCount <= 0 || cubeCount > 2048 / 6)
    {
        LogReport("Texture upload with an invalid size", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // A cube array counts its depth in faces, not cubes, so two cubes are passed as 12 layers.
    UploadTextureOfTarget(texture, GL_TEXTURE_CUBE_MAP_ARRAY, data, dataSize, dataSize, faceSize, faceSize,
                          cubeCount * 6, format, mipCount);
}

// ---------------------------------------------------------------- copies

bool GfxDeviceGLES::CheckCopy(TextureID source, TextureID destination, TextureGLES** s, TextureGLES** d)
{
    *s = LookupTexture(source);
    *d = LookupTexture(destination);
    // Both out pointers are already written at this point and may be null, so a caller may use
    // them only after a true result. A record whose GL name is 0 or all ones has no texture object
    // to copy.
    if (!*s || (*s)->name == 0 || (*s)->name == GLuint(-1))
    {
        LogReport("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is "
                  "not created yet?",
                  0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (!*d || (*d)->name == 0 || (*d)->name == GLuint(-1))
    {
        LogReport("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                  "that is not created yet?",
                  0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // glCopyImageSubData moves raw bits and converts nothing, so what has to agree is the size of
    // a texel or compressed block, not the format itself. Two different formats with equal block
    // sizes pass this test.
    const int sourceBlock = InternalFormatBlockSizeGLES((*s)->internalFormat);
    const int destinationBlock = InternalFormatBlockSizeGLES((*d)->internalFormat);
    if (sourceBlock != destinationBlock)
    {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                      "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      int((*s)->internalFormat), sourceBlock, int((*d)->internalFormat), destinationBlock);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

// Copies one whole mip level of one element to the origin of the destination's level. It only
// works out the size and leaves the bounds tests and the copy to CopyTextureRegion, which refuses
// the copy when the destination level is smaller than the source level.
bool GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                       int destinationElement, int destinationMip)
{
    TextureGLES* s = nullptr;
    TextureGLES* d = nullptr;
    // The check has to run here already, since the source record is read for its size below.
    // CopyTextureRegion then repeats it for its other callers.
    if (!CheckCopy(source, destination, &s, &d))
        return false;
    // A 256 by 128 source at mip 2 is copied as 64 by 32. An invalid mip still gives some size
    // here, and is turned away by the mip test in CopyTextureRegion.
    return CopyTextureRegion(source, sourceElement, sourceMip, 0, 0, LevelSize(s->width, sourceMip),
                             LevelSize(s->height, sourceMip), destination, destinationElement, destinationMip, 0, 0);
}

bool GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                      int width, int height, TextureID destination, int destinationElement,
                                      int destinationMip, int destinationX, int destinationY)
{
    TextureGLES* s = nullptr;
    TextureGLES* d = nullptr;
    // CheckCopy logs its own reason, whereas a context without glCopyImageSubData gives false with
    // no message.
    if (!CheckCopy(source, destination, &s, &d) || !m_Api.glCopyImageSubData)
        return false;
    // Every index comes from the caller: a copy that reaches outside either texture copies nothing.
    auto inside = [](const TextureGLES& t, int element, int mip, int x, int y, int w, int h)
    {
        // The extent is compared with the room left after the offset instead of adding the two,
        // which could overflow for large caller values. In a level 64 wide, an x of 48 leaves room
        // for a width of up to 16. The earlier tests matter to this: x and y are known to be
        // non-negative by the time they are subtracted.
        return mip >= 0 && mip < t.mipCount && element >= 0 && element < t.depth && x >= 0 && y >= 0 && w > 0 &&
               h > 0 && w <= LevelSize(t.width, mip) - x && h <= LevelSize(t.height, mip) - y;
    };
    // Width and height are shared by both sides, as the copy does not scale, so the same rectangle
    // size must fit in each level.
    if (!inside(*s, sourceElement, sourceMip, sourceX, sourceY, width, height) ||
        !inside(*d, destinationElement, destinationMip, destinationX, destinationY, width, height))
    {
        LogReport("Graphics.CopyTexture called with a region outside the source or destination texture", 0, __FILE__,
                  __LINE__, kLogModeError);
        return false;
    }
    // The element is the layer, face or (3D) depth slice on both sides.
    m_Api.CopyTextureImage(s->name, s->target, sourceMip, sourceX, sourceY, sourceElement, sourceElement, d->name,
                           d->target, destinationMip, destinationX, destinationY, destinationElement,
                           destinationElement, width, height, 1, 1, 1);
    // An error raised by the driver also turns into false, so true means that the copy was issued
    // and no GL error was found.
    return CheckGLError(m_Api, "texture region copy", __FILE__, __LINE__);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    TextureID id;
    id.m_ID = surface->textureID;
    TextureGLES* t = LookupTexture(id);
    // A surface without a texture record, or whose record has no GL name, is passed over silently.
    if (!t || t->name == 0 || !m_Api.glGenerateMipmap)
        return;
    // glGenerateMipmap takes no texture name: it works on whatever is bound to the target, so the
    // bind must come first.
    m_Api.BindTexture(0, t->name, t->target);
    m_Api.glGenerateMipmap(t->target);
}

// ---------------------------------------------------------------- native textures

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension)
{
    if (!texture.IsValid())
        return;
    TextureGLES* t = LookupTexture(texture);
    // Registering an id a second time reuses its record and changes only the GL name and target,
    // so pointers to the record stay valid.
    if (!t)
    {
        t = NewWithLabel(TextureGLES, kMemGfxDevice);
        // A new record goes into two places, the list of the device's textures and the id map that
        // lookups use. UnregisterNativeTexture has to undo both.
        m_Textures.push_back(t);
        TextureIdMap::UpdateTexture(texture, reinterpret_cast<uintptr_t>(t));
    }
    // GL names are 32 bits wide, so the pointer-sized handle is narrowed to its low 32 bits on
    // 64-bit platforms.
    t->name = GLuint(nativeTexture);
    // A texture made outside the device: its dimension's target, as the API's tables resolve it.
    const GLenum target = m_Api.GetTextureTarget(dimension, t->name);
    // When the API gives 0 as the target, the plain mapping from dimension to target is used.
    t->target = target ? target : TextureTargetGLES(dimension);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureGLES* t = LookupTexture(texture);
    if (!t)
        return;
    // The id leaves the map before the record is torn down, so no lookup by this id can return a
    // record about to be deleted.
    TextureIdMap::Remove(texture);
    // The texture is the caller's; a view made of it is the device's.
    m_Api.DeleteTexture(&t->linearView);
    // The list is searched by pointer, as a record does not know its own position; the cost grows
    // with the number of textures.
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i] == t)
        {
            // The last entry takes the freed place, so the order of m_Textures is not kept and
            // nothing may rely on it. The loop ends here because the entry now at this index is a
            // different one.
            m_Textures.erase_swap_back(m_Textures.begin() + i);
            break;
        }
    // Deleted only after both the map and the list have let go of it.
    DeleteWithLabel(t, kMemGfxDevice);
}

uintptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* t = LookupTexture(texture);
    // Zero stands both for an id without a record and for a record whose GL name is 0.
    return t ? uintptr_t(t->name) : 0;
}

// ---------------------------------------------------------------- transfers

int GfxDeviceGLES::SurfaceSamples(const RenderSurfaceBase* surface)
{
    // An ordinary surface carries its sample count; the back buffer's count belongs to the window
    // surface, so the context is asked instead.
    if (!surface->backBuffer)
        return surface->samples;
    GLint backSamples = 0;
    // GL_SAMPLES describes the framebuffer bound for drawing, so the answer fits the back buffer
    // only while that is the one bound.
    m_Api.glGetIntegerv(GL_SAMPLES, &backSamples);
    // GL reports 0 for a framebuffer without multisampling; this makes it 1, so that callers can
    // simply test for more than one sample.
    return backSamples > 0 ? backSamples : 1;
}

bool GfxDeviceGLES::NeedsTemporaryResolve(const RenderSurfaceBase* source, GLenum sourceFormat, GLenum otherFormat)
{
    // Only where multisampled surfaces resolve by blits (not by themselves):
    // a multisampled source, or a float format on one side only, goes
    // through a single-sample copy of the source.
    const GraphicsCapsGLES& g = GetGfxCaps().gles;
    // With automatic resolve the surface can be read directly, and without glBlitFramebuffer there
    // is no means to make the copy. A null source needs nothing either.
    if (!source || !g.hasMultisampleBlit || g.hasMultisampleAutoResolve || !m_Api.glBlitFramebuffer)
        return false;
    // An RGBA16F source going into RGBA8 takes this exit even with one sample. ReadbackImage
    // passes the same format twice, so for it only the sample count decides.
    if (g.hasFramebufferBlit && IsFloatStorage(sourceFormat) != IsFloatStorage(otherFormat))
        return true;
    return SurfaceSamples(source) > 1;
}

// Returns a temporary surface that the caller owns and must hand to ReleaseTemporary, or null when
// the active framebuffer is to be read as it is. In both cases readFramebuffer holds the
// framebuffer to bind for reading.
RenderSurfaceBase* GfxDeviceGLES::ResolveCurrentIntoTemporary(GLuint* readFramebuffer, bool needed)
{
    // Binding 0 is the draw framebuffer and 1 the read framebuffer, here and in BindFramebuffer.
    // The output is set before the early returns, so it is valid on each path out.
    const GLuint current = m_Api.GetFramebufferBinding(0);
    *readFramebuffer = current;
    RenderSurfaceBase* source = m_ActiveColor[0];
    if (!source || !needed)
        return nullptr;
    // Multisampled pixels cannot be copied or read, nor float pixels blitted
    // into other classes: a single-sample copy in the source's format first.
    const int format = source->backBuffer ? int(kRTFormatARGB32) : source->format;
    // The temporary has the full size of the source, so a caller's x and y mean the same pixels in
    // it and need no shifting.
    RenderSurfaceBase* temporary =
        CreateRenderColorSurface(CreateTextureID(), source->width, source->height, 1, 1, kTexDim2D, format, 0);
    if (temporary && (temporary->flags & kSurfaceCreateNeverUsed))
        DestroyRenderSurface(temporary);
    if (!temporary)
        return nullptr;
    const GLuint resolved = m_ContextTable.GetFramebufferManager().GetFramebufferForColor(temporary);
    // The active framebuffer becomes the source of the blit and the temporary's framebuffer its
    // target.
    m_Api.BindFramebuffer(1, current);
    m_Api.BindFramebuffer(0, resolved);
    // The scissor test also cuts what glBlitFramebuffer writes, so a scissor left on would leave
    // part of the temporary unfilled. It is turned on again below only if the device had it
    // enabled.
    m_Api.Disable(kGLCapScissorTest);
    // OpenGL ES wants identical source and destination rectangles when the read framebuffer is
    // multisampled, so the whole surface is resolved even when the caller needs just a part of it.
    m_Api.glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, source->width, source->height,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (m_ScissorEnabled)
        m_Api.Enable(kGLCapScissorTest);
    // Only the draw binding is put back. The read binding is left on the active framebuffer, and
    // the callers bind and later restore it themselves.
    m_Api.BindFramebuffer(0, current);
    *readFramebuffer = resolved;
    return temporary;
}

void GfxDeviceGLES::ReleaseTemporary(RenderSurfaceBase* temporary)
{
    // Null is accepted, so callers can pass on whatever ResolveCurrentIntoTemporary returned
    // without testing it.
    if (temporary)
        DestroyRenderSurface(temporary);
}

bool GfxDeviceGLES::CopiesByTexture(GLenum source, GLenum destination) const
{
    // The same format, or formats of one class (both normalized or both not)
    // at a desktop level, or one class where a non-float source has every
    // channel the destination has.
    if (source == destination)
        return true;
    // RGBA8 and RGBA16F differ in class, so a copy between them is refused at any level, desktop
    // included.
    if (IsNormalizedColorStorage(source) != IsNormalizedColorStorage(destination))
        return false;
    // The test relies on the order of the level enumerators: the desktop levels from GL32 to GL45
    // form one run.
    if (m_Level >= kGLESApiLevelGL32 && m_Level <= kGLESApiLevelGL45)
        return true;
    int sourceColor, sourceAlpha, destinationColor, destinationAlpha;
    StorageChannels(source, &sourceColor, &sourceAlpha);
    StorageChannels(destination, &destinationColor, &destinationAlpha);
    // A copy may drop channels but not invent them. RGBA8 into RGB565 passes, as 3 covers 3 and 1
    // covers 0; RGB565 into RGBA8 fails, as its alpha of 0 does not cover 1. The sums above zero
    // keep out formats that StorageChannels does not know. A float source gets through below
    // desktop level only by the equal-format exit at the top.
    return !IsFloatStorage(source) && sourceColor + sourceAlpha > 0 && destinationColor + destinationAlpha > 0 &&
           sourceColor >= destinationColor && sourceAlpha >= destinationAlpha;
}

// Copies a rectangle of the first active colour target to the origin of the destination, by the
// first way that suits the formats: a direct resolve of the whole surface, a draw that samples the
// source, glCopyTexSubImage2D, a framebuffer blit, or a trip through CPU memory. Invalid input
// makes it return without copying. The draw and read framebuffer bindings are as before when it is
// done.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* resolve, int x, int y,
                                          int width, int height)
{
    RenderSurfaceBase* source = m_ActiveColor[0];
    if (!destination || destination->backBuffer || !source)
        return;
    // This has to come before the bindings are read below, because the draw binding is then taken
    // to be the framebuffer of m_ActiveColor[0].
    m_ContextTable.GetFramebufferManager().ApplyPending();
    TextureID id;
    id.m_ID = destination->textureID;
    TextureGLES* target = LookupTexture(id);
    // The name in the texture record wins over the one in the surface, which serves only when the
    // id has no record.
    const GLuint destinationTexture = target ? target->name : destination->glTexture;
    // A negative origin is refused, not cut; only overlong widths and heights are trimmed below.
    if (destinationTexture == 0 || destinationTexture == GLuint(-1) || x < 0 || y < 0 || width <= 0 || height <= 0)
        return;
    // The rectangle is cut to what the source holds and the destination can take.
    if (width > source->width - x)
        width = source->width - x;
    if (height > source->height - y)
        height = source->height - y;
    if (width > destination->width)
        width = destination->width;
    if (height > destination->height)
        height = destination->height;
    // With a source 100 wide, an x of 80 and a width of 50, the width is first cut to 20, and then
    // to 16 if the destination is 16 wide. An x of 120 gives a width of -20 and ends here.
    if (width <= 0 || height <= 0)
        return;
    const GLuint savedDraw = m_Api.GetFramebufferBinding(0);
    const GLuint savedRead = m_Api.GetFramebufferBinding(1);
    // The back buffer is treated as RGBA8 throughout this method, in place of a storage format of
    // its own.
    const GLenum sourceFormat = source->backBuffer ? GLenum(GL_RGBA8) : GLenum(source->storageFormat);
    const GLenum destinationFormat = destination->storageFormat;
    FramebufferManagerGLES& framebuffers = m_ContextTable.GetFramebufferManager();

    const bool needsResolve = NeedsTemporaryResolve(source, sourceFormat, destinationFormat);
    // Each way into the destination waits for a kernel's stores into it
    // under the barrier of its own kind, issued at once.
    const uint64_t destinationWrite = target ? target->lastWrite : 0;
    // The direct resolve below writes the destination through a framebuffer, so earlier compute
    // stores into it must be visible to framebuffer access first.
    if (needsResolve)
        m_Compute.IssueIfBefore(GL_FRAMEBUFFER_BARRIER_BIT, destinationWrite);
    int sourceColor, sourceAlpha, destinationColor, destinationAlpha;
    StorageChannels(sourceFormat, &sourceColor, &sourceAlpha);
    StorageChannels(destinationFormat, &destinationColor, &destinationAlpha);
    // Resolving straight into the destination saves the temporary surface and a second copy. It
    // needs the full rectangle on both sides, since a multisampled blit can neither shift nor
    // scale, and a destination without channels the source lacks. RGB565 into RGBA8 fails the
    // alpha test and takes the longer way.
    if (needsResolve && x == 0 && y == 0 && width == source->width && height == source->height &&
        (sourceFormat == destinationFormat || (sourceColor >= destinationColor && sourceAlpha >= destinationAlpha)) &&
        destination->width == width && destination->height == height)
    {
        // The whole surface into a format that takes all it holds: the
        // resolve is the grab.
        const GLuint into = framebuffers.GetFramebufferForColor(destination);
        // The draw framebuffer at entry holds the pixels to grab, so it becomes the read side of
        // the blit.
        m_Api.BindFramebuffer(1, savedDraw);
        m_Api.BindFramebuffer(0, into);
        m_Api.Disable(kGLCapScissorTest);
        m_Api.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (m_ScissorEnabled)
            m_Api.Enable(kGLCapScissorTest);
        // This path returns early, so it has to restore both bindings on its own instead of
        // relying on the end of the method.
        m_Api.BindFramebuffer(0, savedDraw);
        m_Api.BindFramebuffer(1, savedRead);
        CheckGLError(m_Api, "grab", __FILE__, __LINE__);
        return;
    }
    GLuint read = savedDraw;
    // When no temporary comes back, read still names the active framebuffer and the paths below
    // take the pixels from there.
    RenderSurfaceBase* temporary = ResolveCurrentIntoTemporary(&read, needsResolve);
    m_Api.BindFramebuffer(1, read);
    // The remaining paths can write the destination as a texture update, which waits for compute
    // stores under a different barrier bit than a framebuffer write does.
    m_Compute.IssueIfBefore(GL_TEXTURE_UPDATE_BARRIER_BIT, destinationWrite);
    // A texture with normalized channels is drawn into the destination, so
    // that it arrives as sampling it gives (an sRGB source decoded).
    RenderSurfaceBase* from = temporary ? temporary : source;
    TextureID fromId;
    fromId.m_ID = from->textureID;
    // The back buffer has no texture that could be sampled, so it always goes on to the copy, blit
    // or read paths.
    const TextureGLES* fromTexture = from->backBuffer ? nullptr : LookupTexture(fromId);
    // The draw needs a plain 2D texture to sample; a surface with another target falls through to
    // the paths that read from the framebuffer.
    if (fromTexture && fromTexture->name != 0 && fromTexture->target == GL_TEXTURE_2D &&
        IsNormalizedColorStorage(GLenum(from->storageFormat)))
    {
        const GLuint into = framebuffers.GetFramebufferForColor(destination);
        // Both bindings move to the destination, so the source is no longer attached to the draw
        // framebuffer while it is sampled. Sampling a texture that is also being rendered to gives
        // undefined results in OpenGL ES.
        m_Api.BindFramebuffer(0, into);
        m_Api.BindFramebuffer(1, into);
        // Both rectangles have the same size, so the draw shifts the pixels from x, y to the
        // origin but does not scale them.
        framebuffers.GetBlitter().DrawRegion(*this, from->width, from->height, fromId, RectInt{x, y, width, height},
                                             RectInt{0, 0, width, height});
        // Only the draw binding is restored here; the read binding is restored for all of these
        // paths at the end.
        m_Api.BindFramebuffer(0, savedDraw);
    }
    else if (CopiesByTexture(GLenum(from->backBuffer ? GLenum(GL_RGBA8) : GLenum(from->storageFormat)),
                             destinationFormat))
    {
        // glCopyTexSubImage2D writes to the bound texture and reads from the read framebuffer set
        // above. It does not allocate, so the rectangle must fit in level 0 as it is, which the
        // cuts to the destination's size see to.
        m_Api.BindTexture(0, destinationTexture, GL_TEXTURE_2D);
        m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    else if (IsNormalizedColorStorage(sourceFormat) == IsNormalizedColorStorage(destinationFormat) &&
             GetGfxCaps().gles.hasFramebufferBlit && m_Api.glBlitFramebuffer)
    {
        // Reached by formats of one class that a texture copy cannot take, such as RGBA16F into
        // R11F_G11F_B10F below desktop level.
        const GLuint into = framebuffers.GetFramebufferForColor(destination);
        m_Api.BindFramebuffer(0, into);
        m_Api.Disable(kGLCapScissorTest);
        // The blit takes corners, not sizes: an x of 16 with a width of 32 is passed as 16 and 48.
        m_Api.glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (m_ScissorEnabled)
            m_Api.Enable(kGLCapScissorTest);
        m_Api.BindFramebuffer(0, savedDraw);
    }
    else
    {
        // Different format classes: through 8-bit RGBA, which becomes the destination's level 0.
        m_Compute.IssueIfBefore(GL_PIXEL_BUFFER_BARRIER_BIT, destinationWrite);
        // Four bytes per pixel, so 100 by 50 pixels take 20000 bytes. The factors are widened to
        // size_t before they are multiplied, so that the product is not computed as an int.
        dynamic_array<uint8_t> pixels(size_t(width) * size_t(height) * 4, uint8_t(0), kMemTempAlloc);
        if (!from->backBuffer && IsFloatStorage(GLenum(from->storageFormat)))
        {
            // A float framebuffer is read only as floats: clamped to bytes here.
            dynamic_array<float> floats(pixels.size(), 0.0f, kMemTempAlloc);
            m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, floats.data());
            for (size_t i = 0; i < floats.size(); ++i)
            {
                // Values outside 0 to 1 are cut first, because converting a float that does not
                // fit into a byte is undefined. Adding 0.5 rounds to the nearest step: 0.5 becomes
                // 128, and 2.5 becomes 255.
                const float v = floats[i] < 0.0f ? 0.0f : floats[i] > 1.0f ? 1.0f : floats[i];
                pixels[i] = uint8_t(v * 255.0f + 0.5f);
            }
        }
        else
            m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.BindTexture(0, destinationTexture, GL_TEXTURE_2D);
        // OpenGL ES 2.0 wants the internal format of glTexImage2D to equal the unsized pixel
        // format; later levels take the sized one.
        const GLenum internal = m_Level == kGLESApiLevelES20 ? GLenum(GL_RGBA) : GLenum(GL_RGBA8);
        // This allocates level 0 anew, so the texture takes on the size of the grabbed rectangle
        // and the 8-bit format, whatever it had before.
        m_Api.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           pixels.data());
        // The record has to follow the new storage, because the copy methods check block size and
        // bounds against these fields and not against GL.
        if (target)
        {
            target->width = width;
            target->height = height;
            target->internalFormat = internal;
        }
    }
    // Binding the saved framebuffer first means that the temporary's framebuffer is no longer the
    // read binding when the temporary is destroyed.
    m_Api.BindFramebuffer(1, savedRead);
    ReleaseTemporary(temporary);
    CheckGLError(m_Api, "grab", __FILE__, __LINE__);
}

// Reads a rectangle of the first active colour target into a CPU image at destX, destY. The pixels
// go from the framebuffer, resolved first if needed, to a scratch buffer, and
// ConvertReadbackIntoImageGLES then turns them into the image's format. False means bad input, a
// GL error or a failed conversion.
bool GfxDeviceGLES::ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    m_ContextTable.GetFramebufferManager().ApplyPending();
    // Compute stores still waiting for a barrier must be made visible before their results are
    // read.
    m_Compute.IssuePendingBarriers();
    RenderSurfaceBase* source = m_ActiveColor[0];
    // Unlike the grab, a rectangle that sticks out of the source is refused as a whole and not
    // trimmed, so a successful call covers each requested pixel. Comparing with the room left
    // after x and y avoids an overflow in a sum.
    if (!source || x < 0 || y < 0 || width <= 0 || height <= 0 || width > source->width - x ||
        height > source->height - y)
        return false;
    const bool sourceFloat = !source->backBuffer && IsFloatStorage(GLenum(source->storageFormat));
    const GLuint savedRead = m_Api.GetFramebufferBinding(1);
    GLuint read = 0;
    const GLenum format = source->backBuffer ? GLenum(GL_RGBA8) : GLenum(source->storageFormat);
    // With the same format on both sides the float test can never ask for a temporary; only a
    // multisampled source does.
    RenderSurfaceBase* temporary = ResolveCurrentIntoTemporary(&read, NeedsTemporaryResolve(source, format, format));
    m_Api.BindFramebuffer(1, read);
    // Always through scratch: four floats per pixel from a float surface, four bytes otherwise.
    dynamic_array<uint8_t> pixels(size_t(width) * size_t(height) * (sourceFloat ? 16 : 4), uint8_t(0), kMemTempAlloc);
    // A 64 by 64 rectangle fills 65536 bytes as floats and 16384 as bytes. Both kinds of row are
    // multiples of four bytes long, so the default pack alignment adds no padding between them.
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, sourceFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels.data());
    m_Api.BindFramebuffer(1, savedRead);
    // The pixels are in CPU memory by now, so the temporary can go before they are converted.
    ReleaseTemporary(temporary);
    const bool read_ok = CheckGLError(m_Api, "readback", __FILE__, __LINE__);
    // After a GL error the conversion is not run, so the image is not written from a scratch
    // buffer that may hold only its initial zeros.
    return read_ok && ConvertReadbackIntoImageGLES(pixels.data(), sourceFloat, width, height, image, destX, destY);
}

// Draws the surface over the current target through a texture id that is pointed at the surface's
// GL texture. It names no destination itself, so the target to present into must have been set up
// before the call.
bool GfxDeviceGLES::PresentBlit(RenderSurfaceBase* source, TextureID blitTexture)
{
    if (!source || source->glTexture == 0 || source->glTexture == GLuint(-1) || !blitTexture.IsValid())
        return false;
    // The blit texture names the surface's own GL texture; its record never
    // owns it (made as a native texture when missing).
    TextureGLES* t = LookupTexture(blitTexture);
    if (!t)
    {
        RegisterNativeTexture(blitTexture, source->glTexture, kTexDim2D);
        t = LookupTexture(blitTexture);
    }
    if (!t)
        return false;
    // The record is rewritten on each call, as the surface may have another GL texture or size
    // than at the last present. The blit then samples the current one.
    t->name = source->glTexture;
    t->target = GL_TEXTURE_2D;
    t->width = source->width;
    t->height = source->height;
    // Whatever the frame left bound, the blit starts from the reset state
    // over the whole target.
    InvalidateState();
    DisableScissor();
    GetPresentBlitterGLES(*this).DrawFull(*this, blitTexture);
    CheckGLError(m_Api, "present blit", __FILE__, __LINE__);
    // True says that the blit was issued; the outcome of the GL check above does not change it.
    return true;
}

bool PresentBlitGLES(GfxDevice* device, RenderSurfaceBase* source, TextureID blitTexture)
{
    // The cast gives null for a null device as well as for one of another back-end, and both end
    // in false.
    auto* gles = dynamic_cast<GfxDeviceGLES*>(device);
    return gles && gles->PresentBlit(source, blitTexture);
}

// Lets a plug-in replace the contents of level 0. The Begin callback sees the texture's format and
// size and may set a data pointer, the data is uploaded, and the End callback follows. Without a
// known texture or a callback neither event is sent.
void GfxDeviceGLES::InvokePluginTextureUpdate(RenderingPluginCallback callback,
                                              RenderingPluginTextureUpdateData& update)
{
    TextureID id;
    id.m_ID = update.textureID;
    const TextureGLES* t = id.IsValid() ? LookupTexture(id) : nullptr;
    if (!t || !callback)
        return;
    // Uploaded textures keep their texture format, surfaces their storage.
    const GraphicsFormat format = t->format != 0 ? GetGraphicsFormat(t->format, false)
                                                 : m_Api.GetGraphicsFormatFromInternalFormat(t->internalFormat);
    update.format = uint32_t(format);
    update.width = uint32_t(t->width);
    update.height = uint32_t(t->height);
    update.bytesPerPixel = GetGraphicsFormatDesc(format).blockSize;
    // Cleared before the callback, so a pointer left over from an earlier use of the structure
    // cannot be mistaken for new data.
    update.data = nullptr;
    RunPluginCallback(callback, kRenderingPluginTextureUpdateBegin, &update);
    // The callback may have deleted the texture: its record is looked up again.
    t = LookupTexture(id);
    // Leaving data null is how the callback declines the update; the upload is then skipped but
    // the End event still follows.
    if (update.data && t && t->name != 0)
    {
        // Size and pixel size are read back from the structure after the callback, so values it
        // changed are the ones used. With 256 by 256 pixels of 4 bytes this is 262144.
        const int bytes = int(update.width * update.height * update.bytesPerPixel);
        m_Api.UploadTextureLevel(t->name, t->target, 0, format, 0, int(update.width), int(update.height), 1, bytes,
                                 update.data);
        CheckGLError(m_Api, "plug-in texture update", __FILE__, __LINE__);
    }
    // Sent whether or not anything was uploaded, so each Begin event has its End. The data pointer
    // is still in the structure, and the upload call has returned by then.
    RunPluginCallback(callback, kRenderingPluginTextureUpdateEnd, &update);
}

// Copies the depth of the active target into the texture of depthSurface with a framebuffer blit,
// which also resolves multisampled depth. It returns silently when there is no active depth, no
// blit function or no texture to write to.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface)
{
    m_ContextTable.GetFramebufferManager().ApplyPending();
    if (!depthSurface || !m_Api.glBlitFramebuffer || !m_ActiveDepth)
        return;
    TextureID id;
    id.m_ID = depthSurface->textureID;
    const TextureGLES* t = LookupTexture(id);
    if (!t || t->name == 0)
        return;
    // The blit writes the texture as a framebuffer attachment, so it waits for earlier compute
    // stores into it under the framebuffer barrier.
    m_Compute.IssueIfBefore(GL_FRAMEBUFFER_BARRIER_BIT, t->lastWrite);
    const GLuint into = m_ContextTable.GetFramebufferManager().GetFramebufferForDepth(depthSurface);
    const GLuint current = m_Api.GetFramebufferBinding(0);
    const GLuint savedRead = m_Api.GetFramebufferBinding(1);
    // The smaller of both sizes keeps the rectangle inside each surface: an 800 by 600 target and
    // a 1024 by 1024 texture copy 800 by 600 pixels, and the rest of the texture is left alone.
    const int width = depthSurface->width < m_ActiveDepth->width ? depthSurface->width : m_ActiveDepth->width;
    const int height = depthSurface->height < m_ActiveDepth->height ? depthSurface->height : m_ActiveDepth->height;
    m_Api.BindFramebuffer(1, current);
    m_Api.BindFramebuffer(0, into);
    m_Api.Disable(kGLCapScissorTest);
    // Depth can be blitted only with GL_NEAREST, and a multisampled source needs equal rectangles,
    // so this copies one to one from the origin.
    m_Api.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (m_ScissorEnabled)
        m_Api.Enable(kGLCapScissorTest);
    // Both bindings return to what they were at entry, so rendering goes on into the active
    // target.
    m_Api.BindFramebuffer(0, current);
    m_Api.BindFramebuffer(1, savedRead);
    CheckGLError(m_Api, "depth resolve", __FILE__, __LINE__);
}
