#include "engine/animation/AnimationModule.h"

#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/director/Playable.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"

MessageDescriptor kDidModifyMotion("OnDidModifyMotion", 0);
MessageDescriptor kDidDeleteMotion("OnDidDeleteMotion", 0);
MessageDescriptor kAnimatorMove("OnAnimatorMove", kMessageSendToScripts);
MessageDescriptor kAnimatorIK("OnAnimatorIK", kMessageSendToScripts, &kTypeRecordInt);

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

void InitializeAnimationModule()
{
    CreateAnimationBindingCache();
    if (GetAnimationInterface() != nullptr)
        return;
    SetAnimationInterface(NewWithLabel(AnivexAnimation, kMemAnimation));
}

void CleanupAnimationModule()
{
    IAnimation* animation = GetAnimationInterface();
    if (animation != nullptr)
        DeleteWithLabel(animation, kMemAnimation);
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
