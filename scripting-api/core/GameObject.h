/*
 * Gives scripts their handle on an object of the scene and the typed lookups built on it. Each
 * generic form turns its C++ type T into a System::Type through T::StaticClass(), calls the
 * overload that takes a Type, and narrows the result to Ref<T>. Component::GetComponent<T>() goes
 * through the owning game object, so a lookup from a component and one from its object take the
 * same path.
 */
#pragma once
// OrvexEngine.GameObject: a named object of the scene holding components.
// Nearly every member is an internal call; the managed side adds the
// constructors, default arguments and the generic lookups.

#include <cstdint>

#include "System/Type.h"
#include "core/Component.h"
#include "zaltro/array.h"

namespace OrvexEngine
{
// A forward declaration is enough, as Transform appears here only inside Ref in a return type.
class Transform;

class GameObject : public Object
{
    ZALTRO_DECLARE(GameObject)
public:
    void ctor();
    void ctor(Ref<System::String> name);
    void ctor(Ref<System::String> name, Ref<zaltro::Array<Ref<System::Type>>> components);

    Ref<Component> AddComponent(Ref<System::Type> type);
    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive);
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    // Fills the list when one is given (the result is then null).
    Ref<System::Object> GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayReturnType,
                                              bool recursive, bool includeInactive, bool reverse,
                                              Ref<System::Object> resultList);
    Ref<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    Ref<System::String> get_tag();
    static Ref<zaltro::Array<Ref<GameObject>>> FindGameObjectsWithTag(Ref<System::String> tag);
    static Ref<GameObject> Find(Ref<System::String> name);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, int32_t options);
    // Both short forms end in the three-argument call with a null value; this one also sets
    // options to 0.
    void SendMessage(Ref<System::String> methodName) { SendMessage(methodName, nullptr, 0); }
    void SendMessage(Ref<System::String> methodName, int32_t options) { SendMessage(methodName, nullptr, options); }

    // The inner call has an argument, so it can't pick this template, which takes none, and
    // recurse.
    template <class T> Ref<T> GetComponent()
    {
        return zaltro::IsInst<T>(GetComponent(System::Type::GetTypeFromClass(T::StaticClass())));
    }
    template <class T> Ref<T> AddComponent()
    {
        return zaltro::IsInst<T>(AddComponent(System::Type::GetTypeFromClass(T::StaticClass())));
    }
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return zaltro::IsInst<T>(
            GetComponentInChildren(System::Type::GetTypeFromClass(T::StaticClass()), includeInactive));
    }
    template <class T> Ref<T> GetComponentInParent()
    {
        return zaltro::IsInst<T>(GetComponentInParent(System::Type::GetTypeFromClass(T::StaticClass())));
    }
};

// Runs the search on the game object, so a component finds its siblings.
template <class T> Ref<T> Component::GetComponent()
{
    return get_gameObject()->template GetComponent<T>();
}

// The generic forms of the object lookups.
template <class T> Ref<T> FindObjectOfType()
{
    return zaltro::IsInst<T>(Object::FindFirstObjectOfType(System::Type::GetTypeFromClass(T::StaticClass())));
}
// The copy is made through the base Object reference, which selects Object::Instantiate; IsInst
// then brings the result back to the type of the original.
template <class T> Ref<T> Instantiate(Ref<T> original)
{
    return zaltro::IsInst<T>(Object::Instantiate(Ref<Object>(original.get())));
}
} // namespace OrvexEngine
