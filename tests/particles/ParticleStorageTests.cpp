// Particle rows: appends at multiples of four, the gap closing, swap
// removal, optional rows and the particle limit.
#include <gtest/gtest.h>

#include "engine/particles/ParticleStorage.h"

namespace
{
// Marks every row by its index in the x positions.
void Number(ParticleStorage& s, size_t first, size_t end)
{
    // The mark goes with a row's data when the storage moves the row, so a test can read off x
    // which index it came from.
    for (size_t i = first; i < end; ++i)
        s.Get(kParticlePositionX)[i] = float(i);
}
} // namespace

TEST(ParticleStorage, NewRowsStartAtAMultipleOfFourAndCloseTheGap)
{
    ParticleStorage s;
    s.Resize(5);
    Number(s, 0, 5);
    size_t added = 0;
    // Five rows round up to the next multiple of four, so the new ones take 8 to 10 and leave 5 to
    // 7 as a gap.
    const size_t first = s.BeginAppend(3, 1000, added);
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(added, 3u);
    Number(s, 8, 11);
    // Needs the count from before the append to find the gap: rows 8, 9 and 10 land in 5, 6 and 7.
    s.EndAppend(first, 5, added);
    ASSERT_EQ(s.Count(), 8u);
    const float expected[8] = {0, 1, 2, 3, 4, 8, 9, 10};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(s.Get(kParticlePositionX)[i], expected[i]) << i;
}

TEST(ParticleStorage, AGapWiderThanTheNewRowsTakesThemAll)
{
    // Count 5, one new row at 8: the gap of 3 takes row 8 into row 5.
    ParticleStorage s;
    s.Resize(5);
    Number(s, 0, 5);
    size_t added = 0;
    const size_t first = s.BeginAppend(1, 1000, added);
    Number(s, 8, 9);
    s.EndAppend(first, 5, added);
    ASSERT_EQ(s.Count(), 6u);
    EXPECT_EQ(s.Get(kParticlePositionX)[5], 8.0f);
}

TEST(ParticleStorage, KillMovesTheLastRowIn)
{
    ParticleStorage s;
    s.Resize(3);
    Number(s, 0, 3);
    // Row 2 fills the hole and row 1 stays put, so removal does not keep the order of the rows.
    s.Kill(0);
    ASSERT_EQ(s.Count(), 2u);
    EXPECT_EQ(s.Get(kParticlePositionX)[0], 2.0f);
    EXPECT_EQ(s.Get(kParticlePositionX)[1], 1.0f);
}

TEST(ParticleStorage, EnablingThreeDSizeCopiesTheXSizes)
{
    ParticleStorage s;
    s.Resize(2);
    s.Get(kParticleSizeX)[0] = 1.5f;
    s.Get(kParticleSizeX)[1] = 3.0f;
    s.Enable(kParticleGroupSize3D);
    EXPECT_EQ(s.Get(kParticleSizeY)[0], 1.5f);
    EXPECT_EQ(s.Get(kParticleSizeZ)[1], 3.0f);
    // This group has no existing column to copy from, so rows already present get a fixed y of 1.
    s.Enable(kParticleGroupAxisOfRotation);
    EXPECT_EQ(s.Get(kParticleAxisOfRotationY)[1], 1.0f);
}

TEST(ParticleStorage, AFullSystemAddsNothing)
{
    struct Row
    {
        // Only the room left is granted: a count of 10 with a maximum of 12 grants 2 of the 5
        // requested.
        size_t count, requested, maximum, added;
    } rows[] = {{10, 5, 10, 0}, {10, 5, 12, 2}, {0, 7, 0, 0}, {3, 2, 100, 2}};
    for (const Row& r : rows)
    {
        ParticleStorage s;
        s.Resize(r.count);
        // A start value that no row expects, so a BeginAppend that left it unwritten would show.
        size_t added = 99;
        const size_t first = s.BeginAppend(r.requested, r.maximum, added);
        EXPECT_EQ(added, r.added);
        s.EndAppend(first, r.count, added);
        EXPECT_EQ(s.Count(), r.count + r.added);
    }
}

TEST(ParticleStorage, PaddingCopiesTheLastParticle)
{
    ParticleStorage s;
    s.Resize(5);
    Number(s, 0, 5);
    s.PadToMultipleOf4();
    EXPECT_EQ(s.Rows(), 8u);
    // Rows 5 to 7 are padding and repeat row 4, whose mark is 4.
    EXPECT_EQ(s.Get(kParticlePositionX)[7], 4.0f);
}
