#pragma once
// The OpenGL ES values of the engine's device-independent ones: the
// internal format, external format and type of every graphics format (with
// the adjustments the context level and capabilities call for), the
// attribute type of every vertex format, the GL target of every texture
// dimension, the dimension of every GLSL sampler type, the framebuffer
// targets for drawing and reading, and the debug-label object identifiers.
// Filled once when the device starts, read-only afterwards.
#include <cstdint>

#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/EntryPointsGLES.h"

struct GraphicsCaps;

// Texture dimensions as the engine numbers them.
enum : int
{
    kGLESTexDim2D = 2,
    kGLESTexDim3D = 3,
    kGLESTexDimCube = 4,
    kGLESTexDim2DArray = 5,
    kGLESTexDimCubeArray = 6,
    kGLESTexDimBuffer = 7,
};

// Flag bit of a format row: allocate with glTexStorage2D / glTexStorage3D.
constexpr uint32_t kGLESFormatTextureStorage = 1;

struct GLESFormatRow
{
    GLenum internalFormat = 0; // 0: the format has no OpenGL ES form
    GLenum externalFormat = 0; // 0 for compressed formats
    GLenum type = 0;           // 0 for compressed formats
    uint32_t flags = 0;
};

// Bits above the GL type in a vertex-format entry.
constexpr uint64_t kGLESVertexFormatInteger = uint64_t(1) << 32;
constexpr uint64_t kGLESVertexFormatNormalized = uint64_t(1) << 33;
constexpr int kGLESVertexFormatCount = 13;
constexpr int kGLESLabelTypeCount = 10;

class GLESTranslation
{
public:
    // Format table, sampler types, vertex formats, label ids, framebuffer targets.
    void Init(const GraphicsCaps& caps, int level);

    // `format` must be a graphics format (0 to 145).
    const GLESFormatRow& GetFormat(GraphicsFormat format) const { return m_Formats[format]; }
    // The GL type in the low 32 bits, the integer and normalized bits above.
    uint64_t GetVertexFormat(int vertexFormat) const { return m_VertexFormats[vertexFormat]; }
    // 0 draw, 1 read.
    GLenum GetFramebufferTarget(int which) const { return m_FramebufferTargets[which]; }
    // Object types 0 to 9: buffer, shader, program, vertex array, query,
    // transform feedback, sampler, texture, renderbuffer, framebuffer.
    GLenum GetLabelIdentifier(int objectType) const { return m_LabelIds[objectType]; }
    // 2 to 7 for a target this layer knows, -1 otherwise.
    int GetTextureDimension(GLenum target) const;
    // The default target and none further: every dimension has one.
    int GetTargetCount(int dimension) const;
    // i = 0 the default target of the dimension; 0 when there is none.
    GLenum GetTarget(int dimension, int i) const;
    // Texture dimension a GLSL sampler type reads, -1 for types without one.
    int GetSamplerDimension(GLenum samplerType) const;

private:
    void InitFormats(const GraphicsCaps& caps, int level);

    GLenum m_FramebufferTargets[2] = {};
    struct SamplerDimension
    {
        GLenum type;
        int dimension;
    };
    SamplerDimension m_SamplerDimensions[21] = {};
    int m_SamplerDimensionCount = 0;
    GLESFormatRow m_Formats[kGraphicsFormatCount] = {};
    uint64_t m_VertexFormats[kGLESVertexFormatCount] = {};
    GLenum m_LabelIds[kGLESLabelTypeCount] = {};
};

// The default GL target of a texture dimension (2 to 7), 0 for others.
GLenum DefaultTextureTargetGLES(int dimension);
// The graphics format a GL internal format stands for; formats this layer
// does not list answer 8 (four 8-bit channels).
GraphicsFormat GetGraphicsFormatFromInternalFormatGLES(GLenum internalFormat);

// What a GLSL uniform type is as an image: 0 no image, 1 an image, 2 a
// buffer image (its unit carries bit 30).
int GLSLImageKind(GLenum type);
