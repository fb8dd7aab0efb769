/*
 * Builds and shares one record per script class: whether the class can be used as a script, its
 * execution order, and a table of the methods the engine calls on it. `GetOrCreate` returns the
 * record registered with the script manager or calls `Build`, which classifies the class, gathers
 * its instance methods by name, and fills the fixed slots and then the message slots after
 * checking signatures. Methods with a wrong signature are reported and their slot stays null.
 * Records are reference counted, and the last holder's `Release` also makes the registry let go.
 */
#include "Runtime/Nova/NovaScriptCache.h"

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ModuleCallWrappers.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/MessageDispatcher.h"

namespace
{
// A slot with a checker leaves the whole signature decision to it. A slot without one takes
// parameterless methods only and follows the coroutine rules in `Build`.
struct MethodNameSlot
{
    const char* name;
    ScriptMethodChecker checker;
};

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingObjectPtr context);
ScriptingMethodPtr CheckOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               ScriptingObjectPtr context);
ScriptingMethodPtr CheckOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                             ScriptingObjectPtr context);
ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                          ScriptingObjectPtr context);

// The position in this table is the slot number, so entries must not be reordered. "Start" and
// "Main" stand at 5 and 6 and again at 11 and 12: `Build` lets one pair hold coroutines and leaves
// the other pair empty for them.
MethodNameSlot s_MethodNames[kScriptMethodNameSlots] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckOnSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckOnNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr}, // 22-28: the animator module's state callbacks
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr}, // never looked up
};

constexpr const char* kLevelWasLoadedMessage = "OnLevelWasLoaded";
constexpr const char* kLevelWasLoadedDeprecation =
    "This message has been deprecated and will be removed in a later version of Orvex.\nAdd a delegate to "
    "SceneManager.sceneLoaded instead to get notifications after scene loading has completed";

// While this is null, `Build` skips its search for RPC methods altogether.
ScriptRPCNameHook s_RPCNameHook = nullptr;

int32_t ManagerInstanceID()
{
    NovaManager* manager = GetNovaManagerIfLoaded();
    return manager ? manager->GetInstanceID() : 0;
}

void ReportScriptError(const CoreString& message, ScriptingObjectPtr context)
{
    LogReport(message.c_str(), 0, "", __LINE__, kLogModeError | 0x800, GetInstanceIDFromScriptingWrapper(context),
              ManagerInstanceID());
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParameterType(method, index));
}

ScriptingClassPtr ReturnClass(ScriptingMethodPtr method)
{
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    return type ? ScriptingClassFromType(type) : nullptr;
}

// "is the expected class this parameter's class or derived from it"
bool ParameterAccepts(ScriptingClassPtr parameter, ScriptingClassPtr expected)
{
    if (parameter == nullptr)
        return false;
    // `System.Object` takes any argument, and this is tested before `expected` is looked at, so it
    // holds even when the expected class was not found.
    if (parameter == GetCommonScriptingClasses().systemObject)
        return true;
    // The parameter may be the expected class or one of its bases, since the value passed converts
    // to either. A parameter of a more derived class is refused.
    return expected && (expected == parameter || ScriptingClassIsSubclassOf(expected, parameter));
}

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingObjectPtr context)
{
    ScriptingClassPtr rt = GetCoreModuleClassHandles().renderTexture;
    const ScriptingClassPtr expected[] = {rt, rt};
    return CheckScriptMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               ScriptingObjectPtr context)
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    const ScriptingClassPtr expected[] = {core.bitStream, core.networkMessageInfo};
    // The second argument is optional. A method with one parameter is checked against the first
    // expected class alone; any other count goes to the two-parameter check, whose error then asks
    // for exactly 2.
    if (ScriptingMethodGetParameterCount(method) == 1)
        return CheckScriptMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
    return CheckScriptMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                             ScriptingObjectPtr context)
{
    const ScriptingClassPtr expected[] = {GetCoreModuleClassHandles().networkMessageInfo};
    return CheckScriptMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                          ScriptingObjectPtr context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClassPtr expected[] = {common.singleArray, common.int32};
    return CheckScriptMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

// Instance methods of the class and its parents up to OrvexEngine.Object, by
// name: a derived class's method hides a base's, and within one class the
// first declared overload wins.
void CollectInstanceMethods(ScriptingClassPtr klass, ScriptingClassPtr stop,
                            std::map<std::string_view, ScriptingMethodPtr>& byName)
{
    std::vector<ScriptingMethodPtr> collected, own;
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
    {
        own.clear();
        ScriptingClassGetMethods(k, own);
        collected.insert(collected.end(), own.begin(), own.end());
        // The test comes after the methods were added, so the stop class contributes its own
        // methods before the walk ends. A null `stop` lets it run to the root class.
        if (k == stop)
            break;
    }
    // The list runs from derived to base, so going backwards lets later writes win. With D.Update,
    // D.Update(int) and B.Update collected, the map ends up with D.Update. Static methods are
    // passed over and therefore do not hide an instance method of a base. The keys are views of
    // the runtime's name strings, not copies.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        if (ScriptingMethodIsInstance(*it))
            byName[ScriptingMethodGetName(*it)] = *it;
}

// Decides whether a script method's single parameter can take what the message carries. The tests
// go from the explicitly named managed class, through the catch-all cases, to a comparison of
// engine types by way of the manager's class map.
bool MessageParameterAccepted(const MessageDescriptor& message, ScriptingClassPtr parameter)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (message.scriptParameterClassName && message.scriptParameterClassName[0])
    {
        // Looked up through the engine's first assembly, whose classes live
        // on in the module assemblies (the 2D collision in the 2D physics one).
        ScriptingClassPtr named =
            FindClassInLoadedAssemblies("OrvexEngine.dll", "OrvexEngine", message.scriptParameterClassName);
        // A different class does not fail here; the tests below may still accept it.
        if (named && named == parameter)
            return true;
    }
    if (parameter == common.systemObject)
        return true;
    const TypeRecord* type = message.parameterType;
    if (type == nullptr)
        return false;
    // A message that carries a managed object puts no limit on the parameter's class.
    if (type->classID == kClassID_ManagedObject)
        return true;
    NovaManager* manager = GetNovaManagerIfLoaded();
    if (manager == nullptr)
        return false;
    // Types outside the `Object` tree, such as the bool, int and float records, have no useful
    // inheritance to compare, so the class must map to exactly this type. The fixed pairs in
    // `RebuildClassMaps` supply those entries.
    if (!type->IsDerivedFrom(&Object::s_TypeRecord) || type->classID >= kClassID_FirstNonObjectType)
        return manager->FindNativeTypeForClass(parameter) == type;
    // A script class has no engine type of its own, so the walk goes up to the first parent that
    // has one, and that parent decides. Either direction of inheritance is accepted: a message
    // carrying type B fits a parameter for its base A as well as one for a derived C.
    for (ScriptingClassPtr k = parameter; k; k = ScriptingClassGetParent(k))
        if (const TypeRecord* native = manager->FindNativeTypeForClass(k))
            return type->IsDerivedFrom(native) || native->IsDerivedFrom(type);
    return false;
}

// Runs over the registered messages rather than the class's methods, and enters each accepted
// method at its message's position. A rejected method is reported and its position stays null.
void CheckMessages(NovaScriptCache& cache, const std::map<std::string_view, ScriptingMethodPtr>& byName,
                   const char* className, ScriptingObjectPtr context)
{
    const int32_t count = MessageDescriptor::GetMessageCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const MessageDescriptor* message = MessageDescriptor::GetMessage(id);
        if (message == nullptr || !(message->options & kMessageSendToScripts))
            continue;
        auto found = byName.find(message->name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // This is a warning only; the method still goes through the checks below and can be
        // entered.
        if (std::strcmp(message->name, kLevelWasLoadedMessage) == 0)
            LogReport(
                FormatString("%s was found on %s\n%s", message->name, className, kLevelWasLoadedDeprecation).c_str(), 0,
                "", __LINE__, kLogModeScriptingWarning, GetInstanceIDFromScriptingWrapper(context),
                ManagerInstanceID());
        const int32_t params = ScriptingMethodGetParameterCount(method);
        const CoreString head = CoreString("Script error: ") + message->name + "\n";
        // Methods without parameters skip both checks and are accepted even for a message that
        // carries a value.
        if (params >= 2)
        {
            ReportScriptError(head + "The message must have 0 or 1 parameters.\nThe message will be ignored.", context);
            continue;
        }
        if (params == 1)
        {
            // This also guards the lines below, which read the type's name for the error text.
            if (message->parameterType == nullptr)
            {
                ReportScriptError(head + "The message may not have any parameters.\nThe message will be ignored.",
                                  context);
                continue;
            }
            if (!MessageParameterAccepted(*message, ParameterClass(method, 0)))
            {
                // The error names the managed class if the message gives one, else the engine
                // type.
                const char* typeName = message->scriptParameterClassName && message->scriptParameterClassName[0]
                                           ? message->scriptParameterClassName
                                           : message->parameterType->className;
                ReportScriptError(head + "This message parameter has to be of type: " + typeName +
                                      "\nThe message will be ignored.",
                                  context);
                continue;
            }
        }
        // Message methods follow the fixed slots, so the one for id 3 is at
        // `kScriptMethodMessageBase + 3`. `Build` sized the table from the same message count.
        cache.methods[kScriptMethodMessageBase + id] = method;
    }
}
} // namespace

// Replaces the name and checker of a slot; an index out of range is ignored. Caches already built
// keep their methods, so a module registers before the scripts that need the slot are resolved.
// The name is stored as a pointer and must stay alive, and a null name makes `Build` pass over the
// slot.
void RegisterCachedScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < 0 || slot >= kScriptMethodNameSlots)
        return;
    s_MethodNames[slot] = {name, checker};
}

const char* GetCachedScriptMethodName(int32_t slot)
{
    return slot >= 0 && slot < kScriptMethodNameSlots ? s_MethodNames[slot].name : nullptr;
}

void SetScriptRPCNameHook(ScriptRPCNameHook hook)
{
    s_RPCNameHook = hook;
}

ScriptRPCNameHook GetScriptRPCNameHook()
{
    return s_RPCNameHook;
}

// Returns true only if the count is exact and each parameter accepts its expected class.
// `expected` must hold at least `count` entries. A failure logs one error and leaves it to the
// caller to drop the method.
bool CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                 int count, ScriptingObjectPtr context)
{
    const char* className = klass ? ScriptingClassGetName(klass) : "";
    const char* methodName = ScriptingMethodGetName(method);
    // The count is settled first because the loop below asks for parameters by index up to
    // `count`.
    if (ScriptingMethodGetParameterCount(method) != count)
    {
        ReportScriptError(FormatString("Script error (%s): %s.\n", className, methodName) +
                              FormatString("%sThe function must have exactly %i parameters.\n%s", "", count,
                                           "The function will be ignored."),
                          context);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        if (ParameterAccepts(ParameterClass(method, i), expected[i]))
            continue;
        CoreString text = FormatString("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        // The first mismatch reports the full list of expected classes, joined by " and ", and
        // ends the check, so a method with several wrong parameters gives one error.
        for (int j = 0; j < count; ++j)
        {
            if (j)
                text += " and ";
            text += expected[j] ? ScriptingClassGetName(expected[j]) : "";
        }
        text += ".\nThe function will be ignored.";
        ReportScriptError(text, context);
        return false;
    }
    return true;
}

CoreString GetScriptClassFullName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return CoreString();
    const char* ns = ScriptingClassGetNamespace(klass);
    // A class without a namespace is returned by its bare name, without a leading dot.
    if (ns == nullptr || ns[0] == 0)
        return CoreString(ScriptingClassGetName(klass));
    return CoreString(ns) + "." + ScriptingClassGetName(klass);
}

// Kinds that can be used as scripts fall to the default and give an empty string, so an empty
// result means there is nothing to report. A null or empty class name is shown as "Unknown".
CoreString GetScriptKindErrorMessage(int32_t kind, const char* fullClassName)
{
    const char* name = fullClassName && fullClassName[0] ? fullClassName : "Unknown";
    switch (kind)
    {
    case kScriptClassMissing:
        return CoreString("The referenced script on this Behaviour is missing!");
    case kScriptClassGeneric:
        return FormatString("The class named '%s' is generic. Generic NovaBehaviours are not supported!", name);
    case kScriptClassInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptClassAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptClassNotFound:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptClassNotDerived:
        return FormatString("The class named '%s' is not derived from NovaBehaviour or ScriptableObject!", name);
    case kScriptClassUninitialized:
        return FormatString("The class named '%s' is not yet initialized!", name);
    default:
        return CoreString();
    }
}

NovaScriptCache::NovaScriptCache(ScriptingClassPtr k) : klass(k), methods(kMemDynamicArray), key(KeyFor(k)) {}

NovaScriptCache* NovaScriptCache::Build(ScriptingClassPtr klass, ScriptingObjectPtr context, int32_t order)
{
    // The memory label must be the one that `Release` passes when it deletes the cache.
    NovaScriptCache* cache = NewWithLabel(NovaScriptCache, kMemScriptManager, klass);
    cache->executionOrder = order;
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    // The first match decides, so the order counts: an abstract or generic class is given that
    // kind even if it derives from `NovaBehaviour`, and the base class tests see only classes that
    // can be instantiated.
    if (klass == nullptr)
        cache->kind = kScriptClassMissing;
    else if (ScriptingClassIsAbstract(klass))
        cache->kind = kScriptClassAbstract;
    else if (ScriptingClassIsGenericDefinition(klass) || ScriptingClassIsGenericInstance(klass))
        cache->kind = kScriptClassGeneric;
    else if (core.novaBehaviour && ScriptingClassHasParent(klass, core.novaBehaviour))
        cache->kind = kScriptClassBehaviour;
    else if (core.scriptableObject && ScriptingClassHasParent(klass, core.scriptableObject))
        cache->kind = kScriptClassScriptableObject;
    else
        cache->kind = kScriptClassNotDerived;
    // A class that cannot be a script still gets a cache, so the kind can be reported later, and
    // the callback still runs. Its method table stays empty, so the kind has to be checked before
    // a slot is indexed.
    if (cache->kind != kScriptClassBehaviour && cache->kind != kScriptClassScriptableObject)
    {
        GetGlobalCallbacks().scriptCacheBuilt.Invoke<NovaScriptCache*>(cache);
        return cache;
    }

    // Every slot starts out null, which stands for "the class does not have this method". The size
    // covers the fixed slots and one entry per message id.
    cache->methods.resize_initialized(kScriptMethodMessageBase + MessageDescriptor::GetMessageCount(), nullptr, true);
    std::map<std::string_view, ScriptingMethodPtr> byName;
    CollectInstanceMethods(klass, core.object, byName);
    const char* className = ScriptingClassGetName(klass);
    ScriptingClassPtr enumerator = GetCommonScriptingClasses().iEnumerator;
    // Ends at the last animator slot, so the final entry of the name table is not visited.
    for (int32_t slot = 0; slot <= kSlotLastAnimatorStateMachine; ++slot)
    {
        const MethodNameSlot& entry = s_MethodNames[slot];
        if (entry.name == nullptr)
            continue;
        auto found = byName.find(entry.name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        if (entry.checker)
        {
            // A rejected method comes back as null and the checker has already reported it. The
            // parameter and coroutine rules below do not apply to these slots.
            cache->methods[slot] = entry.checker(method, klass, context);
            continue;
        }
        if (ScriptingMethodGetParameterCount(method) != 0)
        {
            ReportScriptError(
                CoreString("Script error (") + className + "): " + entry.name + "() can not take parameters.", context);
            continue;
        }
        // The return class must be exactly `IEnumerator`; if that class is not known, no method
        // counts as a coroutine.
        const bool coroutine = enumerator && ReturnClass(method) == enumerator;
        // `void Start()` fills both Start slots. `IEnumerator Start()` fills `kSlotStart` and
        // leaves `kSlotStartPlain` empty without an error, so a filled plain slot means the method
        // can be called as an ordinary one. `IEnumerator Update()` is reported and dropped.
        if (coroutine && (slot == kSlotStart || slot == kSlotMain))
            cache->methods[slot] = method;
        else if (coroutine && (slot == kSlotStartPlain || slot == kSlotMainPlain))
            continue;
        else if (coroutine)
            ReportScriptError(
                CoreString("Script error (") + className + "): " + entry.name + "() can not be a coroutine.", context);
        else
            cache->methods[slot] = method;
    }
    CheckMessages(*cache, byName, className, context);

    // Walks the classes again instead of using `byName`, which keeps one method per name: a marked
    // overload or a hidden base method must reach the hook too. The hook can therefore be given
    // the same name more than once.
    if (s_RPCNameHook && core.rpc)
    {
        std::vector<ScriptingMethodPtr> own;
        for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
        {
            own.clear();
            ScriptingClassGetMethods(k, own);
            for (ScriptingMethodPtr m : own)
                if (ScriptingMethodIsInstance(m) && ScriptingMethodHasAttribute(m, core.rpc))
                    s_RPCNameHook(ScriptingMethodGetName(m));
            if (k == core.object)
                break;
        }
    }
    // An order of 0 counts as not set and is replaced by the default for the class.
    if (order == 0)
        cache->executionOrder = GetDefaultExecutionOrder(klass);
    // Runs last, so listeners see the finished method table and execution order.
    GetGlobalCallbacks().scriptCacheBuilt.Invoke<NovaScriptCache*>(cache);
    return cache;
}

// Adds no reference and does not register a new cache; both are up to the caller, as in
// `NovaScript::ResolveClass`. A null class has a key as well, so scripts whose class was not found
// can share one cache.
NovaScriptCache* NovaScriptCache::GetOrCreate(ScriptingClassPtr klass, ScriptingObjectPtr context, int32_t order)
{
    if (NovaManager* manager = GetNovaManagerIfLoaded())
        if (NovaScriptCache* existing = manager->FindScriptCache(KeyFor(klass)))
        {
            // The order belongs to the shared cache, so a nonzero value from one script applies to
            // every holder, and the latest one stays. A script with order 0 leaves it as it is.
            if (order != 0)
                existing->executionOrder = order;
            return existing;
        }
    return Build(klass, context, order);
}

void NovaScriptCache::Retain()
{
    // Relaxed order is enough, since adding a reference publishes no data to other threads.
    refCount.fetch_add(1, std::memory_order_relaxed);
}

// With one script and the registry the count is 2. The script's release leaves 1, the cache finds
// itself registered, and `ReleaseScriptCache` erases the entry and releases again, which reaches 0
// and deletes it. With two scripts the first release goes from 3 to 2 and the registry keeps the
// entry. Without a manager the count goes straight from 1 to 0.
void NovaScriptCache::Release()
{
    // The acquire and release order makes writes by earlier holders visible to the thread that
    // deletes the cache.
    const int32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
    {
        // No member may be touched after this, hence the return before the registry lookup, which
        // reads `key`.
        DeleteWithLabel(this, kMemScriptManager);
        return;
    }
    // The registry drops its reference once nobody else holds the cache.
    if (NovaManager* manager = GetNovaManagerIfLoaded())
        if (manager->FindScriptCache(key) == this)
            manager->ReleaseScriptCache(key);
}
