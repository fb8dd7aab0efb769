// The stage names a compile failure's report prints, by GL shader type.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
TEST(GlslGpuProgramGLES, StageNameOfEachShaderType)
{
    // The types as the GL registry numbers them.
    const struct
    {
        GLenum type;
        const char* name;
    } cases[] = {
        {0x8B31, "vertex shader"},
        {0x8E88, "tessellation control shader"},
        {0x8E87, "tessellation evaluation shader"},
        {0x8DD9, "geometry evaluation shader"},
        {0x8B30, "fragment evaluation shader"},
        {0x91B9, "compute evaluation shader"},
        {0, "unknown"},
        {0x8B81, "unknown"}, // GL_COMPILE_STATUS: a GL enum, not a stage
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GlslGpuProgramGLES::StageName(c.type)), c.name) << std::hex << c.type;
}
} // namespace
