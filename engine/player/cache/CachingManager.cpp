#include "engine/player/cache/CachingManager.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
const char kInfoFileName[] = "__info";
const char kInfoScratchName[] = "__info.new";
// File flags: bit 8 excludes from device backup; 2 rides along in the mask.
const uint32_t kExcludeFromBackupMask = 10;

std::atomic<uint32_t> s_NextCacheIndex{0};

dynamic_array<AssetCache*>& PendingReleaseList()
{
    static dynamic_array<AssetCache*>* list = new dynamic_array<AssetCache*>(kMemDynamicArray);
    return *list;
}

std::mutex& DirectoryCreationMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Splits on "\n" and drops empty lines, as both index readers do.
dynamic_array<CoreString> SplitLines(const CoreString& text)
{
    dynamic_array<CoreString> lines;
    size_t start = 0;
    const size_t length = text.size();
    while (start < length)
    {
        const char* begin = text.data() + start;
        const void* found = memchr(begin, '\n', length - start);
        size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : length;
        if (end > start)
            lines.push_back(CoreString(begin, end - start));
        start = end + 1;
    }
    return lines;
}

int32_t ParseLine(const CoreString& line)
{
    return ParseCacheNumber(line.data(), line.size());
}

// The whole text goes to a scratch file beside the target, which then
// replaces it in one rename: a write cut short (full disk, a killed process)
// leaves the previous file or the new one, never half of one.
bool WriteWholeFile(const CoreString& folder, const CoreString& text)
{
    CoreString target = JoinPath(folder, CoreString(kInfoFileName));
    CoreString scratch = JoinPath(folder, CoreString(kInfoScratchName));
    bool written = false;
    {
        File file;
        if (!file.Open(scratch.c_str(), kFileWrite, File::kRetryOpen))
            return false;
        SetFileAttributes(scratch.c_str(), kExcludeFromBackupMask, kExcludeFromBackupMask);
        written = file.Write(text.data(), text.size());
        written = file.Close() && written;
    }
    if (written)
    {
        FileEntry from(scratch.c_str());
        FileEntry to(target.c_str());
        written = from.m_Handler != nullptr && from.m_Handler->Move(from, to);
    }
    if (!written)
        DeletePathRecursive(scratch.c_str());
    return written;
}

void SetError(CoreString* error, const CoreString& text)
{
    if (error)
        *error = text;
}
} // namespace

uint64_t GetCacheTimeNow()
{
    return static_cast<uint64_t>(time(nullptr));
}

int32_t ParseCacheNumber(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t CachedFolderVersion(const CoreString& path)
{
    CoreString name = LastPathComponent(path);
    size_t at = name.rfind('@');
    if (at == CoreString::npos)
        return 0;
    return ParseCacheNumber(name.data() + at + 1, name.size() - at - 1);
}

bool ParseFolderInfoText(const CoreString& text, uint64_t* time, dynamic_array<CoreString>* names, CoreString* error)
{
    dynamic_array<CoreString> lines = SplitLines(text);
    if (lines.size() < 1 || ParseLine(lines[0]) >= 0)
    {
        SetError(error, CoreString("the first line is not a negative number"));
        return false;
    }
    if (lines.size() < 2)
    {
        SetError(error, CoreString("the last-use time is missing"));
        return false;
    }
    if (time)
        *time = static_cast<uint64_t>(static_cast<int64_t>(ParseLine(lines[1])));
    if (lines.size() < 3)
    {
        SetError(error, CoreString("the count of file names is missing"));
        return false;
    }
    if (!names)
        return true;
    int32_t count = ParseLine(lines[2]);
    if (lines.size() < 4)
    {
        names->clear();
        SetError(error, CoreString("no file names follow the count"));
        return false;
    }
    if (count < 1)
    {
        names->clear();
        return true;
    }
    // The count comes from the file: it is checked against the lines there
    // before anything is sized by it.
    const size_t available = lines.size() - 3;
    if (static_cast<uint64_t>(count) > available)
    {
        names->clear();
        SetError(error, FormatString("%d file names announced, %zu listed", count, available));
        return false;
    }
    names->resize(static_cast<size_t>(count));
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        (*names)[i] = lines[3 + i];
    return true;
}

bool ReadFolderInfoFile(const CoreString& folder, uint64_t* time, dynamic_array<CoreString>* names, CoreString* error)
{
    CoreString path = JoinPath(folder, CoreString(kInfoFileName));
    CoreString text;
    if (!ReadTextFile(path.c_str(), text))
    {
        SetError(error, FormatString("'%s' cannot be read", path.c_str()));
        return false;
    }
    CoreString why;
    if (ParseFolderInfoText(text, time, names, &why))
        return true;
    SetError(error, FormatString("'%s' is damaged: %s", path.c_str(), why.c_str()));
    return false;
}

bool WriteFolderInfoFile(const CoreString& folder, const dynamic_array<CoreString>& names, uint64_t time)
{
    CoreString text = FormatString("%i\n%i\n%i\n", -1, static_cast<int32_t>(time), static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        text.append(names[i]);
        text.append("\n");
    }
    return WriteWholeFile(folder, text);
}

bool WriteFolderInfoFileNow(const CoreString& folder, const dynamic_array<CoreString>& names)
{
    return WriteFolderInfoFile(folder, names, GetCacheTimeNow());
}

bool ParseCacheInfoText(const CoreString& text, uint64_t* expiration)
{
    dynamic_array<CoreString> lines = SplitLines(text);
    if (lines.size() < 1)
        return false;
    if (expiration)
        *expiration = static_cast<uint64_t>(static_cast<int64_t>(ParseLine(lines[0])));
    return true;
}

CoreString GetCacheRootPath()
{
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    CoreString library = vfs && vfs->GetLocalHandler() ? vfs->GetLocalHandler()->GetLibraryPath() : CoreString();
    if (library.empty())
        return library;
    return JoinPath(library, CoreString("OrvexCache"));
}

CoreString CreateDirectoryIfMissing(const CoreString& path)
{
    if (DirectoryExists(path.c_str()))
        return path;
    std::lock_guard<std::mutex> lock(DirectoryCreationMutex());
    if (DirectoryExists(path.c_str()) || CreateDirectoryRecursive(path.c_str()))
        return path;
    return CoreString();
}

CoreString GetCachePath(const CoreString& name, bool create)
{
    CoreString root = GetCacheRootPath();
    if (name.empty() && !create)
        return root;
    if (root.empty())
        return root;
    CoreString path = JoinPath(root, name);
    return create ? CreateDirectoryIfMissing(path) : path;
}

// ---------------------------------------------------------------------------
AssetCache::AssetCache(MemoryLabel label) : m_Label(label), m_Index(s_NextCacheIndex.fetch_add(1))
{
    m_Thread.SetName("ReadCacheIndex");
}

AssetCache::~AssetCache()
{
    m_Ready.store(true, std::memory_order_release);
    m_Thread.WaitForExit(true);
    MutexLockGuard guard(m_Mutex);
    for (auto& held : m_HeldLocks)
    {
        held.second->Lock(8);
        DeleteWithLabel(held.second, kMemFile);
    }
    m_HeldLocks.clear();
    m_Entries.clear();
}

void AssetCache::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        MemoryLabel label = m_Label;
        DeleteWithLabel(this, label);
    }
}

void AssetCache::WaitUntilReady()
{
    m_Thread.WaitForExit(false);
}

void AssetCache::ReadInfoFile()
{
    CoreString text;
    uint64_t expiration = 0;
    if (ReadTextFile(JoinPath(m_Path, CoreString(kInfoFileName)).c_str(), text) &&
        ParseCacheInfoText(text, &expiration))
        m_ExpirationTime = expiration;
}

void AssetCache::StartReadingIndex(bool withThread)
{
    m_ExpirationTime = GetCacheTimeNow() + static_cast<uint64_t>(static_cast<int64_t>(m_ExpirationDelay));
    ReadInfoFile();
    if (!withThread)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    m_Ready.store(false, std::memory_order_release);
    {
        MutexLockGuard guard(m_Mutex);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    m_Thread.Run(&AssetCache::ReadIndexThread, this, 0);
}

void AssetCache::ScanFolder(const CoreString& path, std::map<CoreString, uint64_t>& totals)
{
    dynamic_array<DirectoryEntry> items;
    EnumerateDirectory(path.c_str(), items, 0);
    uint64_t total = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Links are not followed: a link to a folder above would never end.
        if (items[i].isSymbolicLink)
            continue;
        if (items[i].isDirectory)
            ScanFolder(CoreString(items[i].path), totals);
        else
            total += GetFileLength(items[i].path);
    }
    if (total > 0)
        totals[path] += total;
}

void AssetCache::ScanFolderSizes(const CoreString& path, std::map<CoreString, uint64_t>& totals)
{
    dynamic_array<DirectoryEntry> folders;
    EnumerateDirectory(path.c_str(), folders, kEnumDropHiddenFiles | kEnumDropVisibleFiles);
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].isDirectory && !folders[i].isSymbolicLink)
            ScanFolder(CoreString(folders[i].path), totals);
}

void* AssetCache::ReadIndexThread(void* self)
{
    AssetCache& cache = *static_cast<AssetCache*>(self);
    std::map<CoreString, uint64_t> totals;
    ScanFolderSizes(cache.m_Path, totals);
    for (const auto& item : totals)
    {
        if (cache.m_Ready.load(std::memory_order_acquire) || cache.m_Thread.IsQuitSignaled())
            break;
        cache.AddEntry(item.first, item.second);
    }
    MutexLockGuard guard(cache.m_Mutex);
    cache.WriteInfoFile(false);
    cache.m_Ready.store(true, std::memory_order_release);
    return nullptr;
}

void AssetCache::WriteInfoFile(bool refresh)
{
    if (m_ReadOnly || !DirectoryExists(m_Path.c_str()))
        return;
    MutexLockGuard guard(m_Mutex);
    if (refresh)
        m_ExpirationTime = GetCacheTimeNow() + static_cast<uint64_t>(static_cast<int64_t>(m_ExpirationDelay));
    uint64_t oldest = m_Entries.empty() ? 0 : m_Entries.begin()->lastUsed;
    CoreString text = FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), kInfoFormat,
                                   static_cast<unsigned long long>(oldest));
    WriteWholeFile(m_Path, text);
}

CoreString AssetCache::GetFolderPath(const CoreString& folder, bool create)
{
    CoreString path = JoinPath(m_Path, folder);
    return create ? CreateDirectoryIfMissing(path) : path;
}

void AssetCache::AddEntry(const CoreString& path, uint64_t size)
{
    uint64_t time = 0;
    if (!ReadFolderInfoFile(path, &time, nullptr))
        time = 0;
    const uint64_t now = GetCacheTimeNow();
    const int64_t delay = m_ExpirationDelay;
    if (time > 0 && static_cast<int64_t>(time) < static_cast<int64_t>(now) - delay)
    {
        DeletePathRecursive(path.c_str());
        return;
    }
    CachedFolderEntry entry;
    entry.path = path;
    entry.size = size;
    entry.version = CachedFolderVersion(path);
    entry.lastUsed = time;
    MutexLockGuard guard(m_Mutex);
    m_BytesUsed += static_cast<int64_t>(size);
    m_Entries.insert(entry);
}

void AssetCache::Touch(const CoreString& path, uint64_t time)
{
    MutexLockGuard guard(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            CachedFolderEntry moved = *it;
            moved.lastUsed = time;
            m_Entries.erase(it);
            m_Entries.insert(moved);
            return;
        }
    }
}

bool AssetCache::FreeSpace(int64_t bytes)
{
    MutexLockGuard guard(m_Mutex);
    if (m_MaximumSize - m_BytesUsed >= bytes)
        return true;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        const char* path = it->path.c_str();
        if (DirectoryExists(path) && m_HeldLocks.find(it->path) == m_HeldLocks.end() && !IsPathLocked(path) &&
            DeletePathRecursive(path))
        {
            m_BytesUsed -= static_cast<int64_t>(it->size);
            it = m_Entries.erase(it);
        }
        else
            ++it;
        if (m_MaximumSize - m_BytesUsed >= bytes)
            break;
    }
    return m_MaximumSize - m_BytesUsed >= bytes;
}

int64_t AssetCache::GetBytesUsed()
{
    MutexLockGuard guard(m_Mutex);
    return m_BytesUsed;
}

dynamic_array<CachedFolderEntry> AssetCache::GetEntries()
{
    MutexLockGuard guard(m_Mutex);
    dynamic_array<CachedFolderEntry> out;
    for (const CachedFolderEntry& entry : m_Entries)
        out.push_back(entry);
    return out;
}

// ---------------------------------------------------------------------------
void CachingManager::Initialize()
{
    ReleaseAll();
    AddCache(CoreString("Shared"), INT64_MAX);
    CleanTempFolder();
    m_Ready = true;
}

void CachingManager::AddCache(const CoreString& name, int64_t maximumBytes)
{
    AssetCache* cache = NewWithLabel(AssetCache, kMemDefault, kMemDefault);
    m_Caches.push_back(cache);
    cache->SetName(name);
    cache->SetPath(GetCachePath(name, false));
    cache->SetMaximumSize(maximumBytes);
    cache->StartReadingIndex(true);
    m_CurrentCache = cache;
    m_DefaultCache = cache;
}

void CachingManager::CleanTempFolder()
{
    CoreString temp = GetCachePath(CoreString("Temp"), false);
    if (temp.empty() || !DirectoryExists(temp.c_str()))
        return;
    dynamic_array<DirectoryEntry> items;
    EnumerateDirectory(temp.c_str(), items, 0);
    for (size_t i = 0; i < items.size(); ++i)
    {
        CoreString item(items[i].path);
        if (FileExists(JoinPath(item, CoreString("__lock")).c_str()) && IsPathLocked(item.c_str()))
            continue;
        DeletePathRecursive(item.c_str());
    }
}

void CachingManager::ReleaseAll()
{
    dynamic_array<AssetCache*>& pending = PendingReleaseList();
    for (size_t i = 0; i < pending.size(); ++i)
        pending[i]->Release();
    pending.clear();
    for (size_t i = 0; i < m_Caches.size(); ++i)
        m_Caches[i]->Release();
    m_Caches.clear();
    m_CurrentCache = nullptr;
    m_DefaultCache = nullptr;
}

CachingManager& GetCachingManager()
{
    static CachingManager* manager = []
    {
        CachingManager* created = new CachingManager();
        created->Initialize();
        return created;
    }();
    return *manager;
}
