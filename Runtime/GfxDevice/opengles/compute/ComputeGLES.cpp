// Sections: buffers and counters, programs and reflection, constant buffers
// and uniforms, binding and dispatch, barriers.
#include "Runtime/GfxDevice/opengles/compute/ComputeGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TextureTransfersGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// The suffix that names a storage buffer's hidden counter among the atomic counters.
constexpr const char* kCounterSuffix = "_counter";

// A vector is one row, so a vec3 is rows 1, columns 3. Matrices are given as rows by columns, the
// reverse of GL's type names: GL_FLOAT_MAT2x3 has 2 columns of 3 rows and becomes {0, 3, 2}.
// SetUniform relies on this order when it picks the matrix call.
struct ValueShapeGLES
{
    int32_t type, rows, columns;
};

// Value type (0 float, 1 int, 2 bool, 5 unsigned), rows and columns of a GL
// uniform type; false for samplers, images and counters.
bool UniformShape(GLenum t, ValueShapeGLES* out)
{
    switch (t)
    {
    case GL_FLOAT:
        *out = {0, 1, 1};
        return true;
    case GL_FLOAT_VEC2:
        *out = {0, 1, 2};
        return true;
    case GL_FLOAT_VEC3:
        *out = {0, 1, 3};
        return true;
    case GL_FLOAT_VEC4:
        *out = {0, 1, 4};
        return true;
    case GL_FLOAT_MAT2:
        *out = {0, 2, 2};
        return true;
    case GL_FLOAT_MAT3:
        *out = {0, 3, 3};
        return true;
    case GL_FLOAT_MAT4:
        *out = {0, 4, 4};
        return true;
    case GL_FLOAT_MAT2x3:
        *out = {0, 3, 2};
        return true;
    case GL_FLOAT_MAT3x2:
        *out = {0, 2, 3};
        return true;
    case GL_FLOAT_MAT2x4:
        *out = {0, 4, 2};
        return true;
    case GL_FLOAT_MAT4x2:
        *out = {0, 2, 4};
        return true;
    case GL_FLOAT_MAT3x4:
        *out = {0, 4, 3};
        return true;
    case GL_FLOAT_MAT4x3:
        *out = {0, 3, 4};
        return true;
    case GL_INT:
        *out = {1, 1, 1};
        return true;
    case GL_INT_VEC2:
        *out = {1, 1, 2};
        return true;
    case GL_INT_VEC3:
        *out = {1, 1, 3};
        return true;
    case GL_INT_VEC4:
        *out = {1, 1, 4};
        return true;
    case GL_BOOL:
        *out = {2, 1, 1};
        return true;
    case GL_BOOL_VEC2:
        *out = {2, 1, 2};
        return true;
    case GL_BOOL_VEC3:
        *out = {2, 1, 3};
        return true;
    case GL_BOOL_VEC4:
        *out = {2, 1, 4};
        return true;
    case GL_UNSIGNED_INT:
        *out = {5, 1, 1};
        return true;
    case GL_UNSIGNED_INT_VEC2:
        *out = {5, 1, 2};
        return true;
    case GL_UNSIGNED_INT_VEC3:
        *out = {5, 1, 3};
        return true;
    case GL_UNSIGNED_INT_VEC4:
        *out = {5, 1, 4};
        return true;
    default:
        return false;
    }
}

// Float, integer, unsigned and shadow samplers of one shape give the same dimension. kTexDimNone
// tells ResolveResources that the uniform takes no texture unit, and it goes on to test for an
// image and then for a plain value.
int SamplerDimensionOf(GLenum t)
{
    switch (t)
    {
    case GL_SAMPLER_2D:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
        return kTexDim2D;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return kTexDim3D;
    case GL_SAMPLER_CUBE:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return kTexDimCUBE;
    case GL_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return kTexDim2DArray;
    default:
        return kTexDimNone;
    }
}

// The image format of a texture's storage as a kernel writes it: sRGB
// storage is written through its linear twin.
// The GL name and format a texture is bound with as an image. Images have
// no sRGB formats: an sRGB texture is bound through a linear view of it, made
// once and kept in its record; without texture views it cannot be bound.
bool ImageOf(GLESApi& api, TextureGLES& t, GLuint* name, GLenum* format)
{
    // Only these two sRGB formats need a view; any other texture is bound under its own name and
    // format.
    const bool srgb = t.internalFormat == GL_SRGB8 || t.internalFormat == GL_SRGB8_ALPHA8;
    if (!srgb)
    {
        *name = t.name;
        *format = t.internalFormat;
        return true;
    }
    const GLenum linear = t.internalFormat == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
    if (t.linearView == 0)
    {
        // On this path neither output is written, so the caller must test the result before using
        // them; BindImage gives up the binding.
        if (!GetGfxCaps().gles.hasTextureView || !api.glTextureViewOES)
            return false;
        api.glGenTextures(1, &t.linearView);
        // The view starts at mip 0 and layer 0 and spans the texture's mips and layers, so
        // BindImage can pass the same mip number whether it binds the texture or the view. A count
        // of 0 in the record is taken as 1.
        api.glTextureViewOES(t.linearView, t.target, t.name, linear, 0, GLuint(t.mipCount > 0 ? t.mipCount : 1), 0,
                             GLuint(t.depth > 0 ? t.depth : 1));
    }
    *name = t.linearView;
    *format = linear;
    return true;
}

// Names are compared as property indices rather than strings from here on. The property name table
// must be up first, which ResolveResources sees to before its first lookup.
int32_t NameId(const char* name)
{
    return FastPropertyName(name).index;
}
} // namespace

// Both callbacks receive device as their first argument. lookupTexture is called without a null
// test and so must be given; bindUnitTexture may be null, in which case BindBuffer leaves buffer
// textures unbound.
ComputeGLES::ComputeGLES(GLESApi& api, TextureGLES* (*lookupTexture)(void*, TextureID), void* device,
                         void (*bindUnitTexture)(void*, GLuint, GLenum, int))
    : m_Api(api), m_LookupTexture(lookupTexture), m_BindUnitTexture(bindUnitTexture), m_Device(device)
{
}

// Release makes GL delete calls, so the context must still be current when this object goes.
ComputeGLES::~ComputeGLES()
{
    Release();
}

bool ComputeGLES::Supported()
{
    return (GetGfxCaps().shaderCaps & 0x4000u) != 0;
}

// Leaves the object empty but usable, so a second call, such as the one from the destructor, finds
// nothing more to delete. Programs are not tracked here: each handle has to go through
// DestroyProgram.
void ComputeGLES::Release()
{
    for (auto& [id, b] : m_Buffers)
    {
        // An adopted buffer's storage and counter belong to whoever handed them over; only the
        // record and the view made here are released.
        if (!b->adopted)
            m_Api.DeleteBuffer(&b->name);
        if (b->counter && !b->adopted)
            m_Api.DeleteBuffer(&b->counter);
        if (b->view)
            m_Api.DeleteTexture(&b->view);
        DeleteWithLabel(b, kMemGfxDevice);
    }
    m_Buffers.clear();
    for (auto& entry : m_ConstantBuffers)
        entry.second->Release();
    m_ConstantBuffers.clear();
    if (m_SharedCounters)
        m_Api.DeleteBuffer(&m_SharedCounters);
    m_SharedCounters = 0;
    // The slots point at Buffer records that have just been deleted. Left in place, the next
    // TakeCounterSlot would write a count back through a dangling pointer.
    std::memset(m_CounterOwners, 0, sizeof(m_CounterOwners));
}

// ---- buffers and counters

ComputeGLES::Buffer* ComputeGLES::Find(ComputeBufferID id)
{
    // A record whose GL name is 0 counts as absent, which can happen to an adopted buffer between
    // storages. SetAdoptedStorage and ForgetAdoptedBuffer therefore search the map directly:
    // through Find, such an entry could neither get new storage nor be removed.
    auto it = m_Buffers.find(id);
    return it != m_Buffers.end() && it->second->name ? it->second : nullptr;
}

ComputeBufferID ComputeGLES::CreateBuffer(uint32_t size, uint32_t, uint32_t flags)
{
    // Id 0 means no buffer throughout this class, so it serves as the failure result.
    if (!Supported() || size == 0)
        return 0;
    Buffer* b = NewWithLabel(Buffer, kMemGfxDevice);
    b->size = size;
    b->flags = flags;
    m_Api.glGenBuffers(1, &b->name);
    m_Api.glBindBuffer(GL_SHADER_STORAGE_BUFFER, b->name);
    // The storage starts with undefined contents; only the hidden counter below is given a
    // starting value, zero.
    m_Api.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(size), nullptr, GL_DYNAMIC_DRAW);
    if (ComputeBufferHasCounter(flags))
    {
        const uint32_t zero = 0;
        m_Api.glGenBuffers(1, &b->counter);
        m_Api.glBindBuffer(GL_SHADER_STORAGE_BUFFER, b->counter);
        m_Api.glBufferData(GL_SHADER_STORAGE_BUFFER, 4, &zero, GL_DYNAMIC_DRAW);
    }
    m_Api.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // Ids are process-wide and never reused.
    const ComputeBufferID id = GfxDevice::CreateComputeBufferID();
    m_Buffers[id] = b;
    return id;
}

// Registers a buffer whose GL objects are owned elsewhere. The wanted id is kept only if it is
// nonzero and free; otherwise a new one is made, so the caller must go on with the returned id and
// not the one it passed.
ComputeBufferID ComputeGLES::AdoptBuffer(ComputeBufferID id, GLuint name, uint32_t size, uint32_t flags, GLuint counter)
{
    if (id == 0 || m_Buffers.count(id))
        id = GfxDevice::CreateComputeBufferID();
    Buffer* b = NewWithLabel(Buffer, kMemGfxDevice);
    b->name = name;
    b->size = size;
    b->flags = flags;
    b->counter = counter;
    b->adopted = true;
    m_Buffers[id] = b;
    return id;
}

// For an adopted buffer whose owner has replaced its GL storage. The id, flags, counter and
// recorded size stay as they were; only the name changes, and an unchanged name keeps the existing
// view.
void ComputeGLES::SetAdoptedStorage(ComputeBufferID id, GLuint name)
{
    auto it = m_Buffers.find(id);
    if (it == m_Buffers.end() || !it->second->adopted || it->second->name == name)
        return;
    it->second->name = name;
    // The buffer-texture view shows the old storage: made again on its next binding.
    if (it->second->view)
        m_Api.DeleteTexture(&it->second->view);
}

void ComputeGLES::ForgetAdoptedBuffer(ComputeBufferID id)
{
    auto it = m_Buffers.find(id);
    if (it == m_Buffers.end() || !it->second->adopted)
        return;
    Buffer* b = it->second;
    // The slot must be vacated before the record goes, since TakeCounterSlot writes a count back
    // to whatever owner it finds there. The count still in the shared buffer is dropped.
    if (b->counterSlot >= 0)
        m_CounterOwners[b->counterSlot] = nullptr;
    if (b->view)
        m_Api.DeleteTexture(&b->view);
    DeleteWithLabel(b, kMemGfxDevice);
    m_Buffers.erase(it);
}

void ComputeGLES::DestroyBuffer(ComputeBufferID id)
{
    Buffer* b = Find(id);
    // A device buffer's entry goes with the buffer.
    if (!b || b->adopted)
        return;
    if (b->counterSlot >= 0)
        m_CounterOwners[b->counterSlot] = nullptr;
    m_Api.DeleteBuffer(&b->name);
    if (b->counter)
        m_Api.DeleteBuffer(&b->counter);
    if (b->view)
        m_Api.DeleteTexture(&b->view);
    DeleteWithLabel(b, kMemGfxDevice);
    m_Buffers.erase(id);
}

void ComputeGLES::SetBufferData(ComputeBufferID id, const void* data, uint32_t size, uint32_t offset)
{
    Buffer* b = Find(id);
    if (!b || data == nullptr)
        return;
    // Size 0 stands for the whole buffer and overrides the offset, so data must then hold b->size
    // bytes.
    if (size == 0)
    {
        size = b->size;
        offset = 0;
    }
    // Written as a subtraction so that offset + size cannot wrap. In a 256-byte buffer, offset 250
    // leaves 6 bytes, and a 16-byte update is refused whole rather than clipped.
    if (offset > b->size || size > b->size - offset)
        return;
    // Shader writes made earlier must land before this update, or they could overwrite the newer
    // data.
    IssueIfBefore(GL_BUFFER_UPDATE_BARRIER_BIT, b->lastWrite);
    m_Api.BindBuffer(kGLBindingCopyWrite, b->name);
    m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
    // The upload is stamped like a GPU write, so later uses of the buffer compare their barriers
    // against it.
    b->lastWrite = m_Clock;
    if (IssuedBefore(GL_BUFFER_UPDATE_BARRIER_BIT, b->lastWrite))
        Raise(GL_BUFFER_UPDATE_BARRIER_BIT);
}

void ComputeGLES::GetBufferData(ComputeBufferID id, void* destination, uint32_t size, uint32_t offset)
{
    Buffer* b = Find(id);
    if (!b || destination == nullptr || size == 0 || offset > b->size || size > b->size - offset)
        return;
    // GL orders buffer mapping under the same barrier bit as buffer updates; without it the map
    // could show contents from before a kernel's writes.
    IssueIfBefore(GL_BUFFER_UPDATE_BARRIER_BIT, b->lastWrite);
    m_Api.BindBuffer(kGLBindingCopyRead, b->name);
    // The map waits for GPU work that touches the buffer, so this call can stall. If mapping
    // fails, the destination is left untouched.
    if (const void* mapped =
            m_Api.glMapBufferRange(GL_COPY_READ_BUFFER, GLintptr(offset), GLsizeiptr(size), GL_MAP_READ_BIT))
    {
        std::memcpy(destination, mapped, size);
        m_Api.glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
}

void ComputeGLES::SetCounterValue(ComputeBufferID id, uint32_t value)
{
    Buffer* b = Find(id);
    if (!b || !b->counter)
        return;
    m_Api.BindBuffer(kGLBindingCopyWrite, b->counter);
    m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, 0, 4, &value);
    // A count can live in two places: the buffer's own 4 bytes, or its slot in the shared buffer
    // once a kernel has used it. Writing both means CopyCount and TakeCounterSlot find the new
    // value whichever they read. Slot 3 lies at byte 12.
    if (b->counterSlot >= 0 && m_SharedCounters)
    {
        m_Api.BindBuffer(kGLBindingCopyWrite, m_SharedCounters);
        m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(b->counterSlot) * 4, 4, &value);
    }
}

void ComputeGLES::CopyCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    Buffer* s = Find(source);
    Buffer* d = Find(destination);
    // A counter that no kernel has bound holds no count yet.
    if (!s || !d || !s->counter || s->counterBinding < 0 || !m_SharedCounters || offset > d->size ||
        d->size - offset < 4)
        return;
    // The count and the destination are both read or written by a GL copy, so kernel writes to
    // either must land first. The atomic counter barrier is separate, because increments are not
    // covered by the buffer update bit.
    IssueIfBefore(GL_BUFFER_UPDATE_BARRIER_BIT, s->lastWrite);
    IssueIfBefore(GL_ATOMIC_COUNTER_BARRIER_BIT, s->lastWrite);
    IssueIfBefore(GL_BUFFER_UPDATE_BARRIER_BIT, d->lastWrite);
    // While a kernel holds the counter it lives in the shared buffer's slot.
    const bool inSlot = s->counterSlot >= 0 && m_SharedCounters && m_CounterOwners[s->counterSlot] == s;
    m_Api.BindBuffer(kGLBindingCopyRead, inSlot ? m_SharedCounters : s->counter);
    m_Api.BindBuffer(kGLBindingCopyWrite, d->name);
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, inSlot ? GLintptr(s->counterSlot) * 4 : 0,
                              GLintptr(offset), 4);
}

uintptr_t ComputeGLES::NativeBuffer(ComputeBufferID id)
{
    Buffer* b = Find(id);
    return b ? uintptr_t(b->name) : 0;
}

// Made on the first counter binding, so devices that use no counters do not pay for it. The slots
// start at zero.
void ComputeGLES::EnsureSharedCounters()
{
    if (m_SharedCounters)
        return;
    uint8_t zeros[kCounterSlots * 4] = {};
    m_Api.glGenBuffers(1, &m_SharedCounters);
    m_Api.BindBuffer(kGLBindingCopyWrite, m_SharedCounters);
    m_Api.glBufferData(GL_COPY_WRITE_BUFFER, sizeof(zeros), zeros, GL_DYNAMIC_DRAW);
}

// GL takes one buffer per atomic counter binding point, yet a kernel may place the counters of
// several buffers at one binding with different offsets. The counts are therefore gathered in one
// shared buffer, where the offset picks the slot: offset 8 is slot 2. A slot has one owner at a
// time, and taking it moves the previous owner's count out before this one moves in.
void ComputeGLES::TakeCounterSlot(Buffer& b, const ComputeKernelResources::Counter& counter)
{
    // Recorded even if the slot turns out to be out of range; CopyCount takes a binding of 0 or
    // more as the sign that a kernel has used this counter.
    b.counterBinding = counter.binding;
    b.counterOffset = counter.offset;
    EnsureSharedCounters();
    const int slot = counter.offset / 4;
    if (slot < 0 || slot >= kCounterSlots)
        return;
    Buffer* owner = m_CounterOwners[slot];
    // The count is already in place, so nothing is copied; increments from the last use only have
    // to be visible to the next one.
    if (owner == &b)
    {
        if (IssuedBefore(GL_ATOMIC_COUNTER_BARRIER_BIT, b.lastCounterUse))
            Raise(GL_ATOMIC_COUNTER_BARRIER_BIT);
        b.lastCounterUse = m_Clock;
        return;
    }
    // The slot's previous holder gets its value back into its own storage.
    if (owner)
    {
        // The owner's increments must land before its count is copied out, or the saved value
        // would be too low.
        IssueIfBefore(GL_ATOMIC_COUNTER_BARRIER_BIT, owner->lastCounterUse);
        m_Api.BindBuffer(kGLBindingCopyRead, m_SharedCounters);
        m_Api.BindBuffer(kGLBindingCopyWrite, owner->counter);
        m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(slot) * 4, 0, 4);
        owner->counterSlot = -1;
    }
    // This buffer's value moves in: from the slot it held before, or from its storage.
    const bool fromSlot = b.counterSlot >= 0 && m_CounterOwners[b.counterSlot] == &b;
    IssueIfBefore(GL_ATOMIC_COUNTER_BARRIER_BIT, b.lastCounterUse);
    if (fromSlot)
    {
        // Read and written in one buffer: go through the buffer's own storage.
        m_Api.BindBuffer(kGLBindingCopyRead, m_SharedCounters);
        m_Api.BindBuffer(kGLBindingCopyWrite, b.counter);
        m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(b.counterSlot) * 4, 0, 4);
        m_CounterOwners[b.counterSlot] = nullptr;
    }
    // On both paths the buffer's own storage now holds the current count, so a single copy fills
    // the slot. For a counter moving from slot 1 to slot 3, bytes 4 to 7 go to its storage and
    // from there to bytes 12 to 15.
    m_Api.BindBuffer(kGLBindingCopyRead, b.counter);
    m_Api.BindBuffer(kGLBindingCopyWrite, m_SharedCounters);
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, GLintptr(slot) * 4, 4);
    m_CounterOwners[slot] = &b;
    b.counterSlot = slot;
    b.lastCounterUse = m_Clock;
}

// ---- programs and reflection

ComputeProgramHandle ComputeGLES::CreateProgram(const CoreString& source)
{
    if (!Supported() || !m_Api.glDispatchCompute)
        return nullptr;
    GLuint shader = m_Api.CompileShader(5, source.c_str());
    if (!m_Api.CheckShader(&shader))
        return nullptr;
    GLuint program = m_Api.CreateComputeProgram(shader);
    // The linked program no longer needs the shader object, so it is dropped before the link
    // result is checked.
    m_Api.DeleteShader(&shader);
    if (!m_Api.CheckProgram(&program))
    {
        LogReport("ERROR: Unable to link compute shader!", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    GLuint* cell = static_cast<GLuint*>(ORVEX_MALLOC(kMemGfxDevice, sizeof(GLuint)));
    *cell = program;
    return cell;
}

void ComputeGLES::DestroyProgram(ComputeProgramHandle& program)
{
    if (!program)
        return;
    GLuint* cell = static_cast<GLuint*>(program);
    // The cell is freed with the same memory label it was allocated with, and the caller's handle
    // is nulled so that a second call does nothing.
    m_Api.DeleteProgram(cell);
    ORVEX_FREE(kMemGfxDevice, cell);
    program = nullptr;
}

// Reads a linked program's interface into the kernel's resource lists. Without patch the lists are
// built anew. With patch the existing entries stay and only take over the program's units and
// bindings, matched by name. The constant-buffer list is rebuilt in both cases, while uniforms are
// appended to what the caller passes and layouts are shared by name with kernels resolved earlier.
void ComputeGLES::ResolveResources(ComputeProgramHandle handle, ComputeKernelResources& r,
                                   dynamic_array<ComputeConstantBufferLayout>& layouts,
                                   dynamic_array<ComputeUniform>& uniforms, bool patch)
{
    if (!handle)
        return;
    const GLuint program = *static_cast<GLuint*>(handle);
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    if (!patch)
    {
        r.buffers.clear();
        r.counters.clear();
        r.bufferWritten.clear();
        r.textures.clear();
        r.images.clear();
    }
    r.constantBuffers.clear();
    // The program is current (the device made it so): samplers get their units set below.
    GLint groupSize[3] = {0, 0, 0};
    m_Api.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        r.threadGroupSize[i] = groupSize[i];

    char name[256];
    // Loose uniforms, samplers, images and atomic counters.
    GLint uniformCount = 0;
    m_Api.glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniformCount);
    struct CounterName
    {
        char block[256];
        ComputeKernelResources::Counter counter;
    };
    dynamic_array<CounterName> counters(kMemTempAlloc);
    // Samplers take the texture units in uniform order, from 0.
    GLint nextTextureUnit = 0;
    for (GLint i = 0; i < uniformCount; ++i)
    {
        // The results arrive in this order, so values[0] is the type, [1] the array size, [2] the
        // block index, [3] the location, [4] the offset and [5] the counter buffer index.
        const GLenum props[] = {GL_TYPE,     GL_ARRAY_SIZE, GL_BLOCK_INDEX,
                                GL_LOCATION, GL_OFFSET,     GL_ATOMIC_COUNTER_BUFFER_INDEX};
        GLint values[6] = {};
        m_Api.glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 6, props, 6, nullptr, values);
        m_Api.glGetProgramResourceName(program, GL_UNIFORM, GLuint(i), sizeof(name), nullptr, name);
        // GL reports an array under its first element, so weights[0] is cut to weights, the name
        // it is looked up by.
        if (char* bracket = std::strchr(name, '['))
            *bracket = 0;
        const GLenum type = GLenum(values[0]);
        if (values[2] >= 0)
            continue; // a constant-buffer member, reflected with its block
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            const size_t length = std::strlen(name);
            const size_t suffix = std::strlen(kCounterSuffix);
            // Only counters named after a storage block are kept. For particles_counter, 17
            // characters less the 8 of the suffix leave particles, which is matched against the
            // block names further down. A name that is nothing but the suffix has no block and is
            // skipped.
            if (length <= suffix || std::strcmp(name + length - suffix, kCounterSuffix) != 0)
                continue;
            CounterName c;
            std::memcpy(c.block, name, length - suffix);
            c.block[length - suffix] = 0;
            const GLenum bindingProp = GL_BUFFER_BINDING;
            GLint binding = -1;
            // values[5] is only an index into the program's list of counter buffers; the binding
            // point has to be asked for separately.
            m_Api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(values[5]), 1, &bindingProp, 1,
                                         nullptr, &binding);
            c.counter = {binding, values[4]};
            counters.push_back(c);
            continue;
        }
        const int32_t nameId = NameId(name);
        GLint unit = 0;
        if (const int dimension = SamplerDimensionOf(type); dimension != kTexDimNone)
        {
            unit = nextTextureUnit++;
            // glUniform1i acts on the current program rather than on the name used in the queries,
            // so another program being current would receive these units.
            m_Api.glUniform1i(values[3], unit);
            // Samplers here have no sampler object of their own (index -1).
            const int32_t samplerIndex = -1;
            if (!patch)
                r.textures.push_back({nameId, -1, unit, samplerIndex, dimension});
            else
            {
                bool found = false;
                for (auto& t : r.textures)
                    if (t.nameId == nameId && !found)
                    {
                        t.unit = unit;
                        t.sampler = samplerIndex;
                        t.dimension = samplerIndex < 0 ? -1 : dimension;
                        found = true;
                    }
                for (auto& im : r.images)
                    if (im.nameId == nameId && !found)
                    {
                        im.unit = unit;
                        found = true;
                    }
            }
            continue;
        }
        if (GLSLImageKind(type) == 1)
        {
            // An image's unit is fixed by the layout qualifier in the shader, and OpenGL ES does
            // not let it be set from outside, so it is read here instead of assigned as for
            // samplers.
            m_Api.glGetUniformiv(program, values[3], &unit);
            if (!patch)
                r.images.push_back({nameId, -1, unit});
            else
                for (auto& im : r.images)
                    if (im.nameId == nameId)
                        im.unit = unit;
            continue;
        }
        ValueShapeGLES shape;
        if (!UniformShape(type, &shape))
            continue;
        // An array count of 0 marks a plain value, which SetUniform treats as one element. A vec4
        // array of 8 is stored as count 8, rows 1, columns 4.
        uniforms.push_back({nameId, shape.type, values[3], values[1] > 1 ? values[1] : 0, shape.rows, shape.columns});
    }

    // Constant buffers.
    GLint blockCount = 0;
    m_Api.glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blockCount);
    for (GLint b = 0; b < blockCount; ++b)
    {
        const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES};
        GLint values[3] = {};
        m_Api.glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, GLuint(b), 3, props, 3, nullptr, values);
        m_Api.glGetProgramResourceName(program, GL_UNIFORM_BLOCK, GLuint(b), sizeof(name), nullptr, name);
        const int32_t nameId = NameId(name);
        ComputeConstantBufferLayout* layout = nullptr;
        for (auto& l : layouts)
            if (l.nameId == nameId)
                layout = &l;
        if (!layout)
        {
            layouts.emplace_back();
            layout = &layouts.back();
            layout->nameId = nameId;
            layout->size = values[1];
        }
        // Members are read only the first time a block name turns up with any; later kernels using
        // that name share the layout and its offsets.
        if (layout->members.empty() && values[2] > 0)
        {
            dynamic_array<GLint> members(kMemTempAlloc);
            // values[2] is the number of active variables queried above, so the array has exactly
            // the room the next query fills.
            members.resize_uninitialized(size_t(values[2]));
            const GLenum activeProp = GL_ACTIVE_VARIABLES;
            m_Api.glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, GLuint(b), 1, &activeProp, values[2], nullptr,
                                         members.data());
            for (GLint index : members)
            {
                const GLenum memberProps[] = {GL_TYPE, GL_ARRAY_SIZE, GL_OFFSET};
                GLint m[3] = {};
                m_Api.glGetProgramResourceiv(program, GL_UNIFORM, GLuint(index), 3, memberProps, 3, nullptr, m);
                m_Api.glGetProgramResourceName(program, GL_UNIFORM, GLuint(index), sizeof(name), nullptr, name);
                if (char* bracket = std::strchr(name, '['))
                    *bracket = 0;
                const char* shortName = name;
                // Members of a block with an instance or block prefix are reported like
                // Globals.tint; only tint after the last dot is kept as the property name.
                if (const char* dot = std::strrchr(name, '.'))
                    shortName = dot + 1;
                ValueShapeGLES shape;
                if (UniformShape(GLenum(m[0]), &shape))
                    layout->members.push_back(
                        {NameId(shortName), shape.type, m[2], m[1] > 1 ? m[1] : 0, shape.rows, shape.columns});
            }
        }
        r.constantBuffers.push_back({nameId, -1, values[0]});
    }

    // Storage buffers, with the counters named after them.
    GLint storageCount = 0;
    m_Api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storageCount);
    if (patch)
    {
        // Entries whose buffer the program no longer has go; the others take its bindings.
        for (size_t e = r.buffers.size(); e-- > 0;)
        {
            bool found = false;
            for (GLint s = 0; s < storageCount && !found; ++s)
            {
                m_Api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(s), sizeof(name), nullptr,
                                               name);
                if (NameId(name) != r.buffers[e].nameId)
                    continue;
                const GLenum bindingProp = GL_BUFFER_BINDING;
                GLint binding = 0;
                m_Api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(s), 1, &bindingProp, 1, nullptr,
                                             &binding);
                // The upper half carries the flag bits that BindBuffer tests, so only the low 16
                // bits are replaced: 0x80000003 with a new binding of 5 becomes 0x80000005.
                r.buffers[e].binding = int32_t((uint32_t(r.buffers[e].binding) & 0xFFFF0000u) | uint32_t(binding));
                r.counters[e].offset = binding;
                found = true;
            }
            if (!found)
            {
                r.buffers.erase(r.buffers.begin() + e);
                r.counters.erase(r.counters.begin() + e);
                r.bufferWritten.erase(r.bufferWritten.begin() + e);
            }
        }
        return;
    }
    for (GLint s = 0; s < storageCount; ++s)
    {
        const GLenum bindingProp = GL_BUFFER_BINDING;
        GLint binding = 0;
        m_Api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(s), 1, &bindingProp, 1, nullptr,
                                     &binding);
        m_Api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(s), sizeof(name), nullptr, name);
        // Binding -1 means the block has no counter; BindBuffer then skips the counter step.
        ComputeKernelResources::Counter counter{-1, 0};
        for (const CounterName& c : counters)
            if (std::strcmp(c.block, name) == 0)
                counter = c.counter;
        r.buffers.push_back({NameId(name), -1, binding});
        r.counters.push_back(counter);
        // Reflection does not find out whether the kernel only reads the block, so each one is
        // entered as written.
        r.bufferWritten.push_back(1);
    }
}

// ---- constant buffers and uniforms

void ComputeGLES::CreateConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids)
{
    for (int i = 0; i < count; ++i)
    {
        // Cleared before the support test, so an unsupported device leaves zeros, which the update
        // and destroy calls skip.
        ids[i] = 0;
        if (!Supported())
            continue;
        const ComputeConstantBufferID id = GfxDevice::CreateComputeBufferID();
        m_ConstantBuffers[id] = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferConstant, false);
        ids[i] = id;
    }
}

void ComputeGLES::DestroyConstantBuffers(int count, ComputeConstantBufferID* ids)
{
    for (int i = 0; i < count; ++i)
    {
        auto it = ids[i] != 0 ? m_ConstantBuffers.find(ids[i]) : m_ConstantBuffers.end();
        if (it == m_ConstantBuffers.end())
            continue;
        it->second->Release();
        m_ConstantBuffers.erase(it);
        // Only ids that were found are zeroed; zeroing keeps a second call from looking them up
        // again.
        ids[i] = 0;
    }
}

void ComputeGLES::UpdateConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                        const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                        const int32_t* bindIndices)
{
    for (int i = 0; i < count; ++i)
    {
        // A negative bind index means this kernel does not use the buffer, which is then neither
        // uploaded nor bound.
        auto it = bindIndices[i] >= 0 && ids[i] != 0 ? m_ConstantBuffers.find(ids[i]) : m_ConstantBuffers.end();
        if (it == m_ConstantBuffers.end())
            continue;
        // The shift is kept within 0 to 31, so buffer 33 shares dirty bit 1 with buffer 1.
        if (dirtyMask & (1u << (uint32_t(i) % 32)))
        {
            // A buffer the GPU may still read is not written: a fresh one takes its place.
            if (it->second->IsInFlight())
            {
                it->second->Release();
                it->second = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferConstant, false);
            }
            // The upload starts at 0 and covers the block's full given size, so a fresh buffer
            // swapped in above needs nothing from the old one. The size is capped at what the
            // buffer holds.
            const uint64_t size = std::min<uint64_t>(sizes[i], it->second->GetSize());
            it->second->Upload(0, size, data + offsets[i]);
        }
        m_Api.BindUniformBufferBase(bindIndices[i], it->second->GetName());
        it->second->MarkUsed();
    }
}

// The values go in through glProgramUniform calls, so the program need not be current. The data
// must be tightly packed 4-byte values.
void ComputeGLES::SetUniform(ComputeProgramHandle handle, const ComputeUniform& u, uint32_t size, const void* data)
{
    if (!handle || data == nullptr)
        return;
    const GLuint program = *static_cast<GLuint*>(handle);
    const int32_t elements = int32_t(size / 4);
    const int32_t arrayCount = u.arrayCount > 0 ? u.arrayCount : 1;
    // A vec3 array of 4 expects 1 * 3 * 4 = 12 values, or 48 bytes. Passing 64 bytes makes 16
    // values: the call warns and still sets 12. Passing 32 bytes makes 8 and sets nothing, since
    // GL would read past the end of the data.
    const int32_t expected = u.rows * u.columns * arrayCount;
    char message[256];
    if (elements > expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                      "data is being discarded.",
                      elements, expected);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning);
    }
    else if (elements < expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                      "uniform.",
                      elements, expected);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const GLint loc = u.location;
    const GLsizei n = arrayCount;
    const float* f = static_cast<const float*>(data);
    const GLint* iv = static_cast<const GLint*>(data);
    const GLuint* uv = static_cast<const GLuint*>(data);
    if (u.type == 0)
    {
        if (u.rows == 1)
        {
            switch (u.columns)
            {
            case 1:
                m_Api.glProgramUniform1fv(program, loc, n, f);
                break;
            case 2:
                m_Api.glProgramUniform2fv(program, loc, n, f);
                break;
            case 3:
                m_Api.glProgramUniform3fv(program, loc, n, f);
                break;
            case 4:
                m_Api.glProgramUniform4fv(program, loc, n, f);
                break;
            default:
                break;
            }
            return;
        }
        // Two digits, rows then columns. GL's call names put columns first, so 32 (3 rows, 2
        // columns) goes to the 2x3 call and 23 to the 3x2 call. Nothing is transposed: the data is
        // taken column by column.
        const int shape = u.rows * 10 + u.columns;
        switch (shape)
        {
        case 22:
            m_Api.glProgramUniformMatrix2fv(program, loc, n, GL_FALSE, f);
            break;
        case 23:
            m_Api.glProgramUniformMatrix3x2fv(program, loc, n, GL_FALSE, f);
            break;
        case 24:
            m_Api.glProgramUniformMatrix4x2fv(program, loc, n, GL_FALSE, f);
            break;
        case 32:
            m_Api.glProgramUniformMatrix2x3fv(program, loc, n, GL_FALSE, f);
            break;
        case 33:
            m_Api.glProgramUniformMatrix3fv(program, loc, n, GL_FALSE, f);
            break;
        case 34:
            m_Api.glProgramUniformMatrix4x3fv(program, loc, n, GL_FALSE, f);
            break;
        case 42:
            m_Api.glProgramUniformMatrix2x4fv(program, loc, n, GL_FALSE, f);
            break;
        case 43:
            m_Api.glProgramUniformMatrix3x4fv(program, loc, n, GL_FALSE, f);
            break;
        case 44:
            m_Api.glProgramUniformMatrix4fv(program, loc, n, GL_FALSE, f);
            break;
        default:
            break;
        }
        return;
    }
    if (u.rows != 1)
        return;
    if (u.type == 1)
    {
        switch (u.columns)
        {
        case 1:
            m_Api.glProgramUniform1iv(program, loc, n, iv);
            break;
        case 2:
            m_Api.glProgramUniform2iv(program, loc, n, iv);
            break;
        case 3:
            m_Api.glProgramUniform3iv(program, loc, n, iv);
            break;
        case 4:
            m_Api.glProgramUniform4iv(program, loc, n, iv);
            break;
        default:
            break;
        }
        return;
    }
    // Takes unsigned values and also bools (type 2), which GL lets be set through the unsigned
    // calls, any nonzero value becoming true.
    switch (u.columns)
    {
    case 1:
        m_Api.glProgramUniform1uiv(program, loc, n, uv);
        break;
    case 2:
        m_Api.glProgramUniform2uiv(program, loc, n, uv);
        break;
    case 3:
        m_Api.glProgramUniform3uiv(program, loc, n, uv);
        break;
    case 4:
        m_Api.glProgramUniform4uiv(program, loc, n, uv);
        break;
    default:
        break;
    }
}

// ---- binding and dispatch

void ComputeGLES::BindBuffer(ComputeBufferID id, int32_t binding, const ComputeKernelResources::Counter& counter,
                             bool written)
{
    Buffer* b = Find(id);
    if (!b)
        return;
    // With both top bits clear, the value is a storage binding point: 2 is point 2, 0x80000002 is
    // texture unit 2 and 0x40000002 is image unit 2. The values 0x7FFFFFFF and -1 bind no storage,
    // yet the barrier and counter steps below still run for them.
    const uint32_t flags = uint32_t(binding) & 0xC0000000u;
    if (binding != 0x7FFFFFFF && flags == 0)
        m_Api.BindShaderStorageBufferBase(int(binding), b->name);
    else if (binding != 0x7FFFFFFF && binding != -1 && GetGfxCaps().gles.hasTextureBuffer)
    {
        // Bit 31: sampled as a buffer texture at the unit; bit 30 alone: a
        // buffer image. Both through a view of the storage as R32F.
        if (b->view == 0)
        {
            m_Api.glGenTextures(1, &b->view);
            m_Api.AttachTextureBuffer(b->view, kFormatR32_SFloat, b->name);
        }
        const int unit = int(uint32_t(binding) & 0xFFFFu);
        if (flags & 0x80000000u)
        {
            // Must be checked before lastWrite is moved on below, so that it looks at earlier
            // commands' writes and not at those of the coming one.
            if (IssuedBefore(GL_TEXTURE_FETCH_BARRIER_BIT, b->lastWrite))
                Raise(GL_TEXTURE_FETCH_BARRIER_BIT);
            if (m_BindUnitTexture)
                m_BindUnitTexture(m_Device, b->view, GL_TEXTURE_BUFFER, unit);
        }
        else if (m_Api.glBindImageTexture)
            m_Api.glBindImageTexture(GLuint(uint32_t(binding) & 0x3FFFFFFFu), b->view, 0, GL_FALSE, 0, GL_READ_WRITE,
                                     GL_R32F);
    }
    // What the GPU wrote into it before lands before this use.
    if (IssuedBefore(GL_SHADER_STORAGE_BARRIER_BIT, b->lastWrite))
        Raise(GL_SHADER_STORAGE_BARRIER_BIT);
    if ((b->flags & kComputeBufferIndirectArgs) && IssuedBefore(GL_COMMAND_BARRIER_BIT, b->lastWrite))
        Raise(GL_COMMAND_BARRIER_BIT);
    // The coming command's pending barriers are issued at the present clock value, before it
    // writes. Stamping the write one later keeps those barriers from counting as covering it: at
    // clock 7 the barrier gets 7 and the write 8, so the next use raises again.
    if (written)
        b->lastWrite = m_Clock + 1;
    // The kernel must declare a counter and the buffer must own one; a buffer made without a
    // counter skips this.
    if (counter.binding >= 0 && counter.offset >= 0 && b->counter)
    {
        TakeCounterSlot(*b, counter);
        m_Api.BindAtomicCounterBufferBase(int(counter.binding), m_SharedCounters);
    }
}

void ComputeGLES::BindImage(TextureID texture, uint32_t unit, int32_t mip)
{
    if (!texture.IsValid())
        return;
    TextureGLES* t = m_LookupTexture(m_Device, texture);
    // A texture without mips recorded counts as having one, so mip 0 is accepted and mip 1 is not.
    if (!t || t->name == 0 || t->internalFormat == 0 || mip < 0 || mip >= (t->mipCount > 0 ? t->mipCount : 1))
        return;
    GLuint name = 0;
    GLenum format = 0;
    if (!ImageOf(m_Api, *t, &name, &format))
        return;
    // Image writes of earlier commands land before this one touches the
    // texture; its own writes are newer than every barrier it issues.
    RaiseIfBefore(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, t->lastWrite);
    t->lastWrite = m_Clock + 1;
    // GL_TRUE binds the whole level with its layers, so array, cube and 3D textures are reachable
    // in full and the layer argument of 0 is ignored.
    m_Api.glBindImageTexture(unit, name, GLint(mip), GL_TRUE, 0, GL_READ_WRITE, format);
}

// ---- random-write targets

void ComputeGLES::SetRandomWriteTexture(int slot, TextureID texture)
{
    if (slot < 0 || slot >= kRandomWriteSlots)
    {
        LogReport("Random write target index out of bounds", 0, "", 0, kLogModeScriptingWarning);
        return;
    }
    // The highest slot set so far bounds the loops that bind and clear; -1 means that none is set.
    if (slot > m_RandomWriteHighest)
        m_RandomWriteHighest = slot;
    m_RandomWriteTextures[slot] = texture;
    // A slot holds a texture or a buffer, never both. BindRandomWrites tests the texture first, so
    // SetRandomWriteBuffer has to reset the texture for its buffer to be reached.
    m_RandomWriteBuffers[slot] = 0;
}

void ComputeGLES::SetRandomWriteBuffer(int slot, ComputeBufferID id)
{
    if (slot < 0 || slot >= kRandomWriteSlots)
    {
        LogReport("Random write target index out of bounds", 0, "", 0, kLogModeScriptingWarning);
        return;
    }
    if (slot > m_RandomWriteHighest)
        m_RandomWriteHighest = slot;
    m_RandomWriteBuffers[slot] = id;
    m_RandomWriteTextures[slot] = TextureID();
}

void ComputeGLES::ClearRandomWrites()
{
    for (int slot = 0; slot <= m_RandomWriteHighest; ++slot)
    {
        m_RandomWriteTextures[slot] = TextureID();
        m_RandomWriteBuffers[slot] = 0;
    }
    m_RandomWriteHighest = -1;
    // What draws bound stops being written by the draws after.
    for (int slot = 0; slot < kRandomWriteSlots; ++slot)
    {
        // The mask keeps images in bits 0 to 7 and buffers from bit 8: slot 2 is bit 2 as an image
        // and bit 10 as a buffer. A slot changed from one to the other between draws can have both
        // bits set, so both are tested. Slot numbers must stay below 8 for the halves not to
        // overlap.
        if ((m_RandomWriteBound & (1u << slot)) && m_Api.glBindImageTexture)
            m_Api.glBindImageTexture(GLuint(slot), 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
        if (m_RandomWriteBound & (1u << (slot + 8)))
            m_Api.BindShaderStorageBufferBase(slot, 0);
    }
    m_RandomWriteBound = 0;
}

// Binds the recorded targets and notes in m_RandomWriteBound what was bound, so ClearRandomWrites
// can undo exactly that. Slots beyond the given counters get none, and each buffer is treated as
// written.
void ComputeGLES::BindRandomWrites(const ComputeKernelResources::Counter* counters, size_t counterCount)
{
    for (int slot = 0; slot <= m_RandomWriteHighest; ++slot)
    {
        if (m_RandomWriteTextures[slot].IsValid())
        {
            if (m_Api.glBindImageTexture)
            {
                BindImage(m_RandomWriteTextures[slot], uint32_t(slot));
                m_RandomWriteBound |= 1u << slot;
            }
        }
        else if (m_RandomWriteBuffers[slot] != 0)
        {
            const ComputeKernelResources::Counter none{-1, -1};
            BindBuffer(m_RandomWriteBuffers[slot], slot, size_t(slot) < counterCount ? counters[slot] : none, true);
            m_RandomWriteBound |= 1u << (slot + 8);
        }
    }
}

// The size is written in either case, 0 for an unknown id, so the caller needs no default of its
// own.
GLuint ComputeGLES::BufferName(ComputeBufferID id, uint32_t* size)
{
    Buffer* b = Find(id);
    *size = b ? b->size : 0;
    return b ? b->name : 0;
}

void ComputeGLES::UpdateResources(const ComputeResourceBindings& r)
{
    // Kernels also see the random-write targets set before them, under
    // their own resources (callers dispatch kernels that write those slots).
    BindRandomWrites(nullptr, 0);
    // The count is capped at kMax, the size of the binding arrays, here and in the two loops
    // below.
    for (int i = 0; i < r.textureCount && i < ComputeResourceBindings::kMax; ++i)
    {
        if (!r.textures[i].IsValid())
            continue;
        const TextureGLES* t = m_LookupTexture(m_Device, r.textures[i]);
        if (t)
            RaiseIfBefore(GL_TEXTURE_FETCH_BARRIER_BIT, t->lastWrite);
        if (t && t->name)
            m_Api.BindTexture(r.textureUnits[i], t->name, t->target);
    }
    // Inputs come before outputs so that a buffer in both lists is checked against earlier writes
    // first. The other way round, the input check would meet the new write stamp and raise a
    // barrier for a write that has not happened yet.
    for (int i = 0; i < r.bufferCount && i < ComputeResourceBindings::kMax; ++i)
        BindBuffer(r.buffers[i], r.bufferBindings[i], r.bufferCounters[i], false);
    for (int i = 0; i < r.outputCount && i < ComputeResourceBindings::kMax; ++i)
    {
        // Bit 31 here marks a texture bound as an image, whereas BindBuffer reads the same bit as
        // a sampled buffer texture. 0x80000001 is image unit 1 at the given mip; 1 is a buffer at
        // storage point 1.
        if (r.outputUnits[i] & 0x80000000u)
            BindImage(r.outputTextures[i], r.outputUnits[i] & 0x7FFFFFFFu, r.outputMips[i]);
        else
            BindBuffer(r.outputBuffers[i], int32_t(r.outputUnits[i]), r.outputCounters[i], true);
    }
}

// The kernel's resources must be bound beforehand, because binding is what raises the barriers
// sent here. They have to go out before the dispatch, or the kernel could read data that earlier
// commands are still writing.
void ComputeGLES::Dispatch(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    if (!handle)
        return;
    m_Api.UseProgram(*static_cast<GLuint*>(handle));
    m_Relevant = kDispatchBarriers;
    IssuePendingBarriers();
    m_Api.DispatchCompute(x, y, z);
}

void ComputeGLES::DispatchIndirect(ComputeProgramHandle handle, ComputeBufferID arguments, uint32_t offset)
{
    Buffer* b = Find(arguments);
    // The arguments are three 4-byte group counts, and GL wants their offset to be a multiple of
    // 4. In a 16-byte buffer offset 4 leaves 12 bytes and passes, while offset 8 leaves 8 and is
    // refused.
    if (!handle || !b || offset % 4 != 0 || offset > b->size || b->size - offset < 12)
        return;
    m_Api.UseProgram(*static_cast<GLuint*>(handle));
    // The group counts a kernel wrote are read as commands.
    IssueIfBefore(GL_COMMAND_BARRIER_BIT, b->lastWrite);
    m_Relevant = kDispatchBarriers;
    IssuePendingBarriers();
    m_Api.DispatchComputeIndirect(b->name, uintptr_t(offset));
}

// ---- barriers

bool ComputeGLES::IssuedBefore(GLbitfield kind, uint64_t clock) const
{
    return m_IssuedAt[__builtin_ctz(kind)] < clock;
}

void ComputeGLES::IssueNow(GLbitfield kind)
{
    if (m_Api.glMemoryBarrier)
        m_Api.glMemoryBarrier(kind);
    m_IssuedAt[__builtin_ctz(kind)] = m_Clock;
    // The clock moves on after the barrier is stamped, so a write recorded from now on compares as
    // newer. A barrier stamped 7 leaves the clock at 8, and a write stamped 8 needs another.
    ++m_Clock;
    // A barrier of this kind that was waiting for the next draw or dispatch has just been served,
    // so it is not sent twice.
    m_Pending &= ~kind;
}

// Sends the waiting barriers in a single call just before a draw or dispatch, which costs less
// than one call for each resource bound.
void ComputeGLES::IssuePendingBarriers()
{
    if (m_Pending == 0)
        return;
    // Kinds outside m_Relevant do not matter to the coming command; they stay pending until one
    // comes that needs them.
    const GLbitfield issued = m_Pending & m_Relevant;
    if (issued != 0)
    {
        if (m_Api.glMemoryBarrier)
            m_Api.glMemoryBarrier(issued);
        // The call covered several kinds at once, so each gets the same stamp, and IssuedBefore
        // then answers for each kind on its own.
        for (int bit = 0; bit < 32; ++bit)
            if (issued & (1u << bit))
                m_IssuedAt[bit] = m_Clock;
        m_Pending &= ~issued;
    }
    ++m_Clock;
    m_Relevant = kDrawBarriers;
}

// Only raises the barrier, leaving it to the next IssuePendingBarriers, whereas DispatchIndirect
// issues its own at once. An unknown id is ignored.
void ComputeGLES::UseIndirectArguments(ComputeBufferID id)
{
    if (Buffer* b = Find(id); b && IssuedBefore(GL_COMMAND_BARRIER_BIT, b->lastWrite))
        Raise(GL_COMMAND_BARRIER_BIT);
}
