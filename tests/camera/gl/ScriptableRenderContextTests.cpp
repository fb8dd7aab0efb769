// A render pipeline's frame context: the shared blit material made once from
// its shader (an error, and another try next time, while the shader is
// missing), and the temporaries it borrowed handed back when it goes.
#include "tests/camera/gl/CameraDrawFixture.h"

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/ScriptableRenderContext.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace cameradraw
{
namespace
{
// The fixture's lookup matches on the name asked for, not on this source's label, so the two
// strings must be kept alike by hand. The vertex stage is spliced in by literal concatenation.
const char* kBlitWithDepth = R"(#! shader "Hidden/BlitCopyWithDepth"
#! property _MainTex texture white "Texture"
#! pass "BLIT"
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv); }
#endif
)";

class ScriptableContextTest : public CameraTargetTest
{
};

// The name finder's lambda captures nothing, so what it answers and what it counts live at
// namespace scope. Null plays the shader that cannot be found yet.
Shader* s_Found = nullptr;
// Counts every name asked for, not just the blit shader's.
int s_Lookups = 0;

TEST_F(ScriptableContextTest, TheBlitMaterialIsMadeOnceFromItsShader)
{
    // The material is held statically and outlives any one context: one left by an earlier test
    // would let the first context below skip its lookup.
    ScriptableRenderContext::ForgetBlitMaterial();
    s_Found = nullptr;
    s_Lookups = 0;
    SetShaderByNameFinder(
        [](const CoreString& name)
        {
            ++s_Lookups;
            return name == "Hidden/BlitCopyWithDepth" ? s_Found : nullptr;
        });
    {
        // The capture has to exist before the context, since the constructor is what reports the
        // missing shader.
        LogCapture log;
        ScriptableRenderContext context(nullptr, nullptr);
        EXPECT_NE(log.Take().find("Unable to use Blit. Shader is not yet initialized!"), std::string::npos);
        EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), nullptr);
        // The context still gets its command buffer after the failed lookup.
        EXPECT_GE(context.GetCommandCapacity(), 128u);
    }
    // Setting the pointer is enough: the finder reads it at each call, so the next context finds
    // the shader without a new registration.
    s_Found = LoadShader(kBlitWithDepth);
    ASSERT_NE(s_Found, nullptr);
    {
        LogCapture log;
        ScriptableRenderContext context(nullptr, nullptr);
        EXPECT_EQ(log.Take(), "");
    }
    Material* material = ScriptableRenderContext::GetBlitMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), s_Found);
    // Taken once the material exists; comparing against it leaves open how many lookups the
    // earlier contexts needed.
    const int lookups = s_Lookups;
    {
        ScriptableRenderContext context(nullptr, nullptr);
    }
    EXPECT_EQ(s_Lookups, lookups) << "kept: no further lookup";
    EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), material);
    ScriptableRenderContext::ForgetBlitMaterial();
}

TEST_F(ScriptableContextTest, BorrowedTemporariesGoBackWithTheContext)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Counts are compared with this baseline, so temporaries already in use do not matter.
    const size_t inUse = pool->GetInUseCount();
    {
        ScriptableRenderContext context(nullptr, nullptr);
        // Different ids and sizes keep the two entries apart. The test releases neither: leaving
        // the scope must do it.
        context.AddTemporaryRT(1, pool->GetTempBuffer(16, 16, 0, 0, 0, 0, 0, 1, 0));
        context.AddTemporaryRT(2, pool->GetTempBuffer(32, 32, 0, 0, 0, 0, 0, 1, 0));
        EXPECT_EQ(pool->GetInUseCount(), inUse + 2);
        EXPECT_EQ(context.GetTemporaryRTCount(), 2u);
    }
    EXPECT_EQ(pool->GetInUseCount(), inUse);
    ScriptableRenderContext::ForgetBlitMaterial();
}
// The frame's data starts in one 32 KB page of the context's own page
// allocator, beside two empty scratch arrays of its own; the culling results made during the frame are listed, the last
// one answered, and all of them destroyed with the context (their lights
// released by lighting's service).
int s_ReleasedLights = 0;
TEST_F(ScriptableContextTest, CullingResultsAndPagesLiveAsLongAsTheContext)
{
    // This is a reference to the global service table, so the stub below is seen by the context's
    // destructor; the copy on the next line is what restores it.
    VisibleLightServices& services = GetVisibleLightServices();
    const VisibleLightServices saved = services;
    s_ReleasedLights = 0;
    services.releaseSharedLightData = [](SharedLightData*) { ++s_ReleasedLights; };
    // Only two distinct addresses are needed: the stub counts calls and never looks at the data.
    int lights[2];
    {
        ScriptableRenderContext context(nullptr, nullptr);
        EXPECT_STREQ(context.GetPages().GetName(), "ScriptableRenderContext");
        EXPECT_EQ(context.GetPages().GetLabel(), kMemTempJobAlloc);
        EXPECT_EQ(context.GetPages().GetPageCount(), 1u);
        EXPECT_EQ(context.GetPageArray().GetPageSize(), 32768u);
        EXPECT_EQ(context.GetPageArray().GetUsed(), 0u);
        EXPECT_EQ(context.GetLastCullingResults(), nullptr);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(context.GetScratchArray(i).get_memory_label(), kMemTempAlloc) << "scratch " << i;
            EXPECT_TRUE(context.GetScratchArray(i).empty()) << "scratch " << i;
            // Sizes are 64 << 0 = 64 and 64 << 1 = 128, so the check on array 1 would notice both
            // indices sharing one array.
            context.GetScratchArray(i).resize_initialized(size_t(64 << i), uint8_t(i));
        }
        EXPECT_NE(&context.GetScratchArray(0), &context.GetScratchArray(1));
        EXPECT_EQ(context.GetScratchArray(1).size(), 128u);
        CameraCullingResults* first = context.CreateCullingResults();
        CameraCullingResults* second = context.CreateCullingResults();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        ActiveLight light;
        light.light = reinterpret_cast<SharedLightData*>(&lights[0]);
        // One light in each result: a total of 2 at the end needs both results destroyed, not just
        // the last.
        first->visibleLights.lights.push_back(light);
        light.light = reinterpret_cast<SharedLightData*>(&lights[1]);
        second->visibleLights.lights.push_back(light);
        EXPECT_EQ(context.GetCullingResultsCount(), 2u);
        EXPECT_EQ(context.GetLastCullingResults(), second);
        // Making the second result must not have released the first.
        EXPECT_EQ(s_ReleasedLights, 0);
    }
    EXPECT_EQ(s_ReleasedLights, 2);
    // Restored only after the scope closes, because the releases happen while the context is
    // destroyed.
    services = saved;
    ScriptableRenderContext::ForgetBlitMaterial();
}
} // namespace
} // namespace cameradraw
