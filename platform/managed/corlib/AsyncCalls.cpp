// Asynchronous delegate calls: the call record, the thread that runs the
// call, and the wait for its end.

#include "System/AsyncCallback.h"
#include "System/Exception.h"
#include "System/Threading/Synchronization.h"
#include "System/Threading/Thread.h"
#include "zaltro/delegate.h"

namespace System::Runtime::Remoting::Messaging
{
// Carries one asynchronous delegate call in a record shared by the calling and the running thread.
// NewAsyncCall fills the record with its event unset, StartAsyncCall runs a body on a new thread,
// and FinishAsyncCall stores the outcome, signals it and then invokes the callback. WaitAsyncCall
// blocks on that event, then returns the result or raises the stored exception. The outcome must
// be stored before the signal, because a released waiter reads it at once.
class AsyncResult final : public Object, public IAsyncResult
{
    ZALTRO_DECLARE(AsyncResult)
public:
    Ref<Delegate> _owner;
    Ref<AsyncCallback> _callback;
    Ref<Object> _state;
    Ref<Object> _result;
    Ref<Exception> _exception;
    Ref<Threading::ManualResetEvent> _done;
    int32_t _completed;
    int32_t _endCalled;

    // Swapping 0 for 0 changes nothing, so this is an atomic read: 0 stays 0 and 1 stays 1.
    bool get_IsCompleted() override { return Threading::Interlocked::CompareExchange(_completed, 0, 0) != 0; }
    Ref<Object> get_AsyncState() override { return _state; }
    bool get_CompletedSynchronously() override { return false; }
};
} // namespace System::Runtime::Remoting::Messaging

namespace zaltro::detail
{
using System::Runtime::Remoting::Messaging::AsyncResult;

System::Object* NewAsyncCall(System::Delegate* owner, System::AsyncCallback* callback, System::Object* state)
{
    Ref<AsyncResult> call = zaltro::New<AsyncResult>();
    call->_owner = owner;
    call->_callback = callback;
    call->_state = state;
    // Manual reset keeps the event set once signalled, so a wait that begins after the call has
    // finished returns at once.
    call->_done = zaltro::New<System::Threading::ManualResetEvent>(false);
    return call.get();
}

System::IAsyncResult* AsAsyncResult(System::Object* call)
{
    // The cast is unchecked: the argument must be a record made by NewAsyncCall.
    return static_cast<AsyncResult*>(call);
}

void FinishAsyncCall(System::Object* record, System::Object* result, System::Object* exception)
{
    Ref<AsyncResult> call(static_cast<AsyncResult*>(record));
    call->_result = result;
    call->_exception = static_cast<System::Exception*>(exception);
    // Raised before the event, so a thread released by the wait already sees IsCompleted as true.
    System::Threading::Interlocked::Exchange(call->_completed, 1);
    // Set before the callback runs, so a callback that ends the call itself does not block on its
    // own thread.
    call->_done->Set();
    // An exception of the callback ends the thread like any escaping one.
    if (Ref<System::AsyncCallback> callback = call->_callback)
        callback->Invoke(Ref<System::IAsyncResult>(static_cast<System::IAsyncResult*>(call.get())));
}

void StartAsyncCall(System::Delegate* body)
{
    Ref<System::Action<>> action(static_cast<System::Action<>*>(body));
    // The lambda captures its own copy of the Ref, since the local one is gone once this function
    // returns.
    auto start = zaltro::BindLambda<System::Threading::ThreadStart>([action]() { action->Invoke(); });
    zaltro::New<System::Threading::Thread>(start)->Start();
}

System::Object* WaitAsyncCall(System::Delegate* owner, System::IAsyncResult* handle)
{
    if (handle == nullptr)
        ThrowArgumentNull("result");
    auto* call = dynamic_cast<AsyncResult*>(handle);
    // Owners are compared by identity, so an equal but distinct delegate is refused.
    if (call == nullptr || call->_owner.get() != owner)
        zaltro::Throw<System::ArgumentException>(u"The IAsyncResult object provided does not match this delegate.");
    // Exchange returns the old value: the first caller gets 0 and goes on, a second gets 1 and
    // throws, even while the first still waits. Coming after the owner check, a mismatched
    // delegate does not use up the single end.
    if (System::Threading::Interlocked::Exchange(call->_endCalled, 1) != 0)
        zaltro::Throw<System::InvalidOperationException>(
            u"EndInvoke can only be called once for each asynchronous operation.");
    call->_done->WaitOne();
    if (call->_exception)
        Raise(call->_exception);
    return call->_result.get();
}
} // namespace zaltro::detail

ZALTRO_INTERFACE(System::IAsyncResult, "System", "IAsyncResult", "mscorlib.dll")
{
    c.Method<&System::IAsyncResult::get_IsCompleted>("get_IsCompleted");
    c.Method<&System::IAsyncResult::get_AsyncState>("get_AsyncState");
    c.Method<&System::IAsyncResult::get_CompletedSynchronously>("get_CompletedSynchronously");
}

ZALTRO_CLASS_NAMED(System::AsyncCallback, "System", "AsyncCallback", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    zaltro::RegisterDelegateClass(c);
}

ZALTRO_CLASS_NAMED(System::Runtime::Remoting::Messaging::AsyncResult, "System.Runtime.Remoting.Messaging",
                   "AsyncResult", "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = System::Runtime::Remoting::Messaging::AsyncResult;
    c.Implements<System::IAsyncResult>();
    c.Field("_owner", &T::_owner).Private();
    c.Field("_callback", &T::_callback).Private();
    c.Field("_state", &T::_state).Private();
    c.Field("_result", &T::_result).Private();
    c.Field("_exception", &T::_exception).Private();
    c.Field("_done", &T::_done).Private();
    c.Field("_completed", &T::_completed).Private();
    c.Field("_endCalled", &T::_endCalled).Private();
    c.Method<&T::get_IsCompleted>("get_IsCompleted").Virtual();
    c.Method<&T::get_AsyncState>("get_AsyncState").Virtual();
    c.Method<&T::get_CompletedSynchronously>("get_CompletedSynchronously").Virtual();
}
