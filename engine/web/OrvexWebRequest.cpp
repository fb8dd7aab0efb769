/*
 * Runs a web request as a chain of steps on a background worker, with hops to the main thread for
 * redirects and for content that must be completed there. Begin stacks Prepare, Send and Finish
 * and takes a reference that RunSteps drops once the stack is empty. A redirect pushes another
 * Redirect and Send on top of Finish, so Finish still comes after them. An error doesn't unwind
 * the chain: it is kept on the request, Send skips its work, and Finish cleans up and leads to
 * Complete, which sets the final state.
 */
#include "engine/web/OrvexWebRequest.h"

#include <cstring>
#include <thread>

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/StringCompare.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/TransportVFS.h"
#include "engine/web/TransportiPhone.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"
#include "engine/web/WebRequestScriptHooks.h"

// The engine version every request announces in "X-Orvex-Version".
static const char kOrvexVersionHeaderValue[] = "7.3.0f1";

// ---------------------------------------------------------------------------
ResponseHelper::ResponseHelper() : m_Responses(kMemWebRequest) {}

ResponseHelper::~ResponseHelper()
{
    for (StatusHelper* r : m_Responses)
        DeleteWithLabel(r, kMemWebRequest);
}

// The array holds pointers, so a response keeps its address when the array grows; the transport is
// given that address in Send.
StatusHelper* ResponseHelper::Append()
{
    StatusHelper* r = NewWithLabelImpl<StatusHelper>(kMemWebRequest, 16, __FILE__, __LINE__);
    m_Responses.push_back(r);
    return r;
}

// ---------------------------------------------------------------------------
OrvexWebRequestProto::OrvexWebRequestProto()
    : m_URL(kMemWebRequest), m_CustomMethod(kMemWebRequest), m_Steps(kMemWebRequest)
{
    SetRedirectLimit(RedirectHelper::kDefaultLimit);
}

OrvexWebRequestProto::~OrvexWebRequestProto()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    DeleteWithLabel(m_Transport, kMemWebRequest);
}

void OrvexWebRequestProto::Release()
{
    // Goes on only when the last reference is dropped. Abort runs while the object is still whole,
    // and the cast makes ~OrvexWebRequest run, which takes the request out of the manager.
    if (!m_RefCount.Release())
        return;
    Abort();
    OrvexWebRequest* self = static_cast<OrvexWebRequest*>(this);
    DeleteWithLabel(self, kMemWebRequest);
}

int32_t OrvexWebRequestProto::SetRedirectLimit(int32_t limit)
{
    // A negative limit becomes a huge unsigned number here, so it passes the count test and is
    // stored as -1, no limit. With 3 redirects already counted, a limit of 2 is refused.
    if (limit > RedirectHelper::kMaxLimit || m_Redirect.count > static_cast<uint32_t>(limit))
        return kWebErrorRedirectLimitInvalid;
    m_Redirect.limit = limit < 0 ? -1 : limit;
    return kWebErrorOK;
}

int32_t OrvexWebRequestProto::SetUploadHandler(UploadHandler* handler)
{
    // The state stays at created until Send runs, so HasBegun closes the gap after Begin.
    if (GetState() != kWebRequestCreated || HasBegun())
        return kWebErrorCannotModifyRequest;
    // The old handler is released before the new one is retained; without this test, setting the
    // same handler again could destroy it in between.
    if (handler == m_UploadHandler)
        return kWebErrorOK;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = handler;
    RetainHandler(handler);
    return kWebErrorOK;
}

int32_t OrvexWebRequestProto::SetDownloadHandler(DownloadHandler* handler)
{
    if (GetState() != kWebRequestCreated || HasBegun())
        return kWebErrorCannotModifyRequest;
    if (handler == m_DownloadHandler)
        return kWebErrorOK;
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_DownloadHandler = handler;
    RetainHandler(handler);
    return kWebErrorOK;
}

int64_t OrvexWebRequestProto::GetResponseCode() const
{
    StatusHelper* last = m_Responses.Last();
    return last != nullptr ? last->GetStatus() : 0;
}

const HeaderHelper* OrvexWebRequestProto::GetResponseHeaders() const
{
    StatusHelper* last = m_Responses.Last();
    return last != nullptr ? &last->GetHeaders() : nullptr;
}

const char* OrvexWebRequestProto::GetErrorText(int32_t code)
{
    return GetWebRequestErrorText(code);
}

float OrvexWebRequestProto::GetDownloadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t OrvexWebRequestProto::GetDownloadedBytes()
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetBytesReceived() : 0;
}

float OrvexWebRequestProto::GetUploadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t OrvexWebRequestProto::GetUploadedBytes()
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetBytesSent() : 0;
}

// Leaves the state and the step stack to the chain, which still has to reach Finish and Complete.
void OrvexWebRequestProto::Abort()
{
    if (m_Transport != nullptr)
        m_Transport->Abort();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}

// ---------------------------------------------------------------------------
// The step chain. Steps sit on a stack and run from its end; a null entry
// pauses the runner until a main-thread task submits it again.
struct WebRequestSteps
{
    static void RunSteps(void* userData)
    {
        OrvexWebRequestProto* r = static_cast<OrvexWebRequestProto*>(userData);
        {
            // Held while steps run. A main-thread task can submit the chain again before this run
            // has reached its null entry; the new run then waits here and can't take that entry
            // first.
            MutexLockGuard lock(r->m_StepLock);
            while (!r->m_Steps.empty())
            {
                OrvexWebRequestProto::Step step = r->m_Steps.back();
                r->m_Steps.pop_back();
                if (step == nullptr)
                    return; // paused: the reference taken by Begin stays
                step(r);
            }
        }
        // Outside the lock's scope, since this may destroy the request and the lock with it.
        r->Release();
    }

    static void Prepare(OrvexWebRequestProto* r)
    {
        if (UploadHandler* up = r->m_UploadHandler)
        {
            up->Rewind();
            if (r->m_RequestHeaders.GetHeader("Content-Type") == nullptr && r->GetState() == kWebRequestCreated)
            {
                const char* type =
                    up->GetContentType().empty() ? "application/octet-stream" : up->GetContentType().c_str();
                r->m_RequestHeaders.SetRequestHeader("Content-Type", type, true);
            }
        }
        // Uses SetHeader because SetRequestHeader refuses this name as a system header.
        r->m_RequestHeaders.SetHeader("X-Orvex-Version", kOrvexVersionHeaderValue, true);
        if (DownloadHandler* down = r->m_DownloadHandler)
        {
            int32_t result = down->OnTransferStart();
            r->SetError(result);
            // Returns before a transport is made; Send sees the error and does nothing, and Finish
            // follows.
            if (result != kWebErrorOK)
                return;
        }
        if (r->m_Transport == nullptr)
            r->m_Transport = r->CreateTransport();
        r->SetError(r->m_Transport != nullptr ? r->m_Transport->GetError() : kWebErrorOutOfMemory);
    }

    static void Send(OrvexWebRequestProto* r)
    {
        StatusHelper* previous = r->m_Responses.Last();
        if (r->GetError() != kWebErrorOK || (previous != nullptr && previous->IsFinal()))
            return;
        UploadHandler* body = nullptr;
        if (r->m_UploadHandler != nullptr)
        {
            // A redirect may send the body again, so each send starts it from the beginning.
            r->m_UploadHandler->Rewind();
            // After a redirect only 307 carries the body on.
            if (previous == nullptr || !previous->IsRedirect() || previous->GetStatus() == 307)
                body = r->m_UploadHandler;
        }
        StatusHelper* response = r->m_Responses.Append();
        r->SetState(kWebRequestInProgress);

        TransportRequest tr;
        tr.url = r->m_URL;
        tr.timeoutMilliseconds = r->m_Timeout;
        tr.method = r->m_Method;
        tr.customMethod = r->m_CustomMethod;
        tr.headers = &r->m_RequestHeaders;
        tr.uploadHandler = body;
        tr.downloadHandler = r->m_DownloadHandler;
        tr.response = response;
        tr.request = static_cast<OrvexWebRequest*>(r);
        int32_t result = r->m_Transport->Send(tr);
        r->SetError(result);
        if (IsWebRequestSuccess(result))
        {
            if (!r->m_Transport->IsResponseComplete())
                r->PushStep(nullptr);
            else
                r->SetError(HandleResponse(r));
        }
        else
            response->SetStatus(r->m_Transport->GetResponseCode());
    }

    static int32_t HandleResponse(OrvexWebRequestProto* r)
    {
        StatusHelper* response = r->m_Responses.Last();
        response->SetStatus(r->m_Transport->GetResponseCode());
        if (!response->IsRedirect())
            return r->m_Transport->GetResult();
        // With a limit of 2, the third redirect makes the count 3 and fails; with 0 the first one
        // does.
        r->m_Redirect.count++;
        if (r->m_Redirect.limit != -1 && r->m_Redirect.count > static_cast<uint32_t>(r->m_Redirect.limit))
            return kWebErrorTooManyRedirects;
        if (response->GetHeaders().GetHeader("Location") == nullptr)
            return kWebErrorInvalidRedirect;
        // Pushed in reverse: the run stops at the null, and after ResolveRedirect it goes on with
        // Redirect, then Send. The entries must be in place before the task is posted. Without a
        // worker the task runs inside that call: its nested RunSteps takes the null and returns,
        // and the outer run goes on with Redirect.
        r->PushStep(Send);
        r->PushStep(Redirect);
        r->PushStep(nullptr);
        PostToMainThread(ResolveRedirect, r);
        return kWebErrorOK;
    }

    static void ResolveRedirect(void* userData)
    {
        OrvexWebRequestProto* r = static_cast<OrvexWebRequestProto*>(userData);
        const CoreString* location = r->m_Responses.Last()->GetHeaders().GetHeader("Location");
        CoreString target(kMemWebRequest);
        const WebRequestScriptHooks& hooks = GetWebRequestScriptHooks();
        if (hooks.redirectTo != nullptr)
        {
            // A failed hook leaves its message in target, which is logged and then cleared so that
            // it isn't taken for a URL.
            if (!hooks.redirectTo(r->m_URL.c_str(), location->c_str(), target))
            {
                LogReport(("OrvexWebRequest redirect failed: " + target).c_str(), 0, "", 0, kLogModeError);
                target.clear();
            }
        }
        else
            target = ResolveRedirectURL(r->m_URL.c_str(), location->c_str());
        r->m_URL.assign(target.c_str(), target.size());
        // Takes no new reference: the one from Begin is still held through the pause.
        r->SubmitRunSteps();
    }

    static void Redirect(OrvexWebRequestProto* r)
    {
        int64_t status = r->m_Responses.Last()->GetStatus();
        if (status == 302 || status == 303)
        {
            r->m_Method = kWebRequestGET;
            if (r->m_DownloadHandler == nullptr)
                LogReport(FormatString("Redirect to %s expects a GET, but DownloadHandler is not set", r->m_URL.c_str())
                              .c_str(),
                          0, "", 0, kLogModeScriptingWarning);
        }
        // An error here makes the Send that follows return at once.
        r->SetError(r->m_Transport->GetResult());
    }

    static void Finish(OrvexWebRequestProto* r)
    {
        int32_t error = r->GetError();
        if (r->m_Transport != nullptr)
        {
            if (IsWebRequestSuccess(error))
                r->m_Transport->FinishTransfer();
            r->m_Transport->Cleanup();
        }
        if (DownloadHandler* down = r->m_DownloadHandler)
        {
            // Polls every 10 ms, with the step lock held, until the handler has no data pending,
            // so that OnRequestComplete and CompleteContent come after all of it.
            while (down->HasPendingData())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (IsWebRequestSuccess(error))
            {
                down->OnRequestComplete();
                if (down->NeedsMainThreadCompletion())
                {
                    // The main-thread task completes the content first, and Complete then runs
                    // from the stack. The return below keeps it from running twice.
                    r->PushStep(Complete);
                    r->PushStep(nullptr);
                    PostToMainThread(CompleteContentOnMainThread, r);
                    return;
                }
                down->CompleteContent();
            }
            else
                down->OnAbort();
        }
        Complete(r);
    }

    static void CompleteContentOnMainThread(void* userData)
    {
        OrvexWebRequestProto* r = static_cast<OrvexWebRequestProto*>(userData);
        r->m_DownloadHandler->CompleteContent();
        r->SubmitRunSteps();
    }

    static void Complete(OrvexWebRequestProto* r)
    {
        int32_t error = r->GetError();
        if (r->m_DownloadHandler != nullptr && IsWebRequestSuccess(error))
        {
            // A handler can still fail after a good transfer; its code then decides the final
            // state.
            error = r->m_DownloadHandler->GetResultCode();
            r->SetError(error);
        }
        OrvexWebRequestAsyncOperation* op = r->m_AsyncOperation;
        // The operation passes from the request to the posted task, which releases it. The state
        // is set before posting, so the completion event finds the request finished.
        r->m_AsyncOperation = nullptr;
        r->SetState(IsWebRequestSuccess(error)           ? kWebRequestDone
                    : error == kWebErrorGenericHttpError ? kWebRequestHttpError
                                                         : kWebRequestNetworkError);
        if (op != nullptr)
            PostToMainThread(CompleteAsyncOperation, op);
    }

    static void CompleteAsyncOperation(void* userData)
    {
        OrvexWebRequestAsyncOperation* op = static_cast<OrvexWebRequestAsyncOperation*>(userData);
        op->InvokeCompletionEvent();
        op->Release();
    }

    static void PostToMainThread(void (*func)(void*), void* userData)
    {
        if (BackgroundWorker* worker = GetBackgroundWorker())
            worker->PostToMainThread(func, userData);
        else
            func(userData);
    }
};

void OrvexWebRequestProto::SubmitRunSteps()
{
    // Without a worker the chain runs inside this call, so Begin returns only when it has finished
    // or paused.
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->Submit(WebRequestSteps::RunSteps, this);
    else
        WebRequestSteps::RunSteps(this);
}

int32_t OrvexWebRequestProto::Begin()
{
    // Of several callers at once, the exchange lets just one through, so the chain is never
    // stacked twice.
    if (GetState() != kWebRequestCreated || m_Begun.exchange(true))
        return kWebErrorAlreadySent;
    // Last pushed runs first: Prepare, Send, Finish.
    PushStep(WebRequestSteps::Finish);
    PushStep(WebRequestSteps::Send);
    PushStep(WebRequestSteps::Prepare);
    // Must come before the submit: the run may end, and drop this reference, before SubmitRunSteps
    // returns.
    Retain();
    SubmitRunSteps();
    return kWebErrorOK;
}

// ---------------------------------------------------------------------------
OrvexWebRequest::OrvexWebRequest()
{
    if (OrvexWebRequestManager* manager = GetOrvexWebRequestManager())
        manager->RegisterRequest(this);
}

OrvexWebRequest::~OrvexWebRequest()
{
    if (OrvexWebRequestManager* manager = GetOrvexWebRequestManager())
        manager->UnregisterRequest(this);
}

OrvexWebRequestTransport* OrvexWebRequest::CreateTransport()
{
    // Prepare picks the transport once, from the first URL; redirects go on using it even when
    // their target has another scheme.
    if (BeginsWithNoCase(GetURL().c_str(), "file://"))
        return NewWithLabelImpl<TransportVFS>(kMemWebRequest, 16, __FILE__, __LINE__);
    return NewWithLabelImpl<TransportiPhone>(kMemWebRequest, 16, __FILE__, __LINE__);
}
