/*
 * Brings up the engine for benchmarks that draw and supplies what their scenes and direct GL loops
 * share. StartCameraBenchEngine comes first: it keeps the target's address in s_Target, which the
 * device hooks and the screen-size callbacks read each time they are called, so the target must
 * outlive their use. LoadBenchShader and RenderEngineFrame then rely on the started engine. The
 * quad, program and matrix helpers work without the engine's device, through the GLESApi passed in
 * or by arithmetic alone.
 */
#include "bench/CameraBenchSetup.h"

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace benchcamera
{
namespace
{
// The device's hooks are plain functions, so they find the target here.
OffscreenTarget* s_Target = nullptr;

// Gives the offscreen framebuffer as the back buffer; width and height get one value because the
// target is square.
bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Target->framebuffer;
    *width = *height = s_Target->size;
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
    return s_Target->size;
}
} // namespace

void StartCameraBenchEngine(OffscreenTarget& target, void (*registerClasses)(), void (*startModules)())
{
    // Set first, since the hooks and size callbacks installed below dereference it on every call.
    s_Target = &target;
    InitializeJobSystem(-1);
    InitFastPropertyNames();
    InitShaderKeywords();
    InitShaderTagRegistry();
    ShaderModuleInitialize();
    ConverterRegistry::RegisterBuiltinConverters();
    if (registerClasses)
        registerClasses();
    RegisterAllNativeClasses();
    Shader::RegisterClass();
    RegisterMaterialClass();
    RegisterCameraModule();
    // Comes after all the class registrations above, the caller's included, so that the indices
    // cover those classes.
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    StartCameraModule();
    if (startModules)
        startModules();
    // Hooks and factory go in before CreateGfxDevice, so that they are in place when the device is
    // made.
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

ObjectPtr<Shader> LoadBenchShader(const char* source, const char* fileName)
{
    DataBuilder builder;
    std::string error;
    Shader* written = MakeShaderAssetFromText(builder.AddFile("bench.assets"), source, fileName, 0, error);
    if (!written)
        return nullptr;
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    Object::AssignNewInstanceID(shader.get());
    ReadObject(*shader, WriteObject(*written));
    shader->AwakeAfterLoad(kAwakeLoadedFromFile);
    // A shader that was built and read back can still give null here, so null alone does not tell
    // the caller which step failed.
    if (!shader->IsSupported())
        return nullptr;
    return shader;
}

// Takes the smallest side whose square holds `count` and returns cell centres, row by row from the
// lower left. For count 10 the side is 4 and the step 2.25, so object 5 (column 1, row 1) lands at
// (-1.125, -1.125). The grid spans -4.5 to 4.5, half a unit inside the view's edge.
Vector3f GridPlaceOf(int i, int count)
{
    int side = 1;
    while (side * side < count)
        ++side;
    const float step = 9.0f / float(side);
    return {-4.5f + step * (0.5f + float(i % side)), -4.5f + step * (0.5f + float(i / side)), 0.0f};
}
void RenderEngineFrame(OffscreenTarget& target)
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    PrepareSceneForRender();
    GetCameraManager().RenderOnscreenCameras(0);
    device.EndFrame();
    // Acts on the calling thread's current context, which must still be the target's.
    target.gl.glFinish();
}

PeerQuads UploadPeerQuads(GLESApi& gl, int kinds, int floatCount, void (*fill)(int kind, float* out))
{
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
    PeerQuads quads;
    gl.glGenVertexArrays(1, &quads.vao);
    // Bound before the index buffers because a vertex array object records the element buffer
    // binding; on return it is still bound and holds the last kind's.
    gl.glBindVertexArray(quads.vao);
    quads.vertexBuffers.resize(size_t(kinds));
    quads.indexBuffers.resize(size_t(kinds));
    gl.glGenBuffers(kinds, quads.vertexBuffers.data());
    gl.glGenBuffers(kinds, quads.indexBuffers.data());
    // One scratch array serves all kinds, as glBufferData copies it. `fill` must write every
    // float, or values of the kind before remain.
    std::vector<float> vertices(static_cast<size_t>(floatCount));
    for (int k = 0; k < kinds; ++k)
    {
        fill(k, vertices.data());
        gl.glBindBuffer(GL_ARRAY_BUFFER, quads.vertexBuffers[size_t(k)]);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads.indexBuffers[size_t(k)]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kQuadIndices, kQuadIndices, GL_STATIC_DRAW);
    }
    return quads;
}

void DeletePeerQuads(GLESApi& gl, PeerQuads& quads)
{
    gl.glDeleteVertexArrays(1, &quads.vao);
    gl.glDeleteBuffers(GLsizei(quads.vertexBuffers.size()), quads.vertexBuffers.data());
    gl.glDeleteBuffers(GLsizei(quads.indexBuffers.size()), quads.indexBuffers.data());
    // Back to zero names and empty lists, so a second call deletes nothing.
    quads = PeerQuads();
}

GLuint LinkDirectProgram(GLESApi& gl, const char* vertex, const char* fragment,
                         std::initializer_list<const char*> attributes)
{
    auto compile = [&](GLenum kind, const char* source)
    {
        const GLuint shader = gl.glCreateShader(kind);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        return shader;
    };
    const GLuint program = gl.glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    GLuint location = 0;
    // Bindings take effect only at the next link, so they precede glLinkProgram.
    for (const char* name : attributes)
        gl.glBindAttribLocation(program, location++, name);
    gl.glLinkProgram(program);
    // The shaders go with the program when the caller deletes it.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    return program;
}

// Depth maps z = -9.7 (the near plane) to -1 and z = 90 (the far plane) to 1; 0.2 is one over the
// half height of 5.
void OrthographicViewProjection(float out[16])
{
    const float n = 0.3f, f = 100.0f;
    const float vp[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 2.0f / (f - n), 0, 0, 0, (10.0f * 2.0f - f - n) / (f - n),
                          1};
    for (int i = 0; i < 16; ++i)
        out[i] = vp[i];
}
} // namespace benchcamera
