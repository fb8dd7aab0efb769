/*
 * Creates managed exceptions by class name with printf-style messages and raises them. The raise
 * functions that take a format go through CreateInImage, which formats into a fixed stack buffer
 * and asks the runtime for the exception object; RaiseException then leaves the native frame. The
 * message is complete before anything is raised, since code after a raise does not run.
 * RequireNonNull is the guard form: it hands the reference back or raises.
 */
#include "Runtime/Nova/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "System/Exception.h"
#include "zaltro/api.h"

namespace
{
struct MessageBuffer
{
    // One byte more than the limit, for the terminator: 5120 bytes hold 5119 of text.
    char text[kMaxManagedExceptionMessage + 1];
};

// Formats into the buffer, cut at the limit; a cut never leaves half of a
// UTF-8 sequence behind, which would make the managed string malformed.
void FormatMessage(MessageBuffer& buffer, const char* format, va_list args)
{
    // vsnprintf answers the length the whole message needs, not what it stored, so a result above
    // 5119 means a cut. A null format is taken as an empty one.
    const int n = std::vsnprintf(buffer.text, sizeof(buffer.text), format ? format : "", args);
    if (n < 0)
    {
        buffer.text[0] = 0;
        return;
    }
    if (n > kMaxManagedExceptionMessage)
    {
        int end = kMaxManagedExceptionMessage;
        int lead = end;
        // Steps back over continuation bytes (10xxxxxx), so that lead - 1 ends on the first byte
        // of the last sequence.
        while (lead > 0 && (static_cast<unsigned char>(buffer.text[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0)
        {
            const unsigned char first = static_cast<unsigned char>(buffer.text[lead - 1]);
            // The first byte tells the sequence's length. Say a three-byte one starts at 5117: two
            // of its bytes fit, 5119 - 5117 is less than 3, so end moves to 5117 and the piece is
            // dropped.
            const int need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (end - (lead - 1) < need)
                end = lead - 1;
        }
        buffer.text[end] = 0;
    }
}

ScriptingExceptionPtr CreateInImage(ScriptingImagePtr image, const char* ns, const char* name, const char* format,
                                    va_list args)
{
    MessageBuffer buffer;
    FormatMessage(buffer, format, args);
    // Without an image there is no class to look up; RaiseOrvexException takes this null as the
    // sign to fall back to System.Exception.
    if (image == nullptr)
        return nullptr;
    return ZaltroExceptionFromNameMessage(image, ns, name, buffer.text);
}

// The message is formatted and the argument list closed before raising.
#define RAISE_CORLIB_EXCEPTION(ns, name, format)                                                                       \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    ScriptingExceptionPtr ex = CreateInImage(ZaltroGetCorlib(), ns, name, format, args);                               \
    va_end(args);                                                                                                      \
    RaiseException(ex)
} // namespace

ScriptingExceptionPtr CreateManagedExceptionByName(const char* ns, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr ex = CreateInImage(ZaltroGetCorlib(), ns, name, format, args);
    va_end(args);
    return ex;
}

ScriptingExceptionPtr GetArgumentNullException(const char* paramName)
{
    return ZaltroGetArgumentNullException(paramName);
}

void RaiseException(ScriptingExceptionPtr exception)
{
    ZaltroRaiseException(static_cast<System::Exception*>(exception));
}

void RaiseNullReferenceException(const char* format, ...)
{
    RAISE_CORLIB_EXCEPTION("System", "NullReferenceException", format);
}

void RaiseArgumentException(const char* format, ...)
{
    RAISE_CORLIB_EXCEPTION("System", "ArgumentException", format);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    RAISE_CORLIB_EXCEPTION("System", "InvalidOperationException", format);
}

void RaiseArgumentNullException(const char* paramName)
{
    RaiseException(GetArgumentNullException(paramName));
}

void RaiseNullExceptionObject(ScriptingObjectPtr)
{
    RaiseNullReferenceException("%s", "");
}

void RaiseOrvexException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr ex = CreateInImage(GetLoadedScriptingImage(1), "OrvexEngine", "OrvexException", format, args);
    va_end(args);
    if (ex == nullptr) // without the engine's own class the caller still gets an exception
    {
        // The first pass used up the argument list, so it is opened afresh before formatting
        // again.
        va_start(args, format);
        ex = CreateInImage(ZaltroGetCorlib(), "System", "Exception", format, args);
        va_end(args);
    }
    RaiseException(ex);
}

// Does not return when the reference is null, so callers may use the result without a test.
ScriptingObjectPtr RequireNonNull(ScriptingObjectPtr reference)
{
    if (reference == nullptr)
        RaiseNullReferenceException("(null)");
    return reference;
}
ScriptingStringPtr RequireNonNull(ScriptingStringPtr reference)
{
    if (reference == nullptr)
        RaiseNullReferenceException("(null)");
    return reference;
}
ScriptingArrayPtr RequireNonNull(ScriptingArrayPtr reference)
{
    if (reference == nullptr)
        RaiseNullReferenceException("(null)");
    return reference;
}
