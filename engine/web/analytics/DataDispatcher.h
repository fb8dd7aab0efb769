#pragma once
// The data dispatcher posts archived data blocks to the analytics service in
// batches, with its headers, retries with back-off, pacing and expiry. Its
// work runs as jobs on the service's scheduler; the web request's completion
// only computes the retry wait or schedules the follow-up job.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/web/analytics/DataProducer.h"
#include "engine/web/rest/RestClient.h"

namespace OrvexEngine
{
namespace CloudWebService
{
struct DispatchConfig
{
    DispatchConfig();
    int32_t protocol = 1;
    uint32_t maxEventsPerRequest = 30;
    uint32_t expiry = 2592000;
    uint32_t maxContinuous = 20;
    uint32_t continuousPause = 60;
    CoreString headerKey, commonKey, eventsKey;
    CoreString eventsURL, newEventsURL;
    dynamic_array<uint32_t> retryDelays;
};

// "data_block_id": SpookyHash V2 128 of the body as 32 lower-case hex digits.
CoreString DataBlockId(const char* body, size_t length);

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kDispatching = 1,
        kIdle = 3,
    };

    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;

    bool Init(const char* root, char* readBuffer, size_t readBufferSize, ICloudJobScheduler* scheduler);
    void Shutdown();
    bool Run(const DispatchConfig& config);
    void Stop();
    void Wake();
    void ResetRetryDelay();
    // Main thread: resends a request whose retry wait is over.
    void Update();

    void OnDataBlockStarted(DataBlock* block) override;
    void OnDataBlockReady(DataBlock* block) override;
    void OnRestDownloaderDone(RestDownloader* downloader) override;

    int32_t GetState() const { return m_State.load(); }
    bool IsReady() const { return m_Ready.load(); }
    double GetRetryWait() const { return m_RetryWait.load(); }
    const CoreString& GetBody() const { return m_Body; }

private:
    bool IsSending() const
    {
        int32_t s = m_State.load();
        return s == kDispatching || s == 2;
    }
    void SendNext();
    DataBlock* PickArchivedBlock();
    void StartBlock(DataBlock* block);
    bool SendBatch(DataBlock* block);
    void SetRequestHeaders();
    void SendRequest();
    void AfterDelivery();
    // Deletes the block's folder and frees the block; true when the folder
    // stayed and a report of that went out as the next request.
    bool FinishBlock(DataBlock* block, bool delivered);
    bool BuildDeleteFailureReport(const DataBlock& block);
    void Resend();

    IRestClient& m_Client;
    std::atomic<int32_t> m_State{kStopped};
    DispatchConfig m_Config;
    CoreString m_Root;
    ICloudJobScheduler* m_Scheduler = nullptr;
    // Held by an answer (on the request's thread) while it hands its work to
    // the scheduler, and by shut-down while it lets the scheduler go.
    Mutex m_SchedulerMutex;
    CoreString m_Filling;
    std::atomic<bool> m_Ready{true};
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    uint32_t m_BatchCount = 0, m_BatchFlagged = 0, m_BatchSkipped = 0;
    uint64_t m_RetryCount = 0;
    uint32_t m_RetryIndex = 0;
    std::atomic<double> m_RetryStart{0.0};
    std::atomic<double> m_RetryWait{0.0};
    uint32_t m_Continuous = 0;
    uint32_t m_ExpiredDropped = 0;
    RestDownloader m_Downloader;
    CoreString m_Body;
    DataBlock* m_CurrentBlock = nullptr;
    DataBlock m_Loaded;
    std::map<std::string, uint32_t> m_Failed;
};
} // namespace CloudWebService
} // namespace OrvexEngine
