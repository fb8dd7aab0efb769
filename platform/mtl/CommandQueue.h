#pragma once
#include <atomic>
// Command queues, command buffers and their encoders.
//
// A command buffer records what its encoders are asked to do (render
// passes, blits, presents); commit() executes the recording on the GL
// thread, then completes it there before returning: presented drawables go
// back to their layers, the present handler hears of each, and completion
// handlers run, in commit order. Encoding errors a GPU's validation would
// catch (a draw without a pipeline, attachment formats the pipeline was not
// made for, a second open encoder, recording after commit) are assertion
// failures; descriptors a device refuses give a "Metal: " line and null.
#include "platform/mtl/Pipeline.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Texture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
class Device;
class Drawable;
class CommandBuffer;
class ComputeCommandEncoder;

class CommandQueue : public std::enable_shared_from_this<CommandQueue>
{
public:
    explicit CommandQueue(std::shared_ptr<Device> device) : m_Device(std::move(device)) {}
    const std::shared_ptr<Device>& device() const { return m_Device; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }
    std::shared_ptr<CommandBuffer> commandBuffer();
    int64_t committedCount() const { return m_Committed; }

private:
    friend class CommandBuffer;
    std::shared_ptr<Device> m_Device;
    std::string m_Label;
    int64_t m_Committed = 0;
};

// The framework's numbering: below Committed a buffer still records.
enum class CommandBufferStatus : uint32_t
{
    NotEnqueued = 0,
    Enqueued = 1,
    Committed = 2,
    Scheduled = 3,
    Completed = 4,
};

enum LoadAction : uint32_t
{
    kLoadActionDontCare = 0,
    kLoadActionLoad = 1,
    kLoadActionClear = 2,
};
enum StoreAction : uint32_t
{
    kStoreActionDontCare = 0,
    kStoreActionStore = 1,
    kStoreActionMultisampleResolve = 2,
    kStoreActionStoreAndMultisampleResolve = 3,
};

struct RenderPassAttachment
{
    std::shared_ptr<Texture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    uint32_t loadAction = kLoadActionDontCare;
    uint32_t storeAction = kStoreActionStore;
    std::shared_ptr<Texture> resolveTexture;
    uint32_t resolveLevel = 0, resolveSlice = 0;
};
struct RenderPassColorAttachment : RenderPassAttachment
{
    double clearColor[4] = {0, 0, 0, 1};
};
struct RenderPassDepthAttachment : RenderPassAttachment
{
    double clearDepth = 1.0;
};
struct RenderPassStencilAttachment : RenderPassAttachment
{
    uint32_t clearStencil = 0;
};
struct RenderPassDescriptor
{
    std::array<RenderPassColorAttachment, kMaxColorAttachments> colorAttachments;
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
};

enum PrimitiveType : uint32_t
{
    kPrimitivePoint = 0,
    kPrimitiveLine = 1,
    kPrimitiveLineStrip = 2,
    kPrimitiveTriangle = 3,
    kPrimitiveTriangleStrip = 4,
};
enum IndexType : uint32_t
{
    kIndexTypeUInt16 = 0,
    kIndexTypeUInt32 = 1,
};
enum CullMode : uint32_t
{
    kCullNone = 0,
    kCullFront = 1,
    kCullBack = 2,
};
enum Winding : uint32_t
{
    kWindingClockwise = 0,
    kWindingCounterClockwise = 1,
};
enum TriangleFillMode : uint32_t
{
    kFillModeFill = 0,
    kFillModeLines = 1,
};

struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// One recorded command (render or blit); the executor reads them in order.
struct RecordedCommand
{
    uint16_t kind = 0;
    uint16_t stage = 0;
    uint32_t index = 0;
    uint64_t u[6] = {};
    double f[6] = {};
    void* p[2] = {};
};

class CommandEncoder
{
public:
    virtual ~CommandEncoder() = default;
    void endEncoding();
    void setLabel(std::string l) { m_Label = std::move(l); }
    const std::string& label() const { return m_Label; }
    void pushDebugGroup(const std::string&) {}
    void popDebugGroup() {}

protected:
    explicit CommandEncoder(CommandBuffer& buffer) : m_Buffer(&buffer) {}
    void require(const char* what) const;
    RecordedCommand& add(uint16_t kind);
    void retain(std::shared_ptr<void> object);
    // The binding commands of every stage, checked against the stage's
    // limits; `what` names the call in the refusal.
    void recordBuffer(const char* what, const char* stageName, uint16_t stage, const std::shared_ptr<Buffer>& buffer,
                      size_t offset, uint32_t index);
    void recordBytes(uint16_t stage, const void* bytes, size_t length, uint32_t index);
    void recordTexture(const char* what, uint16_t stage, const std::shared_ptr<Texture>& texture, uint32_t index);
    void recordSampler(const char* what, uint16_t stage, const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    CommandBuffer* m_Buffer;
    bool m_Ended = false;
    std::string m_Label;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    explicit RenderCommandEncoder(CommandBuffer& buffer, const RenderPassDescriptor& pass, uint32_t width,
                                  uint32_t height, uint32_t samples);
    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state);
    void setDepthStencilState(const std::shared_ptr<DepthStencilState>& state);
    void setStencilReferenceValue(uint32_t value) { setStencilFrontReferenceValue(value, value); }
    void setStencilFrontReferenceValue(uint32_t front, uint32_t back);
    void setBlendColor(float r, float g, float b, float a);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setTriangleFillMode(uint32_t mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setViewport(const Viewport& v);
    // Refused (an assertion failure) when it leaves the attachments.
    void setScissorRect(const ScissorRect& r);

    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    // Small constant data (at most 4 KiB) copied into the recording.
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setVertexSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);

    void drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1,
                        uint32_t baseInstance = 0);
    void drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType,
                               const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset,
                               uint32_t instanceCount = 1, int32_t baseVertex = 0, uint32_t baseInstance = 0);
    // The counts come from the indirect buffer when the command runs: four
    // uint32 (vertex count, instance count, vertex start, base instance), or
    // five for indexed draws (index count, instance count, index start, base
    // vertex, base instance), 4-byte aligned inside the buffer. A base
    // instance other than 0 is not drawn (the GL underneath has none).
    void drawPrimitives(uint32_t type, const std::shared_ptr<Buffer>& indirectBuffer, size_t indirectBufferOffset);
    void drawIndexedPrimitives(uint32_t type, uint32_t indexType, const std::shared_ptr<Buffer>& indexBuffer,
                               size_t indexBufferOffset, const std::shared_ptr<Buffer>& indirectBuffer,
                               size_t indirectBufferOffset);

    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }

private:
    void setBytes(int stage, const void* bytes, size_t length, uint32_t index);
    void validateDraw(uint32_t type, uint32_t instanceCount);
    RenderPassDescriptor m_Pass;
    uint32_t m_Width, m_Height, m_Samples;
    RenderPipelineState* m_Pipeline = nullptr;
    std::array<bool, kMaxBufferBindings> m_VertexBound{};
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    explicit BlitCommandEncoder(CommandBuffer& buffer) : CommandEncoder(buffer) {}
    void copyFromTexture(const std::shared_ptr<Texture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         Origin sourceOrigin, Size3 sourceSize, const std::shared_ptr<Texture>& destination,
                         uint32_t destinationSlice, uint32_t destinationLevel, Origin destinationOrigin);
    // Every slice and level the two share (same format and sizes).
    void copyFromTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
    void copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset, size_t sourceBytesPerRow,
                        Size3 sourceSize, const std::shared_ptr<Texture>& destination, uint32_t destinationSlice,
                        uint32_t destinationLevel, Origin destinationOrigin);
    void copyFromTextureToBuffer(const std::shared_ptr<Texture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                                 Origin sourceOrigin, Size3 sourceSize, const std::shared_ptr<Buffer>& destination,
                                 size_t destinationOffset, size_t destinationBytesPerRow);
    void copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset,
                        const std::shared_ptr<Buffer>& destination, size_t destinationOffset, size_t size);
    void fillBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, size_t length, uint8_t value);
    void generateMipmaps(const std::shared_ptr<Texture>& texture);
};

size_t ReleaseHeldCompletions(size_t count);

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer>
{
public:
    struct Command
    {
        enum class Kind
        {
            PresentDrawable,
        };
        Kind kind;
        std::shared_ptr<Drawable> drawable;
    };

    explicit CommandBuffer(std::shared_ptr<CommandQueue> queue) : m_Queue(std::move(queue)) {}
    const std::shared_ptr<CommandQueue>& commandQueue() const { return m_Queue; }
    CommandBufferStatus status() const { return m_Status.load(); }
    // The presents recorded.
    const std::vector<Command>& commands() const { return m_Commands; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }

    // Null (with a "Metal: " line) for a pass with no attachment, attachments
    // of different sizes or sample counts, or a texture that cannot be one.
    std::shared_ptr<RenderCommandEncoder> renderCommandEncoder(const RenderPassDescriptor& pass);
    std::shared_ptr<BlitCommandEncoder> blitCommandEncoder();
    // Defined with the compute encoder (Compute.h).
    std::shared_ptr<ComputeCommandEncoder> computeCommandEncoder();
    // Recording after commit is a programming error (an assertion failure).
    void presentDrawable(std::shared_ptr<Drawable> drawable);
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    // Reserves the buffer's place in its queue; it keeps recording.
    void enqueue();
    void addScheduledHandler(std::function<void(CommandBuffer&)> handler);
    void commit();
    // Returns at once unless completions are being held (then waits until
    // this buffer's were released).
    void waitUntilCompleted();
    // Draws, blits and dispatches recorded so far.
    uint64_t recordedDraws() const { return m_Draws; }

    // Recording, read by the encoders and the executor.
    std::vector<RecordedCommand> m_Recorded;
    std::vector<uint8_t> m_Bytes;
    std::vector<std::shared_ptr<void>> m_Retained;
    CommandEncoder* m_OpenEncoder = nullptr;
    uint64_t m_Draws = 0;

private:
    friend class CommandEncoder;
    friend size_t ReleaseHeldCompletions(size_t count);
    void requireRecording(const char* what) const;
    void complete();
    std::shared_ptr<CommandQueue> m_Queue;
    // Written on the GL thread at completion, read by waiters on others.
    std::atomic<CommandBufferStatus> m_Status{CommandBufferStatus::NotEnqueued};
    std::vector<Command> m_Commands;
    std::vector<std::function<void(CommandBuffer&)>> m_Completed, m_Scheduled;
    std::string m_Label;
};

// Runs alongside each commit with the buffer (tests count commits through it).
using CommandExecutor = std::function<void(const CommandBuffer&)>;
void SetCommandExecutor(CommandExecutor executor);
// Told of every drawable presented, as the host counts presents.
using PresentHandler = std::function<void(const Drawable&)>;
void SetPresentHandler(PresentHandler handler);
// Test hook: while held, committed buffers execute but do not complete
// (status, presents and completion handlers wait) until released, oldest
// first, from any thread. Turning the hold off releases them all.
void SetCompletionHold(bool hold);
// Releases the oldest `count` held buffers; returns how many were released.
size_t ReleaseHeldCompletions(size_t count);
size_t HeldCompletionCount();

// Executes a committed buffer's recording (GL thread); defined by the executor.
void ExecuteRecording(CommandBuffer& buffer);
} // namespace plat::mtl
