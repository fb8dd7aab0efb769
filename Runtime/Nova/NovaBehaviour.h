#pragma once
// NovaBehaviour: the component that hosts one managed script instance. Its
// "m_Script" names a script asset, whose class's shared cache says which
// callbacks the class implements; the component turns its life cycle (load,
// joining and leaving the behaviour managers, enabling, destruction) into the
// script's Awake, OnEnable, Start, Update, FixedUpdate, LateUpdate,
// OnDisable and OnDestroy. The managed instance is also the component's
// wrapper. The same class hosts scriptable objects, which have no game object.

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "engine/core/registration/IMGUIInterface.h"
#include "engine/core/registration/RenderObjectListeners.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Behaviour.h"

struct NovaScriptCache;
class NovaScript;
class NovaBehaviour;
class GameObject;
class AudioCustomFilter;
namespace AudioKit
{
class DSP;
}

// How a behaviour's OnRenderImage becomes an image filter of the camera on its
// game object: the camera module installs these. Without them (no camera
// module) behaviours add no filters.
struct NovaImageFilterHooks
{
    // Adds the behaviour's filter to the game object's camera, flagged by
    // the method's two attributes; nothing when it has no camera.
    void (*addImageFilter)(GameObject& gameObject, NovaBehaviour& behaviour, bool opaque,
                           bool transformsToLDR) = nullptr;
    // Removes the behaviour's filter from the game object's camera, if any.
    void (*removeImageFilter)(GameObject& gameObject, NovaBehaviour& behaviour) = nullptr;
};
void SetNovaImageFilterHooks(const NovaImageFilterHooks& hooks);

// A behaviour's OnAudioFilterRead runs through a filter object of the audio
// module, which installs these. Without them (no audio module) behaviours
// have no filters.
struct NovaAudioFilterHooks
{
    // The behaviour's filter; with create, one is made first when the class
    // filters audio and the game object is active. Null when it has none.
    AudioCustomFilter* (*getFilter)(NovaBehaviour& behaviour, bool create) = nullptr;
    // The filter's DSP; with create, one is made first when it has none.
    AudioKit::DSP* (*getFilterDSP)(AudioCustomFilter& filter, bool create) = nullptr;
    // A bypassed filter lets its blocks through untouched.
    void (*setBypass)(AudioCustomFilter& filter, bool bypass) = nullptr;
    // Frees the behaviour's filter, if any.
    void (*releaseFilter)(NovaBehaviour& behaviour) = nullptr;
};
void SetNovaAudioFilterHooks(const NovaAudioFilterHooks& hooks);

class NovaBehaviour : public Behaviour, public IGUIBehaviour, public IRenderObjectListener
{
    ORVEX_DECLARE_OBJECT_CLASS(NovaBehaviour, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    NovaBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~NovaBehaviour() override;

    // OnDestroy (once), then leaves every list and releases the cache.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    bool CreatesOwnScriptingObject() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t CalculateSupportedMessages() const override;

    void Update() override { CallUpdateMethod(0); }
    void FixedUpdate() override { CallUpdateMethod(2); }
    void LateUpdate() override { CallUpdateMethod(1); }

    // --- the script -----------------------------------------------------------
    InstanceID GetScriptID() const { return m_Script; }
    void SetScript(InstanceID scriptID, ScriptingObjectPtr existingInstance = nullptr);
    // SetScript with the script object at hand (a load passes the script read
    // in the same batch, which is not registered yet).
    void SetScriptObject(InstanceID scriptID, NovaScript* script, ScriptingObjectPtr existingInstance);
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance = nullptr);
    void ReplaceScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance, NovaScript* script);
    void CopyScriptFrom(const NovaBehaviour& other);
    CoreString GetScriptFullClassName() const;
    ScriptingClassPtr GetScriptCacheClass() const;
    int32_t GetScriptKind() const;
    NovaScriptCache* GetScriptCache() const { return m_Cache; }
    // The live script instance (the behaviour's wrapper), or null.
    ScriptingObjectPtr GetInstance() const;
    // The method of a cache slot, null when absent or the kind is unusable.
    ScriptingMethodPtr GetMethod(int32_t slot) const;

    // --- calls ------------------------------------------------------------------
    // No arguments; false when the call raised (the exception is logged
    // against this behaviour).
    bool CallScriptMethod(ScriptingMethodPtr method);
    bool CallMethodByNameIfExists(const char* name);
    // Calls the method; an enumerator it returns starts a coroutine named
    // after the method.
    void CallMethodAndStartCoroutine(ScriptingMethodPtr method);
    void CallUpdateMethod(int32_t slot);
    void CallAwake();
    // Runs Main and Start once (the first update or the scheduled start call).
    void CallStartIfNeeded();
    // The camera's call of the behaviour's image filter: OnRenderImage with
    // the scripts' wrappers of the two render textures.
    void RenderImageFilter(Object* source, Object* destination);
    // Hands the behaviour's OnRenderImage (when it has one) to the camera of
    // its game object, as AddToManager does; a camera that joins later asks
    // for it again.
    void RegisterImageFilter();
    // The camera's call after each scene it draws: Start first when it is
    // still due, then OnRenderObject while the game object is active.
    void CallOnRenderObject() override;
    bool IsRenderObjectListener() const { return m_RenderObjectNode.IsInList(); }
    // The audio module's filter for OnAudioFilterRead: the first makes it
    // when due, the second only answers an existing one.
    AudioCustomFilter* GetAudioFilter();
    AudioCustomFilter* GetExistingAudioFilter();
    // The DSP of the behaviour's existing filter, none made; null without one.
    AudioKit::DSP* GetAudioFilterDSP();
    // As GetAudioFilter (the filter made when the class filters audio and the
    // game object is active), then its DSP, made when it has none.
    AudioKit::DSP* GetOrCreateAudioFilterDSP();
    // Passes the flag to the behaviour's filter, when it has one.
    void SetAudioFilterBypass(bool bypass);
    // The component types a script class requires (its managed answer; null
    // when it has none).
    static ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass);
    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStartCalled() const { return m_StartCalled; }
    // Whether the managed instance still points at this engine object.
    bool IsInstanceAlive() const;
    // Calls OnDisable and OnDisableINTERNAL of scriptable-object hosts; false
    // when the instance is gone afterwards.
    bool CallDisableForScriptableObjects();
    // The two steps the object system runs after creating an object from code,
    // then an awake with the code mode when asked.
    void FinishCreation(bool awake);
    // The running coroutines, oldest first; they stop when the behaviour
    // leaves its managers through deactivation or destruction (not when it is
    // merely disabled).
    CoroutineList& GetCoroutines() { return m_Coroutines; }
    void Deactivate(DeactivateKind kind) override;

    // --- immediate-mode GUI ---------------------------------------------------------
    bool DoGUI(int32_t layoutType, int32_t skinMode, int32_t displayIndex) override;
    IDList& GetGUIIDList() override;
    int32_t GetGUIInstanceID() const override { return GetInstanceID(); }
    bool GetUseGUILayout() const override { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    int32_t GetGUIDisplayMask() const override { return m_GUIDisplayMask; }
    bool IsInGUIList() const { return m_GUINode.IsInList(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void ReleaseCacheReference();
    void ReportMissingScript() const;
    void LogMissingScript() const; // the warning itself, naming the owner
    bool IsSuppressed() const;
    // Behaviours whose game object is gone (or that have none) count as active
    // only for scriptable objects, which have no game object at all.
    bool IsHostActive() const;

    InstanceID m_Script = 0;
    // A missing script seen while the behaviour was read, reported at its awake.
    mutable bool m_MissingScriptReportPending = false;
    CoreString m_Name;
    NovaScriptCache* m_Cache = nullptr;
    const ScriptingMethodPtr* m_Methods = nullptr;
    bool m_AwakeCalled = false;
    bool m_StartCalled = false;
    bool m_BeingDestroyed = false;
    CoroutineList m_Coroutines;
    GUIBehaviourListNode m_GUINode;
    RenderObjectListenerNode m_RenderObjectNode;
    int32_t m_GUIDisplayMask = 1;
    bool m_UseGUILayout = true;
    IDList* m_GUIIDList = nullptr; // made on first request
};

// The display name of the script a behaviour refers to when that script is
// loaded, else empty (the file reader's layout-mismatch message names it).
CoreString LoadedScriptDisplayName(Object& behaviour);
// The persistent manager's hook: a behaviour produced for loading takes its
// script (and creates its instance) before its fields are read.
void InstallNovaBehaviourLoadHooks();
