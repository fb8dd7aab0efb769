#pragma once
// What native plug-ins reach: a registry of interfaces (records of function
// pointers) under 128-bit identifiers, the graphics interface registered in
// it (renderer query, device event listeners, event-id reservation), and
// the configuration that shader compiler plug-ins fill and that render and
// shader code query.
#include <cstdint>

struct OrvexInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

struct IOrvexInterfaces
{
    void* (*FindInterface)(const OrvexInterfaceGUID* guid);
    void (*AddInterface)(const OrvexInterfaceGUID* guid, void* interfacePointer);
    void* (*FindInterfaceByHalves)(uint64_t high, uint64_t low);
    void (*AddInterfaceByHalves)(uint64_t high, uint64_t low, void* interfacePointer);
};

// Graphics-device events: 0 initialise, 1 shut down, 2 before a reset, 3 after it.
enum OrvexGfxDeviceEventType : int32_t
{
    kOrvexGfxDeviceEventInitialize = 0,
    kOrvexGfxDeviceEventShutdown = 1,
    kOrvexGfxDeviceEventBeforeReset = 2,
    kOrvexGfxDeviceEventAfterReset = 3,
};
typedef void (*OrvexGfxDeviceEventCallback)(int32_t eventType);

constexpr OrvexInterfaceGUID kOrvexGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

struct IOrvexGraphics
{
    int32_t (*GetRendererId)();
    void (*AddDeviceEventListener)(OrvexGfxDeviceEventCallback callback);
    void (*RemoveDeviceEventListener)(OrvexGfxDeviceEventCallback callback);
    int32_t (*AllocateEventIds)(int32_t count);
};

IOrvexInterfaces* GetInterfaceRegistry();

// The device event list: at most kMaxGfxDeviceEventCallbacks entries, kept in
// registration order. False (after a report) when full.
constexpr int kMaxGfxDeviceEventCallbacks = 65;
bool RegisterGfxDeviceEventCallback(void (*function)(int32_t), void* userData, bool withUserData);
void UnregisterGfxDeviceEventCallback(void (*function)(int32_t), void* userData);
int GetGfxDeviceEventCallbackCount();
// Calls the list with an event (the initialise event also sets the renderer
// id the graphics interface answers; 4 until then).
void NotifyGfxDeviceEvent(int32_t eventType, int32_t renderer);

// ---- shader compiler plug-in configuration
class OrvexShaderCompilerExtPluginConfigure
{
public:
    virtual ~OrvexShaderCompilerExtPluginConfigure() = default;
    // Reserves a keyword by its index (0 to 255; others are ignored).
    virtual void AddReservedKeyword(int32_t keywordIndex);
    virtual void OrFirstMask(uint32_t bits) { m_FirstMask |= bits; }
    virtual void OrSecondMask(uint32_t bits) { m_SecondMask |= bits; }
    // True when the 256-bit set shares a keyword with the reserved ones.
    bool KeywordsUseReservedKeyword(const uint64_t keywords[4]) const;
    uint32_t GetFirstMask() const { return m_FirstMask; }
    uint32_t GetSecondMask() const { return m_SecondMask; }

private:
    uint64_t m_Reserved[4] = {};
    uint32_t m_FirstMask = 0;
    uint32_t m_SecondMask = 0;
};
OrvexShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();

struct PluginHookEntry
{
    void* data;
    bool (*notify)(int32_t kind, intptr_t value);
    bool (*query)(int32_t kind, intptr_t value);
};
void AddPluginHook(const PluginHookEntry& entry);
void ClearPluginHooks();
void NotifyPluginHooks(int32_t kind, intptr_t value);
// Mode 0: true when no hook answered true; 1: when any did; 2: calls them
// all and answers false; an empty list or another mode: false.
bool QueryPluginHooks(int32_t kind, int32_t mode);

struct ShaderCompilerPluginEntry
{
    uint32_t words[6];
};
void AddShaderCompilerPlugin(const ShaderCompilerPluginEntry& entry);
void ClearShaderCompilerPlugins();
// Word 5: program kinds whose variants a plug-in handles; word 4: kinds it builds.
bool PluginHandlesVariantsOfKind(int32_t kind);
bool PluginBuildsProgramKind(int32_t kind);

// ---- rendering plug-in callbacks
// What the device's thread calls for a plug-in command of a command buffer:
// the event id and the command's data (null for a plain event, the caller's
// pointer for an event with data, a RenderingPluginCustomBlitData for a
// custom blit, a RenderingPluginTextureUpdateData for a texture update).
typedef void (*RenderingPluginCallback)(int32_t eventId, void* data);
struct RenderSurfaceBase;
struct RenderingPluginCustomBlitData
{
    uint32_t command;
    uint32_t sourceTexture;         // the source's device texture id (0: none)
    RenderSurfaceBase* destination; // the destination's colour surface
    uint32_t values[2];
};
// A plug-in's update of a texture: the device fills in what the texture is
// and calls the callback with the begin event; pixels the callback points
// `data` at (format, width x height) become the texture's level 0 before the
// end event. The user data and texture id are the command's two values.
struct RenderingPluginTextureUpdateData
{
    void* data = nullptr;
    uint32_t userData = 0;
    uint32_t textureID = 0;
    uint32_t format = 0; // graphics format
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
};
constexpr int32_t kRenderingPluginTextureUpdateBegin = 7;
constexpr int32_t kRenderingPluginTextureUpdateEnd = 8;
// Native code registers its callbacks and hands the ids to scripts, which
// name plug-in callbacks by id. Ids start at 1; 0 answers a null callback
// or a full table. Main thread.
constexpr int kMaxRenderingPluginCallbacks = 64;
int32_t RegisterRenderingPluginCallback(RenderingPluginCallback callback);
void UnregisterRenderingPluginCallback(int32_t id);
// Null for an id that names no registered callback.
RenderingPluginCallback GetRenderingPluginCallback(int32_t id);

// ---- native plug-ins
// The native plug-ins loaded into the process, in load order, with the
// render-event callback each exports (null: none). The device calls those
// callbacks for a render event (GfxDevice::InvokeRenderEventCallback).
struct NativePluginRecord
{
    void (*renderEvent)(int32_t eventId) = nullptr;
};
void AddNativePlugin(const NativePluginRecord& plugin);
int GetNativePluginCount();
// Null for an index out of range.
const NativePluginRecord* GetNativePlugin(int index);

// Tests: the event-id counter and renderer back to their start, no native
// plug-ins.
void ResetPluginInterfacesForTests();
