// The API layer's texture storage: names, allocation (immutable where the
// format row asks for it), level and region uploads, mips, sparse storage
// and debug labels. Every operation binds its texture on the active unit
// and puts the unit's previous binding back afterwards.
#include <cstdio>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TextureTransfersGLES.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Targets whose storage and uploads go through the 3D entry points, with depth or layers as the
// third size. A plain cube map is not among them: it is handled as six 2D faces.
bool IsVolumeOrArrayTarget(GLenum target)
{
    return target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}
} // namespace

// Returns what the unit held, which the caller must hand to RestoreBinding on every way out, early
// returns included. When no target is recorded for the unit, the work target stands in, so the
// restore still has a target to bind to.
GLESApi::ActiveBinding GLESApi::BindForWork(GLuint texture, GLenum target)
{
    const int unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    const ActiveBinding previous{m_Textures[unit], m_TextureTargets[unit] ? m_TextureTargets[unit] : GLenum(target)};
    BindTextureOnActiveUnit(texture, target);
    return previous;
}

void GLESApi::RestoreBinding(const ActiveBinding& previous)
{
    BindTextureOnActiveUnit(previous.texture, previous.target);
}

// The name has no type yet; its first bind to a target fixes that, which AllocateTexture does
// through BindForWork.
GLuint GLESApi::GenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// The level count AllocateTexture returns is dropped here; a caller that needs it generates the
// name and allocates in two steps.
GLuint GLESApi::CreateTexture(GLenum target, GraphicsFormat format, int mipCount, int width, int height, int depth)
{
    const GLuint name = GenTexture();
    AllocateTexture(name, target, format, mipCount, width, height, depth);
    return name;
}

// Returns the level count computed from the format and mipCount, also when nothing is allocated
// because the storage is already immutable or the target's dimension is outside the handled range.
int GLESApi::AllocateTexture(GLuint texture, GLenum target, GraphicsFormat format, int mipCount, int width, int height,
                             int depth)
{
    const GLESFormatRow& row = m_Translation.GetFormat(format);
    const int dimension = m_Translation.GetTextureDimension(target);
    const int levels = ComputeAllocatedLevels(format, mipCount);
    const ActiveBinding previous = BindForWork(texture, target);
    // Immutable storage cannot be specified a second time, so such a texture is left as it is. The
    // check comes after the bind because it is given only the target.
    if (HasImmutableStorage(target))
    {
        RestoreBinding(previous);
        return levels;
    }
    // GL's default minifying filter expects mips, and a texture lacking them would be incomplete
    // and not sample properly. Nearest without mips is therefore set when mipCount is below 2.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (m_Features.atLeastES3)
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // The index of the last level, not a count: 5 levels give 4. It keeps sampling from expecting
    // smaller levels than those allocated.
    if (m_Features.mipMaxLevel)
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    const bool compressed = IsCompressedFormat(format);
    // The entry point is tested as well as the format's flag, so a driver without glTexStorage2D
    // falls through to the mutable path below.
    if ((row.flags & kGLESFormatTextureStorage) && glTexStorage2D)
    {
        // With the textureMaxLevel feature the requested mipCount is used as given; otherwise the
        // computed level count is.
        const int storageLevels = m_Features.textureMaxLevel ? mipCount : levels;
        if (IsVolumeOrArrayTarget(target))
            glTexStorage3D(target, storageLevels, row.internalFormat, width, height, depth);
        else
            glTexStorage2D(target, storageLevels, row.internalFormat, width, height);
    }
    else if (dimension >= kGLESTexDim2D && dimension <= kGLESTexDimCubeArray)
    {
        // A cube map needs all six faces specified, each through its own target counted up from
        // positive X; other 2D targets take one pass.
        const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        if (compressed)
        {
            // The driver checks the size even without data: whole blocks of level 0.
            const GLsizei size = GLsizei(CompressedLevelSizeGLES(format, width, height));
            // The 3D call wants the size of all layers together, so 3 layers pass three times the
            // size of one.
            if (IsVolumeOrArrayTarget(target))
                glCompressedTexImage3D(target, 0, row.internalFormat, width, height, depth, 0, size * depth, nullptr);
            else
                for (int face = 0; face < faces; ++face)
                    glCompressedTexImage2D(faces == 6 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target, 0,
                                           row.internalFormat, width, height, 0, size, nullptr);
        }
        else
        {
            // OpenGL ES 2.0 wants the internal format equal to the external one.
            const GLint internal = GLint(m_Level == kGLESApiLevelES20 ? row.externalFormat : row.internalFormat);
            if (IsVolumeOrArrayTarget(target))
                glTexImage3D(target, 0, internal, width, height, depth, 0, row.externalFormat, row.type, nullptr);
            else
                for (int face = 0; face < faces; ++face)
                    glTexImage2D(faces == 6 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target, 0, internal,
                                 width, height, 0, row.externalFormat, row.type, nullptr);
        }
        // The remaining levels; block formats have no generated mips and
        // get theirs from their uploads.
        if (mipCount >= 2 && !compressed)
            glGenerateMipmap(target);
    }
    RestoreBinding(previous);
    return levels;
}

// Fills one level, and for cube maps and arrays one face or starting layer of it. The meaning of
// faceOrLayer follows the target: face 2 of a cube map selects positive Y, layer 3 of an array
// becomes z offset 3, and other targets ignore it. imageSize reaches GL only for compressed
// formats.
void GLESApi::UploadTextureLevel(GLuint texture, GLenum target, int faceOrLayer, GraphicsFormat format, int level,
                                 int width, int height, int depth, int imageSize, const void* data)
{
    const GLESFormatRow& row = m_Translation.GetFormat(format);
    const bool compressed = IsCompressedFormat(format);
    const bool array = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    const GLenum faceTarget =
        target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrLayer) : target;
    const ActiveBinding previous = BindForWork(texture, target);
    // Arrays go this way even without the storage flag, because respecifying the level would
    // replace all its layers instead of one.
    if ((row.flags & kGLESFormatTextureStorage) || array)
    {
        // Immutable storage (and array layers) are filled in place.
        if (compressed && array)
            glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.internalFormat,
                                      imageSize, data);
        else if (compressed)
            glCompressedTexSubImage2D(faceTarget, level, 0, 0, width, height, row.internalFormat, imageSize, data);
        else if (target == GL_TEXTURE_3D)
            glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, row.externalFormat, row.type, data);
        else if (array)
            glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.externalFormat, row.type, data);
        else
            glTexSubImage2D(faceTarget, level, 0, 0, width, height, row.externalFormat, row.type, data);
    }
    else if (compressed)
        glCompressedTexImage2D(faceTarget, level, row.internalFormat, width, height, 0, imageSize, data);
    else
    {
        // The internal format must follow the same rule as in AllocateTexture, or this level would
        // not match the others and the texture would be incomplete.
        const GLint internal = GLint(m_Level == kGLESApiLevelES20 ? row.externalFormat : row.internalFormat);
        if (target == GL_TEXTURE_3D)
            glTexImage3D(target, level, internal, width, height, depth, 0, row.externalFormat, row.type, data);
        else
            glTexImage2D(faceTarget, level, internal, width, height, 0, row.externalFormat, row.type, data);
    }
    RestoreBinding(previous);
}

// Only sub-image calls are made, so the level must already be allocated and the region must lie
// inside it. The z and depth arguments reach GL only for uncompressed 3D textures, and imageSize
// only for compressed formats.
void GLESApi::UploadTextureRegion(GLuint texture, GLenum target, GraphicsFormat format, int level, int x, int y, int z,
                                  int width, int height, int depth, int imageSize, const void* data)
{
    const GLESFormatRow& row = m_Translation.GetFormat(format);
    const ActiveBinding previous = BindForWork(texture, target);
    if (IsCompressedFormat(format))
        glCompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, imageSize, data);
    else if (target == GL_TEXTURE_3D)
        glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
    else
        glTexSubImage2D(target, level, x, y, width, height, row.externalFormat, row.type, data);
    RestoreBinding(previous);
}

// Rebuilds the smaller levels from the base level, so it belongs after the base level's uploads;
// anything uploaded to those smaller levels before is overwritten.
void GLESApi::GenerateMipmaps(GLuint texture, GLenum target)
{
    const ActiveBinding previous = BindForWork(texture, target);
    glGenerateMipmap(target);
    RestoreBinding(previous);
}

// Copies between textures by name, so no binding is touched. Without glCopyImageSubData nothing is
// copied and the caller is not told. Every slice is copied for each of levelCount levels, both
// sides stepping up one level at a time.
void GLESApi::CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceX, int sourceY,
                               int sourceZ, int sourceSlice, GLuint destination, GLenum destinationTarget,
                               int destinationLevel, int destinationX, int destinationY, int destinationZ,
                               int destinationSlice, int width, int height, int depth, int sliceCount, int levelCount)
{
    if (!glCopyImageSubData)
        return;
    // A 3D texture's layers are its depth slices, counted from z.
    const int sourceLayer = sourceTarget == GL_TEXTURE_3D ? sourceZ : sourceSlice;
    const bool destination3D = destinationTarget == GL_TEXTURE_3D;
    const int destinationLayer = destination3D ? destinationZ : destinationSlice;
    // The size of a dimension some levels down, never below 1: a width of 5 gives 5, 2, 1, 1.
    auto halved = [](int size, int level) { return size >> level > 0 ? size >> level : 1; };
    for (int i = 0; i < sliceCount; ++i)
        for (int j = 0; j < levelCount; ++j)
            glCopyImageSubData(source, sourceTarget, sourceLevel + j, sourceX, sourceY, sourceLayer + i, destination,
                               destinationTarget, destinationLevel + j, destinationX, destinationY,
                               destinationLayer + i, halved(width, j), halved(height, j),
                               destination3D ? halved(depth, j) : depth);
}

// Takes no texture name: it works on the texture bound to the target on the active unit, which the
// caller must bind first. A false return comes before any storage is made and leaves the outputs
// unwritten; each output pointer may be null.
bool GLESApi::CreateSparseTexture(GLenum target, GraphicsFormat format, int mipCount, int width, int height,
                                  int* pageWidthOut, int* pageHeightOut, int* sparseLevelsOut)
{
    if (!m_Features.sparseTextures)
        return false;
    const GLenum internalFormat = m_Translation.GetFormat(format).internalFormat;
    GLint pageWidth = 0, pageHeight = 0;
    glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &pageWidth);
    glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &pageHeight);
    // -1: any size; 0 takes only an empty axis.
    auto fits = [](GLint page, int size) { return page == -1 || (page > 0 ? size % page == 0 : size == 0); };
    if (!fits(pageWidth, width) || !fits(pageHeight, height))
    {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                      "trying to create texture of size %ix%i",
                      int(pageWidth), int(pageHeight), width, height);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // Has to precede the storage call, because a texture cannot be made sparse once its storage is
    // immutable.
    glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, 1);
    glTexStorage2D(target, mipCount, internalFormat, width, height);
    GLint sparseLevels = 0;
    glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &sparseLevels);
    if (pageWidthOut)
        *pageWidthOut = pageWidth;
    if (pageHeightOut)
        *pageHeightOut = pageHeight;
    if (sparseLevelsOut)
        *sparseLevelsOut = sparseLevels;
    // Levels from sparseLevels on are the mip tail, too small to be paged one by one, so memory is
    // committed for it here. For 1024x512 with 3 sparse levels the committed area is level 3,
    // 128x64. The larger levels stay without memory until CommitTexturePages is called.
    if (sparseLevels < mipCount)
    {
        const int w = width >> sparseLevels > 1 ? width >> sparseLevels : 1;
        const int h = height >> sparseLevels > 1 ? height >> sparseLevels : 1;
        glTexPageCommitmentEXT(target, sparseLevels, 0, 0, 0, w, h, 1, GL_TRUE);
    }
    return true;
}

// Like CreateSparseTexture, acts on the texture currently bound to the target. GL wants offsets on
// page boundaries, and sizes in whole pages unless the region reaches the level's edge.
void GLESApi::CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth,
                                 bool commit)
{
    if (m_Features.sparseTextures)
        glTexPageCommitmentEXT(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

void GLESApi::SetObjectLabel(int objectType, GLuint name, const char* label)
{
    // The range check guards the identifier lookup. The length of 0 passed to GL means the label
    // is null-terminated.
    if (m_Features.debugLabels && objectType >= 0 && objectType < kGLESLabelTypeCount && label)
        glLabelObjectEXT(m_Translation.GetLabelIdentifier(objectType), name, 0, label);
}

// When labels are unavailable or the type is out of range, length and buffer are left untouched,
// so the caller should initialise them before the call.
void GLESApi::GetObjectLabel(int objectType, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer)
{
    if (m_Features.debugLabels && glGetObjectLabelEXT && objectType >= 0 && objectType < kGLESLabelTypeCount)
        glGetObjectLabelEXT(m_Translation.GetLabelIdentifier(objectType), name, bufferSize, length, buffer);
}
