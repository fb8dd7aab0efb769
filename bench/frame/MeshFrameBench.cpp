// A scene of mesh renderers (2,000 unless --count=N) drawn through the
// camera each frame on the OpenGL ES device (llvmpipe): the renderer scene's
// transform update, culling in jobs, render node preparation, and a draw per
// node through its material's pass. The peer is a plain OpenGL ES loop
// drawing the same meshes at the same places with one program: a world
// matrix and a colour per object, the same buffers bound and the same
// indexed draws. Both clear and finish the frame (glFinish) in the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCount.h"
#include "bench/CameraBenchSetup.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "platform/eagl/Context.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
constexpr int kTarget = 256;
constexpr int kMeshKinds = 16;
constexpr int kMaterials = 8;
int s_ObjectCount = 2000;

const char* kFlatColour = R"(#! shader "Bench/FlatColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// Mesh kind k: a quad of 0.2 units whose corners are nudged by k, so the
// meshes differ in their buffers and not in their cost.
void QuadCorners(int kind, float out[12])
{
    const float h = 0.1f, d = 0.002f * float(kind);
    const float corners[12] = {-h - d, -h, 0, -h, h + d, 0, h + d, h, 0, h, -h - d, 0};
    for (int i = 0; i < 12; ++i)
        out[i] = corners[i];
}

float ColourOf(int material, int channel)
{
    return float((material >> channel) & 1) * 0.75f + 0.25f;
}

struct Setup
{
    benchcamera::OffscreenTarget target;
    ObjectPtr<Shader> shader;
    std::vector<Mesh*> meshes;
    std::vector<Material*> materials;
    std::vector<GameObject*> objects;
};
Setup* s_Setup = nullptr;

void BuildScene(Setup& s)
{
    // Written by the data tools and read back as the player reads it.
    s.shader = benchcamera::LoadBenchShader(kFlatColour, "flat.shader");
    if (!s.shader)
        return;
    for (int k = 0; k < kMeshKinds; ++k)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(mesh);
        float corners[12];
        QuadCorners(k, corners);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(reinterpret_cast<const Vector3f*>(corners), 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        s.meshes.push_back(mesh);
    }
    for (int m = 0; m < kMaterials; ++m)
    {
        Material* material = Material::CreateMaterial(s.shader.get(), 0);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(ColourOf(m, 0), ColourOf(m, 1), ColourOf(m, 2), 1));
        s.materials.push_back(material);
    }
    GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
    eye->GetTransformPtr()->SetPosition({0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    s.objects.push_back(eye);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        GameObject* go = CreateGameObject("Mesh", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(benchcamera::GridPlaceOf(i, s_ObjectCount));
        auto* r = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(s.materials[size_t(i % kMaterials)]->GetInstanceID(), 0);
        auto* f = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        f->SetSharedMesh(PPtr<Mesh>(s.meshes[size_t(i % kMeshKinds)]));
        s.objects.push_back(go);
    }
}

Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->shader ? s_Setup : nullptr;
    s_Setup = new Setup();
    if (!benchcamera::MakeOffscreenTarget(s_Setup->target, kTarget))
        return nullptr;
    benchcamera::StartCameraBenchEngine(s_Setup->target, nullptr, nullptr);
    if (!GetGfxDevicePtr())
        return nullptr;
    BuildScene(*s_Setup);
    return s_Setup->shader ? s_Setup : nullptr;
}

void BM_CameraFrameMeshRenderers(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    auto frame = [&] { benchcamera::RenderEngineFrame(s->target); };
    frame();
    for (auto _ : state)
        frame();
    state.counters["renderers"] = double(s_ObjectCount);
    // The draws of one frame, to set beside the peer's one draw per renderer.
    const uint32_t before = device.GetFrameStats().drawCalls;
    frame();
    state.counters["draws"] = double(device.GetFrameStats().drawCalls - before);
}
BENCHMARK(BM_CameraFrameMeshRenderers)->Unit(benchmark::kMillisecond);

void BM_DirectGLESLoop(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = s->target.gl;
    // The engine's device keeps its own bindings; the peer starts from a
    // clean slate of its own and leaves none behind.
    benchcamera::PeerQuads quads = benchcamera::UploadPeerQuads(gl, kMeshKinds, 12, &QuadCorners);
    const GLuint program = benchcamera::LinkDirectProgram(
        gl,
        "attribute vec4 p; uniform mat4 world; uniform mat4 vp;"
        "void main() { gl_Position = vp * (world * p); }",
        "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }", {"p"});
    const GLint worldAt = gl.glGetUniformLocation(program, "world");
    const GLint vpAt = gl.glGetUniformLocation(program, "vp");
    const GLint colourAt = gl.glGetUniformLocation(program, "colour");
    // The same orthographic view: 10 units tall, depth from the camera's near 0.3 to far 100.
    float vp[16];
    benchcamera::OrthographicViewProjection(vp);
    std::vector<float> worlds(size_t(s_ObjectCount) * 16, 0.0f);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        const Vector3f p = benchcamera::GridPlaceOf(i, s_ObjectCount);
        float* m = &worlds[size_t(i) * 16];
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = p.x;
        m[13] = p.y;
        m[14] = p.z;
    }
    auto drawFrame = [&]
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
        gl.glViewport(0, 0, kTarget, kTarget);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glEnable(GL_CULL_FACE);
        gl.glUseProgram(program);
        gl.glUniformMatrix4fv(vpAt, 1, GL_FALSE, vp);
        gl.glEnableVertexAttribArray(0);
        for (int i = 0; i < s_ObjectCount; ++i)
        {
            const int material = i % kMaterials, kind = i % kMeshKinds;
            gl.glUniformMatrix4fv(worldAt, 1, GL_FALSE, &worlds[size_t(i) * 16]);
            const float colour[4] = {ColourOf(material, 0), ColourOf(material, 1), ColourOf(material, 2), 1.0f};
            gl.glUniform4fv(colourAt, 1, colour);
            gl.glBindBuffer(GL_ARRAY_BUFFER, quads.vertexBuffers[size_t(kind)]);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads.indexBuffers[size_t(kind)]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    };
    // One frame first, so that the driver's first-use work (program
    // compilation) is not timed, as it is not for the engine's frames.
    drawFrame();
    for (auto _ : state)
        drawFrame();
    state.counters["renderers"] = double(s_ObjectCount);
    gl.glBindVertexArray(0);
    benchcamera::DeletePeerQuads(gl, quads);
    gl.glDeleteProgram(program);
}
BENCHMARK(BM_DirectGLESLoop)->Unit(benchmark::kMillisecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
