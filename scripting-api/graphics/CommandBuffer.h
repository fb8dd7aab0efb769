#pragma once
// OrvexEngine.Rendering.CommandBuffer: a list of rendering commands scripts
// record and hand to a camera event, which replays them every frame. The
// commands live in the engine's buffer; this object holds a reference on it
// until released (then every call raises the null-reference exception).
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/MathTypes.h"
#include "graphics/Compute.h"
#include "graphics/Material.h"
#include "graphics/Mesh.h"
#include "graphics/Renderer.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
namespace Rendering
{
// Names a render target for commands: a built-in target (1 the target active
// at replay, 2 the camera's own target), a temporary render texture by
// property-name id (type 0), or a render texture object.
struct RenderTargetIdentifier
{
    ZALTRO_DECLARE(RenderTargetIdentifier)
    static constexpr int32_t kPropertyName = 0;
    static constexpr int32_t kCurrentActive = 1;
    static constexpr int32_t kCameraTarget = 2;

    int32_t m_Type;
    int32_t m_NameID;
    int32_t m_InstanceID;

    // A built-in target.
    void ctor(int32_t type)
    {
        m_Type = type;
        m_NameID = -1;
        m_InstanceID = 0;
    }
    // A temporary by name or by property-name id.
    void ctor(Ref<System::String> name);
    void ctorNameID(int32_t nameID)
    {
        m_Type = kPropertyName;
        m_NameID = nameID;
        m_InstanceID = 0;
    }
    // A texture object (a null texture names nothing).
    void ctor(Ref<Texture> texture);
};

class CommandBuffer : public System::Object
{
    ZALTRO_DECLARE(CommandBuffer)
public:
    // The engine's buffer; 0 once released.
    intptr_t m_Ptr;

    void ctor();
    void Finalize() override;
    // Drops this object's reference on the engine's buffer.
    void Release();
    void Dispose() { Release(); }

    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);
    int32_t get_sizeInBytes();
    void Clear();

    // A pass of -1 draws every pass of the material's shader.
    void DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t submeshIndex = 0,
                  int32_t shaderPass = -1);
    void DrawRenderer(Ref<Renderer> renderer, Ref<Material> material, int32_t submeshIndex = 0,
                      int32_t shaderPass = -1);
    // Topology as the mesh topology values (0 triangles).
    void DrawProcedural(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount = 1);
    // The first `count` matrices (at most 1023) place the instances.
    void DrawMeshInstanced(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                           Ref<zaltro::Array<Matrix4x4>> matrices, int32_t count);

    // The counts come from `bufferWithArgs` at the byte offset: vertex count,
    // instance count, first vertex, first instance.
    void DrawProceduralIndirect(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                                Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset = 0);
    // Index count, instance count, first index, base vertex and first
    // instance from `bufferWithArgs`; the shader places the instances.
    void DrawMeshInstancedIndirect(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                                   Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset = 0);

    // Compute work replayed with the buffer.
    void SetComputeFloatParam(Ref<ComputeShader> computeShader, int32_t nameID, float val);
    void SetComputeIntParam(Ref<ComputeShader> computeShader, int32_t nameID, int32_t val);
    void SetComputeVectorParam(Ref<ComputeShader> computeShader, int32_t nameID, Vector4 val);
    void SetComputeBufferParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID,
                               Ref<ComputeBuffer> buffer);
    void SetComputeTextureParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID, Ref<Texture> rt);
    void DispatchCompute(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t threadGroupsX,
                         int32_t threadGroupsY, int32_t threadGroupsZ);
    void DispatchCompute(Ref<ComputeShader> computeShader, int32_t kernelIndex, Ref<ComputeBuffer> indirectBuffer,
                         uint32_t argsOffset);
    void SetRandomWriteTarget(int32_t index, Ref<ComputeBuffer> buffer, bool preserveCounterValue = false);
    void CopyCounterValue(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, uint32_t dstOffsetBytes);

    // Render targets: clears, the target of later draws, copies between
    // targets (through a material's pass, -1 every pass), temporaries.
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f);
    void SetRenderTarget(RenderTargetIdentifier rt);
    void SetRenderTarget(RenderTargetIdentifier rt, int32_t mipLevel, int32_t cubemapFace = -1, int32_t depthSlice = 0);
    // Several colour targets at once (at most as many as the device draws
    // to) with the depth of `depth`; fragment outputs 0, 1 ... go to them in
    // order.
    void SetRenderTarget(Ref<zaltro::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth);
    void SetRenderTarget(Ref<zaltro::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth,
                         int32_t mipLevel, int32_t cubemapFace = -1, int32_t depthSlice = 0);
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat = nullptr,
              int32_t pass = -1);
    void Blit(Ref<Texture> source, RenderTargetIdentifier dest, Ref<Material> mat = nullptr, int32_t pass = -1);
    void GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBuffer = 0, int32_t filter = 1,
                        int32_t format = 0);
    void ReleaseTemporaryRT(int32_t nameID);
    void SetGlobalTexture(int32_t nameID, RenderTargetIdentifier value);
    void SetComputeTextureParam(Ref<ComputeShader> computeShader, int32_t kernelIndex, int32_t nameID,
                                RenderTargetIdentifier rt);
    // The callback gets the command, the source's device texture, the
    // destination's colour surface and the two values.
    void IssuePluginCustomBlit(intptr_t callback, uint32_t command, RenderTargetIdentifier source,
                               RenderTargetIdentifier dest, uint32_t commandParam, uint32_t commandFlags);

    void SetGlobalFloat(int32_t nameID, float value);
    // Shaders and kernels drawn after it read the buffer under the name.
    void SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> value);
    void SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> value)
    {
        SetGlobalBuffer(Shader::PropertyToID(name), value);
    }
    void SetRandomWriteTarget(int32_t index, Ref<RenderTexture> rt);
    void ClearRandomWriteTargets();
    void CopyTexture(Ref<Texture> src, Ref<Texture> dst);
    void CopyTexture(Ref<Texture> src, int32_t srcElement, Ref<Texture> dst, int32_t dstElement);
    void CopyTexture(Ref<Texture> src, int32_t srcElement, int32_t srcMip, Ref<Texture> dst, int32_t dstElement,
                     int32_t dstMip);
    void CopyTexture(Ref<Texture> src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth,
                     int32_t srcHeight, Ref<Texture> dst, int32_t dstElement, int32_t dstMip, int32_t dstX,
                     int32_t dstY);

    // Plug-in callbacks are named by the id native code registered them under.
    void IssuePluginEvent(intptr_t callback, int32_t eventID);
    void IssuePluginEventAndData(intptr_t callback, int32_t eventID, intptr_t data);
    // The callback gets the texture's device id and the user value.
    void IssuePluginCustomTextureUpdate(intptr_t callback, Ref<Texture> targetTexture, uint32_t userData);

private:
    void CopyTextureImpl(Ref<Texture> src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                         int32_t srcWidth, int32_t srcHeight, Ref<Texture> dst, int32_t dstElement, int32_t dstMip,
                         int32_t dstX, int32_t dstY, int32_t mode);
};
} // namespace Rendering
} // namespace OrvexEngine
