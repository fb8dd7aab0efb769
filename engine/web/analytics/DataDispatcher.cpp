#include "engine/web/analytics/DataDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/hash/SpookyHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/strings/ChunkedTextBuilder.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/core/time/EngineClock.h"
#include "engine/files/FileHelpers.h"

namespace OrvexEngine
{
namespace CloudWebService
{
DispatchConfig::DispatchConfig() : headerKey("header"), commonKey("common"), eventsKey("events")
{
    retryDelays = {1, 2, 30, 60, 120, 300};
}

CoreString DataBlockId(const char* body, size_t length)
{
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(body, length, &h1, &h2);
    char out[33];
    for (int half = 0; half < 2; ++half)
    {
        uint64_t v = half == 0 ? h1 : h2;
        for (int i = 0; i < 8; ++i)
            snprintf(out + half * 16 + i * 2, 3, "%02x", static_cast<unsigned>((v >> (8 * i)) & 0xFF));
    }
    return CoreString(out, 32);
}

DataDispatcher::DataDispatcher(IRestClient& client) : m_Client(client)
{
    m_Downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    // Nothing of a request still running may reach this object any more.
    m_Client.Reset();
    m_Client.SetResultListener(nullptr);
}

bool DataDispatcher::Init(const char* root, char* readBuffer, size_t readBufferSize, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kStopped)
        return false;
    m_Root.assign(root);
    m_Loaded.Reset();
    m_Loaded.root = m_Root;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Scheduler = scheduler;
    m_Filling.clear();
    m_Client.SetResultListener(&m_Downloader);
    m_State.store(kIdle);
    return true;
}

void DataDispatcher::Shutdown()
{
    MutexLockGuard lock(m_SchedulerMutex);
    m_State.store(kStopped);
    m_Scheduler = nullptr;
}

bool DataDispatcher::Run(const DispatchConfig& config)
{
    int32_t state = m_State.load();
    if (state == kStopped)
        return false;
    if (state == kDispatching)
        return true;
    m_Config = config;
    m_State.store(kDispatching);
    if (m_Ready.load())
        m_Scheduler->Schedule([this] { SendNext(); });
    return true;
}

void DataDispatcher::Stop()
{
    int32_t state = m_State.load();
    if (state == kDispatching || state == 2)
        m_State.store(kIdle);
}

void DataDispatcher::Wake()
{
    if (m_State.load() != kStopped && m_Scheduler != nullptr)
        m_Scheduler->Schedule([this] { SendNext(); });
}

void DataDispatcher::ResetRetryDelay()
{
    m_RetryIndex = 0;
    if (m_RetryWait.load() > 0.0 && !m_Config.retryDelays.empty())
        m_RetryWait.store(static_cast<double>(m_Config.retryDelays[0]));
}

void DataDispatcher::OnDataBlockStarted(DataBlock* block)
{
    m_Filling = block->folder;
}

void DataDispatcher::OnDataBlockReady(DataBlock* block)
{
    m_Filling.clear();
    if (m_Ready.load() && m_CurrentBlock == nullptr)
        StartBlock(block);
}

// ---------------------------------------------------------------------------
// Choosing and sending blocks (scheduler thread)
void DataDispatcher::SendNext()
{
    while (m_CurrentBlock == nullptr && IsSending())
    {
        DataBlock* block = PickArchivedBlock();
        if (block == nullptr)
        {
            m_Ready.store(true);
            m_Continuous = 0;
            return;
        }
        StartBlock(block);
    }
}

DataBlock* DataDispatcher::PickArchivedBlock()
{
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (int pass = 0; pass < 2; ++pass)
    {
        dynamic_array<DirectoryEntry> entries;
        if (!EnumerateDirectory(m_Root.c_str(), entries, 0))
            return nullptr;
        // Oldest first: folder names start with the creation time, so the
        // block still being filled (the newest) comes last and ends the walk
        // only after every older block was tried.
        std::sort(entries.begin(), entries.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return std::strcmp(a.path, b.path) < 0; });
        for (const DirectoryEntry& entry : entries)
        {
            if (!entry.isDirectory)
                continue;
            CoreString name = LastPathComponent(CoreString(entry.path));
            if (name == m_Filling)
                return nullptr;
            std::string key(name.c_str());
            if (m_Failed.find(key) == m_Failed.end())
            {
                uint32_t created = static_cast<uint32_t>(std::strtoull(name.c_str(), nullptr, 10) / 100000u);
                bool expired =
                    m_Config.expiry != 0 && created > 0 && created <= now && now - created >= m_Config.expiry;
                if (expired)
                    ++m_ExpiredDropped;
                else if (!FileExists(JoinPath(CoreString(entry.path), CoreString("d")).c_str()) &&
                         m_Loaded.LoadFromArchive(name.c_str(), m_ReadBuffer, m_ReadBufferSize))
                    return &m_Loaded;
            }
            // Not taken: the folder goes.
            DataBlock doomed;
            doomed.root = m_Root;
            doomed.folder = name;
            if (doomed.DeleteFromArchive())
                m_Failed.erase(key);
            else
                ++m_Failed[key];
        }
    }
    return nullptr;
}

void DataDispatcher::StartBlock(DataBlock* block)
{
    if (!IsSending())
        return;
    m_Ready.store(false);
    block->taken = true;
    block->inUse = true;
    m_CurrentBlock = block;
    if (!SendBatch(block))
        FinishBlock(block, false);
}

bool DataDispatcher::SendBatch(DataBlock* block)
{
    for (;;)
    {
        size_t n = block->events.size();
        if (m_Config.maxEventsPerRequest != 0 && n > m_Config.maxEventsPerRequest)
            n = m_Config.maxEventsPerRequest;
        if (n == 0)
            return false;
        int protocol = block->group.empty() ? m_Config.protocol : std::atoi(block->group.c_str());
        m_BatchCount = m_BatchFlagged = m_BatchSkipped = 0;
        ChunkedTextBuilder body;
        if (protocol == 3)
        {
            size_t bar = block->group.find('|');
            CoreString endpoint =
                bar == CoreString::npos || bar + 1 >= block->group.size() ? block->group : block->group.substr(bar + 1);
            m_Client.SetUrl(endpoint.c_str());
            const CoreString& text = block->events[0]->text;
            body.Append(text.c_str(), text.size());
            m_BatchCount = 1;
        }
        else
        {
            bool lines = protocol != 1;
            m_Client.SetUrl(lines ? m_Config.newEventsURL.c_str() : m_Config.eventsURL.c_str());
            if (!block->header.empty())
            {
                const CoreString& key = lines ? m_Config.commonKey : m_Config.headerKey;
                body.Append("{\"", 2);
                body.Append(key.c_str(), key.size());
                body.Append("\":", 2);
                body.Append(block->header.c_str(), block->header.size());
                body.Append(lines ? "}\n" : ",", lines ? 2 : 1);
            }
            else if (!lines)
                body.Append("{", 1);
            if (!lines)
            {
                body.Append("\"", 1);
                body.Append(m_Config.eventsKey.c_str(), m_Config.eventsKey.size());
                body.Append("\":[", 3);
            }
            for (size_t i = 0; i < n; ++i)
            {
                const QueuedEvent* e = block->events[i];
                const CoreString& t = e->text;
                if (t.empty() || t[0] != '{' || t[t.size() - 1] != '}')
                {
                    ++m_BatchSkipped;
                    continue;
                }
                if (e->flags & kEventFlagDispatchNow)
                    ++m_BatchFlagged;
                if (!lines && m_BatchCount > 0)
                    body.Append(",", 1);
                body.Append(t.c_str(), t.size());
                if (lines)
                    body.Append("\n", 1);
                ++m_BatchCount;
            }
            if (!lines)
                body.Append("]}", 2);
            if (m_BatchCount == 0)
            {
                block->RemoveFirstEvents(n);
                continue;
            }
        }
        m_Body = body.ToString();
        SetRequestHeaders();
        ++m_Continuous;
        if (m_Config.maxContinuous != 0 && m_Continuous > m_Config.maxContinuous && m_Config.continuousPause != 0)
        {
            // A pause after a run of requests; Update sends it afterwards.
            m_Continuous = 1;
            m_RetryStart.store(ReadEngineClock());
            m_RetryWait.store(static_cast<double>(m_Config.continuousPause));
            return true;
        }
        SendRequest();
        return true;
    }
}

void DataDispatcher::SetRequestHeaders()
{
    char number[24];
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    snprintf(number, sizeof(number), "%u", m_BatchCount);
    m_Client.SetRequestHeader("event_count", number);
    m_Client.SetBody(m_Body.c_str(), m_Body.size());
    m_Client.SetRequestHeader("data_block_id", DataBlockId(m_Body.c_str(), m_Body.size()).c_str());
    snprintf(number, sizeof(number), "%u", m_ExpiredDropped);
    m_Client.SetRequestHeader("expired_session_dropped", number);
    m_ExpiredDropped = 0;
    m_RetryCount = 0;
}

void DataDispatcher::SendRequest()
{
    char number[24];
    ++m_RetryCount;
    snprintf(number, sizeof(number), "%u", static_cast<uint32_t>(m_RetryCount));
    m_Client.SetRequestHeader("data_retry_count", number);
    snprintf(number, sizeof(number), "%u", m_Continuous);
    m_Client.SetRequestHeader("continuous_request", number);
    m_Downloader.Clear();
    if (m_Client.Post())
    {
        // No request could be made: wait as after a failed one.
        m_RetryStart.store(ReadEngineClock());
        m_RetryWait.store(m_Config.retryDelays.empty() ? 60.0
                                                       : static_cast<double>(m_Config.retryDelays[m_RetryIndex]));
    }
}

// ---------------------------------------------------------------------------
// Outcomes
void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    // Shut down: the handler is going away and the block stays in the archive.
    MutexLockGuard lock(m_SchedulerMutex);
    ICloudJobScheduler* scheduler = m_Scheduler;
    if (m_State.load() == kStopped || scheduler == nullptr)
        return;
    uint32_t status = m_Client.GetResponseCode();
    bool failed = downloader->HasError() && !(status >= 400 && status <= 499);
    if (!IsSending())
    {
        // Stopped while the request was out: the block must still be let go,
        // or it stays taken and the next run never sends again. What was
        // delivered leaves it; a failed batch waits in the archive.
        if (failed)
            m_BatchCount = m_BatchSkipped = 0;
        m_RetryWait.store(0.0);
        scheduler->Schedule([this] { AfterDelivery(); });
        return;
    }
    if (failed)
    {
        if (m_RetryIndex + 1 < m_Config.retryDelays.size())
            ++m_RetryIndex;
        m_RetryStart.store(ReadEngineClock());
        m_RetryWait.store(m_Config.retryDelays.empty() ? 60.0
                                                       : static_cast<double>(m_Config.retryDelays[m_RetryIndex]));
        return;
    }
    m_RetryWait.store(0.0);
    m_RetryIndex = 0;
    scheduler->Schedule([this] { AfterDelivery(); });
}

void DataDispatcher::AfterDelivery()
{
    DataBlock* block = m_CurrentBlock;
    if (block == nullptr)
    {
        // The report of a block left on disk went out: carry on with the archive.
        SendNext();
        return;
    }
    block->RemoveFirstEvents(m_BatchCount + m_BatchSkipped);
    if (!IsSending())
    {
        if (block->events.empty())
            block->DeleteFromArchive();
        else
            block->SaveEventsOnly();
        block->Reset();
        m_CurrentBlock = nullptr;
        m_Ready.store(true);
        // A run that began meanwhile found the dispatcher busy and left the
        // sending to this.
        if (IsSending())
            SendNext();
        return;
    }
    if (!block->events.empty() && SendBatch(block))
        return;
    if (!FinishBlock(block, true))
        SendNext();
}

bool DataDispatcher::FinishBlock(DataBlock* block, bool delivered)
{
    bool reported = false;
    if (!block->folder.empty() && !block->DeleteFromArchive())
    {
        // Delivered but not deletable: marked so that it is never sent again.
        FileAccessor marker;
        if (marker.Open(JoinPath(block->FolderPath(), CoreString("d")).c_str(), kFileWrite, 0))
            marker.Close();
        m_Failed[std::string(block->folder.c_str())] = 1;
        if (delivered)
            reported = BuildDeleteFailureReport(*block);
    }
    block->Reset();
    m_CurrentBlock = nullptr;
    m_Ready.store(true);
    if (reported)
    {
        SetRequestHeaders();
        SendRequest();
    }
    return reported;
}

// The service learns of a delivered block left on disk through an "error"
// event, sent in the block's own protocol with its header.
bool DataDispatcher::BuildDeleteFailureReport(const DataBlock& block)
{
    const int protocol = block.group.empty() ? m_Config.protocol : std::atoi(block.group.c_str());
    if (protocol == 3)
        return false; // a custom endpoint has no place for it
    DataErrorEvent error;
    error.path = m_Root;
    error.folder = block.folder;
    error.events.result = block.eResult;
    error.events.locked = block.eLocked;
    error.session.result = block.sResult;
    error.session.locked = block.sLocked;
    CoreString text;
    ToJsonText(error, text, 0, nullptr);
    const bool lines = protocol != 1;
    m_Client.SetUrl(lines ? m_Config.newEventsURL.c_str() : m_Config.eventsURL.c_str());
    ChunkedTextBuilder body;
    if (!block.header.empty())
    {
        const CoreString& key = lines ? m_Config.commonKey : m_Config.headerKey;
        body.Append("{\"", 2);
        body.Append(key.c_str(), key.size());
        body.Append("\":", 2);
        body.Append(block.header.c_str(), block.header.size());
        body.Append(lines ? "}\n" : ",", lines ? 2 : 1);
    }
    else if (!lines)
        body.Append("{", 1);
    if (!lines)
    {
        body.Append("\"", 1);
        body.Append(m_Config.eventsKey.c_str(), m_Config.eventsKey.size());
        body.Append("\":[", 3);
    }
    body.Append(text.c_str(), text.size());
    body.Append(lines ? "\n" : "]}", lines ? 1 : 2);
    m_Body = body.ToString();
    m_BatchCount = 1;
    m_BatchFlagged = 1;
    m_BatchSkipped = 0;
    return true;
}

void DataDispatcher::Update()
{
    if (m_State.load() != kDispatching)
        return;
    double wait = m_RetryWait.load();
    if (wait <= 0.0 || ReadEngineClock() - m_RetryStart.load() < wait)
        return;
    m_RetryWait.store(0.0);
    m_Scheduler->Schedule([this] { Resend(); });
}

void DataDispatcher::Resend()
{
    DataBlock* block = m_CurrentBlock;
    if (block == nullptr)
    {
        SendNext();
        return;
    }
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (m_Config.expiry != 0 && block->created > 0 && block->created <= now && now - block->created >= m_Config.expiry)
    {
        ++m_ExpiredDropped;
        if (!FinishBlock(block, true))
            SendNext();
        return;
    }
    SendRequest();
}
} // namespace CloudWebService
} // namespace OrvexEngine
