// Registration of the object system's own classes. Feature modules add their
// registration functions with AddNativeClassRegistration before start-up.
#include <vector>

#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
// Built on first use, so a module can add its function from a static initialiser whatever the
// order of the source files.
std::vector<void (*)()>& ModuleRegistrations()
{
    static std::vector<void (*)()> list;
    return list;
}
} // namespace

void AddNativeClassRegistration(void (*registerClasses)())
{
    ModuleRegistrations().push_back(registerClasses);
}

void RegisterAllNativeClasses()
{
    // The built-in classes go in before the module functions run. Repeating the whole pass is
    // harmless here, since RegisterType accepts a record it already holds.
    for (TypeRecord* r :
         {&Object::s_TypeRecord, &NamedObject::s_TypeRecord, &GameObject::s_TypeRecord, &Orvex::Component::s_TypeRecord,
          &Behaviour::s_TypeRecord, &Transform::s_TypeRecord, &UI::RectTransform::s_TypeRecord,
          &GameManager::s_TypeRecord, &GlobalGameManager::s_TypeRecord, &LevelGameManager::s_TypeRecord,
          &DelayedCallManager::s_TypeRecord, &TagManager::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    // Rect transforms of older data stored their anchored position as "m_Position".
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    // Keeps the rule to one registration per process, even when this function runs again.
    static bool s_RulesRegistered = false;
    if (!s_RulesRegistered)
    {
        RegisterSingleInstanceComponent(&Transform::s_TypeRecord);
        s_RulesRegistered = true;
    }
    // Runs in the order of adding. A module function must not add another one from here: growing
    // the vector would invalidate this loop.
    for (void (*fn)() : ModuleRegistrations())
        fn();
}
