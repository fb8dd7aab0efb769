#pragma once
// Managed services the engine calls by name: the text of stack traces and
// exceptions (StackTraceUtility), the report of exceptions no script caught
// (UnhandledExceptionHandler), the console output that reaches the engine's
// log (OrvexLogWriter, installed by ClassLibraryInitializer) and the main
// thread's synchronization context whose work the player loop runs each frame.

#include <cstdint>

#include "System/AppDomain.h"
#include "System/Collections/Generic/StackQueue.h"
#include "System/Exception.h"
#include "System/IO/TextWriter.h"
#include "System/Threading/Synchronization.h"

namespace OrvexEngine
{
class StackTraceUtility final : public System::Object
{
    ZALTRO_DECLARE(StackTraceUtility)
    static void SetProjectFolder(Ref<System::String> folder);
    static Ref<System::String> ExtractStackTrace();
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> oldString,
                                                     bool stripEngineInternalInformation);
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace);
    static bool IsSystemFrameLine(Ref<System::Object> name);
    // Frames of the calling thread, innermost first, without the `skip` innermost.
    static Ref<System::String> FormatCurrentFrames(int32_t skip);
};

class UnhandledExceptionHandler final : public System::Object
{
    ZALTRO_DECLARE(UnhandledExceptionHandler)
    static void RegisterUECatcher();
    static void OnUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> args);
    static void LogExceptionChain(Ref<System::String> title, Ref<System::Exception> exception);
    static void NativeUnhandledExceptionHandler(Ref<System::String> managedExceptionType,
                                                Ref<System::String> managedExceptionMessage,
                                                Ref<System::String> managedExceptionStack);
};

class OrvexLogWriter final : public System::IO::TextWriter
{
    ZALTRO_DECLARE(OrvexLogWriter)
    void ctor() {}
    static void Init();
    void Write(Ref<System::String> value) override;
    static void WriteStringToOrvexLog(Ref<System::String> s);
};

class ClassLibraryInitializer final : public System::Object
{
    ZALTRO_DECLARE(ClassLibraryInitializer)
    static void Init();
};

struct WorkRequest
{
    ZALTRO_DECLARE(WorkRequest)
    Ref<System::Threading::SendOrPostCallback> m_DelagateCallback;
    Ref<System::Object> m_DelagateState;
    Ref<System::Threading::ManualResetEvent> m_WaitHandle;
    void Invoke();
};

class OrvexSynchronizationContext final : public System::Threading::SynchronizationContext
{
    ZALTRO_DECLARE(OrvexSynchronizationContext)
    Ref<System::Collections::Generic::Queue<WorkRequest>> m_AsyncWorkQueue;
    int32_t m_MainThreadID;

    void ctor();
    // Work posted from any thread runs on the main thread in the next frame.
    void Post(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state) override;
    void Exec();
    static void InitializeSynchronizationContext();
    static void ExecuteTasks();
};
} // namespace OrvexEngine
