#pragma once
// OrvexEngine.GameObject: a named object of the scene holding components.
// Nearly every member is an internal call; the managed side adds the
// constructors, default arguments and the generic lookups.

#include <cstdint>

#include "System/Type.h"
#include "core/objects/Component.h"
#include "zaltro/array.h"

namespace OrvexEngine
{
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
    void SendMessage(Ref<System::String> methodName) { SendMessage(methodName, nullptr, 0); }
    void SendMessage(Ref<System::String> methodName, int32_t options) { SendMessage(methodName, nullptr, options); }

    // The generic members: the type object of T for the type, and the result
    // cast back to T (a result of another class raises the cast exception).
    template <class T> Ref<T> GetComponent() { return FastPath<T>(this, kGameObjectFastPath); }
    template <class T> Ref<T> AddComponent() { return zaltro::Cast<T>(AddComponent(TypeOf<T>())); }
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return zaltro::Cast<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
    }
    template <class T> Ref<T> GetComponentInParent() { return zaltro::Cast<T>(GetComponentInParent(TypeOf<T>())); }
    template <class T> Ref<zaltro::Array<Ref<T>>> GetComponents()
    {
        return zaltro::Cast<zaltro::Array<Ref<T>>>(
            GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
    }
    template <class T> Ref<zaltro::Array<Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return zaltro::Cast<zaltro::Array<Ref<T>>>(
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T> void GetComponents(Ref<System::Object> results)
    {
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results);
    }
    template <class T> void GetComponentsInChildren(bool includeInactive, Ref<System::Object> results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, results);
    }
    template <class T> void GetComponentsInParent(bool includeInactive, Ref<System::Object> results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results);
    }

    template <class T> static Ref<System::Type> TypeOf() { return System::Type::GetTypeFromClass(T::StaticClass()); }
    enum FastPathOwner
    {
        kGameObjectFastPath,
        kComponentFastPath
    };
    // The cast record: the native side writes the component into the slot
    // just before the address it gets.
    template <class T> static Ref<T> FastPath(Object* self, FastPathOwner owner)
    {
        struct
        {
            T* result;
            void* spare;
        } record{nullptr, nullptr};
        CallFastPath(self, owner, TypeOf<T>(), reinterpret_cast<intptr_t>(&record.spare));
        return Ref<T>(record.result);
    }
    static void CallFastPath(Object* self, FastPathOwner owner, Ref<System::Type> type, intptr_t address);
};

template <class T> Ref<T> Component::GetComponent()
{
    return GameObject::FastPath<T>(this, GameObject::kComponentFastPath);
}

// The generic forms of the object lookups.
template <class T> Ref<T> FindObjectOfType()
{
    return zaltro::Cast<T>(Object::FindFirstObjectOfType(System::Type::GetTypeFromClass(T::StaticClass())));
}
template <class T> Ref<T> Instantiate(Ref<T> original)
{
    return zaltro::Cast<T>(Object::Instantiate(Ref<Object>(original.get())));
}
} // namespace OrvexEngine
