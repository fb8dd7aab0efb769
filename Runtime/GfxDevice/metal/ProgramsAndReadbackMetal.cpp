// The Metal device's programs (made from stored Metal sub-programs, bound
// per stage), pixel readback and the final blit into the shell's texture.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Half.h"
#include "platform/mtl/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace mtl = plat::mtl;

namespace
{
// Declared ahead because ReadSurfaceInto decodes texels well before the definition near the end of
// the file. It returns false for a format it cannot decode, and callers use that answer as a test
// for support before they read anything.
bool TexelAsFloats(uint32_t pixelFormat, const uint8_t* texel, float out[4]);
} // namespace

// ---------------------------------------------------------------- programs

GpuProgram* GfxDeviceMetal::CreateApiGpuProgram(int programType, const CoreString& source,
                                                CreateGpuProgramOutput& output)
{
    // Only the Metal kinds reach here; CreateGpuProgramForType copies the
    // binding groups into what is made.
    GpuProgramMetal* p = GpuProgramMetal::CreateFromBlob(
        *m_Device, programType, reinterpret_cast<const uint8_t*>(source.data()), source.size());
    // The name is set before the support check, so a program that turned out unusable still
    // carries the name of its shader.
    if (output.shaderName)
        p->name = output.shaderName->c_str();
    // Parameters, property names and the channel mask are handed out only for a usable program. An
    // unsupported one is still returned, and SetShadersThreadable later treats it as an empty
    // stage.
    if (p->IsSupported())
    {
        *output.AllocateParameters() = p->Parameters();
        // Its reflected names join the shader's property list.
        const GpuProgramParameters& params = p->Parameters();
        // Plain values, textures and buffers sit in separate lists, so three loops are needed to
        // collect the names. A kind left out here would not reach the property list from this
        // method.
        for (size_t i = 0; i < params.GetValueCountInAllLists(); ++i)
            GpuProgramParameters::InsertPropertyName(output.propertyNames, params.GetValueInAllLists(i).nameId);
        for (const auto& t : p->Parameters().GetTextureParams())
            GpuProgramParameters::InsertPropertyName(output.propertyNames, t.nameId);
        for (const auto& b : p->Parameters().GetBufferParams())
            GpuProgramParameters::InsertPropertyName(output.propertyNames, b.nameId);
        // The mask goes into a signed field of the output, hence the cast; the bits themselves are
        // unchanged.
        output.channelMask = int32_t(p->ChannelMask());
    }
    return p;
}

// Takes the program out of the device's own state first and lets the base class destroy it last.
// The pipeline keys and the stage members hold plain pointers to it, so they have to be dealt with
// while the program still exists.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    // Pipelines made from the program (as either stage) go with it.
    auto uses = [&](const MetalPipelineKey& key)
    { return key.vertexProgram == program || key.fragmentProgram == program; };
    // The cached pipelines are keyed by program address. If an entry stayed, a later program
    // allocated at the same address could match it and draw with the old functions. The loop has
    // no increment of its own because erase already returns the next entry.
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
    {
        if (uses(it->first))
        {
            // m_LastPipeline is a plain pointer into the map's entry, so it has to be cleared
            // before the erase below releases what it points to.
            if (it->second.get() == m_LastPipeline)
                m_LastPipeline = nullptr;
            it = m_Pipelines.erase(it);
        }
        else
            ++it;
    }
    // Each member is compared separately because the program may be bound now, or may only be
    // remembered as the one the fragment buffers were set for.
    if (program == m_VertexProgram)
        m_VertexProgram = nullptr;
    if (program == m_FragmentProgram)
        m_FragmentProgram = nullptr;
    // This can still name a program that is no longer bound, since binding a vertex program clears
    // m_FragmentProgram but leaves this member alone.
    if (program == m_FragmentBuffersProgram)
        m_FragmentBuffersProgram = nullptr;
    // The bindings are derived from the two bound programs, so they are rebuilt after the members
    // above are cleared and before the program goes. Matrices are then no longer written to places
    // that only this program had.
    RebuildBuiltinBindings();
    GfxDevice::DestroyGpuProgram(program);
}

// Binds one stage and fills its constants. The order matters: keep the old block, change the stage
// member, reserve space, finish the reservations, carry old values over, and only then write the
// new values on top. Slot addresses are asked for only after the reservations are finished,
// because finishing can move the block.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                          const uint8_t* valueStream, size_t valueStreamSize)
{
    (void)params;
    // The pass the programs draw into is open before their block is laid out.
    EnsureRenderPass();
    // A vertex program starts the set that its fragment program joins; an
    // unsupported program leaves its stage empty, and nothing draws.
    GpuProgramMetal* p = dynamic_cast<GpuProgramMetal*>(program);
    // A failed cast and an unsupported program both end up as null here. The helpers below accept
    // null and do nothing for it.
    GpuProgramMetal* usable = p && p->IsSupported() ? p : nullptr;
    // The values of programs bound again come from the block before: kept
    // when a vertex program starts a block, or when a fragment program
    // replaces the one its block holds.
    const bool fragment = p && p->Stage() == 2;
    // For a vertex, fragment, vertex, fragment sequence, the second vertex bind keeps the finished
    // block and clears m_FragmentProgram, so the second fragment bind skips this. Keeping again at
    // that point would record a null fragment program, and the carry below would zero the values
    // instead of copying them.
    if (!fragment || m_FragmentProgram)
        KeepConstantBlock();
    if (fragment)
    {
        // Changed only after KeepConstantBlock, which reads the members to record whose values the
        // kept block holds.
        m_FragmentProgram = usable;
        // Buffer properties belong to the fragment program they were set
        // for; the same program bound again (with a further sheet) keeps them.
        if (usable != m_FragmentBuffersProgram)
            std::fill(std::begin(m_FragmentBuffers), std::end(m_FragmentBuffers), 0u);
        // Remembered apart from m_FragmentProgram, which becomes null at each vertex bind. This is
        // what lets the same fragment program find its buffers again after a vertex program was
        // bound in between.
        m_FragmentBuffersProgram = usable;
    }
    else
    {
        // Anything that is not a fragment program lands here, a null or foreign program included.
        // The vertex stage then becomes empty and the fragment stage is cleared with it.
        m_VertexProgram = usable;
        m_FragmentProgram = nullptr;
    }
    // The vertex program starts the next block; the fragment program's
    // buffers join its layout (a block that no longer fits moves to a new
    // allocation with what it holds).
    const int stage = fragment ? 2 : 1;
    // A fragment program adds to the block its vertex program began. Starting another block here
    // would separate the two stages' constants.
    if (!fragment)
        m_ConstantStream.NextBlock();
    // Only the stage being bound is reserved. The other stage's slots either were reserved when
    // its program was bound or belong to a program still to come.
    ReserveProgramConstants(usable, stage);
    m_ConstantStream.FinishReservations();
    // Carried values go in before the stream is applied, so the stream overrides what it contains
    // and the rest keeps its former value, or zero for a program that was not in the kept block.
    CarryProgramConstants(usable, stage);
    // The stream's values straight into the program's places in the
    // block; its textures and buffers are bound here.
    GpuProgramParameters::StreamContents contents;
    // Constants are written directly through the slot addresses, while textures and buffers are
    // collected in contents and bound further down. Without a usable program or a stream, contents
    // stays empty and both binds are skipped.
    if (usable && valueStream && valueStreamSize)
        usable->ApplyParameters(valueStream, valueStreamSize, ConstantTargetsOf(usable, stage), contents);
    // Needed at each bind because the places of the builtin matrices differ from program to
    // program.
    RebuildBuiltinBindings();
    if (!contents.textures.empty())
        SetTextures(kShaderFragment, int(contents.textures.size()), contents.textures.data());
    if (!contents.buffers.empty())
        SetShaderBuffers(int(contents.buffers.size()), contents.buffers.data());
}

// Lays a sheet's values over the bound programs without starting a new block. It writes to the
// slots the programs already reserved, so the programs have to be bound first; an empty stage is
// skipped.
void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    // Returning early here also avoids opening a render pass for a sheet that would change
    // nothing.
    if (sheet.GetEntryCount() == 0)
        return;
    // The pass is opened before any slot address is taken, the same order as in
    // SetShadersThreadable.
    EnsureRenderPass();
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    for (int stage = 1; stage <= 2; ++stage)
    {
        GpuProgramMetal* program = programs[stage - 1];
        if (!program)
            continue;
        // Only what the sheet holds, written where the block already keeps
        // the program's values.
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        // Each stage gets its own stream because the same property can lie at a different offset
        // in each program. A sheet that holds nothing this program reads gives an empty stream,
        // and the stage is passed over.
        program->Parameters().PrepareOverridingValues(sheet, stream);
        if (stream.empty())
            continue;
        GpuProgramParameters::StreamContents contents;
        // The targets are looked up anew for each stage, so the addresses belong to the block as
        // it stands now.
        program->ApplyParameters(stream.data(), stream.size(), ConstantTargetsOf(program, stage), contents);
        if (!contents.textures.empty())
            SetTextures(kShaderFragment, int(contents.textures.size()), contents.textures.data());
        if (!contents.buffers.empty())
            SetShaderBuffers(int(contents.buffers.size()), contents.buffers.data());
    }
}

// Works out, for each builtin matrix and stage, which buffer index and byte offset the bound
// programs read it from. WriteBuiltinMatrices relies on the result, so this has to run again
// whenever m_VertexProgram or m_FragmentProgram changes.
void GfxDeviceMetal::RebuildBuiltinBindings()
{
    // Everything is reset first, for both stages. The tests below treat an offset of 0 or more as
    // already taken, so leftovers from earlier programs would block the new ones.
    for (BuiltinMatrixBinding& b : m_BuiltinBindings)
        b = BuiltinMatrixBinding();
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    for (int stage = 1; stage <= 2; ++stage)
    {
        GpuProgramMetal* p = programs[stage - 1];
        if (!p)
            continue;
        // Stages are numbered 1 and 2 in the constant stream but 0 and 1 in the program's own
        // tables and in the binding arrays.
        const int own = stage - 1;
        // Where the program reads each builtin matrix: its builtin slots (the
        // object-to-world pair is in no list), then any list entry that names
        // one; a slot's block key names its block by the block's name id.
        const GpuProgramParameters& params = p->Parameters();
        // The candidates are gathered in order of preference: builtin slots, then loose values,
        // then values inside constant buffers. The loop over them takes the first one it meets for
        // a slot, so changing this order changes which place wins.
        dynamic_array<GpuProgramParameters::ValueParameter> wanted(kMemTempAlloc);
        for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
        {
            const GpuProgramParameters::BuiltinMatrixParam& m = params.GetBuiltinMatrixParam(slot);
            // A negative index means that the program does not read this matrix through a builtin
            // slot.
            if (m.index < 0)
                continue;
            GpuProgramParameters::ValueParameter v;
            v.index = m.index;
            v.builtinSlot = slot;
            // A key of 0 means no named block. Otherwise only the low 16 bits are compared with
            // the name id; a key of 0x20005, for example, looks for the block whose name id is 5.
            if (m.blockKey != 0)
                for (size_t b = 0; b < params.GetConstantBuffers().size(); ++b)
                    if (params.GetConstantBuffers()[b].nameId == (m.blockKey & 0xFFFF))
                        v.constantBuffer = int32_t(b);
            wanted.push_back(v);
        }
        for (const GpuProgramParameters::ValueParameter& v : params.GetValueParams())
            wanted.push_back(v);
        // The entries are taken by value because each copy is stamped with the index of its
        // buffer. The program's own parameter lists stay untouched.
        for (size_t b = 0; b < params.GetConstantBuffers().size(); ++b)
            for (GpuProgramParameters::ValueParameter v : params.GetConstantBuffers()[b].values)
            {
                v.constantBuffer = int32_t(b);
                wanted.push_back(v);
            }
        for (const GpuProgramParameters::ValueParameter& v : wanted)
        {
            // Entries that name no builtin matrix are dropped here, which covers the ordinary
            // shader values in the lists. The last test leaves a slot alone once an earlier
            // candidate has claimed it for this stage.
            if (v.builtinSlot < 0 || v.builtinSlot >= kBuiltinMatrixSlotCount || v.index < 0 ||
                m_BuiltinBindings[v.builtinSlot].offset[stage - 1] >= 0)
                continue;
            // The buffer holding it: the stage's own block (index 0) or a
            // per-instance block at its index; the matrix must fit it.
            int32_t bind = -1;
            size_t size = 0;
            // The buffer number is used directly as an index into InstancingBlocks, so that list
            // has to run parallel to the program's constant buffers. A block of the other stage
            // leaves bind at -1.
            if (v.constantBuffer < 0)
                bind = 0, size = p->ConstantsSize(own);
            else if (size_t(v.constantBuffer) < p->InstancingBlocks().size() &&
                     p->InstancingBlocks()[size_t(v.constantBuffer)].stage == own)
            {
                const GpuProgramMetal::InstancingBlock& block = p->InstancingBlocks()[size_t(v.constantBuffer)];
                bind = int32_t(block.index);
                size = block.size;
            }
            BuiltinMatrixBinding& b = m_BuiltinBindings[v.builtinSlot];
            b.offset[stage - 1] = v.index;
            // A matrix takes 64 bytes, sixteen floats. In a 128-byte block an index of 64 just
            // fits, since 64 + 64 = 128, while 80 would end at 144 and is refused.
            if (bind < 0 || size_t(v.index) + 64 > size)
                continue;
            b.bindIndex[stage - 1] = bind;
            // Bit 0 stands for the vertex stage and bit 1 for the fragment stage, so a matrix read
            // by both gives a mask of 3. The bit is set only after the fit test, and the writer
            // looks at nothing else in the entry without it.
            b.stageMask |= uint8_t(1u << (stage - 1));
        }
    }
}

// Copies each builtin matrix to the places found by RebuildBuiltinBindings, up to two per matrix.
// The floats are copied as they come, so the caller has to supply them in the layout the shaders
// read.
void GfxDeviceMetal::WriteBuiltinMatrices(const float matrices[kBuiltinMatrixSlotCount][16])
{
    for (int k = 0; k < kBuiltinMatrixSlotCount; ++k)
    {
        const BuiltinMatrixBinding& b = m_BuiltinBindings[k];
        for (int stage = 1; stage <= 2; ++stage)
        {
            // The mask is tested first because the bind index means something only when the
            // stage's bit is set. The second test covers a binding whose slot is not reserved in
            // the current block.
            if (!((b.stageMask >> (stage - 1)) & 1u) || !m_ConstantStream.IsReserved(stage, b.bindIndex[stage - 1]))
                continue;
            if (uint8_t* at = m_ConstantStream.SlotAddress(stage, b.bindIndex[stage - 1]))
                std::memcpy(at + b.offset[stage - 1], matrices[k], 64);
        }
    }
}

// Asks the stream for every slot the program needs in this stage. The sizes only become addresses
// after FinishReservations, so callers reserve first, finish, and write last.
void GfxDeviceMetal::ReserveProgramConstants(GpuProgramMetal* program, int stage)
{
    if (!program)
        return;
    const int own = stage - 1;
    // Index 0 is the stage's own constant block. A size of 0 means that the program has none in
    // this stage, and the slot stays unreserved, which the other methods check through IsReserved.
    if (const uint32_t size = program->ConstantsSize(own))
        m_ConstantStream.Reserve(stage, size, 0);
    // A program can list blocks of both stages, so they are filtered by stage as well as by size.
    for (const GpuProgramMetal::InstancingBlock& block : program->InstancingBlocks())
        if (block.stage == own && block.size != 0)
            m_ConstantStream.Reserve(stage, block.size, int(block.index));
    // For this and the two stereo slots a negative index means the program does not use them.
    // Their contents are not carried from block to block by CarryProgramConstants, so they have to
    // be written for each new block.
    if (program->DrawCallInfoIndex() >= 0)
        m_ConstantStream.Reserve(stage, 16, program->DrawCallInfoIndex());
    if (program->StereoGlobalsIndex() >= 0)
        m_ConstantStream.Reserve(stage, uint32_t(sizeof(StereoGlobalsBlock)), program->StereoGlobalsIndex());
    if (program->StereoEyeIndexIndex() >= 0)
        m_ConstantStream.Reserve(stage, 16, program->StereoEyeIndexIndex());
}

// Starts a fresh block for both bound programs at once, where SetShadersThreadable does one stage
// at a time. Values come from the block last kept, so KeepConstantBlock has to run beforehand if
// the present values are to survive.
void GfxDeviceMetal::LayOutConstantBlock()
{
    m_ConstantStream.NextBlock();
    ReserveProgramConstants(m_VertexProgram, 1);
    ReserveProgramConstants(m_FragmentProgram, 2);
    // Both stages are reserved before this call and carried after it, so neither stage's addresses
    // are taken while the layout can still grow.
    m_ConstantStream.FinishReservations();
    CarryProgramConstants(m_VertexProgram, 1);
    CarryProgramConstants(m_FragmentProgram, 2);
}

// Marks the current block as the source for later carries and notes which programs its values
// belong to. The two have to be recorded together: without the programs, a later carry could copy
// bytes laid out for a different shader.
void GfxDeviceMetal::KeepConstantBlock()
{
    m_ConstantStream.KeepBlock();
    m_KeptPrograms[0] = m_VertexProgram;
    m_KeptPrograms[1] = m_FragmentProgram;
}

// Gives a newly reserved block its starting values. If the same program held this stage in the
// kept block, its bytes are copied; otherwise they are zeroed, so a program never starts with what
// another one left there.
void GfxDeviceMetal::CarryProgramConstants(GpuProgramMetal* program, int stage)
{
    if (!program)
        return;
    const int own = stage - 1;
    const bool kept = m_KeptPrograms[own] == program;
    auto carry = [&](int slot, uint32_t size)
    {
        // A slot that was not reserved has no place in the block, and a size of 0 has nothing to
        // copy.
        if (size == 0 || !m_ConstantStream.IsReserved(stage, slot))
            return;
        uint8_t* at = m_ConstantStream.SlotAddress(stage, slot);
        if (!at)
            return;
        // Even for the same program the kept block may have no such slot. A null address then
        // falls through to zeroing.
        const uint8_t* from = kept ? m_ConstantStream.KeptSlotAddress(stage, slot) : nullptr;
        // memmove rather than memcpy, since it also allows the kept and the new range to overlap.
        if (from)
            std::memmove(at, from, size);
        else
            std::memset(at, 0, size);
    };
    // Only the stage's own constants and its instancing blocks are carried, as these hold shader
    // values that are expected to last from one bind to the next.
    carry(0, program->ConstantsSize(own));
    for (const GpuProgramMetal::InstancingBlock& block : program->InstancingBlocks())
        if (block.stage == own)
            carry(int(block.index), block.size);
}

// Collects the write addresses of the stage's reserved slots for ApplyParameters. They hold only
// for the current layout, so they are fetched right before use and not stored; a further
// reservation may move the block.
GpuProgramMetal::ConstantTargets GfxDeviceMetal::ConstantTargetsOf(const GpuProgramMetal* program, int stage) const
{
    GpuProgramMetal::ConstantTargets targets;
    if (!program)
        return targets;
    for (int slot = 0; slot < MetalConstantStream::kSlotCount; ++slot)
        if (m_ConstantStream.IsReserved(stage, slot))
            targets.at[slot] = m_ConstantStream.SlotAddress(stage, slot);
    return targets;
}

// Binds the reserved slots of both stages to the encoder for a draw. A stage without a program is
// skipped even if slots are reserved for it.
void GfxDeviceMetal::BindConstantBlock(mtl::RenderCommandEncoder* e)
{
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    for (int stage = 1; stage <= 2; ++stage)
        for (int slot = 0; slot < MetalConstantStream::kSlotCount; ++slot)
            if (programs[stage - 1] && m_ConstantStream.IsReserved(stage, slot))
                m_ConstantStream.Bind(*this, e, stage, slot);
    // Runs after both loops, so each slot has been bound from the block as written before the
    // stream is told to copy it forward.
    m_ConstantStream.CopyForward();
}

// The kind selects the target: 0 is compute, 1 vertex, anything else fragment. Compute uses the
// device's own compute encoder and ignores the one passed in. With no matching encoder open, the
// call does nothing.
void GfxDeviceMetal::SetBuffer(int kind, mtl::RenderCommandEncoder* encoder, const std::shared_ptr<mtl::Buffer>& buffer,
                               size_t offset, uint32_t index)
{
    if (kind == 0)
    {
        if (m_ComputeEncoder)
            m_ComputeEncoder->setBuffer(buffer, offset, index);
    }
    else if (encoder)
        kind == 1 ? encoder->setVertexBuffer(buffer, offset, index) : encoder->setFragmentBuffer(buffer, offset, index);
}

// ---------------------------------------------------------------- readback and final blit

plat::mtl::Texture* GfxDeviceMetal::ReadableTexture(RenderSurfaceBase* surface)
{
    // The lookup with true goes first and the plain one is only a fallback. BlitToTexture and
    // GrabIntoRenderTexture use the same order, so all of them read the same texture of a surface.
    auto t = TextureOf(surface, true);
    if (!t)
        t = TextureOf(surface);
    // The shared pointer ends with this method, so the result does not keep the texture alive. Use
    // it only while something else still holds the texture.
    return t.get();
}

// Reads the back buffer through the same path as ReadbackImage. The caller's array must hold width
// * height * 4 bytes, rows packed without gaps, and the first row written is the bottom one of the
// picture.
bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    GfxImageReference image;
    image.format = kTexFormatRGBA32;
    image.width = width;
    image.height = height;
    image.rowBytes = width * 4;
    image.data = rgba;
    // The main surface's drawable is what the back buffer shows; it is read
    // whatever target is active.
    if (void (*acquire)() = GetGfxDeviceShellHooks().acquireDrawableMetal)
        acquire();
    const bool read = ReadSurfaceInto(GetBackBufferColorSurface(), image, x, y, width, height, 0, 0);
    // Reading submits the work recorded so far, so a command buffer is provided again before
    // returning, whether or not the read succeeded.
    EnsureCommandBuffer();
    return read;
}

bool GfxDeviceMetal::ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    // A memoryless target keeps nothing to read.
    if (RenderSurfaceBase* active = Real(m_Targets.color[0]);
        active && (active->flags & kSurfaceCreateMemoryless) && GetGfxCaps().hasMemorylessSurfaces)
        return false;
    // The handle is passed as stored, not the surface behind it. ReadSurfaceInto compares it with
    // m_Targets.color[0] to choose the bound face or slice, and a different pointer would read
    // slice 0.
    const bool read = ReadSurfaceInto(m_Targets.color[0], image, x, y, width, height, destX, destY);
    EnsureCommandBuffer();
    return read;
}

// Waits for the GPU, reads the rectangle in the texture's own format and writes it row by row in
// the format of the image. All checks come before the first write, so a failed read leaves the
// caller's pixels alone. Both y and destY count rows from the start of a bottom-up image.
bool GfxDeviceMetal::ReadSurfaceInto(RenderSurfaceBase* surface, GfxImageReference& image, int x, int y, int width,
                                     int height, int destX, int destY)
{
    // Draws so far must land first.
    EnsureRenderPass(); // a pending clear
    // getBytes copies texture memory on the CPU and does not wait for the GPU, so the draws have
    // to be finished before it is called.
    SubmitAndWait();
    mtl::Texture* t = ReadableTexture(surface);
    if (t && t->isFramebufferOnly())
    {
        // Nothing is read, so the caller's pixels stay and the read fails.
        ErrorString("Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in "
                    "PlayerSettings.");
        return false;
    }
    // The upper bounds are checked against the texture as well as the image. They also guarantee
    // that y + height does not exceed the texture height, which the unsigned subtraction for the
    // top row depends on.
    if (!t || !image.data || width <= 0 || height <= 0 || x < 0 || y < 0 || destX < 0 || destY < 0 ||
        x + width > int(t->width()) || y + height > int(t->height()) || destX + width > image.width ||
        destY + height > image.height)
        return false;
    // 8-bit RGBA and BGRA targets are read as bytes; every other colour
    // format in its own layout, converted through floats.
    const uint32_t pixelFormat = t->pixelFormat();
    const uint32_t bpp = mtl::BytesPerPixel(pixelFormat);
    const bool bytes = pixelFormat == mtl::kPixelFormatRGBA8Unorm || pixelFormat == mtl::kPixelFormatRGBA8Unorm_sRGB ||
                       pixelFormat == mtl::kPixelFormatBGRA8Unorm || pixelFormat == mtl::kPixelFormatBGRA8Unorm_sRGB;
    // Wide texels pass through floats. The byte formats take the shorter way, so their values
    // reach the image exactly, without rounding.
    const bool wide = !bytes;
    float probe[4];
    const uint8_t zero[16] = {};
    // Decoding a texel of zeros shows whether the format is supported before memory is allocated.
    // The array has 16 bytes, hence the limit on the texel size; a format without a fixed texel
    // size gives 0 and is refused too.
    if (bpp == 0 || bpp > 16 || (wide && !TexelAsFloats(pixelFormat, zero, probe)))
        return false;
    // Rows are asked for from the bottom; Metal's row 0 is the top one.
    const uint32_t top = t->height() - uint32_t(y + height);
    // The bound cube face or array slice of the active target.
    // A volume's bound slice is the region's depth.
    uint32_t slice = 0;
    mtl::Region region = mtl::Region::Make2D(uint32_t(x), top, uint32_t(width), uint32_t(height));
    // Only the active target has a bound face or slice; any other surface is read from slice 0.
    // The clamps keep an out-of-range face or slice number inside the texture.
    if (surface == m_Targets.color[0] && t->textureType() == mtl::kTextureTypeCube)
        slice = uint32_t(std::clamp(m_Targets.cubemapFace, 0, 5));
    else if (surface == m_Targets.color[0] && t->textureType() == mtl::kTextureType2DArray)
        slice = uint32_t(std::clamp(m_Targets.depthSlice, 0, int(t->arrayLength()) - 1));
    else if (surface == m_Targets.color[0] && t->textureType() == mtl::kTextureType3D)
        region.origin.z = uint32_t(std::clamp(m_Targets.depthSlice, 0, int(t->depth()) - 1));
    // Rows are packed tightly here, whatever the row pitch of the caller's image, so both getBytes
    // and the loop below step by width * bpp.
    std::vector<uint8_t> px(size_t(width) * height * bpp);
    if (!t->getBytes(px.data(), size_t(width) * bpp, region, 0, slice))
        return false;
    const bool bgra = pixelFormat == mtl::kPixelFormatBGRA8Unorm || pixelFormat == mtl::kPixelFormatBGRA8Unorm_sRGB;
    // The bytes written per pixel, which must agree with the switch below. All formats not named
    // here are written as four bytes.
    const int outBpp = image.format == kTexFormatRGB24       ? 3
                       : image.format == kTexFormatAlpha8    ? 1
                       : image.format == kTexFormatRGBAFloat ? 16
                                                             : 4;
    // The caller's rows must hold what is written into them.
    if (int64_t(image.rowBytes) < (int64_t(destX) + width) * outBpp)
        return false;
    // A float channel as a byte: negatives and NaN 0, else rounded, at most 255.
    auto toByte = [](float c) { return c > 0.0f ? uint8_t(std::min(c, 1.0f) * 255.0f + 0.5f) : uint8_t(0); };
    for (int row = 0; row < height; ++row)
    {
        // Turns the rows over. For a texture 100 high with y = 10 and height = 20, rows 70 to 89
        // are read; output row 0 takes the last of them, row 89, which is the eleventh from the
        // bottom, as y = 10 asks.
        const uint8_t* s = &px[size_t(height - 1 - row) * size_t(width) * bpp];
        // The row offset uses the caller's pitch, so padding at the end of a row is skipped and
        // not written.
        uint8_t* d = image.data + size_t(destY + row) * size_t(image.rowBytes) + size_t(destX) * outBpp;
        for (int i = 0; i < width; ++i, s += bpp, d += outBpp)
        {
            float f[4] = {};
            uint8_t r, g, b, a;
            if (wide)
            {
                TexelAsFloats(pixelFormat, s, f);
                // Bytes are limited to the range 0 to 1, but f keeps the full value. A channel of
                // 4.0 becomes 255 in a byte image and stays 4.0 in a float image; 0.5 gives 127.5
                // + 0.5 and so 128.
                r = toByte(f[0]), g = toByte(f[1]), b = toByte(f[2]), a = toByte(f[3]);
            }
            else
            {
                // BGRA texels have blue first in memory, so the first and third byte change
                // places; green and alpha lie at the same place in both layouts.
                r = bgra ? s[2] : s[0], g = s[1], b = bgra ? s[0] : s[2], a = s[3];
                const uint8_t c[4] = {r, g, b, a};
                for (int k = 0; k < 4; ++k)
                    f[k] = float(c[k]) / 255.0f;
            }
            // The names give the order of the bytes in memory, lowest address first. Formats not
            // listed are written as RGBA.
            switch (image.format)
            {
            case kTexFormatARGB32:
                d[0] = a, d[1] = r, d[2] = g, d[3] = b;
                break;
            case kTexFormatBGRA32:
                d[0] = b, d[1] = g, d[2] = r, d[3] = a;
                break;
            case kTexFormatRGB24:
                d[0] = r, d[1] = g, d[2] = b;
                break;
            case kTexFormatAlpha8:
                d[0] = a;
                break;
            case kTexFormatRGBAFloat:
                std::memcpy(d, f, 16);
                break;
            default:
                d[0] = r, d[1] = g, d[2] = b, d[3] = a;
                break;
            }
        }
    }
    return true;
}

// Draws the surface into a texture owned by the caller, keeping its proportions. Nothing is drawn
// if either side is missing.
void GfxDeviceMetal::BlitToTexture(RenderSurfaceBase* source, mtl::Texture* target)
{
    auto src = TextureOf(source, true);
    if (!src)
        src = TextureOf(source);
    if (!src || !target)
        return;
    // The target is wrapped in a shared pointer that owns nothing: it compares as non-null but
    // never releases the texture. The caller therefore has to keep the target alive for as long as
    // the blit needs it.
    DrawBlit(m_BlitPipeline, src, std::shared_ptr<mtl::Texture>(std::shared_ptr<mtl::Texture>(), target), 0, 0, true);
}

// Finds the largest centred rectangle with the source's proportions. For 1920x1080 onto 1024x768
// the full width is used, the height is 1080 * 1024 / 1920 = 576, and y is (768 - 576) / 2 = 96.
MetalBlitRect FitBlitRect(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight)
{
    MetalBlitRect r;
    // Widened to 64 bits so the products of two sizes cannot overflow.
    const uint64_t sw = sourceWidth, sh = sourceHeight, tw = targetWidth, th = targetHeight;
    // Compares the two aspect ratios by cross-multiplying, which avoids division and rounding.
    // True means that the source is narrower than the target, so the bars go left and right.
    if (sw * th < sh * tw)
    {
        // Division rounds down: 1080x1920 onto 1920x1080 gives 607 and not 607.5. An empty source
        // gives a size of 0 instead of a division by zero.
        r.width = sh ? uint32_t(sw * th / sh) : 0;
        r.height = targetHeight;
    }
    else
    {
        r.width = targetWidth;
        r.height = sw ? uint32_t(sh * tw / sw) : 0;
    }
    r.x = (targetWidth - r.width) / 2;
    r.y = (targetHeight - r.height) / 2;
    // Any difference from the full target counts, even a single pixel lost to rounding, because
    // that pixel would otherwise not be covered by the draw.
    r.letterbox = r.width != targetWidth || r.height != targetHeight;
    return r;
}

// Draws the source as a quad into one slice and level of the target, in a render pass of its own.
// The pipeline is passed by reference as a cache slot; the final blit and the texture copies each
// have their own, so they do not replace each other's pipeline when their target formats differ.
bool GfxDeviceMetal::DrawBlit(std::shared_ptr<mtl::RenderPipelineState>& pipeline,
                              const std::shared_ptr<mtl::Texture>& source, const std::shared_ptr<mtl::Texture>& target,
                              uint32_t targetSlice, uint32_t targetLevel, bool aspectFit)
{
    if (!source || !target || !m_BuiltinLibrary || !HasMetalClass(kMetalRenderPipelineDescriptor) ||
        !HasMetalClass(kMetalRenderPassDescriptor) || !HasMetalClass(kMetalSamplerDescriptor))
        return false;
    // A command buffer can have only one encoder open at a time, so the current one is closed
    // before the blit's own pass begins.
    EndEncoder();
    if (!EnsureCommandBuffer())
        return false;
    // A pipeline exists for the last target format only.
    if (!pipeline || pipeline->descriptor().colorAttachments[0].pixelFormat != target->pixelFormat())
    {
        mtl::RenderPipelineDescriptor d;
        d.label = "Final Blit";
        d.vertexFunction = m_BuiltinLibrary->newFunctionWithName("vprog");
        d.fragmentFunction = m_BuiltinLibrary->newFunctionWithName("fshader");
        d.colorAttachments[0].pixelFormat = target->pixelFormat();
        d.depthAttachmentPixelFormat = 0;
        d.stencilAttachmentPixelFormat = 0;
        // The pipeline fits single-sampled targets only and has no depth or stencil attachment,
        // matching the pass set up below.
        d.sampleCount = 1;
        auto vd = std::make_shared<mtl::VertexDescriptor>();
        // One float4 per vertex from buffer 0, so the stride is 16 bytes. This has to match the
        // layout of m_BlitVertexBuffers, which are bound at index 0 below.
        vd->attributes[0] = {mtl::kVertexFormatFloat4, 0, 0};
        vd->layouts[0] = {16, mtl::kStepPerVertex, 1};
        d.vertexDescriptor = vd;
        mtl::Error error;
        pipeline = m_Device->newRenderPipelineState(d, &error);
        if (!pipeline)
        {
            ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                          error.localizedFailureReason.c_str());
            return false;
        }
    }
    // The size of the level drawn into, not of level 0. A 256-wide texture has 256 >> 3 = 32
    // columns at level 3, and the smallest levels stay at 1.
    const uint32_t targetWidth = std::max(target->width() >> targetLevel, 1u);
    const uint32_t targetHeight = std::max(target->height() >> targetLevel, 1u);
    MetalBlitRect fit;
    // Without aspect fitting the rectangle is the whole level; the source is stretched over it and
    // no letterbox is set.
    fit.width = targetWidth;
    fit.height = targetHeight;
    if (aspectFit)
        fit = FitBlitRect(source->width(), source->height(), targetWidth, targetHeight);
    mtl::RenderPassDescriptor pass;
    mtl::RenderPassColorAttachment& color = pass.colorAttachments[0];
    color.texture = target;
    color.slice = targetSlice;
    color.level = targetLevel;
    // Letterboxing clears the bars to opaque black.
    color.loadAction = fit.letterbox ? mtl::kLoadActionClear : mtl::kLoadActionDontCare;
    color.storeAction = mtl::kStoreActionStore;
    auto e = m_CommandBuffer->renderCommandEncoder(pass);
    if (!e)
        return false;
    // Without bars no viewport is set, since Metal's default one already covers the whole
    // attachment.
    if (fit.letterbox)
    {
        mtl::Viewport v;
        v.originX = fit.x;
        v.originY = fit.y;
        v.width = fit.width;
        v.height = fit.height;
        e->setViewport(v);
    }
    e->setRenderPipelineState(pipeline);
    e->setCullMode(mtl::kCullNone);
    // The two vertex buffers hold different quads: the first is for the fitted final blit, the
    // second for texture copies.
    SetBuffer(1, e.get(), m_BlitVertexBuffers[aspectFit ? 0 : 1], 0, 0);
    mtl::SamplerDescriptor linear;
    linear.minFilter = linear.magFilter = mtl::kFilterLinear;
    e->setFragmentTexture(source, 0);
    // At equal size each pixel meets one texel, so the default sampler will do. Linear filtering
    // is used only when the picture is scaled.
    e->setFragmentSamplerState(source->width() == fit.width && source->height() == fit.height
                                   ? m_DefaultSampler
                                   : m_Device->newSamplerState(linear),
                               0);
    // Six 16-bit indices, making the quad out of two triangles.
    e->drawIndexedPrimitives(mtl::kPrimitiveTriangle, 6, mtl::kIndexTypeUInt16, m_BlitIndexBuffer, 0);
    e->endEncoding();
    // The blit closed whatever pass was open, and the flag tells the device that its own pass
    // state no longer holds.
    m_PassDirty = true;
    return true;
}

// ---------------------------------------------------------------- texture copies

bool GfxDeviceMetal::CopyTextureRange(const std::shared_ptr<mtl::Texture>& source, uint32_t sourceElement,
                                      uint32_t sourceMip, mtl::Origin sourceOrigin,
                                      const std::shared_ptr<mtl::Texture>& destination, uint32_t destinationElement,
                                      uint32_t destinationMip, mtl::Origin destinationOrigin, uint32_t elements,
                                      uint32_t levels, mtl::Size3 size, uint32_t minimumBlock, bool blitCopy)
{
    // Checked before the open encoder is ended, so a call with a missing texture does not
    // interrupt the current pass.
    if (!destination || !source)
        return false;
    // The targets stay; the next draw opens the pass again.
    EndEncoder();
    if (!EnsureCommandBuffer())
        return false;
    if (blitCopy)
    {
        auto blit = m_CommandBuffer->blitCommandEncoder();
        if (!blit)
            return false;
        // Sizes and origins are given for the first level copied and halved for each further one.
        // The extent does not fall below one block: with 4x4 blocks, an 8x8 texture copies extents
        // of 8, 4, 4 and 4 over its four levels.
        for (uint32_t e = 0; e < elements; ++e)
            for (uint32_t m = 0; m < levels; ++m)
            {
                const mtl::Origin from{sourceOrigin.x >> m, sourceOrigin.y >> m, sourceOrigin.z >> m};
                const mtl::Origin to{destinationOrigin.x >> m, destinationOrigin.y >> m, destinationOrigin.z >> m};
                const mtl::Size3 extent{std::max(size.width >> m, minimumBlock),
                                        std::max(size.height >> m, minimumBlock), std::max(size.depth >> m, 1u)};
                blit->copyFromTexture(source, sourceElement + e, sourceMip + m, from, extent, destination,
                                      destinationElement + e, destinationMip + m, to);
            }
        blit->endEncoding();
        return true;
    }
    // Formats a blit encoder cannot copy between are drawn, whole levels at a
    // time. Drawing from another slice or level reads a view of it.
    bool drawn = false;
    // One slice or level that cannot be drawn does not stop the rest. The result is true as soon
    // as any of them was drawn.
    for (uint32_t e = 0; e < elements; ++e)
        for (uint32_t m = 0; m < levels; ++m)
        {
            std::shared_ptr<mtl::Texture> from = source;
            // DrawBlit samples level 0 of a plain 2D texture. Only a 2D source at slice 0 and
            // level 0 can be passed directly; everything else needs a view of a single slice and
            // level.
            if (sourceElement + e != 0 || sourceMip + m != 0 || source->textureType() != mtl::kTextureType2D)
            {
                from = GetGfxCaps().metalHasTextureViewLevelsSlices
                           ? mtl::NewTextureView(source, source->pixelFormat(), mtl::kTextureType2D, sourceMip + m, 1,
                                                 sourceElement + e, 1)
                           : nullptr;
                if (!from)
                {
                    ConsolePrintf("Metal: device doesn't support creating texture view with specific slice and "
                                  "level, skipping blit\n");
                    continue;
                }
            }
            // Uses the second vertex buffer and fills the whole destination level, so source and
            // destination levels of different size are scaled.
            drawn |= DrawBlit(m_CopyBlitPipeline, from, destination, destinationElement + e, destinationMip + m, false);
        }
    return drawn;
}

namespace
{
// Colour formats a copy between two formats draws rather than copying
// through a view of the destination.
bool IsPlainColorFormat(uint32_t pixelFormat)
{
    // Compared as raw pixel format numbers. Being listed decides two things: CopyPair draws into
    // such a destination unless a view is demanded, and GrabIntoRenderTexture will draw only into
    // a listed target.
    static const uint32_t kPlain[] = {10, 11, 20, 25, 30, 31, 40,  41,  42,  53,  55,  60,  65,  70,
                                      71, 80, 81, 90, 92, 93, 103, 105, 110, 115, 123, 125, 552, 554};
    return std::find(std::begin(kPlain), std::end(kPlain), pixelFormat) != std::end(kPlain);
}

// The number of 2D slices a view has to span: six faces for a cube, the layers of an array, and
// one for other types.
uint32_t CopySliceCount(const mtl::Texture& t)
{
    return t.textureType() == mtl::kTextureTypeCube      ? 6u
           : t.textureType() == mtl::kTextureType2DArray ? t.arrayLength()
                                                         : 1u;
}
} // namespace

// Looks up both textures and decides how they can be copied. With blitCopy true the caller may use
// a blit encoder, and the destination returned may be a view instead of the texture itself. The
// outputs are filled only when the result is true.
bool GfxDeviceMetal::CopyPair(TextureID source, TextureID destination, bool forceView,
                              std::shared_ptr<mtl::Texture>* from, std::shared_ptr<mtl::Texture>* to, uint32_t* levels,
                              bool* blitCopy) const
{
    // Both must be known and have a texture. The device map holds the shared pointers, and the
    // copies given to the caller keep the textures alive during the copy.
    auto s = m_Textures.find(source.m_ID);
    auto d = m_Textures.find(destination.m_ID);
    if (s == m_Textures.end() || d == m_Textures.end() || !s->second->texture || !d->second->texture)
        return false;
    *from = s->second->texture;
    *to = d->second->texture;
    *levels = std::min((*from)->mipmapLevelCount(), (*to)->mipmapLevelCount());
    *blitCopy = true;
    const uint32_t sourceFormat = (*from)->pixelFormat();
    // Equal formats need neither a view nor a draw, which makes this the cheapest and most common
    // exit.
    if (sourceFormat == (*to)->pixelFormat())
        return true;
    // Another format: a destination that is no plain colour format (or a
    // copy that must keep its region) is written through a view of it in
    // the source's format, bits unchanged; plain colour formats are drawn.
    *blitCopy = false;
    // forceView is for region copies: a draw always covers whole levels, so a rectangle can only
    // be kept by a blit copy.
    if (IsPlainColorFormat((*to)->pixelFormat()) && !forceView)
        return true;
    const uint32_t sourceSlices = CopySliceCount(**from), destinationSlices = CopySliceCount(**to);
    std::shared_ptr<mtl::Texture> view;
    if (GetGfxCaps().metalHasTextureViewLevelsSlices)
    {
        const bool fewer = destinationSlices < sourceSlices;
        view = mtl::NewTextureView(*to, sourceFormat, fewer ? (*from)->textureType() : (*to)->textureType(), 0, *levels,
                                   0, fewer ? sourceSlices : destinationSlices);
    }
    else
        view = mtl::NewTextureView(*to, sourceFormat, (*to)->textureType(), 0, (*to)->mipmapLevelCount(), 0,
                                   destinationSlices);
    // Without a view the copy is drawn, as between plain formats.
    if (view)
    {
        *to = view;
        *blitCopy = true;
    }
    // True also when no view could be made; blitCopy is still false then and tells the caller to
    // draw.
    return true;
}

namespace
{
// The larger side of a compressed format's block, used as the smallest extent of a copy. A 4x4
// format gives 4, and a format without an entry counts as uncompressed and gives 1.
uint32_t MinimumBlock(uint32_t pixelFormat)
{
    const mtl::FormatInfo* info = mtl::GetFormatInfo(pixelFormat);
    return info ? std::max(info->blockWidth, info->blockHeight) : 1u;
}
} // namespace

namespace
{
// An unsigned small float: 5 exponent bits over `mantissaBits` mantissa bits.
float SmallFloatToFloat(uint32_t v, int mantissaBits)
{
    // Splits the number into its low mantissa bits and the five exponent bits above them. There is
    // no sign bit, so results are not negative. With 6 mantissa bits, 0x3E0 has exponent 15 and
    // mantissa 32, which is (1 + 0.5) * 2^0 = 1.5.
    const uint32_t mantissa = v & ((1u << mantissaBits) - 1);
    const int exponent = int((v >> mantissaBits) & 31);
    const float fraction = float(mantissa) / float(1u << mantissaBits);
    // Exponent 0 marks zero and the denormals, which have no implied leading 1 and use the fixed
    // scale 2^-14.
    if (exponent == 0)
        return std::ldexp(fraction, -14);
    // The highest exponent is reserved: a zero mantissa is infinity, anything else is NaN.
    if (exponent == 31)
        return mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    return std::ldexp(1.0f + fraction, exponent - 15);
}

// One read-back texel as four floats, for the colour formats a render target
// can have: 8- and 16-bit normalised, half and float channels, 10-bit RGB
// with 2-bit alpha, 11/11/10-bit float RGB, and integer channels as their
// numbers. Channels a format lacks read as 0, alpha as 1.
bool TexelAsFloats(uint32_t pixelFormat, const uint8_t* texel, float out[4])
{
    // Set before the switch, so each case fills in only the channels its format has. The defaults
    // are written even when the result is false.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // Texels come from a byte array with no promise of alignment, so the wider values are copied
    // out with memcpy and not read through a cast pointer.
    auto u16 = [texel](int i)
    {
        uint16_t v;
        std::memcpy(&v, texel + 2 * i, 2);
        return v;
    };
    auto f32 = [texel](int i)
    {
        float v;
        std::memcpy(&v, texel + 4 * i, 4);
        return v;
    };
    switch (pixelFormat)
    {
    case mtl::kPixelFormatRGBA8Unorm:
    case mtl::kPixelFormatRGBA8Unorm_sRGB:
        // For the sRGB variants the stored value is returned as it is; no conversion to linear
        // takes place in any of these cases.
        for (int c = 0; c < 4; ++c)
            out[c] = float(texel[c]) / 255.0f;
        return true;
    case mtl::kPixelFormatBGRA8Unorm:
    case mtl::kPixelFormatBGRA8Unorm_sRGB:
        out[0] = float(texel[2]) / 255.0f, out[1] = float(texel[1]) / 255.0f;
        out[2] = float(texel[0]) / 255.0f, out[3] = float(texel[3]) / 255.0f;
        return true;
    case mtl::kPixelFormatR8Unorm:
    case mtl::kPixelFormatR8Unorm_sRGB:
        out[0] = float(texel[0]) / 255.0f;
        return true;
    case mtl::kPixelFormatRG8Unorm:
    case mtl::kPixelFormatRG8Unorm_sRGB:
        out[0] = float(texel[0]) / 255.0f, out[1] = float(texel[1]) / 255.0f;
        return true;
    case mtl::kPixelFormatR16Unorm:
        out[0] = float(u16(0)) / 65535.0f;
        return true;
    case mtl::kPixelFormatRG16Unorm:
        out[0] = float(u16(0)) / 65535.0f, out[1] = float(u16(1)) / 65535.0f;
        return true;
    case mtl::kPixelFormatRGBA16Unorm:
        for (int c = 0; c < 4; ++c)
            out[c] = float(u16(c)) / 65535.0f;
        return true;
    case mtl::kPixelFormatR16Float:
        // Half and float channels are not limited to 0 to 1; callers that need bytes have to clamp
        // them.
        out[0] = HalfToFloat(u16(0));
        return true;
    case mtl::kPixelFormatRG16Float:
        out[0] = HalfToFloat(u16(0)), out[1] = HalfToFloat(u16(1));
        return true;
    case mtl::kPixelFormatRGBA16Float:
        for (int c = 0; c < 4; ++c)
            out[c] = HalfToFloat(u16(c));
        return true;
    case mtl::kPixelFormatR32Float:
        out[0] = f32(0);
        return true;
    case mtl::kPixelFormatRG32Float:
        out[0] = f32(0), out[1] = f32(1);
        return true;
    case mtl::kPixelFormatRGBA32Float:
        std::memcpy(out, texel, 16);
        return true;
    case mtl::kPixelFormatRGB10A2Unorm:
    {
        uint32_t v;
        std::memcpy(&v, texel, 4);
        // Red lies in the lowest ten bits and alpha in the top two. Alpha has four steps, so a
        // stored 2 becomes 2 / 3.
        out[0] = float(v & 0x3FF) / 1023.0f, out[1] = float((v >> 10) & 0x3FF) / 1023.0f;
        out[2] = float((v >> 20) & 0x3FF) / 1023.0f, out[3] = float(v >> 30) / 3.0f;
        return true;
    }
    case mtl::kPixelFormatRG11B10Float:
    {
        uint32_t v;
        std::memcpy(&v, texel, 4);
        // Red and green have 11 bits with 6 of mantissa, blue has 10 bits with 5. Blue needs no
        // mask because the shift leaves only its own bits.
        out[0] = SmallFloatToFloat(v & 0x7FF, 6), out[1] = SmallFloatToFloat((v >> 11) & 0x7FF, 6);
        out[2] = SmallFloatToFloat(v >> 22, 5);
        return true;
    }
    case mtl::kPixelFormatR32Sint:
    case mtl::kPixelFormatRG32Sint:
    case mtl::kPixelFormatRGBA32Sint:
    {
        const int channels = pixelFormat == mtl::kPixelFormatR32Sint    ? 1
                             : pixelFormat == mtl::kPixelFormatRG32Sint ? 2
                                                                        : 4;
        for (int c = 0; c < channels; ++c)
        {
            int32_t v;
            std::memcpy(&v, texel + 4 * c, 4);
            // Integers are returned as numbers, not scaled to 0 to 1. A float holds whole numbers
            // exactly up to 2^24; larger ones may be rounded.
            out[c] = float(v);
        }
        return true;
    }
    case mtl::kPixelFormatRGBA16Uint:
        for (int c = 0; c < 4; ++c)
            out[c] = float(u16(c));
        return true;
    default:
        return false;
    }
}
} // namespace

// Copies a rectangle of the active target into the destination's origin. It tries the cheapest way
// first: a blit copy for equal formats, a draw for whole textures in plain formats, and last a
// trip through the CPU, for half-float targets only. The second surface argument is not used.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase*, int x, int y, int width,
                                           int height)
{
    // Pending clears land first; without a pass over a target nothing is grabbed.
    if (!EnsureRenderPass())
        return;
    RenderSurfaceBase* active = Real(m_Targets.color[0]);
    if (active && (active->flags & kSurfaceCreateMemoryless) && GetGfxCaps().hasMemorylessSurfaces)
    {
        ErrorString("Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from "
                    "Texture.");
        return;
    }
    std::shared_ptr<mtl::Texture> source = TextureOf(active, true);
    if (!source)
        source = TextureOf(active);
    std::shared_ptr<mtl::Texture> target = TextureOf(destination);
    // A texture is not copied onto itself, and a missing one on either side ends the grab quietly.
    if (!source || !target || source == target)
        return;
    if (source->isFramebufferOnly())
    {
        ErrorString("Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted "
                    "backbuffer Use' in PlayerSettings.");
        return;
    }
    // The rectangle is cut to what the source holds and the target can take.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x >= int(source->width()) || y >= int(source->height()))
        return;
    // For a source 100 wide with x = 80 and width = 50, only 20 columns remain. The checks above
    // ensure that x and y lie inside, so the subtractions cannot wrap around.
    const uint32_t w = std::min({uint32_t(width), source->width() - uint32_t(x), target->width()});
    const uint32_t h = std::min({uint32_t(height), source->height() - uint32_t(y), target->height()});
    // Rows are asked for from the bottom; Metal's row 0 is the top one.
    const uint32_t top = source->height() - uint32_t(y) - h;
    // A draw covers the whole target and samples the whole source, so it can replace the copy only
    // when the rectangle is all of both.
    const bool wholeTarget = x == 0 && y == 0 && w == target->width() && h == target->height() &&
                             w == source->width() && h == source->height();
    // A blit copy needs the same format and the same sample count on both sides; a mismatch in
    // either leads to the slower ways below.
    if (source->pixelFormat() == target->pixelFormat() && source->sampleCount() == target->sampleCount())
    {
        EndEncoder();
        if (!EnsureCommandBuffer())
            return;
        auto blit = m_CommandBuffer->blitCommandEncoder();
        if (!blit)
            return;
        blit->copyFromTexture(source, 0, 0, mtl::Origin{uint32_t(x), top, 0}, mtl::Size3{w, h, 1}, target, 0, 0,
                              mtl::Origin{});
        blit->endEncoding();
        return;
    }
    if (wholeTarget && IsPlainColorFormat(target->pixelFormat()))
    {
        // The same rectangle in another plain format: drawn across.
        CopyTextureRange(source, 0, 0, {}, target, 0, 0, {}, 1, 1, {w, h, 1}, 1, false);
        return;
    }
    // A part of the target, or a target format a draw cannot write: the
    // pixels come back to the CPU as four half floats, the form a
    // half-float target takes; other targets are left as they were.
    if (target->pixelFormat() != mtl::kPixelFormatRGBA16Float)
        return;
    // The source is about to be read on the CPU, so the GPU has to be done with it first.
    SubmitAndWait();
    const uint32_t bpp = mtl::BytesPerPixel(source->pixelFormat());
    float probe[4];
    const uint8_t zero[16] = {};
    // The same test as in ReadSurfaceInto: a texel of zeros shows whether the source format can be
    // decoded, and 16 bytes is the largest texel accepted.
    if (bpp == 0 || bpp > 16 || !TexelAsFloats(source->pixelFormat(), zero, probe))
        return;
    std::vector<uint8_t> read(size_t(w) * h * bpp);
    if (!source->getBytes(read.data(), size_t(w) * bpp, mtl::Region::Make2D(uint32_t(x), top, w, h), 0))
        return;
    std::vector<uint16_t> halves(size_t(w) * h * 4);
    // Rows stay in Metal's order, top row first, because the result goes back into a texture.
    // ReadSurfaceInto turns them over only for its bottom-up images.
    for (size_t i = 0; i < size_t(w) * h; ++i)
    {
        float texel[4];
        TexelAsFloats(source->pixelFormat(), &read[i * bpp], texel);
        for (int c = 0; c < 4; ++c)
            halves[i * 4 + size_t(c)] = FloatToHalf(texel[c]);
    }
    // Four half floats take 8 bytes per pixel, which gives the row pitch. Only the first w by h
    // pixels of level 0 are replaced.
    target->replaceRegion(mtl::Region::Make2D(0, 0, w, h), 0, 0, halves.data(), size_t(w) * 8);
}

// Copies all elements and as many levels as both textures have. The size passed is that of level
// 0, and CopyTextureRange derives the smaller levels from it.
void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    std::shared_ptr<mtl::Texture> from, to;
    uint32_t levels = 0;
    bool blitCopy = false;
    if (!CopyPair(source, destination, false, &from, &to, &levels, &blitCopy))
        return;
    // Cube faces count as elements, six per cube. A cube with 9 shared levels therefore takes 6 *
    // 9 = 54 single copies.
    const uint32_t elements =
        from->textureType() == mtl::kTextureTypeCube ? 6 * from->arrayLength() : from->arrayLength();
    CopyTextureRange(from, 0, 0, {}, to, 0, 0, {}, elements, levels, {from->width(), from->height(), from->depth()},
                     MinimumBlock(from->pixelFormat()), blitCopy);
}

// Copies one level of one element. Negative numbers are refused before CopyPair runs, as they
// would turn into huge unsigned values in the casts below.
bool GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                        int destinationElement, int destinationMip)
{
    std::shared_ptr<mtl::Texture> from, to;
    uint32_t levels = 0;
    bool blitCopy = false;
    if (sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 ||
        !CopyPair(source, destination, false, &from, &to, &levels, &blitCopy))
        return false;
    const uint32_t block = MinimumBlock(from->pixelFormat());
    // The size is already that of the chosen level, and only one level is copied, so
    // CopyTextureRange does not shift it again. A 256x128 source at level 2 gives 64x32.
    const mtl::Size3 size{std::max(from->width() >> sourceMip, block), std::max(from->height() >> sourceMip, block), 1};
    return CopyTextureRange(from, uint32_t(sourceElement), uint32_t(sourceMip), {}, to, uint32_t(destinationElement),
                            uint32_t(destinationMip), {}, 1, 1, size, block, blitCopy);
}

// Copies a rectangle within one level. Coordinates are texels of that level and are passed on
// unflipped, so y counts from Metal's top row, unlike in the readback methods.
bool GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                       int width, int height, TextureID destination, int destinationElement,
                                       int destinationMip, int destinationX, int destinationY)
{
    std::shared_ptr<mtl::Texture> from, to;
    uint32_t levels = 0;
    bool blitCopy = false;
    if (sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 || sourceX < 0 ||
        sourceY < 0 || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        !CopyPair(source, destination, true, &from, &to, &levels, &blitCopy))
        return false;
    // The extent is raised to one block if it is smaller: a width of 2 in a format with 4x4 blocks
    // is copied as 4.
    return CopyTextureRange(from, uint32_t(sourceElement), uint32_t(sourceMip),
                            {uint32_t(sourceX), uint32_t(sourceY), 0}, to, uint32_t(destinationElement),
                            uint32_t(destinationMip), {uint32_t(destinationX), uint32_t(destinationY), 0}, 1, 1,
                            {uint32_t(width), uint32_t(height), 1}, MinimumBlock(from->pixelFormat()), blitCopy);
}
