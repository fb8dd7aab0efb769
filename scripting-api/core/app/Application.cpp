/*
 * Carries calls both ways between scripts and the engine. Outward, the static methods unwrap each
 * Ref to a raw pointer, look up an internal call by its signature text and wrap what comes back.
 * Inward, the engine calls the private static methods registered near the end, and these invoke
 * the delegates kept in the file-level slots that the add_ and remove_ methods edit. The class
 * registrations give the runtime the names, bases, fields and callbacks of the types, so they have
 * to stay in step with the header's declarations.
 */
#include "core/app/Application.h"

#include <string>

#include "zaltro/icall.h"
#include "zaltro/marshal.h"

namespace OrvexEngine
{
namespace
{
// One slot per event, null until a handler is added, which is why each dispatcher tests its slot
// before invoking. The two log slots are separate so that a handler can choose between main-thread
// messages and all messages.
Ref<Application::LogCallback> s_LogCallbackHandler;
Ref<Application::LogCallback> s_LogCallbackHandlerThreaded;
Ref<System::Action<>> s_LowMemory;
Ref<System::Action<>> s_OnBeforeRender;
} // namespace

// Defines a getter without parameters and builds the internal call's name from the same tokens.
// For example (Screen, float, get_dpi) becomes float Screen::get_dpi(), calling
// "OrvexEngine.Screen::get_dpi()". Type serves both as the method's result and as the internal
// call's, so it suits plain numbers and bools only.
#define ORVEX_STATIC_GETTER(Class, Type, name)                                                                         \
    Type Class::name()                                                                                                 \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine." #Class "::" #name "()", Type(*)())();                                       \
    }
ORVEX_STATIC_GETTER(Application, bool, get_isPlaying)
ORVEX_STATIC_GETTER(Application, bool, get_isEditor)
ORVEX_STATIC_GETTER(Application, int32_t, get_platform)
ORVEX_STATIC_GETTER(Application, int32_t, get_systemLanguage)
ORVEX_STATIC_GETTER(Application, int32_t, get_internetReachability)
ORVEX_STATIC_GETTER(Screen, int32_t, get_width)
ORVEX_STATIC_GETTER(Screen, int32_t, get_height)
ORVEX_STATIC_GETTER(Screen, float, get_dpi)
#undef ORVEX_STATIC_GETTER

void Application::Quit()
{
    ZALTRO_ICALL("OrvexEngine.Application::Quit()", void (*)())();
}
void Application::CancelQuit()
{
    ZALTRO_ICALL("OrvexEngine.Application::CancelQuit()", void (*)())();
}
Ref<System::String> Application::get_dataPath()
{
    // Written out in full because the two result types differ: the internal call returns a raw
    // String pointer, while the method returns a Ref.
    return ZALTRO_ICALL("OrvexEngine.Application::get_dataPath()", System::String * (*)())();
}
Ref<System::String> Application::get_streamingAssetsPath()
{
    return ZALTRO_ICALL("OrvexEngine.Application::get_streamingAssetsPath()", System::String * (*)())();
}
void Application::OpenURL(Ref<System::String> url)
{
    ZALTRO_ICALL("OrvexEngine.Application::OpenURL(System.String)", void (*)(System::String*))(url.get());
}

void Application::add_logMessageReceived(Ref<LogCallback> handler)
{
    // The handler is stored before forwarding is switched on, so the first message the engine
    // forwards already finds it.
    zaltro::EventAdd(s_LogCallbackHandler, handler);
    ZALTRO_ICALL("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)", void (*)(bool))(true);
}
// The engine keeps forwarding; with no handler the forward finds nothing to call.
void Application::remove_logMessageReceived(Ref<LogCallback> handler)
{
    zaltro::EventRemove(s_LogCallbackHandler, handler);
}
void Application::add_logMessageReceivedThreaded(Ref<LogCallback> handler)
{
    zaltro::EventAdd(s_LogCallbackHandlerThreaded, handler);
    // The same engine switch serves both log events, so adding a handler to either one starts the
    // forwarding for both.
    ZALTRO_ICALL("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)", void (*)(bool))(true);
}
void Application::remove_logMessageReceivedThreaded(Ref<LogCallback> handler)
{
    zaltro::EventRemove(s_LogCallbackHandlerThreaded, handler);
}
void Application::add_lowMemory(Ref<System::Action<>> handler)
{
    zaltro::EventAdd(s_LowMemory, handler);
}
void Application::add_onBeforeRender(Ref<System::Action<>> handler)
{
    zaltro::EventAdd(s_OnBeforeRender, handler);
}

// Entry point for each forwarded log message. A message from the main thread goes to the ordinary
// handlers first and then to the threaded ones; a message from another thread skips the ordinary
// ones. The type arrives as a plain int32 and is cast to LogType without a range check.
void Application::CallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, int32_t type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
        if (Ref<LogCallback> handler = s_LogCallbackHandler; handler.get())
            handler->Invoke(logString, stackTrace, static_cast<LogType>(type));
    // Not under the thread test, so these handlers run for every message, on whichever thread the
    // engine calls from. The local Ref keeps the tested delegate for the call, even if the slot
    // changes between the test and the Invoke.
    if (Ref<LogCallback> threaded = s_LogCallbackHandlerThreaded; threaded.get())
        threaded->Invoke(logString, stackTrace, static_cast<LogType>(type));
}
void Application::CallLowMemory()
{
    if (Ref<System::Action<>> handler = s_LowMemory; handler.get())
        handler->Invoke();
}
void Application::InvokeOnBeforeRender()
{
    if (Ref<System::Action<>> handler = s_OnBeforeRender; handler.get())
        handler->Invoke();
}

namespace
{
// Turns a refusal into a managed exception for the three setters. It doesn't return, so a setter
// that comes back normally had its write accepted by the engine.
[[noreturn]] void RaiseRefusedWrite()
{
    zaltro::Raise(zaltro::New<PlayerPrefsWriteException>(System::String::FromUtf8("Could not store preference value")));
}
} // namespace

void PlayerPrefs::SetInt(Ref<System::String> key, int32_t value)
{
    // The internal call reports refusal by returning false, not by raising, so the result has to
    // be tested here or the loss would go unnoticed by the script.
    if (!ZALTRO_ICALL("OrvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)",
                      bool (*)(System::String*, int32_t))(key.get(), value))
        RaiseRefusedWrite();
}
void PlayerPrefs::SetFloat(Ref<System::String> key, float value)
{
    if (!ZALTRO_ICALL("OrvexEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)",
                      bool (*)(System::String*, float))(key.get(), value))
        RaiseRefusedWrite();
}
void PlayerPrefs::SetString(Ref<System::String> key, Ref<System::String> value)
{
    if (!ZALTRO_ICALL("OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
                      bool (*)(System::String*, System::String*))(key.get(), value.get()))
        RaiseRefusedWrite();
}
int32_t PlayerPrefs::GetInt(Ref<System::String> key, int32_t defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
                        int32_t(*)(System::String*, int32_t))(key.get(), defaultValue);
}
float PlayerPrefs::GetFloat(Ref<System::String> key, float defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::GetFloat(System.String,System.Single)",
                        float (*)(System::String*, float))(key.get(), defaultValue);
}
Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::GetString(System.String,System.String)",
                        System::String * (*)(System::String*, System::String*))(key.get(), defaultValue.get());
}
Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key)
{
    // The default is the empty string and not null, so a caller can use the result for a missing
    // key as text straight away.
    return GetString(key, System::String::Empty());
}
bool PlayerPrefs::HasKey(Ref<System::String> key)
{
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::HasKey(System.String)", bool (*)(System::String*))(key.get());
}
void PlayerPrefs::DeleteKey(Ref<System::String> key)
{
    ZALTRO_ICALL("OrvexEngine.PlayerPrefs::DeleteKey(System.String)", void (*)(System::String*))(key.get());
}

// Integer arguments convert silently: Range(0, 3) runs as Range(0.0f, 3.0f) and gives a float.
// Whole numbers need RangeInteger, which has its own internal call.
float Random::Range(float min, float max)
{
    return ZALTRO_ICALL("OrvexEngine.Random::Range(System.Single,System.Single)", float (*)(float, float))(min, max);
}
int32_t Random::RangeInteger(int32_t min, int32_t max)
{
    return ZALTRO_ICALL("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                        int32_t(*)(int32_t, int32_t))(min, max);
}

Ref<OrvexEngine::Object> ResourceRequest::get_asset()
{
    // Performs an ordinary blocking Load with the path and type stored by LoadAsync. Nothing is
    // kept here, so each call asks the engine again.
    return Resources::Load(m_Path, m_Type);
}

Ref<OrvexEngine::Object> Resources::Load(Ref<System::String> path)
{
    // Asking for the base Object type puts no narrower demand on the asset, so anything stored
    // under the path can match.
    return Load(path, System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass()));
}
Ref<OrvexEngine::Object> Resources::Load(Ref<System::String> path, Ref<System::Type> type)
{
    return ZALTRO_ICALL("OrvexEngine.Resources::Load(System.String,System.Type)",
                        OrvexEngine::Object * (*)(System::String*, System::Type*))(path.get(), type.get());
}
Ref<ResourceRequest> Resources::LoadAsync(Ref<System::String> path)
{
    return LoadAsync(path, System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass()));
}
Ref<ResourceRequest> Resources::LoadAsync(Ref<System::String> path, Ref<System::Type> type)
{
    // The engine creates the request object; the path and type are filled in afterwards, on the
    // managed side.
    Ref<ResourceRequest> request =
        ZALTRO_ICALL("OrvexEngine.Resources::LoadAsyncInternal(System.String,System.Type)",
                     ResourceRequest * (*)(System::String*, System::Type*))(path.get(), type.get());
    // get_asset depends on both fields. Without them it would ask the engine for a null path and
    // type.
    request->m_Path = path;
    request->m_Type = type;
    return request;
}
Ref<OrvexEngine::Object> Resources::GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path)
{
    // The type comes before the path here, the reverse of Load, in both the method and the
    // signature text.
    return ZALTRO_ICALL("OrvexEngine.Resources::GetBuiltinResource(System.Type,System.String)",
                        OrvexEngine::Object * (*)(System::Type*, System::String*))(type.get(), path.get());
}

Resolution Screen::get_currentResolution()
{
    // The struct comes back through a pointer, shown by the & in the signature, and not as a
    // return value. Starting from zeros keeps any field the engine leaves alone at 0.
    Resolution r{};
    ZALTRO_ICALL("OrvexEngine.Screen::INTERNAL_get_currentResolution(OrvexEngine.Resolution&)", void (*)(Resolution*))
    (&r);
    return r;
}
void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen)
{
    // The engine's call takes a fourth integer that this method doesn't expose; it is fixed at 0.
    ZALTRO_ICALL("OrvexEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
                 void (*)(int32_t, int32_t, bool, int32_t))
    (width, height, fullScreen, 0);
}
void Screen::set_fullScreen(bool value)
{
    ZALTRO_ICALL("OrvexEngine.Screen::set_fullScreen(System.Boolean)", void (*)(bool))(value);
}
Ref<System::String> Resolution::ToString() const
{
    // With a width of 1920, a height of 1080 and a rate of 60 this gives "1920 x 1080 @ 60Hz".
    return System::String::FromUtf8(std::to_string(m_Width) + " x " + std::to_string(m_Height) + " @ " +
                                    std::to_string(m_RefreshRate) + "Hz");
}
} // namespace OrvexEngine

namespace OrvexEngine::SceneManagement
{
namespace
{
// Scene event slots, following the same rule as the log slots: null means no subscriber, and the
// dispatchers below test for it.
Ref<SceneManager::SceneLoadedHandler> s_SceneLoaded;
Ref<SceneManager::SceneUnloadedHandler> s_SceneUnloaded;
Ref<SceneManager::ActiveSceneChangedHandler> s_ActiveSceneChanged;
} // namespace

Ref<System::String> Scene::get_name() const
{
    // A Scene holds only its handle, so the name is asked of the engine on each call.
    return ZALTRO_ICALL("OrvexEngine.SceneManagement.Scene::GetNameInternal(System.Int32)",
                        System::String * (*)(int32_t))(m_Handle);
}

// The single route for all scene loads. The scene is picked either by name with index -1, or by
// index with a null name. The last flag separates the two families: LoadScene passes true and
// LoadSceneAsync passes false.
Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(Ref<System::String> name, int32_t index,
                                                                  bool additive, bool mustCompleteNextFrame)
{
    return ZALTRO_ICALL("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                        "System.Int32,System.Boolean,System.Boolean)",
                        AsyncOperation * (*)(System::String*, int32_t, bool, bool))(name.get(), index, additive,
                                                                                    mustCompleteNextFrame);
}
void SceneManager::LoadScene(Ref<System::String> name)
{
    // The AsyncOperation is dropped, so a caller of LoadScene has nothing to wait on; sceneLoaded
    // is the way to learn that the scene has arrived.
    LoadSceneAsyncNameIndexInternal(name, -1, false, true);
}
void SceneManager::LoadScene(Ref<System::String> name, LoadSceneMode mode)
{
    // The mode shrinks to a bool: Additive gives true, and any other value, even one outside the
    // enumeration, loads as Single does.
    LoadSceneAsyncNameIndexInternal(name, -1, mode == LoadSceneMode::Additive, true);
}
Ref<AsyncOperation> SceneManager::LoadSceneAsync(Ref<System::String> name)
{
    return LoadSceneAsyncNameIndexInternal(name, -1, false, false);
}
Ref<AsyncOperation> SceneManager::LoadSceneAsync(Ref<System::String> name, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(name, -1, mode == LoadSceneMode::Additive, false);
}
void SceneManager::LoadScene(int32_t buildIndex)
{
    LoadSceneAsyncNameIndexInternal(nullptr, buildIndex, false, true);
}
Ref<AsyncOperation> SceneManager::LoadSceneAsync(int32_t buildIndex)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, buildIndex, false, false);
}
Scene SceneManager::GetActiveScene()
{
    // Filled through a pointer like the resolution above; an untouched result would carry handle
    // 0.
    Scene scene{};
    ZALTRO_ICALL("OrvexEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene("
                 "OrvexEngine.SceneManagement.Scene&)",
                 void (*)(Scene*))
    (&scene);
    return scene;
}
void SceneManager::add_sceneLoaded(Ref<SceneLoadedHandler> handler)
{
    zaltro::EventAdd(s_SceneLoaded, handler);
}
void SceneManager::remove_sceneLoaded(Ref<SceneLoadedHandler> handler)
{
    zaltro::EventRemove(s_SceneLoaded, handler);
}
void SceneManager::add_sceneUnloaded(Ref<SceneUnloadedHandler> handler)
{
    zaltro::EventAdd(s_SceneUnloaded, handler);
}
void SceneManager::add_activeSceneChanged(Ref<ActiveSceneChangedHandler> handler)
{
    zaltro::EventAdd(s_ActiveSceneChanged, handler);
}
// The engine calls this and the two methods below; they only pass their arguments on to the
// subscribers. The Ref copied in the condition keeps the delegate fixed while it runs, so a
// handler may remove itself.
void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (Ref<SceneLoadedHandler> h = s_SceneLoaded; h.get())
        h->Invoke(scene, mode);
}
void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (Ref<SceneUnloadedHandler> h = s_SceneUnloaded; h.get())
        h->Invoke(scene);
}
void SceneManager::Internal_ActiveSceneChanged(Scene previous, Scene active)
{
    if (Ref<ActiveSceneChangedHandler> h = s_ActiveSceneChanged; h.get())
        h->Invoke(previous, active);
}

// Names and values repeat the C++ enumeration by hand, so a new mode has to be added in both
// places.
ZALTRO_ENUM(LoadSceneMode, "OrvexEngine.SceneManagement", "LoadSceneMode", "OrvexEngine.CoreModule.dll")
{
    c.Value("Single", 0);
    c.Value("Additive", 1);
}
} // namespace OrvexEngine::SceneManagement

using namespace OrvexEngine;
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
// Shared by the classes that have only static members. SceneManager below is registered as Public
// alone.
constexpr uint32_t kStatic = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;

// The engine reaches these methods by the quoted names, so renaming the C++ function is harmless
// but changing the text breaks the callback. Private() concerns the registered metadata; in C++
// they are public members.
ZALTRO_CLASS_NAMED(OrvexEngine::Application, "OrvexEngine", "Application", kCore, kStatic)
{
    c.StaticMethod<&Application::CallLogCallback>("CallLogCallback").Private();
    c.StaticMethod<&Application::CallLowMemory>("CallLowMemory").Private();
    c.StaticMethod<&Application::InvokeOnBeforeRender>("InvokeOnBeforeRender").Private();
}
// A nested type is registered with an empty namespace and gets its place from DeclaredIn, which
// names the enclosing class. The three scene delegates below follow the same pattern.
ZALTRO_CLASS_NAMED(OrvexEngine::Application::LogCallback, "", "LogCallback", kCore,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Application>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::PlayerPrefsWriteException, "OrvexEngine", "PlayerPrefsWriteException", kCore,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // Has to agree with the C++ base class, so that a script catching System.Exception also
    // catches a refused write.
    c.Base<System::Exception>();
}
// The empty bodies register the class itself and list no members for it.
ZALTRO_CLASS_NAMED(OrvexEngine::PlayerPrefs, "OrvexEngine", "PlayerPrefs", kCore, kStatic) {}
ZALTRO_CLASS_NAMED(OrvexEngine::Random, "OrvexEngine", "Random", kCore, kStatic) {}
ZALTRO_CLASS_NAMED(OrvexEngine::Resources, "OrvexEngine", "Resources", kCore, kStatic) {}
// Its path and type are managed references: it never crosses by value.
constexpr char16_t kResourceRequestRefusal[] =
    u"Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::ResourceRequest, "OrvexEngine", "ResourceRequest", kCore, zaltro::TypeAttr::Public)
{
    c.Base<AsyncOperation>();
    c.Field("m_Path", &ResourceRequest::m_Path).Private();
    c.Field("m_Type", &ResourceRequest::m_Type).Private();
    // The refusal text is a template argument, which is why it lives in a constexpr array at
    // namespace scope and not in a local variable or a plain literal.
    c.Marshal(zaltro::RefusedMarshal<kResourceRequestRefusal>());
    c.Ctor<&ResourceRequest::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Screen, "OrvexEngine", "Screen", kCore, kStatic) {}
// Registered as a value type, with the fields listed in the order in which the struct declares
// them.
ZALTRO_VALUE(OrvexEngine::Resolution, "OrvexEngine", "Resolution", kCore, zaltro::TypeAttr::Public)
{
    c.Field("m_Width", &Resolution::m_Width).Private();
    c.Field("m_Height", &Resolution::m_Height).Private();
    c.Field("m_RefreshRate", &Resolution::m_RefreshRate).Private();
}
ZALTRO_VALUE(OrvexEngine::SceneManagement::Scene, "OrvexEngine.SceneManagement", "Scene", kCore,
             zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &SceneManagement::Scene::m_Handle).Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::SceneManagement::SceneManager, "OrvexEngine.SceneManagement", "SceneManager", kCore,
                   zaltro::TypeAttr::Public)
{
    // Internal_SceneLoaded takes the mode as the LoadSceneMode enumeration, which is registered
    // above with its own values.
    c.StaticMethod<&SceneManagement::SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded").Private();
    c.StaticMethod<&SceneManagement::SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded").Private();
    c.StaticMethod<&SceneManagement::SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged")
        .Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::SceneManagement::SceneManager::SceneLoadedHandler, "", "SceneLoadedHandler", kCore,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<SceneManagement::SceneManager>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::SceneManagement::SceneManager::SceneUnloadedHandler, "", "SceneUnloadedHandler", kCore,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<SceneManagement::SceneManager>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::SceneManagement::SceneManager::ActiveSceneChangedHandler, "",
                   "ActiveSceneChangedHandler", kCore, zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<SceneManagement::SceneManager>();
    zaltro::RegisterDelegateClass(c);
}

namespace OrvexEngine
{
namespace
{
// Member names by value, as the engine numbers the languages.
constexpr const char* kSystemLanguageNames[] = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown"};
} // namespace

// Looks the name up by position. The table has 43 entries, 0 to 42, so 10 gives "English" and 42
// gives "Unknown". Values such as -1 or 43 fail the range test and also give "Unknown", so the
// table is never read out of bounds.
Ref<System::String> Application::SystemLanguageName(int32_t value)
{
    constexpr int32_t count = int32_t(sizeof(kSystemLanguageNames) / sizeof(kSystemLanguageNames[0]));
    return System::String::FromUtf8(value >= 0 && value < count ? kSystemLanguageNames[value] : "Unknown");
}

ZALTRO_ENUM(SystemLanguage, "OrvexEngine", "SystemLanguage", "OrvexEngine.CoreModule.dll")
{
    // The table index is the enumeration value, so inserting or reordering a name changes both
    // this enumeration and SystemLanguageName. New names must keep the engine's numbering.
    for (int32_t i = 0; i < int32_t(sizeof(kSystemLanguageNames) / sizeof(kSystemLanguageNames[0])); ++i)
        c.Value(kSystemLanguageNames[i], i);
}
} // namespace OrvexEngine
