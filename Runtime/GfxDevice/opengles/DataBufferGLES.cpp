// Sections: usage table, buffer operations, the pool.
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Indexed by DataBufferUsageGLES, so the order must follow the enum: entry 8, constant buffers, is
// GL_DYNAMIC_DRAW. A new usage needs its entry at the same position.
const GLenum kUsageHints[kDataBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

// Made by Get and reset by Destroy; DropAll empties the pool but keeps this object.
DataBufferPoolGLES* s_Pool = nullptr;
} // namespace

// ---------------------------------------------------------------- buffer operations

GLESApi& DataBufferGLES::Api() const
{
    return m_Pool->GetApi();
}

GLESBufferBinding DataBufferGLES::GetBinding() const
{
    const GraphicsCapsGLES& g = GetGfxCaps().gles;
    if (g.useRequestedUploadTarget)
    {
        // Some drivers place a buffer by the target it was first bound to.
        if (m_Usage >= kDataBufferVertexStatic && m_Usage <= kDataBufferVertexStream)
            return kGLBindingArray;
        if (m_Usage >= kDataBufferIndexStatic && m_Usage <= kDataBufferIndexStream)
            return kGLBindingElementArray;
        // Reached by the usages outside the vertex and index ranges, such as constant and compute,
        // and by the reserved vertex usage.
        return g.hasCopyBuffer ? kGLBindingCopyWrite : kGLBindingArray;
    }
    return g.uploadBufferTarget == 2 ? kGLBindingCopyWrite : kGLBindingArray;
}

// Without `clear` no GL call is made: the size is only recorded, and the first Upload, Map or
// CopyFrom into the buffer creates the storage. An invalid usage stays in m_Usage, which AddFree
// maps to a valid list later.
void DataBufferGLES::Init(DataBufferPoolGLES* pool, uint64_t size, int usage, bool clear)
{
    m_Pool = pool;
    m_Size = size;
    m_Usage = usage;
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
        m_UsageHint = GL_DYNAMIC_DRAW;
    }
    else
        m_UsageHint = kUsageHints[usage];
    if (clear)
    {
        EnsureStorage(size, nullptr);
        Api().ClearBuffer(m_Name, GetBinding(), 0, GLsizeiptr(size));
    }
}

void DataBufferGLES::EnsureStorage(uint64_t size, const void* data)
{
    GLESApi& api = Api();
    // Both 0 and -1 stand for no GL object. An existing name is kept and its storage respecified,
    // which discards the old contents.
    if (m_Name == 0 || m_Name == GLuint(-1))
        m_Name = api.CreateBuffer(GetBinding(), GLsizeiptr(size), data, m_UsageHint);
    else
        api.BufferData(m_Name, GetBinding(), GLsizeiptr(size), data, m_UsageHint);
    m_Size = size;
    m_FrameAllocated = m_Pool->GetCurrentFrame();
    m_StorageAllocated = true;
}

// Grows but never shrinks; growing loses the previous contents.
void DataBufferGLES::Reserve(uint64_t size)
{
    if (!m_StorageAllocated || m_Size < size)
        EnsureStorage(size, nullptr);
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    if (!m_StorageAllocated)
    {
        if (offset == 0 && size == m_Size)
        {
            EnsureStorage(size, data);
            m_FrameWritten = m_Pool->GetCurrentFrame();
            return;
        }
        // Storage covers the recorded size, not just this write. A 16-byte block in a buffer
        // rounded up to 64 bytes gets 64 bytes of storage, then a 16-byte write.
        EnsureStorage(m_Size, nullptr);
    }
    // A write past the end would be refused by the driver; keep the part that fits.
    if (offset >= m_Size)
        return;
    if (size > m_Size - offset)
        size = m_Size - offset;
    if (data)
        Api().BufferSubData(m_Name, GetBinding(), GLintptr(offset), GLsizeiptr(size), data);
    m_FrameWritten = m_Pool->GetCurrentFrame();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    if (!m_StorageAllocated)
        EnsureStorage(m_Size, nullptr);
    // The offset is tested first so that the subtraction cannot wrap. A range that does not fit
    // gives null instead of being cut as in Upload.
    if (offset > m_Size || length > m_Size - offset)
        return nullptr;
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) && !(access & GL_MAP_WRITE_BIT);
    return Api().MapBufferRange(m_Name, GetBinding(), GLintptr(offset), GLsizeiptr(length), access);
}

void DataBufferGLES::FlushMapped(uint64_t offset, uint64_t length)
{
    Api().FlushMappedBufferRange(m_Name, GetBinding(), GLintptr(offset), GLsizeiptr(length));
}

void DataBufferGLES::Unmap()
{
    Api().UnmapBuffer(m_Name, GetBinding());
    // A read-only mapping leaves the contents alone, so the written frame stays as it was.
    if (!m_MappedReadOnly)
        m_FrameWritten = m_Pool->GetCurrentFrame();
    m_MappedReadOnly = false;
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    if (!m_StorageAllocated)
        EnsureStorage(m_Size, nullptr);
    // A copy that does not fit in either buffer is dropped whole, not shortened. A source without
    // storage has nothing to copy.
    if (!source.m_StorageAllocated || sourceOffset > source.m_Size || size > source.m_Size - sourceOffset ||
        destinationOffset > m_Size || size > m_Size - destinationOffset)
        return;
    Api().CopyBufferSubData(source.m_Name, m_Name, GLintptr(sourceOffset), GLintptr(destinationOffset),
                            GLsizeiptr(size));
    m_FrameWritten = m_Pool->GetCurrentFrame();
}

bool DataBufferGLES::IsInFlight() const
{
    // A buffer last used in frame 10 is in flight while the completed frame is 9 or lower. One
    // never marked used has frame 0 and is not in flight, as the completed count starts at 0.
    return m_FrameUsed > m_Pool->GetCompletedFrame() && m_FrameUsed <= m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkUsed()
{
    m_FrameUsed = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_FrameWritten = m_Pool->GetCurrentFrame();
}

// Deletes the GL object but not this record, which the pool frees separately.
void DataBufferGLES::Destroy()
{
    if (m_Name != 0 && m_Name != GLuint(-1))
        Api().DeleteBuffer(&m_Name);
    m_Name = 0;
    m_StorageAllocated = false;
}

void DataBufferGLES::Release()
{
    m_Pool->Release(this);
}

// ---------------------------------------------------------------- the pool

DataBufferPoolGLES::DataBufferPoolGLES() : m_Released(kMemGfxDevice), m_Fences(kMemGfxDevice)
{
    for (dynamic_array<DataBufferGLES*>& list : m_Free)
        list.set_memory_label(kMemGfxDevice);
}

DataBufferPoolGLES::~DataBufferPoolGLES() = default;

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    if (!s_Pool)
        s_Pool = NewWithLabel(DataBufferPoolGLES, kMemGfxDevice);
    return *s_Pool;
}

bool DataBufferPoolGLES::Exists()
{
    return s_Pool != nullptr;
}

size_t DataBufferPoolGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const dynamic_array<DataBufferGLES*>& list : m_Free)
        count += list.size();
    return count;
}

// Walks back from the end past larger buffers, which keeps the list ascending as Acquire's search
// expects. Equal sizes go behind those already there, so the one freed earliest is reused first.
void DataBufferPoolGLES::AddFree(DataBufferGLES* buffer)
{
    const int usage =
        buffer->m_Usage >= 0 && buffer->m_Usage < kDataBufferUsageCount ? buffer->m_Usage : kDataBufferVertexDynamic;
    dynamic_array<DataBufferGLES*>& list = m_Free[usage];
    size_t at = list.size();
    while (at > 0 && list[at - 1]->m_Size > buffer->m_Size)
        --at;
    list.insert(list.begin() + at, buffer);
}

// Takes the smallest free buffer of the same usage that fits, or makes a new record. A reused
// buffer keeps its old contents unless `clear` is set, and may be larger than asked. The caller
// holds it until Release; the pool's lists do not track it meanwhile.
DataBufferGLES* DataBufferPoolGLES::Acquire(uint64_t size, int usage, bool clear)
{
    const uint64_t minSize = uint64_t(GetGfxCaps().gles.minBufferSize > 0 ? GetGfxCaps().gles.minBufferSize : 1);
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        dynamic_array<DataBufferGLES*>& list = m_Free[usage];
        size_t found = 0;
        while (found < list.size() && list[found]->m_Size < size)
            ++found;
        // Reuse stays within half again the request so big buffers do not serve small needs.
        uint64_t limit = size * 3 / 2;
        // A request of 1000 bytes accepts up to 1500, while compute buffers must match exactly.
        // The minimum raises small limits: with a minimum of 256, a request of 16 would otherwise
        // stop at 24 and never reuse the 256-byte buffers made for such requests.
        if (usage == kDataBufferCompute)
            limit = size;
        else if (limit < minSize)
            limit = minSize;
        if (found < list.size() && list[found]->m_Size <= limit)
        {
            DataBufferGLES* buffer = list[found];
            list.erase(list.begin() + found);
            if (clear)
            {
                // A free buffer may have been released before any storage was made, and clearing
                // needs storage.
                buffer->Reserve(size);
                m_Api->ClearBuffer(buffer->m_Name, buffer->GetBinding(), 0, GLsizeiptr(size));
            }
            return buffer;
        }
    }
    DataBufferGLES* buffer = NewWithLabel(DataBufferGLES, kMemGfxDevice);
    buffer->Init(this, usage == kDataBufferCompute || size > minSize ? size : minSize, usage, clear);
    return buffer;
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    // Decided by the last MarkUsed stamp, so a buffer used in a draw must be marked before it is
    // released.
    if (buffer->IsInFlight())
        m_Released.push_back(buffer);
    else
        AddFree(buffer);
}

void DataBufferPoolGLES::EndFrame()
{
    const GraphicsCapsGLES& g = GetGfxCaps().gles;
    if (g.hasFenceSync && m_Api && m_Api->glFenceSync && m_Api->glClientWaitSync && m_Api->glDeleteSync)
    {
        size_t done = 0;
        // Fences are queued in frame order, so the first unsignalled one ends the scan. The zero
        // timeout polls without stalling the CPU.
        while (done < m_Fences.size() && m_Api->glClientWaitSync(m_Fences[done].sync, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[done].frame;
            m_Api->glDeleteSync(m_Fences[done].sync);
            ++done;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + done);
        // Placed before the frame number advances, so the fence covers the commands of the frame
        // now ending. Without fences both counters step together, which keeps completion four
        // frames behind.
        m_Fences.push_back(Fence{m_Api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;
    for (size_t i = 0; i < m_Released.size();)
    {
        if (!m_Released[i]->IsInFlight())
        {
            AddFree(m_Released[i]);
            // The last entry moves into this slot, so the index stays put to examine it next.
            m_Released.erase_swap_back(m_Released.begin() + i);
        }
        else
            ++i;
    }
    if (m_CurrentFrame % 10 == 0)
        Trim();
}

void DataBufferPoolGLES::Trim()
{
    for (dynamic_array<DataBufferGLES*>& list : m_Free)
    {
        for (size_t i = 0; i < list.size();)
        {
            DataBufferGLES* b = list[i];
            // Idle frames plus a size term: large buffers go after 9 idle frames, small after 59.
            float sizeTerm = float(double(b->m_Size) * 0.00016666666);
            if (sizeTerm > 50.0f)
                sizeTerm = 50.0f;
            // Idle time runs from the last MarkUsed, not from the release. A 60000-byte buffer
            // adds about 10 and goes after about 49 idle frames; from about 300000 bytes the term
            // is capped at 50. Trim runs every tenth frame, so removal can come a little later.
            const float score = float(uint32_t(m_CurrentFrame - b->m_FrameUsed)) + sizeTerm;
            if (score >= 59.0f && !b->IsInFlight())
            {
                list.erase(list.begin() + i);
                b->Destroy();
                DeleteWithLabel(b, kMemGfxDevice);
            }
            else
                ++i;
        }
    }
}

// Covers the released and free lists; buffers still held by callers are not touched. With
// `deleteNames` false no GL call is made, because names and fences from a lost context no longer
// refer to anything.
void DataBufferPoolGLES::FreeAll(bool deleteNames)
{
    auto drop = [&](DataBufferGLES* b)
    {
        if (deleteNames)
            b->Destroy();
        DeleteWithLabel(b, kMemGfxDevice);
    };
    for (DataBufferGLES* b : m_Released)
        drop(b);
    m_Released.clear();
    for (dynamic_array<DataBufferGLES*>& list : m_Free)
    {
        for (DataBufferGLES* b : list)
            drop(b);
        list.clear();
    }
    if (deleteNames && m_Api && m_Api->glDeleteSync)
        for (const Fence& f : m_Fences)
            m_Api->glDeleteSync(f.sync);
    m_Fences.clear();
}

// The pool object, its API pointer and its frame counters survive, so it can serve the next
// context.
void DataBufferPoolGLES::DropAll()
{
    if (s_Pool)
        s_Pool->FreeAll(false);
}

void DataBufferPoolGLES::Destroy()
{
    if (!s_Pool)
        return;
    s_Pool->FreeAll(true);
    DeleteWithLabel(s_Pool, kMemGfxDevice);
    // Lets Exists report false; a later Get would build a new pool, which needs SetApi again
    // before it can create buffers.
    s_Pool = nullptr;
}
