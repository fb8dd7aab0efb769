// A native plug-in of our own, linked into the tests: it finds the graphics
// interface by its identifier and listens to the device's events.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "tests/gfxthreaded/RecordingDevice.h"

namespace
{
// ---- the plug-in
struct TestPlugin
{
    // Null until PluginLoad finds the interface. OnDeviceEvent calls through it unchecked, which
    // holds because the listener is added only when it was found.
    IOrvexGraphics* graphics = nullptr;
    std::vector<int> events;
    std::vector<int> renderers;
    std::vector<std::thread::id> threads;
};
TestPlugin s_Plugin;

// Adds one entry to each of the three lists, so the same index in all of them describes the same
// event.
void OnDeviceEvent(int32_t event)
{
    s_Plugin.events.push_back(event);
    // Asked from inside the event, so the renderer must already be known at the first event and
    // still be known at the last.
    s_Plugin.renderers.push_back(s_Plugin.graphics->GetRendererId());
    s_Plugin.threads.push_back(std::this_thread::get_id());
}

void PluginLoad(IOrvexInterfaces* interfaces)
{
    s_Plugin.graphics = static_cast<IOrvexGraphics*>(interfaces->FindInterface(&kOrvexGraphicsInterfaceGUID));
    if (s_Plugin.graphics)
        s_Plugin.graphics->AddDeviceEventListener(OnDeviceEvent);
}

void PluginUnload()
{
    // The listener goes before the state is reset, since the reset drops the pointer needed to
    // remove it.
    if (s_Plugin.graphics)
        s_Plugin.graphics->RemoveDeviceEventListener(OnDeviceEvent);
    // Also empties the recorded events, so a test has to check them before unloading.
    s_Plugin = TestPlugin();
}

GfxDevice* MakeDevice()
{
    return NewWithLabel(RecordingDevice, kMemGfxDevice);
}

int MetalApi()
{
    return 4;
}

TEST(PluginInterfaces, APluginHearsTheDeviceStartAndStopOnTheMainThread)
{
    // The registry and callback lists are shared by the whole process, so each test starts by
    // clearing what others may have left.
    ResetPluginInterfacesForTests();
    PluginLoad(GetInterfaceRegistry());
    ASSERT_NE(s_Plugin.graphics, nullptr);
    // Read before any device is created here; once the device exists, the events below see 16
    // instead.
    EXPECT_EQ(s_Plugin.graphics->GetRendererId(), 4);
    // The hooks are global, so they are kept here and put back at the end for the tests that
    // follow.
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalApi;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDevice);
    SetGfxThreadingMode(1);
    ASSERT_TRUE(CreateGfxDevice());
    // Confirms that this mode really puts a threaded client in front of the device; without one,
    // the thread checks below would hold trivially.
    ASSERT_NE(dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()), nullptr);
    DestroyGfxDevice();
    // One event from CreateGfxDevice and one from DestroyGfxDevice, in that order.
    EXPECT_EQ(s_Plugin.events, (std::vector<int>{0, 1}));
    EXPECT_EQ(s_Plugin.renderers, (std::vector<int>{16, 16}));
    EXPECT_EQ(s_Plugin.threads[0], std::this_thread::get_id());
    EXPECT_EQ(s_Plugin.threads[1], std::this_thread::get_id());
    PluginUnload();
    EXPECT_EQ(GetGfxDeviceEventCallbackCount(), 0);
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(saved);
}

TEST(PluginInterfaces, ResetEventsAroundARecoveryWhileTheCallerDrivesTheDevice)
{
    ResetPluginInterfacesForTests();
    PluginLoad(GetInterfaceRegistry());
    RecordingDevice real;
    {
        GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
        // The device is handed over directly and not made by CreateGfxDevice, so no start or stop
        // event is mixed into the list checked below.
        client.SetRealDevice(&real, false);
        real.SimulateDeviceLoss(true);
        EXPECT_TRUE(client.HandleInvalidState());
    }
    // The pair comes from the single HandleInvalidState call, 2 before 3.
    EXPECT_EQ(s_Plugin.events, (std::vector<int>{2, 3}));
    PluginUnload();
}

// Pairs of plug-in number and event id, in the order of the calls.
std::vector<std::pair<int, int>> s_RenderEvents;
// Lets the callbacks and the test reach the device behind the client. Each CreateGfxDevice
// replaces it, and the log has to be read before DestroyGfxDevice.
RecordingDevice* s_Made = nullptr;
std::thread::id s_RenderEventThread;

GfxDevice* MakeKeptDevice()
{
    s_Made = NewWithLabel(RecordingDevice, kMemGfxDevice);
    return s_Made;
}

void FirstPluginRenders(int32_t eventId)
{
    s_RenderEvents.push_back({1, eventId});
    s_RenderEventThread = std::this_thread::get_id();
    // Writes into the device's own log, so the call can be placed among the device's steps around
    // it.
    s_Made->Note("FirstPlugin");
}

void ThirdPluginRenders(int32_t eventId)
{
    s_RenderEvents.push_back({3, eventId});
    s_Made->Note("ThirdPlugin");
}

TEST(PluginInterfaces, RenderEventsReachEachPluginBetweenTheDevicesPluginSteps)
{
    struct Row
    {
        int threadingMode;
        bool onWorker;
    };
    // Direct, the threaded client (on its worker) and the client on this thread.
    const Row rows[] = {{0, false}, {1, true}, {2, false}};
    ResetPluginInterfacesForTests();
    // The second plug-in has no render-event callback.
    AddNativePlugin({FirstPluginRenders});
    // An empty entry must be passed over without ending the walk: the expected calls are 1 and 3.
    AddNativePlugin({});
    AddNativePlugin({ThirdPluginRenders});
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalApi;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeKeptDevice);
    for (const Row& r : rows)
    {
        s_RenderEvents.clear();
        // Set before the device is created, as the mode decides what CreateGfxDevice builds.
        SetGfxThreadingMode(r.threadingMode);
        ASSERT_TRUE(CreateGfxDevice());
        GetGfxDevice().InvokeRenderEventCallback(5);
        // In the threaded mode the callbacks run on the worker, so the results may be read only
        // after this.
        GetGfxDevice().FinishCommands();
        EXPECT_EQ(s_RenderEvents, (std::vector<std::pair<int, int>>{{1, 5}, {3, 5}})) << r.threadingMode;
        // Searched as one unbroken string: each plug-in gets its own before and after step, with
        // nothing in between and no empty pair for the entry without a callback.
        EXPECT_NE(s_Made->log.find("BeforePluginEvent()\nFirstPlugin()\nAfterPluginEvent()\n"
                                   "BeforePluginEvent()\nThirdPlugin()\nAfterPluginEvent()\n"),
                  std::string::npos)
            << r.threadingMode << "\n"
            << s_Made->log;
        // Both sides are booleans: the thread must differ in the worker row and be the same in the
        // other two.
        EXPECT_EQ(s_RenderEventThread != std::this_thread::get_id(), r.onWorker) << r.threadingMode;
        DestroyGfxDevice();
    }
    // No device: nothing is called.
    s_RenderEvents.clear();
    RecordingDevice alone;
    alone.InvokeRenderEventCallback(6);
    EXPECT_TRUE(s_RenderEvents.empty());
    ResetPluginInterfacesForTests();
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(saved);
}

// Collects log messages for as long as it lives. The constructor and destructor register and
// remove the same function and pointer pair, so the object must stay at one address, and a block
// around it limits what is caught.
struct LogCatcher
{
    std::vector<std::string> messages;
    static void Catch(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCatcher*>(self)->messages.push_back(entry.message);
    }
    LogCatcher() { RegisterLogEntryCallback(Catch, this); }
    ~LogCatcher() { UnregisterLogEntryCallback(Catch, this); }
};

void Listener(int32_t) {}
void OtherListener(int32_t) {}

TEST(PluginInterfaces, EdgeCases)
{
    ResetPluginInterfacesForTests();
    IOrvexInterfaces* r = GetInterfaceRegistry();
    // Found by the whole identifier and by its halves alike.
    EXPECT_NE(r->FindInterfaceByHalves(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull), nullptr);
    EXPECT_EQ(r->FindInterfaceByHalves(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull),
              r->FindInterface(&kOrvexGraphicsInterfaceGUID));
    // The first registration of an identifier wins.
    int first = 1, second = 2;
    r->AddInterfaceByHalves(5, 6, &first);
    r->AddInterfaceByHalves(5, 6, &second);
    EXPECT_EQ(r->FindInterfaceByHalves(5, 6), &first);
    // The order of the halves counts: 5, 6 and 6, 5 are different identifiers.
    EXPECT_EQ(r->FindInterfaceByHalves(6, 5), nullptr);

    IOrvexGraphics* g = static_cast<IOrvexGraphics*>(r->FindInterface(&kOrvexGraphicsInterfaceGUID));
    EXPECT_EQ(g->AllocateEventIds(3), 12);
    EXPECT_EQ(g->AllocateEventIds(1), 13);

    // 65 entries fit; the 66th is refused once with the message.
    for (int i = 0; i < kMaxGfxDeviceEventCallbacks; ++i)
        ASSERT_TRUE(RegisterGfxDeviceEventCallback(Listener, reinterpret_cast<void*>(intptr_t(i + 1)), true));
    {
        // Created after the table is full, so the one expected message can only come from the
        // refused call.
        LogCatcher log;
        EXPECT_FALSE(RegisterGfxDeviceEventCallback(OtherListener, nullptr, false));
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], "Callback registration failed. Increase kMaxCallback.");
    }
    EXPECT_EQ(GetGfxDeviceEventCallbackCount(), 65);
    // An entry is matched by function and pointer together: of the 65 that share Listener, just
    // the one registered with 7 goes.
    UnregisterGfxDeviceEventCallback(Listener, reinterpret_cast<void*>(intptr_t(7)));
    EXPECT_EQ(GetGfxDeviceEventCallbackCount(), 64);
    // The freed slot can be used again, which fills the table once more.
    EXPECT_TRUE(RegisterGfxDeviceEventCallback(OtherListener, nullptr, false));
    // Passes over 7 a second time; removing an entry that is already gone changes nothing, as the
    // final count of 0 confirms.
    for (int i = 0; i < kMaxGfxDeviceEventCallbacks; ++i)
        UnregisterGfxDeviceEventCallback(Listener, reinterpret_cast<void*>(intptr_t(i + 1)));
    UnregisterGfxDeviceEventCallback(OtherListener, nullptr);
    EXPECT_EQ(GetGfxDeviceEventCallbackCount(), 0);

    // Empty plug-in lists answer false.
    ClearPluginHooks();
    // An empty list is a case of its own: mode 0 answers true when hooks exist and all say false,
    // yet false when there are none.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_FALSE(QueryPluginHooks(8, mode)) << mode;
    // Every keyword bit is set, but with nothing reserved there is nothing to match.
    const uint64_t keywords[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    OrvexShaderCompilerExtPluginConfigure configure;
    EXPECT_FALSE(configure.KeywordsUseReservedKeyword(keywords));
    // Keyword 130 is bit 2 of word 2, since 130 = 2 * 64 + 2. Bit 3 of the same word is keyword
    // 131, which is not reserved.
    configure.AddReservedKeyword(130);
    const uint64_t word2[4] = {0, 0, 1ull << 2, 0};
    const uint64_t other[4] = {0, 0, 1ull << 3, 0};
    EXPECT_TRUE(configure.KeywordsUseReservedKeyword(word2));
    EXPECT_FALSE(configure.KeywordsUseReservedKeyword(other));
    EXPECT_FALSE(PluginBuildsProgramKind(3));
    // The last two fields are bit masks over program kinds, one for kinds built and one for kinds
    // whose variants are handled. Kind 3 is set only in the first and kind 5 only in the second,
    // so a mix-up of the two would show.
    AddShaderCompilerPlugin(ShaderCompilerPluginEntry{{0, 0, 0, 0, 1u << 3, 1u << 5}});
    EXPECT_TRUE(PluginBuildsProgramKind(3));
    EXPECT_FALSE(PluginBuildsProgramKind(5));
    EXPECT_TRUE(PluginHandlesVariantsOfKind(5));
    ClearShaderCompilerPlugins();
}

bool AnswerTrue(int32_t, intptr_t)
{
    return true;
}
bool AnswerFalse(int32_t, intptr_t)
{
    return false;
}

TEST(PluginInterfaces, QueryModesOverTwoHooks)
{
    // With hooks present, mode 0 is true when none answers true, and mode 1 when at least one
    // does. Modes 2 and 7 give false even when both hooks say true.
    struct Row
    {
        bool (*a)(int32_t, intptr_t);
        bool (*b)(int32_t, intptr_t);
        int mode;
        bool expected;
    };
    const Row rows[] = {
        {AnswerFalse, AnswerFalse, 0, true}, {AnswerTrue, AnswerFalse, 0, false}, {AnswerFalse, AnswerFalse, 1, false},
        {AnswerFalse, AnswerTrue, 1, true},  {AnswerTrue, AnswerTrue, 2, false},  {AnswerTrue, AnswerTrue, 7, false},
    };
    for (const Row& row : rows)
    {
        // Without this the hooks of earlier rows would pile up, and a true answer from one row
        // would decide the next.
        ClearPluginHooks();
        AddPluginHook(PluginHookEntry{nullptr, nullptr, row.a});
        AddPluginHook(PluginHookEntry{nullptr, nullptr, row.b});
        EXPECT_EQ(QueryPluginHooks(8, row.mode), row.expected) << row.mode;
    }
    ClearPluginHooks();
}
} // namespace
