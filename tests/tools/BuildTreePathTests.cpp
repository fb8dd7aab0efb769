// The checkout's and the build's paths as the suites find them: relative to
// the running program's folder, whatever the working folder.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/BuildTreePath.h"

namespace
{
// The program's folder, read here with the system's own calls.
std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "";
    const std::string exe(buffer, size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

std::string Parent(const std::string& folder)
{
    return folder.substr(0, folder.rfind('/'));
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Back to the working folder the test started in.
struct WorkingFolder
{
    WorkingFolder()
    {
        char buffer[PATH_MAX];
        saved = getcwd(buffer, sizeof buffer) ? buffer : "/";
    }
    ~WorkingFolder() { EXPECT_EQ(chdir(saved.c_str()), 0); }
    std::string saved;
};
} // namespace

TEST(BuildTreePath, JoinsARelativePathToTheProgramsFolder)
{
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    struct Case
    {
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        {".", folder},
        {"..", Parent(folder)},
        {"../", Parent(folder)},
        {"../../", Parent(Parent(folder))},
        {"sub/../file.txt", folder + "/file.txt"},
        {"../sibling/program", Parent(folder) + "/sibling/program"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvex::testsupport::BuildTreePath(c.relative), c.expected) << c.relative;
}

TEST(BuildTreePath, TheWorkingFolderDoesNotMatter)
{
    WorkingFolder restore;
    const std::string folder = ProgramFolder();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(orvex::testsupport::BuildTreePath("../elsewhere"), Parent(folder) + "/elsewhere");
    // The same text twice is the same lasting string.
    EXPECT_EQ(orvex::testsupport::BuildTreePath("../elsewhere"), orvex::testsupport::BuildTreePath("../elsewhere"));
}

TEST(BuildTreePath, TheCheckoutsFolderHoldsThisFile)
{
    WorkingFolder restore;
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(IsFile(std::string(ORVEX_SOURCE_DIR) + "/tests/tools/BuildTreePathTests.cpp")) << ORVEX_SOURCE_DIR;
}
