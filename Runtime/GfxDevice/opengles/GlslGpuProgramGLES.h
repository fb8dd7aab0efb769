#pragma once
// A GLSL program: the vertex and fragment stages cut from one source text,
// compiled and linked with their logs reported, its vertex attributes bound
// by name to vertex channels, and its uniforms reflected into parameters.
// A program that failed to build stays not supported and binds nothing.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

struct GraphicsCaps;

class GlslGpuProgramGLES final : public GpuProgram
{
public:
    // With a constant-buffer set, the program's uniform blocks are fed from
    // the set's buffers (one per block name and size).
    GlslGpuProgramGLES(GLESApi& api, int programType, const CoreString& source, CreateGpuProgramOutput& output,
                       ConstantBuffersGLES* constantBuffers = nullptr);
    ~GlslGpuProgramGLES() override;
    // The program as the OpenGL ES program it is (the one operation this
    // class adds to GpuProgram's).
    virtual GlslGpuProgramGLES* GetGlslProgram() { return this; }

    GLuint GetProgramName() const { return m_Program; }
    // The GL shader object of a stage (1 vertex to 5 domain), 0 when none.
    GLuint GetShaderName(int stage) const { return stage >= 1 && stage <= 5 ? m_ShaderNames[stage] : 0; }
    // Clip distances the vertex stage writes (bit n = distance n).
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    // Vertex channels the program reads (bit i = channel i), in attribute order.
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    // By stage index: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    bool IsStagePresent(int stage) const { return stage >= 1 && stage <= 5 && m_StagePresent[stage]; }
    bool HasTessellation() const { return m_StagePresent[4] || m_StagePresent[5]; }
    // Vertices per patch the hull stage makes (0 without one).
    int32_t GetPatchVertices() const { return m_PatchVertices; }
    // The engine topology the geometry stage takes in, -1 without one.
    int32_t GetGeometryInputTopology() const { return m_GeometryTopology; }
    const GpuProgramParameters& GetParameters() const { return m_Params; }
    // Sets the uniforms and fills the blocks from a value stream of these
    // parameters (values equal to the last ones sent are skipped); the
    // stream's textures, buffers and samplers go to `contents` for the
    // device to bind. With `builtinsOnly`, only builtin-named values and
    // textures are taken. False for a stream cut short.
    bool ApplyValues(const uint8_t* stream, size_t size, GpuProgramParameters::StreamContents& contents,
                     bool builtinsOnly = false);
    // Sends the builtin matrices the program reads.
    // Only the slots whose bit is set in `slots`.
    void ApplyBuiltinMatrices(const float matrices[kBuiltinMatrixSlotCount][16], uint32_t slots = ~0u);
    bool UsesBuiltinMatrices() const { return m_UsesBuiltins; }
    // Points the set's binding indices at this program's blocks (on bind).
    void BindConstantBuffers() const;
    struct UniformBlock
    {
        int32_t nameId;
        uint32_t size;
        int32_t bindIndex;
        int32_t bufferIndex; // in the constant-buffer set
    };
    const dynamic_array<UniformBlock>& GetUniformBlocks() const { return m_Blocks; }

    // The stage's name in a compile failure's report, by GL shader type
    // ("unknown" for a type that is no stage).
    static const char* StageName(GLenum shaderType);

private:
    // Stages with empty sources are left out.
    bool CompileAndLink(const CoreString& vertex, const CoreString& fragment, const CoreString& geometry,
                        const CoreString& hull, const CoreString& domain);
    // The names found that are not builtin names go into `names` (when given).
    void Reflect(dynamic_array<int32_t>* names);
    // An atomic counter named "<block>_counter": the storage block of that
    // name takes its binding and offset.
    struct StorageCounter
    {
        int32_t nameId;
        int32_t binding;
        int32_t offset;
    };
    void ReflectStorageBlocks(dynamic_array<StorageCounter>& counters, dynamic_array<int32_t>* names);
    // Sorts the value list into floats, vectors and matrices (the program's
    // records of each value follow), then lays out the shadow copy.
    void SortValuesAndBuildCache();
    void SetUniform(size_t parameter, const float* values, int32_t floats);

    void ReflectUniformBlocks();

    // Per value parameter: its block (-1: a loose uniform) and the block layout strides.
    struct BlockMember
    {
        int32_t block;
        int32_t arrayStride;
        int32_t matrixStride;
    };
    // How the program takes one value: what the reflection found of it.
    struct ValueRecord
    {
        int32_t nameId;
        int32_t index;
        int32_t block;
        BlockMember member;
        GLenum type;
        bool asVectors;
    };
    // Sends one value (stream elements of four floats, sixteen for a
    // matrix); with `cache`, values equal to the cached ones are skipped.
    void SendValue(const GpuProgramParameters::ValueParameter& p, const ValueRecord& record, float* cache,
                   const float* values, int32_t floats);
    void WriteBlockMember(const GpuProgramParameters::ValueParameter& p, const ValueRecord& record, const float* data,
                          int32_t elements);

    GLESApi& m_Api;
    ConstantBuffersGLES* m_ConstantBuffers = nullptr;
    dynamic_array<UniformBlock> m_Blocks = dynamic_array<UniformBlock>(kMemGfxDevice);
    // The reflection's records in the order found, until the sort orders them.
    dynamic_array<ValueRecord> m_Records = dynamic_array<ValueRecord>(kMemGfxDevice);
    // The builtin matrices' records by slot.
    ValueRecord m_SlotRecords[kBuiltinMatrixSlotCount] = {};
    dynamic_array<BlockMember> m_Members = dynamic_array<BlockMember>(kMemGfxDevice);
    // The GL shader objects by stage index (0 is never filled).
    GLuint m_ShaderNames[6] = {};
    GLuint m_Program = 0;
    uint32_t m_ChannelMask = 0;
    uint32_t m_ClipDistanceMask = 0;
    bool m_StagePresent[6] = {};
    int32_t m_PatchVertices = 0;
    int32_t m_GeometryTopology = -1;
    bool m_UsesBuiltins = false;
    GpuProgramParameters m_Params;
    dynamic_array<GLenum> m_UniformTypes = dynamic_array<GLenum>(kMemGfxDevice);
    // Matrices set as arrays of column vectors.
    dynamic_array<bool> m_AsVectors = dynamic_array<bool>(kMemGfxDevice);
    dynamic_array<int32_t> m_CacheOffsets = dynamic_array<int32_t>(kMemGfxDevice);
    dynamic_array<float> m_UniformCache = dynamic_array<float>(kMemGfxDevice);
};

// Inserts `text` after the source's header (leading preprocessor lines and comments).
CoreString InsertAfterShaderHeader(const CoreString& source, const char* text);
// The vertex stage's text as this driver takes it. False (reported): the
// text samples textures, which this device's vertex stage cannot.
bool PrepareVertexSourceGLES(CoreString& source, const GraphicsCaps& caps);
// The clip distances a vertex text declares it writes.
uint32_t ClipDistanceMaskOfVertexSource(const CoreString& source);
// The fragment stage's text as this driver takes it.
CoreString PrepareFragmentSourceGLES(const CoreString& source, const GraphicsCaps& caps);
