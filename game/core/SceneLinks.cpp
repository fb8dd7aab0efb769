/*
 * Reaches members of other objects by name through the runtime's class records. Field access goes
 * through FindField and then At, calls go through Invoke, and both start from the owner's actual
 * class. A null owner fails quietly, a missing member is reported, and a field of an unsuitable
 * type counts as absent without a report.
 */
#include "game/core/SceneLinks.h"

#include <mutex>
#include <set>
#include <string>

#include "System/Collections/Generic/List.h"
#include "game/core/EngineApi.h"
#include "zaltro/api.h"
#include "zaltro/array.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace SceneLinks
{
namespace
{
// One warning per class and member, so a missing neighbour does not flood the log.
void ReportMissing(zaltro::Class* k, const char* member)
{
    // Lives until the program ends, so a name is logged once per run, not once per scene.
    static std::set<std::string> reported;
    const std::string key = (k ? k->FullName() : std::string("?")) + "." + member;
    if (!reported.insert(key).second)
        return;
    GameApi::LogWarning((key + " is not there yet; the game goes on without it").c_str());
}

zaltro::Field* FindField(const Ref<System::Object>& owner, const char* name)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return nullptr;
    zaltro::Field* f = zaltro::ClassGetField(o->klass, name);
    // A static field has no place inside the instance, so adding its offset to the object's
    // address in At would reach unrelated memory.
    if (f == nullptr || (f->flags & zaltro::FieldAttr::Static) != 0)
    {
        ReportMissing(o->klass, name);
        return nullptr;
    }
    return f;
}

// Checks nothing: the owner must be non-null and the field must come from FindField for that same
// owner.
char* At(const Ref<System::Object>& owner, const zaltro::Field* f)
{
    return reinterpret_cast<char*>(zaltro::ToObject(owner.get())) + f->offset;
}

bool Invoke(const Ref<System::Object>& owner, const char* method, int count, void** args)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return false;
    // Matches name and argument count, not argument types; the caller must pass what the method
    // expects.
    const zaltro::Method* m = zaltro::ClassFindMethod(o->klass, method, count, zaltro::kMethodInstanceOnly);
    if (m == nullptr)
    {
        ReportMissing(o->klass, method);
        return false;
    }
    ZaltroObject* exception = nullptr;
    ZaltroRuntimeInvoke(m, o, args, &exception);
    // A throw inside the method is raised again here, so false means only that no call was made.
    // The method's return value is dropped.
    if (exception != nullptr)
        zaltro::Raise(reinterpret_cast<System::Exception*>(exception));
    return true;
}
} // namespace

Ref<System::Object> Field(const Ref<System::Object>& owner, const char* name)
{
    zaltro::Field* f = FindField(owner, name);
    // A value-type field stores its data in place, and reading that as an object pointer would
    // give a bogus reference.
    if (f == nullptr || f->type == nullptr || f->type->klass == nullptr || f->type->klass->IsValueType())
        return nullptr;
    return Ref<System::Object>(*reinterpret_cast<System::Object**>(At(owner, f)));
}

Ref<System::Object> ListElement(const Ref<System::Object>& owner, const char* name, int32_t index)
{
    Ref<System::Object> list = Field(owner, name);
    if (list.get() == nullptr || index < 0)
        return nullptr;
    if (auto l = zaltro::IsInst<System::Collections::Generic::List<Ref<System::Object>>>(list); l.get())
        return index < l->Count() ? (*l)[index] : nullptr;
    if (auto a = zaltro::IsInst<zaltro::Array<Ref<System::Object>>>(list); a.get())
        return index < a->get_Length() ? (*a)[index] : nullptr;
    return nullptr;
}

bool BoolField(const Ref<System::Object>& owner, const char* name, bool fallback)
{
    zaltro::Field* f = FindField(owner, name);
    if (f == nullptr || f->type == nullptr)
        return fallback;
    if (f->type->klass == zaltro::ClassOf<bool>())
        return *reinterpret_cast<bool*>(At(owner, f));
    // An int counts as true when non-zero, so 2 reads as true.
    if (f->type->klass == zaltro::ClassOf<int32_t>())
        return *reinterpret_cast<int32_t*>(At(owner, f)) != 0;
    return fallback;
}

bool SetIntField(const Ref<System::Object>& owner, const char* name, int32_t value)
{
    zaltro::Field* f = FindField(owner, name);
    // The exact type matters: a four-byte store into a one-byte bool would overwrite its
    // neighbours.
    if (f == nullptr || f->type == nullptr || f->type->klass != zaltro::ClassOf<int32_t>())
        return false;
    *reinterpret_cast<int32_t*>(At(owner, f)) = value;
    return true;
}

bool Call(const Ref<System::Object>& owner, const char* method)
{
    return Invoke(owner, method, 0, nullptr);
}
bool Call(const Ref<System::Object>& owner, const char* method, int32_t a)
{
    // Values are passed by address; the parameter outlives the call because Invoke returns only
    // after the method has.
    void* args[] = {&a};
    return Invoke(owner, method, 1, args);
}
bool Call(const Ref<System::Object>& owner, const char* method, int32_t a, int32_t b)
{
    void* args[] = {&a, &b};
    return Invoke(owner, method, 2, args);
}
bool CallIntBool(const Ref<System::Object>& owner, const char* method, int32_t a, bool b)
{
    void* args[] = {&a, &b};
    return Invoke(owner, method, 2, args);
}
bool CallWith(const Ref<System::Object>& owner, const char* method, const Ref<System::Object>& argument)
{
    // An object is passed as its own pointer, not as the address of a variable holding it.
    void* args[] = {zaltro::ToObject(argument.get())};
    return Invoke(owner, method, 1, args);
}
} // namespace SceneLinks
