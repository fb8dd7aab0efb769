#pragma once
// One shared record per script class: its kind, the engine callbacks and
// native messages it implements (checked once against the signatures the
// engine calls them with), its execution order, and the lazily built command
// lists of its serialized fields. Reference counted; the script manager's
// registry holds the first reference.

#include <atomic>
#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

struct ScriptFieldCommandSet;

enum ScriptClassKind : int32_t
{
    kScriptClassMissing = -7,
    kScriptClassGeneric = -6,
    kScriptClassInterface = -5,
    kScriptClassAbstract = -4,
    kScriptClassNotFound = -3,
    kScriptClassNotDerived = -2,
    kScriptClassUninitialized = -1,
    kScriptClassBehaviour = 0,
    kScriptClassScriptableObject = 1,
    kScriptClassScriptableObject2 = 2,
};
inline bool IsUsableScriptClassKind(int32_t kind)
{
    return kind >= 0 && kind <= 2;
}

// Fixed callback slots; native message i sits at kScriptMethodMessageBase + i.
enum ScriptMethodSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStartPlain = 5,
    kSlotMainPlain = 6,
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotStart = 11,
    kSlotMain = 12,
    kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14,
    kSlotOnGUI = 15,
    kSlotOnValidate = 16,
    kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    kSlotFirstAnimatorState = 22,
    kSlotLastAnimatorStateMachine = 28,
    kScriptMethodNameSlots = 30,
    kScriptMethodMessageBase = 29,
};

// Returns the method to cache, or null to leave the slot empty.
typedef ScriptingMethodPtr (*ScriptMethodChecker)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                  ScriptingObjectPtr context);
// Stores a slot's name and checker (a later call replaces the slot).
void RegisterCachedScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name);
const char* GetCachedScriptMethodName(int32_t slot);

// True when the method takes exactly `count` parameters, each System.Object
// or a class that the expected class derives from; otherwise reports why.
bool CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                 int count, ScriptingObjectPtr context);

// The kind's message, formatted with the full class name ("Unknown" when empty).
CoreString GetScriptKindErrorMessage(int32_t kind, const char* fullClassName);
// Namespace, a point and the class name, or the bare name without a namespace.
CoreString GetScriptClassFullName(ScriptingClassPtr klass);

// Receives the name of every RPC-marked instance method once per class.
typedef void (*ScriptRPCNameHook)(const char* methodName);
void SetScriptRPCNameHook(ScriptRPCNameHook hook);
ScriptRPCNameHook GetScriptRPCNameHook();

struct NovaScriptCache
{
    // A bare record for the class (kind unset, no methods): what the field
    // transfers need when no script manager runs.
    explicit NovaScriptCache(ScriptingClassPtr k = nullptr);
    ~NovaScriptCache();
    NovaScriptCache(const NovaScriptCache&) = delete;
    NovaScriptCache& operator=(const NovaScriptCache&) = delete;

    // Every new cache goes to the global "script cache built" callbacks
    // (argument: the cache), which alone may set the two flags.
    static NovaScriptCache* Build(ScriptingClassPtr klass, ScriptingObjectPtr context, int32_t executionOrder);
    // The registered cache of the class (its execution order overwritten when
    // the given one is not 0), else a new one. The caller retains it and
    // registers it with the script manager.
    static NovaScriptCache* GetOrCreate(ScriptingClassPtr klass, ScriptingObjectPtr context, int32_t executionOrder);
    static uint64_t KeyFor(ScriptingClassPtr klass) { return ~reinterpret_cast<uint64_t>(klass); }
    void Retain();
    void Release();

    ScriptingMethodPtr GetMethod(int32_t slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < methods.size() ? methods[slot] : nullptr;
    }

    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t kind = kScriptClassUninitialized;
    uint64_t key = 0;
    uint8_t suppressCallbacks = 0;
    uint8_t loadFlag = 0;
    // Set by the animation module as the cache is built: the class derives
    // from the state machine behaviour base, and carries the attribute that
    // shares one behaviour between every animator of a controller.
    uint8_t isStateMachineBehaviour = 0;
    uint8_t isSharedBetweenAnimators = 0;
    int32_t executionOrder = 0;
    uint64_t reserved = 0;
    std::atomic<ScriptFieldCommandSet*> fieldCommands{nullptr};
};
