#pragma once
// The compute side of the OpenGL ES device (OpenGL ES 3.1 and above):
// compute buffers with their hidden counters, the shared atomic-counter
// buffer their counters live in while kernels run, compute programs and
// their reflection, compute constant buffers, loose uniforms, resource
// binding, memory barriers and dispatches. Runs on the device's thread.
#include <map>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "engine/core/containers/dynamic_array.h"

struct TextureGLES;
class DataBufferGLES;

class ComputeGLES
{
public:
    // `lookupTexture` finds the device's record of a texture id (null: none).
    // `bindUnitTexture` binds a GL texture of a target on a texture unit
    // through the device's unit records (null: buffer-texture views are not
    // bound for sampling).
    ComputeGLES(GLESApi& api, TextureGLES* (*lookupTexture)(void* device, TextureID id), void* device,
                void (*bindUnitTexture)(void* device, GLuint texture, GLenum target, int unit) = nullptr);
    ~ComputeGLES();
    ComputeGLES(const ComputeGLES&) = delete;
    ComputeGLES& operator=(const ComputeGLES&) = delete;

    // Whether the context runs compute at all (capabilities bit 0x4000).
    static bool Supported();

    ComputeBufferID CreateBuffer(uint32_t size, uint32_t stride, uint32_t flags);
    void DestroyBuffer(ComputeBufferID id);
    // A device buffer of a compute kind: its storage (and counter storage,
    // 0 for none) belongs to the buffer, which names it here under `id`
    // (a fresh id when 0 or taken); the entry never deletes those names.
    ComputeBufferID AdoptBuffer(ComputeBufferID id, GLuint name, uint32_t size, uint32_t flags, GLuint counter);
    // The adopted buffer's storage was exchanged.
    void SetAdoptedStorage(ComputeBufferID id, GLuint name);
    // Drops an adopted entry: its counter slot is freed and its view
    // texture deleted; the storage stays with the buffer.
    void ForgetAdoptedBuffer(ComputeBufferID id);
    void SetBufferData(ComputeBufferID id, const void* data, uint32_t size, uint32_t offset);
    void GetBufferData(ComputeBufferID id, void* destination, uint32_t size, uint32_t offset);
    void SetCounterValue(ComputeBufferID id, uint32_t value);
    void CopyCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset);
    uintptr_t NativeBuffer(ComputeBufferID id);

    ComputeProgramHandle CreateProgram(const CoreString& source);
    void DestroyProgram(ComputeProgramHandle& program);
    void ResolveResources(ComputeProgramHandle program, ComputeKernelResources& resources,
                          dynamic_array<ComputeConstantBufferLayout>& layouts, dynamic_array<ComputeUniform>& uniforms,
                          bool patch);

    void CreateConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids);
    void DestroyConstantBuffers(int count, ComputeConstantBufferID* ids);
    void UpdateConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask, const uint8_t* data,
                               const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindIndices);
    void SetUniform(ComputeProgramHandle program, const ComputeUniform& uniform, uint32_t size, const void* data);
    void UpdateResources(const ComputeResourceBindings& bindings);
    void Dispatch(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z);
    void DispatchIndirect(ComputeProgramHandle program, ComputeBufferID arguments, uint32_t offset);

    // Random-write targets: a texture (as an image) or a compute buffer (as
    // shader storage) per index, kept until cleared. Each draw binds them
    // anew (BindRandomWrites), and so does each kernel's resource update,
    // before the kernel's own resources.
    void SetRandomWriteTexture(int slot, TextureID texture);
    void SetRandomWriteBuffer(int slot, ComputeBufferID buffer);
    void ClearRandomWrites();
    bool HasRandomWrites() const { return m_RandomWriteHighest != -1; }
    // Binds every set target up to the highest used index for the next
    // draw: a texture as an image at unit i, else a buffer for writing at
    // binding i with the counter of the program's buffer parameter i (of
    // `counters`, when i is below `counterCount`).
    void BindRandomWrites(const ComputeKernelResources::Counter* counters, size_t counterCount);
    // A buffer a draw's program reads or writes as shader storage; such
    // draws count as writers from then on.
    void BindDrawBuffer(ComputeBufferID id, int32_t binding, const ComputeKernelResources::Counter& counter)
    {
        BindBuffer(id, binding, counter, true);
        m_DrawStorage = true;
    }
    void NoteDraw()
    {
        if (HasRandomWrites() || m_DrawStorage)
            Raise(kDrawWriteBarriers);
        // Buffers the draw writes are newer than every barrier it issues.
        for (int slot = 0; slot <= m_RandomWriteHighest; ++slot)
            if (Buffer* b = m_RandomWriteTextures[slot].IsValid() ? nullptr : Find(m_RandomWriteBuffers[slot]))
                b->lastWrite = m_Clock + 1;
    }
    // The barriers the next GPU command needs: draws 0x3C2F (the default),
    // indirect draws 0x3C6F, dispatches 0x382C.
    void SetRelevantBarriers(GLbitfield mask) { m_Relevant = mask; }
    // An indirect draw's argument buffer: a kernel's writes to it must land first.
    void UseIndirectArguments(ComputeBufferID id);
    // The GL name of a buffer (0: none) and its byte size.
    GLuint BufferName(ComputeBufferID id, uint32_t* size);

    // Writes of kernels become visible to what reads next (draws, copies,
    // readbacks): the device calls this before any of them. Only the
    // pending barriers the next command needs are issued; the clock then
    // advances and the default draw mask is back.
    void IssuePendingBarriers();
    // A resource last written at `lastWrite` (a record's barrier clock) is
    // about to be used in a way that needs barrier `kind` (one bit): the
    // kind becomes pending, or is issued at once, when it was last issued
    // before that write.
    void RaiseIfBefore(GLbitfield kind, uint64_t lastWrite)
    {
        if (IssuedBefore(kind, lastWrite))
            Raise(kind);
    }
    void IssueIfBefore(GLbitfield kind, uint64_t lastWrite)
    {
        if (IssuedBefore(kind, lastWrite))
            IssueNow(kind);
    }
    static constexpr GLbitfield kDrawBarriers = 0x3C2F;
    static constexpr GLbitfield kIndirectDrawBarriers = 0x3C6F;
    static constexpr GLbitfield kDispatchBarriers = 0x382C;
    // Frees every GL object (the context is current).
    void Release();

private:
    struct Buffer
    {
        GLuint name = 0;
        uint32_t size = 0;
        uint32_t flags = 0;
        // The counter's own 4 bytes while no kernel holds it in a slot of
        // the shared buffer (0: the buffer has no counter).
        GLuint counter = 0;
        int32_t counterBinding = -1;
        int32_t counterOffset = 0;
        int32_t counterSlot = -1;
        // A buffer texture over the storage (R32F), made when the buffer is
        // first bound for sampling or as a buffer image.
        GLuint view = 0;
        // Barrier clock of the last write (a CPU upload the clock, a binding
        // for GPU writing the clock + 1) and of the counter's last use.
        uint64_t lastWrite = 0;
        uint64_t lastCounterUse = 0;
        // The names belong to a device buffer (AdoptBuffer).
        bool adopted = false;
    };
    Buffer* Find(ComputeBufferID id);
    void EnsureSharedCounters();
    void BindBuffer(ComputeBufferID id, int32_t binding, const ComputeKernelResources::Counter& counter, bool written);
    // One mip level of the texture; a level it does not have binds nothing.
    void BindImage(TextureID texture, uint32_t unit, int32_t mip = 0);
    // Takes the counter of `buffer` into the slot at `offset` of the shared buffer.
    void TakeCounterSlot(Buffer& buffer, const ComputeKernelResources::Counter& counter);
    void Raise(GLbitfield bits) { m_Pending |= bits; }
    // True when the barrier `kind` (one bit) was last issued before `clock`.
    bool IssuedBefore(GLbitfield kind, uint64_t clock) const;
    // Issues one barrier kind at once: it records the clock, which advances.
    void IssueNow(GLbitfield kind);

    GLESApi& m_Api;
    TextureGLES* (*m_LookupTexture)(void*, TextureID);
    void (*m_BindUnitTexture)(void*, GLuint, GLenum, int);
    void* m_Device;
    // By the process-wide compute buffer id.
    std::map<ComputeBufferID, Buffer*> m_Buffers;
    GLuint m_SharedCounters = 0;
    static constexpr int kCounterSlots = 256;
    Buffer* m_CounterOwners[kCounterSlots] = {};
    // Compute constant buffers by their compute-buffer id, from the buffer pool.
    std::map<ComputeConstantBufferID, DataBufferGLES*> m_ConstantBuffers;
    GLbitfield m_Pending = 0;
    GLbitfield m_Relevant = kDrawBarriers;
    uint64_t m_Clock = 1;
    // Clock at which each barrier kind (by bit position) was last issued.
    uint64_t m_IssuedAt[32] = {};
    // At most one of the two ids is set per index.
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    int32_t m_RandomWriteHighest = -1;
    // Bit i: draws bound an image at unit i (low byte) or a buffer at binding i (second byte).
    uint32_t m_RandomWriteBound = 0;
    bool m_DrawStorage = false;
    static constexpr GLbitfield kDrawWriteBarriers = 0xFFFFFFFFu; // GL_ALL_BARRIER_BITS
    static constexpr int kRandomWriteSlots = 8;
};
