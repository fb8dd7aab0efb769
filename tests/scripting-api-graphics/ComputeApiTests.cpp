// Scripts' compute buffers and compute shaders on the null device: sizes and
// validity, release, and the bad arguments of buffers, shaders and the
// command-buffer members that take them, which raise before anything is
// recorded or sent to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "System/Exception.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"
#include "graphics/CommandBuffer.h"
#include "graphics/Compute.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Rendering::CommandBuffer;
using ScriptBuffer = OrvexEngine::ComputeBuffer;
using ScriptShader = OrvexEngine::ComputeShader;

// Runs fn and reports the result as text: "Class: message" for a managed exception, "nothing
// raised" when fn simply returns. Comparing one string checks the exception type and the exact
// message together. Exceptions of other kinds are not caught here.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

// Makes the script-side array for SetData and GetData. The cases care only about its length,
// against which the ranges are checked, so no values are filled in.
Ref<zaltro::Array<int32_t>> Ints(int32_t length)
{
    return zaltro::Array<int32_t>::New(length);
}

// Each invocation writes the square of its global index into the element at that index, so
// invocation 5 stores 25. One group covers 64 elements. The tests use it as a kernel to look up
// and bind to; the dispatches they attempt are all expected to raise.
const char* kSquares = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Result { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * gl_GlobalInvocationID.x; }
)";

// Supplies a native compute shader with exactly one kernel and a material for the draw calls. It
// creates a device only when none exists, and then also destroys it and restores the hooks and
// factory.
class ComputeApi : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsGfxDeviceCreated())
        {
            m_SavedHooks = GetGfxDeviceShellHooks();
            // Only the API choice is overridden, on a copy; the untouched m_SavedHooks is what
            // TearDown puts back.
            GfxDeviceShellHooks hooks = m_SavedHooks;
            hooks.selectedRenderingAPI = [] { return 1; };
            SetGfxDeviceShellHooks(hooks);
            // The plain device, direct (no client over it).
            SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(GfxDevice, kMemGfxDevice); });
            SetGfxThreadingMode(0);
            ASSERT_TRUE(CreateGfxDevice());
            // Reached only if the device was created, so TearDown never destroys a device that
            // this fixture did not make.
            m_MadeDevice = true;
        }
        // Has to come after the device exists, because the kernel is added through its renderer.
        // This is the shader's only kernel, at index 0, which is why the cases expect indices -1,
        // 1, 2 and 3 to be out of range.
        m_Native.AddKernel(GetGfxDevice().GetRenderer(), 0, "Squares", CoreString(kSquares));
        m_Material = Material::CreateMaterial(m_Link.Add(9301, "Test/Procedural").AsShader(), 0);
    }
    void TearDown() override
    {
        // The material is destroyed while the device is still there; the device follows only if
        // this fixture made it.
        Object::DestroyObject(m_Material);
        if (m_MadeDevice)
        {
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
            SetGfxDeviceShellHooks(m_SavedHooks);
        }
    }
    GfxDeviceShellHooks m_SavedHooks;
    bool m_MadeDevice = false;
    // Provides the shader that m_Material is built on. As a member it lives until after TearDown,
    // and so outlasts the material.
    FakeShaderLink m_Link;
    ComputeShader m_Native;
    // The script's handle of the native shader; kept on the test's stack,
    // where the collector sees it.
    Ref<ScriptShader> ScriptHandle()
    {
        Ref<ScriptShader> shader = zaltro::AllocRaw<ScriptShader>();
        // The handle refers to the fixture's own m_Native rather than to a shader made for the
        // script, so it must not be used once the fixture is gone.
        shader->m_Ptr = reinterpret_cast<intptr_t>(&m_Native);
        return shader;
    }
    Material* m_Material = nullptr;
};

// Covers the valid path: the size reported is the size asked for, kernels are found by name, and
// release turns the handle invalid without making a later Release an error.
TEST_F(ComputeApi, ABufferKnowsItsSizeUntilReleased)
{
    Ref<ScriptShader> shader = ScriptHandle();
    // The arguments are count, stride and type, so this is 64 elements of 4 bytes, 256 bytes in
    // all.
    Ref<ScriptBuffer> buffer = zaltro::New<ScriptBuffer>(64, 4, 0);
    EXPECT_TRUE(buffer->IsValid());
    EXPECT_EQ(buffer->get_count(), 64);
    EXPECT_EQ(buffer->get_stride(), 4);
    EXPECT_EQ(shader->FindKernel(System::String::FromUtf8("Squares")), 0);
    EXPECT_TRUE(shader->HasKernel(System::String::FromUtf8("Squares")));
    // HasKernel answers false for an unknown name, whereas FindKernel raises for the same name, as
    // the bad-argument cases show.
    EXPECT_FALSE(shader->HasKernel(System::String::FromUtf8("Cubes")));
    buffer->Release();
    EXPECT_FALSE(buffer->IsValid());
    // IsValid may still be asked after release, but a getter that needs the native buffer raises.
    EXPECT_EQ(Raised([&] { buffer->get_count(); }), "NullReferenceException: GetRef");
    buffer->Release(); // a second release finds nothing to free
}

// Sets up valid objects next to deliberately broken ones, then runs a table of calls that each
// have one thing wrong. Since the other arguments are good, the message shows which check refused
// the call.
TEST_F(ComputeApi, BadArgumentsRaise)
{
    Ref<ScriptShader> shader = ScriptHandle();
    // 4 ints: 16 bytes.
    Ref<ScriptBuffer> buffer = zaltro::New<ScriptBuffer>(4, 4, 0);
    // 2 ints: 8 bytes, short of the 12 a dispatch and the 16 a draw read.
    Ref<ScriptBuffer> shortArgs = zaltro::New<ScriptBuffer>(2, 4, 256);
    // Stands for a handle that is not null but has lost its native buffer. Calling its own methods
    // raises a NullReferenceException, while passing it as an argument is reported like a null,
    // with the parameter's name.
    Ref<ScriptBuffer> released = zaltro::New<ScriptBuffer>(4, 4, 0);
    released->Release();
    // Shared by all recording cases and never given a valid command, so its size at the end covers
    // every one of them.
    Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
    Ref<OrvexEngine::Material> material = Wrap<OrvexEngine::Material>(m_Material);
    const OrvexEngine::Matrix4x4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t result = FastPropertyName("Result").index;
    using OrvexEngine::Rendering::RenderTargetIdentifier;
    // Three identifiers: one built from a null texture, one naming the camera's target, which is
    // valid, and one whose texture is destroyed after the identifier is made.
    RenderTargetIdentifier nothing, camera, gone;
    nothing.ctor(Ref<OrvexEngine::Texture>());
    camera.ctor(RenderTargetIdentifier::kCameraTarget);
    RenderTexture* destroyed = CreateObjectFromCode<RenderTexture>(kMemTexture);
    // The order matters: the identifier must be built while the texture is alive, and the texture
    // destroyed afterwards, to get a reference that was once good and no longer resolves.
    gone.ctor(Wrap<OrvexEngine::Texture>(destroyed));
    Object::DestroyObject(destroyed);
    // A render texture not yet created has one mip level.
    RenderTexture* plain = CreateObjectFromCode<RenderTexture>(kMemTexture);
    Ref<OrvexEngine::Texture> oneLevel = Wrap<OrvexEngine::Texture>(plain);
    // Lengths 0 and 9 fall on either side of the accepted range of 1 to most, so they test the
    // lower and the upper limit.
    Ref<zaltro::Array<RenderTargetIdentifier>> noColors = zaltro::Array<RenderTargetIdentifier>::New(0);
    Ref<zaltro::Array<RenderTargetIdentifier>> nineColors = zaltro::Array<RenderTargetIdentifier>::New(9);
    Ref<zaltro::Array<RenderTargetIdentifier>> blankColor = zaltro::Array<RenderTargetIdentifier>::New(1);
    (*blankColor)[0] = nothing;
    Ref<zaltro::Array<RenderTargetIdentifier>> oneColor = zaltro::Array<RenderTargetIdentifier>::New(1);
    (*oneColor)[0] = camera;
    // All nine entries are valid targets, which leaves the array's length as the only thing to
    // object to.
    for (int32_t i = 0; i < 9; ++i)
        (*nineColors)[i] = camera;
    // The limit is the device's own, capped at 8. Nine targets are therefore too many on any
    // device, while the number quoted in the message follows the device: with a maxMRTs of 4 it
    // would read "1 to 4".
    const int32_t most = std::min(GetGfxCaps().maxMRTs, 8);
    const std::string tooMany = "ArgumentException: colors holds 9 render targets; this device draws to 1 to " +
                                std::to_string(most) + " at once";
    const std::string none = "ArgumentException: colors holds 0 render targets; this device draws to 1 to " +
                             std::to_string(most) + " at once";
    // Receive the group sizes from GetKernelThreadGroupSizes. The case asks for a kernel that does
    // not exist, so their values are not examined.
    uint32_t x = 0, y = 0, z = 0;
    // Ranges are checked as start plus count against the length: elements from 2 with count 3
    // would end at 5 in an array of 4. Byte offsets work the same way: the buffer has 4 x 4 = 16
    // bytes, so the last offset that fits a 4-byte counter is 12 and 16 is refused. shortArgs has
    // 2 x 4 = 8 bytes, too few for the 12 of a dispatch even at offset 0.
    struct Case
    {
        const char* what;
        // Held back until the loop runs it inside Raised. Captures are by reference, so the
        // buffers, textures and identifiers above must outlive the loop. Where a null is passed as
        // an empty typed Ref, the type tells the compiler which overload or element type is meant.
        std::function<void()> call;
        // A std::string rather than a literal pointer, because the two messages about the number
        // of colour targets are put together at run time from the device's limit.
        std::string raised;
    } cases[] = {
        {"no elements", [] { zaltro::New<ScriptBuffer>(0, 4, 0); },
         "ArgumentException: Attempting to create a zero length compute buffer (count 0)"},
        {"a stride not a multiple of 4", [] { zaltro::New<ScriptBuffer>(4, 6, 0); },
         "ArgumentException: Invalid stride 6 for a compute buffer: it must be a positive multiple of 4, at most 2048"},
        {"a stride past 2048", [] { zaltro::New<ScriptBuffer>(4, 2052, 0); },
         "ArgumentException: Invalid stride 2052 for a compute buffer: it must be a positive multiple of 4, at most "
         "2048"},
        {"2^20 elements x 2^11 bytes = 2^31 bytes, one past int32", [] { zaltro::New<ScriptBuffer>(1048576, 2048, 0); },
         "ArgumentException: A compute buffer of 1048576 elements of 2048 bytes is too large"},
        {"no data", [&] { buffer->SetData(Ref<zaltro::Array<int32_t>>()); },
         "ArgumentNullException: Value cannot be null.\nParameter name: data"},
        {"5 ints into 16 bytes", [&] { buffer->SetData(Ints(5)); },
         "ArgumentException: Bad indices/count arguments (managedStart:0 computeBufferStartIndex:0 count:5)"},
        {"elements 2..4 of a 4-int array", [&] { buffer->SetData(Ints(4), 2, 0, 3); },
         "ArgumentException: Bad indices/count arguments (managedStart:2 computeBufferStartIndex:0 count:3)"},
        {"buffer elements 3..4 of 4", [&] { buffer->GetData(Ints(4), 0, 3, 2); },
         "ArgumentException: Bad indices/count arguments (managedStart:0 computeBufferStartIndex:3 count:2)"},
        {"a negative count", [&] { buffer->GetData(Ints(4), 0, 0, -1); },
         "ArgumentException: Bad indices/count arguments (managedStart:0 computeBufferStartIndex:0 count:-1)"},
        {"data into a released buffer", [&] { released->SetData(Ints(1)); }, "NullReferenceException: GetRef"},
        {"a kernel the shader lacks", [&] { shader->FindKernel(System::String::FromUtf8("Cubes")); },
         "ArgumentException: Kernel 'Cubes' not found"},
        {"kernel 1 of one", [&] { shader->SetBuffer(1, result, buffer); },
         "ArgumentException: Kernel index (1) out of range"},
        {"kernel -1", [&] { shader->Dispatch(-1, 1, 1, 1); }, "ArgumentException: Kernel index (-1) out of range"},
        {"no buffer", [&] { shader->SetBuffer(0, result, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
        {"a released buffer", [&] { shader->SetBuffer(0, result, released); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
        {"no texture", [&] { shader->SetTexture(0, result, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: texture"},
        {"negative groups", [&] { shader->Dispatch(0, 1, -2, 1); },
         "ArgumentException: Thread group counts must not be negative (1, -2, 1)"},
        {"12 argument bytes from 8", [&] { shader->DispatchIndirect(0, shortArgs, 0); },
         "ArgumentException: Indirect arguments at offset 0 need 12 bytes but the buffer holds 8"},
        {"an unaligned argument offset", [&] { shader->DispatchIndirect(0, shortArgs, 2); },
         "ArgumentException: Indirect argument offset (2) must be a multiple of 4"},
        {"recorded dispatch without a shader", [&] { commands->DispatchCompute(nullptr, 0, 1, 1, 1); },
         "ArgumentNullException: Value cannot be null.\nParameter name: computeShader"},
        {"recorded dispatch of kernel 3", [&] { commands->DispatchCompute(shader, 3, 1, 1, 1); },
         "ArgumentException: Kernel index (3) out of range"},
        {"recorded indirect dispatch without arguments", [&] { commands->DispatchCompute(shader, 0, nullptr, 0); },
         "ArgumentNullException: Value cannot be null.\nParameter name: indirectBuffer"},
        {"recorded buffer parameter without a buffer",
         [&] { commands->SetComputeBufferParam(shader, 0, result, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
        {"recorded float without a shader", [&] { commands->SetComputeFloatParam(nullptr, result, 1.0f); },
         "ArgumentNullException: Value cannot be null.\nParameter name: computeShader"},
        {"indirect draw without arguments",
         [&] { commands->DrawProceduralIndirect(identity, material, 0, 0, nullptr, 0); },
         "ArgumentNullException: Value cannot be null.\nParameter name: bufferWithArgs"},
        {"indirect draw reading 16 bytes from 8",
         [&] { commands->DrawProceduralIndirect(identity, material, 0, 0, shortArgs, 0); },
         "ArgumentException: Indirect arguments at offset 0 need 16 bytes but the buffer holds 8"},
        {"indirect draw at a negative offset",
         [&] { commands->DrawProceduralIndirect(identity, material, 0, 0, buffer, -4); },
         "ArgumentException: Indirect argument offset (-4) must not be negative"},
        {"instanced indirect draw without a mesh",
         [&] { commands->DrawMeshInstancedIndirect(nullptr, 0, material, 0, buffer, 0); },
         "ArgumentNullException: Value cannot be null.\nParameter name: mesh"},
        {"random-write slot without a buffer", [&] { commands->SetRandomWriteTarget(1, Ref<ScriptBuffer>(), false); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
        {"a counter copied to byte 16 of 16", [&] { commands->CopyCounterValue(buffer, buffer, 16); },
         "ArgumentException: Counter destination offset (16) must be a multiple of 4 inside the buffer"},
        {"a target made from no texture", [&] { commands->SetRenderTarget(nothing); },
         "ArgumentException: rt names no render target"},
        {"a target whose texture was destroyed", [&] { commands->SetGlobalTexture(result, gone); },
         "ArgumentException: value names a texture that is not a live render texture"},
        {"a blit from no texture", [&] { commands->Blit(Ref<OrvexEngine::Texture>(), camera); },
         "ArgumentNullException: Value cannot be null.\nParameter name: source"},
        {"a blit into no target", [&] { commands->Blit(camera, nothing); },
         "ArgumentException: dest names no render target"},
        {"a mip level of -1", [&] { commands->SetRenderTarget(camera, -1); },
         "ArgumentException: Mip level (-1) must not be negative"},
        {"a temporary with 8 depth bits", [&] { commands->GetTemporaryRT(result, 4, 4, 8); },
         "ArgumentException: Depth buffer bits (8) must be 0, 16 or 24"},
        {"a custom blit without a callback", [&] { commands->IssuePluginCustomBlit(0, 1, camera, camera, 0, 0); },
         "ArgumentException: Invalid plug-in callback: no rendering plug-in callback is registered under that id"},
        {"floats without an array", [&] { shader->SetFloats(result, Ref<zaltro::Array<float>>()); },
         "ArgumentNullException: Value cannot be null.\nParameter name: values"},
        {"matrices without an array",
         [&] { shader->SetMatrixArray(result, Ref<zaltro::Array<OrvexEngine::Matrix4x4>>()); },
         "ArgumentNullException: Value cannot be null.\nParameter name: values"},
        {"the group sizes of kernel 2 of one", [&] { shader->GetKernelThreadGroupSizes(2, x, y, z); },
         "ArgumentException: Kernel index (2) out of range"},
        {"mip 1 of a texture of one level", [&] { shader->SetTexture(0, result, oneLevel, 1); },
         "ArgumentException: Mip level (1) is out of range for a texture of 1 mip levels"},
        {"mip -1", [&] { shader->SetTexture(0, result, oneLevel, -1); },
         "ArgumentException: Mip level (-1) is out of range for a texture of 1 mip levels"},
        {"several targets without an array",
         [&] { commands->SetRenderTarget(Ref<zaltro::Array<RenderTargetIdentifier>>(), camera); },
         "ArgumentNullException: Value cannot be null.\nParameter name: colors"},
        {"no colour target", [&] { commands->SetRenderTarget(noColors, camera); }, none},
        {"nine colour targets", [&] { commands->SetRenderTarget(nineColors, camera); }, tooMany},
        {"a colour target made from nothing", [&] { commands->SetRenderTarget(blankColor, camera); },
         "ArgumentException: colors names no render target"},
        {"a depth target made from nothing", [&] { commands->SetRenderTarget(oneColor, nothing); },
         "ArgumentException: depth names no render target"},
        {"several targets at mip -1", [&] { commands->SetRenderTarget(oneColor, camera, -1); },
         "ArgumentException: Mip level (-1) must not be negative"},
        {"a recorded global buffer that is not there", [&] { commands->SetGlobalBuffer(result, released); },
         "ArgumentNullException: Value cannot be null.\nParameter name: value"},
        {"a global buffer that is not there", [&] { OrvexEngine::Shader::SetGlobalBuffer(result, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
        {"a kernel's texture from a target made from nothing",
         [&] { commands->SetComputeTextureParam(shader, 0, result, nothing); },
         "ArgumentException: rt names no render target"},
    };
    // Every case runs even if an earlier one fails, and the failing one is named by its
    // description. The cases share their objects, so a call that changed one of them would affect
    // those after it.
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.raised) << c.what;
    // Stays 0 only if each recording member checked its arguments before writing. A member that
    // wrote first and raised afterwards would pass the message check but fail here.
    EXPECT_EQ(commands->get_sizeInBytes(), 0) << "nothing was recorded";
    // Destroyed only now because oneLevel wraps this texture and the mip-level cases read its
    // level count.
    Object::DestroyObject(plain);
    // The script objects are released explicitly, before TearDown may destroy the device. The
    // buffer named released is left out, having been freed during the setup above.
    commands->Release();
    buffer->Release();
    shortArgs->Release();
}
} // namespace
