#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/StoredLayoutProgram.h"

namespace
{
// Layouts are described by the calls a routine makes; the bytes each case
// feeds in and expects out are written by hand from the binary layout (little
// endian; strings and arrays are a 4-byte count, the elements, then padding
// to a multiple of 4).
using Routine = std::function<void(TypeTreeBuildTransfer&)>;

TypeTree Tree(const Routine& routine)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0);
    build.BeginTransfer("Base", "ProgramHolder", nullptr, 0);
    routine(build);
    build.EndTransfer();
    return tree;
}

// A structure as stored (with a note and a z it no longer has) and as read now.
struct InnerStored
{
    int32_t x = 0;
    CoreString note;
    int32_t y = 0;
    int32_t z = 0;
    static const char* GetTypeString() { return "ProgramInner"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(x, "x");
        t.Transfer(note, "note");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
    }
};
struct InnerCurrent
{
    int32_t x = 0;
    int32_t y = 0;
    static const char* GetTypeString() { return "ProgramInner"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

// The current layout of most cases: int a; string s; int b.
void Current(TypeTreeBuildTransfer& t)
{
    int32_t a = 0, b = 0;
    CoreString s;
    t.Transfer(a, "a");
    t.Transfer(s, "s");
    t.Transfer(b, "b");
}
// a = 1, s = "hi", b = 2 in the current layout.
const std::vector<uint8_t> kCurrentBytes = {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 2, 0, 0, 0};

struct RunCase
{
    const char* what;
    Routine stored;
    Routine current;
    std::vector<uint8_t> in;
    uint64_t filePosition;
    std::vector<uint8_t> out;
};

TEST(StoredLayoutProgramTest, StoredBytesAreRewrittenIntoTheCurrentLayout)
{
    static bool renamed = false;
    if (!renamed)
        RegisterFieldRename("ProgramHolder", "title", "s");
    renamed = true;
    const RunCase cases[] = {
        {"a field no longer read, between two that are, is passed over",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0, b = 0;
             CoreString s;
             dynamic_array<int16_t> gone(kMemTempAlloc);
             t.Transfer(a, "a");
             t.Transfer(s, "s");
             t.Transfer(gone, "gone");
             t.Transfer(b, "b");
         },
         Current,
         {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 3, 0, 0, 0, 10, 0, 11, 0, 12, 0, 0, 0, 2, 0, 0, 0},
         0,
         kCurrentBytes},
        {"a renamed field is found under its old name",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0, b = 0;
             CoreString s;
             t.Transfer(a, "a");
             t.Transfer(s, "title");
             t.Transfer(b, "b");
         },
         Current, kCurrentBytes, 0, kCurrentBytes},
        {"trailing fields of the object are left unread",
         [](TypeTreeBuildTransfer& t)
         {
             Current(t);
             CoreString extra;
             t.Transfer(extra, "extra");
         },
         Current,
         {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f},
         0,
         kCurrentBytes},
        {"alignment follows each layout: stored packed, current padded",
         [](TypeTreeBuildTransfer& t)
         {
             uint8_t c = 0;
             int32_t a = 0;
             t.Transfer(c, "c");
             t.Transfer(a, "a");
         },
         [](TypeTreeBuildTransfer& t)
         {
             uint8_t c = 0;
             int32_t a = 0;
             t.Transfer(c, "c");
             t.Align();
             t.Transfer(a, "a");
         },
         {7, 1, 2, 3, 4},
         0,
         {7, 0, 0, 0, 1, 2, 3, 4}},
        {"stored padding counts from the file's start",
         [](TypeTreeBuildTransfer& t)
         {
             uint8_t c = 0;
             int32_t a = 0;
             t.Transfer(c, "c");
             t.Align();
             t.Transfer(a, "a");
         },
         [](TypeTreeBuildTransfer& t)
         {
             uint8_t c = 0;
             int32_t a = 0;
             t.Transfer(c, "c");
             t.Transfer(a, "a");
         },
         // At file position 2 the byte ends at 3: one byte of padding.
         {7, 0, 1, 2, 3, 4},
         2,
         {7, 1, 2, 3, 4}},
        {"a nested structure drops its stored extras, inside arrays too",
         [](TypeTreeBuildTransfer& t)
         {
             dynamic_array<InnerStored> list(kMemTempAlloc);
             t.Transfer(list, "list");
         },
         [](TypeTreeBuildTransfer& t)
         {
             dynamic_array<InnerCurrent> list(kMemTempAlloc);
             t.Transfer(list, "list");
         },
         {2, 0, 0, 0,                                                   // two elements
          5, 0, 0, 0, 1, 0, 0, 0, 'n', 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0, // x, note "n", y, z
          7, 0, 0, 0, 0, 0, 0, 0, 8,   0, 0, 0, 9, 0, 0, 0},            // x, note "", y, z
         0,
         {2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredLayoutProgram program;
        ASSERT_TRUE(program.Compile(Tree(c.stored), Tree(c.current)));
        dynamic_array<uint8_t> out(kMemTempAlloc);
        ASSERT_TRUE(program.Run(c.in.data(), c.in.size(), c.filePosition, out));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.out);
    }
}

// Layouts that differ in more than placement keep the converting read.
TEST(StoredLayoutProgramTest, LayoutsThatNeedMoreThanPlacementAreRefused)
{
    struct Case
    {
        const char* what;
        Routine stored;
    } cases[] = {
        {"a field stored with another type",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0;
             CoreString s;
             float b = 0;
             t.Transfer(a, "a");
             t.Transfer(s, "s");
             t.Transfer(b, "b");
         }},
        {"a field not stored at all",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0;
             CoreString s;
             t.Transfer(a, "a");
             t.Transfer(s, "s");
         }},
        {"fields stored in another order",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0, b = 0;
             CoreString s;
             t.Transfer(a, "a");
             t.Transfer(b, "b");
             t.Transfer(s, "s");
         }},
        {"a field of another version",
         [](TypeTreeBuildTransfer& t)
         {
             int32_t a = 0, b = 0;
             CoreString s;
             t.SetVersion(2);
             t.Transfer(a, "a");
             t.Transfer(s, "s");
             t.Transfer(b, "b");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredLayoutProgram program;
        EXPECT_FALSE(program.Compile(Tree(c.stored), Tree(Current)));
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EXPECT_FALSE(program.Run(kCurrentBytes.data(), kCurrentBytes.size(), 0, out));
    }
}

// Stored bytes that do not hold what their tree says are refused, so the
// caller falls back to the converting read and its report.
TEST(StoredLayoutProgramTest, CountsAndFieldsPastTheEndAreRefused)
{
    StoredLayoutProgram program;
    ASSERT_TRUE(program.Compile(Tree(
                                    [](TypeTreeBuildTransfer& t)
                                    {
                                        Current(t);
                                        int32_t extra = 0;
                                        t.Transfer(extra, "extra");
                                    }),
                                Tree(Current)));
    const std::vector<uint8_t> cases[] = {
        {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x0f, 'h', 'i', 0, 0, 2, 0, 0, 0}, // a string count past the end
        {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 'h', 'i', 0, 0, 2, 0, 0, 0}, // a negative count
        {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 2, 0},                   // the last field cut short
        {1, 0, 0, 0, 2, 0, 0, 0, 'h'},                                    // the string cut short
    };
    for (const std::vector<uint8_t>& bytes : cases)
    {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EXPECT_FALSE(program.Run(bytes.data(), bytes.size(), 0, out)) << bytes.size() << " bytes";
    }
}
} // namespace
