#pragma once
// Libraries and functions: the stand-in's shading language and its compiler.
//
// A library's source is GLSL ES 3.00 text without a version line: shared
// text first (types, constants, helper functions), then one section per
// function, each opened by
//
//     #pragma orvex_function vertex NAME      (or fragment NAME, or kernel NAME)
//
// and running to the next such line. A section holds the text of that
// stage, whose entry point is `void NAME()`; it is compiled as its own GL
// shader after the shared text. Inside a section, resources take Metal's
// indices of their stage:
//
//     #pragma orvex_buffer BLOCK INDEX         the uniform block BLOCK reads
//                                              buffer INDEX (std140 layout)
//     #pragma orvex_texture SAMPLER INDEX      the sampler uniform SAMPLER reads
//                                              texture INDEX with sampler INDEX
//     #pragma orvex_sampler SAMPLER FILTER ADDRESS
//                                              SAMPLER (also an orvex_texture)
//                                              uses a constant sampler instead:
//                                              FILTER nearest|linear,
//                                              ADDRESS clamp|repeat|mirror
//     layout(location = N) in ...              (vertex) vertex-descriptor attribute N
//     layout(location = N) out ...             (fragment) colour attachment N
//     #pragma orvex_color_input NAME INDEX     (fragment) the global vec4 NAME holds
//                                              what colour attachment INDEX (below
//                                              8) held when the fragment started
//                                              (the GL's framebuffer fetch)
//
// XLT_REMAP_I[k] and XLT_REMAP_O[k] (k a digit 0-7) stand for the k-th number
// of the arrays "#define XLT_REMAP_I {...}" and XLT_REMAP_O the source
// defines (k itself without them), also inside pragmas and layouts.
// Attachments the fragment function declares no output for keep their
// contents (the pipeline writes none of their channels).
//
// A fragment section may also write storage: `buffer` (std430) blocks and
// images named by orvex_buffer and orvex_texture at their indices (Metal's
// fragment buffers and textures, where the device binds its random-write
// targets); the section is then GLSL ES 3.10 text, and so is its pipeline's
// vertex stage. What a draw writes to a buffer reaches its contents when the
// command buffer completes.
//
// A kernel section is GLSL ES 3.10 compute text without a local size (the
// dispatch gives the threads per threadgroup); its buffer indices name
// uniform blocks or `buffer` (std430) blocks, and its texture indices name
// samplers or images (`layout(FORMAT) uniform highp image2D NAME`), each
// bound at that index; gl_GlobalInvocationID is Metal's thread position in
// the grid.
//
// Stage outputs meet stage inputs by name. Names of blocks and samplers
// are per stage: the two stages of one pipeline use different names. The
// vertex stage writes gl_Position in Metal's clip space (depth 0..1, y up);
// the compiler adds the conversion to the GL's, so row 0 of a target is its
// top row and stored depth equals z/w.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
enum class FunctionType
{
    Vertex,
    Fragment,
    Kernel,
};

struct ResourceBinding
{
    std::string name; // block or sampler uniform name
    uint32_t index = 0;
    // Kernels: a `buffer` block (else a uniform block); an image (else a sampler).
    bool storage = false;
    bool image = false;
};

struct ConstantSampler
{
    std::string name;
    bool linear = false;
    uint32_t address = 0; // a SamplerAddressMode
};

class Function
{
public:
    const std::string& name() const { return m_Name; }
    FunctionType functionType() const { return m_Type; }
    // The whole GL shader text this function compiles to.
    const std::string& glslText() const { return m_Text; }
    const std::vector<ResourceBinding>& buffers() const { return m_Buffers; }
    const std::vector<ResourceBinding>& textures() const { return m_Textures; }
    const std::vector<ConstantSampler>& constantSamplers() const { return m_ConstantSamplers; }
    struct ColorInput
    {
        std::string name;
        uint32_t index = 0;
    };
    const std::vector<ColorInput>& colorInputs() const { return m_ColorInputs; }
    // Fragment: the colour attachments it writes (bit N for location N; all
    // eight when its outputs are not declared by location).
    uint32_t colorOutputs() const { return m_ColorOutputs; }
    // A kernel's GL compute text for a threadgroup size.
    std::string kernelText(uint32_t x, uint32_t y, uint32_t z) const;

private:
    friend class Library;
    std::string m_Name;
    FunctionType m_Type = FunctionType::Vertex;
    std::string m_Text;
    std::string m_KernelBody; // a kernel's text after its version and size lines
    std::vector<ResourceBinding> m_Buffers, m_Textures;
    std::vector<ConstantSampler> m_ConstantSamplers;
    std::vector<ColorInput> m_ColorInputs;
    uint32_t m_ColorOutputs = 0xFF;
};

class Library
{
public:
    // Parses and compiles every function; null with `error` set ("line N:"
    // for a malformed pragma, the GL's log for a function that does not
    // compile).
    static std::shared_ptr<Library> Compile(const std::string& source, std::string* error);
    // Null when there is no function of that name.
    std::shared_ptr<Function> newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    static bool BindKernelResources(Function& f, std::string* body, std::string* why);
    // Storage blocks and images of a fragment function take their indices
    // as layout bindings; `storage` tells whether it has any.
    // Colour outputs and framebuffer inputs of a fragment function: the
    // declarations and the reads before its entry runs.
    static void BindColorAttachments(Function& f, std::string* body, std::string* declarations, std::string* prologue);
    static bool BindFragmentStorage(Function& f, std::string* body, bool* storage, std::string* why);
    std::vector<std::shared_ptr<Function>> m_Functions;
};
} // namespace plat::mtl
