// A render pipeline's frame context: the shared blit material made once from
// its shader (an error, and another try next time, while the shader is
// missing), and the temporaries it borrowed handed back when it goes.
#include "tests/camera/gl/CameraDrawFixture.h"

#include "engine/camera/ScriptableRenderContext.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace cameradraw
{
namespace
{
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

Shader* s_Found = nullptr;
int s_Lookups = 0;

TEST_F(ScriptableContextTest, TheBlitMaterialIsMadeOnceFromItsShader)
{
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
        LogCapture log;
        ScriptableRenderContext context(nullptr, nullptr);
        EXPECT_NE(log.Take().find("Unable to use Blit. Shader is not yet initialized!"), std::string::npos);
        EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), nullptr);
        EXPECT_GE(context.GetCommandCapacity(), 128u);
    }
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
    const size_t inUse = pool->GetInUseCount();
    {
        ScriptableRenderContext context(nullptr, nullptr);
        context.AddTemporaryRT(1, pool->GetTempBuffer(16, 16, 0, 0, 0, 0, 0, 1, 0));
        context.AddTemporaryRT(2, pool->GetTempBuffer(32, 32, 0, 0, 0, 0, 0, 1, 0));
        EXPECT_EQ(pool->GetInUseCount(), inUse + 2);
        EXPECT_EQ(context.GetTemporaryRTCount(), 2u);
    }
    EXPECT_EQ(pool->GetInUseCount(), inUse);
    ScriptableRenderContext::ForgetBlitMaterial();
}
} // namespace
} // namespace cameradraw
