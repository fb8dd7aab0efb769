#include "engine/player/scripting/PlayerScriptBindings.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/coroutines/CoroutineAsyncOperation.h"
#include "Runtime/Nova/objects/ComponentSearch.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/files/DataFolders.h"
#include "engine/loading/LoadOperation.h"
#include "engine/objects/GameObject.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/input/Touch.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/ResourceManager.h"
#include "engine/player/time/TimeManager.h"
#include "engine/textures/procedural/SubstanceSystem.h"

namespace
{
// Time ----------------------------------------------------------------------

float Time_get_time()
{
    return static_cast<float>(GetTimeManager().GetCurTime());
}
float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}
float Time_get_unscaledTime()
{
    return static_cast<float>(GetTimeManager().GetRealtime());
}
float Time_get_unscaledDeltaTime()
{
    return GetTimeManager().GetUnscaledDeltaTime();
}
float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}
void Time_set_timeScale(float value)
{
    GetTimeManager().ChangeTimeScale(value);
}
float Time_get_realtimeSinceStartup()
{
    return static_cast<float>(GetTimeManager().RealtimeSinceStart());
}

// Application ---------------------------------------------------------------

bool Application_get_isPlaying()
{
    return IsInPlayMode();
}
bool Application_get_isEditor()
{
    return false;
}
ScriptingStringPtr Application_get_dataPath()
{
    return ScriptingStringNew(GetDataFolderPath().c_str());
}
ScriptingStringPtr Application_get_streamingAssetsPath()
{
    return ScriptingStringNew(GetStreamingAssetsFolderPath().c_str());
}
int32_t SystemInfo_get_deviceType()
{
    return 1; // handheld
}

// Screen --------------------------------------------------------------------

struct ResolutionRecord
{
    int32_t width, height, refreshRate;
};

int32_t Screen_get_width()
{
    return GetScreenManager().GetWidth();
}
int32_t Screen_get_height()
{
    return GetScreenManager().GetHeight();
}
float Screen_get_dpi()
{
    return GetScreenManager().GetDPI();
}
void Screen_INTERNAL_get_currentResolution(ResolutionRecord* out)
{
    const Resolution r = GetScreenManager().GetCurrentResolution();
    *out = {r.width, r.height, r.refreshRate};
}
void Screen_SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    GetScreenManager().QueueResolutionChange(width, height, fullScreen ? 1 : 0, refreshRate);
}

void Screen_set_fullScreen(bool fullScreen)
{
    GetScreenManager().SetFullScreenFromScript(fullScreen);
}
int32_t Cursor_get_lockState()
{
    return GetScreenManager().GetLockCursor();
}

// Input ---------------------------------------------------------------------

constexpr int32_t kLastKeyCode = 669;
constexpr int32_t kMouseButtonKey = 323;

bool Input_GetKeyDownInt(int32_t key)
{
    if (key == 0)
        return false;
    if (key < 1 || key > kLastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
    return GetInputManager().GetKeyDown(key);
}

bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    const CoreString text = ScriptingStringToUTF8(name);
    const int32_t key = StringToKey(core::string(text.c_str()));
    if (key == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return GetInputManager().GetKeyDown(key);
}

int32_t MouseKey(int32_t button)
{
    if (static_cast<uint32_t>(button) > 6u)
        RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonKey + button;
}
bool Input_GetMouseButton(int32_t button)
{
    return GetInputManager().GetKey(MouseKey(button));
}
bool Input_GetMouseButtonDown(int32_t button)
{
    return GetInputManager().GetKeyDown(MouseKey(button));
}
bool Input_GetMouseButtonUp(int32_t button)
{
    return GetInputManager().GetKeyUp(MouseKey(button));
}
float Input_GetAxisRaw(ScriptingStringPtr name)
{
    return GetInputManager().GetAxisRaw(core::string(ScriptingStringToUTF8(name).c_str()));
}
bool Input_GetButtonDown(ScriptingStringPtr name)
{
    return GetInputManager().GetButtonDown(core::string(ScriptingStringToUTF8(name).c_str()));
}
void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    const Vector2f& p = GetInputManager().GetMousePosition();
    *out = Vector3f(p.x, p.y, 0.0f);
}
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* out)
{
    *out = GetInputManager().GetScrollDelta();
}
bool Input_get_mousePresent()
{
    return false;
}
int32_t Input_get_touchCount()
{
    const TouchSnapshotSource& source = GetTouchSnapshotSource();
    return source.getTouchCount ? static_cast<int32_t>(source.getTouchCount()) : 0;
}
void Input_INTERNAL_CALL_GetTouch(int32_t index, Touch* out)
{
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    const TouchSnapshotSource& source = GetTouchSnapshotSource();
    if (source.getTouch == nullptr || !source.getTouch(static_cast<uint32_t>(index), out))
        RaiseOrvexException("Internal error.");
}
bool Input_get_touchSupported()
{
    return true;
}

int32_t Input_get_imeCompositionMode()
{
    return GetInputManager().GetIMECompositionMode();
}
void Input_set_imeCompositionMode(int32_t mode)
{
    GetInputManager().SetIMECompositionMode(mode);
}
ScriptingStringPtr Input_get_compositionString()
{
    return ScriptingStringNew(GetInputManager().GetCompositionString().c_str());
}
void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    *out = GetInputManager().GetCompositionCursorPos();
}
void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    GetInputManager().SetCompositionCursorPos(*value);
}

// Resources -----------------------------------------------------------------

// The first entry of the path that is (or, for a game object, holds) the class.
ScriptingObjectPtr FindResource(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ResourceManager* resources = GetResourceManagerIfLoaded();
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    CoreString key = ScriptingStringToUTF8(path);
    for (char& c : key)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ResourceManager::range found = resources->FindByPath(key.c_str());
    for (auto it = found.first; it != found.second; ++it)
    {
        Object* object = PPtrToObject(it->second.id);
        if (object == nullptr)
            continue;
        resources->PreloadDependencies(it->second.id);
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            return wrapper;
        if (auto* go = dynamic_object_cast<GameObject>(object))
        {
            ComponentQuery query{go, type, nullptr, false, 1, true, 0, 1};
            if (ScriptingObjectPtr component = FindComponentsOfType(query))
                return component;
        }
    }
    return nullptr;
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    RequireNonNull(type);
    ScriptingObjectPtr found = FindResource(path, type);
    // Procedural materials the lookup loaded have their outputs generated before the script sees them.
    if (SubstanceSystem* system = GetProceduralMaterialManager())
        system->WaitForAll();
    return found;
}
// Once per frame: the work posted to the main thread's context.
void ExecuteSynchronizationContextTasks()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr execute = GetCoreModuleClassHandles().orvexSynchronizationContext_ExecuteTasks;
    if (execute == nullptr)
        return;
    ManagedCall call(execute);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}
// Before the frame renders: the scripts' "Application.onBeforeRender" listeners.
void InvokeApplicationOnBeforeRender()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr invoke = GetCoreModuleClassHandles().application_InvokeOnBeforeRender;
    if (invoke == nullptr)
        return;
    ManagedCall call(invoke);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}
// A builtin resource by the engine class the managed type stands for and its
// file name; null when the type is no engine class, nothing is listed, or the
// object's wrapper is not of the requested class.
ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    RequireNonNull(type);
    const CoreString name = path ? ScriptingStringToUTF8(path) : CoreString();
    if (name.empty())
        RaiseArgumentException("%s", "Invalid path");
    BuiltinResourceTable* table = GetBuiltinResourceTable();
    NovaManager* manager = GetNovaManagerIfLoaded();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    const TypeRecord* native = manager && klass ? manager->FindNativeTypeForClass(klass) : nullptr;
    if (table == nullptr || native == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(table->Find(native, name.c_str()));
    if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}

// The entries of a path (all of them for an empty one) and what they depend on.
void CollectResourceIDs(const char* path, dynamic_array<InstanceID>& out)
{
    ResourceManager* resources = GetResourceManagerIfLoaded();
    if (resources == nullptr)
        return;
    CoreString key(path);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ResourceManager::range found =
        key.empty() ? resources->GetAllResources() : resources->FindByPath(key.c_str());
    std::vector<InstanceID> ids;
    for (auto it = found.first; it != found.second; ++it)
        resources->CollectDependencies(it->second.id, ids);
    for (InstanceID id : ids)
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
}

// The type is the managed side's business: the request loads the path's
// entries whatever their class.
ScriptingObjectPtr Resources_LoadAsyncInternal(ScriptingStringPtr path, ScriptingObjectPtr)
{
    CoreString key = ScriptingStringToUTF8(path);
    for (char& c : key)
        if (c == '\\')
            c = '/';
    LoadResourceOperation* op = CreateLoadResourceOperation(key.c_str());
    ScriptingObjectPtr request = CreateAsyncOperationWrapper(op, GetCoreModuleClassHandles().resourceRequest);
    op->Release(); // the request holds its own reference
    return request;
}
} // namespace

void RegisterPlayerScriptBindings()
{
    GetFrameStepServices().executeSynchronizationContextTasks = &ExecuteSynchronizationContextTasks;
    GetFrameStepServices().invokeOnBeforeRender = &InvokeApplicationOnBeforeRender;
    SetCollectResourceIDsFunction(&CollectResourceIDs);
#define ORVEX_CALL(klass, name)                                                                                        \
    RegisterInternalCall("OrvexEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name))
    ORVEX_CALL(Time, get_time);
    ORVEX_CALL(Time, get_deltaTime);
    ORVEX_CALL(Time, get_unscaledTime);
    ORVEX_CALL(Time, get_unscaledDeltaTime);
    ORVEX_CALL(Time, get_timeScale);
    ORVEX_CALL(Time, set_timeScale);
    ORVEX_CALL(Time, get_realtimeSinceStartup);
    ORVEX_CALL(Application, get_isPlaying);
    ORVEX_CALL(Application, get_isEditor);
    ORVEX_CALL(Application, get_dataPath);
    ORVEX_CALL(Application, get_streamingAssetsPath);
    ORVEX_CALL(SystemInfo, get_deviceType);
    ORVEX_CALL(Screen, get_width);
    ORVEX_CALL(Screen, get_height);
    ORVEX_CALL(Screen, get_dpi);
    ORVEX_CALL(Screen, INTERNAL_get_currentResolution);
    ORVEX_CALL(Screen, SetResolution);
    ORVEX_CALL(Screen, set_fullScreen);
    ORVEX_CALL(Cursor, get_lockState);
    ORVEX_CALL(Input, GetKeyDownInt);
    ORVEX_CALL(Input, GetKeyDownString);
    ORVEX_CALL(Input, GetMouseButton);
    ORVEX_CALL(Input, GetMouseButtonDown);
    ORVEX_CALL(Input, GetMouseButtonUp);
    ORVEX_CALL(Input, GetAxisRaw);
    ORVEX_CALL(Input, GetButtonDown);
    ORVEX_CALL(Input, INTERNAL_get_mousePosition);
    ORVEX_CALL(Input, INTERNAL_get_mouseScrollDelta);
    ORVEX_CALL(Input, get_mousePresent);
    ORVEX_CALL(Input, get_touchCount);
    ORVEX_CALL(Input, INTERNAL_CALL_GetTouch);
    ORVEX_CALL(Input, get_touchSupported);
    ORVEX_CALL(Input, get_imeCompositionMode);
    ORVEX_CALL(Input, set_imeCompositionMode);
    ORVEX_CALL(Input, get_compositionString);
    ORVEX_CALL(Input, INTERNAL_get_compositionCursorPos);
    ORVEX_CALL(Input, INTERNAL_set_compositionCursorPos);
    ORVEX_CALL(Resources, Load);
    ORVEX_CALL(Resources, LoadAsyncInternal);
    ORVEX_CALL(Resources, GetBuiltinResource);
#undef ORVEX_CALL
}
