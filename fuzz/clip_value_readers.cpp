// Reads arbitrary bytes as a clip's value slot tables, its sampled values,
// its start and stop values and a skeleton's bone slots and parents, then
// runs every clip value reader and skeleton writer over them: indices from
// stored clip data must stay inside what they index.
// fuzz-libs: animation
// fuzz-seeds
// fuzz-covers: engine/animation/clips/ClipValueReaders.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/animation/clips/ClipValueReaders.h"
#include "fuzz/SeedCorpus.h"

namespace
{
// Gives each request its own heap block, so a memory checker can notice an access outside it.
// Everything the target creates goes through one shared instance and is returned to it at the end.
class HeapAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up:
        // 20 bytes at alignment 16 become 32.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* p) override { std::free(p); }
};

constexpr int kValues = 3; // of each kind
constexpr int kCurves = 16;
constexpr int kBones = 4;

// The input's bytes in turn; zeros once it runs out.
struct Bytes
{
    const uint8_t* data;
    size_t size, at = 0;
    template <typename T> T Next()
    {
        T v{};
        if (at + sizeof(T) <= size)
            std::memcpy(&v, data + at, sizeof(T));
        // Advances even when the value did not fit, so a short tail is skipped rather than split:
        // with 2 bytes left, a float reads as zero and so does everything after it.
        at += sizeof(T);
        return v;
    }
};

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    std::string seed;
    for (int i = 0; i < 7 * kValues; ++i)
    {
        // Mixes negative slots in with curve indexes: i = 4, 9, 14 and 19 give -1, while i = 16
        // wraps round to 0.
        const int16_t slot = int16_t(i % 5 == 4 ? -1 : i % kCurves);
        seed.append(reinterpret_cast<const char*>(&slot), 2);
    }
    for (int i = 0; i < 3 * kCurves; ++i)
    {
        const float v = float(i % 7) * 15.f;
        seed.append(reinterpret_cast<const char*>(&v), 4);
    }
    WriteSeed(dir, 0, seed);
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HeapAllocator allocator;
    Bytes in{data, size};
    // Kept exactly as read, so a slot can be anything from -32768 to 32767; keeping it inside the
    // clip is left to the readers under test.
    int16_t maps[7][kValues];
    for (auto& map : maps)
        for (int16_t& slot : map)
            slot = in.Next<int16_t>();
    float sampled[kCurves];
    ValueDelta deltas[kCurves];
    float reference[kCurves];
    for (int k = 0; k < kCurves; ++k)
    {
        sampled[k] = in.Next<float>();
        deltas[k] = ValueDelta{in.Next<float>(), in.Next<float>()};
        reference[k] = in.Next<float>();
    }
    // One byte sets several sizes, so they vary together. With 91: 3 table entries 5 bytes apart,
    // 91 % 17 = 6 curves and deltas, bit 3 set so a reference pose is given, and 45 % 17 = 11
    // values in that pose.
    const uint8_t counts = in.Next<uint8_t>();
    // Up to 7 entries up to 15 bytes apart: the table the counts describe.
    uint8_t table[7 * 15 + 4];
    for (size_t i = 0; i < sizeof table; ++i)
        table[i] = uint8_t(i);
    const ClipValueSlots slots{maps[0],
                               maps[1],
                               maps[2],
                               maps[3],
                               maps[4],
                               maps[5],
                               maps[6],
                               table,
                               uint32_t(counts & 7),
                               uint32_t(counts >> 4)};
    const ClipOutput clip{sampled, int32_t(counts % (kCurves + 1))};

    ValueConstant entries[5 * kValues];
    const uint32_t types[5] = {6, 7, 8, 1, 3};
    // Builds 15 entries, three of each type, with the last field starting again at 0 for each
    // type: t = 2, i = 1 fills entry 7 with {7, 8, 1}.
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < kValues; ++i)
            entries[t * kValues + i] = ValueConstant{uint32_t(t * kValues + i), types[t], uint32_t(i)};
    ValueArrayConstant constant;
    constant.m_ValueArray.count = 5 * kValues;
    constant.m_ValueArray.data.Set(entries);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArray* values[3] = {CreateValueArray(constant, allocator), CreateValueArray(constant, allocator),
                             CreateValueArray(constant, allocator)};
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    ValueArrayMask* filter = CreateValueArrayMask(constant, allocator);
    for (BlobArray<bool>* kind : {&filter->m_PositionValues, &filter->m_QuaternionValues, &filter->m_ScaleValues,
                                  &filter->m_FloatValues, &filter->m_IntValues})
        for (bool& f : *kind)
            f = (in.Next<uint8_t>() & 1) != 0;

    ReadClipValues(*defaults, clip, slots, *values[0], *mask, true, filter);
    ReadClipFloatValues(*defaults, clip, slots, *values[0], *mask, false, nullptr);
    // The remainder keeps the sign, so each of the three numbers lies in -3 to 3: -5 gives -1 and
    // 7 gives 3, both outside the 0 to 2 that a kind holds.
    ReadClipTransformValues(in.Next<int8_t>() % (kValues + 1), in.Next<int8_t>() % (kValues + 1),
                            in.Next<int8_t>() % (kValues + 1), *defaults, clip, slots, *values[0], *mask, false);
    ClipMuscleConstant muscle;
    muscle.m_ValueArrayDelta.count = counts % (kCurves + 1);
    muscle.m_ValueArrayDelta.data.Set(deltas);
    if (counts & 8)
    {
        muscle.m_ValueArrayReferencePose.count = (counts >> 1) % (kCurves + 1);
        muscle.m_ValueArrayReferencePose.data.Set(reference);
    }
    ReadClipDeltaValues(muscle, slots, *filter, *values[0], *values[1], *values[2]);
    ReadClipDeltaFloatValues(muscle, slots, *filter, *values[0], *values[1], *values[2]);
    xform start, stop, ref;
    ReadClipDeltaTransform(in.Next<int8_t>() % (kValues + 1), in.Next<int8_t>() % (kValues + 1),
                           in.Next<int8_t>() % (kValues + 1), muscle, *filter, slots, start, stop, ref);

    int32_t parents[kBones], boneToSlot[kBones], human[kBones];
    uint32_t ids[kBones];
    BoneValueSlots bones[kBones];
    for (int b = 0; b < kBones; ++b)
    {
        // Gives -4 to 4, so a bone can name itself, a later bone or one outside 0 to 3 as its
        // parent.
        parents[b] = in.Next<int8_t>() % (kBones + 1);
        boneToSlot[b] = in.Next<int8_t>() % (kBones + 1);
        // An even byte gives -1; an odd one, negative or not, gives the bone's own index.
        human[b] = in.Next<int8_t>() % 2 == 0 ? -1 : b;
        ids[b] = uint32_t(b);
        bones[b] = BoneValueSlots{in.Next<uint8_t>() % 5u, in.Next<uint8_t>() % 5u, in.Next<uint8_t>() % 5u};
    }
    Skeleton* skeleton = CreateSkeleton(kBones, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(kBones, allocator);
    SkeletonPose* out = CreateSkeletonPose(kBones, allocator);
    WriteSkeletonPoseFromValues(*skeleton, *pose, *values[0], bones, *out, human, in.Next<int8_t>() % kBones);
    // Drawn once and used by both chain calls, so the chain written into out is the one read back
    // into values[1]. Either end can lie outside 0 to 3.
    const int32_t bone = in.Next<int8_t>() % (kBones + 1), stopBone = in.Next<int8_t>() % (kBones + 1);
    WriteBoneChainFromValues(*skeleton, *pose, *values[0], bones, kBones, boneToSlot, *out, bone, stopBone);
    WriteValuesFromBoneChain(*skeleton, *out, bones, kBones, boneToSlot, *values[1], bone, stopBone);
    WriteValuesFromSkeletonPose(kBones, *out, bones, *values[2]);

    // libFuzzer calls the target many times in one process, so everything allocated above must go
    // back before returning; the tables on the stack need nothing.
    DestroySkeletonPose(out, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
    DestroyValueArrayMask(filter, allocator);
    DestroyValueArrayMask(mask, allocator);
    for (ValueArray* v : values)
        DestroyValueArray(v, allocator);
    DestroyValueArray(defaults, allocator);
    return 0;
}
