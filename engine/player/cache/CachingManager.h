#pragma once
// The cache folders under the Library folder's "OrvexCache": each AssetCache
// is one folder with a size limit and an index of its items (sub-folders),
// least recently used first. A background thread builds the index from the
// folder itself, dropping items unused for the expiration delay; afterwards
// callers add items, refresh their last use and ask for space, which deletes
// the least recently used unlocked items.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Thread.h"

class FileEntry;

struct CachedFolderEntry
{
    CoreString path;
    uint64_t size = 0;
    int32_t version = 0;
    uint64_t lastUsed = 0;
};

// Entries in last-use order; equal times keep their insertion order (a
// multiset inserts after the equal ones).
struct CachedFolderEntryByTime
{
    bool operator()(const CachedFolderEntry& a, const CachedFolderEntry& b) const { return a.lastUsed < b.lastUsed; }
};

// Seconds since 1970.
uint64_t GetCacheTimeNow();

// The text after the last "@" of the path's last component as a number; 0
// without one.
int32_t CachedFolderVersion(const CoreString& path);

// Numbers in the index files are read as signed 32-bit decimals: optional
// blanks and sign, then digits, wrapped to 32 bits; anything else ends the
// number (no digits give 0).
int32_t ParseCacheNumber(const char* text, size_t length);

// An item folder's "__info": -1, the last-use time, the count of names, the
// names. The error text, when asked for, says why a file was refused.
bool ReadFolderInfoFile(const CoreString& folder, uint64_t* time, dynamic_array<CoreString>* names,
                        CoreString* error = nullptr);
// The same over the file's text (the fuzz target's entry).
bool ParseFolderInfoText(const CoreString& text, uint64_t* time, dynamic_array<CoreString>* names,
                         CoreString* error = nullptr);
bool WriteFolderInfoFile(const CoreString& folder, const dynamic_array<CoreString>& names, uint64_t time);
bool WriteFolderInfoFileNow(const CoreString& folder, const dynamic_array<CoreString>& names);

// The cache "__info" text: expiration, format 1, oldest entry's time. False
// when there is no first line; the first line is all that is taken.
bool ParseCacheInfoText(const CoreString& text, uint64_t* expiration);

// Library folder joined with "OrvexCache" (empty without a Library folder).
CoreString GetCacheRootPath();
CoreString GetCachePath(const CoreString& name, bool create);
CoreString CreateDirectoryIfMissing(const CoreString& path);

class AssetCache
{
public:
    static constexpr int32_t kDefaultExpirationDelay = 12960000; // 150 days
    static constexpr uint64_t kInitialExpiration = 0x7fffffff;
    static constexpr int kInfoFormat = 1;

    explicit AssetCache(MemoryLabel label);
    ~AssetCache();
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Destroys the cache when the last reference goes.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void SetName(const CoreString& name) { m_Name = name; }
    const CoreString& GetName() const { return m_Name; }
    void SetPath(const CoreString& path) { m_Path = path; }
    const CoreString& GetPath() const { return m_Path; }
    void SetMaximumSize(int64_t bytes)
    {
        m_MaximumSize = bytes;
        m_MaximumSizeRequested = bytes;
    }
    int64_t GetMaximumSize() const { return m_MaximumSize; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    void SetExpirationDelay(int32_t seconds) { m_ExpirationDelay = seconds; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    uint64_t GetExpirationTime() const { return m_ExpirationTime; }
    uint32_t GetIndex() const { return m_Index; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Blocks until the index thread has finished (at once without one).
    void WaitUntilReady();

    void StartReadingIndex(bool withThread);
    void ReadInfoFile();
    void WriteInfoFile(bool refresh);

    CoreString GetFolderPath(const CoreString& folder, bool create);
    void AddEntry(const CoreString& path, uint64_t size);
    void Touch(const CoreString& path, uint64_t time);
    bool FreeSpace(int64_t bytes);

    int64_t GetBytesUsed();
    // A copy of the index in last-use order.
    dynamic_array<CachedFolderEntry> GetEntries();

    // Folder path to byte total of every folder below `path` holding bytes
    // (the top level's files are not counted).
    static void ScanFolderSizes(const CoreString& path, std::map<CoreString, uint64_t>& totals);

private:
    static void* ReadIndexThread(void* self);
    static void ScanFolder(const CoreString& path, std::map<CoreString, uint64_t>& totals);

    MemoryLabel m_Label;
    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_Index;
    bool m_ReadOnly = false;
    CoreString m_Name;
    CoreString m_Path;
    uint64_t m_ExpirationTime = kInitialExpiration;
    int64_t m_BytesUsed = 0;
    int64_t m_MaximumSize = 0;
    int64_t m_MaximumSizeRequested = 0;
    int32_t m_ExpirationDelay = kDefaultExpirationDelay;
    Thread m_Thread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready{false};
    std::multiset<CachedFolderEntry, CachedFolderEntryByTime> m_Entries;
    std::map<CoreString, FileEntry*> m_HeldLocks;
};

class CachingManager
{
public:
    CachingManager() = default;
    void Initialize();
    void AddCache(const CoreString& name, int64_t maximumBytes);
    void CleanTempFolder();
    void ReleaseAll();

    AssetCache* GetDefaultCache() const { return m_DefaultCache; }
    AssetCache* GetCurrentCache() const { return m_CurrentCache; }
    const dynamic_array<AssetCache*>& GetCaches() const { return m_Caches; }
    bool IsReady() const { return m_Ready; }

private:
    dynamic_array<AssetCache*> m_Caches{kMemDynamicArray};
    AssetCache* m_CurrentCache = nullptr;
    AssetCache* m_DefaultCache = nullptr;
    bool m_Ready = false;
};

CachingManager& GetCachingManager();
