#include "engine/player/PlayerClasses.h"

#include "Runtime/Nova/NovaManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/settings/ResourceManager.h"
#include "engine/player/settings/RuntimeInitializeOnLoadManager.h"
#include "engine/player/time/TimeManager.h"

namespace
{
void InitializeInputManagerClass()
{
    InputManager::InitializeClass();
}
void CleanupInputManagerClass()
{
    InputManager::CleanupClass();
}

void RegisterOnce(const TypeRegistrationDesc& desc)
{
    if (TypeRegistry::FindByClassID(desc.record->classID) == nullptr)
        TypeRegistry::RegisterType(desc);
}
} // namespace

void RegisterPlayerClasses()
{
    TypeRegistrationDesc player{&PlayerSettings::s_TypeRecord};
    player.initialize = PlayerSettings::InitializeClass;
    player.postInitialize = PlayerSettings::InitializeClassGraphics;
    RegisterOnce(player);
    RegisterOnce({&BuildSettings::s_TypeRecord});
    RegisterOnce({&QualitySettings::s_TypeRecord});
    RegisterOnce({&ResourceManager::s_TypeRecord});
    TypeRegistrationDesc initializeOnLoad{&RuntimeInitializeOnLoadManager::s_TypeRecord};
    initializeOnLoad.initialize = RuntimeInitializeOnLoadManager::InitializeClass;
    initializeOnLoad.cleanup = RuntimeInitializeOnLoadManager::CleanupClass;
    RegisterOnce(initializeOnLoad);
    RegisterOnce({&TimeManager::s_TypeRecord});
    TypeRegistrationDesc input{&InputManager::s_TypeRecord};
    input.initialize = InitializeInputManagerClass;
    input.cleanup = CleanupInputManagerClass;
    RegisterOnce(input);
    // The script manager, script and text assets and script behaviours.
    RegisterNovaClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
}
