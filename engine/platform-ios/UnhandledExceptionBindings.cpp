// The native end of an exception no script caught: on the main thread the
// texts are kept for the crash report and the shell ends the process; other
// threads' reports are left to their own handling.

#include "engine/platform-ios/UnhandledExceptionBindings.h"

#include <mutex>
#include <string>

#include "Classes/ShellApi.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/threads/ThreadId.h"

namespace
{
struct CrashReportTexts
{
    bool happened = false;
    std::string type, message, stack;
};
CrashReportTexts& Texts()
{
    static CrashReportTexts texts;
    return texts;
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(ScriptingStringPtr type, ScriptingStringPtr message,
                                                               ScriptingStringPtr stack)
{
    if (!CurrentThreadIsMainThread())
        return;
    CrashReportTexts& texts = Texts();
    texts.happened = true;
    texts.type = ScriptingStringToUTF8(type).c_str();
    texts.message = ScriptingStringToUTF8(message).c_str();
    texts.stack = ScriptingStringToUTF8(stack).c_str();
    ShellUnsupportedEntry();
}
} // namespace

bool UnhandledScriptExceptionHappened()
{
    return Texts().happened;
}

void RegisterUnhandledExceptionInternalCalls()
{
    RegisterInternalCall("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         reinterpret_cast<const void*>(&UnhandledExceptionHandler_NativeUnhandledExceptionHandler));
}
