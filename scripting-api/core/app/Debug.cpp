/*
 * Turns script log calls into entries in the engine's log. A static Debug call picks a severity
 * and goes to the logger in one shared slot; the stock Logger checks its switch and filter, then
 * passes a format and its arguments to its handler, and DebugLogHandler builds the text and makes
 * the native call. The slot fills itself with that stock chain on first use and afterwards holds
 * whatever set_logger put there. The registrations at the end give the runtime the managed names
 * of these types.
 */
#include "core/app/Debug.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
namespace
{
// The logger, created on first use over the engine's handler.
Ref<ILogger> s_Logger;
// Kept apart from the reference itself, so that a null logger set by a script stays null and does
// not bring the default back.
bool s_LoggerMade = false;

Ref<ILogger>& LoggerSlot()
{
    if (!s_LoggerMade)
    {
        s_LoggerMade = true;
        Ref<DebugLogHandler> handler = zaltro::New<DebugLogHandler>();
        Ref<Logger> logger = zaltro::New<Logger>(Ref<ILogHandler>(handler.get()));
        s_Logger = Ref<ILogger>(logger.get());
    }
    return s_Logger;
}

// Wraps one value in an array of length one, the shape LogFormat takes its arguments in.
Ref<zaltro::Array<Ref<System::Object>>> OneArgument(Ref<System::Object> value)
{
    auto args = zaltro::Array<Ref<System::Object>>::New(1);
    (*args)[0] = value;
    return args;
}
} // namespace

void DebugLogHandler::LogFormat(LogType logType, Ref<OrvexEngine::Object> context, Ref<System::String> format,
                                Ref<zaltro::Array<Ref<System::Object>>> args)
{
    // The text is built here, behind the logger's filter, so a call that the filter drops costs no
    // formatting.
    Internal_Log(logType, System::String::Format(format, args), context);
}

void DebugLogHandler::LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, Ref<System::String> msg, Ref<OrvexEngine::Object> obj)
{
    // The enum crosses as a plain int32_t and the references as raw pointers. The function type is
    // written by hand and has to agree with the signature in the string.
    ZALTRO_ICALL("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)",
                 void (*)(int32_t, System::String*, OrvexEngine::Object*))
    (static_cast<int32_t>(level), msg.get(), obj.get());
}

void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> obj)
{
    ZALTRO_ICALL("OrvexEngine.DebugLogHandler::Internal_LogException(System.Exception,OrvexEngine.Object)",
                 void (*)(System::Exception*, OrvexEngine::Object*))
    (exception.get(), obj.get());
}

void Logger::ctor(Ref<ILogHandler> handler)
{
    m_LogHandler = handler;
    m_LogEnabled = true;
    // Log is 3, and 3 >= 0, 1, 2 and 3, so a new logger lets every type through.
    m_FilterLogType = LogType::Log;
}

// The filter names the least severe type that still passes, and lower numbers are more severe.
// With the filter at Warning (2), Error (0), Assert (1) and Warning pass while Log (3) is dropped.
bool Logger::IsLogTypeAllowed(LogType logType)
{
    if (!m_LogEnabled)
        return false;
    // Exceptions pass whatever the filter says; only the switch above stops them.
    if (logType == LogType::Exception)
        return true;
    // Exception is 4, so the comparison alone would let every type through. The first test turns
    // that filter value into "exceptions only".
    return m_FilterLogType != LogType::Exception &&
           static_cast<int32_t>(m_FilterLogType) >= static_cast<int32_t>(logType);
}

// Null becomes the text "Null", so the handler gets a printable argument and ToString is not
// called on a null reference.
Ref<System::String> Logger::GetString(Ref<System::Object> message)
{
    if (message.get() == nullptr)
        return System::String::FromUtf8("Null");
    return message->ToString();
}

void Logger::Log(LogType logType, Ref<System::Object> message)
{
    // The message travels as the argument of "{0}" and not as the format itself, so braces in it,
    // such as "{1}", are printed and not read as placeholders. It is turned into text only once
    // the type is allowed.
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, nullptr, System::String::FromUtf8("{0}"),
                                OneArgument(GetString(message).get()));
}

void Logger::Log(LogType logType, Ref<System::Object> message, Ref<OrvexEngine::Object> context)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, context, System::String::FromUtf8("{0}"),
                                OneArgument(GetString(message).get()));
}

void Logger::LogFormat(LogType logType, Ref<OrvexEngine::Object> context, Ref<System::String> format,
                       Ref<zaltro::Array<Ref<System::Object>>> args)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context)
{
    // Testing the switch alone gives the same answer as IsLogTypeAllowed would for Exception.
    if (m_LogEnabled)
        m_LogHandler->LogException(exception, context);
}

Ref<ILogger> Debug::get_logger()
{
    return LoggerSlot();
}
void Debug::set_logger(Ref<ILogger> logger)
{
    // LoggerSlot runs its first-use setup before the assignment. Even when this is the first call
    // of all, the flag is then set and a later get_logger cannot overwrite the script's logger.
    LoggerSlot() = logger;
}
void Debug::Log(Ref<System::Object> message)
{
    get_logger()->Log(LogType::Log, message);
}
void Debug::LogWarning(Ref<System::Object> message)
{
    get_logger()->Log(LogType::Warning, message);
}
void Debug::LogWarning(Ref<System::Object> message, Ref<OrvexEngine::Object> context)
{
    get_logger()->Log(LogType::Warning, message, context);
}
void Debug::LogError(Ref<System::Object> message)
{
    get_logger()->Log(LogType::Error, message);
}
void Debug::LogError(Ref<System::Object> message, Ref<OrvexEngine::Object> context)
{
    get_logger()->Log(LogType::Error, message, context);
}
void Debug::LogWarningFormat(Ref<OrvexEngine::Object> context, Ref<System::String> format,
                             Ref<zaltro::Array<Ref<System::Object>>> args)
{
    get_logger()->LogFormat(LogType::Warning, context, format, args);
}
void Debug::LogErrorFormat(Ref<OrvexEngine::Object> context, Ref<System::String> format,
                           Ref<zaltro::Array<Ref<System::Object>>> args)
{
    get_logger()->LogFormat(LogType::Error, context, format, args);
}
void Debug::LogException(Ref<System::Exception> exception)
{
    get_logger()->LogException(exception, nullptr);
}
void Debug::LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context)
{
    get_logger()->LogException(exception, context);
}
} // namespace OrvexEngine

namespace OrvexEngine
{
// These numbers have to stay equal to those of the C++ enum, because the value crosses to the
// engine as a bare integer.
ZALTRO_ENUM(LogType, "OrvexEngine", "LogType", "OrvexEngine.CoreModule.dll")
{
    c.Value("Error", 0);
    c.Value("Assert", 1);
    c.Value("Warning", 2);
    c.Value("Log", 3);
    c.Value("Exception", 4);
}
} // namespace OrvexEngine

ZALTRO_INTERFACE(OrvexEngine::ILogHandler, "OrvexEngine", "ILogHandler", "OrvexEngine.CoreModule.dll")
{
    c.Method<&OrvexEngine::ILogHandler::LogFormat>("LogFormat");
    c.Method<&OrvexEngine::ILogHandler::LogException>("LogException");
}

ZALTRO_INTERFACE(OrvexEngine::ILogger, "OrvexEngine", "ILogger", "OrvexEngine.CoreModule.dll")
{
    c.Implements<OrvexEngine::ILogHandler>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::DebugLogHandler, "OrvexEngine", "DebugLogHandler", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Implements<OrvexEngine::ILogHandler>();
    c.Ctor<&OrvexEngine::DebugLogHandler::ctor>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Logger, "OrvexEngine", "Logger", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Implements<OrvexEngine::ILogger>();
    c.Implements<OrvexEngine::ILogHandler>();
    // The fields are public in C++ but are registered as private.
    c.Field("m_LogHandler", &OrvexEngine::Logger::m_LogHandler).Private();
    c.Field("m_LogEnabled", &OrvexEngine::Logger::m_LogEnabled).Private();
    c.Field("m_FilterLogType", &OrvexEngine::Logger::m_FilterLogType).Private();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Debug, "OrvexEngine", "Debug", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
