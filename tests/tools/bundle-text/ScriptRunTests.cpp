// The data builder and the game's scripts: writing a bundle runs no script
// message (Awake, OnEnable), and an exception a script raises while its
// objects are written fails the build, naming the object and its file. Run
// through the datagen command, as the build runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/support/BuildTreePath.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct CommandRun
{
    int exitCode = -1;
    std::string output; // both streams
};

class DatagenCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvex-datagen-scripts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    CommandRun Datagen(const std::string& description, const std::string& bundle)
    {
        const std::string log = m_Dir + "/datagen.log";
        const std::string command =
            "'" + std::string(ORVEX_DATAGEN_PATH) + "' '" + description + "' '" + bundle + "' >'" + log + "' 2>&1";
        CommandRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string m_Dir;
};

// A description whose only script raises in its constructor, its behaviour
// on the game object "Thrower" in the first scene or in a prefab.
std::string ThrowerDescription(bool inPrefab)
{
    const std::string thrower = R"({"name": "Thrower", "components": [{"script": "Thrower"}]})";
    return std::string(R"({
  "infoPlist": ")") +
           std::string(ORVEX_SAMPLE_DATA_DIR) + R"(/Info.plist", "bootConfig": ")" +
           std::string(ORVEX_SAMPLE_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll"],
                               "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "Thrower", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "ThrowingConstructor"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [
      {"name": "Camera", "components": [{"class": "Camera"}]})" +
           (inPrefab ? "" : ",\n      " + thrower) + R"(
  ]}])" + (inPrefab ? ",\n  \"resources\": [{\"path\": \"thrower\", \"gameObject\": " + thrower + "}]" : "") +
           "\n}\n";
}

TEST_F(DatagenCommand, AScriptRaisingInItsConstructorFailsTheBuildNamingTheObjectAndItsFile)
{
    struct Case
    {
        const char* where;
        bool inPrefab;
        const char* file;
    };
    for (const Case& c : {Case{"scene", false, "level0"}, Case{"prefab", true, "sharedassets0.assets"}})
    {
        SCOPED_TRACE(c.where);
        const std::string description = Write(std::string(c.where) + ".json", ThrowerDescription(c.inPrefab));
        const std::string bundle = m_Dir + "/" + c.where + "-bundle";
        const CommandRun run = Datagen(description, bundle);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The object is the behaviour on "Thrower"; its local id depends on
        // the order the builder makes objects in, so it is not compared.
        const std::string named = "datagen: a script raised an exception while the bundle was written, for object "
                                  "\"Thrower\" (NovaBehaviour, local id ";
        const size_t at = run.output.find(named);
        ASSERT_NE(at, std::string::npos) << run.output;
        const size_t line = run.output.find('\n', at);
        const std::string rest = run.output.substr(at + named.size(), line - at - named.size());
        EXPECT_NE(rest.find(std::string(") of file \"") + c.file +
                            "\": InvalidOperationException: the constructor of ThrowingConstructor always raises "
                            "(at SampleScripts.ThrowingConstructor:.ctor())"),
                  std::string::npos)
            << rest;
        EXPECT_FALSE(fs::exists(bundle)) << "a failed build leaves no bundle";
    }
}

// Every bundle description of the game's data builds with no script message
// run (the sample's behaviour prints its Awake) and no exception reported.
TEST_F(DatagenCommand, TheDataBundlesBuildWithoutRunningScriptsOrRaising)
{
    std::vector<std::string> descriptions;
    for (const auto& entry : fs::directory_iterator(ORVEX_SAMPLE_DATA_DIR))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > 11 && name.compare(name.size() - 11, 11, "Bundle.json") == 0)
            descriptions.push_back(entry.path().string());
    }
    std::sort(descriptions.begin(), descriptions.end());
    ASSERT_GE(descriptions.size(), 4u) << "the sample, the API exercise, the input field and the UI controls";
    for (const std::string& description : descriptions)
    {
        SCOPED_TRACE(description);
        const CommandRun run = Datagen(description, m_Dir + "/" + fs::path(description).stem().string());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            EXPECT_EQ(line.find("Exception:"), std::string::npos) << line;
            EXPECT_NE(line.rfind("script sample: ", 0), 0u) << line;
        }
    }
}
} // namespace
