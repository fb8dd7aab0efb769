// Files, streams, paths and the console writer, in a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "ClassLibraryCheck.h"
#include "System/IO/File.h"
#include "System/IO/TextWriter.h"

using namespace System::IO;
using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;

namespace
{
// Gives each test a new folder and deletes it with its contents afterwards, so tests can reuse
// file names without meeting each other's files.
class TempDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `mkdtemp` replaces the X characters in place, so this must be a writable array and is
        // copied to `dir_` only after the call.
        char tmpl[] = "/tmp/zaltro-io-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Builds an absolute path, so it stays valid when a test changes the current folder. The name
    // may itself contain folders, as in "no/such".
    Ref<System::String> P(const char* name) { return S((dir_ + "/" + name).c_str()); }
    std::string dir_;
};
} // namespace

TEST_F(TempDir, SaveSlotFileRules)
{
    // Moving never overwrites; deleting a missing file is fine.
    File::WriteAllText(P("a.sav"), S("first"));
    File::WriteAllText(P("b.sav"), S("second"));
    // The refused move must leave both files alone: b.sav keeps its text, and a.sav is still there
    // for the move to c.sav.
    EXPECT_EQ(RaisedClass([&] { File::Move(P("a.sav"), P("b.sav")); }), "System.IO.IOException");
    EXPECT_EQ(U(File::ReadAllText(P("b.sav"))), "second");
    File::Move(P("a.sav"), P("c.sav"));
    EXPECT_FALSE(File::Exists(P("a.sav")));
    EXPECT_EQ(U(File::ReadAllText(P("c.sav"))), "first");
    File::Delete(P("c.sav"));
    File::Delete(P("c.sav"));
    EXPECT_FALSE(File::Exists(P("c.sav")));

    struct Case
    {
        const char* what;
        // The call is stored rather than made here, so that `RaisedClass` can run it in the loop
        // and report the exception's class.
        std::function<void()> f;
        const char* raised;
    };
    const Case cases[] = {
        {"move missing", [&] { File::Move(P("none"), P("x")); }, "System.IO.FileNotFoundException"},
        {"open missing", [&] { File::OpenRead(P("none")); }, "System.IO.FileNotFoundException"},
        {"open in missing folder", [&] { File::OpenRead(P("no/such")); }, "System.IO.DirectoryNotFoundException"},
        {"delete in missing folder", [&] { File::Delete(P("no/such")); }, "System.IO.DirectoryNotFoundException"},
        {"create new over existing", [&] { File::Open(P("b.sav"), FileMode::CreateNew); }, "System.IO.IOException"},
        {"null path", [&] { File::OpenRead(nullptr); }, "System.ArgumentNullException"},
        {"empty path", [&] { File::OpenRead(S("")); }, "System.ArgumentException"},
        {"open a folder", [&] { File::OpenRead(S(dir_.c_str())); }, "System.UnauthorizedAccessException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass(c.f), c.raised) << c.what;

    // Last-write time follows the file; a missing file gives the year 1601.
    System::DateTime before = System::DateTime::get_Now().AddSeconds(-5);
    EXPECT_GE(File::GetLastWriteTime(P("b.sav")), before);
    // Converted to UTC first, because the start of 1601 reads as 1600 in time zones west of it.
    EXPECT_EQ(File::GetLastWriteTime(P("none")).ToUniversalTime().get_Year(), 1601);

    // A move into another folder, and one by a name without a folder (the
    // current one), both put on the disk: the bytes arrive, the old names go.
    std::filesystem::create_directory(dir_ + "/sub");
    File::Move(P("b.sav"), P("sub/b.sav"));
    EXPECT_FALSE(File::Exists(P("b.sav")));
    EXPECT_EQ(U(File::ReadAllText(P("sub/b.sav"))), "second");
    const std::filesystem::path was = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back straight after the move
    // and before the next check.
    std::filesystem::current_path(dir_ + "/sub");
    File::Move(S("b.sav"), S("e.sav"));
    std::filesystem::current_path(was);
    EXPECT_EQ(U(File::ReadAllText(P("sub/e.sav"))), "second");
}

TEST_F(TempDir, StreamsReadWriteSeek)
{
    auto fs = File::Create(P("data.bin"));
    auto bytes = Bytes::New(5);
    for (int i = 0; i < 5; ++i)
        bytes->Data()[i] = static_cast<uint8_t>(i + 1);
    // Starts at index 1 of 1 2 3 4 5, so the file holds 2 3 4 5 and the byte at position 1 is 3.
    fs->Write(bytes, 1, 4);
    EXPECT_EQ(fs->get_Length(), 4);
    fs->set_Position(1);
    EXPECT_EQ(fs->ReadByte(), 3);
    // Offset 3 plus count 3 runs past the 5-byte array.
    EXPECT_EQ(RaisedClass([&] { fs->Write(bytes, 3, 3); }), "System.ArgumentException");
    fs->Close();
    EXPECT_EQ(RaisedClass([&] { fs->ReadByte(); }), "System.ObjectDisposedException");
    auto ro = File::OpenRead(P("data.bin"));
    EXPECT_EQ(RaisedClass([&] { ro->Write(bytes, 0, 1); }), "System.NotSupportedException");
    ro->Close();

    auto ms = zaltro::New<MemoryStream>();
    ms->Write(bytes, 0, 5);
    // Two before the end of 5 bytes is position 3. The read asks for 4 bytes and gets the
    // remaining 4 and 5; the next read returns 0 for the end of the stream.
    ms->Seek(-2, SeekOrigin::End);
    auto back = Bytes::New(4);
    EXPECT_EQ(ms->Read(back, 0, 4), 2);
    EXPECT_EQ(back->Data()[1], 5);
    EXPECT_EQ(ms->Read(back, 0, 4), 0);
    ms->set_Position(8); // writing past the end fills the gap with zeroes
    ms->WriteByte(9);
    EXPECT_EQ(ms->ToArray()->get_Length(), 9);
    EXPECT_EQ(ms->ToArray()->Data()[6], 0);
    // The position is 9 after the write at 8, so going back 10 would land before the start.
    EXPECT_EQ(RaisedClass([&] { ms->Seek(-10, SeekOrigin::Current); }), "System.IO.IOException");
    // A stream built on a given array can't grow, and 3 bytes don't fit in 2.
    auto fixed = zaltro::New<MemoryStream>(Bytes::New(2));
    EXPECT_EQ(RaisedClass([&] { fixed->Write(bytes, 0, 3); }), "System.NotSupportedException");
}

TEST_F(TempDir, PathsFoldersAndConsole)
{
    // An absolute second part replaces the first, an empty part adds nothing, and an existing
    // trailing slash isn't doubled.
    const char* combos[][3] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/abs", "/abs"}, {"", "b", "b"}, {"a", "", "a"}};
    for (auto& c : combos)
        EXPECT_EQ(U(Path::Combine(S(c[0]), S(c[1]))), c[2]);
    EXPECT_EQ(U(Path::GetFileName(S("/x/y.sav"))), "y.sav");
    EXPECT_EQ(U(Path::GetDirectoryName(S("/x/y.sav"))), "/x");
    // The dot belongs to the folder x.d, so the file y has no extension.
    EXPECT_EQ(U(Path::GetExtension(S("/x.d/y"))), "");
    // Paths are judged after ".." is resolved against the root: "sub/../save1.dat" stays inside,
    // while "a/../../b" ends at /root/b. The root itself counts as inside. "/root/dirx" merely
    // shares leading text with "/root/dir", so a plain prefix comparison would wrongly accept it.
    const std::pair<const char*, bool> contained[] = {
        {"save1.dat", true},    {"sub/../save1.dat", true}, {"../escape", false},
        {"/etc/passwd", false}, {"a/../../b", false},       {"./", true},
        {"/root/dirx", false},
    };
    for (auto [p, ok] : contained)
        EXPECT_EQ(Path::IsUnder(S(p), S("/root/dir")), ok) << p;

    Ref<System::String> deep = P("one/two/three");
    Directory::CreateDirectory(deep);
    // The repeated call must succeed quietly, as the folder already exists; a plain file of that
    // name is an error, as checked below.
    Directory::CreateDirectory(deep);
    EXPECT_TRUE(Directory::Exists(deep));
    EXPECT_FALSE(File::Exists(deep));
    File::WriteAllText(P("plain"), S("x"));
    EXPECT_EQ(RaisedClass([&] { Directory::CreateDirectory(P("plain")); }), "System.IO.IOException");

    Ref<TextWriter> previous = System::Console::get_Out();
    auto writer = zaltro::New<StringWriter>();
    System::Console::SetOut(writer);
    System::Console::WriteLine(S("line"));
    System::Console::Write(S("tail"));
    // The console writer is shared by the whole process, so the old one is restored before the
    // captured text is checked.
    System::Console::SetOut(previous);
    EXPECT_EQ(U(writer->ToString()), "line\ntail");
    EXPECT_EQ(RaisedClass([] { System::Console::SetOut(nullptr); }), "System.ArgumentNullException");
}
