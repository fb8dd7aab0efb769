/*
 * Holds the CPU copies of uniform blocks in two parallel arrays, keys and records, and moves them
 * to pooled GL buffers at draw time. Create and Update change a copy and raise its dirty flag;
 * Apply uploads what is dirty and binds it, and MarkUsed then stamps the bound buffers so that a
 * later Apply can tell whether the GPU may still read them. Indices handed out are array positions
 * and hold until Clear.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"

ConstantBuffersGLES::ConstantBuffersGLES() : m_Keys(kMemGfxDevice), m_Buffers(kMemGfxDevice) {}

ConstantBuffersGLES::~ConstantBuffersGLES()
{
    Clear();
}

ConstantBuffersGLES::Buffer* ConstantBuffersGLES::FindBuffer(int nameId, uint32_t size) const
{
    const int index = Find(nameId, size);
    return index < 0 ? nullptr : m_Buffers[size_t(index)];
}

int ConstantBuffersGLES::Find(int nameId, uint32_t size) const
{
    // The key keeps the low 16 bits of the size, so sizes 0x10 and 0x10010 give the same key for
    // one name; the loop therefore compares the full size as well.
    const uint32_t key = Key(nameId, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key && m_Buffers[i]->size == size)
            return int(i);
    return -1;
}

int ConstantBuffersGLES::Create(int nameId, uint32_t size, const void* data)
{
    if (size == 0)
        return -1;
    const int existing = Find(nameId, size);
    if (existing >= 0)
    {
        Buffer* b = m_Buffers[size_t(existing)];
        if (data)
            std::memcpy(b->contents, data, size);
        // Raised even when no data was passed, so the next Apply uploads the block again.
        b->dirty = true;
        return existing;
    }
    Buffer* b = NewWithLabel(Buffer, kMemGfxDevice);
    b->eye[0] = b->eye[1] = nullptr;
    b->size = size;
    b->contents = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemGfxDevice, 0, __FILE__, __LINE__));
    if (data)
        std::memcpy(b->contents, data, size);
    else
        std::memset(b->contents, 0, size);
    b->gpu = DataBufferPoolGLES::Get().Acquire(size, kDataBufferConstant, false);
    b->bindIndex = -1;
    b->dirty = true;
    m_Keys.push_back(Key(nameId, size));
    m_Buffers.push_back(b);
    return int(m_Buffers.size() - 1);
}

int ConstantBuffersGLES::SetBindIndex(int nameId, int bindIndex, uint32_t size)
{
    const int index = Find(nameId, size);
    if (index >= 0 && bindIndex >= 0)
        m_Buffers[size_t(index)]->bindIndex = int16_t(bindIndex);
    return index;
}

void ConstantBuffersGLES::ResetBindIndices()
{
    for (Buffer* b : m_Buffers)
        b->bindIndex = -1;
}

void ConstantBuffersGLES::Update(int index, uint32_t offset, const void* data, uint32_t length)
{
    if (index < 0 || size_t(index) >= m_Buffers.size() || !data)
        return;
    Buffer* b = m_Buffers[size_t(index)];
    // A value reaching past the block's end is cut at the end rather than written past it.
    if (offset >= b->size)
        return;
    // With a 64-byte block, offset 48 and length 32 become a 16-byte write. The offset test above
    // keeps this subtraction from wrapping.
    if (length > b->size - offset)
        length = b->size - offset;
    uint8_t* at = b->contents + offset;
    if (std::memcmp(at, data, length) == 0)
        return;
    std::memcpy(at, data, length);
    b->dirty = true;
}

bool ConstantBuffersGLES::Link(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size)
{
    Buffer* eye0 = FindBuffer(eye0NameId, size);
    Buffer* eye1 = FindBuffer(eye1NameId, size);
    Buffer* linked = FindBuffer(linkedNameId, size);
    if (!eye0 || !eye1 || !linked)
        return false;
    // These are plain pointers to records of the same table; they stay valid because records are
    // freed only together, in Clear.
    linked->eye[0] = eye0;
    linked->eye[1] = eye1;
    return true;
}

void ConstantBuffersGLES::Apply(int eye, bool skipIdentical)
{
    for (Buffer* b : m_Buffers)
    {
        Buffer* chosen = b;
        if (eye == 0 || eye == 1)
        {
            // Also true for a buffer that was never linked, since both of its links are null.
            if (skipIdentical && b->eye[0] == b->eye[1])
                continue;
            if (b->eye[eye])
                chosen = b->eye[eye];
        }
        if (chosen->dirty)
        {
            // A queued draw may still read the old contents, so the buffer goes back to the pool
            // and another takes its place. Nothing needs carrying over, as the upload below sends
            // the whole block.
            if (chosen->gpu->IsInFlight())
            {
                chosen->gpu->Release();
                chosen->gpu = DataBufferPoolGLES::Get().Acquire(chosen->size, kDataBufferConstant, false);
            }
            chosen->gpu->Upload(0, chosen->size, chosen->contents);
            chosen->dirty = false;
        }
        // The slot comes from the buffer itself even when an eye's buffer supplies the contents.
        if (b->bindIndex >= 0)
            DataBufferPoolGLES::Get().GetApi().BindUniformBufferBase(b->bindIndex, chosen->gpu->GetName());
    }
}

void ConstantBuffersGLES::MarkUsed()
{
    for (Buffer* b : m_Buffers)
    {
        if (b->bindIndex < 0)
            continue;
        b->gpu->MarkUsed();
        // Which eye Apply bound is not recorded, so both are stamped.
        for (Buffer* e : b->eye)
            if (e)
                e->gpu->MarkUsed();
    }
}

void ConstantBuffersGLES::Clear()
{
    for (Buffer* b : m_Buffers)
    {
        FreeWithLabel(b->contents, kMemGfxDevice);
        // Release goes through the pool, which may have been destroyed before this table.
        if (b->gpu && DataBufferPoolGLES::Exists())
            b->gpu->Release();
        DeleteWithLabel(b, kMemGfxDevice);
    }
    m_Buffers.clear();
    m_Keys.clear();
}

const uint8_t* ConstantBuffersGLES::GetContents(int index) const
{
    return index >= 0 && size_t(index) < m_Buffers.size() ? m_Buffers[size_t(index)]->contents : nullptr;
}

bool ConstantBuffersGLES::IsDirty(int index) const
{
    return index >= 0 && size_t(index) < m_Buffers.size() && m_Buffers[size_t(index)]->dirty;
}

int ConstantBuffersGLES::GetBindIndex(int index) const
{
    return index >= 0 && size_t(index) < m_Buffers.size() ? m_Buffers[size_t(index)]->bindIndex : -1;
}

GLuint ConstantBuffersGLES::GetGLBuffer(int index) const
{
    return index >= 0 && size_t(index) < m_Buffers.size() ? m_Buffers[size_t(index)]->gpu->GetName() : 0;
}
