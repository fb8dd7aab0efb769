#pragma once
// Metal GPU programs: one stored Metal sub-program of one stage (its blob
// holds a source offset, the entry point and the library source of that
// stage), compiled by the Metal framework into a library per remap key. A
// pass binds its vertex program and then its fragment program; the pipeline
// pairs their functions. Parameters are reflected from the library's
// constant block; values are kept in the program's own constant memory
// and handed to each draw.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "platform/mtl/Library.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::mtl
{
class Device;
}

constexpr uint64_t kMetalNoRemapKey = 0x0123456701234567ull;

// The define lines a remap key puts in front of the source (empty for the
// no-remap key).
std::string MetalRemapDefines(uint64_t key);
// Compiles a library, printing the error and the source when it fails.
std::shared_ptr<plat::mtl::Library> CompileMetalLibrary(plat::mtl::Device& device, const std::string& source,
                                                        bool fastMath, uint64_t key);

// A stored Metal sub-program's code: a 32-bit source offset, the entry
// point ending at its NUL before that offset, and the source from the offset
// to the end. False, with nothing read past `size`, for code shorter than
// five bytes, an offset below 5 or at or past the size, or an entry point
// without its terminator.
bool ParseMetalProgramBlob(const uint8_t* blob, size_t size, std::string* entry, std::string* source);

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal() { m_VariantTag = 2; }
    struct Value
    {
        int stage; // 0 vertex, 1 fragment
        uint32_t offset;
        int type; // 0 float, 1 int, 2 bool, 3 half, 4 short (anything else: int)
        int cols; // 1 scalar, 2 to 4 vector
        bool matrix;
        int arraySize;
        // The per-instance block holding it (index into InstancingBlocks),
        // or -1 for the stage's own block.
        int block = -1;
    };
    // A per-instance constant block ("OrvexInstancing..."): its buffer index
    // in its stage and its memory, bound beside the stage's block.
    struct InstancingBlock
    {
        int stage;
        uint32_t index;
        std::vector<uint8_t> memory;
    };

    // Null only when out of memory; a program whose blob is malformed or
    // whose source does not compile is made unsupported.
    static GpuProgramMetal* CreateFromBlob(plat::mtl::Device& device, int programType, const uint8_t* blob,
                                           size_t size);
    bool InitFromSource(plat::mtl::Device& device, int stage, const std::string& source, const std::string& entry);

    // The function of a remap key (compiled on first request, nothing
    // cached on failure).
    std::shared_ptr<plat::mtl::Function> GetFunction(uint64_t key);
    int Stage() const { return m_StageKind; } // 1 vertex, 2 fragment
    const std::string& EntryPoint() const { return m_Entry; }
    const std::string& Source() const { return m_Source; }
    size_t CompileCount() const { return m_Compiles; }

    // Reflection of the library's blocks, textures and attributes.
    const GpuProgramParameters& Parameters() const { return m_Params; }
    const std::vector<Value>& Values() const { return m_Values; }
    uint32_t ChannelMask() const { return m_ChannelMask; }
    bool UsesBuiltinMatrices() const { return m_UsesBuiltins; }
    // The buffer indices of the builtin stereo blocks the program reads (-1: none).
    int StereoGlobalsIndex() const { return m_StereoGlobalsIndex; }
    int StereoEyeIndexIndex() const { return m_StereoEyeIndexIndex; }
    // The buffer index of the per-draw information block ("OrvexDrawCallInfo", -1: none).
    int DrawCallInfoIndex() const { return m_DrawCallInfoIndex; }
    // The constant memory of a stage (as large as its block; the other
    // stage's is empty).
    std::vector<uint8_t>& Constants(int stage) { return m_Constants[stage]; }
    std::vector<InstancingBlock>& InstancingBlocks() { return m_InstancingBlocks; }
    // Writes the values of a value stream of these parameters into the
    // constant memory, converting by each value's type; the stream's
    // textures, buffers and samplers go to `contents`. With `builtinsOnly`,
    // only builtin-named values and textures are taken. False for a stream
    // cut short.
    bool ApplyValues(const uint8_t* stream, size_t size, GpuProgramParameters::StreamContents& contents,
                     bool builtinsOnly = false);
    void WriteValue(size_t index, const float* values, int32_t floats);
    // Writes the six builtin matrices where the program's builtin slots
    // say it reads them.
    void ApplyBuiltinSlots(const float matrices[kBuiltinMatrixSlotCount][16]);

    std::string name;

private:
    void Reflect();
    plat::mtl::Device* m_Device = nullptr;
    std::string m_Source, m_Entry;
    int m_StageKind = 1;
    struct Compiled
    {
        std::shared_ptr<plat::mtl::Library> library;
        std::shared_ptr<plat::mtl::Function> function;
    };
    std::unordered_map<uint64_t, Compiled> m_Cache;
    size_t m_Compiles = 0;
    GpuProgramParameters m_Params;
    std::vector<Value> m_Values;
    Value m_SlotValues[kBuiltinMatrixSlotCount] = {};
    std::vector<uint8_t> m_Constants[2];
    std::vector<InstancingBlock> m_InstancingBlocks;
    uint32_t m_ChannelMask = 0;
    bool m_UsesBuiltins = false;
    int m_StereoGlobalsIndex = -1, m_StereoEyeIndexIndex = -1;
    int m_DrawCallInfoIndex = -1;
};

// Bytes one converted component takes: bool 1, half and short 2, float and
// int 4.
size_t MetalConvertedSize(int type);
// Converts one value's floats (stream elements of four floats, sixteen for
// a matrix) by its type and stores them at `dst + v.offset`, packed: a
// float stays as it is, bool is 1 for non-zero, half rounds to nearest
// (ties away from zero), short and int truncate toward zero, saturating.
// Nothing is written past `dstSize`; returns the bytes written.
size_t WriteMetalConstantValue(const GpuProgramMetal::Value& v, const float* values, int32_t floats, uint8_t* dst,
                               size_t dstSize);
