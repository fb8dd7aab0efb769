/*
 * Builds one managed call as a record of method, receiver and argument slots, then runs it through
 * ScriptingInvokeRaw. The Add methods funnel into Append, which fills three parallel arrays;
 * Invoke hands the pointer array to the runtime and decides whether an escaped exception is
 * logged. The second half turns such an exception into text with the help of managed methods, so
 * logging an exception itself goes through ManagedCall. The one piece of state shared between
 * calls is the flag that the project folder was passed on.
 */
#include "Runtime/Nova/ManagedCall.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "System/Exception.h"
#include "engine/core/log/LogReport.h"
#include "zaltro/api.h"

namespace
{
constexpr const char* kCoreModule = "OrvexEngine.CoreModule.dll";
// Set by the first PostprocessStackTrace and not reset here, so the managed side is told the
// folder at most once.
bool s_ProjectFolderSet = false;

ScriptingMethodPtr StackTraceUtilityMethod(const char* name)
{
    return FindScriptingMethod(kCoreModule, "OrvexEngine", "StackTraceUtility", name);
}
} // namespace

// The arrays are zeroed because CopyFrom copies all twelve slots, used or not. Both receivers
// start out null, which is what a static method is invoked with.
ManagedCall::ManagedCall(ScriptingMethodPtr method)
    : m_ArgumentValues{}, m_ArgumentPointers{}, m_ArgumentKinds{}, m_ArgumentCount(0), m_Method(method),
      m_Receiver(nullptr), m_ReceiverValue(nullptr), m_ContextInstanceID(0), m_LogExceptions(true)
{
}

ManagedCall::ManagedCall(ScriptingObjectPtr receiver, ScriptingMethodPtr method) : ManagedCall(method)
{
    m_Receiver = receiver;
}

ManagedCall ManagedCall::ManagedCallOnObject(ScriptingObjectPtr receiver, ScriptingMethodPtr method)
{
    return ManagedCall(receiver, method);
}

// The lookup starts from the receiver's own class. If it yields null the record can still be built
// and filled; Invoke then returns null without running anything.
ManagedCall ManagedCall::ByName(ScriptingObjectPtr receiver, const char* methodName)
{
    return ManagedCall(receiver, FindMethodByName(ScriptingObjectGetClass(receiver), methodName));
}

// No receiver is set on this path, so the search is restricted to static methods.
ManagedCall ManagedCall::OnClass(ScriptingClassPtr klass, const char* methodName)
{
    return ManagedCall(FindMethodInHierarchy(klass, methodName, kSearchStaticOnly));
}

ManagedCall ManagedCall::InAssembly(const char* assembly, const char* ns, const char* klass, const char* methodName)
{
    return ManagedCall(FindMethodInAssembly(assembly, ns, klass, methodName));
}

// Nothing is initialized before CopyFrom runs, so CopyFrom has to assign every member. A new
// member needs a line there, or copies will carry garbage in it.
ManagedCall::ManagedCall(const ManagedCall& other)
{
    CopyFrom(other);
}

ManagedCall& ManagedCall::operator=(const ManagedCall& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void ManagedCall::CopyFrom(const ManagedCall& other)
{
    m_ArgumentCount = other.m_ArgumentCount;
    // After AddInt(5) the source's pointer 0 aims at its own value slot 0; the copy receives the 5
    // and a pointer to its own slot 0. An object or struct pointer matches no slot and is taken
    // over unchanged.
    for (int i = 0; i < kMaxArguments; ++i)
    {
        m_ArgumentValues[i] = other.m_ArgumentValues[i];
        m_ArgumentKinds[i] = other.m_ArgumentKinds[i];
        // A pointer at the source's own value slot becomes one at ours.
        if (other.m_ArgumentPointers[i] == &other.m_ArgumentValues[i])
            m_ArgumentPointers[i] = &m_ArgumentValues[i];
        else
            m_ArgumentPointers[i] = other.m_ArgumentPointers[i];
    }
    m_Method = other.m_Method;
    m_Receiver = other.m_Receiver;
    m_ReceiverValue = other.m_ReceiverValue;
    m_ContextInstanceID = other.m_ContextInstanceID;
    m_LogExceptions = other.m_LogExceptions;
}

// Values live inside the record and are passed by the address of their slot; references, arrays
// and struct addresses are passed as the pointer itself. The Add methods ignore the result, so a
// thirteenth argument leaves the count at 12 and the first twelve intact.
bool ManagedCall::Append(int32_t kind, uint64_t bits, void* pointer, bool isValue)
{
    if (m_ArgumentCount >= kMaxArguments)
    {
        ErrorString("A managed call takes at most 12 arguments; the argument was dropped");
        return false;
    }
    const int i = m_ArgumentCount++;
    m_ArgumentKinds[i] = kind;
    m_ArgumentValues[i] = bits;
    m_ArgumentPointers[i] = isValue ? static_cast<void*>(&m_ArgumentValues[i]) : pointer;
    return true;
}

namespace
{
// A value argument's bytes, zero-extended into its 64-bit slot.
template <typename T> uint64_t ValueBits(T value)
{
    static_assert(sizeof(T) <= sizeof(uint64_t));
    // The upper bytes of a narrow value must be defined. On a little-endian machine int32_t -1
    // becomes 0x00000000FFFFFFFF, without sign extension, and 1.0f becomes 0x000000003F800000.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(value));
    return bits;
}
} // namespace

void ManagedCall::AddBool(bool value)
{
    Append(kArgBool, value ? 1u : 0u, nullptr, true);
}
void ManagedCall::AddInt(int32_t value)
{
    Append(kArgInt, ValueBits(value), nullptr, true);
}
void ManagedCall::AddFloat(float value)
{
    Append(kArgFloat, ValueBits(value), nullptr, true);
}
void ManagedCall::AddString(const char* utf8)
{
    // The managed string is created now, not at Invoke, so the scripting runtime must already be
    // usable when the argument is added.
    Append(kArgString, 0, ScriptingStringNew(utf8), false);
}
void ManagedCall::AddString(ScriptingStringPtr value)
{
    Append(kArgString, 0, value, false);
}
void ManagedCall::AddObject(ScriptingObjectPtr value)
{
    Append(kArgObject, 0, value, false);
}
void ManagedCall::AddStruct(void* valueAddress)
{
    // Only the address is kept. The struct must stay alive and in place until Invoke returns, for
    // this record and for any copy of it.
    Append(kArgStruct, 0, valueAddress, false);
}
void ManagedCall::AddArray(ScriptingArrayPtr value)
{
    Append(kArgArray, 0, value, false);
}
void ManagedCall::AddEnum(int32_t value)
{
    Append(kArgEnum, ValueBits(value), nullptr, true);
}
void ManagedCall::AddInt64(int64_t value)
{
    Append(kArgInt64, ValueBits(value), nullptr, true);
}
void ManagedCall::AddNativePointer(void* value)
{
    // Here the pointer is the value: its bits go into the slot and the argument is the slot's
    // address. AddStruct differs in passing the pointer itself as the argument.
    Append(kArgNativePointer, ValueBits(value), nullptr, true);
}
void ManagedCall::AddOutReference(ScriptingObjectPtr* variable)
{
    // The runtime gets the variable's address and writes a reference through it, so the variable
    // must outlive the invocation. ExtractExceptionMessageAndStack gets its two strings back this
    // way.
    Append(kArgOutReference, 0, variable, false);
}

// Drops trailing arguments the method does not declare: with three appended and two parameters the
// count becomes 2. Missing arguments are not filled in, and without a method the count stays as it
// is.
void ManagedCall::ClampArgumentCount()
{
    if (m_Method == nullptr)
        return;
    const int count = ScriptingMethodGetParameterCount(m_Method);
    if (count < m_ArgumentCount)
        m_ArgumentCount = count;
}

bool ManagedCall::ArgumentCountMatches() const
{
    return m_Method && ScriptingMethodGetParameterCount(m_Method) == m_ArgumentCount;
}

// The slot is cleared first, so a non-null slot afterwards means that this invocation threw.
// Logging depends on m_LogExceptions alone, not on whether the caller passed a slot. A null return
// can mean no method, an exception or a null result.
ScriptingObjectPtr ManagedCall::Invoke(ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception ? exception : &local;
    *slot = nullptr;
    if (m_Method == nullptr)
        return nullptr;
    // An object receiver takes precedence over a value receiver set by address.
    void* receiver = m_Receiver ? static_cast<void*>(m_Receiver) : m_ReceiverValue;
    ScriptingObjectPtr result =
        ScriptingInvokeRaw(m_Method, receiver, m_ArgumentPointers, m_ArgumentCount, slot, convertArguments);
    if (*slot == nullptr)
        return result;
    if (m_LogExceptions)
        LogScriptingException(*slot, m_ContextInstanceID, nullptr, true);
    return nullptr;
}

// A null method counts as a mismatch. On a mismatch nothing runs and the caller's slot is not
// written.
ScriptingObjectPtr ManagedCall::InvokeWhenCountMatches(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (!ArgumentCountMatches())
        return nullptr;
    return Invoke(exception ? exception : &local);
}

// The result is unboxed, so the method must return a managed bool. False also stands for no
// method, an exception and a null result; the slot tells an exception from a real false.
bool ManagedCall::InvokeBool(ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception ? exception : &local;
    ScriptingObjectPtr result = Invoke(slot, convertArguments);
    if (*slot != nullptr || result == nullptr)
        return false;
    return *static_cast<bool*>(ScriptingObjectUnbox(result));
}

int32_t ManagedCall::InvokeInt(ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception ? exception : &local;
    ScriptingObjectPtr result = Invoke(slot, convertArguments);
    if (*slot != nullptr || result == nullptr)
        return 0;
    // Four bytes are read from the box, so the method must return a value of that size. The 0
    // above covers the same failures as in InvokeBool.
    return *static_cast<int32_t*>(ScriptingObjectUnbox(result));
}

// Leaves out untouched when the helper is missing or throws, so a caller that wants a fallback
// stores it in out beforehand.
void PostprocessStackTrace(const char* raw, CoreString& out)
{
    if (!s_ProjectFolderSet)
    {
        // Set before the call, not after: if the helper throws, Invoke logs the exception, which
        // leads back into this function, and the folder step must not start again.
        s_ProjectFolderSet = true;
        if (ScriptingMethodPtr setFolder = StackTraceUtilityMethod("SetProjectFolder"))
        {
            ManagedCall call(setFolder);
            call.AddString("ZALTROTOBEIMPLEMENTED");
            ScriptingExceptionPtr ignored = nullptr;
            call.Invoke(&ignored);
        }
    }
    ScriptingMethodPtr postprocess = StackTraceUtilityMethod("PostprocessStacktrace");
    if (postprocess == nullptr)
        return;
    ManagedCall call(postprocess);
    call.AddString(raw ? raw : "");
    call.AddBool(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    if (exception)
    {
        std::fputs("Failed to postprocess stacktrace\n", stdout);
        return;
    }
    out = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result));
}

// Prefers the managed extractor, which returns both strings through out references, and reads the
// exception object directly when that method is absent. If the extractor itself throws, only that
// failure is reported here and out stays as the caller passed it.
void ExtractExceptionMessageAndStack(ScriptingExceptionPtr exception, ScriptingExceptionText& out)
{
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stack = nullptr;
    if (ScriptingMethodPtr extract = StackTraceUtilityMethod("ExtractStringFromExceptionInternal"))
    {
        ManagedCall call(extract);
        call.AddObject(exception);
        call.AddOutReference(reinterpret_cast<ScriptingObjectPtr*>(&message));
        call.AddOutReference(reinterpret_cast<ScriptingObjectPtr*>(&stack));
        ScriptingExceptionPtr second = nullptr;
        call.Invoke(&second);
        if (second)
        {
            CoreString text("Couldn't extract exception string from exception (another exception of class '");
            text += ScriptingClassGetName(ScriptingObjectGetClass(second));
            text += "' was thrown while processing the stack trace)";
            LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
            return;
        }
    }
    else if (exception)
    {
        // Without the managed formatter the report still names the exception:
        // "<class>: <message>" and the trace the runtime recorded.
        auto* ex = reinterpret_cast<System::Exception*>(exception);
        CoreString text(ScriptingClassGetName(ScriptingObjectGetClass(exception)));
        text += ": ";
        text += ScriptingStringToUTF8(ex->get_Message().get());
        out.message = text;
        stack = ex->get_StackTrace().get();
    }
    // Null after the fallback branch, which has already stored its own message; the check keeps
    // that text.
    if (message)
        out.message = ScriptingStringToUTF8(message);
    const CoreString stackText = ScriptingStringToUTF8(stack);
    // The raw trace goes in first as the fallback for when postprocessing cannot deliver a
    // stripped one.
    out.strippedStacktrace = stackText;
    PostprocessStackTrace(stackText.c_str(), out.strippedStacktrace);
    out.stacktrace = stackText;
    out.errorNum = 0;
    out.file = "currently not available on zaltro";
    out.line = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix,
                           bool forwardToCallbacks)
{
    ScriptingExceptionText text;
    ExtractExceptionMessageAndStack(exception, text);
    if (prefix)
    {
        CoreString prefixed(prefix);
        prefixed += text.message;
        text.message = prefixed;
    }
    LogEntry entry;
    // The entry only borrows these character pointers. The text record must therefore stay alive
    // and unmodified until ProcessLogEntry returns.
    entry.message = text.message.c_str();
    entry.strippedStacktrace = text.strippedStacktrace.c_str();
    entry.stacktrace = text.stacktrace.c_str();
    entry.errorNum = text.errorNum;
    entry.file = text.file.c_str();
    entry.line = text.line;
    entry.mode = kLogModeScriptingException | kLogModeScriptingError;
    entry.instanceID = contextInstanceID;
    entry.identifier = 0;
    entry.object = nullptr;
    entry.forwardToCallbacks = forwardToCallbacks;
    ProcessLogEntry(entry);
}

void ScriptStackTraceForLog(CoreString& strippedStacktrace, CoreString& stacktrace, const char* file, int32_t* line,
                            int32_t mode)
{
    // Running managed code needs an attached thread; on others the log message simply goes without
    // a script trace.
    if ((mode & kLogModeDontExtractStacktrace) || !ScriptingIsThreadAttached())
        return;
    ScriptingClassPtr utility = FindClassInLoadedAssemblies("OrvexEngine.dll", "OrvexEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = FindMethodInClass(utility, "ExtractStackTrace", 0, 0);
    if (utility == nullptr || extract == nullptr)
        return;
    ManagedCall call(extract);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    if (exception)
    {
        std::fputs("Failed to extract zaltro stacktrace from Log message\n", stdout);
        return;
    }
    stacktrace = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result));
    if (stacktrace.empty())
        return;
    if (!(mode & kLogModeFromScript))
    {
        char tail[600];
        std::snprintf(tail, sizeof(tail), "\n[%s line %d]", file ? file : "", line ? *line : 0);
        stacktrace += tail;
    }
    PostprocessStackTrace(stacktrace.c_str(), strippedStacktrace);
}
