#pragma once
// The two static entries through which the engine steps a script enumerator
// and calls a script method by name when the argument cannot be handed over
// directly.

#include <cstdint>

#include "System/Collections/IEnumerator.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class SetupCoroutine : public System::Object
{
    ZALTRO_DECLARE(SetupCoroutine)
public:
    // Writes MoveNext's answer as one byte at the address.
    static void InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, intptr_t returnValueAddress);
    // Reflection call of the instance method of that name, with no argument
    // when `argument` is null and with it alone otherwise.
    static Ref<System::Object> InvokeMember(Ref<System::Object> target, Ref<System::String> name,
                                            Ref<System::Object> argument);
};
} // namespace OrvexEngine
