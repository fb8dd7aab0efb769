/*
 * Runs the archivepack command in-process on a small input folder and checks the result from two
 * sides: the command's own listing, and the engine's archive file system, which must give back the
 * bytes that went in. The fixture writes the input files before each test, and Run turns an
 * argument list into the count and pointer array the command takes. Bad calls are judged by exit
 * status and a piece of the output text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/FileSystemHandler.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/datagen/ArchivePackCommand.h"

namespace
{
class ArchivePackTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the paths below are built on m_Dir, which this class
        // does not set itself.
        ToolsFixture::SetUp();
        std::filesystem::create_directories(m_Dir + "/in/sub");
        Text("in/level0", std::string(5000, 'L'));
        std::string mixed;
        // Over 1000 steps i * 7919 % 1000 takes each value from 0 to 999 once (0, 919, 838, ...),
        // so the text is varied and comes to 116700 bytes. That is longer than the largest block
        // size set below, 30000.
        for (int i = 0; i < 30000; ++i)
            mixed += std::to_string(i * 7919 % 1000) + ",";
        Text("in/sub/table.csv", mixed);
        Text("in/shared.assets", "shared");
    }
    void Text(const std::string& name, const std::string& text)
    {
        std::ofstream(m_Dir + "/" + name, std::ios::binary) << text;
    }
    std::string Slurp(const std::string& name)
    {
        // A file that cannot be opened gives an empty string, not a failure.
        std::ifstream in(m_Dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int Run(std::vector<std::string> args, std::string& out)
    {
        // The name takes the place of argv[0]. It must go in before the pointers are collected,
        // since inserting into args later would move the strings they point to.
        args.insert(args.begin(), "archivepack");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return RunArchivePackCommand(int(argv.size()), argv.data(), out);
    }
};

// The command packs a folder in every layout; the engine mounts the result
// and serves each file byte for byte, and the listing reads every file back.
TEST_F(ArchivePackTest, PacksAFolderInEveryLayoutTheLoaderMounts)
{
    const std::vector<std::vector<std::string>> optionSets = {
        {"--blocks=lz4", "--block-size=16384"},
        {"--blocks=lzma,stored,lz4hc", "--block-size=20000", "--info=lzma", "--info-at-end"},
        {"--format=fs", "--blocks=lzma", "--stream", "--info=stored"},
        {"--format=web6", "--blocks=lz4"},
        {"--format=web", "--version=2"},
        {"--format=raw", "--version=5"},
        {"--format=archive", "--blocks=lzma,lz4", "--block-size=30000"},
    };
    int n = 0;
    for (const std::vector<std::string>& options : optionSets)
    {
        // A new name per option set, out0 to out6, keeps one layout's archive from being mistaken
        // for another's.
        const std::string archive = m_Dir + "/out" + std::to_string(n++) + ".orvexhub";
        std::vector<std::string> args = {"pack"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(m_Dir + "/in");
        args.push_back(archive);
        std::string out;
        ASSERT_EQ(Run(args, out), 0) << out;

        std::string listing;
        EXPECT_EQ(Run({"list", archive}, listing), 0) << listing;
        EXPECT_NE(listing.find("-s shared.assets"), std::string::npos) << listing;
        EXPECT_NE(listing.find("-- sub/table.csv"), std::string::npos) << listing;

        // Archive entries appear below the folder given here, so entry "level0" is opened as
        // m_Dir/Data/level0.
        ArchiveFileSystem fs((m_Dir + "/Data").c_str());
        ASSERT_TRUE(fs.MountArchive(archive.c_str(), nullptr)) << options[0];
        for (const char* name : {"level0", "sub/table.csv", "shared.assets"})
        {
            FileEntry entry((m_Dir + "/Data/" + name).c_str());
            ASSERT_TRUE(fs.Open(entry, kFileRead, 0)) << name;
            // The buffer starts as zero bytes and the inputs contain none, so a short read shows
            // up in the comparison.
            std::string got(fs.Size(entry), '\0');
            uint64_t read = 0;
            EXPECT_TRUE(fs.Read(entry, got.size(), got.data(), &read));
            EXPECT_EQ(got, Slurp(std::string("in/") + name)) << options[0] << " " << name;
            fs.Close(entry);
        }
    }
}

TEST_F(ArchivePackTest, RefusesBadUsageAndUnreadableInput)
{
    // Status 2 stands for a command line that is refused, 1 for a well-formed one whose paths
    // fail.
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "usage: archivepack"},
        {{"pack", "--blocks=zip", "in", "out"}, 2, "unknown block codec"},
        {{"pack", "--format=tar", "in", "out"}, 2, "unknown format"},
        {{"pack", "--block-size=0", "in", "out"}, 2, "bad block size"},
        {{"pack", m_Dir + "/missing", m_Dir + "/x.orvexhub"}, 1, "is not a folder"},
        {{"pack", m_Dir + "/in", m_Dir + "/no/such/dir/x.orvexhub"}, 1, "cannot write"},
        {{"list", m_Dir + "/in/level0"}, 1, "is not an archive"},
    };
    for (const auto& c : cases)
    {
        std::string out;
        EXPECT_EQ(Run(c.args, out), c.status) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
} // namespace
