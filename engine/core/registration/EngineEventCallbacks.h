#pragma once
// The engine-wide record of 61 fixed callback lists through which modules hear
// about engine events without calling each other: a module registers into a
// list at start-up, the code that owns the event invokes the list.
//
// The record is one static object, cleared before any module registers and
// never freed. Lists change at start-up and shut-down on the main thread; no
// lock is taken.
//
// Index table of the named lists (index, name, arguments the owner passes).
// Unnamed indices are reachable through GetList(index). Lists 42..53 belong
// to the renderer types 0..11 (GetRendererTypeList).
//
//   1  discardScriptCaches            ()                      modules drop cached script data
//   2  activeSceneChanged             (previous or null, new)
//   3  afterSceneObjectsUnloaded      ()                      after the objects of unloaded scenes are destroyed
//   4  preloadThreadIteration         ()                      preload thread, before each operation
//   5  afterSceneLoaded               (scene, load context, load mode)
//   6  beforeSceneAwake               (scene handle, awake queue, load mode)
//   7  gameObjectSceneChanged         (game object)
//   8  collectUnusedAssetRoots        (collector state)
//   9  scriptCacheBuilt               (script cache)
//  10  exitPlayMode                   ()
//  11  afterSceneAwake                (scene handle, awake queue, load mode)
//  12  playerInitNoGraphicsDone       ()
//  13  graphicsDeviceCreated          ()
//  14  engineGraphicsInitialized      ()
//  15  playerInitGraphicsDone         ()
//  16  gfxDeviceEvent                 (device event)
//  17  lightProbesChanged             ()
//  18  beforeDestroyAllObjects        ()
//  19  afterNonManagerObjectsDestroyed()
//  20  afterDestroyAllObjects         ()
//  21  enterSuspendedState            ()
//  22  scenesMerged                   (source scene, destination scene)
//  26  leaveSuspendedState            ()
//  27  audioConfigurationChanged      ()
//  28  analyticsSessionStateChanged   (state, session id, elapsed milliseconds)
//  29  playerPauseChanged             (bool paused)
//  31  lowMemory                      ()
//  32  beforePlayerShutdown           ()
//  37  graphicsCapabilitiesKnown      ()
//  38  beforeFirstSceneLoad           ()
//  39  beforeManualCameraRender       (camera)
//  40  beforeCameraRender             (camera)
//  41  afterCameraCulling             (culling results, culling parameters)
//  54  scriptDomainReloaded           ()
//  55  sceneUnloaded                  (scene handle)
//  56  levelLoaded                    ()
//  57  lightCulling                   (culling data)
//  59  loadingStateChanged            (bool loading)
#include "engine/core/registration/CallbackArray.h"

#define ORVEX_ENGINE_EVENT_LISTS(X)                                                                                    \
    X(1, discardScriptCaches)                                                                                          \
    X(2, activeSceneChanged)                                                                                           \
    X(3, afterSceneObjectsUnloaded)                                                                                    \
    X(4, preloadThreadIteration)                                                                                       \
    X(5, afterSceneLoaded)                                                                                             \
    X(6, beforeSceneAwake)                                                                                             \
    X(7, gameObjectSceneChanged)                                                                                       \
    X(8, collectUnusedAssetRoots)                                                                                      \
    X(9, scriptCacheBuilt)                                                                                             \
    X(10, exitPlayMode)                                                                                                \
    X(11, afterSceneAwake)                                                                                             \
    X(12, playerInitNoGraphicsDone)                                                                                    \
    X(13, graphicsDeviceCreated)                                                                                       \
    X(14, engineGraphicsInitialized)                                                                                   \
    X(15, playerInitGraphicsDone)                                                                                      \
    X(16, gfxDeviceEvent)                                                                                              \
    X(17, lightProbesChanged)                                                                                          \
    X(18, beforeDestroyAllObjects)                                                                                     \
    X(19, afterNonManagerObjectsDestroyed)                                                                             \
    X(20, afterDestroyAllObjects)                                                                                      \
    X(21, enterSuspendedState)                                                                                         \
    X(22, scenesMerged)                                                                                                \
    X(26, leaveSuspendedState)                                                                                         \
    X(27, audioConfigurationChanged)                                                                                   \
    X(28, analyticsSessionStateChanged)                                                                                \
    X(29, playerPauseChanged)                                                                                          \
    X(31, lowMemory)                                                                                                   \
    X(32, beforePlayerShutdown)                                                                                        \
    X(37, graphicsCapabilitiesKnown)                                                                                   \
    X(38, beforeFirstSceneLoad)                                                                                        \
    X(39, beforeManualCameraRender)                                                                                    \
    X(40, beforeCameraRender)                                                                                          \
    X(41, afterCameraCulling)                                                                                          \
    X(54, scriptDomainReloaded)                                                                                        \
    X(55, sceneUnloaded)                                                                                               \
    X(56, levelLoaded)                                                                                                 \
    X(57, lightCulling)                                                                                                \
    X(59, loadingStateChanged)

enum EngineEventList : int
{
#define ORVEX_ENGINE_EVENT_ENUM(index, name) kEngineEvent_##name = index,
    ORVEX_ENGINE_EVENT_LISTS(ORVEX_ENGINE_EVENT_ENUM)
#undef ORVEX_ENGINE_EVENT_ENUM
        kEngineEventFirstRendererTypeList = 42,
    kEngineEventRendererTypeCount = 12,
    kEngineEventListCount = 61,
};

class EngineEventCallbacks
{
public:
#define ORVEX_ENGINE_EVENT_ACCESSOR(index, name)                                                                       \
    CallbackArray& name()                                                                                              \
    {                                                                                                                  \
        return m_Lists[index];                                                                                         \
    }
    ORVEX_ENGINE_EVENT_LISTS(ORVEX_ENGINE_EVENT_ACCESSOR)
#undef ORVEX_ENGINE_EVENT_ACCESSOR

    // null outside 0..60.
    CallbackArray* GetList(int index);

    // The list of one renderer type (42 + type); null for a type without a
    // list (negative or 12 and up), so that a type never reaches another
    // event's list or past the record.
    CallbackArray* GetRendererTypeList(int rendererType);

    // Empties every list (start-up; tests).
    void Clear();

private:
    CallbackArray m_Lists[kEngineEventListCount];
};

EngineEventCallbacks& GetEngineEventCallbacks();
