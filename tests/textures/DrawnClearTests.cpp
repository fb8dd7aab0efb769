// The drawn clear applies its pass as jobified rendering would: a variant the
// device turns out not to run is warned about and kept, never removed under
// work that may still hold it, and the caller's context is left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    GpuProgram* CreateApiGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput&) override
    {
        const bool runs = std::strstr(source.c_str(), "broken") == nullptr;
        return NewWithLabel(CodedProgram, m_Label, programType == kShaderGpuProgramMetalVS ? 1 : 2, runs);
    }
};

GfxDevice* MakeProgramDevice()
{
    return NewWithLabel(ProgramDevice, kMemGfxDevice);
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
    }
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
} // namespace
