// The value-array library: weight records and value tables made and freed,
// the mask operations, the masked and mapped copies (maps that point past
// either table are skipped), and the five blends in their three scopes,
// each worked by hand in the table rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/animation/controller/ValueArrayBlend.h"

namespace
{
class HeapAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        EXPECT_EQ(live.erase(p), 1u);
        std::free(p);
    }
    std::set<void*> live;
};

// Two positions, one rotation, one scale, two floats, two ints, one bool.
struct Layout
{
    ValueConstant entries[9] = {{10, kValuePosition, 0}, {11, kValuePosition, 1}, {12, kValueQuaternion, 0},
                                {13, kValueScale, 0},    {14, kValueFloat, 0},    {15, kValueFloat, 1},
                                {16, kValueInt, 0},      {17, kValueInt, 1},      {18, kValueBool, 0}};
    ValueArrayConstant constant;
    Layout()
    {
        constant.m_ValueArray.count = 9;
        constant.m_ValueArray.data.Set(entries);
    }
};

// The records of one layout, freed with the fixture.
struct Records
{
    HeapAllocator allocator;
    Layout layout;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    ValueArray* Values()
    {
        arrays.push_back(CreateValueArray(layout.constant, allocator));
        return arrays.back();
    }
    ValueArrayMask* Mask(bool on = false)
    {
        masks.push_back(CreateValueArrayMask(layout.constant, allocator));
        SetValueArrayMask(*masks.back(), on);
        return masks.back();
    }
    ~Records()
    {
        for (ValueArray* v : arrays)
            DestroyValueArray(v, allocator);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, allocator);
        EXPECT_TRUE(allocator.live.empty());
    }
};

constexpr float kH = 0.70710678f; // sin and cos of 45 degrees

void ExpectNear(const float3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

void ExpectNear(const float4& q, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR(q.x, x, 1e-5f) << what;
    EXPECT_NEAR(q.y, y, 1e-5f) << what;
    EXPECT_NEAR(q.z, z, 1e-5f) << what;
    EXPECT_NEAR(q.w, w, 1e-5f) << what;
}
} // namespace

TEST(ValueArrayBlendTest, TablesAndWeightRecordsAreMadeAsLaidOut)
{
    HeapAllocator allocator;
    Layout layout;
    // Four floats of type 1 with ids 0 and indices 0 to 3.
    ValueArrayConstant* made = CreateValueArrayConstant(kValueFloat, 4, allocator);
    ASSERT_EQ(made->m_ValueArray.count, 4u);
    EXPECT_EQ(made->m_ValueArray[3].m_Type, uint32_t(kValueFloat));
    EXPECT_EQ(made->m_ValueArray[3].m_Index, 3u);
    EXPECT_EQ(made->m_ValueArray[3].m_ID, 0u);
    // A clone of more entries than there are takes them all; of 3, three.
    ValueArrayConstant* all = CloneValueArrayConstant(layout.constant, 20, allocator);
    ValueArrayConstant* three = CloneValueArrayConstant(layout.constant, 3, allocator);
    EXPECT_EQ(all->m_ValueArray.count, 9u);
    ASSERT_EQ(three->m_ValueArray.count, 3u);
    EXPECT_EQ(three->m_ValueArray[2].m_ID, 12u);
    EXPECT_EQ(three->m_ValueArray[2].m_Type, uint32_t(kValueQuaternion));
    // Lookups: the first of an id, -1 for none, an empty table or null.
    ValueConstant twice[2] = {{7, 1, 0}, {7, 1, 1}};
    ValueArrayConstant doubled;
    doubled.m_ValueArray.count = 2;
    doubled.m_ValueArray.data.Set(twice);
    ValueArrayConstant empty;
    EXPECT_EQ(FindValueIndex(&layout.constant, 16), 6);
    EXPECT_EQ(FindValueIndex(&doubled, 7), 0);
    EXPECT_EQ(FindValueIndex(&layout.constant, 99), -1);
    EXPECT_EQ(FindValueIndex(&empty, 7), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 7), -1);
    // The float-only array: the two floats at 0, nothing else.
    ValueArray* floats = CreateFloatValueArray(layout.constant, allocator);
    EXPECT_EQ(floats->m_FloatValues.count, 2u);
    EXPECT_EQ(floats->m_FloatValues[1], 0.0f);
    EXPECT_EQ(floats->m_PositionValues.count + floats->m_QuaternionValues.count + floats->m_ScaleValues.count +
                  floats->m_IntValues.count + floats->m_BoolValues.count,
              0u);
    EXPECT_TRUE(floats->m_PositionValues.data.IsNull());
    // The weights: one block in the order positions, rotations, scales,
    // ints, floats (2 + 1 + 1 + 2 + 2 = 8 floats), all 0, then cleared.
    ValueArrayWeight* weights = CreateValueArrayWeight(layout.constant, allocator);
    EXPECT_EQ(allocator.live.size(), 2u + 2u + 2u + 1u + 2u);
    EXPECT_EQ(weights->m_PositionValues.count, 2u);
    EXPECT_EQ(weights->m_IntValues.count, 2u);
    EXPECT_EQ(weights->m_FloatValues.count, 2u);
    EXPECT_EQ(weights->m_IntValues.begin(), weights->m_PositionValues.begin() + 4);
    EXPECT_EQ(weights->m_FloatValues.begin(), weights->m_PositionValues.begin() + 6);
    weights->m_FloatValues[1] = 3;
    weights->m_IntValues[0] = -1;
    ClearValueArrayWeight(*weights);
    EXPECT_EQ(weights->m_FloatValues[1], 0.0f);
    EXPECT_EQ(weights->m_IntValues[0], 0.0f);
    DestroyValueArrayWeight(weights, allocator);
    DestroyValueArrayWeight(nullptr, allocator);
    DestroyValueArray(floats, allocator);
    for (ValueArrayConstant* c : {made, all, three})
        DestroyValueArrayConstant(c, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ValueArrayBlendTest, MaskOperationsAndMaskedCopies)
{
    Records r;
    ValueArrayMask* a = r.Mask();
    ValueArrayMask* b = r.Mask();
    // a: position 0, float 1, int 1; b: position 0 and 1, rotation.
    a->m_PositionValues[0] = a->m_FloatValues[1] = a->m_IntValues[1] = true;
    b->m_PositionValues[0] = b->m_PositionValues[1] = b->m_QuaternionValues[0] = true;
    ValueArrayMask* orred = r.Mask();
    CopyValueArrayMask(*a, *orred);
    OrValueArrayMask(*b, *orred);
    EXPECT_TRUE(orred->m_PositionValues[1] && orred->m_QuaternionValues[0] && orred->m_FloatValues[1]);
    EXPECT_FALSE(orred->m_ScaleValues[0] || orred->m_FloatValues[0] || orred->m_IntValues[0]);
    ValueArrayMask* anded = r.Mask();
    CopyValueArrayMask(*a, *anded);
    AndValueArrayMask(*b, *anded);
    EXPECT_TRUE(anded->m_PositionValues[0]);
    EXPECT_FALSE(anded->m_PositionValues[1] || anded->m_FloatValues[1] || anded->m_IntValues[1]);
    InvertValueArrayMask(*anded);
    EXPECT_FALSE(anded->m_PositionValues[0]);
    EXPECT_TRUE(anded->m_PositionValues[1] && anded->m_ScaleValues[0] && anded->m_IntValues[0]);
    // Float scope: only the float flags move.
    ValueArrayMask* f = r.Mask();
    SetFloatMask(*f, true);
    EXPECT_TRUE(f->m_FloatValues[0] && f->m_FloatValues[1]);
    EXPECT_FALSE(f->m_PositionValues[0] || f->m_IntValues[0]);
    ClearFloatMask(*f);
    OrFloatMask(*a, *f);
    EXPECT_TRUE(f->m_FloatValues[1] && !f->m_FloatValues[0] && !f->m_PositionValues[0]);
    CopyFloatMask(*b, *f);
    EXPECT_FALSE(f->m_FloatValues[1]);
    // Transform scope: position 1, the rotation, no scale.
    const ValueTransformIndices root{1, 0, kNoValueIndex};
    ValueArrayMask* t = r.Mask(true);
    ClearTransformMask(root, *t);
    EXPECT_FALSE(t->m_PositionValues[1] || t->m_QuaternionValues[0]);
    EXPECT_TRUE(t->m_PositionValues[0] && t->m_ScaleValues[0]);
    SetTransformMask(root, *t, true);
    EXPECT_TRUE(t->m_PositionValues[1] && t->m_QuaternionValues[0]);
    CopyTransformMask(root, *a, *t); // a has neither
    EXPECT_FALSE(t->m_PositionValues[1] || t->m_QuaternionValues[0]);
    EXPECT_TRUE(t->m_ScaleValues[0]);
    // Masked copies: flagged values only, bools never.
    ValueArray* from = r.Values();
    ValueArray* to = r.Values();
    from->m_PositionValues[0] = float3{1, 2, 3, 0};
    from->m_PositionValues[1] = float3{4, 5, 6, 0};
    from->m_FloatValues[0] = 7;
    from->m_FloatValues[1] = 8;
    from->m_IntValues[1] = 9;
    from->m_BoolValues[0] = true;
    CopyValueArrayMasked(*from, *to, *a);
    ExpectNear(to->m_PositionValues[0], 1, 2, 3, "masked position");
    ExpectNear(to->m_PositionValues[1], 0, 0, 0, "unmasked position");
    EXPECT_EQ(to->m_FloatValues[0], 0.0f);
    EXPECT_EQ(to->m_FloatValues[1], 8.0f);
    EXPECT_EQ(to->m_IntValues[1], 9);
    EXPECT_FALSE(to->m_BoolValues[0]);
    ValueArray* floatsOnly = r.Values();
    CopyFloatValuesMasked(*from, *floatsOnly, *orred);
    EXPECT_EQ(floatsOnly->m_FloatValues[1], 8.0f);
    ExpectNear(floatsOnly->m_PositionValues[0], 0, 0, 0, "float scope");
    CopyFloatValues(*from, *floatsOnly);
    EXPECT_EQ(floatsOnly->m_FloatValues[0], 7.0f);
    CopyTransformValues(root, *from, *floatsOnly);
    ExpectNear(floatsOnly->m_PositionValues[1], 4, 5, 6, "transform copy");
    ExpectNear(floatsOnly->m_PositionValues[0], 0, 0, 0, "transform copy leaves the rest");
}

// Source: floats 1.5 and 2.5, a position, a bool, a trigger and an int 42.
// Each destination entry names the source entry it takes (or the reverse);
// an entry of another type, a map entry of -1, a map entry past the other
// table and an index past its array are all skipped.
TEST(ValueArrayBlendTest, MapCopiesTakeEntriesOfTheSameTypeAndSkipWhatLiesOutside)
{
    HeapAllocator allocator;
    ValueConstant sourceEntries[6] = {{1, kValueFloat, 0}, {2, kValueFloat, 1},   {3, kValuePosition, 0},
                                      {4, kValueBool, 0},  {5, kValueTrigger, 1}, {6, kValueInt, 0}};
    ValueConstant destinationEntries[5] = {
        {1, kValueFloat, 0}, {2, kValuePosition, 0}, {3, kValueInt, 0}, {4, kValueTrigger, 0}, {5, kValueFloat, 1}};
    ValueConstant past[1] = {{9, kValueFloat, 5}}; // index 5 of a one-float array
    ValueArrayConstant source, destination, pastConstant;
    source.m_ValueArray.count = 6;
    source.m_ValueArray.data.Set(sourceEntries);
    destination.m_ValueArray.count = 5;
    destination.m_ValueArray.data.Set(destinationEntries);
    pastConstant.m_ValueArray.count = 1;
    pastConstant.m_ValueArray.data.Set(past);
    ValueArray* in = CreateValueArray(source, allocator);
    in->m_FloatValues[0] = 1.5f;
    in->m_FloatValues[1] = 2.5f;
    in->m_PositionValues[0] = float3{1, 2, 3, 0};
    in->m_BoolValues[0] = true;
    in->m_BoolValues[1] = true;
    in->m_IntValues[0] = 42;
    {
        ValueArray* out = CreateValueArray(destination, allocator);
        // Destination float 0 <- source float 1; position <- position; int
        // <- int; trigger <- bool (types differ: skipped); float 1 <- none.
        const int32_t map[5] = {1, 2, 5, 3, -1};
        CopyValuesByDestinationMap(source, *in, destination, *out, map);
        EXPECT_EQ(out->m_FloatValues[0], 2.5f);
        ExpectNear(out->m_PositionValues[0], 1, 2, 3, "by destination");
        EXPECT_EQ(out->m_IntValues[0], 42);
        EXPECT_FALSE(out->m_BoolValues[0]);
        EXPECT_EQ(out->m_FloatValues[1], 0.0f);
        // A map entry past the source's six: skipped.
        const int32_t beyond[5] = {6, 60, -1, 4, 0};
        CopyValuesByDestinationMap(source, *in, destination, *out, beyond);
        EXPECT_EQ(out->m_FloatValues[1], 1.5f);
        EXPECT_TRUE(out->m_BoolValues[0]); // trigger <- trigger
        DestroyValueArray(out, allocator);
    }
    {
        ValueArray* out = CreateValueArray(destination, allocator);
        // Source float 0 -> destination float 1; float 1 -> none; position
        // -> position; bool -> trigger (skipped); trigger -> past the
        // destination's five (skipped); int -> int.
        const int32_t map[6] = {4, -1, 1, 3, 99, 2};
        CopyValuesBySourceMap(source, *in, destination, *out, map);
        EXPECT_EQ(out->m_FloatValues[1], 1.5f);
        EXPECT_EQ(out->m_FloatValues[0], 0.0f);
        ExpectNear(out->m_PositionValues[0], 1, 2, 3, "by source");
        EXPECT_FALSE(out->m_BoolValues[0]);
        EXPECT_EQ(out->m_IntValues[0], 42);
        DestroyValueArray(out, allocator);
    }
    {
        // An entry whose index lies past its own array writes nothing.
        ValueArray* out = CreateValueArray(pastConstant, allocator);
        const int32_t map[1] = {0};
        CopyValuesByDestinationMap(source, *in, pastConstant, *out, map);
        CopyValuesBySourceMap(pastConstant, *out, source, *in, map);
        EXPECT_EQ(out->m_FloatValues[0], 0.0f);
        EXPECT_EQ(in->m_FloatValues[0], 1.5f);
        DestroyValueArray(out, allocator);
    }
    DestroyValueArray(in, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

// Inputs summed by weight into an output none of them wrote before, then
// the missing weight up to 1 taken from the defaults (position (10, 10, 10),
// floats 7, rotation identity):
// - 0.3 and 0.3: position (1, 2, 3) and (3, 0, 1) sum to (1.2, 0.6, 1.2)
//   at weight 0.6, and the defaults add 0.4 * 10: (5.2, 4.6, 5.2); float 0
//   0.3 * 0.1 + 0.3 * 0.2 = 0.09 + 0.4 * 7 = 2.89; float 1 neither wrote:
//   unmarked, left as it was; the int is the first input's 5 (the second,
//   as heavy, does not replace it). The rotations, 90 degrees about z and
//   the identity's negative, meet on one hemisphere: 0.3 * (0, 0, 0.7071,
//   0.7071) + 0.3 * (0, 0, 0, 1) = (0, 0, 0.2121, 0.5121), and the default
//   identity adds 0.4 to w: (0, 0, 0.2121, 0.9121) normalised
//   (0, 0, 0.22652, 0.97401).
// - 0.8 and 0.8 of one position p = (1, 2, 3): 1.6 p at weight 1.6, which
//   the defaults leave as it is.
// - no defaults: the sums stand, the rotation is still normalised:
//   (0, 0, 0.2121, 0.5121), 22.5 degrees about z (0, 0, 0.38268, 0.92388).
TEST(ValueArrayBlendTest, WeightedAddThenDefaultsFillTheMissingWeight)
{
    const struct Row
    {
        const char* what;
        float w1, w2;
        bool secondWritesPosition, withDefaults;
        float3 position;
        float float0;
        float positionWeight;
        float4 rotation;
    } rows[] = {
        {"0.3 and 0.3", 0.3f, 0.3f, true, true, {5.2f, 4.6f, 5.2f, 0}, 2.89f, 0.6f, {0, 0, 0.2265219f, 0.9740061f}},
        // 0.8 * (0, 0, 0.7071, 0.7071) + 0.8 * (0, 0, 0, 1): 22.5 degrees.
        {"0.8 and 0.8",
         0.8f,
         0.8f,
         false,
         true,
         {1.6f, 3.2f, 4.8f, 0},
         0.8f * 0.1f + 0.8f * 0.2f,
         1.6f,
         {0, 0, 0.3826834f, 0.9238795f}},
        {"no defaults", 0.3f, 0.3f, true, false, {1.2f, 0.6f, 1.2f, 0}, 0.09f, 0.6f, {0, 0, 0.3826834f, 0.9238795f}},
    };
    for (const Row& row : rows)
    {
        Records r;
        ValueArray* first = r.Values();
        ValueArray* second = r.Values();
        ValueArray* defaults = r.Values();
        ValueArray* out = r.Values();
        ValueArrayMask* firstMask = r.Mask();
        ValueArrayMask* secondMask = r.Mask();
        ValueArrayMask* outMask = r.Mask();
        ValueArrayWeight* weights = CreateValueArrayWeight(r.layout.constant, r.allocator);
        first->m_PositionValues[0] = float3{1, 2, 3, 0};
        first->m_QuaternionValues[0] = float4{0, 0, kH, kH};
        first->m_FloatValues[0] = 0.1f;
        first->m_IntValues[0] = 5;
        firstMask->m_PositionValues[0] = firstMask->m_QuaternionValues[0] = true;
        firstMask->m_FloatValues[0] = firstMask->m_IntValues[0] = true;
        second->m_PositionValues[0] = row.secondWritesPosition ? float3{3, 0, 1, 0} : float3{1, 2, 3, 0};
        second->m_QuaternionValues[0] = float4{0, 0, 0, -1};
        second->m_FloatValues[0] = 0.2f;
        second->m_IntValues[0] = 9;
        SetValueArrayMask(*secondMask, true);
        secondMask->m_FloatValues[1] = false;
        defaults->m_PositionValues[0] = float3{10, 10, 10, 0};
        defaults->m_FloatValues[0] = defaults->m_FloatValues[1] = 7;
        out->m_FloatValues[1] = -3; // nobody writes it
        ValueArrayWeightedAdd(*first, *firstMask, *out, *outMask, *weights, row.w1);
        ValueArrayWeightedAdd(*second, *secondMask, *out, *outMask, *weights, row.w2);
        EXPECT_NEAR(weights->m_PositionValues[0], row.positionWeight, 1e-6f) << row.what;
        EXPECT_EQ(out->m_IntValues[0], 5) << row.what;
        EXPECT_EQ(weights->m_IntValues[0], row.w1) << row.what;
        ValueArrayAddDefaults(row.withDefaults ? defaults : nullptr, *outMask, *weights, *out);
        ExpectNear(out->m_PositionValues[0], row.position.x, row.position.y, row.position.z, row.what);
        EXPECT_NEAR(out->m_FloatValues[0], row.float0, 1e-5f) << row.what;
        EXPECT_FALSE(outMask->m_FloatValues[1]) << row.what;
        EXPECT_EQ(out->m_FloatValues[1], -3.0f) << row.what;
        ExpectNear(out->m_QuaternionValues[0], row.rotation.x, row.rotation.y, row.rotation.z, row.rotation.w,
                   row.what);
        DestroyValueArrayWeight(weights, r.allocator);
    }
}

// Ints go to the heaviest input: the first input at weight 0 still writes a
// fresh int (it starts at -1), a second at weight 0 does not replace it, a
// third at 0.3 does; the float and transform scopes leave ints alone.
TEST(ValueArrayBlendTest, IntsTakeTheHeaviestInputAndScopesKeepToTheirValues)
{
    Records r;
    ValueArrayMask* all = r.Mask(true);
    ValueArrayMask* out = r.Mask();
    ValueArray* sum = r.Values();
    ValueArrayWeight* weights = CreateValueArrayWeight(r.layout.constant, r.allocator);
    const int32_t inputs[3] = {4, 5, 6};
    const float w[3] = {0, 0, 0.3f};
    const int32_t after[3] = {4, 4, 6};
    for (int i = 0; i < 3; ++i)
    {
        ValueArray* v = r.Values();
        v->m_IntValues[0] = inputs[i];
        ValueArrayWeightedAdd(*v, *all, *sum, *out, *weights, w[i]);
        EXPECT_EQ(sum->m_IntValues[0], after[i]) << "input " << i;
    }
    // The float scope: floats only; the transform scope: position 1 only.
    ValueArray* v = r.Values();
    v->m_FloatValues[1] = 2;
    v->m_PositionValues[1] = float3{2, 0, 0, 0};
    v->m_PositionValues[0] = float3{5, 0, 0, 0};
    v->m_IntValues[1] = 8;
    ValueArray* floatSum = r.Values();
    ValueArrayMask* floatMask = r.Mask();
    ClearValueArrayWeight(*weights);
    FloatValuesWeightedAdd(*v, *all, *floatSum, *floatMask, *weights, 0.5f);
    EXPECT_EQ(floatSum->m_FloatValues[1], 1.0f);
    EXPECT_FALSE(floatMask->m_PositionValues[1] || floatMask->m_IntValues[1]);
    EXPECT_EQ(floatSum->m_IntValues[1], 0);
    const ValueTransformIndices root{1, kNoValueIndex, kNoValueIndex};
    TransformWeightedAdd(root, *v, *all, *floatSum, *floatMask, *weights, 0.5f);
    ExpectNear(floatSum->m_PositionValues[1], 1, 0, 0, "transform add");
    ExpectNear(floatSum->m_PositionValues[0], 0, 0, 0, "transform add leaves the rest");
    EXPECT_FALSE(floatMask->m_QuaternionValues[0]);
    // Defaults of the transform: position 1 at weight 0.5 takes half of 4.
    ValueArray* defaults = r.Values();
    defaults->m_PositionValues[1] = float3{4, 0, 0, 0};
    TransformAddDefaults(root, defaults, *floatMask, *weights, *floatSum);
    ExpectNear(floatSum->m_PositionValues[1], 3, 0, 0, "transform defaults");
    // The float scope without defaults returns at once.
    FloatValuesAddDefaults(nullptr, *floatMask, *weights, *floatSum);
    EXPECT_EQ(floatSum->m_FloatValues[1], 1.0f);
    DestroyValueArrayWeight(weights, r.allocator);
}

// A layer over an output where a lower layer wrote position 0 = (1, 0, 0),
// the rotation 90 degrees about z, float 0 = 2 and int 0 = 5; position 1 and
// int 1 nobody wrote, so below them lie the base values (20, 0, 0) and 8.
// The layer gives position 0 (3, 0, 0), position 1 (4, 2, 0), float 0 = 4,
// ints 1 and 2, and a rotation of 90 degrees about z (or the identity, or
// the non-unit (0, 0, 0, 2) for the copy at weight 1):
// - override 0.3: 1 + 0.3 * 2 = 1.6; 20 + 0.3 * (4 - 20) = 15.2 and
//   0.3 * 2 = 0.6; 0.3 * 4 + 0.7 * 2 = 2.6; towards the identity
//   (0, 0, 0.495, 0.795) normalised (0, 0, 0.52855, 0.84890).
// - additive 0.5: 1 + 1.5 = 2.5; 20 + 2 = 22, 1; 2 + 2 = 4; 90 degrees and
//   half of 90 weighted ((0, 0, 0.3536, 0.7071) normalised: 53.13 degrees),
//   143.13 degrees in all: (0, 0, 0.94868, 0.31623).
// - override 1: the layer as it is, the rotation not normalised.
// Ints: at 0.5 they keep what lay below (5, and the base's 8) unmarked; at
// 0.51 they take the layer's, marked.
TEST(ValueArrayBlendTest, LayersOverrideOrAddOverWhatLiesBelow)
{
    const struct Row
    {
        const char* what;
        bool additive;
        float w;
        float4 layerRotation;
        float3 p0, p1;
        float4 rotation;
        float f0;
        int32_t i0, i1;
        bool intsMarked;
    } rows[] = {
        {"override 0.3",
         false,
         0.3f,
         {0, 0, 0, 1},
         {1.6f, 0, 0, 0},
         {15.2f, 0.6f, 0, 0},
         {0, 0, 0.5285511f, 0.8489015f},
         2.6f,
         5,
         8,
         false},
        {"additive 0.5",
         true,
         0.5f,
         {0, 0, kH, kH},
         {2.5f, 0, 0, 0},
         {22, 1, 0, 0},
         {0, 0, 0.9486833f, 0.3162278f},
         4,
         5,
         8,
         false},
        {"override 0.51",
         false,
         0.51f,
         {0, 0, 0, 1},
         {2.02f, 0, 0, 0},
         {11.84f, 1.02f, 0, 0},
         // (0, 0, 0.49 * 0.7071, 0.7071 + 0.51 * 0.2929) normalised
         {0, 0, 0.3750169f, 0.9270180f},
         0.51f * 4 + 0.49f * 2,
         1,
         2,
         true},
        {"override 1", false, 1.0f, {0, 0, 0, 2}, {3, 0, 0, 0}, {4, 2, 0, 0}, {0, 0, 0, 2}, 4, 1, 2, true},
    };
    for (const Row& row : rows)
    {
        Records r;
        ValueArray* base = r.Values();
        ValueArray* layer = r.Values();
        ValueArray* out = r.Values();
        ValueArrayMask* layerMask = r.Mask(true);
        ValueArrayMask* outMask = r.Mask();
        base->m_PositionValues[1] = float3{20, 0, 0, 0};
        base->m_IntValues[1] = 8;
        out->m_PositionValues[0] = float3{1, 0, 0, 0};
        out->m_QuaternionValues[0] = float4{0, 0, kH, kH};
        out->m_FloatValues[0] = 2;
        out->m_IntValues[0] = 5;
        outMask->m_PositionValues[0] = outMask->m_QuaternionValues[0] = true;
        outMask->m_FloatValues[0] = outMask->m_IntValues[0] = true;
        layer->m_PositionValues[0] = float3{3, 0, 0, 0};
        layer->m_PositionValues[1] = float3{4, 2, 0, 0};
        layer->m_QuaternionValues[0] = row.layerRotation;
        layer->m_FloatValues[0] = 4;
        layer->m_IntValues[0] = 1;
        layer->m_IntValues[1] = 2;
        // The layer gives no scale and no float 1: those stay unmarked.
        layerMask->m_ScaleValues[0] = layerMask->m_FloatValues[1] = false;
        ValueArrayBlendLayer(*base, *layer, *layerMask, row.additive, *out, *outMask, row.w);
        ExpectNear(out->m_PositionValues[0], row.p0.x, row.p0.y, row.p0.z, row.what);
        ExpectNear(out->m_PositionValues[1], row.p1.x, row.p1.y, row.p1.z, row.what);
        EXPECT_TRUE(outMask->m_PositionValues[1]) << row.what;
        ExpectNear(out->m_QuaternionValues[0], row.rotation.x, row.rotation.y, row.rotation.z, row.rotation.w,
                   row.what);
        EXPECT_NEAR(out->m_FloatValues[0], row.f0, 1e-5f) << row.what;
        EXPECT_EQ(out->m_IntValues[0], row.i0) << row.what;
        EXPECT_EQ(out->m_IntValues[1], row.i1) << row.what;
        EXPECT_EQ(outMask->m_IntValues[0], row.intsMarked) << row.what;
        EXPECT_EQ(outMask->m_IntValues[1], row.intsMarked) << row.what;
        EXPECT_FALSE(outMask->m_ScaleValues[0] || outMask->m_FloatValues[1]) << row.what;
    }
}

// The layer's scoped blends, and the identity added at any weight.
TEST(ValueArrayBlendTest, LayerScopesAndTheAddedIdentity)
{
    Records r;
    ValueArray* base = r.Values();
    ValueArray* layer = r.Values();
    ValueArrayMask* layerMask = r.Mask(true);
    for (float w : {0.2f, 0.7f, 1.0f})
    {
        ValueArray* out = r.Values();
        ValueArrayMask* outMask = r.Mask(true);
        out->m_QuaternionValues[0] = float4{0, 0, kH, kH};
        ValueArrayBlendLayer(*base, *layer, *layerMask, true, *out, *outMask, w);
        ExpectNear(out->m_QuaternionValues[0], 0, 0, kH, kH, "identity added");
    }
    layer->m_FloatValues[0] = 4;
    layer->m_PositionValues[0] = float3{4, 0, 0, 0};
    layer->m_IntValues[0] = 3;
    ValueArray* out = r.Values();
    ValueArrayMask* outMask = r.Mask();
    FloatValuesBlendLayer(*base, *layer, *layerMask, false, *out, *outMask, 0.25f);
    EXPECT_EQ(out->m_FloatValues[0], 1.0f); // 0.25 * 4 over the base's 0
    EXPECT_FALSE(outMask->m_PositionValues[0] || outMask->m_IntValues[0]);
    TransformBlendLayer(ValueTransformIndices{}, *base, *layer, *layerMask, false, *out, *outMask, 0.25f);
    EXPECT_FALSE(outMask->m_PositionValues[0]);
    TransformBlendLayer(ValueTransformIndices{0, kNoValueIndex, kNoValueIndex}, *base, *layer, *layerMask, false, *out,
                        *outMask, 0.25f);
    ExpectNear(out->m_PositionValues[0], 1, 0, 0, "transform layer");
    EXPECT_TRUE(outMask->m_PositionValues[0]);
    EXPECT_EQ(out->m_IntValues[0], 0);
}

// Differences from a reference: position (5, 5, 5) - (1, 2, 3) = (4, 3, 2),
// 90 degrees about z from 90 degrees about z is the identity, scale
// (2, 2, 2) - (1, 1, 1), float 3 - 1 = 2; an unflagged value stays. Added
// differences: 1 + 0.25 * (3 - 1) = 1.5; the identity turned by half of
// 90 degrees about z (weighted: 53.13 degrees, (0, 0, 0.44721, 0.89443)).
TEST(ValueArrayBlendTest, ReferencesSubtractAndDifferencesAdd)
{
    Records r;
    ValueArray* values = r.Values();
    ValueArray* reference = r.Values();
    ValueArrayMask* mask = r.Mask(true);
    mask->m_PositionValues[1] = false;
    values->m_PositionValues[0] = float3{5, 5, 5, 0};
    values->m_PositionValues[1] = float3{5, 5, 5, 0};
    values->m_QuaternionValues[0] = float4{0, 0, kH, kH};
    values->m_ScaleValues[0] = float3{2, 2, 2, 0};
    values->m_FloatValues[0] = 3;
    values->m_IntValues[0] = 6;
    reference->m_PositionValues[0] = reference->m_PositionValues[1] = float3{1, 2, 3, 0};
    reference->m_QuaternionValues[0] = float4{0, 0, kH, kH};
    reference->m_FloatValues[0] = 1;
    reference->m_IntValues[0] = 2;
    ValueArraySubtractReference(*reference, *mask, *values);
    ExpectNear(values->m_PositionValues[0], 4, 3, 2, "subtract");
    ExpectNear(values->m_PositionValues[1], 5, 5, 5, "unflagged");
    ExpectNear(values->m_QuaternionValues[0], 0, 0, 0, 1, "subtract rotation");
    ExpectNear(values->m_ScaleValues[0], 1, 1, 1, "subtract scale");
    EXPECT_EQ(values->m_FloatValues[0], 2.0f);
    EXPECT_EQ(values->m_IntValues[0], 6);

    ValueArray* a = r.Values();
    ValueArray* b = r.Values();
    ValueArray* v = r.Values();
    v->m_PositionValues[0] = float3{1, 0, 0, 0};
    a->m_PositionValues[0] = float3{3, 0, 0, 0};
    b->m_PositionValues[0] = float3{1, 0, 0, 0};
    a->m_QuaternionValues[0] = float4{0, 0, kH, kH};
    a->m_FloatValues[0] = 5;
    b->m_FloatValues[0] = 1;
    ValueArrayAddDifference(*a, *b, *mask, *v, 0.25f);
    ExpectNear(v->m_PositionValues[0], 1.5f, 0, 0, "add difference");
    EXPECT_EQ(v->m_FloatValues[0], 1.0f);
    ValueArray* half = r.Values();
    ValueArrayAddDifference(*a, *b, *mask, *half, 0.5f);
    ExpectNear(half->m_QuaternionValues[0], 0, 0, 0.4472136f, 0.8944272f, "add rotation difference");
    // The float scope leaves positions; the transform scope takes xforms and
    // changes nothing with every index absent.
    ValueArray* f = r.Values();
    FloatValuesAddDifference(*a, *b, *mask, *f, 0.5f);
    EXPECT_EQ(f->m_FloatValues[0], 2.0f);
    ExpectNear(f->m_PositionValues[0], 0, 0, 0, "float scope");
    FloatValuesSubtractReference(*a, *mask, *f);
    EXPECT_EQ(f->m_FloatValues[0], -3.0f);
    xform ta = XformIdentity(), tb = XformIdentity();
    ta.t = float3{3, 0, 0, 0};
    ta.q = float4{0, 0, kH, kH};
    ta.s = float3{2, 2, 2, 0};
    TransformAddDifference(ValueTransformIndices{}, ta, tb, *f, 1);
    TransformSubtractReference(ValueTransformIndices{}, ta, *f);
    ExpectNear(f->m_PositionValues[0], 0, 0, 0, "no indices");
    ExpectNear(f->m_QuaternionValues[0], 0, 0, 0, 1, "no indices");
    const ValueTransformIndices root{0, 0, 0};
    TransformAddDifference(root, ta, tb, *f, 0.5f);
    ExpectNear(f->m_PositionValues[0], 1.5f, 0, 0, "transform difference");
    ExpectNear(f->m_QuaternionValues[0], 0, 0, 0.4472136f, 0.8944272f, "transform difference");
    ExpectNear(f->m_ScaleValues[0], 1.5f, 1.5f, 1.5f, "transform difference");
    TransformSubtractReference(root, ta, *f);
    ExpectNear(f->m_PositionValues[0], -1.5f, 0, 0, "transform reference");
    // (0, 0, 0.4472, 0.8944) after conj(90 about z): 53.13 - 90 = -36.87.
    ExpectNear(f->m_QuaternionValues[0], 0, 0, -0.3162278f, 0.9486833f, "transform reference");
    ExpectNear(f->m_ScaleValues[0], -0.5f, -0.5f, -0.5f, "transform reference");
}
