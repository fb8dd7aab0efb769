#pragma once
// The device's constant buffers for uniform blocks: each is known by its
// block's name id and size, keeps a CPU copy that programs write value by
// value, and goes up to a pooled GL buffer only when its contents changed,
// just before a draw binds it. A buffer may be linked to two per-eye
// buffers whose contents are bound in its place for stereo rendering.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

class ConstantBuffersGLES
{
public:
    ConstantBuffersGLES();
    ~ConstantBuffersGLES();
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // The index of the buffer for (name id, size), made on first use; the
    // data (or zeros for a new buffer) become its contents. -1 for a size of 0.
    int Create(int nameId, uint32_t size, const void* data);
    int Find(int nameId, uint32_t size) const;
    // Sets the uniform-buffer binding of the found buffer when `bindIndex` is not negative.
    int SetBindIndex(int nameId, int bindIndex, uint32_t size);
    void ResetBindIndices();
    // Writes bytes at an offset of the CPU copy; equal bytes leave it clean.
    void Update(int index, uint32_t offset, const void* data, uint32_t length);
    // Points the third buffer's per-eye links at the first two (all three must exist).
    bool Link(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size);
    // Uploads dirty buffers and binds those with a binding index; eye 0 or 1
    // binds a linked buffer's eye buffer (skipped when both eyes are the same
    // and `skipIdentical` is set), eye 2 the buffer itself.
    void Apply(int eye, bool skipIdentical);
    // The buffers bound for drawing stay with the pool until their frame completes.
    void MarkUsed();
    // Frees every buffer (device shutdown and resource reload).
    void Clear();

    size_t GetCount() const { return m_Keys.size(); }
    const uint8_t* GetContents(int index) const;
    bool IsDirty(int index) const;
    int GetBindIndex(int index) const;
    // The GL buffer holding the GPU copy (0 before the first upload).
    GLuint GetGLBuffer(int index) const;

private:
    struct Buffer
    {
        Buffer* eye[2];
        uint8_t* contents;
        uint32_t size;
        DataBufferGLES* gpu;
        int16_t bindIndex;
        bool dirty;
    };
    static uint32_t Key(int nameId, uint32_t size) { return (uint32_t(nameId) & 0xFFFFu) | (size << 16); }
    Buffer* FindBuffer(int nameId, uint32_t size) const;

    dynamic_array<uint32_t> m_Keys;
    dynamic_array<Buffer*> m_Buffers;
};
