// Native side of the component lookups by managed type on a game object and
// on a component's game object.

#include <cstring>

#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ComponentSearch.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"

namespace
{
// Turns the managed self into a native game object. An object of another type makes the cast give
// null, which raises a managed null reference exception; the dereference below relies on that
// raise not returning.
GameObject& GameObjectOf(ScriptingObjectPtr self)
{
    GameObject* go = dynamic_object_cast<GameObject>(GetNativeObjectOrThrow(&self));
    if (go == nullptr)
        RaiseNullReferenceException("%s", "");
    return *go;
}

// Like GameObjectOf, but for a component: it also raises when the component has no game object, so
// callers can use the result unchecked.
GameObject& OwnerOf(ScriptingObjectPtr self)
{
    auto* component = dynamic_object_cast<Orvex::Component>(GetNativeObjectOrThrow(&self));
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
        RaiseNullReferenceException("%s", "");
    return *component->GetGameObjectPtr();
}

// Shared by the lookups that return one component. The query is filled by position, so the order
// of values must match the struct. It passes no result list, and a 1 after the recursive flag
// where the list lookups below pass 0.
ScriptingObjectPtr Single(GameObject& go, ScriptingObjectPtr type, bool recursive, bool includeInactive, bool upward)
{
    ComponentQuery query{&go, type, nullptr, recursive, 1, includeInactive, upward ? 1 : 0, 1};
    return FindComponentsOfType(query);
}

// The fast path writes into the pointer-sized slot just before the address
// the managed caller passes.
void WriteFastPathSlot(intptr_t address, ScriptingObjectPtr value)
{
    // With 8-byte pointers, an address of 0x1000 writes bytes 0xFF8 to 0xFFF. A zero address skips
    // the write, so callers need not test it.
    if (address != 0)
        std::memcpy(reinterpret_cast<void*>(address - static_cast<intptr_t>(sizeof(void*))), &value, sizeof(value));
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Not recursive, and inactive is passed as true, so the caller has no say in either.
    return Single(GameObjectOf(self), type, false, true, false);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    return Single(GameObjectOf(self), type, true, includeInactive, false);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Recursive and upward, with inactive fixed to false, unlike the child lookup, which takes
    // that choice from its caller.
    return Single(GameObjectOf(self), type, true, false, true);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, ScriptingObjectPtr resultList)
{
    // The reverse flag goes into the same position that Single fills with its upward flag. The
    // result list comes straight from the caller.
    ComponentQuery query{
        &GameObjectOf(self),           type, resultList, recursive, 0, includeInactive, reverse ? 1 : 0,
        useSearchTypeAsArrayReturnType};
    return FindComponentsOfType(query);
}

ScriptingObjectPtr GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t address)
{
    // The slot is cleared before self is resolved, because that step can raise; the caller then
    // finds null there and not an old value.
    WriteFastPathSlot(address, nullptr);
    ScriptingObjectPtr found = FindComponentOfTypeFast(&GameObjectOf(self), type);
    WriteFastPathSlot(address, found);
    return found;
}

ScriptingObjectPtr Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t address)
{
    WriteFastPathSlot(address, nullptr);
    // The search starts from the component's owner; otherwise the steps and their order match the
    // game object version.
    ScriptingObjectPtr found = FindComponentOfTypeFast(&OwnerOf(self), type);
    WriteFastPathSlot(address, found);
    return found;
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            ScriptingObjectPtr resultList)
{
    // Not recursive, inactive included, not reversed. The return value is dropped, so the caller
    // sees results only through resultList.
    ComponentQuery query{&OwnerOf(self), type, resultList, 0, 0, 1, 0, 1};
    FindComponentsOfType(query);
}
} // namespace

void RegisterComponentSearchInternalCalls()
{
    // The casts erase the function signatures, so the compiler cannot check them against the
    // managed declarations. When a parameter changes type or place, change both sides together.
    RegisterInternalCall("OrvexEngine.GameObject::GetComponent",
                         reinterpret_cast<const void*>(&GameObject_GetComponent));
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentInChildren",
                         reinterpret_cast<const void*>(&GameObject_GetComponentInChildren));
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentInParent",
                         reinterpret_cast<const void*>(&GameObject_GetComponentInParent));
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentsInternal",
                         reinterpret_cast<const void*>(&GameObject_GetComponentsInternal));
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentFastPath",
                         reinterpret_cast<const void*>(&GameObject_GetComponentFastPath));
    RegisterInternalCall("OrvexEngine.Component::GetComponentFastPath",
                         reinterpret_cast<const void*>(&Component_GetComponentFastPath));
    RegisterInternalCall("OrvexEngine.Component::GetComponentsForListInternal",
                         reinterpret_cast<const void*>(&Component_GetComponentsForListInternal));
}
