/*
 * Gives the encoders and the executor one numbering for recorded commands and for the stages of
 * bindings, with helpers that carry two 32-bit values in one 64-bit argument.
 */
#pragma once
// The kinds of recorded commands, shared by the encoders and the executor.
#include <cstdint>

namespace plat::mtl
{
enum CommandKind : uint16_t
{
    // Starts at 1, so a RecordedCommand left at its default kind of 0 matches no command.
    kCmdBeginRender = 1,
    kCmdEndRender,
    kCmdSetPipeline,
    kCmdSetDepthStencil,
    kCmdStencilRef,
    kCmdBlendColor,
    kCmdCull,
    kCmdWinding,
    kCmdFillMode,
    kCmdDepthBias,
    kCmdViewport,
    kCmdScissor,
    kCmdSetBuffer,
    kCmdSetBufferOffset,
    kCmdSetBytes,
    kCmdSetTexture,
    kCmdSetSampler,
    kCmdDraw,
    kCmdDrawIndexed,
    kCmdBeginBlit,
    kCmdEndBlit,
    kCmdCopyTexture,
    kCmdCopyBufferToTexture,
    kCmdCopyTextureToBuffer,
    kCmdCopyBuffer,
    kCmdFillBuffer,
    kCmdGenerateMipmaps,
    kCmdBeginCompute,
    kCmdEndCompute,
    kCmdSetComputePipeline,
    kCmdDispatch,
    kCmdDispatchIndirect,
    kCmdDrawIndirect,
    kCmdDrawIndexedIndirect,
};
// Stage numbers of recorded bindings.
constexpr uint16_t kStageVertex = 0, kStageFragment = 1, kStageCompute = 2;

// Lo and Hi undo this: Pack(3, 2) is 0x200000003, which gives back 3 and 2.
inline uint64_t Pack(uint32_t lo, uint32_t hi)
{
    return uint64_t(lo) | (uint64_t(hi) << 32);
}
inline uint32_t Lo(uint64_t v)
{
    return uint32_t(v);
}
inline uint32_t Hi(uint64_t v)
{
    return uint32_t(v >> 32);
}
} // namespace plat::mtl
