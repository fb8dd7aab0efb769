#pragma once
// Metal GPU programs: one stored Metal sub-program of one stage (its blob
// holds a source offset, the entry point and the library source of that
// stage), compiled by the Metal framework into a library per remap key. A
// pass binds its vertex program and then its fragment program; the pipeline
// pairs their functions. Parameters are reflected from the library's
// constant block; values are written straight into the places the device
// gives the program's buffers in the draw's constant block.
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
    // in its stage and its size, bound beside the stage's block.
    struct InstancingBlock
    {
        int stage;
        uint32_t index;
        uint32_t size = 0;
    };
    // Where the program's constant buffers are in the draw's constant
    // block: the address for each buffer index of its stage (null: not in
    // the block, nothing written there).
    struct ConstantTargets
    {
        uint8_t* at[31] = {};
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
    // The size of a stage's own block, buffer index 0 (0 for the stage the
    // program is not of).
    uint32_t ConstantsSize(int stage) const { return m_ConstantsSize[stage]; }
    const std::vector<InstancingBlock>& InstancingBlocks() const { return m_InstancingBlocks; }
    // Writes the values of a value stream of these parameters into the
    // constant buffers at `targets`, converting by each value's type; the
    // stream's textures, buffers and samplers go to `contents`. With
    // `builtinsOnly`, only builtin-named values and textures are taken.
    // False for a stream cut short.
    bool ApplyParameters(const uint8_t* stream, size_t size, const ConstantTargets& targets,
                         GpuProgramParameters::StreamContents& contents, bool builtinsOnly = false);
    // Value `index` (as Values() numbers them) into its buffer at `targets`.
    void WriteValue(size_t index, const float* values, int32_t floats, const ConstantTargets& targets) const;
    // Writes the six builtin matrices where the program's builtin slots
    // say it reads them.
    void ApplyBuiltinSlots(const float matrices[kBuiltinMatrixSlotCount][16], const ConstantTargets& targets) const;

    std::string name;

private:
    void Reflect();
    // The address and size of the buffer holding `v` at `targets` (null
    // when it is not there).
    uint8_t* TargetOf(const Value& v, const ConstantTargets& targets, size_t* size) const;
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
    uint32_t m_ConstantsSize[2] = {};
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
