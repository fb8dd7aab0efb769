/*
 * Turns managed stack traces and exceptions into log text, and connects the runtime's failure,
 * console and posted-work hooks to the engine. Trace text is either taken from the current frames
 * or joined from an exception chain, and PostprocessStacktrace cleans it line by line, using the
 * project folder set beforehand. Unhandled exceptions are logged link by link and then reported to
 * native code. Console output is redirected to the engine log once ClassLibraryInitializer::Init
 * has run. Work posted to OrvexSynchronizationContext waits in a locked queue until ExecuteTasks
 * drains it on a thread where that context is current.
 */
#include "core/app/StackTraceUtility.h"

#include <string>
#include <vector>

#include "System/Threading/Thread.h"
#include "core/app/Debug.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"
#include "zaltro/stacktrace.h"

namespace OrvexEngine
{
namespace
{
// The stack-trace format's literals.
constexpr const char* kLineTerminator = "\n";
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kChainPrefix = "Rethrow as ";
constexpr const char* kFileOpening = " (at ";
constexpr const char* kClosingMark = ")";
// Post-processing.
constexpr const char* kSkipPrefix = "Managed Stack Trace:";
constexpr const char* kStopPrefix = "OrvexEngine.Debug:Internal_Log";
constexpr const char* kSystemCutMarker = " (at";
// Matched anywhere in a line, whereas kSystemPrefixes must match at its start.
const char* const kSkipMarkers[3] = {"StackTraceUtility:", "DebugLogHandler:", "Logger:"};
constexpr const char* kLineStartMark = "(";
constexpr const char* kLineEndMark = ")";
constexpr const char* kThreeCharPrefix = "at ";
constexpr const char* kSpanStartMark = "[0x";
constexpr const char* kRemovableText = "(wrapper managed-to-native) ";
constexpr const char* kFiveCharMarker = " in :";
const char* const kSystemPrefixes[6] = {
    "System.", "OrvexEngine.Debug", "OrvexEngine.Logger", "OrvexEngine.Events", "Nova.Runtime", "zaltro."};

// Held with forward slashes. While it is empty, ReplaceAll returns at once and paths stay whole.
std::string s_ProjectFolder;

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 allows a match at the start only, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, so the loop below would not end properly
    // without this return.
    if (from.empty())
        return;
    // Resumes behind the inserted text, so a replacement that contains the search text is not
    // replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // At least one character is not blank at this point, so find_last_not_of finds a position and
    // the length is 1 or more.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsSystemLine(const std::string& line)
{
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

// A null string reads as empty, which lets callers pass on a missing message or stack trace
// without a test.
std::string Utf8(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : std::string();
}
} // namespace

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    s_ProjectFolder = Utf8(folder);
    ReplaceAll(s_ProjectFolder, "\\", "/");
}

// The skip count must not be negative, because the cast to size_t would turn it into a huge
// number.
Ref<System::String> StackTraceUtility::FormatCurrentFrames(int32_t skip)
{
    // Frames carry no file names here, so no frame gets a file part.
    std::string text = zaltro::FormatStackTrace(zaltro::CurrentStackTrace(), static_cast<size_t>(skip));
    // Ends non-empty text with exactly the line break callers rely on when joining; an empty trace
    // stays empty.
    if (!text.empty() && !EndsWith(text, kLineTerminator))
        text += kLineTerminator;
    return System::String::FromUtf8(text);
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    return FormatCurrentFrames(1);
}

// The argument must be a string object and not null, as the result of the cast is used directly.
bool StackTraceUtility::IsSystemFrameLine(Ref<System::Object> name)
{
    return IsSystemLine(zaltro::Cast<System::String>(name)->ToUtf8());
}

// Cleans a trace one line at a time. The steps depend on their order: whole lines are dropped
// first, then parts are cut from the lines that remain. With strip off, the stop line, system
// lines and lines in parentheses are kept, but the skip markers still apply.
Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> oldString, bool strip)
{
    if (oldString.get() == nullptr)
        return System::String::Empty();
    std::vector<std::string> lines;
    const std::string text = oldString->ToUtf8();
    // Splits at line breaks and keeps empty pieces: "a\n" gives "a" and "", and an empty text
    // gives one empty line. The loop below drops them. Trimming also removes the "\r" of Windows
    // line ends.
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        lines.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (strip)
        {
            // Drops this line and everything below it; lines already written to the output stay.
            if (StartsWith(line, kStopPrefix))
                break;
            // Of a run of system lines only the last is kept, as the point where user code entered
            // the system. The bounds test protects the look at the next line, so a system line at
            // the very end is kept uncut.
            if (i + 1 < lines.size() && IsSystemLine(line))
            {
                if (IsSystemLine(lines[i + 1]))
                    continue;
                // The kept system line loses its file part: "System.A:B () (at x.cs:3)" becomes
                // "System.A:B ()".
                const size_t cut = line.find(kSystemCutMarker);
                if (cut != std::string::npos)
                    line.resize(cut);
            }
        }
        bool skip = false;
        for (const char* marker : kSkipMarkers)
            skip = skip || line.find(marker) != std::string::npos;
        if (skip || (strip && StartsWith(line, kLineStartMark) && EndsWith(line, kLineEndMark)))
            continue;
        // The 3 is the length of kThreeCharPrefix; the two must change together.
        if (StartsWith(line, kThreeCharPrefix))
            line.erase(0, 3);
        const size_t p = line.find(kSpanStartMark);
        if (p != std::string::npos)
        {
            const size_t q = line.find(kLineEndMark, p);
            if (q != std::string::npos && q > p)
                line.erase(p, q - p + 1);
        }
        ReplaceAll(line, kRemovableText, "");
        // Slashes are unified before the folder is removed, because s_ProjectFolder is stored with
        // forward slashes. With the folder "C:/proj/", the path "C:\proj\a.cs" first becomes
        // "C:/proj/a.cs" and then "a.cs".
        ReplaceAll(line, "\\", "/");
        ReplaceAll(line, s_ProjectFolder, "");
        const size_t m = line.rfind(kFiveCharMarker);
        if (m != std::string::npos)
        {
            line.erase(m, 5);
            line.insert(m, kFileOpening);
            line += kClosingMark;
        }
        out += line;
        out += kLineTerminator;
    }
    return System::String::FromUtf8(out);
}

// Walks from the outermost exception to the innermost and puts each deeper trace in front. For A
// caused by B, message becomes "B: text" and stackTrace holds B's trace, then "Rethrow as A:
// text", then A's trace, and last the current frames.
void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject,
                                                           Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    // Both checks raise before either output is assigned, so the caller's strings are unchanged on
    // failure.
    if (exceptionObject.get() == nullptr)
        zaltro::Throw<System::ArgumentException>(u"ExtractStringFromExceptionInternal called with null exception");
    Ref<System::Exception> e = zaltro::IsInst<System::Exception>(exceptionObject);
    if (e.get() == nullptr)
        zaltro::Throw<System::ArgumentException>(
            u"ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");
    std::string trace;
    std::string line;
    for (Ref<System::Exception> x = e; x.get(); x = x->get_InnerException())
    {
        const std::string own = Utf8(x->get_StackTrace());
        // The deeper trace goes first; the separator is left out while nothing has been gathered
        // yet.
        trace = trace.empty() ? own : own + kLineTerminator + trace;
        std::string self = x->klass->name;
        const std::string text = Utf8(x->get_Message());
        // A blank message adds no separator, so the line is then just the class name.
        if (!Trim(text).empty())
            self += kMessageSeparator + text;
        // Overwritten on each turn, so the innermost exception's line is the one left for message.
        line = self;
        // Only an exception that has a cause gets the rethrow heading; the innermost one opens the
        // text without it.
        if (x->get_InnerException().get())
            trace = kChainPrefix + self + kLineTerminator + trace;
    }
    std::string out = trace + kLineTerminator;
    // Adds the frames leading to this call, which the exceptions' own traces need not include.
    out += FormatCurrentFrames(1)->ToUtf8();
    message = System::String::FromUtf8(line);
    stackTrace = System::String::FromUtf8(out);
}

namespace
{
Ref<System::UnhandledExceptionEventHandler> s_Handler;
} // namespace

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // Bound on the first call and kept in the static, so later calls register the same delegate.
    if (s_Handler.get() == nullptr)
        s_Handler = zaltro::BindStatic<System::UnhandledExceptionEventHandler, &OnUnhandledException>();
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(s_Handler);
}

void UnhandledExceptionHandler::OnUnhandledException(Ref<System::Object>, Ref<System::UnhandledExceptionEventArgs> args)
{
    Ref<System::Exception> e = zaltro::IsInst<System::Exception>(args->get_ExceptionObject());
    // A thrown object need not be a System.Exception. The native handler is still called then,
    // with nulls in place of the type, message and stack.
    if (e.get() == nullptr)
    {
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    LogExceptionChain(System::String::FromUtf8("Unhandled Exception: "), e);
    // Native code gets the outermost exception only; the inner ones have been logged just before.
    NativeUnhandledExceptionHandler(System::String::FromUtf8(e->klass->name), e->get_Message(), e->get_StackTrace());
}

void UnhandledExceptionHandler::LogExceptionChain(Ref<System::String>, Ref<System::Exception> exception)
{
    for (Ref<System::Exception> x = exception; x.get(); x = x->get_InnerException())
        Debug::LogException(x);
}

// Accepts null for each argument, as the raw pointers are passed on unchecked. The signature
// string must name the parameter types as they are in the cast below.
void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(Ref<System::String> type, Ref<System::String> message,
                                                                Ref<System::String> stack)
{
    ZALTRO_ICALL("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,"
                 "System.String,System.String)",
                 void (*)(System::String*, System::String*, System::String*))
    (type.get(), message.get(), stack.get());
}

void OrvexLogWriter::Init()
{
    // From here on, console text that arrives at Write(String) goes on to the engine log.
    System::Console::SetOut(zaltro::New<OrvexLogWriter>());
}

void OrvexLogWriter::Write(Ref<System::String> value)
{
    WriteStringToOrvexLog(value);
}

void OrvexLogWriter::WriteStringToOrvexLog(Ref<System::String> s)
{
    ZALTRO_ICALL("OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog(System.String)", void (*)(System::String*))
    (s.get());
}

void ClassLibraryInitializer::Init()
{
    OrvexLogWriter::Init();
}

void WorkRequest::Invoke()
{
    m_DelagateCallback->Invoke(m_DelagateState);
    // Signalled after the callback has returned, so a waiter wakes to finished work. Requests made
    // by Post have no handle, hence the test.
    if (m_WaitHandle.get())
        m_WaitHandle->Set();
}

// The queue object also serves as the lock for Post and Exec, so it must not be replaced once the
// context is in use. The thread id recorded is that of the creating thread.
void OrvexSynchronizationContext::ctor()
{
    m_AsyncWorkQueue = zaltro::New<System::Collections::Generic::Queue<WorkRequest>>();
    m_MainThreadID = System::Threading::Thread::get_CurrentThread()->get_ManagedThreadId();
}

// Only queues the work and returns; the callback runs later, in Exec, on the thread that drains
// the queue.
void OrvexSynchronizationContext::Post(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state)
{
    System::Threading::Monitor::Enter(Ref<System::Object>(m_AsyncWorkQueue.get()));
    m_AsyncWorkQueue->Enqueue(WorkRequest{callback, state, nullptr});
    System::Threading::Monitor::Exit(Ref<System::Object>(m_AsyncWorkQueue.get()));
}

// Runs under the queue's lock, which is released also when a callback raises.
void OrvexSynchronizationContext::Exec()
{
    Ref<System::Object> lock(m_AsyncWorkQueue.get());
    System::Threading::Monitor::Enter(lock);
    struct Release
    {
        Ref<System::Object> lock;
        ~Release() { System::Threading::Monitor::Exit(lock); }
    } release{lock};
    // The count is read again on each turn. Monitor locks can be re-entered by their owner, so a
    // callback may call Post and its work runs in this same pass; a Post from another thread waits
    // until the pass is over.
    while (m_AsyncWorkQueue->get_Count() > 0)
    {
        // Removed before it runs, so a callback that raises is not run again, and the requests
        // behind it stay queued for the next pass.
        WorkRequest request = m_AsyncWorkQueue->Dequeue();
        request.Invoke();
    }
}

// A context that is already current is left in place, which also makes repeated calls harmless.
void OrvexSynchronizationContext::InitializeSynchronizationContext()
{
    if (System::Threading::SynchronizationContext::get_Current().get() == nullptr)
        System::Threading::SynchronizationContext::SetSynchronizationContext(
            zaltro::New<OrvexSynchronizationContext>());
}

void OrvexSynchronizationContext::ExecuteTasks()
{
    Ref<System::Threading::SynchronizationContext> current = System::Threading::SynchronizationContext::get_Current();
    // The class is compared exactly before the static_cast, which has no check of its own. With no
    // context, or one of another class, nothing is run.
    if (current.get() && current->klass == StaticClass())
        static_cast<OrvexSynchronizationContext*>(current.get())->Exec();
}
} // namespace OrvexEngine

using namespace OrvexEngine;
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";
constexpr uint32_t kSealed = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;

ZALTRO_CLASS_NAMED(StackTraceUtility, "OrvexEngine", "StackTraceUtility", kCoreImage, kSealed)
{
    c.StaticMethod<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    c.StaticMethod<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.StaticMethod<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.StaticMethod<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.StaticMethod<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine");
}
ZALTRO_CLASS_NAMED(UnhandledExceptionHandler, "OrvexEngine", "UnhandledExceptionHandler", kCoreImage, kSealed)
{
    c.StaticMethod<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    c.StaticMethod<&UnhandledExceptionHandler::OnUnhandledException>("OnUnhandledException");
}
// Registers the base class and constructor as well as Init, since Init creates an instance and
// hands it to the console as its writer.
ZALTRO_CLASS_NAMED(OrvexLogWriter, "OrvexEngine", "OrvexLogWriter", kCoreImage, kSealed)
{
    c.Base<System::IO::TextWriter>();
    c.Ctor<&OrvexLogWriter::ctor>();
    c.StaticMethod<&OrvexLogWriter::Init>("Init");
}
ZALTRO_CLASS_NAMED(ClassLibraryInitializer, "OrvexEngine", "ClassLibraryInitializer", kCoreImage, kSealed)
{
    c.StaticMethod<&ClassLibraryInitializer::Init>("Init");
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kWorkRequestRefusal[] =
    u"Cannot marshal field 'm_WaitHandle' of type 'WorkRequest': Reference type field marshaling is not supported.";
// The registered field names keep the spelling of the C++ members, and the refusal text names
// m_WaitHandle, so a rename has to reach these strings too.
ZALTRO_VALUE(WorkRequest, "OrvexEngine", "WorkRequest", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("m_DelagateCallback", &WorkRequest::m_DelagateCallback).Private();
    c.Field("m_DelagateState", &WorkRequest::m_DelagateState).Private();
    c.Field("m_WaitHandle", &WorkRequest::m_WaitHandle).Private();
    c.Marshal(zaltro::RefusedMarshal<kWorkRequestRefusal>());
}
ZALTRO_CLASS_NAMED(OrvexSynchronizationContext, "OrvexEngine", "OrvexSynchronizationContext", kCoreImage, kSealed)
{
    c.Base<System::Threading::SynchronizationContext>();
    c.Field("m_AsyncWorkQueue", &OrvexSynchronizationContext::m_AsyncWorkQueue).Private();
    c.Field("m_MainThreadID", &OrvexSynchronizationContext::m_MainThreadID).Private();
    c.StaticMethod<&OrvexSynchronizationContext::InitializeSynchronizationContext>("InitializeSynchronizationContext");
    c.StaticMethod<&OrvexSynchronizationContext::ExecuteTasks>("ExecuteTasks");
}
