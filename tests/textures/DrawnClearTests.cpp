// The drawn clear applies its pass as jobified rendering would: a variant the
// device turns out not to run is warned about and kept, never removed under
// work that may still hold it, and the caller's context is left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/textures/RenderTargets.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// A program the device builds from its code: "broken" code does not run.
class CodedProgram : public GpuProgram
{
public:
    CodedProgram(int32_t stage, bool runs)
    {
        m_Stage = stage;
        m_NotSupported = !runs;
    }
};

// A device of the kind that takes the second-family program types, building
// programs from their code alone.
class ProgramDevice : public GfxDevice
{
public:
    ProgramDevice() { m_Renderer = 16; }
    struct StereoSet
    {
        int eye, kind;
        Matrix4x4f matrix;
    };
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override
    {
        stereoSets.push_back({eye, kind, matrix});
        GfxDevice::SetStereoMatrix(eye, kind, matrix);
    }
    std::vector<StereoSet> stereoSets;
    GpuProgram* CreateApiGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput&) override
    {
        const bool runs = std::strstr(source.c_str(), "broken") == nullptr;
        return NewWithLabel(CodedProgram, m_Label, programType == kShaderGpuProgramMetalVS ? 1 : 2, runs);
    }
};

ProgramDevice* s_ProgramDevice = nullptr;
GfxDevice* MakeProgramDevice()
{
    return s_ProgramDevice = NewWithLabel(ProgramDevice, kMemGfxDevice);
}

ShaderKeywordSet Keywords(const char* names)
{
    ShaderKeywordSet s;
    ShaderKeywordSet::FromString(names, s);
    return s;
}

void AddVariant(SerializedProgram& program, int32_t type, const char* keywords, const char* code)
{
    SerializedSubProgram& v = program.m_SubPrograms.emplace_back();
    v.m_GpuProgramType = type;
    v.m_KeywordSet = Keywords(keywords);
    v.m_Code.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
}

constexpr const char* kJobsWarning =
    "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.";

class DrawnClearTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitFastPropertyNames();
        InitShaderKeywords();
        InitShaderTagRegistry();
        if (!TypeRegistry::FindByName("Shader", false))
        {
            Shader::RegisterClass();
            TypeRegistry::BuildRuntimeTypeIndices();
        }
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = [] { return 4; };
        SetGfxDeviceShellHooks(hooks);
        SetGfxDeviceFactory(&MakeProgramDevice);
        // The device itself, without a client: its stereo record is read back.
        m_SavedThreading = GetGfxThreadingMode();
        SetGfxThreadingMode(0);
        ASSERT_TRUE(CreateGfxDevice());
    }
    void TearDown() override
    {
        SetClearShaderGetter(nullptr);
        s_Clear = nullptr;
        m_Shader.reset();
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        SetGfxThreadingMode(m_SavedThreading);
        // The keywords the test shaders named go with the test.
        CleanupShaderKeywords();
    }
    int m_SavedThreading = 0;
    // Eight passes; the colour pass (1) has a "KQ" variant whose fragment
    // program the device cannot run, found only when it is first chosen.
    Shader* MakeClearShader()
    {
        m_Shader = MakeObject<Shader>();
        SerializedShader& parsed = *m_Shader->GetParsedForm();
        parsed.m_Name = "Hidden/Internal-Clear";
        SerializedSubShader& sub = parsed.m_SubShaders.emplace_back();
        for (int p = 0; p < 8; ++p)
        {
            SerializedPass& pass = sub.m_Passes.emplace_back();
            pass.m_Type = kSerializedPassNormal;
            pass.m_State.m_Name = ("CLEAR" + std::to_string(p)).c_str();
            pass.m_ProgramMask = 6;
            AddVariant(pass.programs[1], kShaderGpuProgramMetalVS, "", "vertex");
            AddVariant(pass.programs[1], kShaderGpuProgramMetalVS, "KQ", "vertex KQ");
            AddVariant(pass.programs[2], kShaderGpuProgramMetalFS, "", "fragment");
            AddVariant(pass.programs[2], kShaderGpuProgramMetalFS, "KQ", p == 1 ? "broken" : "fragment KQ");
        }
        m_Shader->ParseIfNeeded();
        return m_Shader.get();
    }
    static Shader* s_Clear;
    ObjectPtr<Shader> m_Shader;
};
Shader* DrawnClearTest::s_Clear = nullptr;

TEST_F(DrawnClearTest, TheClearPassIsAppliedAsJobifiedRenderingWithTheCallersByteRestored)
{
    for (const bool callerJobs : {false, true})
    {
        s_Clear = MakeClearShader();
        ShaderLabShader* lab = s_Clear->GetShaderLabShader();
        ASSERT_TRUE(lab && lab->GetActiveSubShader().passes.size() == 8u);
        SetClearShaderGetter([] { return s_Clear; });
        ShaderLabPass& colourPass = *lab->GetActiveSubShader().passes[1];
        ASSERT_EQ(colourPass.GetProgram(1)->GetVariantCount(), 2u);
        ShaderPassContext context;
        context.keywords = Keywords("KQ");
        context.renderJobsEnabled = callerJobs;
        const float red[4] = {1, 0, 0, 1};
        LogCapture log;
        ClearWithQuad(kGfxClearColor, red, 1.0f, context);
        int warnings = 0;
        for (const std::string& m : log.messages)
            warnings += m == kJobsWarning;
        EXPECT_EQ(warnings, 1) << "caller jobs " << callerJobs << ": " << log.Take();
        // Kept: the vertex program still holds both of its variants.
        EXPECT_EQ(colourPass.GetProgram(1)->GetVariantCount(), 2u) << "caller jobs " << callerJobs;
        EXPECT_EQ(context.renderJobsEnabled, callerJobs);
        SetClearShaderGetter(nullptr);
    }
}

// In single-pass stereo both eyes draw the clear with the orthographic
// projection over (0, 1) x (0, 1), depth -1 .. 100, and an identity view;
// each eye's own matrices are back afterwards.
TEST_F(DrawnClearTest, BothEyesOfSinglePassStereoDrawTheQuadAndGetTheirMatricesBack)
{
    s_Clear = MakeClearShader();
    SetClearShaderGetter([] { return s_Clear; });
    ProgramDevice& device = *s_ProgramDevice;
    ASSERT_EQ(&GetGfxDevice(), &device);
    device.SetSinglePassStereo(1);
    Matrix4x4f eyeProjection[2], eyeView[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        eyeProjection[eye].MakeIdentity();
        eyeProjection[eye].Get(0, 3) = 0.25f + eye;
        eyeView[eye].MakeIdentity();
        eyeView[eye].Get(1, 3) = 2.0f + eye;
        device.SetStereoMatrix(eye, kStereoMatrixProjection, eyeProjection[eye]);
        device.SetStereoMatrix(eye, kStereoMatrixView, eyeView[eye]);
    }
    device.stereoSets.clear();
    ShaderPassContext context;
    const float red[4] = {1, 0, 0, 1};
    ClearWithQuad(kGfxClearColor, red, 1.0f, context);
    // Orthographic over x, y in (0, 1), z in (-1, 100): 2 / (r - l) = 2 on x
    // and y, -2 / (f - n) = -2 / 101 on z, offsets -1, -1 and -99 / 101.
    const float ortho[4][4] = {{2, 0, 0, -1}, {0, 2, 0, -1}, {0, 0, -2.0f / 101.0f, -99.0f / 101.0f}, {0, 0, 0, 1}};
    ASSERT_GE(device.stereoSets.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        const ProgramDevice::StereoSet& set = device.stereoSets[size_t(i)];
        EXPECT_EQ(set.eye, i / 2) << i;
        EXPECT_EQ(set.kind, i % 2 == 0 ? kStereoMatrixProjection : kStereoMatrixView) << i;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(set.matrix.Get(r, c), i % 2 == 0 ? ortho[r][c] : (r == c ? 1.0f : 0.0f), 1e-5f)
                    << "set " << i << " at " << r << ", " << c;
    }
    for (int eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f projection, view;
        device.GetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device.GetStereoMatrix(eye, kStereoMatrixView, view);
        EXPECT_FLOAT_EQ(projection.Get(0, 3), 0.25f + eye) << eye;
        EXPECT_FLOAT_EQ(view.Get(1, 3), 2.0f + eye) << eye;
    }
    device.SetSinglePassStereo(0);
    SetClearShaderGetter(nullptr);
}
} // namespace
