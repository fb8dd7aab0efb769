#pragma once
// Buffers, sampler states and depth-stencil states.
//
// A buffer's contents are CPU memory the caller writes at any time; what a
// command buffer's draws and blits read is the contents as they stand when
// it is committed (each buffer a command buffer uses is copied to its GL
// buffer once per execution, and again after a blit wrote it), so bytes
// written after encoding and before commit reach the draw, as on a GPU that
// reads shared memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
enum ResourceOptions : uint32_t
{
    kResourceStorageModeShared = 0,
    kResourceCPUCacheModeWriteCombined = 1,
    kResourceStorageModePrivate = 32,
};

class Buffer
{
public:
    Buffer(size_t length, uint32_t options);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Bytes.size(); }
    uint32_t options() const { return m_Options; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }

    // GL thread: the GL buffer holding the contents for execution `epoch`.
    uint32_t glFor(uint64_t epoch);
    // GL thread: a blit changed the contents; the next use copies them again.
    void markWritten() { m_Epoch = 0; }

private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Options = 0;
    std::string m_Label;
    uint32_t m_Gl = 0;
    uint64_t m_Epoch = 0;
};

enum CompareFunction : uint32_t
{
    kCompareNever = 0,
    kCompareLess = 1,
    kCompareEqual = 2,
    kCompareLessEqual = 3,
    kCompareGreater = 4,
    kCompareNotEqual = 5,
    kCompareGreaterEqual = 6,
    kCompareAlways = 7,
};

enum SamplerFilter : uint32_t
{
    kFilterNearest = 0,
    kFilterLinear = 1,
};
enum SamplerMipFilter : uint32_t
{
    kMipFilterNotMipmapped = 0,
    kMipFilterNearest = 1,
    kMipFilterLinear = 2,
};
enum SamplerAddressMode : uint32_t
{
    kAddressClampToEdge = 0,
    kAddressMirrorClampToEdge = 1,
    kAddressRepeat = 2,
    kAddressMirrorRepeat = 3,
    kAddressClampToZero = 4,
};

struct SamplerDescriptor
{
    uint32_t minFilter = kFilterNearest, magFilter = kFilterNearest, mipFilter = kMipFilterNotMipmapped;
    uint32_t sAddressMode = kAddressClampToEdge, tAddressMode = kAddressClampToEdge, rAddressMode = kAddressClampToEdge;
    uint32_t maxAnisotropy = 1;
    float lodMinClamp = 0.0f, lodMaxClamp = 1000.0f;
    uint32_t compareFunction = kCompareNever; // never: no comparison
    bool compare = false;
};

class SamplerState
{
public:
    explicit SamplerState(const SamplerDescriptor& d) : m_Desc(d) {}
    ~SamplerState();
    const SamplerDescriptor& descriptor() const { return m_Desc; }
    // GL thread: the GL sampler object (made on first call).
    uint32_t glName();

private:
    SamplerDescriptor m_Desc;
    uint32_t m_Gl = 0;
};

enum StencilOperation : uint32_t
{
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilIncrementClamp = 3,
    kStencilDecrementClamp = 4,
    kStencilInvert = 5,
    kStencilIncrementWrap = 6,
    kStencilDecrementWrap = 7,
};

struct StencilDescriptor
{
    uint32_t stencilCompareFunction = kCompareAlways;
    uint32_t stencilFailureOperation = kStencilKeep;
    uint32_t depthFailureOperation = kStencilKeep;
    uint32_t depthStencilPassOperation = kStencilKeep;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
    bool operator==(const StencilDescriptor&) const = default;
};

struct DepthStencilDescriptor
{
    uint32_t depthCompareFunction = kCompareAlways;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false; // false: the stencil test passes and writes nothing
    StencilDescriptor frontFaceStencil, backFaceStencil;
    std::string label;
};

class DepthStencilState
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& d) : m_Desc(d) {}
    const DepthStencilDescriptor& descriptor() const { return m_Desc; }

private:
    DepthStencilDescriptor m_Desc;
};

// GL enums of the Metal enums above (shared by the executor).
uint32_t GlCompare(uint32_t compareFunction);
uint32_t GlStencilOp(uint32_t op);
} // namespace plat::mtl
