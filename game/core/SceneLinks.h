#pragma once
// Members of neighbouring scene behaviours reached by their managed names.
// The story event player, the sound player, the window stack and the guide
// pager belong to the gameplay and presentation archives, which are written
// beside the core; the core reaches the few members it needs of them through
// the runtime's metadata, so that it builds and runs whichever of them have
// landed. A missing member is reported once per name and treated as absent.
// Once a class has landed its callers here may turn into direct calls.

#include <cstdint>

#include "zaltro/object.h"

namespace SceneLinks
{
// The object in the reference field `name` of the owner's class; null when
// the owner is null, has no such field or the field holds no `T`.
Ref<System::Object> Field(const Ref<System::Object>& owner, const char* name);
template <class T> Ref<T> FieldAs(const Ref<System::Object>& owner, const char* name)
{
    return zaltro::IsInst<T>(Field(owner, name));
}
// Element `index` of the list or array in the reference field; null outside it.
Ref<System::Object> ListElement(const Ref<System::Object>& owner, const char* name, int32_t index);
// A bool or int field; `fallback` when there is none.
bool BoolField(const Ref<System::Object>& owner, const char* name, bool fallback);
// Stores into an int field; false when there is none.
bool SetIntField(const Ref<System::Object>& owner, const char* name, int32_t value);
// Calls the owner's instance method of that name taking that many int
// arguments; false when the owner is null or has no such method.
bool Call(const Ref<System::Object>& owner, const char* method);
bool Call(const Ref<System::Object>& owner, const char* method, int32_t a);
bool Call(const Ref<System::Object>& owner, const char* method, int32_t a, int32_t b);
bool CallIntBool(const Ref<System::Object>& owner, const char* method, int32_t a, bool b);
// The same with one object argument.
bool CallWith(const Ref<System::Object>& owner, const char* method, const Ref<System::Object>& argument);
} // namespace SceneLinks
