#pragma once
// Calls from native code into managed methods: one record names the method and
// receiver and carries up to twelve typed arguments; an escaping managed
// exception is logged against the engine object the call ran for, or handed
// to the caller.

#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/strings/CoreString.h"

enum ManagedCallArgumentKind : int32_t
{
    kArgBool = 0,
    kArgInt = 1,
    kArgFloat = 2,
    kArgValue8 = 3,
    kArgString = 4,
    kArgObject = 5,
    kArgStruct = 6,
    kArgArray = 7,
    kArgEnum = 8,
    kArgInt64 = 9,
    kArgNativePointer = 10,
    kArgValue8b = 11,
    kArgOutReference = 12,
};

class ManagedCall
{
public:
    static constexpr int kMaxArguments = 12;

    explicit ManagedCall(ScriptingMethodPtr method);                     // a static method
    ManagedCall(ScriptingObjectPtr receiver, ScriptingMethodPtr method); // an instance method
    // The same as the two-argument constructor: an instance method on an object.
    static ManagedCall ManagedCallOnObject(ScriptingObjectPtr receiver, ScriptingMethodPtr method);
    static ManagedCall ByName(ScriptingObjectPtr receiver, const char* methodName);
    static ManagedCall OnClass(ScriptingClassPtr klass, const char* methodName);
    static ManagedCall InAssembly(const char* assembly, const char* ns, const char* klass, const char* methodName);

    // Copies point at their own value slots, so a copy outlives its source.
    ManagedCall(const ManagedCall& other);
    ManagedCall& operator=(const ManagedCall& other);

    // Each appends at the current count. Appending past the twelfth argument is
    // refused with an error report: the block would be overrun.
    void AddBool(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8);
    void AddString(ScriptingStringPtr value);
    void AddObject(ScriptingObjectPtr value);
    void AddStruct(void* valueAddress);
    void AddArray(ScriptingArrayPtr value);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddNativePointer(void* value);
    void AddOutReference(ScriptingObjectPtr* variable);

    void SetReceiverValue(void* valueAddress) { m_ReceiverValue = valueAddress; }
    void SetContextInstanceID(int32_t id) { m_ContextInstanceID = id; }
    void SetLogExceptions(bool log) { m_LogExceptions = log; }

    ScriptingMethodPtr GetMethod() const { return m_Method; }
    int GetArgumentCount() const { return m_ArgumentCount; }
    int32_t GetArgumentKind(int index) const { return m_ArgumentKinds[index]; }
    void* const* GetArgumentPointers() const { return m_ArgumentPointers; }

    void ClampArgumentCount();
    bool ArgumentCountMatches() const;

    // The result (boxed for value results), or null when an exception escaped.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convertArguments = false);
    // Invokes only when the argument count matches; a null slot becomes a local one.
    ScriptingObjectPtr InvokeWhenCountMatches(ScriptingExceptionPtr* exception);
    bool InvokeBool(ScriptingExceptionPtr* exception, bool convertArguments = false);
    int32_t InvokeInt(ScriptingExceptionPtr* exception, bool convertArguments = false);

private:
    bool Append(int32_t kind, uint64_t bits, void* pointer, bool isValue);
    void CopyFrom(const ManagedCall& other);

    uint64_t m_ArgumentValues[kMaxArguments];
    void* m_ArgumentPointers[kMaxArguments];
    int32_t m_ArgumentKinds[kMaxArguments];
    int32_t m_ArgumentCount;
    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Receiver;
    void* m_ReceiverValue;
    int32_t m_ContextInstanceID;
    bool m_LogExceptions;
};

// What a managed exception says: message and traces as logging wants them.
struct ScriptingExceptionText
{
    CoreString message;
    CoreString strippedStacktrace;
    CoreString stacktrace;
    int32_t errorNum = 0;
    CoreString file;
    int32_t line = 0;
};
void ExtractExceptionMessageAndStack(ScriptingExceptionPtr exception, ScriptingExceptionText& out);
void PostprocessStackTrace(const char* raw, CoreString& out);
// Logs the exception as an exception entry (mode 0x20100) against the instance id.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix,
                           bool forwardToCallbacks);
// The logging system's script stack-trace hook.
void ScriptStackTraceForLog(CoreString& strippedStacktrace, CoreString& stacktrace, const char* file, int32_t* line,
                            int32_t mode);
