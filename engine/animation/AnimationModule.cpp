/*
 * Connects animation to the rest of the engine. RegisterAnimationModule puts the initialise and
 * clean-up functions in the global callback lists; the first of them creates the binding cache,
 * installs the animated skinning callback and publishes an AnivexAnimation object, through which
 * lower layers call in. That object adds no state: its methods forward to the binding cache and
 * the evaluator functions, or read the animator handed in. Clean-up withdraws the callbacks, then
 * deletes the interface and last the cache it forwards to.
 */
#include "engine/animation/AnimationModule.h"

#include <string>

#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "engine/animation/AnimatedSkinning.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/avatar/AvatarConstantRenames.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/AnimatedPropertyEvaluator.h"
#include "engine/animation/director/Playable.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/renderers/SkinningCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"

MessageDescriptor kDidModifyMotion("OnDidModifyMotion", 0);
MessageDescriptor kDidDeleteMotion("OnDidDeleteMotion", 0);
// Both go only to enabled receivers, and the game object keeps whether it has
// any in its supported-message mask, which the animator asks every frame.
MessageDescriptor kAnimatorMove("OnAnimatorMove",
                                kMessageSendToScripts | kMessageDontSendToDisabled | kMessageTrackedInSupportedMask);
MessageDescriptor kAnimatorIK("OnAnimatorIK",
                              kMessageSendToScripts | kMessageDontSendToDisabled | kMessageTrackedInSupportedMask,
                              &kTypeRecordInt);

// Takes the address of the caller's pointer so that it can be set to null after the delete; a
// second call with the same holder then does nothing.
void AnivexAnimation::DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** holder)
{
    if (holder == nullptr || *holder == nullptr)
        return;
    DeleteWithLabel(*holder, kMemAnimation);
    *holder = nullptr;
}

void AnivexAnimation::RegisterCustomBinding(const TypeRecord* type, int32_t index, IAnimationBinding* binding)
{
    GetAnimationBindingCache().RegisterCustomBinding(type, index, binding);
}

// Fills indices with the skeleton node of each bone hash and answers true only when every bone was
// found. The first miss stops the loop: with three bones and the second unknown, indices[0] is
// valid, indices[1] holds the negative result and indices[2] is untouched, so the array is not to
// be used after false.
bool AnivexAnimation::MapBonesToSkeleton(Animator& animator, const int32_t* hashes, int32_t count, int16_t* indices)
{
    // Bones that are real transforms are not mapped.
    if (animator.m_HasTransformHierarchy)
        return false;
    const AvatarConstant* constant = animator.GetAvatarConstant();
    const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    // An empty list counts as mapped. It is tested before the arrays, which may be null when there
    // is nothing to map.
    if (count <= 0)
        return true;
    if (hashes == nullptr || indices == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t node = FindSkeletonNode(skeleton, uint32_t(hashes[i]));
        indices[i] = int16_t(node);
        if (node >= 0)
            continue;
        Object* avatar = animator.m_Avatar;
        const std::string message = std::string("The input bones do not match the skeleton of the Avatar(") +
                                    (avatar ? avatar->GetName() : "NULL") +
                                    ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar "
                                    "is valid for the attached SkinnedMeshRenderer.";
        LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, avatar ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

namespace
{
// Marks the caches of state machine behaviour classes and of those shared
// between animators, as each cache is built.
void SetStateMachineBehaviourFlags(NovaScriptCache* cache)
{
    if (cache == nullptr || cache->klass == nullptr)
        return;
    ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage;
    // Without the engine's script image neither class can be looked up, and both flags keep the
    // values they had.
    if (image == nullptr)
        return;
    ScriptingClassPtr base = ScriptingClassFromName(image, "OrvexEngine", "StateMachineBehaviour");
    ScriptingClassPtr shared = ScriptingClassFromName(image, "OrvexEngine", "SharedBetweenAnimatorsAttribute");
    cache->isStateMachineBehaviour = base != nullptr && ScriptingClassHasParent(cache->klass, base) ? 1 : 0;
    cache->isSharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(cache->klass, shared) ? 1 : 0;
}
} // namespace

IAnimatedPropertyEvaluator* AnivexAnimation::CreateAnimatedPropertyEvaluator(const void* floatCurves,
                                                                             void* managedObject)
{
    if (floatCurves == nullptr)
        return nullptr;
    // The interface passes the curves untyped, so the pointer must really be to a dynamic_array of
    // FloatCurve; the cast checks nothing. The leading :: picks the free function, as the bare
    // name would find this method.
    return ::CreateAnimatedPropertyEvaluator(*static_cast<const dynamic_array<FloatCurve>*>(floatCurves),
                                             static_cast<ScriptingObjectPtr>(managedObject));
}

void InitializeAnimationModule()
{
    RegisterAvatarConstantRenames();
    if (!GetGlobalCallbacks().scriptCacheBuilt.Contains(&SetStateMachineBehaviourFlags))
        GetGlobalCallbacks().scriptCacheBuilt.Register(&SetStateMachineBehaviourFlags);
    CreateAnimationBindingCache();
    SetSkinningCallback(kSkinningCallbackAnimated, &ComputeAnimatedSkinningMatrices);
    // An interface already published is kept; setting a new one over it would leak the old object.
    if (GetAnimationInterface() != nullptr)
        return;
    SetAnimationInterface(NewWithLabel(AnivexAnimation, kMemAnimation));
}

void CleanupAnimationModule()
{
    GetGlobalCallbacks().scriptCacheBuilt.Unregister(&SetStateMachineBehaviourFlags);
    SetSkinningCallback(kSkinningCallbackAnimated, nullptr);
    IAnimation* animation = GetAnimationInterface();
    if (animation != nullptr)
        DeleteWithLabel(animation, kMemAnimation);
    // Cleared after the delete so that nobody is handed the dead object and a later initialisation
    // makes a new one.
    SetAnimationInterface(nullptr);
    DestroyAnimationBindingCache();
}

void RegisterAnimationModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializeModules.Contains(&InitializeAnimationModule))
        callbacks.initializeModules.Register(&InitializeAnimationModule);
    if (!callbacks.shutdownModules.Contains(&CleanupAnimationModule))
        callbacks.shutdownModules.Register(&CleanupAnimationModule);
}
