#pragma once
// RuntimeAnimatorController: the base of controllers an animator plays; it
// keeps the list of its dependents (told when it changes) and its links into
// its clips' dependency lists. AnimatorController: the compiled layers and
// state machines as one blob in its own allocator, the names of the blob's
// hashes, its clips and its state machine behaviours.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/DependencyList.h"
#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"

class NovaBehaviour;
struct ClipBindingSet;
class MessageDescriptor;

extern MessageDescriptor kDidModifyAnimatorController; // "OnDidModifyAnimatorController"
// "OnDidModifyOverrideClip": the clips a controller plays for its states changed;
// nothing here sends it, the animator answers it.
extern MessageDescriptor kDidModifyOverrideClip;
// "OnDidModifyAvatar": an avatar tells its users that it changed.
extern MessageDescriptor kDidModifyAvatar;

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;
    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateRangePair
{
    StateKey first;
    StateRange second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct StateMachineBehaviourVectorDescription
{
    dynamic_array<StateRangePair> m_StateMachineBehaviourRanges{kMemDynamicArray};
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices = dynamic_array<uint32_t>(kMemDynamicArray);
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // The behaviour run of a state of a layer, or null.
    const StateRange* FindRange(uint32_t stateID, int32_t layerIndex) const;
};

struct NameTableEntry
{
    uint32_t first = 0;
    CoreString second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class RuntimeAnimatorController : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
        : NamedObject(label, mode), m_Dependents(this), m_ClipLinks(this)
    {
    }

    void CleanupBeforeDestroy() override;

    virtual const ControllerConstant* GetControllerConstant(bool flag) = 0;
    // The union of the bindings of the controller's clips, built once after
    // load; null before that or without constant data.
    virtual const ClipBindingSet* GetClipBindingSet() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetClipList() = 0;
    virtual CoreString GetNameForHash(uint32_t hash) const = 0;
    virtual const dynamic_array<PPtr<NovaBehaviour>>& GetBehaviourList() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourRanges() const = 0;
    virtual bool GetMultiThreadedFlag() const = 0;
    virtual void RebuildClipLinks();
    virtual dynamic_array<PPtr<AnimationClip>> CopyClipList() = 0;

    DependencyList& GetDependents() { return m_Dependents; }
    // Tells every animator and controller playable that plays the controller
    // (last linked first).
    void SendControllerMessage(const MessageDescriptor& message) { SendMessageToDependents(m_Dependents, message); }
    DependencyList& GetClipLinks() { return m_ClipLinks; }

protected:
    DependencyList m_Dependents;
    DependencyList m_ClipLinks;
};

class AnimatorController : public RuntimeAnimatorController
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    const ControllerConstant* GetControllerConstant(bool flag) override { return m_Controller; }
    const ClipBindingSet* GetClipBindingSet() const override { return m_ClipBindingSet; }
    const dynamic_array<PPtr<AnimationClip>>& GetClipList() override
    {
        GetControllerConstant(true);
        return m_AnimationClips;
    }
    CoreString GetNameForHash(uint32_t hash) const override;
    const dynamic_array<PPtr<NovaBehaviour>>& GetBehaviourList() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourRanges() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedFlag() const override { return m_MultiThreadedStateMachine; }
    dynamic_array<PPtr<AnimationClip>> CopyClipList() override { return m_AnimationClips; }

    // The data tools build the blob in the controller's allocator.
    anivex::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetControllerConstant(ControllerConstant* constant, uint32_t size);
    // Inserts unless the hash is named already (the first name stays).
    void AddName(uint32_t hash, const char* name);
    // A stored blob whose indices do not fit its own arrays is dropped with a
    // message (the controller then plays nothing).
    bool IsValid() const { return m_Controller != nullptr; }

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<NovaBehaviour>> m_StateMachineBehaviours{kMemDynamicArray};
    bool m_MultiThreadedStateMachine = true;

private:
    void ClearData();
    void EnsureController(uint32_t reserveBytes);
    void ValidateAfterRead();

    anivex::memory::ChainedAllocator m_Allocator;
    ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    // Lives in m_Allocator, with the constant.
    ClipBindingSet* m_ClipBindingSet = nullptr;
    dynamic_array<NameTableEntry> m_TOS{kMemDynamicArray};
};
