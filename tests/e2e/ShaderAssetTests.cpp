// Shader assets in the player: the sample's shaders, written by the data
// tools, load from the bundle; the builtin error shader is read from the
// engine's resource file and compiled on OpenGL ES at graphics start-up, and
// one that fails to compile is reported with the compiler's log.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ShaderAssets, SampleShadersLoadAndTheErrorShaderCompiles)
{
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR),
                               "--home=" + MakeTempDir("shader-assets-home"), "--headless", "--frames=3"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* absent : {"Shader compilation failed", "could not be loaded from the resource file",
                               "Unsupported:", "Desired shader compiler platform"})
        EXPECT_EQ(run.out.find(absent), std::string::npos) << absent << "\n" << run.out;
}

TEST(ShaderAssets, ErrorShaderThatFailsToCompileIsReportedWithItsLog)
{
    const std::string dir = MakeTempDir("broken-error-shader");
    ASSERT_TRUE(WriteFile(dir + "/Broken.shader", "#! shader \"Hidden/Internal-ErrorShader\"\n#! pass \"ERROR\"\n"
                                                  "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                                  "void main() { gl_Position = _glesVertex }\n#endif\n"
                                                  "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n"
                                                  "#endif\n"));
    FixtureOptions options;
    // The engine splash stays off: behind it the scene loads on the loading
    // thread, and a run of a few frames on a busy machine can end before it is in.
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"PlayerSettings": {"m_ShowOrvexSplashScreen": false}},
  "shaders": [{"source": ")" +
                          dir + R"(/Broken.shader", "builtin": 17}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [{"name": "Holder"}]}]
})";
    const std::string bundle = MakeTempDir("broken-error-shader-bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    PlayerRun run = RunPlayer(
        {"--bundle=" + bundle, "--home=" + MakeTempDir("broken-error-shader-home"), "--headless", "--frames=2"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("-------- Shader compilation failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("syntax error"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("WARNING: Shader Unsupported: 'Hidden/Internal-ErrorShader' - Setting to default shader."),
              std::string::npos)
        << run.out;
}
} // namespace
