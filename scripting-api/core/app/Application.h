/*
 * Declares the static classes through which scripts query and control the player, store
 * preferences, load assets and switch scenes. Most methods hand their arguments straight to the
 * engine and keep no state. The exceptions are the events, whose handlers are held in the source
 * file and run when the engine calls the methods marked as engine-called, and ResourceRequest,
 * which remembers what it was asked to load. Resolution and Scene are small value types that the
 * engine fills in through a pointer.
 */
#pragma once
// OrvexEngine.Application (the running player, and the managed log handlers
// that the engine's log forwards to), PlayerPrefs, Random, Resources with
// ResourceRequest, the scene manager and Screen: thin layers over the engine's
// internal calls.

#include <cstdint>

#include "System/Exception.h"
#include "System/Type.h"
#include "core/app/Debug.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/objects/Object.h"
#include "zaltro/delegate.h"

namespace OrvexEngine
{
// The device language as the engine reports it; scripts compare the member's
// name as text.
enum class SystemLanguage : int32_t
{
    // Only the two ends are spelled out; the names for 1 to 41 come from the table in the source
    // file. The fixed int32_t base lets the enumeration hold those values too. Unknown has to stay
    // equal to the table's last index, 42.
    Afrikaans = 0,
    Unknown = 42,
};
ZALTRO_DECLARE_ENUM(SystemLanguage)

class Application : public System::Object
{
    ZALTRO_DECLARE(Application)
    class LogCallback final : public zaltro::DelegateOf<void(Ref<System::String>, Ref<System::String>, LogType)>
    {
        ZALTRO_DECLARE(LogCallback)
    };

    static void Quit();
    static void CancelQuit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static Ref<System::String> get_dataPath();
    static Ref<System::String> get_streamingAssetsPath();
    // Gives the bare number. Pass it to SystemLanguageName for the text, so 14 becomes "French".
    static int32_t get_systemLanguage();
    // The member name of a system-language value; "Unknown" outside the enumeration.
    static Ref<System::String> SystemLanguageName(int32_t value);
    static int32_t get_internetReachability();
    static void OpenURL(Ref<System::String> url);

    // Handlers added here see only messages logged on the main thread.
    static void add_logMessageReceived(Ref<LogCallback> handler);
    static void remove_logMessageReceived(Ref<LogCallback> handler);
    // Handlers added here see messages from every thread, so they must not assume they run on the
    // main one. A handler added to both events is called twice for a main-thread message.
    static void add_logMessageReceivedThreaded(Ref<LogCallback> handler);
    static void remove_logMessageReceivedThreaded(Ref<LogCallback> handler);
    static void add_lowMemory(Ref<System::Action<>> handler);
    static void add_onBeforeRender(Ref<System::Action<>> handler);

    // Engine-called.
    static void CallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, int32_t type,
                                bool invokedOnMainThread);
    static void CallLowMemory();
    static void InvokeOnBeforeRender();
};

// Raised by the PlayerPrefs setters when the engine refuses to store a value.
class PlayerPrefsWriteException : public System::Exception
{
    ZALTRO_DECLARE(PlayerPrefsWriteException)
    void ctor(Ref<System::String> message) { System::Exception::ctor(message); }
};

class PlayerPrefs : public System::Object
{
    ZALTRO_DECLARE(PlayerPrefs)
    static void SetInt(Ref<System::String> key, int32_t value);
    static void SetFloat(Ref<System::String> key, float value);
    static void SetString(Ref<System::String> key, Ref<System::String> value);
    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    // With 0 as the default, a missing key and a stored 0 look the same; HasKey tells them apart.
    // The float form below behaves likewise.
    static int32_t GetInt(Ref<System::String> key) { return GetInt(key, 0); }
    static float GetFloat(Ref<System::String> key, float defaultValue);
    static float GetFloat(Ref<System::String> key) { return GetFloat(key, 0.0f); }
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    static Ref<System::String> GetString(Ref<System::String> key);
    static bool HasKey(Ref<System::String> key);
    static void DeleteKey(Ref<System::String> key);
};

class Random : public System::Object
{
    ZALTRO_DECLARE(Random)
    static float Range(float min, float max);
    static int32_t RangeInteger(int32_t min, int32_t max);
};

// Handed out by Resources::LoadAsync, which sets both fields after the engine has created the
// object. A request made in another way has neither, and get_asset needs both.
class ResourceRequest : public AsyncOperation
{
    ZALTRO_DECLARE(ResourceRequest)
    Ref<System::String> m_Path;
    Ref<System::Type> m_Type;

    void ctor() { AsyncOperation::ctor(); }
    Ref<OrvexEngine::Object> get_asset();
};

class Resources : public System::Object
{
    ZALTRO_DECLARE(Resources)
    static Ref<OrvexEngine::Object> Load(Ref<System::String> path);
    static Ref<OrvexEngine::Object> Load(Ref<System::String> path, Ref<System::Type> type);
    static Ref<ResourceRequest> LoadAsync(Ref<System::String> path);
    static Ref<ResourceRequest> LoadAsync(Ref<System::String> path, Ref<System::Type> type);
    static Ref<OrvexEngine::Object> GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path);
    // Asks for T's own type, so the search is already limited to it, then converts with
    // zaltro::Cast, where the GameObject lookups use IsInst.
    template <class T> static Ref<T> Load(Ref<System::String> path)
    {
        return zaltro::Cast<T>(Load(path, System::Type::GetTypeFromClass(T::StaticClass())));
    }
};

// The engine writes straight into this struct, so the order and width of the three integers are
// part of the contract. Adding or moving a field would misplace the values.
struct Resolution
{
    ZALTRO_DECLARE(Resolution)
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;
    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    Ref<System::String> ToString() const;
};

class Screen : public System::Object
{
    ZALTRO_DECLARE(Screen)
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, bool fullScreen);
    static void set_fullScreen(bool value);
};
} // namespace OrvexEngine

namespace OrvexEngine::SceneManagement
{
// A light handle that can be copied freely: copies share the number and therefore the hash code.
// The engine fills it through a pointer, so the layout must stay a single int32.
struct Scene
{
    ZALTRO_DECLARE(Scene)
    int32_t m_Handle;
    int32_t get_handle() const { return m_Handle; }
    Ref<System::String> get_name() const;
    int32_t GetHashCode() const { return m_Handle; }
};

// The values are repeated in the registration in the source file and must match it.
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
ZALTRO_DECLARE_ENUM(LoadSceneMode)

class SceneManager : public System::Object
{
    ZALTRO_DECLARE(SceneManager)
    class SceneLoadedHandler final : public zaltro::DelegateOf<void(Scene, LoadSceneMode)>
    {
        ZALTRO_DECLARE(SceneLoadedHandler)
    };
    class SceneUnloadedHandler final : public zaltro::DelegateOf<void(Scene)>
    {
        ZALTRO_DECLARE(SceneUnloadedHandler)
    };
    class ActiveSceneChangedHandler final : public zaltro::DelegateOf<void(Scene, Scene)>
    {
        ZALTRO_DECLARE(ActiveSceneChangedHandler)
    };

    // Without a mode, the load is not additive. The LoadScene forms return nothing, while the
    // LoadSceneAsync forms return the operation to wait on.
    static void LoadScene(Ref<System::String> name);
    static void LoadScene(Ref<System::String> name, LoadSceneMode mode);
    static Ref<AsyncOperation> LoadSceneAsync(Ref<System::String> name);
    static Ref<AsyncOperation> LoadSceneAsync(Ref<System::String> name, LoadSceneMode mode);
    // By build index: the name is null and the index picks the scene.
    static void LoadScene(int32_t buildIndex);
    static Ref<AsyncOperation> LoadSceneAsync(int32_t buildIndex);
    static Scene GetActiveScene();
    static void add_sceneLoaded(Ref<SceneLoadedHandler> handler);
    static void remove_sceneLoaded(Ref<SceneLoadedHandler> handler);
    static void add_sceneUnloaded(Ref<SceneUnloadedHandler> handler);
    static void add_activeSceneChanged(Ref<ActiveSceneChangedHandler> handler);

    // Engine-called.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previous, Scene active);

private:
    // Expects either a name with index -1, or a null name with a build index. It is private so
    // that the public overloads, which keep to this pairing, are the only way in.
    static Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(Ref<System::String> name, int32_t index, bool additive,
                                                               bool mustCompleteNextFrame);
};
} // namespace OrvexEngine::SceneManagement
