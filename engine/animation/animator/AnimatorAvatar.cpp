// The Animator's avatar: its frame records, the binding of the avatar
// skeleton to the hierarchy, and the avatar and IK steps of the evaluate pass.
#include <algorithm>
#include <unordered_map>

#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorFrameUpdate.h"
#include "engine/animation/avatar/AvatarSteps.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"

// Handing in the current constant answers true before the guard is looked at, even inside a
// callback. Otherwise the old bindings and records go first and new records are made from the new
// constant; the transforms are matched again only when the animator next binds.
bool Animator::SetAvatarConstant(const AvatarConstant* constant)
{
    // The animator's own default, handed back, stays as it is.
    if (constant == m_AvatarConstant && (m_OwnAvatarConstant == nullptr || constant != nullptr))
        return true;
    // Any guard bit refuses, so an "OnAnimatorIK" receiver gets false here: RunIKCallbacks holds
    // bit 4 while it runs.
    if (m_CallbackGuard != 0)
        return false;
    if (m_Bound)
        Unbind();
    // Comes before the assignment below because it sets m_AvatarConstant to null. It acts only if
    // a default is still there after the unbinding.
    ReleaseDefaultAvatarConstant();
    DestroyAvatarRecords();
    m_AvatarConstant = constant;
    CreateAvatarRecords();
    NoteAnimatorBatchChange();
    return true;
}

// A constant handed in wins over the default. The default is held in both pointers, and
// m_OwnAvatarConstant being set is what marks it as the animator's to free.
void Animator::MakeDefaultAvatarConstant()
{
    if (m_AvatarConstant != nullptr || !m_HasTransformHierarchy)
        return;
    m_OwnAvatarConstant =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), m_AvatarAllocator);
    m_AvatarConstant = m_OwnAvatarConstant;
    CreateAvatarRecords();
}

void Animator::ReleaseDefaultAvatarConstant()
{
    if (m_OwnAvatarConstant == nullptr)
        return;
    // The records go before the constant because the scratch and the output were created from it.
    DestroyAvatarRecords();
    DestroyAvatarConstant(m_OwnAvatarConstant, m_AvatarAllocator);
    m_OwnAvatarConstant = nullptr;
    m_AvatarConstant = nullptr;
}

// Overwrites the record pointers without freeing them, so callers must have destroyed the old
// records. With a null constant no records are made, and IsHumanAvatar then answers false.
void Animator::CreateAvatarRecords()
{
    if (m_AvatarConstant == nullptr)
        return;
    m_AvatarInput = CreateAvatarFrameInput(m_AvatarAllocator);
    m_AvatarMemory = CreateAvatarMemory(m_AvatarAllocator);
    m_AvatarScratch = CreateAvatarScratch(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarOutput = CreateAvatarFrameOutput(*m_AvatarConstant, true, m_AvatarAllocator);
}

// Frees in the reverse order of creation. The pointers go to null because IsHumanAvatar and the
// getters test them, and the skeleton lists are emptied so that no later write uses them.
void Animator::DestroyAvatarRecords()
{
    DestroyAvatarFrameOutput(m_AvatarOutput, m_AvatarAllocator);
    DestroyAvatarScratch(m_AvatarScratch, m_AvatarAllocator);
    DestroyAvatarMemory(m_AvatarMemory, m_AvatarAllocator);
    DestroyAvatarFrameInput(m_AvatarInput, m_AvatarAllocator);
    m_AvatarOutput = nullptr;
    m_AvatarScratch = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarInput = nullptr;
    m_SkeletonTransforms.clear();
    m_SkeletonDefaults.clear();
}

// The gate of the IK steps below: once it holds, they use the constant, output and scratch without
// testing them again.
bool Animator::IsHumanAvatar() const
{
    return m_AvatarConstant != nullptr && m_AvatarOutput != nullptr && m_AvatarOutput->humanPose != nullptr &&
           m_AvatarScratch != nullptr && m_AvatarScratch->poses[0] != nullptr;
}

float Animator::HumanScale() const
{
    if (!IsHumanAvatar() || m_AvatarConstant->m_AvatarHuman.IsNull())
        return 1.0f;
    return m_AvatarConstant->m_AvatarHuman.Get()->scale;
}

// PrepareAvatarIK fills this pose anew for each evaluation, so goals set before it are
// overwritten. The pose belongs to the avatar records and goes with them.
HumanPose* Animator::GetIKPose()
{
    return IsHumanAvatar() ? m_AvatarOutput->secondHumanPose : nullptr;
}

const SkeletonPose* Animator::GetAvatarSkeletonPose() const
{
    return m_AvatarOutput ? m_AvatarOutput->avatarLocalPose : nullptr;
}

void Animator::BindAvatarSkeleton()
{
    m_SkeletonTransforms.clear();
    m_SkeletonDefaults.clear();
    if (!IsHumanAvatar() || m_AvatarConstant->m_AvatarSkeleton.IsNull())
        return;
    // emplace keeps the first entry, so when two transforms share a path hash, the one earlier in
    // m_Hierarchy is taken.
    std::unordered_map<uint32_t, Transform*> byPath;
    for (const HierarchyBinding& h : m_Hierarchy)
        byPath.emplace(h.pathHash, h.transform);
    const Skeleton& skeleton = *m_AvatarConstant->m_AvatarSkeleton.Get();
    // Indexed by skeleton node, with null for a node without a transform: if only node 2 of 4
    // matches, the list is null, null, transform, null.
    m_SkeletonTransforms.assign(skeleton.m_Count, nullptr);
    bool any = false;
    // The root node stands for the animator's own transform, which root
    // motion moves: the skeleton is written from its second node on.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        auto it = byPath.find(skeleton.m_ID[i]);
        if (it != byPath.end() && it->second != m_OwnTransform)
        {
            m_SkeletonTransforms[i] = it->second;
            any = true;
        }
    }
    if (!any)
        m_SkeletonTransforms.clear();
    // Runs parallel to m_SkeletonTransforms, with identity where no transform is. Scale is not
    // kept because WriteAvatarSkeleton writes only position and rotation.
    m_SkeletonDefaults.assign(m_SkeletonTransforms.size(), {Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1)});
    for (size_t i = 0; i < m_SkeletonTransforms.size(); ++i)
        if (const Transform* t = m_SkeletonTransforms[i])
            m_SkeletonDefaults[i] = {t->GetLocalPosition(), t->GetLocalRotation()};
}

void Animator::PrepareAvatarIK()
{
    // The frame output takes its motion record when the animator binds.
    if (!IsHumanAvatar() || m_AvatarOutput->motion == nullptr)
        return;
    const AvatarConstant& c = *m_AvatarConstant;
    AvatarFrameInput& input = *m_AvatarInput;
    AvatarFrameOutput& output = *m_AvatarOutput;
    input.deltaTime = m_AvatarDeltaTime;
    input.linearVelocityBlending = m_LinearVelocityBlending;
    // The graph's human poses and its request for IK on the feet, as the
    // animation pass left them; without a written pose the pose at rest,
    // with no goals and no look-at.
    input.ikOnFeet = m_Final.ikOnFeet;
    if (m_Final.hasHumanPose && m_Final.humanPoseCount > 0)
    {
        HumanPoseCopy(*output.humanPose, m_Final.humanPoses[0], false);
        // The second pose is the one the IK passes solve. With one pose given, index 0 fills both;
        // with two or more, index 1 goes here.
        HumanPoseCopy(*output.secondHumanPose, m_Final.humanPoses[m_Final.humanPoseCount > 1 ? 1 : 0], false);
    }
    else
    {
        HumanPoseSetIdentity(*output.humanPose);
        HumanPoseSetIdentity(*output.secondHumanPose);
    }
    ResetMotionRecord(*output.motion);
    output.motion->deltaTime = input.deltaTime;
    ClearFirstEval(*m_AvatarMemory, input.deltaTime);
    UpdateFeetPivot(c, input, *m_AvatarMemory, *m_AvatarScratch, output);
    IntegrateRootMotion(c, input, output, *m_AvatarMemory, *m_AvatarScratch);
    // One pose is enough when every bound output is a controller playable
    // of one layer.
    bool copy = input.singleHumanPose;
    if (!copy)
    {
        // Two outputs with two one-layer playables give true; a playable with two layers, or two
        // outputs sharing one playable, give false.
        copy = m_ControllerPlayables.size() == m_BoundOutputs.size();
        for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
            copy = copy && playable->GetLayerCount() <= 1;
    }
    RetargetHumanPose(c, input, output, *m_AvatarMemory, *m_AvatarScratch, copy);
    // Lets the first apply run without any callback; from then on RunIKCallbacks sets the flag for
    // each layer.
    m_AvatarScratch->runIKAndSkeleton = true;
}

void Animator::ApplyAvatarIK()
{
    if (!IsHumanAvatar() || !m_AvatarScratch->runIKAndSkeleton)
        return;
    // The solve comes first, as the skeleton pose is written from its result. Transforms are left
    // to WriteAvatarSkeleton, on the main thread.
    SolveAvatarIK(*m_AvatarConstant, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarScratch, m_AvatarScratch->computeHints);
    WriteAvatarSkeletonPose(*m_AvatarConstant, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarScratch);
}

void Animator::WriteAvatarSkeleton()
{
    if (!IsHumanAvatar() || !m_AvatarScratch->runIKAndSkeleton || !m_AvatarMemory->m_SkeletonPoseOutputReady)
        return;
    const SkeletonPose* pose = m_AvatarOutput->avatarLocalPose;
    if (pose == nullptr || !m_Bound)
        return;
    // While this bit is set SetAvatarConstant refuses, so the pose read in the loop cannot be
    // freed under it.
    m_CallbackGuard |= 0x10;
    // Bounded by both lists, and an empty transform list writes nothing. Node 0 is left out, as in
    // BindAvatarSkeleton.
    for (size_t i = 1; i < m_SkeletonTransforms.size() && i < pose->m_Count; ++i)
    {
        Transform* t = m_SkeletonTransforms[i];
        if (t == nullptr)
            continue;
        const xform& x = pose->m_X[uint32_t(i)];
        t->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
        t->SetLocalRotation(Normalize(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)));
    }
    m_CallbackGuard &= ~0x10u;
}

int Animator::GetIKLayerCount() const
{
    if (!IsHumanAvatar() || m_ControllerPlayables.empty())
        return 0;
    // The own controller playable may have been made since the collection.
    const int own = m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerCount() : 0;
    // The collected maximum is never lowered, so this may exceed the layers now present;
    // RunIKCallbacks finds no pass for such a layer.
    return std::max(int(m_MaxLayerCount), own);
}

void Animator::RunIKCallbacks(int layer)
{
    if (!IsHumanAvatar() || m_ControllerPlayables.empty())
        return;
    // Some ready controller playable of the bound outputs asks for the IK
    // pass on this layer.
    bool pass = false;
    // IsReady and the range test come before GetConstant, so the layer array is never indexed past
    // a playable's layers.
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        pass = pass || (playable->IsReady() && layer >= 0 && layer < playable->GetLayerCount() &&
                        playable->GetConstant()->m_LayerArray[uint32_t(layer)]->m_IKPass);
    // Stored before the return, so a layer without the pass also turns off the apply and the write
    // that follow it.
    m_AvatarScratch->runIKAndSkeleton = pass;
    if (!pass)
        return;
    GameObject* go = GetGameObjectPtr();
    m_CallbackGuard |= 4;
    if (go != nullptr && go->HasMessageReceiver(kAnimatorIK))
    {
        MessageData data(&kTypeRecordInt, int32_t(layer));
        go->SendNativeMessage(kAnimatorIK, data);
    }
    // Asked after the message, so a binding that its receivers undid is taken into account.
    if (m_Bound)
        SendStateMachineBehaviourMessages(kStateMessageIK);
    m_CallbackGuard &= ~4u;
}
