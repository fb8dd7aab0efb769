#include "engine/web/analytics/DataProducer.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/hash/XXHash.h"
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
namespace
{
std::atomic<uint16_t> s_Sequence{0};
}

// ---------------------------------------------------------------------------
// Data blocks
void DataBlock::Reset()
{
    folder.clear();
    group.clear();
    header.clear();
    for (QueuedEvent* e : events)
        e->Release();
    events.clear_dealloc();
    flagged = 0;
    inUse = dirty = headerDirty = taken = armed = timedOut = false;
    id = 0;
    created = 0;
    sequence = 0;
    folderLocked = eResult = eLocked = sResult = sLocked = 0;
}

void DataBlock::AssignId()
{
    if (id != 0)
        return;
    created = static_cast<uint32_t>(std::time(nullptr));
    sequence = s_Sequence.fetch_add(1);
    id = static_cast<uint64_t>(created) * 100000u + sequence;
}

CoreString DataBlock::FolderPath() const
{
    return JoinPath(root, folder);
}

bool DataBlock::WriteFile(const char* name, const char* text, size_t length)
{
    CoreString path = JoinPath(FolderPath(), CoreString(name));
    // Analytics files are caches: kept out of device backups.
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileWrite, 0))
        return false;
    SetFileAttributes(path.c_str(), 10, 10);
    uint64_t written = 0;
    bool ok = length == 0 || (file.Write(length, text, &written) && written == length);
    file.Close();
    return ok;
}

bool DataBlock::SaveEventsOnly()
{
    ChunkedTextBuilder text;
    for (QueuedEvent* e : events)
    {
        if (e->flags != 0)
        {
            char prefix[16];
            int n = snprintf(prefix, sizeof(prefix), "(%u)", e->flags);
            text.Append(prefix, static_cast<size_t>(n));
        }
        text.Append(e->text.c_str(), e->text.size());
        text.Append("\n", 1);
    }
    CoreString all = text.ToString();
    bool ok = WriteFile("e", all.c_str(), all.size());
    if (ok)
        dirty = false;
    return ok;
}

bool DataBlock::Save()
{
    AssignId();
    if (folder.empty())
    {
        uint32_t hash = XXH32Engine(header.c_str(), header.size());
        folder = FormatString("%llu.%08x", static_cast<unsigned long long>(id), hash);
    }
    CoreString path = FolderPath();
    if (!DirectoryExists(path.c_str()) && !CreateDirectoryAt(path.c_str()))
        return false;
    bool headerOk = !headerDirty;
    if (headerDirty)
    {
        headerOk = WriteFile("s", header.c_str(), header.size());
        if (!group.empty())
            WriteFile("g", group.c_str(), group.size());
    }
    bool eventsOk = SaveEventsOnly();
    if (headerOk || eventsOk)
        dirty = headerDirty = false;
    return headerOk || eventsOk;
}

bool DataBlock::LoadFromArchive(const char* folderName, char* readBuffer, size_t readBufferSize)
{
    Reset();
    folder.assign(folderName);
    id = std::strtoull(folderName, nullptr, 10);
    created = static_cast<uint32_t>(id / 100000u);
    sequence = static_cast<uint16_t>(id % 100000u);

    // "e" in chunks through the read buffer, split at line ends; a last line
    // without one is dropped.
    bool eventsRead = false;
    FileAccessor file;
    CoreString ePath = JoinPath(FolderPath(), CoreString("e"));
    if (file.Open(ePath.c_str(), kFileRead, 0))
    {
        CoreString line;
        for (;;)
        {
            uint64_t got = 0;
            if (!file.Read(readBufferSize, readBuffer, &got))
                break;
            if (got == 0)
            {
                eventsRead = true;
                break;
            }
            for (uint64_t i = 0; i < got; ++i)
            {
                if (readBuffer[i] != '\n')
                {
                    line.append(1, readBuffer[i]);
                    continue;
                }
                if (!line.empty())
                {
                    unsigned flags = 0;
                    const char* text = line.c_str();
                    const char* close = std::strchr(text, ')');
                    if (text[0] == '(' && close != nullptr && std::sscanf(text, "(%u)", &flags) == 1)
                        text = close + 1;
                    else
                        flags = 0;
                    events.push_back(QueuedEvent::Create(text, std::strlen(text), flags, 0, nullptr));
                    if (flags & kEventFlagDispatchNow)
                        ++flagged;
                }
                line.clear();
            }
        }
        file.Close();
    }
    bool headerRead = ReadTextFile(JoinPath(FolderPath(), CoreString("s")).c_str(), header);
    ReadTextFile(JoinPath(FolderPath(), CoreString("g")).c_str(), group);
    if (eventsRead || headerRead)
    {
        dirty = headerDirty = false;
        return true;
    }
    return false;
}

bool DataBlock::DeleteFromArchive()
{
    CoreString path = FolderPath();
    DeletePathRecursive(path.c_str());
    if (DirectoryExists(path.c_str()))
        DeletePathRecursive(path.c_str());
    if (!DirectoryExists(path.c_str()))
        return true;
    folderLocked = IsPathLocked(path.c_str()) ? 1 : 0;
    const char* names[2] = {"e", "s"};
    int8_t* results[2] = {&eResult, &sResult};
    int8_t* locks[2] = {&eLocked, &sLocked};
    for (int i = 0; i < 2; ++i)
    {
        CoreString file = JoinPath(path, CoreString(names[i]));
        if (FileExists(file.c_str()) && !DeletePathRecursive(file.c_str()))
        {
            *locks[i] = IsPathLocked(file.c_str()) ? 1 : 0;
            // Blank it, so a later scan cannot send it again, then retry.
            FileAccessor blank;
            uint64_t written = 0;
            if (blank.Open(file.c_str(), kFileWrite, 0))
            {
                blank.Write(1, "\n", &written);
                blank.Close();
            }
            DeletePathRecursive(file.c_str());
        }
        *results[i] = FileExists(file.c_str()) ? 0 : 1;
    }
    DeletePathRecursive(path.c_str());
    return !DirectoryExists(path.c_str());
}

void DataBlock::RemoveFirstEvents(size_t count)
{
    if (count > events.size())
        count = events.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (events[i]->flags & kEventFlagDispatchNow)
            --flagged;
        events[i]->Release();
    }
    events.erase(events.begin(), events.begin() + count);
    dirty = true;
}

// ---------------------------------------------------------------------------
// The producer
DataProducer::DataProducer() = default;

DataProducer::~DataProducer()
{
    for (DataBlock& b : m_Blocks)
        b.Reset();
}

bool DataProducer::Start(const char* root, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kStopped)
        return false;
    m_Scheduler = scheduler;
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].root.assign(root);
        m_Blocks[i].index = static_cast<uint16_t>(i);
        m_Blocks[i].producer = this;
    }
    m_Current.store(kBlockCount);
    m_State.store(kStartedWithoutSession);
    return true;
}

bool DataProducer::BeginSession(const char* header, uint32_t maxEvents, uint32_t blockTimeout)
{
    int32_t state = m_State.load();
    if (state == kStopped)
        return false;
    if (state == kSessionRunning)
        return true;
    m_SessionHeader.assign(header);
    m_MaxEvents = maxEvents;
    m_BlockTimeout = blockTimeout;
    m_TimerArmed.store(false);
    m_State.store(kSessionRunning);
    return true;
}

void DataProducer::PauseSession(bool closeNow)
{
    int32_t expected = kSessionRunning;
    if (!m_State.compare_exchange_strong(expected, kSessionPaused))
        return;
    if (closeNow)
        ScheduleCloseCurrent();
}

void DataProducer::EndSession()
{
    int32_t state = m_State.load();
    if (state != kSessionRunning && state != kSessionPaused)
        return;
    m_State.store(kStartedWithoutSession);
    m_TimerArmed.store(false);
    if (m_Pending.load() == 0)
    {
        int32_t current = m_Current.load();
        if (current < kBlockCount)
            CloseBlock(m_Blocks[current]);
    }
}

void DataProducer::FlushCurrentBlock()
{
    if (m_State.load() != kStopped)
        ScheduleCloseCurrent();
}

void DataProducer::ScheduleCloseCurrent()
{
    m_Scheduler->Schedule(
        [this]
        {
            int32_t current = m_Current.load();
            if (current < kBlockCount)
                CloseBlock(m_Blocks[current]);
        });
}

bool DataProducer::QueueEvent(QueuedEvent* event)
{
    int32_t state = m_State.load();
    if (state != kSessionRunning && state != kSessionPaused)
        return false;
    m_Pending.fetch_add(1);
    event->Retain();
    bool scheduled = m_Scheduler->Schedule(
        [this, event]
        {
            AddEvent(event);
            event->Release();
            m_Pending.fetch_sub(1);
        });
    if (!scheduled)
    {
        event->Release();
        m_Pending.fetch_sub(1);
    }
    return scheduled;
}

DataBlock* DataProducer::AcquireBlock()
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        DataBlock& b = m_Blocks[i];
        if (b.inUse)
            continue;
        {
            MutexLockGuard lock(m_Mutex);
            b.inUse = true;
            b.header = m_SessionHeader;
            b.headerDirty = true;
        }
        m_Current.store(i);
        return &b;
    }
    m_Current.store(kBlockCount);
    return nullptr;
}

void DataProducer::AddEvent(QueuedEvent* event)
{
    for (;;)
    {
        int32_t current = m_Current.load();
        DataBlock* block = current < kBlockCount ? &m_Blocks[current] : AcquireBlock();
        if (block == nullptr)
        {
            LogReport("Analytics event dropped: every data block is in use", 0, "", 0, kLogModeLog);
            return;
        }
        CoreString key;
        if (event->kind == 3)
            key = FormatString("%u|%s", 3u, event->url.c_str());
        else if (event->kind == 2)
            key = "2";
        if (!key.empty() || !block->group.empty())
        {
            if (block->events.empty())
            {
                if (block->group != key)
                    block->headerDirty = true;
                block->group = key;
            }
            else if (block->group != key || event->kind == 3)
            {
                CloseBlock(*block);
                continue;
            }
        }
        event->Retain();
        block->events.push_back(event);
        if (event->flags & kEventFlagDispatchNow)
            ++block->flagged;
        block->AssignId();
        block->dirty = true;
        bool full = block->events.size() >= m_MaxEvents;
        int32_t state = m_State.load();
        if (state == kSessionRunning || state == kSessionPaused)
        {
            if (event->flags & kEventFlagDispatchNow)
            {
                CloseBlock(*block);
                return;
            }
            if (event->flags & kEventFlagPersistNow)
            {
                block->Save();
                if (block->events.size() == 1 && m_Listener != nullptr)
                    m_Listener->OnDataBlockStarted(block);
            }
            if (!full && !block->armed)
            {
                block->armed = true;
                block->timedOut = false;
                m_ArmedBlock.store((static_cast<uint64_t>(block->index) << 32) | block->created);
                m_TimerArmed.store(true);
            }
            if (full)
                CloseBlock(*block);
            return;
        }
        if (!full && m_Pending.load() > 1)
            return;
        CloseBlock(*block);
        return;
    }
}

void DataProducer::CloseBlock(DataBlock& block)
{
    int32_t index = block.index;
    m_Current.compare_exchange_strong(index, kBlockCount);
    block.armed = block.timedOut = false;
    if (block.dirty)
        block.Save();
    int32_t state = m_State.load();
    if ((state == kSessionRunning || state == kSessionPaused) && m_Listener != nullptr)
        m_Listener->OnDataBlockReady(&block);
    if (!block.taken)
        block.Reset();
}

void DataProducer::Update()
{
    if (m_State.load() != kSessionRunning || !m_TimerArmed.load())
        return;
    double now = ReadEngineClock();
    uint64_t armed = m_ArmedBlock.load();
    if (armed != m_SeenBlock)
    {
        m_SeenBlock = armed;
        m_TimerStart = now;
    }
    if (now - m_TimerStart < static_cast<double>(m_BlockTimeout))
        return;
    m_TimerArmed.store(false);
    int index = static_cast<int>(armed >> 32);
    if (index >= kBlockCount)
        return;
    m_Blocks[index].timedOut = true;
    m_Scheduler->Schedule(
        [this, index]
        {
            DataBlock& b = m_Blocks[index];
            int32_t state = m_State.load();
            if (b.armed && b.timedOut && (state == kSessionRunning || state == kSessionPaused))
                CloseBlock(b);
        });
}
} // namespace CloudWebService
} // namespace OrvexEngine
