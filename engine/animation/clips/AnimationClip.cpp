// The animation clip asset.
//
//   1. Motion
//   2. curve records and their stored forms
//   3. AnimationClip life cycle and motion queries
//   4. the clip's transfer routine
//   5. compiling curves into the runtime constant
#include "engine/animation/clips/AnimationClip.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Nova/NovaScript.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/clips/ClipCompiler.h"
#include "engine/animation/clips/ClipTransfers.h"
#include "engine/animation/clips/CompressedAnimationCurve.h"
#include "engine/animation/clips/MuscleCurveTable.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/ChangeEpoch.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Motion, "Motion", "", kClassID_Motion, true, false)
ORVEX_DEFINE_OBJECT_CLASS(AnimationClip, "AnimationClip", "", kClassID_AnimationClip, false, false)

namespace
{
// Null until a module installs one, so each call site tests it first.
ClipUserHook s_ClipUserHook = nullptr;
// One per thread, so clips transferred on different threads never see each other's allocator.
// ScopedBlobAllocator sets and restores it.
thread_local anivex::memory::Allocator* t_BlobAllocator = nullptr;
// Bytes of the clip constant a reader reserves at most in one block: a stored
// size beyond it is a lie about data that could never fit a real clip.
constexpr uint32_t kMaxReservedMuscleClipBytes = 64u * 1024u * 1024u;

// A compressed clip whose stored compressed curves are empty keeps its
// rotation curves under the converting read only: the routine reads by kind,
// so loading never swaps the converting read for a rewrite of the stored layout.
const int s_ReadsByKind = 1;
const TypeAttribute s_ClipAttributes[] = {{kTypeAttributeReadsByKind, &s_ReadsByKind}};
// The comma expression does the work: it attaches the attributes to the type record during static
// initialisation. The bool exists only to give that assignment a place to run.
[[maybe_unused]] const bool s_ClipAttributesSet =
    (AnimationClip::s_TypeRecord.attributes = s_ClipAttributes, AnimationClip::s_TypeRecord.attributeCount = 1, true);

uint32_t Crc32Of(const CoreString& s)
{
    return ComputeCrc32(s.c_str(), s.size());
}
} // namespace

void SetClipUserHook(ClipUserHook hook)
{
    s_ClipUserHook = hook;
}

anivex::memory::Allocator* GetCurrentBlobAllocator()
{
    return t_BlobAllocator;
}

// Remembers the allocator it replaces, so scopes can nest. They must end in reverse order on the
// thread that opened them.
ScopedBlobAllocator::ScopedBlobAllocator(anivex::memory::Allocator* allocator) : m_Previous(t_BlobAllocator)
{
    t_BlobAllocator = allocator;
}

ScopedBlobAllocator::~ScopedBlobAllocator()
{
    t_BlobAllocator = m_Previous;
}

void ShiftMuscleIndexTableFromVersion2(ClipMuscleConstant& constant)
{
    // Moves entries 48 to 157 up to 51 to 160, so the array needs at least 161 slots. The loop
    // runs from the top because the ranges overlap: going upwards, 48 would overwrite 51 before 51
    // had been moved to 54. Slots 48 to 50 keep their old values.
    for (int i = 157; i >= 48; --i)
        constant.m_IndexArray[i + 3] = constant.m_IndexArray[i];
}

// ---- 1. Motion

template <class TransferFunction> void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void Motion::CleanupBeforeDestroy()
{
    ClearLinks(m_Dependencies);
    Super::CleanupBeforeDestroy();
}

// ---- 2. curve records

template <class TransferFunction> void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template <class TransferFunction> void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template <class TransferFunction> void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    // The ID passes through a local of the stored type, which serves both directions: a write
    // sends the value just copied in, a read replaces it and the next line copies it back.
    StoredClassID id = StoredClassID(classID);
    transfer.Transfer(id, "classID");
    classID = int32_t(id);
    // Memory keeps a bare instance ID while the stream sees a typed reference, so the ID is
    // wrapped before the transfer and unwrapped after it.
    PPtr<NovaScript> s(script);
    transfer.Transfer(s, "script");
    script = s.GetInstanceID();
}

template <class TransferFunction> void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    PPtr<Object> v(value);
    transfer.Transfer(v, "value");
    value = v.GetInstanceID();
}

template <class TransferFunction> void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    StoredClassID id = StoredClassID(classID);
    transfer.Transfer(id, "classID");
    classID = int32_t(id);
    PPtr<NovaScript> s(script);
    transfer.Transfer(s, "script");
    script = s.GetInstanceID();
}

template <class TransferFunction> void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

// ---- 3. AnimationClip

namespace
{
// One counter for all clips: a change to any of them invalidates what was derived from any list of
// clips.
ChangeEpoch s_ClipDataGeneration;

void NoteClipDataChange()
{
    s_ClipDataGeneration.Note();
}
} // namespace

uint64_t AnimationClip::GetDataGeneration()
{
    return s_ClipDataGeneration.Get();
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_BlobAllocator(4096, label)
{
}

AnimationClip::~AnimationClip()
{
    NoteClipDataChange();
    // The constant was placed in this allocator's blocks, so releasing them frees it. It must not
    // be deleted on its own.
    m_BlobAllocator.Release();
    m_MuscleClip = nullptr;
}

void AnimationClip::InitializeClass()
{
    // The transfer routine asks for m_Compressed, so data stored under m_UseCompression still
    // reaches it.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::CleanupBeforeDestroy()
{
    NoteClipDataChange();
    if (s_ClipUserHook)
        s_ClipUserHook(nullptr, nullptr);
    // Must come before the base cleanup, which clears the dependency links. After that the message
    // would reach nobody.
    SendMotionMessage(kDidDeleteMotion);
    Super::CleanupBeforeDestroy();
}

void AnimationClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    NoteClipDataChange();
    SendMotionMessage(kDidModifyMotion);
    // An inverted range marks the cache as empty: no time lies between +infinity and -infinity.
    m_CachedRange[0] = INFINITY;
    m_CachedRange[1] = -INFINITY;
    if (s_ClipUserHook)
        s_ClipUserHook(this, nullptr);
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base call, since GetName would return the new name afterwards. A null
    // name counts as empty, and setting the same name again sends no message.
    const bool changed = std::strcmp(GetName(), name ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        SendMotionMessage(kDidModifyMotion);
}

float AnimationClip::GetLength() const
{
    // The length comes from the runtime constant, not from the curves: a start of 0.5 and a stop
    // of 2 give 1.5. A clip whose curves have not been compiled reports 0.
    const ClipMuscleConstant* c = GetMuscleClip();
    return c ? c->m_StopTime - c->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const ClipMuscleConstant* c = GetMuscleClip();
    return c ? c->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const ClipMuscleConstant* c = GetMuscleClip();
    return c ? Vector3f(c->m_AverageSpeed.x, c->m_AverageSpeed.y, c->m_AverageSpeed.z) : Vector3f(0, 0, 0);
}

float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Turning raises the apparent speed with the square of half the angular speed. A speed of 2
    // with an angular speed of 1 gives 2 * (0.25 + 1) = 2.5; a clip that turns on the spot still
    // gives 0.
    const float a = GetAverageAngularSpeed() * 0.5f;
    return s * (a * a + 1.0f);
}

bool AnimationClip::IsLooping() const
{
    const ClipMuscleConstant* c = GetMuscleClip();
    return c ? c->m_LoopTime : false;
}

bool AnimationClip::IsHumanMotion() const
{
    // A usable constant decides alone. The float curves are searched only without one, as when a
    // new clip is being read and its constant has not arrived yet.
    if (const ClipMuscleConstant* c = GetMuscleClip())
        return HasMotionCurves(*c) || HasRootCurves(*c) || HasHumanCurves(*c);
    for (const FloatCurve& f : m_FloatCurves)
        if (f.classID == kClassID_Animator && FindMuscleCurveIndex(Crc32Of(f.attribute)) > 13)
            return true;
    return false;
}

dynamic_array<InstanceID> AnimationClip::GetAnimationClipIDs() const
{
    dynamic_array<InstanceID> ids(kMemDynamicArray);
    ids.push_back(GetInstanceID());
    return ids;
}

void AnimationClip::EnsureMuscleClip(uint32_t reserveBytes)
{
    // An existing constant is kept with its contents, so callers may ask repeatedly.
    if (m_MuscleClip != nullptr)
        return;
    NoteClipDataChange();
    // An oversized value loses only the advance reservation; the read itself goes on and the
    // allocator takes blocks as they are needed.
    if (reserveBytes > kMaxReservedMuscleClipBytes)
        reserveBytes = 0;
    m_BlobAllocator.Reserve(reserveBytes);
    // The constant lives in the clip's own blocks, beside the records it refers to. If the
    // allocation fails the pointer stays null, which the callers test.
    void* memory = m_BlobAllocator.Allocate(sizeof(ClipMuscleConstant), 16);
    m_MuscleClip = memory ? new (memory) ClipMuscleConstant() : nullptr;
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& out) const
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Only the first key is tested, which is enough while keys are in time order. Times down
        // to -0.00001 pass as rounding, and the flag limits the report to one per call however
        // many curves are affected.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -1e-5f)
        {
            reported = true;
            LogReport(FormatString("Animation Clip %s contains negative time keys. This may cause your animation "
                                   "to look wrong, as negative time keys are not supported in compressed "
                                   "animation clips!",
                                   GetName())
                          .c_str(),
                      0, __FILE__, __LINE__, kLogModeLog, GetInstanceID(), 0, const_cast<AnimationClip*>(this));
        }
        out[i].CompressFrom(curve, m_RotationCurves[i].path);
    }
}

void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& in)
{
    m_RotationCurves.resize(in.size());
    // A damaged curve is reported and the loop goes on, so the remaining curves still load at
    // their own index.
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].DecompressTo(m_RotationCurves[i].curve, m_RotationCurves[i].path))
            LogReport(FormatString("Animation Clip %s: compressed rotation curve %d is damaged and was dropped",
                                   GetName(), int(i))
                          .c_str(),
                      0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void AnimationClip::RenameOldRootMotionCurves()
{
    static const char* const kOld[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                       "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kNew[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& f : m_FloatCurves)
    {
        // Other classes may have attributes with the same names, so only curves bound to the
        // Animator are renamed.
        if (f.classID != kClassID_Animator)
            continue;
        for (int i = 0; i < 7; ++i)
            if (f.attribute == kOld[i])
            {
                f.attribute = kNew[i];
                break;
            }
    }
}

// ---- 4. transfer routine

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // Stored versions are upgraded only in the converting read; in other kinds of transfer that
    // code is not even compiled.
    constexpr bool kConverting = TransferFunction::kKindID == kTransferKindConvertingRead;
    transfer.Transfer(m_Legacy, "m_Legacy");
    // Has to be transferred before the curves, because its value chooses which rotation data is
    // handled below.
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    // The three flags are single bytes, so the stream is brought back to its alignment before the
    // larger fields. Readers and writers must do this at the same place.
    transfer.Align();
    // A compressed clip stores its rotations only in compressed form.
    dynamic_array<QuaternionCurve> noRotations(kMemTempAlloc);
    transfer.Transfer(m_Compressed ? noRotations : m_RotationCurves, "m_RotationCurves", 1);
    if (!(m_Compressed && (transfer.GetFlags() & 0x2000000)))
    {
        // An uncompressed clip transfers this list too, but empty, so the field stays in the
        // layout.
        dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
        if constexpr (!TransferFunction::kIsReading && TransferFunction::kKindID != kTransferKindTypeTreeBuild)
            if (m_Compressed)
                CompressRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
        // Decompressing resizes m_RotationCurves to the list's size, so an empty list clears them.
        // The converting read skips that case and leaves the curves as they are.
        if constexpr (TransferFunction::kIsReading)
            if (m_Compressed && (!kConverting || !compressed.empty()))
                DecompressRotationCurves(compressed);
    }
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", 1);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", 1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", 1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (kConverting)
    {
        // The two upgrades add up: version 4 and older can get both, version 5 only the second,
        // version 6 neither. The human motion test needs the float curves, so it cannot move above
        // their transfer.
        if (transfer.IsStoredVersionAtMost(4) && !IsHumanMotion())
            RenameOldRootMotionCurves();
        if (transfer.IsStoredVersionAtMost(5))
        {
            // Replaces the m_Legacy value transferred earlier. A type of 1, or one still at -1,
            // makes the clip legacy; a type of 2 does not.
            int32_t animationType = -1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == -1 || animationType == 1;
        }
    }

    // The runtime constant: its size first, then the records in the clip's blocks.
    if constexpr (!TransferFunction::kIsReading && TransferFunction::kKindID != kTransferKindReferenceRemap)
        if (m_MuscleClip == nullptr)
            EnsureMuscleClip(0);
    // Comes before the constant because a read uses it as the amount to reserve. A clip that was
    // never compiled writes a default constant with size 0, and that zero keeps HasMuscleClip
    // false when it is read back.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::kKindID == kTransferKindTypeTreeBuild)
    {
        // Building the type tree needs only the layout, so a temporary constant stands in and the
        // clip's blocks stay untouched.
        ClipMuscleConstant scratch;
        transfer.Transfer(scratch, "m_MuscleClip");
    }
    else if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        if constexpr (TransferFunction::kIsReading)
            EnsureMuscleClip(m_MuscleClipSize);
        // While this scope is open, GetCurrentBlobAllocator returns the clip's allocator, so
        // memory taken through it lasts as long as the clip's blocks and not just for this call.
        ScopedBlobAllocator blob(&m_BlobAllocator);
        if (m_MuscleClip != nullptr)
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", 1);
    if constexpr (TransferFunction::kIsReading)
        ValidateMuscleClipAfterRead();
}

void AnimationClip::ValidateMuscleClipAfterRead()
{
    NoteClipDataChange();
    const Clip* clip = m_MuscleClip ? m_MuscleClip->m_Clip.Get() : nullptr;
    if (clip == nullptr)
        return;
    // Counts that size the sampler's buffers must agree with the data they
    // describe: every streamed curve needs keys in the stream, every dense
    // frame its row of samples.
    const char* problem = nullptr;
    // Five streamed curves over three data entries are refused, as each needs at least one. For
    // dense data the negative test comes first, since the cast would turn a negative count into a
    // huge one. The product is taken in 64 bits because 65536 * 65536 would wrap to 0 in 32 and
    // pass. Zero frames also give a product of 0, so curves without frames need their own test.
    if (clip->m_StreamedClip.curveCount > clip->m_StreamedClip.data.count)
        problem = "more streamed curves than stream data";
    else if (clip->m_DenseClip.m_FrameCount < 0 ||
             uint64_t(clip->m_DenseClip.m_FrameCount) * clip->m_DenseClip.m_CurveCount >
                 clip->m_DenseClip.m_SampleArray.count ||
             (clip->m_DenseClip.m_FrameCount == 0 && clip->m_DenseClip.m_CurveCount != 0))
        problem = "dense curves without their samples";
    if (problem == nullptr)
        return;
    LogReport(
        FormatString("Animation Clip %s has damaged curve data (%s); it will not animate", GetName(), problem).c_str(),
        0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0, this);
    // A size of 0 makes GetMuscleClip return null, so the queries fall back to their defaults and
    // the bad counts are not used. The memory itself stays until the blocks are released.
    m_MuscleClipSize = 0;
}

ORVEX_IMPLEMENT_TRANSFERS(AnimationClip)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(AnimationClip)
// The curve records travel on their own too (older clip forms, tools), so
// every kind of their routine is made here and not left to the inliner.
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(QuaternionCurve)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Vector3Curve)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(FloatCurve)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(PPtrKeyframe)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(PPtrCurve)

// ---- 5. compiling curves

namespace
{
// Splits one component out of a vector curve, keeping key times and slopes. The component indexes
// on from x, so it must be 0 to 2 and relies on x, y and z lying next to each other.
AnimationCurve ComponentCurve(const AnimationCurveVec3& curve, int component)
{
    AnimationCurve out;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const KeyframeTpl<Vector3f>& k = curve.GetKey(i);
        Keyframe f;
        f.time = k.time;
        f.value = (&k.value.x)[component];
        f.inSlope = (&k.inSlope.x)[component];
        f.outSlope = (&k.outSlope.x)[component];
        out.GetKeysForEditing().push_back(f);
    }
    return out;
}

// The same split for rotations, where component runs from 0 to 3 in the order x, y, z, w.
AnimationCurve ComponentCurve(const AnimationCurveQuat& curve, int component)
{
    AnimationCurve out;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const KeyframeTpl<Quaternionf>& k = curve.GetKey(i);
        Keyframe f;
        f.time = k.time;
        f.value = (&k.value.x)[component];
        f.inSlope = (&k.inSlope.x)[component];
        f.outSlope = (&k.outSlope.x)[component];
        out.GetKeysForEditing().push_back(f);
    }
    return out;
}
} // namespace

void AnimationClip::BuildMuscleClipFromCurves(bool loopTime)
{
    NoteClipDataChange();
    std::vector<AnimationCurve> storage;
    // The groups keep pointers into this vector, so it must never reallocate while they are being
    // built. Four slots per transform curve is an upper bound: two rotations and one position
    // reserve 12 and use 11. A new kind of curve pushed into storage has to be counted here as
    // well.
    storage.reserve(
        4 * (m_RotationCurves.size() + m_EulerCurves.size() + m_PositionCurves.size() + m_ScaleCurves.size()) +
        m_FloatCurves.size() + m_PPtrCurves.size());
    const AnimationBindingCache& cache = GetAnimationBindingCache();
    std::vector<ClipCurveGroup> groups;
    // Makes one group per curve, with a separate float curve for each component. The path is kept
    // only as its hash.
    auto addTransform = [&](const auto& curves, uint32_t attribute, int components)
    {
        for (const auto& c : curves)
        {
            ClipCurveGroup g;
            g.binding.path = Crc32Of(c.path);
            g.binding.attribute = attribute;
            g.binding.typeID = kClassID_Transform;
            // The rotation order becomes part of the binding, so Euler curves of different orders
            // stay distinct: order 4 gives 14.
            if (attribute == kBindTransformEuler)
                g.binding.customType = uint8_t(10 + c.curve.GetRotationOrder());
            for (int i = 0; i < components; ++i)
            {
                storage.push_back(ComponentCurve(c.curve, i));
                g.curves[i] = &storage.back();
            }
            groups.push_back(g);
        }
    };
    addTransform(m_PositionCurves, kBindTransformPosition, 3);
    addTransform(m_RotationCurves, kBindTransformRotation, 4);
    addTransform(m_EulerCurves, kBindTransformEuler, 3);
    addTransform(m_ScaleCurves, kBindTransformScale, 3);
    for (const FloatCurve& f : m_FloatCurves)
    {
        ClipCurveGroup g;
        g.binding.path = Crc32Of(f.path);
        g.binding.attribute = Crc32Of(f.attribute);
        g.binding.typeID = f.classID;
        g.binding.scriptInstanceID = f.script;
        cache.GenerateCustomBinding(f.classID, f.attribute.c_str(), false, g.binding);
        // A float curve needs no splitting, so the group points straight at the clip's own curve.
        // m_FloatCurves must not change until the compile below is done.
        g.curves[0] = &f.curve;
        groups.push_back(g);
    }
    // Object-reference curves become stepped curves of indices into the
    // clip's list of referenced objects.
    m_ClipBindingConstant.pptrCurveMapping.clear();
    for (const PPtrCurve& c : m_PPtrCurves)
    {
        // Skipped before a group is made, so a curve without keys gets no binding.
        if (c.curve.empty())
            continue;
        AnimationCurve steps;
        for (const PPtrKeyframe& k : c.curve)
        {
            Keyframe f;
            f.time = k.time;
            // The index is the list's size before the push below, so numbering runs on across
            // curves: if the first curve has two keys they get 0 and 1, and the next curve starts
            // at 2. An object used by two keys is listed twice.
            f.value = float(m_ClipBindingConstant.pptrCurveMapping.size());
            // Infinite slopes hold each value until the next key. Blending index 3 into 4 would
            // give 3.5, which names no object.
            f.inSlope = f.outSlope = std::numeric_limits<float>::infinity();
            steps.GetKeysForEditing().push_back(f);
            m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(k.value));
        }
        // The local curve ends with this pass of the loop, so the group has to point at the stored
        // copy.
        storage.push_back(steps);
        ClipCurveGroup g;
        g.binding.path = Crc32Of(c.path);
        g.binding.attribute = Crc32Of(c.attribute);
        g.binding.typeID = c.classID;
        g.binding.scriptInstanceID = c.script;
        g.binding.isPPtrCurve = 1;
        cache.GenerateCustomBinding(c.classID, c.attribute.c_str(), true, g.binding);
        g.curves[0] = &storage.back();
        groups.push_back(g);
    }
    // Frees the previous constant before the new one is compiled into the same allocator. Pointers
    // obtained earlier from GetMuscleClip are invalid from here on.
    m_BlobAllocator.Release();
    m_MuscleClip = CompileClipMuscleConstant(groups.data(), int(groups.size()), m_BlobAllocator,
                                             m_ClipBindingConstant.genericBindings);
    // Must not be 0, or HasMuscleClip would hide the new constant. The sum below adds 4 bytes per
    // streamed or constant data entry and 20 per curve: 110 entries and 5 curves add 440 + 100 =
    // 540 to the two structs.
    m_MuscleClipSize = uint32_t(sizeof(ClipMuscleConstant));
    if (m_MuscleClip != nullptr)
    {
        // The compiler is not given the loop flag, so it is set on the finished constant.
        m_MuscleClip->m_LoopTime = loopTime;
        if (const Clip* clip = m_MuscleClip->m_Clip.Get())
            m_MuscleClipSize +=
                uint32_t(sizeof(Clip) + 4 * (clip->m_StreamedClip.data.count + clip->m_ConstantClip.data.count) +
                         (12 + 8) * uint32_t(GetClipCurveCount(*clip)));
    }
}

void AnimationClip::FireAnimationEvents(const AnimationEventWindow& window, Orvex::Component& animator)
{
    // Length and looping come from the runtime constant, so without one the window is matched
    // against a clip of length 0 that does not loop. The callback receives an index into m_Events.
    ForEachEventInWindow(
        m_Events.data(), int(m_Events.size()), GetLength(), IsLooping(), window,
        [&](int i) { FireAnimationEvent(m_Events[size_t(i)], animator, nullptr, window.stateInfo, &window.clipInfo); });
}
