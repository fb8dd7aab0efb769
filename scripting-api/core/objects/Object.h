#pragma once
// OrvexEngine.Object: the managed base of every wrapper of an engine object.
// It holds only the engine object's address, which the engine clears when the
// object is destroyed; from then on the wrapper compares equal to null.

#include <cstdint>

#include "System/Type.h"
#include "zaltro/array.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class Object : public System::Object
{
    ZALTRO_DECLARE(Object)
public:
    intptr_t m_CachedPtr;

    void ctor() {}

    // The equality rule: null equals null; null equals a wrapper whose engine
    // object is gone; otherwise reference identity.
    static bool CompareBaseObjects(const Object* lhs, const Object* rhs);
    // Hooks that make Ref<T> of every wrapper class follow that rule.
    static bool ZaltroEngineIsNull(const Object* o) { return o == nullptr || o->m_CachedPtr == 0; }
    static bool ZaltroEngineEquals(const Object* a, const Object* b) { return CompareBaseObjects(a, b); }

    static bool Equal(Ref<Object> lhs, Ref<Object> rhs) { return CompareBaseObjects(lhs.get(), rhs.get()); }
    static bool NotEqual(Ref<Object> lhs, Ref<Object> rhs) { return !CompareBaseObjects(lhs.get(), rhs.get()); }
    static bool IsAlive(Ref<Object> o) { return !CompareBaseObjects(o.get(), nullptr); }
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override { return System::Object::GetHashCode(); }
    static bool HasNativeObject(Ref<Object> o) { return o->m_CachedPtr != 0; }
    intptr_t GetEnginePointer() { return m_CachedPtr; }
    static void RequireArgument(Ref<System::Object> argument, Ref<System::String> message);

    static Ref<Object> Instantiate(Ref<Object> source);
    static void Destroy(Ref<Object> obj);
    static void Destroy(Ref<Object> obj, float delay);
    static void DestroyImmediate(Ref<Object> obj);
    static void DestroyImmediate(Ref<Object> obj, bool allowDestroyingAssets);
    static Ref<zaltro::Array<Ref<Object>>> FindObjectsOfType(Ref<System::Type> type);
    static Ref<Object> FindFirstObjectOfType(Ref<System::Type> type);
    static void DontDestroyOnLoad(Ref<Object> target);
    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);
    void set_hideFlags(int32_t value);
    Ref<System::String> ToString() override;
};
} // namespace OrvexEngine
