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
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

// Object i's place on a grid that fills the orthographic view (size 5).
Vector3f PlaceOf(int i, int count)
{
    int side = 1;
    while (side * side < count)
        ++side;
    const float step = 9.0f / float(side);
    return {-4.5f + step * (0.5f + float(i % side)), -4.5f + step * (0.5f + float(i / side)), 0.0f};
}
float ColourOf(int material, int channel)
{
    return float((material >> channel) & 1) * 0.75f + 0.25f;
}

struct Setup
{
    std::unique_ptr<plat::eagl::Context> context;
    GLESApi gl;
    GLuint framebuffer = 0, color = 0, depth = 0;
    GfxDeviceGLES* device = nullptr;
    ObjectPtr<Shader> shader;
    std::vector<Mesh*> meshes;
    std::vector<Material*> materials;
    std::vector<GameObject*> objects;
};
Setup* s_Setup = nullptr;

bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Setup->framebuffer;
    *width = *height = kTarget;
    return true;
}
int SelectedAPI()
{
    return 3;
}
GfxDevice* MakeDevice()
{
    return CreateGLESDevice(11, 3);
}
int32_t TargetSize()
{
    return kTarget;
}

bool MakeContext(Setup& s)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    s.context = plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3);
    if (!s.context || !plat::eagl::Context::SetCurrent(s.context.get()))
        return false;
    GLESApi& gl = s.gl;
    gl.LoadEntryPoints(kGLESApiLevelES30);
    gl.glGenRenderbuffers(1, &s.color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTarget, kTarget);
    gl.glGenRenderbuffers(1, &s.depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTarget, kTarget);
    gl.glGenFramebuffers(1, &s.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.color);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    return true;
}

void StartEngine()
{
    InitializeJobSystem(-1);
    InitFastPropertyNames();
    InitShaderKeywords();
    InitShaderTagRegistry();
    ShaderModuleInitialize();
    ConverterRegistry::RegisterBuiltinConverters();
    RegisterAllNativeClasses();
    Shader::RegisterClass();
    RegisterMaterialClass();
    RegisterCameraModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    StartCameraModule();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = SelectedAPI;
    hooks.getBackBufferGLES = BackBuffer;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDevice);
    CreateGfxDevice();
    InitGlobalShaderPassContext();
    InstallShaderAssetMaterialLink();
    CameraHostServices& host = GetCameraHostServices();
    host.screenWidth = &TargetSize;
    host.screenHeight = &TargetSize;
}

void BuildScene(Setup& s)
{
    // Written by the data tools and read back as the player reads it.
    DataBuilder builder;
    std::string error;
    Shader* written = MakeShaderAssetFromText(builder.AddFile("bench.assets"), kFlatColour, "flat.shader", 0, error);
    if (!written)
        return;
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    Object::AssignNewInstanceID(shader.get());
    ReadObject(*shader, WriteObject(*written));
    shader->AwakeAfterLoad(kAwakeLoadedFromFile);
    if (!shader->IsSupported())
        return;
    s.shader = std::move(shader);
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
        go->GetTransformPtr()->SetPosition(PlaceOf(i, s_ObjectCount));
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
    if (!MakeContext(*s_Setup))
        return nullptr;
    StartEngine();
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
    auto frame = [&]
    {
        device.BeginFrame();
        PrepareSceneForRender();
        GetCameraManager().RenderOnscreenCameras(0);
        device.EndFrame();
        s->gl.glFinish();
    };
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

GLuint Compile(GLESApi& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

void BM_DirectGLESLoop(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = s->gl;
    // The engine's device keeps its own bindings; the peer starts from a
    // clean slate of its own and leaves none behind.
    GLuint vao = 0;
    gl.glGenVertexArrays(1, &vao);
    gl.glBindVertexArray(vao);
    GLuint vertexBuffers[kMeshKinds], indexBuffers[kMeshKinds];
    gl.glGenBuffers(kMeshKinds, vertexBuffers);
    gl.glGenBuffers(kMeshKinds, indexBuffers);
    for (int k = 0; k < kMeshKinds; ++k)
    {
        float corners[12];
        QuadCorners(k, corners);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[k]);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[k]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    }
    const GLuint vs = Compile(gl, GL_VERTEX_SHADER,
                              "attribute vec4 p; uniform mat4 world; uniform mat4 vp;"
                              "void main() { gl_Position = vp * (world * p); }");
    const GLuint fs = Compile(gl, GL_FRAGMENT_SHADER,
                              "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }");
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glBindAttribLocation(program, 0, "p");
    gl.glLinkProgram(program);
    const GLint worldAt = gl.glGetUniformLocation(program, "world");
    const GLint vpAt = gl.glGetUniformLocation(program, "vp");
    const GLint colourAt = gl.glGetUniformLocation(program, "colour");
    // The same orthographic view: 10 units tall, depth from the camera's near 0.3 to far 100.
    const float n = 0.3f, f = 100.0f;
    const float vp[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 2.0f / (f - n), 0, 0, 0, (10.0f * 2.0f - f - n) / (f - n),
                          1};
    std::vector<float> worlds(size_t(s_ObjectCount) * 16, 0.0f);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        const Vector3f p = PlaceOf(i, s_ObjectCount);
        float* m = &worlds[size_t(i) * 16];
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = p.x;
        m[13] = p.y;
        m[14] = p.z;
    }
    auto drawFrame = [&]
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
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
            gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[kind]);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[kind]);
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
    gl.glDeleteVertexArrays(1, &vao);
    gl.glDeleteBuffers(kMeshKinds, vertexBuffers);
    gl.glDeleteBuffers(kMeshKinds, indexBuffers);
    gl.glDeleteProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
}
BENCHMARK(BM_DirectGLESLoop)->Unit(benchmark::kMillisecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
