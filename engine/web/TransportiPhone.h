#pragma once
// Network URLs: the request goes to the shell's URL connection, whose
// delegate calls back on the shell's operation-queue threads while the worker
// thread waits in Send.
#include <atomic>
#include <mutex>

#include "engine/web/WebRequestTransport.h"

class TransportiPhone : public OrvexWebRequestTransport
{
public:
    ~TransportiPhone() override;

    void Abort() override;
    void Cleanup() override;
    void FinishTransfer() override;
    int32_t GetError() override { return m_Error.load(); }
    int32_t Send(const TransportRequest& request) override;
    int32_t GetResult() override;
    int64_t GetResponseCode() override;
    bool IsResponseComplete() override { return true; }

    // Entry points of the delegate (operation-queue threads).
    void OnHttpError(int status);
    void OnResponse(int status, int expectedLength, const char* headerText);
    void OnReceivedData(const void* bytes, int length, int expectedLength);
    void OnFailed(int platformError);
    void OnFinished();
    void OnSentData(int totalWritten);

private:
    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    StatusHelper* m_Response = nullptr;
    std::mutex m_ConnectionLock; // Abort (main thread) against Cleanup (worker)
    void* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<int32_t> m_Error{0};
};

// Called by the shell's connection delegate; `transport` is the user data the
// connection was created with.
extern "C"
{
    void EngineWebRequestHttpError(void* transport, int status, const char* statusText);
    void EngineWebRequestResponse(void* transport, int status, int expectedLength, const char* headerText);
    void EngineWebRequestReceivedData(void* transport, const void* bytes, int length, int expectedLength);
    void EngineWebRequestFailed(void* transport, int errorCode, const char* description);
    void EngineWebRequestFinished(void* transport);
    void EngineWebRequestSentData(void* transport, int totalWritten, int totalExpected);
}
