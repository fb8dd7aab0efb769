#pragma once
// System.AppDomain: the one domain of the runtime, and its UnhandledException
// event, raised for exceptions escaping threads started by managed code.

#include "System/Exception.h"
#include "zaltro/delegate.h"

namespace System
{
class UnhandledExceptionEventArgs final : public Object
{
    ZALTRO_DECLARE(UnhandledExceptionEventArgs)

    Ref<Object> _exception;
    bool _isTerminating;

    void ctor(Ref<Object> exception, bool isTerminating)
    {
        _exception = exception;
        _isTerminating = isTerminating;
    }
    Ref<Object> get_ExceptionObject() { return _exception; }
    bool get_IsTerminating() { return _isTerminating; }
};

class UnhandledExceptionEventHandler final
    : public zaltro::DelegateOf<void(Ref<Object>, Ref<UnhandledExceptionEventArgs>)>
{
    ZALTRO_DECLARE(UnhandledExceptionEventHandler)
};

class AppDomain final : public Object
{
    ZALTRO_DECLARE(AppDomain)

    Ref<UnhandledExceptionEventHandler> _unhandledException;

    static Ref<AppDomain> get_CurrentDomain();
    void add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler);
    void remove_UnhandledException(Ref<UnhandledExceptionEventHandler> handler);
    // Delivers an exception to the event's handlers with the domain as sender.
    // A handler that raises in turn ends the delivery; that exception is
    // dropped, as nothing is left to report it to. Returns whether any handler
    // was subscribed.
    bool RaiseUnhandledException(Ref<Object> exception, bool isTerminating);
};
} // namespace System
