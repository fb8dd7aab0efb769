/*
 * Connects a native behaviour to its managed script instance. Setting a script leads through
 * SetScriptObject to ReplaceScriptClass, which takes a reference on the class's cache, points
 * m_Methods at its method table and creates or binds the instance. AddToManager then enters the
 * behaviour into the update, render and GUI lists its methods call for and runs Awake and
 * OnEnable; RemoveFromManager undoes this. Script code can end the instance during a callback, so
 * the life-cycle methods ask IsInstanceAlive again before going on. Image and audio filters are
 * reached through hooks that may be unset.
 */
#include "Runtime/Nova/NovaBehaviour.h"

#include <type_traits>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ModuleCallWrappers.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingThreadContext.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptFieldCommands.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/input/IDList.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/serialize/SerializedFile.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(NovaBehaviour, "NovaBehaviour", "", kClassID_NovaBehaviour, false, true)

namespace
{
// The converting read looks renamed fields up under the script class's name,
// which the class's stored tree does not carry: loading keeps the converting
// read for behaviours rather than rewrite their stored layout.
const int s_ReadsByKind = 1;
const TypeAttribute s_BehaviourAttributes[] = {{kTypeAttributeReadsByKind, &s_ReadsByKind}};
// The comma expression stores the array and its count in the type record during static
// initialization; the bool exists only to give that work a variable. The record keeps a pointer,
// so the array must have static lifetime.
[[maybe_unused]] const bool s_BehaviourAttributesSet = (NovaBehaviour::s_TypeRecord.attributes = s_BehaviourAttributes,
                                                        NovaBehaviour::s_TypeRecord.attributeCount = 1, true);
} // namespace

namespace
{
constexpr uint32_t kObjectFlagPersistent = 0x100000;
constexpr int32_t kStartCallMode = kDelayedCallFixedClock | kDelayedCallFrameClock | kDelayedCallExtraPass;

// AddToManager schedules this function and RemoveFromManager cancels by the same function pointer,
// so both must name it. The start may have happened by then; CallStartIfNeeded then does nothing.
int DelayedStartCall(Object* target, void*)
{
    static_cast<NovaBehaviour*>(target)->CallStartIfNeeded();
    return 1;
}

// A node without a manager is in no list, so leaving twice is harmless. CleanupBeforeDestroy
// relies on that after a RemoveFromManager.
void LeaveList(BehaviourListNode& node)
{
    if (node.manager)
        node.manager->RemoveBehaviour(node);
}

bool IsScriptableObjectKind(int32_t kind)
{
    return kind == 1 || kind == 2;
}

// Binds the script before the behaviour's fields are transferred, since Transfer needs the
// instance and its class. The class is resolved here if the script has no cache yet. An object
// that is not a script counts as none, and the id becomes 0.
void SetupBehaviourForLoad(Object* object, InstanceID scriptID, Object* scriptObject)
{
    auto* behaviour = static_cast<NovaBehaviour*>(object);
    // A script of an earlier file (the managers' assets) is live already.
    if (scriptObject == nullptr && scriptID != 0)
        scriptObject = InstanceIDToLoadedObject(scriptID);
    NovaScript* script = dynamic_object_cast<NovaScript>(scriptObject);
    if (script && script->GetScriptCache() == nullptr)
        script->ResolveClass();
    behaviour->SetScriptObject(script ? scriptID : 0, script, nullptr);
}

int BehaviourExecutionOrder(Object* object)
{
    NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(object);
    return behaviour && behaviour->GetScriptCache() ? behaviour->GetScriptCache()->executionOrder : 0;
}
} // namespace

CoreString LoadedScriptDisplayName(Object& object)
{
    // Only a script already loaded is named: the message must not load anything.
    NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(&object);
    if (behaviour == nullptr || behaviour->GetScriptID() == 0)
        return CoreString();
    NovaScript* script = dynamic_object_cast<NovaScript>(InstanceIDToLoadedObject(behaviour->GetScriptID()));
    return script ? script->GetDisplayName() : CoreString();
}

// Install these before behaviours are loaded: the loader binds scripts through the first set, and
// the awake queue takes buckets, execution order and thread context from the second.
void InstallNovaBehaviourLoadHooks()
{
    SetBehaviourScriptNameFunction(&LoadedScriptDisplayName);
    PersistentManagerScriptHooks hooks;
    hooks.setupBehaviour = &SetupBehaviourForLoad;
    SetPersistentManagerScriptHooks(hooks);
    AwakeQueueScriptHooks awake;
    awake.explicitBucket = &GetTypeAwakeBucket;
    awake.executionOrder = &BehaviourExecutionOrder;
    awake.exchangeThreadContext = &ExchangeScriptingThreadContext;
    SetAwakeQueueScriptHooks(awake);
}

NovaBehaviour::NovaBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Name(label), m_Coroutines(this)
{
    // Gives the GUI and render-object list nodes the way back to the behaviour they stand for.
    m_GUINode.owner = this;
    m_RenderObjectNode.owner = this;
}

// Coroutines are stopped while the behaviour is still in its old state, before the base class
// deactivates it.
void NovaBehaviour::Deactivate(DeactivateKind kind)
{
    StopAllCoroutines(m_Coroutines);
    Behaviour::Deactivate(kind);
}

NovaBehaviour::~NovaBehaviour()
{
    // These nodes are members of this object, so a list that still linked them would point into
    // freed memory.
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (m_GUIIDList)
        DeleteWithLabel(m_GUIIDList, kMemDynamicArray);
}

// --- immediate-mode GUI ---------------------------------------------------------------

IDList& NovaBehaviour::GetGUIIDList()
{
    // Made on first use, so behaviours that draw no GUI pay nothing. The destructor deletes it
    // under the same memory label.
    if (m_GUIIDList == nullptr)
        m_GUIIDList = NewWithLabel(IDList, kMemDynamicArray);
    return *m_GUIIDList;
}

// False means nothing was called: no GUI module, no instance or no OnGUI method. Otherwise the
// answer is the module's.
bool NovaBehaviour::DoGUI(int32_t layoutType, int32_t skinMode, int32_t displayIndex)
{
    IIMGUI* imgui = GetIMGUIInterface();
    ScriptingMethodPtr onGUI = GetMethod(kSlotOnGUI);
    if (imgui == nullptr || GetInstance() == nullptr || onGUI == nullptr)
        return false;
    return imgui->CallBehaviourOnGUI(displayIndex, &GetGUIIDList(), layoutType, skinMode, onGUI, GetInstanceID());
}

// --- transfers --------------------------------------------------------------------------

template <class TransferFunction> void NovaBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<NovaScript> script(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask | kAlignAfter);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Only a remap that writes back a changed id may set the script. Calling SetScript with
        // the same id would do nothing but report a missing script.
        if (transfer.IsWriteBack() && script.GetInstanceID() != m_Script)
            SetScript(script.GetInstanceID());
    }
    else if constexpr (TransferFunction::kIsReading)
        SetScript(script.GetInstanceID());
    // Without an instance no script fields are transferred; only the base fields, the script
    // reference and the name are.
    if (ScriptingObjectPtr instance = GetInstance())
        TransferManagedObjectFields(transfer, instance, GetScriptCacheClass(), m_Cache);
}

void NovaBehaviour::TransferBinaryWrite(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}
void NovaBehaviour::TransferBinaryRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}
void NovaBehaviour::TransferRemap(ReferenceRemapTransfer& transfer)
{
    Transfer(transfer);
}
void NovaBehaviour::TransferTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginTransfer("Base", GetTypeRecord()->className, this, 0);
    Transfer(transfer);
    transfer.EndTransfer();
}
void NovaBehaviour::TransferConvertingRead(ConvertingReadTransfer& transfer)
{
    // Renamed script fields are registered under the script class's name.
    ScriptingClassPtr klass = GetScriptCacheClass();
    // Without a bound class the native class name serves as root. If the root is not found, the
    // behaviour keeps its present values and EndTransfer is not called.
    const char* root = klass ? ScriptingClassGetName(klass) : GetTypeRecord()->className;
    if (transfer.BeginTransfer("Base", root, nullptr, true) == ConvertingReadTransfer::kNotFound)
        return;
    Transfer(transfer);
    transfer.EndTransfer();
}

// --- the script ---------------------------------------------------------------------------

ScriptingObjectPtr NovaBehaviour::GetInstance() const
{
    return GetLiveScriptingWrapper(this);
}

// Stricter than GetInstance: the wrapper must also still point back at this object. A wrapper
// whose native pointer was cleared or redirected counts as dead.
bool NovaBehaviour::IsInstanceAlive() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance && GetCachedPtrFromScriptingWrapper(instance) == this;
}

ScriptingClassPtr NovaBehaviour::GetScriptCacheClass() const
{
    return m_Cache ? m_Cache->klass : nullptr;
}
int32_t NovaBehaviour::GetScriptKind() const
{
    return m_Cache ? m_Cache->kind : kScriptClassUninitialized;
}

// The single gate to the method table. Null covers an unusable class, no cache, a slot out of
// range and a method the script does not define, so callers may ask for any slot.
ScriptingMethodPtr NovaBehaviour::GetMethod(int32_t slot) const
{
    if (m_Methods == nullptr || m_Cache == nullptr || slot < 0 || static_cast<size_t>(slot) >= m_Cache->methods.size())
        return nullptr;
    return m_Methods[slot];
}

bool NovaBehaviour::IsSuppressed() const
{
    return m_Cache && m_Cache->suppressCallbacks;
}

// A behaviour without a game object is not active, whatever its enabled state. Scriptable objects
// therefore get their awake by a separate condition in AwakeAfterLoad.
bool NovaBehaviour::IsHostActive() const
{
    return GetGameObjectPtr() ? IsActive() : false;
}

// With a game object the base class supplies the name; m_Name serves only objects without one.
// SetName makes the same choice.
const char* NovaBehaviour::GetName() const
{
    return GetGameObjectPtr() ? Super::GetName() : m_Name.c_str();
}

void NovaBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr())
        Super::SetName(name);
    else
        m_Name = name ? name : "";
}

CoreString NovaBehaviour::GetScriptFullClassName() const
{
    if (NovaScript* script = dynamic_object_cast<NovaScript>(InstanceIDToLoadedObject(m_Script)))
        return script->GetScriptFullClassName();
    return GetScriptClassFullName(GetScriptCacheClass());
}

void NovaBehaviour::ReportMissingScript() const
{
    // Silent outside play mode and when a class is bound, so callers may call it freely.
    if (!IsInPlayMode() || (m_Cache && m_Cache->klass))
        return;
    // While it is read, a stored behaviour has not met its game object yet:
    // the report waits for the awake after the load, when the owner's name is
    // known.
    if (GetGameObjectPtr() == nullptr && GetLoadedGameObjectID() != 0)
    {
        m_MissingScriptReportPending = true;
        return;
    }
    LogMissingScript();
}

void NovaBehaviour::LogMissingScript() const
{
    GameObject* owner = GetGameObjectPtr();
    // The game object may be known by id only at this point, so it is looked up through the id
    // stored at load. An owner that is not found or has an empty name appears as "<null>".
    if (owner == nullptr && GetLoadedGameObjectID() != 0)
        owner = dynamic_object_cast<GameObject>(InstanceIDToObject(GetLoadedGameObjectID()));
    const char* name = owner && owner->GetName()[0] ? owner->GetName() : "<null>";
    LogReport(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(), 0,
              __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
}

void NovaBehaviour::ReleaseCacheReference()
{
    // The method pointer aims into the cache's own storage, so it goes before the reference. Both
    // members are cleared before Release, so nothing run by it can find a stale cache here.
    m_Methods = nullptr;
    NovaScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    if (cache)
        cache->Release();
}

// Setting the current id again keeps the instance and at most reports a missing script. This
// includes id 0, which SetScriptObject treats differently.
void NovaBehaviour::SetScript(InstanceID scriptID, ScriptingObjectPtr existingInstance)
{
    if (scriptID == m_Script)
    {
        ReportMissingScript();
        return;
    }
    SetScriptObject(scriptID, dynamic_object_cast<NovaScript>(InstanceIDToLoadedObject(scriptID)), existingInstance);
}

void NovaBehaviour::SetScriptObject(InstanceID scriptID, NovaScript* script, ScriptingObjectPtr existingInstance)
{
    // Id 0 is let through on purpose of the condition: a new behaviour whose m_Script is already 0
    // still needs ReplaceScriptClass to give it a cache.
    if (scriptID == m_Script && scriptID != 0)
    {
        ReportMissingScript();
        return;
    }
    bool accepted = true;
    if (script)
    {
        if (script->GetScriptCache() == nullptr)
            script->ResolveClass();
        const int32_t kind = script->GetCacheKind();
        // A behaviour on a game object refuses scriptable-object kinds; an object without one that
        // is already scriptable refuses the behaviour kind. Given a kind 1 script on a game
        // object, accepted is false, m_Script becomes 0 and the class is replaced by none.
        if (GetGameObjectPtr())
            accepted = !IsScriptableObjectKind(kind);
        else if (IsScriptableObjectKind(GetScriptKind()))
            accepted = kind != kScriptClassBehaviour;
    }
    m_Script = accepted ? scriptID : 0;
    if (!accepted)
        script = nullptr;

    // The manager lists were chosen from the old class's methods, so the behaviour leaves them
    // while that class is still bound and joins again under the new one.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    ReplaceScriptClass(script ? script->GetScriptClass() : nullptr, existingInstance, script);
    if (wasAdded)
        AddToManager();
}

// Ends with m_Cache set in every case, but with m_Methods set only for a usable kind. The old
// managed object is let go before the cache that describes it is released.
void NovaBehaviour::ReplaceScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance, NovaScript* script)
{
    if (GetInstance())
        SetCachedScriptingObject(kNoManagedObjectHandle);
    ReleaseCacheReference();

    NovaScriptCache* cache = script ? script->GetScriptCache() : nullptr;
    if (cache)
        cache->Retain();
    else
    {
        // Scripts without a cache, and classes without a script, go through the manager's table.
        // The extra reference is taken only when the table holds this very cache, so that the
        // table's entry and this behaviour each have their own.
        cache = NovaScriptCache::GetOrCreate(klass, nullptr, script ? script->GetExecutionOrder() : 0);
        NovaManager* manager = GetNovaManagerIfLoaded();
        if (manager && manager->FindScriptCache(cache->key) == nullptr)
            manager->RegisterScriptCache(cache);
        if (manager && manager->FindScriptCache(cache->key) == cache)
            cache->Retain();
    }
    m_Cache = cache;

    if (!IsUsableScriptClassKind(cache->kind))
    {
        // The cache stays bound so that the kind remains known, but m_Methods stays null and
        // GetMethod answers null for every slot.
        if (IsInPlayMode())
        {
            const CoreString message = GetScriptKindErrorMessage(cache->kind, GetScriptFullClassName().c_str());
            if (!message.empty())
                LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        }
        return;
    }
    m_Methods = cache->methods.data();
    // The caller already has the managed object, so it is bound to this behaviour and no
    // constructor runs.
    if (existingInstance)
    {
        BindScriptingObject(existingInstance, this);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = ScriptingInstantiateObjectWithConstructor(klass, this, &exception);
    if (exception)
        LogScriptingException(exception, GetInstanceID(), nullptr, true);
    if (instance == nullptr && IsInPlayMode())
        LogReport(FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str())
                      .c_str(),
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
}

// Finds the script that owns the class, so that the behaviour refers to it by id. A class without
// a script, or with a refused one, is set directly; ReplaceScriptClass then judges it by its
// cache's kind. A null class leaves the present one in place.
void NovaBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    NovaScript* script = nullptr;
    if (NovaManager* manager = GetNovaManagerIfLoaded())
        script = manager->FindScriptForClass(klass);
    if (script)
    {
        const char* name = ScriptingClassGetName(klass);
        const int32_t kind = script->GetCacheKind();
        const char* error = nullptr;
        if (kind == kScriptClassAbstract)
            error = "Can not create instance of abstract class '%s'.";
        else if (script->GetScriptClass() == nullptr)
            error = "Instance of %s couldn't be created. All script needs to successfully compile first!";
        else if (!IsUsableScriptClassKind(kind))
            error = "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";
        if (error)
        {
            LogReport(FormatString(error, name).c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            script = nullptr;
        }
    }
    if (script)
        SetScript(script->GetInstanceID(), existingInstance);
    else
        ReplaceScriptClass(klass, existingInstance, nullptr);
}

// A loaded script is copied by id. Otherwise only the class is known, and it is set directly.
void NovaBehaviour::CopyScriptFrom(const NovaBehaviour& other)
{
    if (InstanceIDToLoadedObject(other.m_Script))
        SetScript(other.m_Script);
    else
        SetScriptClass(other.GetScriptCacheClass());
}

// --- calls -------------------------------------------------------------------------------

bool NovaBehaviour::CallScriptMethod(ScriptingMethodPtr method)
{
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    ManagedCall call(instance, method);
    call.SetContextInstanceID(GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

void NovaBehaviour::CallMethodAndStartCoroutine(ScriptingMethodPtr method)
{
    if (method && GetInstance())
        ::CallMethodAndStartCoroutine(m_Coroutines, method, nullptr);
}

bool NovaBehaviour::CallMethodByNameIfExists(const char* name)
{
    ScriptingMethodPtr method = FindMethodInHierarchy(GetScriptCacheClass(), name, 0);
    return method && CallScriptMethod(method);
}

void NovaBehaviour::CallStartIfNeeded()
{
    if (m_StartCalled)
        return;
    // Set before any script code runs, so a nested update or render call does not start the
    // behaviour again. Main runs before Start, and Main may end the instance.
    m_StartCalled = true;
    if (ScriptingMethodPtr main = GetMethod(kSlotMain))
        CallMethodAndStartCoroutine(main);
    if (!IsInstanceAlive())
        return;
    if (ScriptingMethodPtr start = GetMethod(kSlotStart))
        CallMethodAndStartCoroutine(start);
}

// Start may still be due when the first update arrives, so it runs here and its delayed call later
// finds nothing to do. Life and activity are checked after Start, because Start can change both.
void NovaBehaviour::CallUpdateMethod(int32_t slot)
{
    if (IsSuppressed() || GetInstance() == nullptr)
        return;
    if (!m_StartCalled)
        CallStartIfNeeded();
    if (!IsInstanceAlive())
        return;
    if (ScriptingMethodPtr method = GetMethod(slot); method && IsHostActive())
        CallScriptMethod(method);
}

void NovaBehaviour::CallAwake()
{
    m_AwakeCalled = true;
    if (ScriptingMethodPtr internalAwake = GetMethod(kSlotInternalAwake))
        CallScriptMethod(internalAwake);
    ScriptingMethodPtr awake = GetMethod(kSlotAwake);
    // The null check matters: a script without Awake is no failure. Only an Awake that threw, with
    // the instance still alive, disables the behaviour.
    if (awake && !CallScriptMethod(awake) && IsInstanceAlive())
        SetEnabled(false);
}

// The answer tells whether the object is still usable afterwards; it is true when there was no
// instance to call. For a suppressed script the call is made if loadFlag is set or the persistent
// flag is not: persistent with loadFlag false gives no call.
bool NovaBehaviour::CallDisableForScriptableObjects()
{
    if (GetInstance() == nullptr)
        return true;
    const bool suppressed = IsSuppressed();
    const bool call = suppressed ? (m_Cache->loadFlag || !(GetFlagWord() & kObjectFlagPersistent))
                                 : IsScriptableObjectKind(GetScriptKind());
    if (call)
    {
        CallScriptMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceAlive())
            CallScriptMethod(GetMethod(kSlotOnDisableInternal));
    }
    return IsInstanceAlive();
}

void NovaBehaviour::FinishCreation(bool awake)
{
    Reset();
    ResetForNewComponent();
    if (awake)
        AwakeAfterLoad(kAwakeCreatedFromCode);
}

uint32_t NovaBehaviour::CalculateSupportedMessages() const
{
    if (GetInstance() == nullptr || m_Methods == nullptr)
        return 0;
    uint32_t mask = 0;
    const int32_t count = MessageDescriptor::GetMessageCount();
    for (int32_t id = 0; id < count; ++id)
    {
        // The method table holds one slot per message, starting at kScriptMethodMessageBase:
        // message id 3 is looked up at base + 3. A bit is set only for messages that go to
        // scripts, are tracked in the mask and have a method here.
        const MessageDescriptor* message = MessageDescriptor::GetMessage(id);
        if (message && (message->options & kMessageSendToScripts) &&
            (message->options & kMessageTrackedInSupportedMask) && GetMethod(kScriptMethodMessageBase + id))
            mask |= message->SupportedMaskBit();
    }
    return mask;
}

// --- managers and life cycle ---------------------------------------------------------------

namespace
{
NovaImageFilterHooks s_ImageFilterHooks;
NovaAudioFilterHooks s_AudioFilterHooks;

bool MethodHasCoreAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}
} // namespace

void SetNovaImageFilterHooks(const NovaImageFilterHooks& hooks)
{
    s_ImageFilterHooks = hooks;
}

void SetNovaAudioFilterHooks(const NovaAudioFilterHooks& hooks)
{
    s_AudioFilterHooks = hooks;
}

AudioCustomFilter* NovaBehaviour::GetAudioFilter()
{
    // The hook gets true here and false in GetExistingAudioFilter; that flag is the only
    // difference between the two. Without a hook both answer null.
    return s_AudioFilterHooks.getFilter ? s_AudioFilterHooks.getFilter(*this, true) : nullptr;
}

AudioCustomFilter* NovaBehaviour::GetExistingAudioFilter()
{
    return s_AudioFilterHooks.getFilter ? s_AudioFilterHooks.getFilter(*this, false) : nullptr;
}

AudioKit::DSP* NovaBehaviour::GetAudioFilterDSP()
{
    if (!s_AudioFilterHooks.getFilterDSP)
        return nullptr;
    // Pure queries start from the existing filter, so asking for the DSP does not bring a filter
    // into being. GetOrCreateAudioFilterDSP passes true at both steps instead.
    AudioCustomFilter* filter = GetExistingAudioFilter();
    return filter ? s_AudioFilterHooks.getFilterDSP(*filter, false) : nullptr;
}

AudioKit::DSP* NovaBehaviour::GetOrCreateAudioFilterDSP()
{
    if (!s_AudioFilterHooks.getFilterDSP)
        return nullptr;
    AudioCustomFilter* filter = GetAudioFilter();
    return filter ? s_AudioFilterHooks.getFilterDSP(*filter, true) : nullptr;
}

void NovaBehaviour::SetAudioFilterBypass(bool bypass)
{
    if (!s_AudioFilterHooks.setBypass)
        return;
    if (AudioCustomFilter* filter = GetExistingAudioFilter())
        s_AudioFilterHooks.setBypass(*filter, bypass);
}

ScriptingArrayPtr NovaBehaviour::GetRequiredComponentsOfClass(ScriptingClassPtr klass)
{
    return GetRequiredComponentTypes(klass);
}

void NovaBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (IsSuppressed())
        return;
    // Rendering can come before the first update, so Start is made up for here. The method and
    // instance are fetched afterwards, since Start may have changed them.
    CallStartIfNeeded();
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderImage);
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr || !IsInstanceAlive())
        return;
    ManagedCall call(instance, method);
    call.AddObject(source ? GetOrCreateScriptingWrapper(source) : nullptr);
    call.AddObject(destination ? GetOrCreateScriptingWrapper(destination) : nullptr);
    call.SetContextInstanceID(GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void NovaBehaviour::CallOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    CallStartIfNeeded();
    if (!IsInstanceAlive())
        return;
    if (ScriptingMethodPtr method = GetMethod(kSlotOnRenderObject); method && IsHostActive())
        CallScriptMethod(method);
}

void NovaBehaviour::AddToManager()
{
    // Past this check m_Cache is set, which the execution order below depends on.
    if (GetInstance() == nullptr || IsSuppressed())
        return;
    // The start call is queued before Awake runs. If an update or render call comes first, it
    // starts the behaviour itself.
    if (GetMethod(kSlotStart) || GetMethod(kSlotMain))
        GetDelayedCallManager().Schedule(&DelayedStartCall, GetInstanceID(), nullptr, nullptr, kStartCallMode, -10.0f,
                                         0.0f);
    const int32_t order = m_Cache->executionOrder;
    // The lists are joined before Awake and OnEnable, and only those for which the script has a
    // method. If a callback then disables the behaviour, leaving is up to RemoveFromManager.
    if (GetMethod(kSlotUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject))
        GetRenderObjectListeners().PushBack(m_RenderObjectNode);
    if (GetMethod(kSlotOnGUI))
    {
        if (IIMGUI* imgui = GetIMGUIInterface())
        {
            m_GUIDisplayMask = imgui->GetGUITargetDisplayMask(GetInstance());
            imgui->RegisterGUIBehaviour(m_GUINode);
        }
        else
            ConsolePrintf(
                "OnGUI function detected on NovaBehaviour, but not called, because IMGUI module is stripped.\n");
    }
    if (!m_AwakeCalled)
    {
        CallAwake();
        // Awake may have ended the instance or, by throwing, disabled the behaviour; OnEnable and
        // the filters must not follow then.
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable); onEnable && IsHostActive())
    {
        CallScriptMethod(onEnable);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    RegisterImageFilter();
    SetAudioFilterBypass(false);
}

void NovaBehaviour::RegisterImageFilter()
{
    if (GetInstance() == nullptr)
        return;
    // The two attributes on the method are passed along as booleans; an attribute class missing
    // from the core table counts as not present.
    if (ScriptingMethodPtr onRenderImage = GetMethod(kSlotOnRenderImage))
        if (GameObject* go = GetGameObjectPtr(); go && s_ImageFilterHooks.addImageFilter)
        {
            const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
            s_ImageFilterHooks.addImageFilter(*go, *this, MethodHasCoreAttribute(onRenderImage, core.imageEffectOpaque),
                                              MethodHasCoreAttribute(onRenderImage, core.imageEffectTransformsToLDR));
        }
}

void NovaBehaviour::RemoveFromManager()
{
    // List membership ends first and without conditions, so even a suppressed or dead instance
    // leaves no node behind. Script callbacks come only after that.
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    LeaveList(m_UpdateNode);
    LeaveList(m_FixedUpdateNode);
    LeaveList(m_LateUpdateNode);
    if (GetInstance() != nullptr && GetMethod(kSlotOnRenderImage))
        if (GameObject* go = GetGameObjectPtr(); go && s_ImageFilterHooks.removeImageFilter)
            s_ImageFilterHooks.removeImageFilter(*go, *this);
    if (IsSuppressed() || !IsInstanceAlive())
        return;
    // OnDisable is paired with an earlier Awake. A behaviour that never woke leaves silently.
    if (m_AwakeCalled)
    {
        CallScriptMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceAlive())
            CallScriptMethod(GetMethod(kSlotOnDisableInternal));
    }
    if (IsInstanceAlive() && (GetMethod(kSlotStart) || GetMethod(kSlotMain)))
        GetDelayedCallManager().CancelCalls(GetInstanceID(), &DelayedStartCall, nullptr, nullptr);
    if (IsInstanceAlive())
        SetAudioFilterBypass(true);
}

void NovaBehaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The report that ReportMissingScript put off during loading; the flag is cleared so it
    // appears once.
    if (m_MissingScriptReportPending)
    {
        m_MissingScriptReportPending = false;
        LogMissingScript();
    }
    if (GameObject* owner = GetGameObjectPtr())
        owner->UpdateSupportedMessages();
    if (GetInstance() == nullptr)
    {
        Super::AwakeAfterLoad(mode);
        return;
    }
    const bool suppressed = IsSuppressed();
    const bool active = IsHostActive();
    if ((mode & kAwakeAnimatedFields) && active && !suppressed)
        if (ScriptingMethodPtr applied = GetMethod(kSlotOnDidApplyAnimationProperties))
            CallScriptMethod(applied);
    // An enabled, active, unsuppressed behaviour leaves its awake to the base class's path. The
    // cases below are those that path is not relied on for.
    if (!suppressed && GetEnabled() && active)
    {
        Super::AwakeAfterLoad(mode);
        return;
    }
    const bool scriptable = IsScriptableObjectKind(GetScriptKind());
    // Case a is a disabled behaviour on an active game object: it gets Awake but no OnEnable. Case
    // b is a scriptable object and gets both. Case c is a suppressed script under the persistent
    // and loadFlag rule of CallDisableForScriptableObjects: persistent with loadFlag false is
    // skipped, with loadFlag true it wakes.
    const bool a = !suppressed && !m_AwakeCalled && active;
    const bool b = !m_AwakeCalled && !suppressed && scriptable;
    const bool c = suppressed && !m_AwakeCalled && !(!m_Cache->loadFlag && (GetFlagWord() & kObjectFlagPersistent)) &&
                   GetEnabled();
    if (a || b || c)
    {
        CallAwake();
        if (!IsInstanceAlive())
            return;
    }
    if (b || c)
        if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
        {
            CallScriptMethod(onEnable);
            if (!IsInstanceAlive())
                return;
        }
    Super::AwakeAfterLoad(mode);
}

void NovaBehaviour::CleanupBeforeDestroy()
{
    // Set before OnDisable and OnDestroy run, because script code in them can ask to destroy this
    // object again; that nested request is refused with an error.
    if (m_BeingDestroyed)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a NovaBehaviour");
        return;
    }
    m_BeingDestroyed = true;
    if (IsInstanceAlive() && m_AwakeCalled)
    {
        // Only scriptable objects get OnDisable here; other behaviours get theirs from
        // RemoveFromManager. OnDestroy follows for both, provided Awake once ran.
        if (IsScriptableObjectKind(GetScriptKind()))
        {
            CallScriptMethod(GetMethod(kSlotOnDisable));
            if (IsInstanceAlive())
                CallScriptMethod(GetMethod(kSlotOnDisableInternal));
        }
        if (IsInstanceAlive())
            CallScriptMethod(GetMethod(kSlotOnDestroy));
    }
    // Repeated here for behaviours still in a list; for the rest it does nothing.
    LeaveList(m_UpdateNode);
    LeaveList(m_FixedUpdateNode);
    LeaveList(m_LateUpdateNode);
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (s_AudioFilterHooks.releaseFilter)
        s_AudioFilterHooks.releaseFilter(*this);
    // A pending start call is dropped with its target.
    ReleaseCacheReference();
    Super::CleanupBeforeDestroy();
}
