#pragma once
// An OpenGL ES device test: the device on the one llvmpipe context of the
// test process (GfxDeviceTestSupport), made through the suite's own entry
// point resolver where it counts calls, skipped where the machine has no GL,
// and, for the suites whose code reaches the device through the engine's
// getters, made the engine's current device. Programs made through
// Program() go with the device. Also the shaders and colours the suites
// share, and the pieces of a counting resolver.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

// The vertex stage of the flat test shaders: the position alone.
#define GLESTEST_POSITION_VERTEX                                                                                       \
    "#version 300 es\n"                                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "in vec4 in_POSITION0;\n"                                                                                          \
    "void main() { gl_Position = in_POSITION0; }\n"                                                                    \
    "#endif\n"

// The vertex stage of the textured test shaders: position and (u, v).
#define GLESTEST_TEXTURED_VERTEX                                                                                       \
    "#version 300 es\n"                                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "in vec4 in_POSITION0;\n"                                                                                          \
    "in vec2 in_TEXCOORD0;\n"                                                                                          \
    "out vec2 v_uv;\n"                                                                                                 \
    "void main() { gl_Position = in_POSITION0; v_uv = in_TEXCOORD0; }\n"                                               \
    "#endif\n"

// A fragment stage that writes `lookup`, a read of the `sampler` uniform
// _MainTex at v_uv.
#define GLESTEST_SAMPLING_FRAGMENT(sampler, lookup)                                                                    \
    "#ifdef FRAGMENT\n"                                                                                                \
    "uniform " sampler " _MainTex;\n"                                                                                  \
    "in vec2 v_uv;\n"                                                                                                  \
    "out vec4 fragColor;\n"                                                                                            \
    "void main() { fragColor = " lookup "; }\n"                                                                        \
    "#endif\n"

// The vertex stage of the coloured test shaders: position and colour.
#define GLESTEST_COLOR_VERTEX                                                                                          \
    "#version 300 es\n"                                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "in vec4 in_POSITION0;\n"                                                                                          \
    "in vec4 in_COLOR0;\n"                                                                                             \
    "out vec4 v_color;\n"                                                                                              \
    "void main() { gl_Position = in_POSITION0; v_color = in_COLOR0; }\n"                                               \
    "#endif\n"

// The fragment stage of the coloured test shaders: the colour the vertex
// stage passes on.
#define GLESTEST_COLOR_FRAGMENT                                                                                        \
    "#ifdef FRAGMENT\n"                                                                                                \
    "in vec4 v_color;\n"                                                                                               \
    "out vec4 fragColor;\n"                                                                                            \
    "void main() { fragColor = v_color; }\n"                                                                           \
    "#endif\n"

// Draws each vertex's colour.
inline const char* const kColoredShader = GLESTEST_COLOR_VERTEX GLESTEST_COLOR_FRAGMENT;
// Samples _MainTex at the default precision.
inline const char* const kTexturedShader =
    GLESTEST_TEXTURED_VERTEX GLESTEST_SAMPLING_FRAGMENT("sampler2D", "texture(_MainTex, v_uv)");
// Samples _MainTex at high precision.
inline const char* const kHighpTexturedShader =
    GLESTEST_TEXTURED_VERTEX GLESTEST_SAMPLING_FRAGMENT("highp sampler2D", "texture(_MainTex, v_uv)");
// Samples _MainTex's top level alone, whatever its mip chain holds.
inline const char* const kLevelZeroShader =
    GLESTEST_TEXTURED_VERTEX GLESTEST_SAMPLING_FRAGMENT("highp sampler2D", "textureLod(_MainTex, v_uv, 0.0)");

inline const float kRed[4] = {1, 0, 0, 1};
inline const float kGreen[4] = {0, 1, 0, 1};
inline const float kBlue[4] = {0, 0, 1, 1};
inline const float kBlack[4] = {0, 0, 0, 1};

// The driver's own entry point behind a counting resolver (level 1 is the
// OpenGL ES 2 device).
inline void* RealGlProc(const char* name, int level)
{
    return plat::eagl::GetGlProcAddress(name, level == 1 ? 2 : 3);
}

// Keeps the driver's entry point in `slot` and gives the device the counting
// wrapper in its place; an entry point the driver lacks stays missing.
template <typename T> void* WrapGlProc(void* real, T& slot, T wrapper)
{
    slot = reinterpret_cast<T>(real);
    return real ? reinterpret_cast<void*>(wrapper) : nullptr;
}

// One entry point a counting resolver hands out in place of the driver's:
// its name, and what it makes of the driver's own (`real`, maybe null).
struct GlProcHook
{
    const char* name;
    void* (*resolve)(void* real);
};
// The hook that keeps the driver's entry point in `Slot` and counts
// through `Wrapper`.
template <auto& Slot, auto Wrapper> void* WrapInto(void* real)
{
    return WrapGlProc(real, Slot, Wrapper);
}
// The hook that gives `Fake` whether the driver has the entry point or not.
template <auto Fake> void* ReplaceWith(void*)
{
    return reinterpret_cast<void*>(Fake);
}
// A resolver over a table of hooks: a name in the table resolves through
// its hook, any other to the driver's own.
template <const auto& Hooks> void* HookedResolver(const char* name, int level)
{
    void* real = RealGlProc(name, level);
    for (const GlProcHook& hook : Hooks)
        if (std::strcmp(hook.name, name) == 0)
            return hook.resolve(real);
    return real;
}

class GLESDeviceTest : public ::testing::Test
{
protected:
    // The resolver the device takes its entry points from while it is made
    // (null: the driver's own); a suite that counts calls gives its own.
    virtual GLProcResolver Resolver() { return nullptr; }
    // The API level SetUp asks for, as CreateTestDeviceGLES takes it (4:
    // OpenGL ES 3.1).
    virtual int SelectedApi() { return 0; }
    // What the fixture does with a new device before the suite's own set-up
    // (the fixtures below begin a frame, or make it the engine's device).
    virtual void StartUsing() {}
    // The suite's own set-up, run only with a device; its tear-down, run
    // only after its set-up.
    virtual void SetUpDevice() {}
    virtual void TearDownDevice() {}

    // The device for every test, skipped without GL.
    void SetUp() override
    {
        if (!StartDevice(11, SelectedApi()))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        StartUsing();
        if (HasFatalFailure())
            return;
        m_SetUp = true;
        SetUpDevice();
    }
    void TearDown() override
    {
        if (m_SetUp)
            TearDownDevice();
        m_SetUp = false;
        StopDevice();
    }

    // Makes a device (renderer 11, or 8; `selectedApi` as
    // CreateTestDeviceGLES takes it) in place of the one before.
    GfxDeviceGLES* StartDevice(int renderer = 11, int selectedApi = 0)
    {
        if (m_Device)
            StopDevice();
        if (GLProcResolver resolver = Resolver())
            SetGLProcResolver(resolver);
        m_Device = CreateTestDeviceGLES(renderer, selectedApi);
        SetGLProcResolver(nullptr);
        return m_Device;
    }
    // Destroys the programs and the device (through the engine when it is
    // the engine's device).
    void StopDevice()
    {
        if (m_Device)
            for (GpuProgram* p : m_Programs)
                m_Device->DestroyGpuProgram(p);
        m_Programs.clear();
        if (m_Current)
        {
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
            s_CurrentDevice = nullptr;
            m_Current = false;
        }
        else
            DestroyTestDeviceGLES(m_Device);
        m_Device = nullptr;
    }

    // Makes the device the engine's, as the player's start-up does; the
    // engine owns it from here. False when the engine refuses it.
    bool MakeCurrentDevice()
    {
        s_CurrentDevice = m_Device;
        SetGfxDeviceFactory(&CurrentDevice);
        m_Current = true;
        return CreateGfxDevice(0);
    }

    // Begins a frame with plain render states.
    void BeginPlainFrame()
    {
        m_Device->BeginFrame();
        SetPlainStates(*m_Device);
    }

    // A program from one GLSL source, destroyed with the device.
    GpuProgram* Program(const char* source)
    {
        GpuProgram* p = MakeProgram(*m_Device, source);
        m_Programs.push_back(p);
        return p;
    }

    GfxDeviceGLES& device() { return *m_Device; }

    GfxDeviceGLES* m_Device = nullptr;
    std::vector<GpuProgram*> m_Programs;

private:
    static GfxDevice* CurrentDevice() { return s_CurrentDevice; }
    static inline GfxDevice* s_CurrentDevice = nullptr;
    bool m_Current = false;
    bool m_SetUp = false;
};

// The device begun in a frame with plain render states.
class GLESFrameTest : public GLESDeviceTest
{
protected:
    void StartUsing() override { BeginPlainFrame(); }
};

// The device made the engine's device (code under test reaches it through
// the device getters, as in the player), begun in a frame with plain
// render states.
class GLESEngineDeviceTest : public GLESDeviceTest
{
protected:
    void StartUsing() override
    {
        ASSERT_TRUE(MakeCurrentDevice());
        BeginPlainFrame();
    }
};
