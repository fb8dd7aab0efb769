/*
 * Calls script methods picked at run time and turns enumerator results into coroutines. A
 * coroutine list stands for the behaviour: its owner gives the managed instance, the ID for log
 * entries and the active state. StartCoroutineByName finds a method and passes it to
 * CallMethodAndStartCoroutine, which calls it through CallMethodWithArgument, logs an exception
 * and lets StartCoroutineIfEnumerator decide about the result. CallMethodByNameIfExists is a
 * shorter path without argument or coroutine. An argument is matched to the parameter's kind for a
 * direct call first, and managed reflection takes over when that fails.
 */
#include "Runtime/Nova/messages/ScriptMessages.h"

#include <cstdio>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "zaltro/object.h"

namespace
{
using ET = zaltro::ElementType;

// 0 stands for a list without an owner, so logging works for it too.
int32_t OwnerID(const CoroutineList& host)
{
    return host.GetOwner() ? host.GetOwner()->GetInstanceID() : 0;
}

void LogAgainstOwner(const CoroutineList& host, const char* message, int32_t mode = kLogModeError)
{
    LogReport(message, 0, __FILE__, __LINE__, mode, OwnerID(host));
}

void LogCountMismatch(const CoroutineList& host, ScriptingMethodPtr method, bool hadArgument, int count)
{
    const char* name = ScriptingMethodGetName(method);
    char message[2048];
    // Long names are cut to fit the buffer; snprintf still terminates the text.
    std::snprintf(message, sizeof(message),
                  "Failed to call function %s of class %s\nCalling function %s with %s but the function requires %d.",
                  name, GetScriptClassName(host), name, hadArgument ? "1 parameter" : "no parameters", count);
    LogAgainstOwner(host, message);
}

bool IsPrimitiveKind(int32_t kind)
{
    // A range test: it relies on every kind numbered from Boolean to R8 being a primitive.
    return kind >= static_cast<int32_t>(ET::Boolean) && kind <= static_cast<int32_t>(ET::R8);
}

int32_t KindOfClass(ScriptingClassPtr klass)
{
    return ScriptingTypeGetKind(ScriptingClassGetType(klass));
}

bool IsOrDerives(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass == base || ScriptingClassIsSubclassOf(klass, base);
}

bool GameObjectActive(const CoroutineList& host)
{
    // A list without an owner counts as inactive, so it cannot start coroutines.
    return host.GetOwner() && host.GetOwner()->IsActive();
}

const char* OwnerName(const CoroutineList& host)
{
    return host.GetOwner() ? host.GetOwner()->GetName() : "";
}
} // namespace

ScriptingObjectPtr GetScriptInstance(const CoroutineList& host)
{
    return GetLiveScriptingWrapper(host.GetOwner());
}

const char* GetScriptClassName(const CoroutineList& host)
{
    ScriptingObjectPtr instance = GetScriptInstance(host);
    return instance ? ScriptingClassGetName(ScriptingObjectGetClass(instance)) : "";
}

// Settles the parameter count first, then prepares the argument by the parameter's kind:
// primitive, string, object, struct or class. A null result can mean a missing instance, a count
// mismatch, an exception or a method that returned nothing, so callers that care have to look at
// the exception slot.
ScriptingObjectPtr CallMethodWithArgument(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                          ScriptingExceptionPtr* exception)
{
    // Lets a caller pass no slot. The slot in use is cleared before anything can return, so an old
    // exception is never taken for a new one.
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception ? exception : &local;
    *slot = nullptr;
    ScriptingObjectPtr instance = GetScriptInstance(host);
    if (instance == nullptr || method == nullptr)
        return nullptr;
    ManagedCall call(instance, method);
    call.SetContextInstanceID(OwnerID(host));
    // The exception goes back to the caller, which reports it; logging here as well would report
    // it twice.
    call.SetLogExceptions(false);
    const int count = ScriptingMethodGetParameterCount(method);
    // A supplied argument is dropped when the method takes none: sending 5 to a parameterless
    // method still runs it.
    if (count == 0)
        return call.Invoke(slot);
    // Past this test there is exactly one parameter and a non-null argument. A null argument
    // cannot be told from a missing one, so a one-parameter method called with null is logged as a
    // mismatch.
    if (argument == nullptr || count > 1)
    {
        LogCountMismatch(host, method, argument != nullptr, count);
        return nullptr;
    }

    const int32_t parameterKind = ScriptingTypeGetKind(ScriptingMethodGetParameterType(method, 0));
    ScriptingClassPtr parameterClass = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    const int32_t argumentKind = KindOfClass(argumentClass);
    // Declared at this level so that the address given to AddStruct remains valid until Invoke,
    // after the branch that filled it has ended.
    union
    {
        double d;
        float f;
        int32_t i;
    } converted{};
    bool prepared = false;
    if (IsPrimitiveKind(parameterKind))
    {
        void* value = ScriptingObjectUnbox(argument);
        // Equal kinds need no conversion; the boxed value is passed as it is.
        if (argumentKind == parameterKind)
        {
            call.AddStruct(value);
            prepared = true;
        }
        else
        {
            const bool fromFloat = argumentKind == static_cast<int32_t>(ET::R4);
            const bool fromDouble = argumentKind == static_cast<int32_t>(ET::R8);
            const bool fromInt = argumentKind == static_cast<int32_t>(ET::I4);
            // Int, float and double convert among themselves: an int 3 becomes 3.0 for a double
            // parameter, and a float 2.9 becomes 2 for an int one. Other pairs, such as a Boolean
            // for an int parameter, leave prepared false and go on to reflection.
            if (parameterKind == static_cast<int32_t>(ET::R8) && (fromFloat || fromInt))
            {
                converted.d = fromFloat ? static_cast<double>(*static_cast<float*>(value))
                                        : static_cast<double>(*static_cast<int32_t*>(value));
                prepared = true;
            }
            else if (parameterKind == static_cast<int32_t>(ET::R4) && (fromDouble || fromInt))
            {
                converted.f = fromDouble ? static_cast<float>(*static_cast<double*>(value))
                                         : static_cast<float>(*static_cast<int32_t*>(value));
                prepared = true;
            }
            else if (parameterKind == static_cast<int32_t>(ET::I4) && (fromDouble || fromFloat))
            {
                // Truncated toward zero, as a cast does.
                converted.i = fromDouble ? static_cast<int32_t>(*static_cast<double*>(value))
                                         : static_cast<int32_t>(*static_cast<float*>(value));
                prepared = true;
            }
            if (prepared)
                call.AddStruct(&converted);
        }
    }
    else if (parameterKind == static_cast<int32_t>(ET::String))
    {
        if (argumentKind == static_cast<int32_t>(ET::String))
        {
            call.AddObject(argument);
            prepared = true;
        }
    }
    else if (parameterKind == static_cast<int32_t>(ET::Object))
    {
        // A parameter of type object takes any argument, and a boxed value stays boxed.
        call.AddObject(argument);
        prepared = true;
    }
    else if (parameterKind == static_cast<int32_t>(ET::ValueType))
    {
        // Structs need the identical class, because the raw bytes of another struct would be read
        // with the wrong layout.
        if (argumentClass == parameterClass)
        {
            call.AddStruct(ScriptingObjectUnbox(argument));
            prepared = true;
        }
    }
    else if (parameterKind == static_cast<int32_t>(ET::Class))
    {
        // References go by inheritance: an instance of the parameter's class or of one derived
        // from it can be passed directly.
        if (parameterClass && IsOrDerives(argumentClass, parameterClass))
        {
            call.AddObject(argument);
            prepared = true;
        }
    }
    if (prepared)
        return call.Invoke(slot);

    // Reflection finds an overload or conversion the direct call cannot.
    ManagedCall byReflection(
        FindScriptingMethod("OrvexEngine.CoreModule.dll", "OrvexEngine", "SetupCoroutine", "InvokeMember"));
    // The reflection helper gets the instance, the method's name and the argument, in that order.
    // It searches by name, so the method it runs may differ from the one passed in.
    byReflection.AddObject(instance);
    byReflection.AddString(ScriptingMethodGetName(method));
    byReflection.AddObject(argument);
    byReflection.SetContextInstanceID(OwnerID(host));
    byReflection.SetLogExceptions(false);
    return byReflection.Invoke(slot);
}

// Goes by the declared return type, not by the object returned. A method declared to return object
// starts nothing, even when the result happens to be an enumerator.
Coroutine* StartCoroutineIfEnumerator(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    ScriptingClassPtr enumeratorClass = GetCoroutineYieldClasses().enumerator;
    if (method == nullptr || result == nullptr || enumeratorClass == nullptr)
        return nullptr;
    if (ScriptingClassFromType(ScriptingMethodGetReturnType(method)) != enumeratorClass)
        return nullptr;
    // Stays null unless the start fills it in.
    Coroutine* coroutine = nullptr;
    StartCoroutineFromEnumerator(host, result, method, &coroutine);
    return coroutine;
}

// Null means that no coroutine was started, not that the call failed: a plain method that ran
// normally returns null as well.
Coroutine* CallMethodAndStartCoroutine(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(host, method, argument, &exception);
    if (exception)
    {
        LogScriptingException(exception, OwnerID(host), nullptr, true);
        return nullptr;
    }
    return result ? StartCoroutineIfEnumerator(host, method, result) : nullptr;
}

// Used for delayed calls. The method's result is discarded, so one that returns an enumerator is
// called without a coroutine being started from it.
bool CallMethodByNameIfExists(CoroutineList& host, const char* name)
{
    ScriptingObjectPtr instance = GetScriptInstance(host);
    if (instance == nullptr || name == nullptr)
        return false;
    // Asks for zero parameters and instance methods, so an overload that takes an argument is not
    // picked.
    ScriptingMethodPtr method = FindMethodInClass(ScriptingObjectGetClass(instance), name, 0, kSearchInstanceOnly);
    if (method == nullptr)
        return false;
    ManagedCall call(instance, method);
    call.SetContextInstanceID(OwnerID(host));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

// The active check comes before the lookup, so on an inactive object a wrong method name is
// reported as inactivity. A null return covers both refusals, an exception, and a method that is
// not a coroutine.
Coroutine* StartCoroutineByName(CoroutineList& host, const char* methodName, ScriptingObjectPtr value)
{
    char message[2048];
    if (!GameObjectActive(host))
    {
        std::snprintf(message, sizeof(message),
                      "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName,
                      OwnerName(host));
        LogAgainstOwner(host, message);
        return nullptr;
    }
    ScriptingObjectPtr instance = GetScriptInstance(host);
    ScriptingMethodPtr method = instance ? FindMethodByName(ScriptingObjectGetClass(instance), methodName) : nullptr;
    if (method == nullptr)
    {
        std::snprintf(message, sizeof(message), "Coroutine '%s' couldn't be started!", methodName);
        LogAgainstOwner(host, message);
        return nullptr;
    }
    return CallMethodAndStartCoroutine(host, method, value);
}

ScriptingObjectPtr StartCoroutineManaged(CoroutineList& host, ScriptingObjectPtr enumerator)
{
    if (!GameObjectActive(host))
    {
        char message[2048];
        std::snprintf(message, sizeof(message),
                      "Coroutine couldn't be started because the the game object '%s' is inactive!", OwnerName(host));
        LogAgainstOwner(host, message);
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    // The enumerator comes ready-made, so there is no method to pass along and the coroutine is
    // not tied to a name here.
    StartCoroutineFromEnumerator(host, enumerator, nullptr, &coroutine);
    return Coroutine::CreateManagedWrapper(coroutine);
}

ScriptingObjectPtr StartCoroutineByNameManaged(CoroutineList& host, const char* methodName, ScriptingObjectPtr value)
{
    // A start that failed passes null on to CreateManagedWrapper, just as the enumerator variant
    // can.
    return Coroutine::CreateManagedWrapper(StartCoroutineByName(host, methodName, value));
}
