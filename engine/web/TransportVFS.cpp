#include "engine/web/TransportVFS.h"

#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/StringCompare.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"

int32_t TransportVFS::GetError()
{
    return m_Aborted.load() ? kWebErrorAborted : kWebErrorOK;
}

int32_t TransportVFS::Send(const TransportRequest& request)
{
    if (m_Aborted.load())
        return kWebErrorAborted;
    if (request.method != kWebRequestGET)
        return kWebErrorInvalidMethod;

    const char* path = request.url.c_str();
    if (BeginsWithNoCase(path, "file://"))
        path += 7;

    FileAccessor file;
    if (!file.Open(path, kFileRead, 0))
    {
        m_ResponseCode = 404;
        return kWebErrorGenericHttpError;
    }
    m_ResponseCode = 200;
    uint64_t remaining = file.Size();
    DownloadHandler* handler = request.downloadHandler;
    if (handler != nullptr)
        handler->ReceiveContentLength(remaining);

    uint8_t* buffer = static_cast<uint8_t*>(AllocateWithLabel(kChunkSize, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    int32_t result = kWebErrorOK;
    while (remaining > 0)
    {
        uint64_t read = 0;
        // A file of 70000 bytes is asked for as 32768, 32768 and 4464.
        uint64_t want = remaining < kChunkSize ? remaining : kChunkSize;
        if (!file.Read(want, buffer, &read) || read == 0)
            break;
        // Checked after the read, so a chunk that was read while the abort came in is not
        // delivered.
        if (m_Aborted.load())
        {
            result = kWebErrorAborted;
            break;
        }
        // A handler that takes less than it is offered stops the transfer.
        if (handler != nullptr && handler->ReceiveData(buffer, read) < read)
            m_Aborted.store(true);
        remaining -= read < remaining ? read : remaining;
    }
    FreeWithLabel(buffer, kMemWebRequest);
    file.Close();
    if (result != kWebErrorOK)
        return result;
    // Bytes still missing mean that a read failed or the file ended before its reported size.
    return remaining == 0 ? kWebErrorOK : kWebErrorReadError;
}
