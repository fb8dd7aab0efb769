// The script behaviour's coroutine and delayed-call members: thin forwards
// to the engine's internal calls.

#include "core/coroutines/Coroutine.h"
#include "core/objects/Component.h"
#include "zaltro/icall.h"

namespace OrvexEngine
{
using System::String;
using IEnumerator = System::Collections::IEnumerator;

Ref<Coroutine> NovaBehaviour::StartCoroutine(Ref<IEnumerator> routine)
{
    // The internal call takes a plain object pointer while routine is held through an interface,
    // so ToObject converts it first. The signature string names the engine function and the cast
    // gives its C++ type; the compiler can't check one against the other, so change them together.
    return ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                        Coroutine * (*)(NovaBehaviour*, System::Object*))(this, zaltro::ToObject(routine.get()));
}

Ref<Coroutine> NovaBehaviour::StartCoroutine(Ref<String> methodName)
{
    // Forwards with a null value, so that starting by name has a single internal call behind it.
    return StartCoroutine(methodName, nullptr);
}

Ref<Coroutine> NovaBehaviour::StartCoroutine(Ref<String> methodName, Ref<System::Object> value)
{
    return ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StartCoroutine(System.String,System.Object)",
                        Coroutine * (*)(NovaBehaviour*, String*, System::Object*))(this, methodName.get(), value.get());
}

void NovaBehaviour::StopCoroutine(Ref<IEnumerator> routine)
{
    // The three StopCoroutine overloads reach three different internal calls, chosen by the static
    // type of the argument. A bare nullptr would fit them equally well and not compile, so a
    // caller needs a typed reference.
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                 void (*)(NovaBehaviour*, System::Object*))
    (this, zaltro::ToObject(routine.get()));
}

void NovaBehaviour::StopCoroutine(Ref<Coroutine> routine)
{
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StopCoroutine_Auto(OrvexEngine.Coroutine)",
                 void (*)(NovaBehaviour*, Coroutine*))
    (this, routine.get());
}

void NovaBehaviour::StopCoroutine(Ref<String> methodName)
{
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StopCoroutine(System.String)", void (*)(NovaBehaviour*, String*))
    (this, methodName.get());
}

void NovaBehaviour::StopAllCoroutines()
{
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::StopAllCoroutines()", void (*)(NovaBehaviour*))(this);
}

void NovaBehaviour::Invoke(Ref<String> methodName, float time)
{
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::Invoke(System.String,System.Single)",
                 void (*)(NovaBehaviour*, String*, float))
    (this, methodName.get(), time);
}

void NovaBehaviour::InvokeRepeating(Ref<String> methodName, float time, float repeatRate)
{
    // time comes before repeatRate in the string, the cast and the argument list. Both are floats,
    // so swapping them would still compile.
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                 void (*)(NovaBehaviour*, String*, float, float))
    (this, methodName.get(), time, repeatRate);
}

void NovaBehaviour::CancelInvoke()
{
    // A null name is how the form without arguments reaches the shared internal call. Passing a
    // null string to the other overload therefore has the same effect as calling this one.
    CancelInvoke(nullptr);
}

void NovaBehaviour::CancelInvoke(Ref<String> methodName)
{
    ZALTRO_ICALL("OrvexEngine.NovaBehaviour::CancelInvoke(System.String)", void (*)(NovaBehaviour*, String*))
    (this, methodName.get());
}
} // namespace OrvexEngine
