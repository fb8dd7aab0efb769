#pragma once
// What an animator evaluates against and keeps between frames: the avatar
// constant (its skeleton, the optional human, the bone carrying generic root
// motion and the index maps between the human and the avatar skeletons), and
// the animator's own frame input, frame output, memory and scratch records
// that the avatar steps work on. Records are position-independent blocks made
// and freed through the caller's allocator; nothing here depends on the rest
// of the engine.
#include <cstdint>

#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/skeleton/HumanBody.h"
#include "engine/animation/skeleton/MotionRecord.h"

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_AvatarDefaultPose;
    uint32_t m_BoneIdCount = 0;
    OffsetPtr<uint32_t> m_BoneIdArray;
    OffsetPtr<Human> m_AvatarHuman;
    uint32_t m_HumanToAvatarCount = 0;
    OffsetPtr<int32_t> m_HumanToAvatarIndices;
    uint32_t m_AvatarToHumanCount = 0;
    OffsetPtr<int32_t> m_AvatarToHumanIndices;
    int32_t m_MotionBoneIndex = -1;
    xform m_MotionBoneX;
    OffsetPtr<Skeleton> m_MotionSkeleton;
    OffsetPtr<SkeletonPose> m_MotionSkeletonPose;
    uint32_t m_MotionToAvatarCount = 0;
    OffsetPtr<int32_t> m_MotionToAvatarIndices;
};

// Written by the animator before every evaluation.
struct AvatarFrameInput
{
    float deltaTime = 0;
    // -1: no target; 0 to 5 the body part reported in the motion's targetX.
    int32_t targetIndex = -1;
    float targetTime = 1;
    // Scales the horizontal correction that keeps the planted foot in place.
    float feetPivotWeight = 1;
    bool stabilizeFeet = false;
    bool singleHumanPose = false;
    bool linearVelocityBlending = false;
    bool ikOnFeet = false;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct AvatarScratch
{
    // Three poses of the human skeleton (local, global, working space).
    SkeletonPose* poses[3] = {nullptr, nullptr, nullptr};
    // Where the avatar will stand after this frame's root motion.
    xform predictedAvatarX;
    bool computeHints = false;
    // Set for a frame whose IK and skeleton steps run.
    bool runIKAndSkeleton = false;
};

struct AvatarFrameOutput
{
    // Made when the output is bound to the evaluation's value layout.
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    SkeletonPose* avatarLocalPose = nullptr;
    SkeletonMatrixPose* avatarMatrixPose = nullptr;
    MotionRecord* motion = nullptr;
    HumanPose* humanPose = nullptr;
    HumanPose* secondHumanPose = nullptr;
    uint32_t flags = 0;
    // The root pose: where the animator's transform stands in the world (as
    // it binds and as each update starts), then moved by the update's root
    // motion.
    xform rootX;
};

// What one evaluation of a playable gives: the values with their defined
// flags, the motion (with root motion or a human avatar) and whether some
// clip gave it, and for a human avatar its pose (a second one unless one
// pose is enough) and whether some clip gave it.
struct AnimationEvaluationOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    MotionRecord* motion = nullptr;
    bool motionValid = false;
    HumanPose* humanPose = nullptr;
    HumanPose* secondHumanPose = nullptr;
    bool humanPoseValid = false;
};

// A human avatar has a human whose skeleton holds a node.
bool IsHumanAvatar(const AvatarConstant& constant);

// Refers to the given blocks (null gives null references) and builds the
// index maps between the human and the avatar skeleton, or from the motion
// skeleton to the avatar skeleton for a generic avatar with a motion bone.
AvatarConstant* CreateAvatarConstant(const Skeleton* avatarSkeleton, const SkeletonPose* avatarSkeletonPose,
                                     const SkeletonPose* defaultPose, const Human* human,
                                     const Skeleton* motionSkeleton, int32_t motionBoneIndex, const xform& motionBoneX,
                                     anivex::memory::Allocator& allocator);
// Frees what the constant built (its index maps) and the constant; the blocks
// it refers to belong to their maker.
void DestroyAvatarConstant(AvatarConstant* constant, anivex::memory::Allocator& allocator);

AvatarFrameInput* CreateAvatarFrameInput(anivex::memory::Allocator& allocator);
void DestroyAvatarFrameInput(AvatarFrameInput* input, anivex::memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(anivex::memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, anivex::memory::Allocator& allocator);
// The first evaluation lasts while the frames take no time.
void ClearFirstEval(AvatarMemory& memory, float deltaTime);
// The three poses only for a human avatar with an avatar skeleton.
AvatarScratch* CreateAvatarScratch(const AvatarConstant& constant, anivex::memory::Allocator& allocator);
void DestroyAvatarScratch(AvatarScratch* scratch, anivex::memory::Allocator& allocator);
// Without `motion`: the avatar skeleton's local and matrix poses; with it,
// for a human avatar, the local pose only. A human avatar gets its two human
// poses either way. The values, their mask and the motion record come with
// BindAvatarFrameOutput.
AvatarFrameOutput* CreateAvatarFrameOutput(const AvatarConstant& constant, bool motion,
                                           anivex::memory::Allocator& allocator);
// The values and their mask for the layout, and a reset motion record when
// `motion` is set. An output bound before is unbound first.
void BindAvatarFrameOutput(AvatarFrameOutput& output, bool motion, const ValueArrayConstant& layout,
                           anivex::memory::Allocator& allocator);
// Frees what the binding made and clears the three references.
void UnbindAvatarFrameOutput(AvatarFrameOutput& output, anivex::memory::Allocator& allocator);
void DestroyAvatarFrameOutput(AvatarFrameOutput* output, anivex::memory::Allocator& allocator);

// Values and mask for the layout; a reset motion record with root motion or
// a human avatar; for a human avatar its pose, and a second one unless
// `singleHumanPose`; both flags clear.
AnimationEvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant& layout, bool rootMotion, bool humanoid,
                                                  bool singleHumanPose, anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyEvaluationOutput(AnimationEvaluationOutput* output, anivex::memory::Allocator& allocator);
// Values, their flags and the motion's groups (root with `rootFlag`, the
// feet and the human parts as `mask` says for a human evaluation); with
// `human` also the human poses.
void CopyEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                          bool rootFlag, bool human, const HumanPoseMask& mask);
void CopyEvaluationMotion(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                          bool rootFlag, bool human, const HumanPoseMask& mask);
// The human pose's masked parts, and the second pose's when the destination
// has one.
void CopyEvaluationHumanPoses(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                              const HumanPoseMask& mask);
// The motion at rest (when there is one) and no longer valid.
void ResetEvaluationMotion(AnimationEvaluationOutput& output);
// The human poses present at rest, no longer valid.
void ResetEvaluationHumanPoses(AnimationEvaluationOutput& output);
