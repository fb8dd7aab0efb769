// The player executable and the scripts' metadata file: a bundle whose file
// is missing, cut short or written for other scripts ends the start with exit
// code 1 and a line naming the first difference; the sample bundle, whose
// file the data tool wrote from the same list of script assemblies as the
// player links, starts.
#include "tests/e2e/E2eSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/BuildTreePath.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/GlobalMetadataWriter.h"

namespace
{
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct MetadataFault
{
    const char* name;
    // Damages the file at the path; returns the reason the player must print.
    std::function<std::string(const std::string& path)> damage;
};

void PrintTo(const MetadataFault& c, std::ostream* os)
{
    *os << c.name;
}

const MetadataFault kFaults[] = {
    {"removed",
     [](const std::string& path)
     {
         EXPECT_EQ(unlink(path.c_str()), 0);
         return std::string("was not found");
     }},
    {"truncated",
     [](const std::string& path)
     {
         const std::string bytes = ReadFile(path);
         EXPECT_GT(bytes.size(), 64u);
         EXPECT_TRUE(WriteFile(path, bytes.substr(0, bytes.size() / 2)));
         return "is truncated: its header announces " + std::to_string(bytes.size() - 32) + " bytes of classes, " +
                std::to_string(bytes.size() / 2 - 32) + " follow";
     }},
    {"classRemoved",
     [](const std::string& path)
     {
         // This test links the player's script assemblies, so its registry
         // is the player's: drop one class of the scripting API from it.
         zaltro::MetadataDump dump = zaltro::DescribeCompiledRegistry();
         auto it = std::find_if(dump.classes.begin(), dump.classes.end(),
                                [](const zaltro::MetadataClass& c) { return c.fullName == "OrvexEngine.Object"; });
         EXPECT_NE(it, dump.classes.end());
         if (it != dump.classes.end())
             dump.classes.erase(it);
         EXPECT_TRUE(WriteBytesToFile(path, EncodeGlobalMetadata(dump)));
         return std::string("does not match the compiled scripts: class 'OrvexEngine.Object' "
                            "(OrvexEngine.CoreModule.dll) is compiled in but not in the file");
     }},
};

class ScriptMetadataFailure : public ::testing::TestWithParam<MetadataFault>
{
};

TEST_P(ScriptMetadataFailure, EndsTheStartWithExitCodeOneAndTheReason)
{
    const std::string bundle = MakeTempDir("bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
    const std::string path = bundle + "/Data/" + kGlobalMetadataBundlePath;
    const std::string reason = GetParam().damage(path);

    PlayerRun run =
        RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("home"), "--headless", "--frames=3"}, kFailedStartEnv);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.out, "PlayerInitEngineNoGraphics: The scripts' metadata file '" + path + "' " + reason +
                                 "\n   engine intialization failed\n"))
        << run.out;
    EXPECT_FALSE(Has(run.out, "Initialize engine version")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(e2e, ScriptMetadataFailure, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<MetadataFault>& info) { return info.param.name; });

TEST(ScriptMetadata, TheSampleBundleMatchesThePlayer)
{
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("home"),
                               "--headless", "--frames=3"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(Has(run.out, "scripts' metadata")) << run.out;
    EXPECT_TRUE(Has(run.out, "Initialize engine version")) << run.out;
}
} // namespace
