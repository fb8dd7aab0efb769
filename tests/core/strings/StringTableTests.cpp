/*
 * Pins the layout of the builtin text block and the behaviour of the two string types tested
 * beside it. The block tests walk a table of offsets and texts, then probe lookups by text, by
 * pointer and by offset. The SharedNameString test builds on them: a builtin text must point into
 * that same block, while other text lives in a reference-counted copy whose count is followed
 * through assignment, copying, resetting and scope exit. The builder test appends pieces of chosen
 * sizes and compares both the joined text and the number of chunks used.
 */
#include "engine/core/strings/BuiltinStringTable.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/strings/ChunkedTextBuilder.h"
#include "engine/core/strings/SharedNameString.h"

TEST(BuiltinStringTable, BlockContentIsFixed)
{
    struct Entry
    {
        uint32_t offset;
        const char* text;
    };
    // Offsets are byte positions in one run of NUL-terminated texts, so each is the previous
    // offset plus text length plus one: "AABB" at 0 takes 5 bytes and puts "AnimationClip" at 5,
    // whose 13 characters and terminator lead to 19. Lengthening or inserting an entry shifts the
    // offsets after it. The order is not alphabetical throughout ("Gradient" comes after
    // "Vector4f"), so new code must not assume a sorted block.
    const Entry entries[] = {{0, "AABB"},
                             {5, "AnimationClip"},
                             {19, "AnimationCurve"},
                             {34, "AnimationState"},
                             {49, "Array"},
                             {55, "Base"},
                             {60, "BitField"},
                             {69, "bitset"},
                             {76, "bool"},
                             {81, "char"},
                             {86, "ColorRGBA"},
                             {96, "Component"},
                             {106, "data"},
                             {111, "deque"},
                             {117, "double"},
                             {124, "dynamic_array"},
                             {138, "FastPropertyName"},
                             {155, "first"},
                             {161, "float"},
                             {167, "Font"},
                             {172, "GameObject"},
                             {183, "Generic Nova"},
                             {196, "GradientNEW"},
                             {208, "GUID"},
                             {213, "GUIStyle"},
                             {222, "int"},
                             {226, "list"},
                             {231, "long long"},
                             {241, "map"},
                             {245, "Matrix4x4f"},
                             {256, "MdFour"},
                             {263, "NovaBehaviour"},
                             {277, "NovaScript"},
                             {288, "m_ByteSize"},
                             {299, "m_Curve"},
                             {307, "m_EditorClassIdentifier"},
                             {331, "m_EditorHideFlags"},
                             {349, "m_Enabled"},
                             {359, "m_ExtensionPtr"},
                             {374, "m_GameObject"},
                             {387, "m_Index"},
                             {395, "m_IsArray"},
                             {405, "m_IsStatic"},
                             {416, "m_MetaFlag"},
                             {427, "m_Name"},
                             {434, "m_ObjectHideFlags"},
                             {452, "m_PrefabInternal"},
                             {469, "m_PrefabParentObject"},
                             {490, "m_Script"},
                             {499, "m_StaticEditorFlags"},
                             {519, "m_Type"},
                             {526, "m_Version"},
                             {536, "Object"},
                             {543, "pair"},
                             {548, "PPtr<Component>"},
                             {564, "PPtr<GameObject>"},
                             {581, "PPtr<Material>"},
                             {596, "PPtr<NovaBehaviour>"},
                             {616, "PPtr<NovaScript>"},
                             {633, "PPtr<Object>"},
                             {646, "PPtr<Prefab>"},
                             {659, "PPtr<Sprite>"},
                             {672, "PPtr<TextAsset>"},
                             {688, "PPtr<Texture>"},
                             {702, "PPtr<Texture2D>"},
                             {718, "PPtr<Transform>"},
                             {734, "Prefab"},
                             {741, "Quaternionf"},
                             {753, "Rectf"},
                             {759, "RectInt"},
                             {767, "RectOffset"},
                             {778, "second"},
                             {785, "set"},
                             {789, "short"},
                             {795, "size"},
                             {800, "SInt16"},
                             {807, "SInt32"},
                             {814, "SInt64"},
                             {821, "SInt8"},
                             {827, "staticvector"},
                             {840, "string"},
                             {847, "TextAsset"},
                             {857, "TextMesh"},
                             {866, "Texture"},
                             {874, "Texture2D"},
                             {884, "Transform"},
                             {894, "TypelessData"},
                             {907, "UInt16"},
                             {914, "UInt32"},
                             {921, "UInt64"},
                             {928, "UInt8"},
                             {934, "unsigned int"},
                             {947, "unsigned long long"},
                             {966, "unsigned short"},
                             {981, "vector"},
                             {988, "Vector2f"},
                             {997, "Vector3f"},
                             {1006, "Vector4f"},
                             {1015, "m_ScriptingClassIdentifier"},
                             {1042, "Gradient"},
                             {1051, "Type*"},
                             {1057, "int2_storage"},
                             {1070, "int3_storage"},
                             {1083, "BoundsInt"}};
    const char* block = BuiltinStringTable::GetBlock();
    // Running end of the entries checked so far. Comparing it with each offset proves that the
    // table has no gap or overlap, which checking each text at its offset alone would not show.
    uint32_t next = 0;
    for (const Entry& e : entries)
    {
        EXPECT_EQ(e.offset, next) << e.text;
        EXPECT_STREQ(block + e.offset, e.text);
        // The table's literal is a separate pointer from the block, so this exercises the search
        // by content and expects the offset back.
        EXPECT_EQ(BuiltinStringTable::FindOffset(e.text), static_cast<int32_t>(e.offset)) << e.text;
        next = e.offset + static_cast<uint32_t>(std::strlen(e.text)) + 1;
    }
    // "BoundsInt" starts at 1083 and takes 9 characters plus a terminator, which ends the entries
    // at 1093. One more zero byte follows as the empty string, hence a size of 1094.
    EXPECT_EQ(next, 1093u);
    EXPECT_EQ(BuiltinStringTable::kSize, 1094u);
    // Byte 1092 is the terminator of "BoundsInt" and byte 1093 is the empty string itself. They
    // are separate bytes, and the empty string's address is compared below, so neither can be
    // dropped.
    EXPECT_EQ(block[1092], 0);
    EXPECT_EQ(block[1093], 0);
    EXPECT_EQ(BuiltinStringTable::GetEmptyString(), block + 1093);
}

TEST(BuiltinStringTable, FindAnswersTheBlockCopyOrNull)
{
    const char* block = BuiltinStringTable::GetBlock();
    // A writable array on the stack, so the pointer differs from the block's and the lookup has to
    // compare characters.
    char heapCopy[] = "m_GameObject";
    EXPECT_EQ(BuiltinStringTable::Find(heapCopy), block + 374);
    EXPECT_EQ(BuiltinStringTable::Find(block + 374), block + 374);
    // Offset 376 skips the "m_" of "m_GameObject" and reads as "GameObject", which has its own
    // entry at 172. The expected answer is still 376, so the check for a pointer inside the block
    // has to come before the search by text.
    EXPECT_EQ(BuiltinStringTable::Find(block + 376), block + 376); // inside the block: itself
    EXPECT_EQ(BuiltinStringTable::Find(""), block + 1093);
    // Matching is case-sensitive and covers the whole text: the next lookup lacks just the closing
    // bracket of "PPtr<Object>" and must find nothing.
    EXPECT_EQ(BuiltinStringTable::Find("m_gameobject"), nullptr);
    EXPECT_EQ(BuiltinStringTable::Find("PPtr<Object"), nullptr);
    EXPECT_EQ(BuiltinStringTable::Find(nullptr), nullptr);
    // Offset 1093 is the last valid one and yields the empty string. 1094 equals the block size,
    // so the bound is exclusive, and a huge offset gives null as well rather than a pointer
    // outside the block.
    EXPECT_EQ(BuiltinStringTable::GetString(1093), block + 1093);
    EXPECT_EQ(BuiltinStringTable::GetString(1094), nullptr);
    EXPECT_EQ(BuiltinStringTable::GetString(0x7FFFFFFF), nullptr);
}

TEST(SharedNameString, BuiltinTextsShareTheBlockOthersACountedCopy)
{
    SharedNameString builtin;
    builtin.SetFromCString("m_Name", kMemMesh);
    EXPECT_TRUE(builtin.IsBuiltin());
    // Compares addresses, not characters: a builtin text is referenced at its offset in the block,
    // with no copy made.
    EXPECT_EQ(builtin.c_str(), BuiltinStringTable::GetBlock() + 427);

    SharedNameString a;
    a.SetFromCString("blendShape.smile", kMemMesh);
    EXPECT_FALSE(a.IsBuiltin());
    // This text is not in the block, so it gets its own counted storage with a as the single
    // holder.
    EXPECT_EQ(a.GetRefCount(), 1);
    {
        SharedNameString b;
        b.Assign(a);
        SharedNameString c(b);
        EXPECT_EQ(b.c_str(), a.c_str());
        // Assign and the copy constructor both share the block instead of duplicating the text, so
        // a, b and c make three holders.
        EXPECT_EQ(a.GetRefCount(), 3);
        // The argument points into the block c is about to give up. The text must be copied before
        // c's hold is released, or a sole owner would read freed memory.
        c.SetFromCString(c.c_str()); // from its own text: a fresh block, the old one released
        EXPECT_NE(c.c_str(), a.c_str());
        // The addresses now differ, so this equality has to come from comparing the texts.
        EXPECT_TRUE(c == a);
        EXPECT_EQ(a.GetRefCount(), 2);
    }
    // Leaving the scope destroys b, which returns its hold, and c, which by then owns a different
    // block and does not affect this count.
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_STREQ(a.c_str(), "blendShape.smile");
    EXPECT_EQ(a.length(), 16u);
    // Assignment replaces the counted text with a reference into the builtin block, so the same
    // object can change from one kind of storage to the other.
    a = builtin;
    EXPECT_TRUE(a.IsBuiltin());
    EXPECT_TRUE(SharedNameString().empty());
}

TEST(ChunkedTextBuilder, JoinsChunksAcrossBoundaries)
{
    struct Case
    {
        size_t pieces;
        size_t pieceLength;
        size_t chunks;
    };
    // The expected chunk count is the total length divided by 512, rounded up: 512 fits in one
    // chunk, 513 needs a second, 7 x 100 = 700 needs two, and 40 x 77 = 3080 needs seven, since
    // six hold 3072. No input means no chunk.
    const Case cases[] = {{0, 0, 0}, {1, 512, 1}, {1, 513, 2}, {7, 100, 2}, {40, 77, 7}};
    for (const Case& c : cases)
    {
        ChunkedTextBuilder builder;
        CoreString expected;
        for (size_t i = 0; i < c.pieces; ++i)
        {
            // Neighbouring pieces use different letters, so a piece that is lost, repeated or out
            // of order at a chunk boundary changes the joined text.
            CoreString piece(c.pieceLength, static_cast<char>('a' + i % 26));
            builder.Append(piece.data(), piece.size());
            expected.append(piece);
        }
        // Appending empty text must not open a chunk. The case without pieces depends on this, as
        // it still expects a count of 0 here.
        builder.AppendCString("");
        EXPECT_EQ(builder.chunk_count(), c.chunks);
        EXPECT_TRUE(builder.ToString() == expected) << c.pieces << "x" << c.pieceLength;
    }
    ChunkedTextBuilder text;
    text.AppendCString("key=");
    text.AppendCString("value");
    // The explicit length wins over the terminator: one character is taken, so the newline is
    // appended and the exclamation mark is left out.
    text.Append("\n!", 1);
    EXPECT_STREQ(text.ToString().c_str(), "key=value\n");
}
