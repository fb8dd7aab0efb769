/*
 * Checks how property names turn into integer ids and back. Ordinary names take the next value of
 * a counter, while built-in names get an id made of a table tag in the top two bits and an index
 * into that table below. The registry and its tables are shared by the whole process, so ids are
 * compared relative to each other and the names used must not be registered elsewhere in between.
 * Two ordinary names are requested before the registry starts and must have been resolved by the
 * time the tests run. One test frees the built-in tables and has to rebuild them for the others.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/hash/Crc32.h"

namespace
{
// Registered before start-up (static initialisation): resolved in order when
// the registry starts.
FastPropertyName s_DeferredA("_DeferredNameA");
// Must stay directly after the first deferred name: objects in one file are initialised in order
// of definition, and the test expects consecutive ids.
FastPropertyName s_DeferredB("_DeferredNameB");
FastPropertyName s_DeferredBuiltin("white");

TEST(FastPropertyName, DeferredNamesResolveAtStartupAfterTheEmptyName)
{
    // Without a started registry the deferred ids below would mean nothing, so the test stops
    // here.
    ASSERT_TRUE(AreFastPropertyNamesInitialized());
    // The empty name holds id 0, which is why ordinary names start at 1.
    EXPECT_EQ(FastPropertyName("").index, 0);
    // Deferred names take counter values in request order; "white" is builtin
    // and takes none.
    EXPECT_GE(s_DeferredA.index, 1);
    EXPECT_EQ(s_DeferredB.index, s_DeferredA.index + 1);
    EXPECT_EQ(uint32_t(s_DeferredBuiltin.index), 0xC0000000u);
    EXPECT_STREQ(s_DeferredB.GetName(), "_DeferredNameB");
}

TEST(FastPropertyName, BuiltinIdsFromTheFixedTables)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        // The name handed back for the id. It differs from the requested one when that is an alias
        // or an array's base name.
        const char* canonical;
    };
    // The top bits choose the table: 0x40000000 vectors, 0x80000000 matrices, 0xC0000000 textures.
    // The rest is the index, so 0x8000000F is matrix 15.
    const Case cases[] = {
        {"orvex_LightColor0", 0x40000000u, "orvex_LightColor0"},
        {"orvex_LightColor", 0x40000000u, "orvex_LightColor0"}, // array base
        {"glstate_light2_position", 0x40000000u | 10, "orvex_LightPosition2"},
        {"glstate_light3_spotDirection", 0x40000000u | 19, "orvex_SpotDirection3"},
        {"_ShadowOffsets3", 0x40000000u | 50, "_ShadowOffsets3"},
        {"orvex_ShadowSplitSpheres0", 0x40000000u | 55, "orvex_ShadowSplitSpheres0"},
        {"_Time", 0x40000000u | 73, "_Time"},
        {"orvex_CameraWorldClipPlanes5", 0x40000000u | 92, "orvex_CameraWorldClipPlanes5"},
        {"orvex_SpecCube1_ProbePosition", 0x40000000u | 104, "orvex_SpecCube1_ProbePosition"},
        {"orvex_MotionVectorsParams", 0x40000000u | 113, "orvex_MotionVectorsParams"},
        {"glstate_matrix_projection", 0x80000000u, "glstate_matrix_projection"},
        {"orvex_MatrixVP", 0x80000003u, "orvex_MatrixVP"},
        {"orvex_WorldToShadow", 0x80000006u, "orvex_WorldToShadow0"},
        {"_World2Shadow0", 0x80000006u, "orvex_WorldToShadow0"},
        {"orvex_World2Shadow3", 0x80000009u, "orvex_WorldToShadow3"},
        {"_LightMatrix0", 0x8000000Fu, "orvex_WorldToLight"},
        {"orvex_MatrixNonJitteredVP", 0x80000015u, "orvex_MatrixNonJitteredVP"},
        {"white", 0xC0000000u, "white"},
        {"bump", 0xC0000007u, "bump"},
        {"orvex_ProbeVolumeSH", 0xC0000016u, "orvex_ProbeVolumeSH"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name(c.name);
        // Compared as unsigned because matrix and texture ids have the sign bit set and are
        // negative as int32_t.
        EXPECT_EQ(uint32_t(name.index), c.id) << c.name;
        EXPECT_STREQ(name.GetName(), c.canonical) << c.name;
    }
    // Only an array's first index carries its length. Vector 87 starts 6 clip planes, so plane 5
    // is 87 + 5 = 92, and matrix 6 starts 4 shadow matrices, ending at 9.
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(87), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
}

TEST(FastPropertyName, PerDrawAliasesAndUnknownIdsAreNotBuiltin)
{
    // The per-draw table is separate from the id space.
    const FastPropertyName objectToWorld("_Object2World");
    EXPECT_FALSE(IsBuiltinPropertyNameId(objectToWorld.index));
    // The name gets an ordinary counter id, although the per-draw table also knows it.
    EXPECT_GT(objectToWorld.index, 0);
    EXPECT_STREQ(objectToWorld.GetName(), "_Object2World");
    int32_t slot = -1;
    EXPECT_TRUE(FindBuiltinMatrixSlot("_Object2World", &slot));
    EXPECT_EQ(slot, int32_t(kBuiltinObjectToWorld));

    // This text stands for the unset id: it maps to -1 and back instead of being registered as a
    // new name.
    FastPropertyName noninit("<noninit>");
    EXPECT_EQ(noninit.index, -1);
    EXPECT_STREQ(noninit.GetName(), "<noninit>");

    struct Unknown
    {
        uint32_t id;
    };
    // The first three are one past the last entry of their tables (113, 21 and 22). The fourth has
    // no tag and is far above any id the counter has reached.
    for (Unknown u :
         {Unknown{0x40000000u | 114}, Unknown{0x80000000u | 22}, Unknown{0xC0000000u | 23}, Unknown{0x3FFFFFF0u}})
    {
        // The index is set by hand, since no text would produce these ids.
        FastPropertyName name;
        name.index = int32_t(u.id);
        EXPECT_STREQ(name.GetName(), "<noninit>") << std::hex << u.id;
    }
}

TEST(FastPropertyName, OrdinaryNamesAreStableAndNamedBack)
{
    const int32_t first = FastPropertyName("_OrdinaryOne").index;
    const int32_t second = FastPropertyName("_OrdinaryTwo").index;
    EXPECT_EQ(second, first + 1);
    // A repeated request finds the existing entry and does not advance the counter.
    EXPECT_EQ(FastPropertyName("_OrdinaryOne").index, first);
    EXPECT_FALSE(IsBuiltinPropertyNameId(first));
    FastPropertyName back;
    back.index = second;
    EXPECT_STREQ(back.GetName(), "_OrdinaryTwo");
}

TEST(FastPropertyName, HashKeepsTwentyEightBitsAndFindsTheName)
{
    const char* name = "_HashedColor";
    // CRC-32 started from all ones and inverted at the end, then cut to the low 28 bits:
    // 0xCBF43926 becomes 0x0BF43926.
    const uint32_t expected = ~Crc32Update(0xFFFFFFFFu, name, std::strlen(name)) & 0x0FFFFFFFu;
    EXPECT_EQ(ComputePropertyNameHash(name), expected);
    // Standard CRC-32 of "123456789" is 0xCBF43926.
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);

    // Registered first, because a hash can only lead back to a name the registry already holds.
    const FastPropertyName registered(name);
    FastPropertyName found;
    found.InitFromHash(expected);
    EXPECT_EQ(found.index, registered.index);
    // An unknown hash resets the index to -1 and does not leave the earlier match in place.
    found.InitFromHash(ComputePropertyNameHash("_NeverRegisteredAnywhere"));
    EXPECT_EQ(found.index, -1);
}

TEST(FastPropertyName, ConcurrentRegistrationOfOneNameGivesOneId)
{
    // Marks the counter before the race. The fifty names then take before + 1 to before + 50,
    // which leaves before + 51 for the name registered afterwards.
    const int32_t before = FastPropertyName("_RaceBefore").index;
    constexpr int kThreads = 8;
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<int32_t> ids(kThreads, -2);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread counts itself in and spins until all eight have arrived, so that the
                // registrations overlap.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                {
                }
                // All threads register the same names in the same order. Each element is
                // overwritten on every pass and ends with the id of "_Race49".
                for (int i = 0; i < 50; ++i)
                    ids[size_t(t)] = FastPropertyName(("_Race" + std::to_string(i)).c_str()).index;
            });
    // Joining first makes the threads' writes visible to the comparison below.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(ids[size_t(t)], ids[0]);
    // Fifty new names advanced the counter by exactly fifty.
    EXPECT_EQ(FastPropertyName("_RaceAfter").index, before + 51);
}

TEST(FastPropertyName, TheFourBuiltinTablesAnswerWithAnOutIndex)
{
    struct Case
    {
        const char* name;
        int32_t slot, vector, matrix, texture; // -1: not in that table
    };
    // A name may be in several tables under different numbers: the projection matrix is per-draw
    // slot 4 but matrix parameter 0.
    const Case cases[] = {
        {"glstate_matrix_projection", 4, -1, 0, -1},
        {"orvex_MatrixV", 2, -1, 1, -1},
        {"_Object2World", 0, -1, -1, -1},
        {"_World2Object", 1, -1, -1, -1},
        {"orvex_MatrixVP", 5, -1, 3, -1},
        {"glstate_light2_position", -1, 10, -1, -1},
        {"orvex_ShadowSplitSpheres", -1, 55, -1, -1},
        {"_LightMatrix0", -1, -1, 15, -1},
        {"grey", -1, -1, -1, 4},
        {"orvex_Nothing", -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The value -7 is neither a valid index nor the usual -1, so a lookup that wrote anything
        // on a miss would show.
        int32_t slot = -7, vector = -7, matrix = -7, texture = -7;
        EXPECT_EQ(FindBuiltinMatrixSlot(c.name, &slot), c.slot >= 0);
        EXPECT_EQ(FindBuiltinVectorParam(c.name, &vector), c.vector >= 0);
        EXPECT_EQ(FindBuiltinMatrixParam(c.name, &matrix), c.matrix >= 0);
        EXPECT_EQ(FindBuiltinTextureParam(c.name, &texture), c.texture >= 0);
        // A miss leaves the out value as it was.
        EXPECT_EQ(slot, c.slot >= 0 ? c.slot : -7);
        EXPECT_EQ(vector, c.vector >= 0 ? c.vector : -7);
        EXPECT_EQ(matrix, c.matrix >= 0 ? c.matrix : -7);
        EXPECT_EQ(texture, c.texture >= 0 ? c.texture : -7);
    }
    EXPECT_EQ(GetBuiltinVectorArraySize(55), 4);
    EXPECT_EQ(GetBuiltinVectorArraySize(56), 1);
}

TEST(FastPropertyName, TheBuiltinTablesAreMadeOnceAndFreedOnTheirOwn)
{
    ASSERT_TRUE(AreFastPropertyNamesInitialized());
    // Made at start-up: a second build changes nothing.
    InitBuiltinShaderParamNames();
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam("orvex_CameraWorldClipPlanes", &index));
    EXPECT_EQ(index, 87);
    EXPECT_EQ(GetBuiltinVectorArraySize(87), 6);

    // From here until the rebuild the process has no built-in tables: lookups miss and array sizes
    // read 0, where matrix 6 had 4.
    CleanupBuiltinShaderParamNames();
    index = -1;
    EXPECT_FALSE(FindBuiltinVectorParam("orvex_CameraWorldClipPlanes", &index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 0);

    // The first call rebuilds the tables and the second must change nothing. Later tests depend on
    // this rebuild.
    InitBuiltinShaderParamNames();
    InitBuiltinShaderParamNames();
    EXPECT_TRUE(FindBuiltinMatrixParam("orvex_WorldToShadow", &index));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);
    // The rebuilt tables give the same numbers, so built-in ids obtained earlier keep their
    // meaning.
    EXPECT_EQ(uint32_t(FastPropertyName("_Time").index), 0x40000000u | 73);
}

TEST(FastPropertyName, BuiltinNamesByIndexAndNoneOutsideTheTables)
{
    struct Case
    {
        const char* (*getter)(int32_t);
        // A plain table index without the tag bits that a full id carries.
        int32_t index;
        const char* name;
    };
    // Each table is probed at its last entry, one past it and below zero: matrices end at 21,
    // vectors at 113 and textures at 22. Outside that the getters return the placeholder text, not
    // null.
    const Case cases[] = {
        {GetBuiltinMatrixParamName, 0, "glstate_matrix_projection"},
        {GetBuiltinMatrixParamName, 15, "orvex_WorldToLight"},
        {GetBuiltinMatrixParamName, 21, "orvex_MatrixNonJitteredVP"},
        {GetBuiltinMatrixParamName, 22, "<noninit>"},
        {GetBuiltinMatrixParamName, -1, "<noninit>"},
        {GetBuiltinVectorParamName, 10, "orvex_LightPosition2"},
        {GetBuiltinVectorParamName, 113, "orvex_MotionVectorsParams"},
        {GetBuiltinVectorParamName, 114, "<noninit>"},
        {GetBuiltinVectorParamName, -1, "<noninit>"},
        {GetBuiltinTextureParamName, 0, "white"},
        {GetBuiltinTextureParamName, 22, "orvex_ProbeVolumeSH"},
        {GetBuiltinTextureParamName, 23, "<noninit>"},
        {GetBuiltinTextureParamName, -5, "<noninit>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.getter(c.index), c.name) << c.index;
}
} // namespace
