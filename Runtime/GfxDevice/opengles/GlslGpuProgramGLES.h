#pragma once
// A GLSL program: the vertex and fragment stages cut from one source text,
// compiled and linked with their logs reported, its vertex attributes bound
// by name to vertex channels, and its uniforms reflected into parameters.
// A program that failed to build stays not supported and binds nothing.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class GlslGpuProgramGLES final : public GpuProgram
{
public:
    GlslGpuProgramGLES(GLESApi& api, int programType, const CoreString& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    GLuint GetProgramName() const { return m_Program; }
    // Vertex channels the program reads (bit i = channel i), in attribute order.
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const GpuProgramParameters& GetParameters() const { return m_Params; }
    // Sets the uniforms from a value stream of these parameters; values equal
    // to the last ones sent are skipped.
    void ApplyValues(const uint8_t* stream, size_t size);
    // Sends the builtin matrices the program reads.
    void ApplyBuiltinMatrices(const float matrices[kBuiltinMatrixSlotCount][16]);
    bool UsesBuiltinMatrices() const { return m_UsesBuiltins; }

private:
    bool CompileAndLink(const CoreString& vertex, const CoreString& fragment);
    void Reflect();
    void SetUniform(size_t parameter, const float* values, int32_t floats);

    GLESApi& m_Api;
    GLuint m_Program = 0;
    uint32_t m_ChannelMask = 0;
    bool m_UsesBuiltins = false;
    GpuProgramParameters m_Params;
    dynamic_array<GLenum> m_UniformTypes = dynamic_array<GLenum>(kMemGfxDevice);
    dynamic_array<int32_t> m_CacheOffsets = dynamic_array<int32_t>(kMemGfxDevice);
    dynamic_array<float> m_UniformCache = dynamic_array<float>(kMemGfxDevice);
};

// Inserts `text` after the source's header (leading preprocessor lines and comments).
CoreString InsertAfterShaderHeader(const CoreString& source, const char* text);
