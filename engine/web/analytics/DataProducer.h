#pragma once
// The data producer gathers queued analytics events into data blocks (one
// session, one body protocol each) and keeps every block in an on-disk
// archive until the dispatcher has delivered it:
//   <root>/<id>.<hash>/s  the session header text
//                      g  the group text (when not empty)
//                      e  the events, one line each ("(flags)text" or "text")
//                      d  marker: delivered, but the folder could not be deleted
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/web/analytics/AnalyticsEvents.h"
#include "engine/web/analytics/CloudJobScheduler.h"

namespace OrvexEngine
{
namespace CloudWebService
{
class DataProducer;
class DataBlock;

class IDataProducerListener
{
public:
    virtual void OnDataBlockStarted(DataBlock* block) = 0;
    virtual void OnDataBlockReady(DataBlock* block) = 0;
    virtual ~IDataProducerListener() = default;
};

class DataBlock
{
public:
    DataBlock() = default;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock() { Reset(); }

    // Texts cleared, events released, id 0, flags clear.
    void Reset();
    void AssignId();
    CoreString FolderPath() const;
    // Writes "s" (and "g") when the header changed, and "e".
    bool Save();
    bool SaveEventsOnly();
    // Reads a block back from its folder (name as stored).
    bool LoadFromArchive(const char* folderName, char* readBuffer, size_t readBufferSize);
    // Deletes the folder with its files; true when it is gone.
    bool DeleteFromArchive();
    void RemoveFirstEvents(size_t count);

    CoreString root;
    CoreString folder;
    DataProducer* producer = nullptr;
    CoreString group;
    CoreString header;
    dynamic_array<QueuedEvent*> events;
    uint32_t flagged = 0;
    bool inUse = false, dirty = false, headerDirty = false, taken = false;
    bool armed = false, timedOut = false;
    uint64_t id = 0;
    uint16_t index = 0;
    uint32_t created = 0;
    uint16_t sequence = 0;
    int8_t folderLocked = 0, eResult = 0, eLocked = 0, sResult = 0, sLocked = 0;

private:
    bool WriteFile(const char* name, const char* text, size_t length);
};

class DataProducer
{
public:
    static constexpr int kBlockCount = 4;
    enum State : int32_t
    {
        kStopped = 0,
        kSessionRunning = 1,
        kSessionPaused = 2,
        kStartedWithoutSession = 3,
    };

    DataProducer();
    ~DataProducer();

    bool Start(const char* root, ICloudJobScheduler* scheduler);
    void Stop() { m_State.store(kStopped); }
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    bool BeginSession(const char* header, uint32_t maxEvents, uint32_t blockTimeout);
    void PauseSession(bool closeNow);
    void EndSession();
    void FlushCurrentBlock();
    bool QueueEvent(QueuedEvent* event);
    // Main thread: the waiting-time rule.
    void Update();

    int32_t GetState() const { return m_State.load(); }
    DataBlock& GetBlock(int i) { return m_Blocks[i]; }
    void CloseBlock(DataBlock& block);

private:
    void AddEvent(QueuedEvent* event);
    DataBlock* AcquireBlock();
    void ScheduleCloseCurrent();

    std::atomic<int32_t> m_State{kStopped};
    uint32_t m_MaxEvents = 300;
    uint32_t m_BlockTimeout = 300;
    CoreString m_SessionHeader;
    Mutex m_Mutex;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_Current{kBlockCount};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<bool> m_TimerArmed{false};
    std::atomic<uint64_t> m_ArmedBlock{0};
    uint64_t m_SeenBlock = ~0ull;
    double m_TimerStart = 0.0;
};
} // namespace CloudWebService
} // namespace OrvexEngine
