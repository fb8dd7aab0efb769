// Sections: the registry, the graphics interface and its event list, the
// shader compiler plug-in configuration and the plug-in lists.
#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <atomic>
#include <bit>
#include <map>
#include <utility>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"

namespace
{
// ---------------------------------------------------------------- the registry

// Ordered by the first half, then the second, both unsigned.
std::map<std::pair<uint64_t, uint64_t>, void*>& Registry()
{
    // A function-local static is created on first use, so the registry already exists when
    // s_RegisterGraphics adds to it during static initialisation, whatever the order of the
    // globals.
    static std::map<std::pair<uint64_t, uint64_t>, void*> registry;
    return registry;
}

void* FindByHalves(uint64_t high, uint64_t low)
{
    auto it = Registry().find({high, low});
    return it == Registry().end() ? nullptr : it->second;
}

void AddByHalves(uint64_t high, uint64_t low, void* pointer)
{
    // The first registration of an identifier wins.
    Registry().emplace(std::make_pair(high, low), pointer);
}

void* Find(const OrvexInterfaceGUID* guid)
{
    return guid ? FindByHalves(guid->high, guid->low) : nullptr;
}

void Add(const OrvexInterfaceGUID* guid, void* pointer)
{
    if (guid)
        AddByHalves(guid->high, guid->low, pointer);
}

// The entries are matched to the struct's members by position, so their order has to follow its
// declaration.
IOrvexInterfaces s_Registry = {Find, Add, FindByHalves, AddByHalves};

// ---------------------------------------------------------------- the graphics interface

struct EventEntry
{
    void (*function)(int32_t);
    void* userData;
    bool withUserData;
};
EventEntry s_Events[kMaxGfxDeviceEventCallbacks];
int s_EventCount = 0;
std::atomic<int32_t> s_NextEventId{9};
int32_t s_Renderer = 4;

int32_t GetRendererId()
{
    return s_Renderer;
}

void AddListener(OrvexGfxDeviceEventCallback callback)
{
    RegisterGfxDeviceEventCallback(callback, nullptr, false);
}

void RemoveListener(OrvexGfxDeviceEventCallback callback)
{
    // Passes the same null user data as AddListener, because removal matches the function and the
    // user data together.
    UnregisterGfxDeviceEventCallback(callback, nullptr);
}

int32_t AllocateEventIds(int32_t count)
{
    return s_NextEventId.fetch_add(count) + count;
}

IOrvexGraphics s_Graphics = {GetRendererId, AddListener, RemoveListener, AllocateEventIds};

// Registered before anything else asks: the graphics interface is there
// from the first lookup on.
struct RegisterGraphicsInterface
{
    RegisterGraphicsInterface()
    {
        AddByHalves(kOrvexGraphicsInterfaceGUID.high, kOrvexGraphicsInterfaceGUID.low, &s_Graphics);
    }
} s_RegisterGraphics;

// ---------------------------------------------------------------- plug-in lists

dynamic_array<PluginHookEntry>& Hooks()
{
    static dynamic_array<PluginHookEntry> hooks(kMemRenderer);
    return hooks;
}

dynamic_array<ShaderCompilerPluginEntry>& CompilerPlugins()
{
    static dynamic_array<ShaderCompilerPluginEntry> plugins(kMemShader);
    return plugins;
}
} // namespace

IOrvexInterfaces* GetInterfaceRegistry()
{
    return &s_Registry;
}

bool RegisterGfxDeviceEventCallback(void (*function)(int32_t), void* userData, bool withUserData)
{
    // The list has a fixed size; when it is full the callback is refused and the caller is told by
    // the result. Duplicates are not looked for, so a callback registered twice is called twice
    // per event.
    if (s_EventCount >= kMaxGfxDeviceEventCallbacks)
    {
        LogReport("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, 17);
        return false;
    }
    EventEntry& e = s_Events[s_EventCount++];
    e.function = function;
    e.userData = userData;
    e.withUserData = withUserData;
    // A null function with user data: the user data is the function.
    if (!function && userData)
    {
        e.function = reinterpret_cast<void (*)(int32_t)>(userData);
        e.withUserData = true;
    }
    return true;
}

void UnregisterGfxDeviceEventCallback(void (*function)(int32_t), void* userData)
{
    for (int i = 0; i < s_EventCount; ++i)
    {
        // Only the first match is removed, so a callback registered twice needs two removals. The
        // later entries move down one place, which keeps the calling order.
        if (s_Events[i].function != function || s_Events[i].userData != userData)
            continue;
        for (int j = i + 1; j < s_EventCount; ++j)
            s_Events[j - 1] = s_Events[j];
        --s_EventCount;
        s_Events[s_EventCount] = EventEntry{};
        return;
    }
}

int GetGfxDeviceEventCallbackCount()
{
    return s_EventCount;
}

void NotifyGfxDeviceEvent(int32_t eventType, int32_t renderer)
{
    // Stored before any listener runs, so one that asks GetRendererId during the initialise event
    // gets the new value. Other events leave it as it was.
    if (eventType == kOrvexGfxDeviceEventInitialize)
        s_Renderer = renderer;
    // A copy: a listener may remove itself while the list is called.
    EventEntry events[kMaxGfxDeviceEventCallbacks];
    // Count and entries are fixed here: a listener removed during the round is still called in it,
    // and one added during it waits for the next event.
    const int count = s_EventCount;
    for (int i = 0; i < count; ++i)
        events[i] = s_Events[i];
    for (int i = 0; i < count; ++i)
        if (events[i].function)
            events[i].function(eventType);
}

void OrvexShaderCompilerExtPluginConfigure::AddReservedKeyword(int32_t keywordIndex)
{
    // The 256 keywords are spread over four 64-bit words: index 70 sets bit 6 of word 1. An index
    // outside the range is ignored.
    if (keywordIndex >= 0 && keywordIndex < 256)
        m_Reserved[keywordIndex / 64] |= 1ull << (keywordIndex % 64);
}

bool OrvexShaderCompilerExtPluginConfigure::KeywordsUseReservedKeyword(const uint64_t keywords[4]) const
{
    int shared = 0;
    // Counts the bits set in both masks, word by word; one shared keyword is enough for true.
    for (int i = 0; i < 4; ++i)
        shared += std::popcount(keywords[i] & m_Reserved[i]);
    return shared != 0;
}

OrvexShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    static OrvexShaderCompilerExtPluginConfigure configure;
    return configure;
}

void AddPluginHook(const PluginHookEntry& entry)
{
    Hooks().push_back(entry);
}

void ClearPluginHooks()
{
    Hooks().clear();
}

void NotifyPluginHooks(int32_t kind, intptr_t value)
{
    for (const PluginHookEntry& e : Hooks())
        if (e.notify)
            e.notify(kind, value);
}

bool QueryPluginHooks(int32_t kind, int32_t mode)
{
    // With no hooks the answer is false in each mode, including mode 0, where "nobody said yes"
    // would otherwise give true.
    if (Hooks().empty())
        return false;
    bool any = false;
    // Does not stop at the first yes, so each hook with a query function is asked. One without
    // counts as a no.
    for (const PluginHookEntry& e : Hooks())
        if (e.query && e.query(kind, mode))
            any = true;
    switch (mode)
    {
    // Mode 0 is true when no hook answered yes, mode 1 when at least one did; other modes ask the
    // hooks and still give false.
    case 0:
        return !any;
    case 1:
        return any;
    default:
        return false;
    }
}

void AddShaderCompilerPlugin(const ShaderCompilerPluginEntry& entry)
{
    CompilerPlugins().push_back(entry);
}

void ClearShaderCompilerPlugins()
{
    CompilerPlugins().clear();
}

bool PluginHandlesVariantsOfKind(int32_t kind)
{
    // The range check keeps the shift below within 32 bits. Kind 3 tests mask 8 in word 5 of each
    // plug-in, and one match is enough.
    if (kind < 0 || kind > 31)
        return false;
    for (const ShaderCompilerPluginEntry& e : CompilerPlugins())
        if (e.words[5] & (1u << kind))
            return true;
    return false;
}

bool PluginBuildsProgramKind(int32_t kind)
{
    if (kind < 0 || kind > 31)
        return false;
    // The same bit test as PluginHandlesVariantsOfKind, but on word 4, so a plug-in can answer the
    // two questions differently.
    for (const ShaderCompilerPluginEntry& e : CompilerPlugins())
        if (e.words[4] & (1u << kind))
            return true;
    return false;
}

// ---- rendering plug-in callbacks

namespace
{
RenderingPluginCallback s_RenderingPluginCallbacks[kMaxRenderingPluginCallbacks] = {};
} // namespace

int32_t RegisterRenderingPluginCallback(RenderingPluginCallback callback)
{
    if (!callback)
        return 0;
    // Takes the lowest free slot and gives its index plus one as the id, which leaves 0 to mean a
    // null callback or a full table. An id is handed out again once its slot has been freed.
    for (int i = 0; i < kMaxRenderingPluginCallbacks; ++i)
        if (!s_RenderingPluginCallbacks[i])
        {
            s_RenderingPluginCallbacks[i] = callback;
            return i + 1;
        }
    return 0;
}

void UnregisterRenderingPluginCallback(int32_t id)
{
    // The slot is emptied in place and nothing moves, so the ids of other callbacks stay valid.
    // Ids out of range, 0 included, are ignored.
    if (id >= 1 && id <= kMaxRenderingPluginCallbacks)
        s_RenderingPluginCallbacks[id - 1] = nullptr;
}

RenderingPluginCallback GetRenderingPluginCallback(int32_t id)
{
    return id >= 1 && id <= kMaxRenderingPluginCallbacks ? s_RenderingPluginCallbacks[id - 1] : nullptr;
}

namespace
{
dynamic_array<NativePluginRecord> s_NativePlugins(kMemGfxDevice);
}

void AddNativePlugin(const NativePluginRecord& plugin)
{
    s_NativePlugins.push_back(plugin);
}

int GetNativePluginCount()
{
    return int(s_NativePlugins.size());
}

const NativePluginRecord* GetNativePlugin(int index)
{
    // The pointer leads into the array's own storage, so it should not be kept across a later
    // AddNativePlugin, which may move the records.
    return index >= 0 && index < int(s_NativePlugins.size()) ? &s_NativePlugins[size_t(index)] : nullptr;
}

// Restores the event id counter, the renderer and the native plug-in list only. Event callbacks,
// hooks, compiler plug-ins and rendering callbacks stay registered, so a test that adds those has
// to remove them itself.
void ResetPluginInterfacesForTests()
{
    s_NextEventId.store(9);
    s_Renderer = 4;
    s_NativePlugins.clear_dealloc();
}
