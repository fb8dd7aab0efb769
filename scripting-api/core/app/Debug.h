/*
 * Declares the logging chain as two interfaces, their stock implementations and a static front.
 * ILogHandler is the output end, taking a format with arguments or an exception; ILogger adds the
 * calls that take a single message. Logger holds a handler and forwards to it what its switch and
 * filter allow, while DebugLogHandler ends the chain in native calls. Debug keeps no state in its
 * class and reaches the current logger through get_logger on each call.
 */
#pragma once
// Scripts log through OrvexEngine.Debug, which hands every call to one logger
// (OrvexEngine.Logger: type filter and switch) and its handler
// (OrvexEngine.DebugLogHandler: the engine's log). Both are reached through
// interfaces so a script can put its own in place.

#include <cstdint>

#include "System/Exception.h"
#include "core/objects/Object.h"
#include "zaltro/array.h"

namespace OrvexEngine
{
// The order carries meaning: Logger compares these numbers to decide what passes, so renumbering
// changes the filtering as well as what the engine receives. Exception stands outside that scale
// and is treated on its own.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
ZALTRO_DECLARE_ENUM(LogType)

class ILogHandler
{
    ZALTRO_DECLARE(ILogHandler)
    virtual void LogFormat(LogType logType, Ref<OrvexEngine::Object> context, Ref<System::String> format,
                           Ref<zaltro::Array<Ref<System::Object>>> args) = 0;
    virtual void LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context) = 0;
};

// A logger is itself a handler, so one logger can be installed as the handler of another.
class ILogger : public ILogHandler
{
    ZALTRO_DECLARE(ILogger)
    virtual void Log(LogType logType, Ref<System::Object> message) = 0;
    virtual void Log(LogType logType, Ref<System::Object> message, Ref<OrvexEngine::Object> context) = 0;
};

class DebugLogHandler : public System::Object, public ILogHandler
{
    ZALTRO_DECLARE(DebugLogHandler)
    void ctor() {}
    void LogFormat(LogType logType, Ref<OrvexEngine::Object> context, Ref<System::String> format,
                   Ref<zaltro::Array<Ref<System::Object>>> args) override;
    void LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context) override;
    // These two static calls are the native boundary; the overrides above do their work through
    // them.
    static void Internal_Log(LogType level, Ref<System::String> msg, Ref<OrvexEngine::Object> obj);
    static void Internal_LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> obj);
};

class Logger : public System::Object, public ILogger
{
    ZALTRO_DECLARE(Logger)
    Ref<ILogHandler> m_LogHandler;
    // The master switch: when false, nothing passes, exceptions included.
    bool m_LogEnabled;
    // The least severe type that still passes; Exception here means that only exceptions do.
    LogType m_FilterLogType;

    void ctor(Ref<ILogHandler> handler);
    Ref<ILogHandler> get_logHandler() { return m_LogHandler; }
    // Replaces the output end but leaves the switch and filter as they are, so both still apply to
    // the new handler.
    void set_logHandler(Ref<ILogHandler> v) { m_LogHandler = v; }
    bool get_logEnabled() { return m_LogEnabled; }
    void set_logEnabled(bool v) { m_LogEnabled = v; }
    LogType get_filterLogType() { return m_FilterLogType; }
    void set_filterLogType(LogType v) { m_FilterLogType = v; }
    bool IsLogTypeAllowed(LogType logType);
    static Ref<System::String> GetString(Ref<System::Object> message);
    void Log(LogType logType, Ref<System::Object> message) override;
    void Log(LogType logType, Ref<System::Object> message, Ref<OrvexEngine::Object> context) override;
    void LogFormat(LogType logType, Ref<OrvexEngine::Object> context, Ref<System::String> format,
                   Ref<zaltro::Array<Ref<System::Object>>> args) override;
    void LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context) override;
};

class Debug : public System::Object
{
    ZALTRO_DECLARE(Debug)
    static Ref<ILogger> get_logger();
    // Scripts may put their own logger in place (or none).
    static void set_logger(Ref<ILogger> logger);
    static void Log(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message, Ref<OrvexEngine::Object> context);
    static void LogError(Ref<System::Object> message);
    static void LogError(Ref<System::Object> message, Ref<OrvexEngine::Object> context);
    // The format and arguments go through the logger untouched; it is the stock handler that joins
    // them into text.
    static void LogWarningFormat(Ref<OrvexEngine::Object> context, Ref<System::String> format,
                                 Ref<zaltro::Array<Ref<System::Object>>> args);
    static void LogErrorFormat(Ref<OrvexEngine::Object> context, Ref<System::String> format,
                               Ref<zaltro::Array<Ref<System::Object>>> args);
    // The same as the two-argument form with a null context.
    static void LogException(Ref<System::Exception> exception);
    static void LogException(Ref<System::Exception> exception, Ref<OrvexEngine::Object> context);
};
} // namespace OrvexEngine
