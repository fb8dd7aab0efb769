// A clip's value corrections on their three levels: the floats alone, one
// transform, every value; additive inputs lose the clip's reference (its
// start here), loop blend adds the start-to-stop difference by the clip
// position, and what the clip does not animate is left alone or differs by
// nothing from its rest value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/animation/avatar/ClipValueCorrections.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/controller/ValueArrayRecords.h"

namespace
{
class HeapAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* p) override { std::free(p); }
};

// Two positions and two floats. The clip animates position 0 (delta curves
// 0-2: start (1, 2, 3), stop (3, 6, 9)) and float 0 (curve 3: start 4, stop
// 8), with no reference pose: the reference is the start. The values: both
// positions (10, 10, 10) and (5, 5, 5), floats 20 and 7; the rest values
// (5, 5, 5) for position 1 and 7 for float 1.
struct Fixture
{
    ValueConstant entries[4] = {{1, 6, 0}, {2, 6, 1}, {3, 1, 0}, {4, 1, 1}};
    ValueDelta deltas[4] = {{1, 3}, {2, 6}, {3, 9}, {4, 8}};
    const int16_t positions[2] = {0, -1}, quaternions[1] = {-1}, eulers[1] = {-1}, orders[1] = {0}, scales[1] = {-1},
                  floats[2] = {3, -1}, ints[1] = {-1};
    ValueArrayConstant layout;
    ClipMuscleConstant muscle;
    HeapAllocator allocator;
    ValueArray* values;
    ValueArray* rest;
    ValueArrayMask* mask;
    ClipValueSlots slots{positions, quaternions, eulers, orders, scales, floats, ints, nullptr, 0, 0};
    Fixture()
    {
        layout.m_ValueArray.count = 4;
        layout.m_ValueArray.data.Set(entries);
        muscle.m_ValueArrayDelta.count = 4;
        muscle.m_ValueArrayDelta.data.Set(deltas);
        values = CreateValueArray(layout, allocator);
        rest = CreateValueArray(layout, allocator);
        mask = CreateValueArrayMask(layout, allocator);
        values->m_PositionValues[0] = float3{10, 10, 10, 0};
        values->m_PositionValues[1] = float3{5, 5, 5, 0};
        values->m_FloatValues[0] = 20;
        values->m_FloatValues[1] = 7;
        rest->m_PositionValues[1] = float3{5, 5, 5, 0};
        rest->m_FloatValues[1] = 7;
        for (BlobArray<bool>* kind : {&mask->m_PositionValues, &mask->m_FloatValues})
            for (bool& f : *kind)
                f = true;
    }
    ~Fixture()
    {
        DestroyValueArray(values, allocator);
        DestroyValueArray(rest, allocator);
        DestroyValueArrayMask(mask, allocator);
    }
    void Expect(float p0x, float p0y, float p0z, float p1, float f0, float f1, const std::string& what) const
    {
        EXPECT_FLOAT_EQ(values->m_PositionValues[0].x, p0x) << what;
        EXPECT_FLOAT_EQ(values->m_PositionValues[0].y, p0y) << what;
        EXPECT_FLOAT_EQ(values->m_PositionValues[0].z, p0z) << what;
        EXPECT_FLOAT_EQ(values->m_PositionValues[1].x, p1) << what;
        EXPECT_FLOAT_EQ(values->m_FloatValues[0], f0) << what;
        EXPECT_FLOAT_EQ(values->m_FloatValues[1], f1) << what;
    }
};
} // namespace

TEST(ClipValueCorrections, TheFloatLevelCorrectsTheFloatsAlone)
{
    {
        Fixture f;
        CorrectClipFloatValues(f.muscle, f.layout, f.slots, *f.values, *f.mask, false, false, 0.25f, f.rest);
        f.Expect(10, 10, 10, 5, 20, 7, "neither flag");
    }
    {
        // 20 - 4; float 1 less its rest value 7.
        Fixture f;
        CorrectClipFloatValues(f.muscle, f.layout, f.slots, *f.values, *f.mask, true, false, 0.25f, f.rest);
        f.Expect(10, 10, 10, 5, 16, 0, "additive");
    }
    {
        // 20 + 0.25 (4 - 8).
        Fixture f;
        CorrectClipFloatValues(f.muscle, f.layout, f.slots, *f.values, *f.mask, false, true, 0.25f, f.rest);
        f.Expect(10, 10, 10, 5, 19, 7, "loop blend");
    }
}

TEST(ClipValueCorrections, TheTransformLevelCorrectsOneTransformAlone)
{
    {
        Fixture f;
        CorrectClipTransformValues(0, -1, -1, f.muscle, f.slots, *f.values, *f.mask, 0.25f, false, false);
        f.Expect(10, 10, 10, 5, 20, 7, "neither flag");
    }
    {
        // (10, 10, 10) - (1, 2, 3); position 1 and the floats untouched.
        Fixture f;
        CorrectClipTransformValues(0, -1, -1, f.muscle, f.slots, *f.values, *f.mask, 0.25f, true, false);
        f.Expect(9, 8, 7, 5, 20, 7, "additive");
    }
    {
        // (10, 10, 10) + 0.25 ((1, 2, 3) - (3, 6, 9)).
        Fixture f;
        CorrectClipTransformValues(0, -1, -1, f.muscle, f.slots, *f.values, *f.mask, 0.25f, false, true);
        f.Expect(9.5f, 9, 8.5f, 5, 20, 7, "loop blend");
    }
}

TEST(ClipValueCorrections, TheWholeLevelCorrectsEveryValue)
{
    MotionRecord motion;
    {
        Fixture f;
        CorrectClipValues(f.muscle, f.layout, f.slots, nullptr, nullptr, 0, motion, *f.values, *f.mask, true, false,
                          false, 0.25f, f.rest);
        f.Expect(10, 10, 10, 5, 20, 7, "neither flag, no motion bone");
    }
    {
        // Position 1 and float 1 less their rest values.
        Fixture f;
        CorrectClipValues(f.muscle, f.layout, f.slots, nullptr, nullptr, 0, motion, *f.values, *f.mask, false, true,
                          false, 0.25f, f.rest);
        f.Expect(9, 8, 7, 0, 16, 0, "additive");
    }
    {
        Fixture f;
        CorrectClipValues(f.muscle, f.layout, f.slots, nullptr, nullptr, 0, motion, *f.values, *f.mask, false, false,
                          true, 0.25f, f.rest);
        f.Expect(9.5f, 9, 8.5f, 5, 19, 7, "loop blend");
    }
}
