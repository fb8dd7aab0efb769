#pragma once
// "file://" URLs: the file is read through the virtual file system on the
// worker thread running the request, in 32 KB chunks.
#include <atomic>

#include "engine/web/WebRequestTransport.h"

class TransportVFS : public OrvexWebRequestTransport
{
public:
    static constexpr uint64_t kChunkSize = 0x8000;

    void Abort() override { m_Aborted.store(true); }
    void Cleanup() override {}
    void FinishTransfer() override {}
    int32_t GetError() override;
    int32_t Send(const TransportRequest& request) override;
    int32_t GetResult() override { return 0; }
    int64_t GetResponseCode() override { return m_ResponseCode; }
    bool IsResponseComplete() override { return true; }

private:
    std::atomic<bool> m_Aborted{false};
    int64_t m_ResponseCode = 0;
};
