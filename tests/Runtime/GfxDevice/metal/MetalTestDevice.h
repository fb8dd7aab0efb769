#pragma once
// A Metal device over the stand-in on llvmpipe with a 64 x 64 back buffer
// the test owns (BGRA8 colour, a depth-stencil texture), begun in a frame
// with the back buffer bound; programs come from GLSL through the stored
// slice's translation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tools/datagen/MetalShaderSlice.h"

class MetalDeviceTest : public ::testing::Test
{
protected:
    struct BackBuffer
    {
        std::shared_ptr<plat::mtl::Texture> color, depth;
        RenderSurfaceBase colorSurface, depthSurface;
    };
    static inline BackBuffer* s_BackBuffer = nullptr;

    static bool TestBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
    {
        *color = &s_BackBuffer->colorSurface;
        *depth = &s_BackBuffer->depthSurface;
        return true;
    }
    // The shell hooks a test starts from; it may add its own before SetUp.
    virtual GfxDeviceShellHooks Hooks()
    {
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = [] { return 4; };
        hooks.getBackBufferMetal = TestBackBuffer;
        return hooks;
    }
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        plat::frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(plat::frameworks::Load("Metal"));
        SetGfxDeviceShellHooks(Hooks());
        m_Device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        ASSERT_TRUE(m_Device) << "llvmpipe gives the stand-in its GL";
        s_BackBuffer = new BackBuffer();
        auto c = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatBGRA8Unorm, 64, 64, false);
        c.usage = plat::mtl::kTextureUsageRenderTarget | plat::mtl::kTextureUsageShaderRead;
        auto d = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatDepth32Float_Stencil8, 64, 64, false);
        d.usage = plat::mtl::kTextureUsageRenderTarget;
        s_BackBuffer->color = m_Device->GetMetalDevice().newTexture(c);
        s_BackBuffer->depth = m_Device->GetMetalDevice().newTexture(d);
        for (RenderSurfaceBase* s : {&s_BackBuffer->colorSurface, &s_BackBuffer->depthSurface})
        {
            s->width = s->height = 64;
            s->api = 4;
        }
        s_BackBuffer->colorSurface.metalTexture = s_BackBuffer->color.get();
        s_BackBuffer->depthSurface.colorSurface = false;
        s_BackBuffer->depthSurface.metalTexture = s_BackBuffer->depth.get();
        m_Device->BeginFrame();
        m_Device->SetViewport(RectInt{0, 0, 64, 64});
        SetPlainStates(*m_Device);
    }
    void TearDown() override
    {
        if (m_Device)
        {
            for (GpuProgram* p : m_Programs)
                m_Device->DestroyGpuProgram(p);
            plat::mtl::SetCompletionHold(false);
            m_Device->FinishCommands();
            DeleteWithLabel(m_Device, kMemGfxDevice);
        }
        delete s_BackBuffer;
        s_BackBuffer = nullptr;
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        plat::mtl::SetCompletionHold(false);
        plat::frameworks::SetPresent({"GameKit", "GameController"});
    }

    struct Stages
    {
        GpuProgramMetal* vertex;
        GpuProgramMetal* fragment;
    };
    GpuProgramMetal* StageProgram(int type, const std::string& entry, const std::string& library)
    {
        const std::vector<uint8_t> blob = MakeMetalProgramBlob(entry, library);
        CoreString source(kMemShader);
        source.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
        CreateGpuProgramOutput out;
        auto* p = static_cast<GpuProgramMetal*>(m_Device->CreateGpuProgram(type, source, out));
        m_Programs.push_back(p);
        EXPECT_TRUE(p && p->IsSupported()) << library;
        return p;
    }
    Stages Program(const char* glsl)
    {
        MetalStageTranslation t;
        std::string error;
        EXPECT_TRUE(TranslateToMetal(glsl, "test.shader", &t, &error)) << error;
        return {StageProgram(kShaderGpuProgramMetalVS, "vs_main", t.vertexLibrary),
                StageProgram(kShaderGpuProgramMetalFS, "fs_main", t.fragmentLibrary)};
    }
    void Use(const Stages& p, const ShaderPropertySheet* sheet = nullptr)
    {
        m_Device->SetShaders(p.vertex, &p.vertex->Parameters(), sheet);
        m_Device->SetShaders(p.fragment, &p.fragment->Parameters(), sheet);
    }
    GfxDeviceMetal& device() { return *m_Device; }

    GfxDeviceMetal* m_Device = nullptr;
    std::vector<GpuProgram*> m_Programs;
};
