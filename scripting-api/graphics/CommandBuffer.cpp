/*
 * Turns script calls on a command buffer into engine calls: nearly every method looks up a native
 * entry point by its full signature string and passes this object and its arguments straight on,
 * so recorded commands are kept on the engine's side and none here. Object arguments cross as raw
 * pointers taken from their references, and structs cross as the address of the by-value
 * parameter. Render targets reach the commands as identifiers built by the small constructors at
 * the top. The constructor must run before any recording, and Release ends the object's use,
 * whether through Dispose or the finaliser. The registrations at the end describe both types to
 * the runtime.
 */
#include "graphics/CommandBuffer.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

// Relies on the joining of adjacent string literals, so the argument has to be a literal:
// CB_CALL("Clear()") becomes "OrvexEngine.Rendering.CommandBuffer::Clear()". The function pointer
// type beside each use must agree with the signature in order and width, because the compiler
// cannot check a string against it.
#define CB_CALL(signature) "OrvexEngine.Rendering.CommandBuffer::" signature

namespace OrvexEngine
{
namespace Rendering
{
using Self = CommandBuffer;

void RenderTargetIdentifier::ctor(Ref<System::String> name)
{
    // Reducing the name to its id makes this identifier equal to one built by ctorNameID with the
    // same id, and lets it refer to the temporary that GetTemporaryRT creates under that id.
    ctorNameID(Shader::PropertyToID(name));
}
void RenderTargetIdentifier::ctor(Ref<Texture> texture)
{
    // Texture objects share type 0 with named temporaries, and the other two fields tell them
    // apart. A temporary with id 57 is {0, 57, 0}, while a texture with instance id 1234 is {0,
    // -1, 1234}.
    m_Type = kPropertyName;
    m_NameID = -1;
    // Only the integer id is kept, so the identifier holds no reference to the texture and does
    // not keep it alive.
    m_InstanceID = ZALTRO_ICALL("OrvexEngine.Rendering.RenderTargetIdentifier::GetTextureInstanceID("
                                "OrvexEngine.Texture)",
                                int32_t(*)(Texture*))(texture.get());
}

void Self::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    // The INTERNAL_CALL_ entry points are static on the script side, so their signatures list the
    // command buffer as first parameter. Instance entry points such as Clear() leave it out, yet
    // the native function takes the object first in both cases. The colour goes by address to
    // match the Color& in the signature.
    ZALTRO_ICALL(CB_CALL("INTERNAL_CALL_ClearRenderTarget(OrvexEngine.Rendering.CommandBuffer,System.Boolean,"
                         "System.Boolean,OrvexEngine.Color&,System.Single)"),
                 void (*)(Self*, bool, bool, const Color*, float))
    (this, clearDepth, clearColor, &backgroundColor, depth);
}
void Self::SetRenderTarget(RenderTargetIdentifier rt)
{
    // Mip 0, no particular cube face (-1) and slice 0, the same face and slice the longer overload
    // has as defaults. The mip has to be written out, since a call with rt alone would select this
    // overload again and recurse.
    SetRenderTarget(rt, 0, -1, 0);
}
void Self::SetRenderTarget(RenderTargetIdentifier rt, int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice)
{
    // The address of rt is good only during this call, as the parameter is this method's own copy.
    ZALTRO_ICALL(CB_CALL("SetRenderTarget_Single(OrvexEngine.Rendering.RenderTargetIdentifier&,System.Int32,"
                         "System.Int32,System.Int32)"),
                 void (*)(Self*, const RenderTargetIdentifier*, int32_t, int32_t, int32_t))
    (this, &rt, mipLevel, cubemapFace, depthSlice);
}
void Self::SetRenderTarget(Ref<zaltro::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth)
{
    // The same defaults as for a single target, applied here to the whole set of colour targets.
    SetRenderTarget(colors, depth, 0, -1, 0);
}
void Self::SetRenderTarget(Ref<zaltro::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth,
                           int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice)
{
    // The colour targets go over as the array object itself, with no separate count, so the array
    // should hold exactly the targets wanted. The depth identifier is a single struct and goes by
    // address.
    ZALTRO_ICALL(CB_CALL("SetRenderTarget_Multiple(OrvexEngine.Rendering.RenderTargetIdentifier[],"
                         "OrvexEngine.Rendering.RenderTargetIdentifier&,System.Int32,System.Int32,System.Int32)"),
                 void (*)(Self*, zaltro::Array<RenderTargetIdentifier>*, const RenderTargetIdentifier*, int32_t,
                          int32_t, int32_t))
    (this, colors.get(), &depth, mipLevel, cubemapFace, depthSlice);
}
void Self::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass)
{
    // A null material and a pass of -1 are the header's defaults and are forwarded as they are; no
    // substitute material is chosen here.
    ZALTRO_ICALL(CB_CALL("Blit_Identifier(OrvexEngine.Rendering.RenderTargetIdentifier&,"
                         "OrvexEngine.Rendering.RenderTargetIdentifier&,OrvexEngine.Material,System.Int32)"),
                 void (*)(Self*, const RenderTargetIdentifier*, const RenderTargetIdentifier*, Material*, int32_t))
    (this, &source, &dest, mat.get(), pass);
}
void Self::Blit(Ref<Texture> source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass)
{
    // Has its own entry point that takes the texture object, so no source identifier is built and
    // GetTextureInstanceID is not called on this path.
    ZALTRO_ICALL(CB_CALL("Blit_Texture(OrvexEngine.Texture,OrvexEngine.Rendering.RenderTargetIdentifier&,"
                         "OrvexEngine.Material,System.Int32)"),
                 void (*)(Self*, Texture*, const RenderTargetIdentifier*, Material*, int32_t))
    (this, source.get(), &dest, mat.get(), pass);
}
void Self::GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBuffer, int32_t filter,
                          int32_t format)
{
    // nameID is the key for the temporary's whole life: later commands reach it through an
    // identifier built from the same id, and ReleaseTemporaryRT takes that id too. Six integers in
    // a row are easy to swap unnoticed, so keep the order id, width, height, depth, filter,
    // format.
    ZALTRO_ICALL(CB_CALL("GetTemporaryRT(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,"
                         "System.Int32)"),
                 void (*)(Self*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))
    (this, nameID, width, height, depthBuffer, filter, format);
}
void Self::ReleaseTemporaryRT(int32_t nameID)
{
    ZALTRO_ICALL(CB_CALL("ReleaseTemporaryRT(System.Int32)"), void (*)(Self*, int32_t))(this, nameID);
}
void Self::SetGlobalTexture(int32_t nameID, RenderTargetIdentifier value)
{
    ZALTRO_ICALL(CB_CALL("SetGlobalTexture_Impl(System.Int32,OrvexEngine.Rendering.RenderTargetIdentifier&)"),
                 void (*)(Self*, int32_t, const RenderTargetIdentifier*))
    (this, nameID, &value);
}
void Self::SetComputeTextureParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID,
                                  RenderTargetIdentifier rt)
{
    // Separate from the Texture overload's entry point: this one takes an identifier, so a kernel
    // can also be bound to a temporary or a built-in target that has no texture object on the
    // script side.
    ZALTRO_ICALL(CB_CALL("Internal_SetComputeTextureParamTarget(OrvexEngine.ComputeShader,System.Int32,"
                         "System.Int32,OrvexEngine.Rendering.RenderTargetIdentifier&)"),
                 void (*)(Self*, ComputeShader*, int32_t, int32_t, const RenderTargetIdentifier*))
    (this, computeShader.get(), kernelIndex, nameID, &rt);
}
void Self::IssuePluginCustomBlit(intptr_t callback, uint32_t command, RenderTargetIdentifier source,
                                 RenderTargetIdentifier dest, uint32_t commandParam, uint32_t commandFlags)
{
    // Both identifiers go by address, source before destination. The callback is an integer-sized
    // pointer that is passed on without being called here.
    ZALTRO_ICALL(CB_CALL("IssuePluginCustomBlitInternal(System.IntPtr,System.UInt32,"
                         "OrvexEngine.Rendering.RenderTargetIdentifier&,OrvexEngine.Rendering.RenderTargetIdentifier&,"
                         "System.UInt32,System.UInt32)"),
                 void (*)(Self*, intptr_t, uint32_t, const RenderTargetIdentifier*, const RenderTargetIdentifier*,
                          uint32_t, uint32_t))
    (this, callback, command, &source, &dest, commandParam, commandFlags);
}

void Self::ctor()
{
    // m_Ptr is not assigned on this side; the object itself is handed to InitBuffer. Each other
    // method needs this call to have been made first.
    ZALTRO_ICALL(CB_CALL("InitBuffer(OrvexEngine.Rendering.CommandBuffer)"), void (*)(Self*))(this);
}

// The base finaliser runs whatever the release does.
void Self::Finalize()
{
    // The guard's destructor runs when the scope ends, both on a normal return and when Release
    // throws, so the base finaliser comes after the release in either case. The qualified call
    // bypasses virtual dispatch, which would otherwise lead back into this method.
    struct Base
    {
        Self* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    Release();
}

// Dispose and Finalize both come here. Dispose does nothing to stop a later finalisation, so one
// object can pass through twice.
void Self::Release()
{
    ZALTRO_ICALL(CB_CALL("ReleaseBuffer()"), void (*)(Self*))(this);
}

Ref<System::String> Self::get_name()
{
    // The native side returns a raw string pointer, which the return type wraps in a Ref.
    return ZALTRO_ICALL(CB_CALL("get_name()"), System::String * (*)(Self*))(this);
}
void Self::set_name(Ref<System::String> value)
{
    ZALTRO_ICALL(CB_CALL("set_name(System.String)"), void (*)(Self*, System::String*))(this, value.get());
}
int32_t Self::get_sizeInBytes()
{
    return ZALTRO_ICALL(CB_CALL("get_sizeInBytes()"), int32_t(*)(Self*))(this);
}
void Self::Clear()
{
    ZALTRO_ICALL(CB_CALL("Clear()"), void (*)(Self*))(this);
}

void Self::DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t submeshIndex, int32_t shaderPass)
{
    // The matrix goes by address, hence the static form of entry point with the command buffer
    // listed first. DrawRenderer below takes no matrix and uses an instance entry point.
    ZALTRO_ICALL(CB_CALL("INTERNAL_CALL_Internal_DrawMesh(OrvexEngine.Rendering.CommandBuffer,OrvexEngine.Mesh,"
                         "OrvexEngine.Matrix4x4&,OrvexEngine.Material,System.Int32,System.Int32)"),
                 void (*)(Self*, Mesh*, const Matrix4x4*, Material*, int32_t, int32_t))
    (this, mesh.get(), &matrix, material.get(), submeshIndex, shaderPass);
}
void Self::DrawRenderer(Ref<Renderer> renderer, Ref<Material> material, int32_t submeshIndex, int32_t shaderPass)
{
    ZALTRO_ICALL(CB_CALL("Internal_DrawRenderer(OrvexEngine.Renderer,OrvexEngine.Material,System.Int32,"
                         "System.Int32)"),
                 void (*)(Self*, Renderer*, Material*, int32_t, int32_t))
    (this, renderer.get(), material.get(), submeshIndex, shaderPass);
}
void Self::DrawProcedural(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                          int32_t vertexCount, int32_t instanceCount)
{
    // The signature names the MeshTopology enum while the function pointer takes an int32_t, so
    // topology must stay a 32-bit integer here.
    ZALTRO_ICALL(CB_CALL("INTERNAL_CALL_Internal_DrawProcedural(OrvexEngine.Rendering.CommandBuffer,"
                         "OrvexEngine.Matrix4x4&,OrvexEngine.Material,System.Int32,OrvexEngine.MeshTopology,"
                         "System.Int32,System.Int32)"),
                 void (*)(Self*, const Matrix4x4*, Material*, int32_t, int32_t, int32_t, int32_t))
    (this, &matrix, material.get(), shaderPass, topology, vertexCount, instanceCount);
}
void Self::DrawMeshInstanced(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                             Ref<zaltro::Array<Matrix4x4>> matrices, int32_t count)
{
    // The whole array object is passed along with count, so an array may be larger than the draw:
    // one with 1023 slots can be reused with a count of 200, and only the first 200 matrices place
    // instances.
    ZALTRO_ICALL(CB_CALL("Internal_DrawMeshInstanced(OrvexEngine.Mesh,System.Int32,OrvexEngine.Material,"
                         "System.Int32,OrvexEngine.Matrix4x4[],System.Int32)"),
                 void (*)(Self*, Mesh*, int32_t, Material*, int32_t, zaltro::Array<Matrix4x4>*, int32_t))
    (this, mesh.get(), submeshIndex, material.get(), shaderPass, matrices.get(), count);
}

void Self::DrawProceduralIndirect(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                                  Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset)
{
    // The offset is in bytes. One argument record is four 32-bit values, 16 bytes, so the second
    // record in a buffer is drawn with an argsOffset of 16.
    ZALTRO_ICALL(CB_CALL("INTERNAL_CALL_Internal_DrawProceduralIndirect(OrvexEngine.Rendering.CommandBuffer,"
                         "OrvexEngine.Matrix4x4&,OrvexEngine.Material,System.Int32,OrvexEngine.MeshTopology,"
                         "OrvexEngine.ComputeBuffer,System.Int32)"),
                 void (*)(Self*, const Matrix4x4*, Material*, int32_t, int32_t, ComputeBuffer*, int32_t))
    (this, &matrix, material.get(), shaderPass, topology, bufferWithArgs.get(), argsOffset);
}
void Self::DrawMeshInstancedIndirect(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                                     Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset)
{
    // Indexed draws read five 32-bit values, 20 bytes a record, so the second record starts at 20
    // and not at 16 as for the procedural draw. No matrix is taken.
    ZALTRO_ICALL(CB_CALL("Internal_DrawMeshInstancedIndirect(OrvexEngine.Mesh,System.Int32,OrvexEngine.Material,"
                         "System.Int32,OrvexEngine.ComputeBuffer,System.Int32)"),
                 void (*)(Self*, Mesh*, int32_t, Material*, int32_t, ComputeBuffer*, int32_t))
    (this, mesh.get(), submeshIndex, material.get(), shaderPass, bufferWithArgs.get(), argsOffset);
}
void Self::SetComputeFloatParam(Ref<ComputeShader> computeShader, int32_t nameID, float val)
{
    // Plain values are set for the shader as a whole, so there is no kernel index; the buffer and
    // texture setters below bind to one kernel and need it.
    ZALTRO_ICALL(CB_CALL("SetComputeFloatParam(OrvexEngine.ComputeShader,System.Int32,System.Single)"),
                 void (*)(Self*, ComputeShader*, int32_t, float))
    (this, computeShader.get(), nameID, val);
}
void Self::SetComputeIntParam(Ref<ComputeShader> computeShader, int32_t nameID, int32_t val)
{
    ZALTRO_ICALL(CB_CALL("SetComputeIntParam(OrvexEngine.ComputeShader,System.Int32,System.Int32)"),
                 void (*)(Self*, ComputeShader*, int32_t, int32_t))
    (this, computeShader.get(), nameID, val);
}
void Self::SetComputeVectorParam(Ref<ComputeShader> computeShader, int32_t nameID, Vector4 val)
{
    ZALTRO_ICALL(CB_CALL("INTERNAL_CALL_SetComputeVectorParam(OrvexEngine.Rendering.CommandBuffer,"
                         "OrvexEngine.ComputeShader,System.Int32,OrvexEngine.Vector4&)"),
                 void (*)(Self*, ComputeShader*, int32_t, const Vector4*))
    (this, computeShader.get(), nameID, &val);
}
void Self::SetComputeBufferParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID,
                                 Ref<ComputeBuffer> buffer)
{
    // The binding belongs to the given kernel, so a shader with two kernels reading the same
    // buffer needs two calls.
    ZALTRO_ICALL(CB_CALL("Internal_SetComputeBufferParam(OrvexEngine.ComputeShader,System.Int32,System.Int32,"
                         "OrvexEngine.ComputeBuffer)"),
                 void (*)(Self*, ComputeShader*, int32_t, int32_t, ComputeBuffer*))
    (this, computeShader.get(), kernelIndex, nameID, buffer.get());
}
void Self::SetComputeTextureParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID,
                                  Ref<Texture> rt)
{
    ZALTRO_ICALL(CB_CALL("Internal_SetComputeTextureParam(OrvexEngine.ComputeShader,System.Int32,System.Int32,"
                         "OrvexEngine.Texture)"),
                 void (*)(Self*, ComputeShader*, int32_t, int32_t, Texture*))
    (this, computeShader.get(), kernelIndex, nameID, rt.get());
}
void Self::DispatchCompute(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t threadGroupsX,
                           int32_t threadGroupsY, int32_t threadGroupsZ)
{
    // The sizes count thread groups, not threads or pixels. A kernel declared with 8 by 8 by 1
    // threads covers a 1920 by 1080 image with 240 by 135 by 1 groups.
    ZALTRO_ICALL(CB_CALL("Internal_DispatchCompute(OrvexEngine.ComputeShader,System.Int32,System.Int32,"
                         "System.Int32,System.Int32)"),
                 void (*)(Self*, ComputeShader*, int32_t, int32_t, int32_t, int32_t))
    (this, computeShader.get(), kernelIndex, threadGroupsX, threadGroupsY, threadGroupsZ);
}
void Self::DispatchCompute(Ref<ComputeShader> computeShader, int32_t kernelIndex, Ref<ComputeBuffer> indirectBuffer,
                           uint32_t argsOffset)
{
    // The group counts come from the buffer instead of from arguments. The offset is unsigned
    // here, unlike in the indirect draws, and the signature says System.UInt32 to match.
    ZALTRO_ICALL(CB_CALL("Internal_DispatchComputeIndirect(OrvexEngine.ComputeShader,System.Int32,"
                         "OrvexEngine.ComputeBuffer,System.UInt32)"),
                 void (*)(Self*, ComputeShader*, int32_t, ComputeBuffer*, uint32_t))
    (this, computeShader.get(), kernelIndex, indirectBuffer.get(), argsOffset);
}
void Self::SetRandomWriteTarget(int32_t index, Ref<ComputeBuffer> buffer, bool preserveCounterValue)
{
    ZALTRO_ICALL(CB_CALL("Internal_SetRandomWriteTargetBuffer(System.Int32,OrvexEngine.ComputeBuffer,System.Boolean)"),
                 void (*)(Self*, int32_t, ComputeBuffer*, bool))
    (this, index, buffer.get(), preserveCounterValue);
}
void Self::CopyCounterValue(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, uint32_t dstOffsetBytes)
{
    // The destination offset is in bytes. An offset of 4 writes over the second 32-bit value,
    // which is the instance count in a record that DrawProceduralIndirect reads at offset 0.
    ZALTRO_ICALL(CB_CALL("CopyCounterValue(OrvexEngine.ComputeBuffer,OrvexEngine.ComputeBuffer,System.UInt32)"),
                 void (*)(Self*, ComputeBuffer*, ComputeBuffer*, uint32_t))
    (this, src.get(), dst.get(), dstOffsetBytes);
}

void Self::SetGlobalFloat(int32_t nameID, float value)
{
    ZALTRO_ICALL(CB_CALL("SetGlobalFloat(System.Int32,System.Single)"), void (*)(Self*, int32_t, float))
    (this, nameID, value);
}
void Self::SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> value)
{
    // The overload taking a name resolves it to an id and ends up here, so both forms set the same
    // property.
    ZALTRO_ICALL(CB_CALL("SetGlobalBuffer(System.Int32,OrvexEngine.ComputeBuffer)"),
                 void (*)(Self*, int32_t, ComputeBuffer*))
    (this, nameID, value.get());
}
void Self::SetRandomWriteTarget(int32_t index, Ref<RenderTexture> rt)
{
    ZALTRO_ICALL(CB_CALL("Internal_SetRandomWriteTarget(System.Int32,OrvexEngine.RenderTexture)"),
                 void (*)(Self*, int32_t, RenderTexture*))
    (this, index, rt.get());
}
void Self::ClearRandomWriteTargets()
{
    ZALTRO_ICALL(CB_CALL("ClearRandomWriteTargets()"), void (*)(Self*))(this);
}

// Common end of the four CopyTexture overloads. Each fills the values it does not take with 0, and
// mode records which overload was called. Without it, CopyTexture(src, dst) and a copy of element
// 0 to element 0 would pass identical numbers; they differ only in mode 1 against mode 2. There is
// no destination size, only a position, since the source width and height describe the region.
void Self::CopyTextureImpl(Ref<Texture> src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                           int32_t srcWidth, int32_t srcHeight, Ref<Texture> dst, int32_t dstElement, int32_t dstMip,
                           int32_t dstX, int32_t dstY, int32_t mode)
{
    ZALTRO_ICALL(CB_CALL("CopyTexture_Internal(OrvexEngine.Texture,System.Int32,System.Int32,System.Int32,"
                         "System.Int32,System.Int32,System.Int32,OrvexEngine.Texture,System.Int32,System.Int32,"
                         "System.Int32,System.Int32,System.Int32)"),
                 void (*)(Self*, Texture*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, Texture*, int32_t,
                          int32_t, int32_t, int32_t, int32_t))
    (this, src.get(), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst.get(), dstElement, dstMip, dstX, dstY,
     mode);
}
void Self::CopyTexture(Ref<Texture> src, Ref<Texture> dst)
{
    CopyTextureImpl(src, 0, 0, 0, 0, 0, 0, dst, 0, 0, 0, 0, 1);
}
void Self::CopyTexture(Ref<Texture> src, int32_t srcElement, Ref<Texture> dst, int32_t dstElement)
{
    CopyTextureImpl(src, srcElement, 0, 0, 0, 0, 0, dst, dstElement, 0, 0, 0, 2);
}
void Self::CopyTexture(Ref<Texture> src, int32_t srcElement, int32_t srcMip, Ref<Texture> dst, int32_t dstElement,
                       int32_t dstMip)
{
    // Mode 3 takes an element and a mip on both sides. The zero width and height are fillers for
    // values this overload does not have, not a request for an empty region.
    CopyTextureImpl(src, srcElement, srcMip, 0, 0, 0, 0, dst, dstElement, dstMip, 0, 0, 3);
}
void Self::CopyTexture(Ref<Texture> src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                       int32_t srcWidth, int32_t srcHeight, Ref<Texture> dst, int32_t dstElement, int32_t dstMip,
                       int32_t dstX, int32_t dstY)
{
    // Mode 4 is the only one in which the position and size arguments come from the caller.
    CopyTextureImpl(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip, dstX, dstY, 4);
}

void Self::IssuePluginEvent(intptr_t callback, int32_t eventID)
{
    ZALTRO_ICALL(CB_CALL("IssuePluginEventInternal(System.IntPtr,System.Int32)"), void (*)(Self*, intptr_t, int32_t))
    (this, callback, eventID);
}
void Self::IssuePluginEventAndData(intptr_t callback, int32_t eventID, intptr_t data)
{
    // Only the value of data crosses, with no size, so what it points to must stay valid for as
    // long as the buffer may be replayed.
    ZALTRO_ICALL(CB_CALL("IssuePluginEventAndDataInternal(System.IntPtr,System.Int32,System.IntPtr)"),
                 void (*)(Self*, intptr_t, int32_t, intptr_t))
    (this, callback, eventID, data);
}
void Self::IssuePluginCustomTextureUpdate(intptr_t callback, Ref<Texture> targetTexture, uint32_t userData)
{
    ZALTRO_ICALL(CB_CALL("IssuePluginCustomTextureUpdateInternal(System.IntPtr,OrvexEngine.Texture,System.UInt32)"),
                 void (*)(Self*, intptr_t, Texture*, uint32_t))
    (this, callback, targetTexture.get(), userData);
}
} // namespace Rendering
} // namespace OrvexEngine

namespace
{
// Shared by both registrations below, so the two types are listed under one module.
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
} // namespace

// The fields are public in C++ but marked private for scripts. Each string names the member beside
// it, so renaming a member means checking both.
ZALTRO_VALUE(OrvexEngine::Rendering::RenderTargetIdentifier, "OrvexEngine.Rendering", "RenderTargetIdentifier", kCore,
             zaltro::TypeAttr::Public)
{
    c.Field("m_Type", &OrvexEngine::Rendering::RenderTargetIdentifier::m_Type).Private();
    c.Field("m_NameID", &OrvexEngine::Rendering::RenderTargetIdentifier::m_NameID).Private();
    c.Field("m_InstanceID", &OrvexEngine::Rendering::RenderTargetIdentifier::m_InstanceID).Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Rendering::CommandBuffer, "OrvexEngine.Rendering", "CommandBuffer", kCore,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::Rendering::CommandBuffer::m_Ptr).Private();
    // Taking the address of ctor works because CommandBuffer has just one; a second overload would
    // make this expression ambiguous.
    c.Ctor<&OrvexEngine::Rendering::CommandBuffer::ctor>();
}
