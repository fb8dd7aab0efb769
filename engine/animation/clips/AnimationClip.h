#pragma once
// Motion: the base of everything a state plays; it owns the dependency list
// through which controllers using it hear of changes. AnimationClip: the
// keyframed animation asset: curves by kind, sample rate, wrap mode, bounds,
// events, and the runtime clip constant that the sampler reads.
#include "engine/animation/clips/AnimationEvent.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/CompressedAnimationCurve.h"
#include "engine/animation/clips/DependencyList.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"

class Motion : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Dependencies(this) {}

    void CleanupBeforeDestroy() override;

    virtual float GetLength() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;
    void AddDependency(DependencyList& list) { AddLink(list, m_Dependencies); }
    // Tells every user of the motion (last linked first).
    void SendMotionMessage(const MessageDescriptor& message) { SendMessageToDependents(m_Dependencies, message); }
    DependencyList& GetDependencies() { return m_Dependencies; }

protected:
    DependencyList m_Dependencies;
};

struct QuaternionCurve
{
    QuaternionCurve() {}
    AnimationCurveQuat curve;
    CoreString path;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct Vector3Curve
{
    Vector3Curve() {}
    AnimationCurveVec3 curve;
    CoreString path;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    FloatCurve() {}
    AnimationCurve curve;
    CoreString attribute;
    CoreString path;
    int32_t classID = -1;
    InstanceID script = 0;
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    float time = 0;
    InstanceID value = 0;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    PPtrCurve() {}
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};
    CoreString attribute;
    CoreString path;
    int32_t classID = -1;
    InstanceID script = 0;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class AnimationClip : public Motion
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetName(const char* name) override;

    float GetLength() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    bool IsLegacy() const override { return m_Legacy; }
    dynamic_array<InstanceID> GetAnimationClipIDs() const;

    ClipMuscleConstant* GetMuscleClip() const { return HasMuscleClip() ? m_MuscleClip : nullptr; }
    bool HasMuscleClip() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    // Compiles the curves into a fresh runtime constant and binding table (the
    // data tools call this before writing a clip).
    void BuildMuscleClipFromCurves(bool loopTime);
    // Moves on whenever any clip's runtime data may have changed (built, read,
    // loaded, destroyed): what is made once from a list of clips and shared
    // holds while it stands.
    static uint64_t GetDataGeneration();

    // Fires the events that lie in the window on the animator's game object.
    void FireAnimationEvents(const AnimationEventWindow& window, Orvex::Component& animator);

    // Stored data, open to the data tools and tests.
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    dynamic_array<QuaternionCurve> m_RotationCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_EulerCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_PositionCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_ScaleCurves{kMemAnimation};
    dynamic_array<FloatCurve> m_FloatCurves{kMemAnimation};
    dynamic_array<PPtrCurve> m_PPtrCurves{kMemAnimation};
    dynamic_array<AnimationEvent> m_Events{kMemAnimation};
    bool m_Legacy = false;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds;
    float m_CachedRange[2] = {0, 0};

    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& out) const;
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& in);

private:
    // Makes sure a constant (of new values) exists, reserving the stored size.
    void EnsureMuscleClip(uint32_t reserveBytes);
    void RenameOldRootMotionCurves();
    void ValidateMuscleClipAfterRead();

    anivex::memory::ChainedAllocator m_BlobAllocator;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
};

// Installed by a module that tracks clip users; called with (clip or null, users).
typedef void (*ClipUserHook)(AnimationClip* clip, void* users);
void SetClipUserHook(ClipUserHook hook);
