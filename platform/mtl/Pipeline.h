#pragma once
// Render pipeline descriptors and states: a vertex and a fragment function
// linked into one GL program, with the vertex layout, the attachments'
// formats and blending the pipeline was made for.
#include "platform/mtl/Library.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::mtl
{
enum VertexFormat : uint32_t
{
    kVertexFormatInvalid = 0,
    kVertexFormatUChar2 = 1,
    kVertexFormatUChar3 = 2,
    kVertexFormatUChar4 = 3,
    kVertexFormatChar2 = 4,
    kVertexFormatChar3 = 5,
    kVertexFormatChar4 = 6,
    kVertexFormatUChar2Normalized = 7,
    kVertexFormatUChar3Normalized = 8,
    kVertexFormatUChar4Normalized = 9,
    kVertexFormatChar2Normalized = 10,
    kVertexFormatChar3Normalized = 11,
    kVertexFormatChar4Normalized = 12,
    kVertexFormatUShort2 = 13,
    kVertexFormatUShort3 = 14,
    kVertexFormatUShort4 = 15,
    kVertexFormatShort2 = 16,
    kVertexFormatShort3 = 17,
    kVertexFormatShort4 = 18,
    kVertexFormatUShort2Normalized = 19,
    kVertexFormatUShort3Normalized = 20,
    kVertexFormatUShort4Normalized = 21,
    kVertexFormatShort2Normalized = 22,
    kVertexFormatShort3Normalized = 23,
    kVertexFormatShort4Normalized = 24,
    kVertexFormatHalf2 = 25,
    kVertexFormatHalf3 = 26,
    kVertexFormatHalf4 = 27,
    kVertexFormatFloat = 28,
    kVertexFormatFloat2 = 29,
    kVertexFormatFloat3 = 30,
    kVertexFormatFloat4 = 31,
    kVertexFormatInt = 32,
    kVertexFormatInt2 = 33,
    kVertexFormatInt3 = 34,
    kVertexFormatInt4 = 35,
    kVertexFormatUInt = 36,
    kVertexFormatUInt2 = 37,
    kVertexFormatUInt3 = 38,
    kVertexFormatUInt4 = 39,
    kVertexFormatUChar4Normalized_BGRA = 42,
};

enum VertexStepFunction : uint32_t
{
    kStepConstant = 0,
    kStepPerVertex = 1,
    kStepPerInstance = 2,
};

constexpr int kMaxVertexAttributes = 16;
constexpr int kMaxBufferBindings = 31;
constexpr int kMaxColorAttachments = 8;

struct VertexAttributeDescriptor
{
    uint32_t format = kVertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};
struct VertexBufferLayoutDescriptor
{
    uint32_t stride = 0;
    uint32_t stepFunction = kStepPerVertex;
    uint32_t stepRate = 1;
};
struct VertexDescriptor
{
    std::array<VertexAttributeDescriptor, kMaxVertexAttributes> attributes{};
    std::array<VertexBufferLayoutDescriptor, kMaxBufferBindings> layouts{};
};

enum BlendFactor : uint32_t
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSourceColor = 2,
    kBlendOneMinusSourceColor = 3,
    kBlendSourceAlpha = 4,
    kBlendOneMinusSourceAlpha = 5,
    kBlendDestinationColor = 6,
    kBlendOneMinusDestinationColor = 7,
    kBlendDestinationAlpha = 8,
    kBlendOneMinusDestinationAlpha = 9,
    kBlendSourceAlphaSaturated = 10,
    kBlendBlendColor = 11,
    kBlendOneMinusBlendColor = 12,
    kBlendBlendAlpha = 13,
    kBlendOneMinusBlendAlpha = 14,
};
enum BlendOperation : uint32_t
{
    kBlendOpAdd = 0,
    kBlendOpSubtract = 1,
    kBlendOpReverseSubtract = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
};
enum ColorWriteMask : uint32_t
{
    kColorWriteNone = 0,
    kColorWriteAlpha = 1,
    kColorWriteBlue = 2,
    kColorWriteGreen = 4,
    kColorWriteRed = 8,
    kColorWriteAll = 15,
};

struct ColorAttachmentDescriptor
{
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = kBlendOne, destinationRGBBlendFactor = kBlendZero;
    uint32_t rgbBlendOperation = kBlendOpAdd;
    uint32_t sourceAlphaBlendFactor = kBlendOne, destinationAlphaBlendFactor = kBlendZero;
    uint32_t alphaBlendOperation = kBlendOpAdd;
    uint32_t writeMask = kColorWriteAll;
};

struct RenderPipelineDescriptor
{
    std::string label;
    std::shared_ptr<Function> vertexFunction, fragmentFunction;
    // No descriptor: the vertex function reads no attributes.
    std::shared_ptr<VertexDescriptor> vertexDescriptor;
    std::array<ColorAttachmentDescriptor, kMaxColorAttachments> colorAttachments{};
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0;
    uint32_t sampleCount = 1;
    // Fragment alpha decides the covered samples of a multisampled target.
    bool alphaToCoverageEnabled = false;
};

class RenderPipelineState
{
public:
    // What the executor binds: a stage's resource at a Metal index, found in
    // the linked program.
    struct Block
    {
        FunctionType stage;
        uint32_t index;
        uint32_t size; // bytes the block reads
    };
    struct Sampler
    {
        FunctionType stage;
        uint32_t index;
        uint32_t unit;
        int constant; // index into constantSamplers, or -1
        uint32_t target;
    };

    const RenderPipelineDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Desc.label; }
    uint32_t glProgram() const { return m_Program; }
    const std::vector<Block>& blocks() const { return m_Blocks; }
    const std::vector<Sampler>& samplers() const { return m_Samplers; }
    // The fragment function's storage buffers and images (Metal fragment
    // buffer and texture indices, bound at the same GL bindings).
    const std::vector<uint32_t>& fragmentStorageBuffers() const { return m_StorageBuffers; }
    const std::vector<uint32_t>& fragmentImages() const { return m_Images; }
    // GL thread: the GL sampler of a constant sampler.
    uint32_t constantSamplerGl(int i) const { return m_ConstantGl[size_t(i)]; }
    // Vertex attribute locations the vertex function declares.
    uint32_t attributeMask() const { return m_AttributeMask; }
    ~RenderPipelineState();

    // Null with `error` set (the GL's log when linking failed).
    static std::shared_ptr<RenderPipelineState> Make(const RenderPipelineDescriptor& d, std::string* error);

    // GL units and binding points of a stage's Metal indices.
    static uint32_t TextureUnit(FunctionType stage, uint32_t index)
    {
        return stage == FunctionType::Fragment ? index : 16 + index;
    }
    static uint32_t BlockBinding(FunctionType stage, uint32_t index)
    {
        return stage == FunctionType::Vertex ? index : 36 + index;
    }

private:
    RenderPipelineDescriptor m_Desc;
    uint32_t m_Program = 0;
    std::vector<Block> m_Blocks;
    std::vector<Sampler> m_Samplers;
    std::vector<uint32_t> m_StorageBuffers, m_Images;
    std::vector<uint32_t> m_ConstantGl;
    uint32_t m_AttributeMask = 0;
};

// Size in bytes and GL layout of a vertex format; false for an unknown one.
struct VertexFormatInfo
{
    uint32_t components, type, bytes;
    bool normalized, integer, bgra;
};
bool GetVertexFormatInfo(uint32_t format, VertexFormatInfo* out);
} // namespace plat::mtl
