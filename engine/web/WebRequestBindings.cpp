/*
 * Carries calls from managed web request objects to their native counterparts and turns the
 * results back into managed strings, arrays and exceptions. The create calls store a native object
 * in the wrapper, the destroy calls clear it and drop that reference, and the calls in between
 * raise once it is gone. A request can be altered only until it is begun; its setters and the
 * begin call share that check. Handlers also hold a GC handle on their wrapper, so the link runs
 * both ways until destroy breaks it. A static object at the end passes on the function that
 * registers the whole table.
 */
#include "engine/web/WebRequestBindings.h"

#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/coroutines/CoroutineAsyncOperation.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"
#include "engine/web/WebRequestScriptHooks.h"
#include "zaltro/api.h"
#include "zaltro/metadata.h"

namespace
{
// The wrapper's native request, or a managed exception once InternalDestroy has cleared the
// pointer. The dereference relies on the raise not returning, so callers need no null check of
// their own.
OrvexWebRequest& RequestOrRaise(ScriptingObjectPtr self)
{
    OrvexWebRequest* request = GetHandleNativePtr<OrvexWebRequest>(self);
    if (request == nullptr)
        RaiseNullReferenceException("OrvexWebRequest has already been destroyed");
    return *request;
}

// Changes are refused once the request has been handed to Begin, even while
// its state still reads "created" (the prepare step may be reading them).
void RequireNotSent(OrvexWebRequest& request, const char* message)
{
    if (request.GetState() != kWebRequestCreated || request.HasBegun())
        RaiseInvalidOperationException("%s", message);
}

// A null managed string becomes an empty one. Where a caller writes Utf8(x).c_str(), the buffer
// lives only until that statement ends, so the callee must copy any text it keeps.
CoreString Utf8(ScriptingStringPtr s)
{
    return s ? ScriptingStringToUTF8(s) : CoreString();
}

// Makes the handle a handler keeps on its own wrapper. Ownership goes to the handler through
// BindScriptObject, and the handle has to be freed once through ReleaseHandle.
ManagedObjectHandle StrongHandle(ScriptingObjectPtr object)
{
    return static_cast<ManagedObjectHandle>(ZaltroGCHandleNew(object, true));
}

// Reverse of StrongHandle. The no-handle value is answered with null here and never reaches the
// runtime.
ScriptingObjectPtr HandleTarget(ManagedObjectHandle handle)
{
    return handle == kNoManagedObjectHandle ? nullptr : ZaltroGCHandleGetTarget(static_cast<uint64_t>(handle));
}

// Three outcomes: no handler set gives null, a bound handler gives its wrapper, and a handler
// without a wrapper raises. The last case arises when a script destroys the handler while the
// request still holds a counted reference to the native object.
template <class Handler> ScriptingObjectPtr HandlerObject(Handler* handler, const char* destroyedMessage)
{
    if (handler == nullptr)
        return nullptr;
    ScriptingObjectPtr object = HandleTarget(handler->GetScriptObject());
    if (object == nullptr)
        RaiseNullReferenceException("%s", destroyedMessage);
    return object;
}

// Installed below as the releaseHandle hook, through which the handlers free their handles without
// calling the runtime themselves. The no-handle value is ignored, since a handler may be deleted
// after it was unbound.
void ReleaseHandle(ManagedObjectHandle handle)
{
    if (handle != kNoManagedObjectHandle)
        ZaltroGCHandleFree(static_cast<uint64_t>(handle));
}

// A redirect is resolved by the scripts' URL helper when the module's
// classes are loaded, natively otherwise.
bool RedirectThroughScripts(const char* currentURL, const char* location, CoreString& result)
{
    // Only a successful lookup is kept. While the class cannot be found the search is repeated on
    // each call and the native resolver answers, so loading the module later still switches
    // redirects over to the scripts.
    static ScriptingClassPtr klass = nullptr;
    if (klass == nullptr)
        if (zaltro::Image* image = zaltro::FindImage("OrvexEngine.OrvexWebRequestModule.dll"))
            klass = ScriptingClassFromName(image, "OrvexEngineInternal", "WebRequestUtils");
    if (klass == nullptr)
    {
        result = ResolveRedirectURL(currentURL, location);
        return true;
    }
    ManagedCall call = ManagedCall::OnClass(klass, "RedirectTo");
    call.AddString(currentURL);
    call.AddString(location);
    // The exception is returned to the caller as text below, so the call is told not to log it as
    // well.
    call.SetLogExceptions(false);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = call.Invoke(&exception);
    if (exception != nullptr)
    {
        ScriptingExceptionText text;
        ExtractExceptionMessageAndStack(exception, text);
        // On failure result carries the exception's message instead of a URL. The caller must look
        // at the returned bool before using it as an address.
        result = text.message;
        return false;
    }
    // A null answer from the script turns into an empty string and still counts as success.
    result = Utf8(reinterpret_cast<ScriptingStringPtr>(answer));
    return true;
}

// Managed class of the operation object that InternalBegin returns. It is cached after the first
// successful lookup; a null result is looked up again on the next call.
ScriptingClassPtr AsyncOperationClass()
{
    static ScriptingClassPtr klass = nullptr;
    if (klass == nullptr)
        klass = ScriptingClassFromName(zaltro::FindImage("OrvexEngine.OrvexWebRequestModule.dll"),
                                       "OrvexEngine.Networking", "OrvexWebRequestAsyncOperation");
    return klass;
}
} // namespace

// Stores a new native request in the wrapper, which owns one reference until InternalDestroy drops
// it. If there is no manager, or it yields no request, the failure is only logged: the script gets
// no exception and the wrapper's pointer is left as it was.
void OrvexWebRequest_InternalCreate(ScriptingObjectPtr self)
{
    OrvexWebRequestManager* manager = GetOrvexWebRequestManager();
    OrvexWebRequest* request = manager ? manager->CreateRequest() : nullptr;
    if (request == nullptr)
    {
        LogReport("Unable to initialize OrvexWebRequest", 0, "", 0, kLogModeError);
        return;
    }
    SetHandleNativePtr(self, request);
}

// Ends the wrapper's hold on its request. A second call finds the pointer cleared and does
// nothing, so the reference is dropped just once.
void OrvexWebRequest_InternalDestroy(ScriptingObjectPtr self)
{
    OrvexWebRequest* request = GetHandleNativePtr<OrvexWebRequest>(self);
    if (request == nullptr)
        return;
    // Cleared before the reference goes, so the wrapper never points at a freed request.
    SetHandleNativePtr(self, nullptr);
    // Abort has to come before Release, which may drop the last reference. If others still hold
    // the request, it has at least been told to stop.
    request->Abort();
    request->Release();
}

ScriptingObjectPtr OrvexWebRequest_InternalBegin(ScriptingObjectPtr self)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent; cannot begin sending the request again");
    int32_t error = 0;
    // Null means the start failed and error holds the code. Codes without a text would hand a null
    // to the %s format, so an empty string takes its place.
    OrvexWebRequestAsyncOperation* operation = BeginWebRequestWithOperation(&request, &error);
    if (operation == nullptr)
        RaiseInvalidOperationException("%s", GetWebRequestErrorText(error) ? GetWebRequestErrorText(error) : "");
    // The wrapper takes a reference of its own; the caller's one goes.
    ScriptingObjectPtr wrapper = CreateAsyncOperationWrapper(operation, AsyncOperationClass());
    operation->Release();
    return wrapper;
}

// Selects a method by number. A custom name set earlier is emptied first so that it does not
// linger beside the number, which is not range-checked here.
void OrvexWebRequest_InternalSetMethod(ScriptingObjectPtr self, int32_t method)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent and its request method can no longer be altered");
    request.SetCustomMethod("");
    request.SetMethod(method);
}

// Stores the name and then marks the method as custom, the counterpart of InternalSetMethod. A
// null name is passed on as an empty string.
void OrvexWebRequest_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent and its request method can no longer be altered");
    request.SetCustomMethod(Utf8(method).c_str());
    request.SetMethod(kWebRequestCustom);
}

// Null unless the request ended in a network or HTTP error, so scripts can test the result for
// null. It is also null when the error code has no text.
ScriptingStringPtr OrvexWebRequest_get_error(ScriptingObjectPtr self)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    int32_t state = request.GetState();
    if (state != kWebRequestNetworkError && state != kWebRequestHttpError)
        return nullptr;
    const char* text = GetWebRequestErrorText(request.GetError());
    return text ? ScriptingStringNew(text) : nullptr;
}

ScriptingStringPtr OrvexWebRequest_InternalGetUrl(ScriptingObjectPtr self)
{
    const CoreString& url = RequestOrRaise(self).GetURL();
    return ScriptingStringNewLength(url.c_str(), url.size());
}

// A null URL is passed on as an empty string; the text is not checked at this point.
void OrvexWebRequest_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent and its URL cannot be altered");
    request.SetURL(Utf8(url).c_str());
}

// The plain getters have no sent check, so scripts may poll them at any stage while the wrapper
// still has its request.
int64_t OrvexWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return RequestOrRaise(self).GetResponseCode();
}

bool OrvexWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return RequestOrRaise(self).IsDone();
}

bool OrvexWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return RequestOrRaise(self).IsNetworkError();
}

void OrvexWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingStringPtr value)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent and its request headers cannot be altered");
    // The request itself judges the name and value. Any non-zero result is raised with its text,
    // for example code 32 as "Header name contains invalid characters".
    int32_t result = request.SetRequestHeader(Utf8(name).c_str(), Utf8(value).c_str(), true);
    if (result != 0)
        RaiseInvalidOperationException("%s", GetWebRequestErrorText(result) ? GetWebRequestErrorText(result) : "");
}

ScriptingObjectPtr OrvexWebRequest_GetUploadHandler(ScriptingObjectPtr self)
{
    return HandlerObject(RequestOrRaise(self).GetUploadHandler(), "UploadHandler has already been destroyed");
}

// Passes the wrapper's native handler to the request. The wrapper's own reference is not given up
// here; it stays until the handler's destroy call.
void OrvexWebRequest_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent; cannot modify the upload handler");
    int32_t result = request.SetUploadHandler(GetHandleNativePtr<UploadHandler>(handler));
    if (result != 0)
        RaiseInvalidOperationException("%s", GetWebRequestErrorText(result) ? GetWebRequestErrorText(result) : "");
}

ScriptingObjectPtr OrvexWebRequest_GetDownloadHandler(ScriptingObjectPtr self)
{
    return HandlerObject(RequestOrRaise(self).GetDownloadHandler(), "DownloadHandler has already been destroyed");
}

void OrvexWebRequest_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OrvexWebRequest& request = RequestOrRaise(self);
    RequireNotSent(request, "OrvexWebRequest has already been sent; cannot modify the download handler");
    int32_t result = request.SetDownloadHandler(GetHandleNativePtr<DownloadHandler>(handler));
    if (result != 0)
        RaiseInvalidOperationException("%s", GetWebRequestErrorText(result) ? GetWebRequestErrorText(result) : "");
}

// A null array gives a handler without a body, whereas an empty array raises. The length check
// runs before anything is allocated, so the raise leaves nothing behind.
void UploadHandler_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    UploadHandlerRaw* handler = nullptr;
    if (data != nullptr)
    {
        int64_t length = ScriptingArrayGetLength(data);
        if (length <= 0)
            RaiseArgumentException("Cannot create a data handler without payload data");
        // The handler copies the bytes, so the managed array may change or be collected
        // afterwards.
        handler = UploadHandlerRaw::Create(ScriptingArrayElementAddress(data, 0, 1), static_cast<uint64_t>(length));
    }
    else
        handler = UploadHandlerRaw::Create(nullptr, 0);
    SetHandleNativePtr(self, handler);
    // From here the handler can find its wrapper again, which is what the request's handler
    // getters return.
    handler->BindScriptObject(StrongHandle(self));
}

// Undoes the create call in reverse. The native handler lives on if a request still holds a
// reference, but it no longer has a wrapper.
void UploadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    UploadHandler* handler = GetHandleNativePtr<UploadHandler>(self);
    if (handler == nullptr)
        return;
    // Unbinding frees the GC handle now, not at the last Release, which may come much later if a
    // request still uses the handler.
    handler->BindScriptObject(kNoManagedObjectHandle);
    SetHandleNativePtr(self, nullptr);
    handler->Release();
}

void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    UploadHandler* handler = GetHandleNativePtr<UploadHandler>(self);
    if (handler == nullptr)
        RaiseNullReferenceException("UploadHandlerRaw has already been destroyed");
    handler->SetContentType(Utf8(type).c_str());
}

// Creates an empty growing buffer for the response. The wrapper owns the first reference, as with
// the upload handler.
void DownloadHandler_InternalCreateBuffer(ScriptingObjectPtr self)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    SetHandleNativePtr(self, handler);
    handler->BindScriptObject(StrongHandle(self));
}

// Same order as the upload side: unbind, clear the pointer, then release, because the handler may
// be gone after the last step.
void DownloadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    DownloadHandler* handler = GetHandleNativePtr<DownloadHandler>(self);
    if (handler == nullptr)
        return;
    handler->BindScriptObject(kNoManagedObjectHandle);
    SetHandleNativePtr(self, nullptr);
    handler->Release();
}

ScriptingStringPtr DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    DownloadHandler* handler = GetHandleNativePtr<DownloadHandler>(self);
    if (handler == nullptr)
        RaiseNullReferenceException("DownloadHandler has already been destroyed");
    const CoreString& type = handler->GetContentType();
    return ScriptingStringNewLength(type.c_str(), type.size());
}

// Returns a fresh managed copy on each call, so scripts that read the data repeatedly pay for an
// allocation and a copy every time.
ScriptingArrayPtr DownloadHandlerBuffer_InternalGetData(ScriptingObjectPtr self)
{
    DownloadHandler* handler = GetHandleNativePtr<DownloadHandler>(self);
    if (handler == nullptr)
        RaiseNullReferenceException("DownloadHandlerBuffer has already been destroyed");
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().byte;
    uint64_t size = handler->GetDataSize();
    const void* data = handler->GetData();
    // Nothing received gives an empty array, not null, so scripts can read its length without a
    // check.
    if (size == 0 || data == nullptr)
        return ScriptingArrayNew(byteClass, 1, 0);
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, static_cast<size_t>(size));
    if (array != nullptr)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), data, static_cast<size_t>(size));
    return array;
}

void RegisterWebRequestInternalCalls()
{
    // Starts from the current hooks and replaces two of them, so that hooks set elsewhere survive.
    WebRequestScriptHooks hooks = GetWebRequestScriptHooks();
    hooks.releaseHandle = &ReleaseHandle;
    hooks.redirectTo = &RedirectThroughScripts;
    SetWebRequestScriptHooks(hooks);
    struct Entry
    {
        const char* name;
        const void* function;
    };
// Builds the managed name and the function from the same two words: WEB_CALL(OrvexWebRequest,
// get_error) pairs "OrvexEngine.Networking.OrvexWebRequest::get_error" with
// OrvexWebRequest_get_error. A function that departs from this pattern does not compile here.
#define WEB_CALL(klass, method)                                                                                        \
    {                                                                                                                  \
        "OrvexEngine.Networking." #klass "::" #method, reinterpret_cast<const void*>(&klass##_##method)                \
    }
    // The names must match the managed declarations exactly. get_downloadHandler is written out by
    // hand because it shares the function of GetDownloadHandler, which the macro cannot express.
    static const Entry kEntries[] = {
        WEB_CALL(OrvexWebRequest, InternalCreate),
        WEB_CALL(OrvexWebRequest, InternalDestroy),
        WEB_CALL(OrvexWebRequest, InternalBegin),
        WEB_CALL(OrvexWebRequest, InternalSetMethod),
        WEB_CALL(OrvexWebRequest, InternalSetCustomMethod),
        WEB_CALL(OrvexWebRequest, get_error),
        WEB_CALL(OrvexWebRequest, InternalGetUrl),
        WEB_CALL(OrvexWebRequest, InternalSetUrl),
        WEB_CALL(OrvexWebRequest, get_responseCode),
        WEB_CALL(OrvexWebRequest, get_isDone),
        WEB_CALL(OrvexWebRequest, get_isNetworkError),
        WEB_CALL(OrvexWebRequest, InternalSetRequestHeader),
        WEB_CALL(OrvexWebRequest, GetUploadHandler),
        WEB_CALL(OrvexWebRequest, set_uploadHandler),
        WEB_CALL(OrvexWebRequest, GetDownloadHandler),
        {"OrvexEngine.Networking.OrvexWebRequest::get_downloadHandler",
         reinterpret_cast<const void*>(&OrvexWebRequest_GetDownloadHandler)},
        WEB_CALL(OrvexWebRequest, set_downloadHandler),
        WEB_CALL(UploadHandler, InternalCreateRaw),
        WEB_CALL(UploadHandler, InternalDestroy),
        WEB_CALL(UploadHandlerRaw, InternalSetContentType),
        WEB_CALL(DownloadHandler, InternalCreateBuffer),
        WEB_CALL(DownloadHandler, InternalDestroy),
        WEB_CALL(DownloadHandler, GetContentType),
        WEB_CALL(DownloadHandlerBuffer, InternalGetData),
    };
#undef WEB_CALL
    for (const Entry& e : kEntries)
        RegisterInternalCall(e.name, e.function);
}

namespace
{
// Constructed during static initialisation, so no other code has to call the registration function
// by name.
InternalCallRegistrar s_WebRequestInternalCalls(&RegisterWebRequestInternalCalls);
} // namespace
