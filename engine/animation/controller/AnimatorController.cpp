// The animator controller asset.
//
//   1. RuntimeAnimatorController
//   2. AnimatorController life cycle and queries
//   3. the transfer routine
#include "engine/animation/controller/AnimatorController.h"

#include <algorithm>

#include "Runtime/Nova/NovaBehaviour.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/controller/ControllerTransfers.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(RuntimeAnimatorController, "RuntimeAnimatorController", "",
                          kClassID_RuntimeAnimatorController, true, false)
ORVEX_DEFINE_OBJECT_CLASS(AnimatorController, "AnimatorController", "", kClassID_AnimatorController, false, false)

MessageDescriptor kDidModifyAnimatorController("OnDidModifyAnimatorController", 0);
MessageDescriptor kDidModifyOverrideClip("OnDidModifyOverrideClip", 0);
MessageDescriptor kDidModifyAvatar("OnDidModifyAvatar", 0);

namespace
{
// A "map" stored as an array of "pair" records.
template <typename T> struct StoredMapProxy : dynamic_array<T>
{
    StoredMapProxy() : dynamic_array<T>(kMemTempAlloc) {}
};
} // namespace

template <typename T> struct SerializeTraits<StoredMapProxy<T>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef T value_type;
};

void UpgradeLeafClipIDs(StateConstant& state, const dynamic_array<LeafInfoConstant>& leafInfos)
{
    for (uint32_t t = 0; t < state.m_BlendTreeConstantArray.count; ++t)
    {
        BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        if (tree == nullptr)
            continue;
        for (uint32_t n = 0; n < tree->m_NodeArray.count; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            const uint32_t id = node->m_ClipID;
            for (const LeafInfoConstant& info : leafInfos)
                for (size_t l = 0; l < info.m_IDArray.size(); ++l)
                    if (info.m_IDArray[l] == id)
                        node->m_ClipID = info.m_IndexOffset + uint32_t(l);
        }
    }
}

template <class TransferFunction> void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    StoredMapProxy<StateRangePair> ranges;
    ranges.assign(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end());
    transfer.Transfer(ranges, "m_StateMachineBehaviourRanges");
    if constexpr (TransferFunction::kIsReading)
        m_StateMachineBehaviourRanges.assign(ranges.begin(), ranges.end());
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    transfer.Align();
}

const StateRange* StateMachineBehaviourVectorDescription::FindRange(uint32_t stateID, int32_t layerIndex) const
{
    for (const StateRangePair& p : m_StateMachineBehaviourRanges)
        if (p.first.m_StateID == stateID && p.first.m_LayerIndex == layerIndex)
            return &p.second;
    return nullptr;
}

// ---- 1. RuntimeAnimatorController

template <class TransferFunction> void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    SendControllerMessage(kDidModifyAnimatorController);
    ClearLinks(m_ClipLinks);
    ClearLinks(m_Dependents);
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    dynamic_array<PPtr<AnimationClip>> clips = CopyClipList();
    ClearLinks(m_ClipLinks);
    ReserveLinks(m_ClipLinks, int32_t(clips.size()));
    for (const PPtr<AnimationClip>& ref : clips)
        if (AnimationClip* clip = ref)
            clip->AddDependency(m_ClipLinks);
}

// ---- 2. AnimatorController

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(4096, label)
{
}

AnimatorController::~AnimatorController()
{
    m_Allocator.Release();
}

namespace
{
void PassOnClipChange(void* receiver, int32_t, MessageData&)
{
    AnimatorController* controller = static_cast<AnimatorController*>(receiver);
    controller->SendControllerMessage(kDidModifyAnimatorController);
}
} // namespace

void AnimatorController::InitializeClass()
{
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMotion, &PassOnClipChange);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidDeleteMotion, &PassOnClipChange);
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}

void AnimatorController::ClearData()
{
    m_Controller = nullptr;
    m_ClipBindingSet = nullptr;
    m_TOS.clear();
    m_Allocator.Release();
    m_AnimationClips.clear();
    m_StateMachineBehaviours.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::CleanupBeforeDestroy()
{
    ClearData();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_ClipBindingSet != nullptr || m_Controller == nullptr)
        return;
    RebuildClipLinks();
    // Missing clips keep their places (null entries) so that the set's maps
    // stay indexed like the clip list.
    m_ClipBindingSet = CreateClipBindingSetFromReferences(GetClipList(), m_Allocator);
}

CoreString AnimatorController::GetNameForHash(uint32_t hash) const
{
    auto it = std::lower_bound(m_TOS.begin(), m_TOS.end(), hash,
                               [](const NameTableEntry& e, uint32_t h) { return e.first < h; });
    if (it != m_TOS.end() && it->first == hash)
        return it->second;
    return CoreString();
}

void AnimatorController::AddName(uint32_t hash, const char* name)
{
    auto it = std::lower_bound(m_TOS.begin(), m_TOS.end(), hash,
                               [](const NameTableEntry& e, uint32_t h) { return e.first < h; });
    if (it != m_TOS.end() && it->first == hash)
        return;
    const size_t at = size_t(it - m_TOS.begin());
    NameTableEntry entry;
    entry.first = hash;
    entry.second = name;
    m_TOS.push_back(entry);
    std::rotate(m_TOS.begin() + at, m_TOS.end() - 1, m_TOS.end());
}

void AnimatorController::SetControllerConstant(ControllerConstant* constant, uint32_t size)
{
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::EnsureController(uint32_t reserveBytes)
{
    if (m_Controller != nullptr)
        return;
    // A stored size is a hint for one block; an absurd one is not followed.
    if (reserveBytes <= 64u * 1024u * 1024u)
        m_Allocator.Reserve(reserveBytes);
    void* memory = m_Allocator.Allocate(sizeof(ControllerConstant), 16);
    m_Controller = memory ? new (memory) ControllerConstant() : nullptr;
}

void AnimatorController::ValidateAfterRead()
{
    if (m_Controller == nullptr)
        return;
    const char* problem = nullptr;
    if (ValidateControllerConstant(*m_Controller, uint32_t(m_AnimationClips.size()), &problem))
        return;
    LogReport(FormatString("Animator controller '%s' has damaged state machine data (%s) and will not play", GetName(),
                           problem)
                  .c_str(),
              0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0, this);
    m_Controller = nullptr;
    m_ClipBindingSet = nullptr;
    m_Allocator.Release();
}

// ---- 3. transfer

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    constexpr bool kTypeTree = TransferFunction::kKindID == kTransferKindTypeTreeBuild;
    constexpr bool kRemap = TransferFunction::kKindID == kTransferKindReferenceRemap;
    if constexpr (!TransferFunction::kIsReading && !kTypeTree && !kRemap)
        EnsureController(0);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (kTypeTree)
    {
        ControllerConstant scratch;
        transfer.Transfer(scratch, "m_Controller");
    }
    else if constexpr (!kRemap)
    {
        if constexpr (TransferFunction::kIsReading)
            EnsureController(m_ControllerSize);
        ScopedBlobAllocator blob(&m_Allocator);
        if (m_Controller != nullptr)
            transfer.Transfer(*m_Controller, "m_Controller");
    }
    StoredMapProxy<NameTableEntry> names;
    if constexpr (!TransferFunction::kIsReading)
        names.assign(m_TOS.begin(), m_TOS.end());
    transfer.Transfer(names, "m_TOS");
    if constexpr (TransferFunction::kIsReading)
    {
        m_TOS.clear();
        for (const NameTableEntry& e : names)
            AddName(e.first, e.second.c_str());
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", 1);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        ValidateAfterRead();
}

ORVEX_IMPLEMENT_TRANSFERS(AnimatorController)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(AnimatorController)
