/*
 * Lets the engine advance a script enumerator and call a script method by name. Both entries are
 * static and keep no state; exceptions from the script code pass through to the caller.
 */
#include "core/coroutines/SetupCoroutine.h"

#include "System/Exception.h"
#include "System/Type.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
namespace
{
// Invoke method, non-public, public, instance.
constexpr int32_t kInvokeMemberBindingFlags = 0x100 | 0x20 | 0x10 | 0x4;
} // namespace

void SetupCoroutine::InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, intptr_t returnValueAddress)
{
    if (returnValueAddress == 0)
        zaltro::Throw<System::ArgumentException>(u"The address receiving MoveNext's result is null.");
    // MoveNext runs before the write, so if it throws, the byte at the address is left as it was.
    const bool more = enumerator->MoveNext();
    *reinterpret_cast<uint8_t*>(returnValueAddress) = more ? 1 : 0;
}

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> target, Ref<System::String> name,
                                                 Ref<System::Object> argument)
{
    // Stays null when there is no argument, so a null argument cannot be told apart from an absent
    // one.
    Ref<zaltro::Array<Ref<System::Object>>> args;
    if (argument.get() != nullptr)
    {
        args = zaltro::Array<Ref<System::Object>>::New(1);
        (*args)[0] = argument;
    }
    // Uses the object's run-time class, so target must not be null.
    Ref<System::Type> type = System::Type::GetTypeFromClass(target->klass);
    return type->InvokeMember(name, kInvokeMemberBindingFlags, nullptr, target, args);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::SetupCoroutine, "OrvexEngine", "SetupCoroutine", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::NotPublic | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
    c.StaticMethod<&OrvexEngine::SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    c.StaticMethod<&OrvexEngine::SetupCoroutine::InvokeMember>("InvokeMember");
}
