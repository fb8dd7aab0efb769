#include "engine/web/rest/RestClient.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/WebRequestErrors.h"

namespace OrvexEngine
{
namespace CloudWebService
{
// ---------------------------------------------------------------------------
// 1. Downloaders
void RestDownloader::Notify()
{
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnSuccess()
{
    m_Error.store(false);
    m_Done.store(true);
    Notify();
}

void RestDownloader::OnFailure()
{
    m_Error.store(true);
    m_Done.store(true);
    Notify();
}

void RestDownloader::Clear()
{
    m_Done.store(false);
    m_Error.store(false);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Prepared && m_File.IsOpen())
        m_File.Close();
}

bool RestFileDownloader::Prepare(const char* path)
{
    CloseFile();
    m_BytesWritten = 0;
    m_Path.assign(path);
    CoreString folder = ParentDirectory(m_Path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder.c_str()))
        return false;
    // The path must name a file, or an empty one must be creatable there.
    if (!EnsureFileExists(path))
        return false;
    m_Prepared = true;
    return true;
}

uint64_t RestFileDownloader::Write(const void* data, uint64_t length)
{
    if (m_OpenFailed)
        return 0;
    if (!m_Opened)
    {
        // Downloads are caches: kept out of device backups.
        SetFileAttributes(m_Path.c_str(), 10, 10);
        m_Entry.Set(m_Path.c_str());
        m_Opened = m_File.Open(m_Entry, kFileWrite, 1);
        if (!m_Opened)
        {
            m_OpenFailed = true;
            return 0;
        }
    }
    uint64_t written = 0;
    m_File.Write(length, data, &written);
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnSuccess()
{
    CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    CloseFile();
    RestDownloader::OnFailure();
}

// ---------------------------------------------------------------------------
// 2. Adapter handlers
uint64_t WebRequestUploadHandler::ReadBody(void* destination, uint64_t elementSize, uint64_t elementCount)
{
    if (m_Data == nullptr || m_Size == 0)
        return kUploadHandlerNoBody;
    if (m_Position >= m_Size)
        return 0;
    uint64_t remaining = m_Size - m_Position;
    uint64_t wanted =
        elementSize != 0 && elementCount > remaining / elementSize ? remaining : elementSize * elementCount;
    uint64_t n = std::min(wanted, remaining);
    std::memcpy(destination, m_Data + m_Position, n);
    m_Position += n;
    return n;
}

float WebRequestUploadHandler::GetProgress()
{
    if (m_Size == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(std::min(m_Position, m_Size)) / static_cast<double>(m_Size));
}

uint64_t WebRequestDownloadHandler::ReceiveData(const void* bytes, uint64_t length)
{
    MutexLockGuard lock(m_CallMutex);
    if (m_Detached.load())
        return 0;
    m_BytesReceived.fetch_add(length, std::memory_order_relaxed);
    m_Downloader->Write(bytes, length);
    return length;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    MutexLockGuard lock(m_CallMutex);
    if (m_Detached.load())
        return;
    m_ExpectedLength = length;
    m_Downloader->Reset(length);
}

void WebRequestDownloadHandler::CompleteContent()
{
    MutexLockGuard lock(m_CallMutex);
    if (m_Detached.load())
        return;
    m_ContentComplete = true;
    m_Downloader->OnSuccess();
}

void WebRequestDownloadHandler::OnAbort()
{
    MutexLockGuard lock(m_CallMutex);
    if (!m_Detached.load())
        m_Downloader->OnFailure();
}

void WebRequestDownloadHandler::Detach()
{
    MutexLockGuard lock(m_CallMutex);
    m_Detached.store(true);
}

float WebRequestDownloadHandler::GetProgress()
{
    if (m_ContentComplete)
        return 1.0f;
    uint64_t expected = m_ExpectedLength.load();
    if (expected != 0)
        return static_cast<float>(static_cast<double>(GetBytesReceived()) / static_cast<double>(expected));
    return 0.5f;
}

// ---------------------------------------------------------------------------
// 3. Clients
WebRequestRestClient::~WebRequestRestClient()
{
    Reset();
}

void WebRequestRestClient::Reset()
{
    // Detached first: the request's last release aborts it, and that abort
    // must not reach the listener any more.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Detach();
    if (m_Request != nullptr)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    m_ResponseHeaders.Clear();
}

bool WebRequestRestClient::PrepareRequest()
{
    Reset();
    m_ResponseCode = 0;
    OrvexWebRequestManager* manager = GetOrvexWebRequestManager();
    m_Request = manager != nullptr ? manager->CreateRequest() : nullptr;
    if (m_Request == nullptr)
        return false;
    if (m_Request->GetState() == kWebRequestCreated)
        m_Request->SetURL(m_Url.c_str());
    if (m_BodyData != nullptr && m_BodyLength != 0)
    {
        m_UploadHandler =
            NewWithLabelImpl<WebRequestUploadHandler>(kMemWebRequest, 16, __FILE__, __LINE__, m_BodyData, m_BodyLength);
        m_UploadHandler->SetContentType(m_ContentType.c_str());
    }
    if (m_Listener != nullptr)
        m_DownloadHandler =
            NewWithLabelImpl<WebRequestDownloadHandler>(kMemWebRequest, 16, __FILE__, __LINE__, m_Listener);
    m_Request->SetUploadHandler(m_UploadHandler);
    m_Request->SetDownloadHandler(m_DownloadHandler);
    return true;
}

bool WebRequestRestClient::Start(int32_t method)
{
    if (!PrepareRequest())
        return true;
    if (m_Request->GetState() == kWebRequestCreated)
    {
        m_Request->SetCustomMethod("");
        m_Request->SetMethod(method);
    }
    return Send();
}

bool WebRequestRestClient::Get()
{
    return Start(kWebRequestGET);
}

bool WebRequestRestClient::Post()
{
    return Start(kWebRequestPOST);
}

bool WebRequestRestClient::Send()
{
    if (m_Request == nullptr)
        return true;
    if (m_Request->GetState() == kWebRequestCreated)
        for (size_t i = 0; i < m_RequestHeaders.GetCount(); ++i)
        {
            const WebRequestHeader& h = m_RequestHeaders.GetAt(i);
            m_Request->SetRequestHeader(h.name.c_str(), h.value.c_str(), true);
        }
    return m_Request->Begin() != kWebErrorOK;
}

bool WebRequestRestClient::IsDone()
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    if (m_Request == nullptr)
        return;
    if (m_Request->GetState() == kWebRequestInProgress)
        m_Request->Abort();
    Reset();
}

uint32_t WebRequestRestClient::GetResponseCode()
{
    if (m_Request == nullptr || m_ResponseCode != 0)
        return m_ResponseCode;
    m_ResponseCode = static_cast<uint32_t>(m_Request->GetResponseCode());
    return m_ResponseCode;
}

void WebRequestRestClient::SetRequestHeader(const char* name, const char* value)
{
    if (std::strcmp(name, "Content-Type") == 0)
        m_ContentType.assign(value);
    RestClient<WebRequestRestHeaderMap>::SetRequestHeader(name, value);
}

WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // The headers of the first response: the answer to the URL as first sent.
    if (m_Request != nullptr && m_Request->IsDone() && m_ResponseHeaders.GetCount() == 0 &&
        m_Request->GetResponses().GetCount() > 0)
    {
        const HeaderHelper& first = m_Request->GetResponses().GetAt(0)->GetHeaders();
        for (size_t i = 0; i < first.GetCount(); ++i)
        {
            const CoreString& name = first.GetAt(i).name;
            if (const CoreString* value = first.GetHeader(name.c_str()))
                m_ResponseHeaders.SetHeader(name.c_str(), value->c_str(), true);
        }
    }
    return m_ResponseHeaders;
}
} // namespace CloudWebService
} // namespace OrvexEngine
