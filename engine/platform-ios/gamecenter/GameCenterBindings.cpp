// The internal calls through which managed Game Center code reaches the back
// end, and the module's registration: the calls, and the frame step that
// delivers queued callbacks.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"
#include "engine/platform-ios/gamecenter/GameCenterInternal.h"

// Declared with this unit's constant tables, as every native message is at
// start-up: the grid component's message of a changed cell layout (no
// options, no parameter). Nothing in the Game Center code sends it.
MessageDescriptor kOnGridDimensionsChanged("OnGridDimensionsChanged", 0);

namespace
{
// The runtime's converter wants the address of a string reference. `s` is this function's own
// copy, so its address is good for the length of the call and the caller's reference is not
// touched.
CoreString ToCoreString(ScriptingStringPtr s)
{
    return ScriptingStringToCoreString(&s);
}

// The length goes along with the characters, so the managed string's size comes from `size()` and
// not from a search for a terminating zero.
ScriptingStringPtr ToManaged(const CoreString& s)
{
    return ScriptingStringNewLength(s.c_str(), s.size());
}

// ---- GameCenterPlatform
void Internal_Authenticate()
{
    // The sign-in and user calls each make sure of the back end first, so managed code may begin
    // with whichever of them it likes. Creation happens once; later calls find the back end in
    // place.
    EnsureGameCenterBackend();
    GameCenterAuthenticate();
}
bool Internal_Authenticated()
{
    EnsureGameCenterBackend();
    return GameCenterIsAuthenticated();
}
// Builds a new managed string on each call from the name the back end returns by value, so no
// native text has to outlive the call.
ScriptingStringPtr Internal_UserName()
{
    EnsureGameCenterBackend();
    return ToManaged(GameCenterGetUserName());
}
ScriptingStringPtr Internal_UserID()
{
    EnsureGameCenterBackend();
    return ToManaged(GameCenterGetUserID());
}
bool Internal_Underage()
{
    EnsureGameCenterBackend();
    return GameCenterIsUnderage();
}
ScriptingObjectPtr Internal_UserImage()
{
    EnsureGameCenterBackend();
    return GameCenterGetUserImage();
}
// Returns before the friends are known: the answer comes later through `callback`, on the path the
// back end chooses.
void Internal_LoadFriends(ScriptingObjectPtr callback)
{
    EnsureGameCenterBackend();
    GameCenterLoadFriends(callback);
}
void Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    GameCenterLoadUsers(userIds, callback);
}
void Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievementDescriptions(callback);
}
void Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievements(callback);
}
// The converted identifier is a temporary that dies when this call returns. Code behind it that
// works on after the return needs its own copy.
void Internal_ReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    GameCenterReportProgress(ToCoreString(id), progress, callback);
}
// No EnsureGameCenterBackend here: the score and leaderboard functions ask GameKit(), which runs
// its look-up on first use.
void Internal_ReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    GameCenterReportScore(score, ToCoreString(category), callback);
}
void Internal_LoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    GameCenterLoadScores(ToCoreString(category), callback);
}
void Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}
// The null identifier means that no leaderboard is chosen. LeaderboardWrapper::showLeaderboardUI
// sets the time scope only together with an identifier, so the second argument has no effect on
// this path.
void Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI(nullptr, 2);
}
void Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    // A named local keeps the text alive while the back end reads it through the raw pointer from
    // `c_str()`.
    const CoreString id = ToCoreString(leaderboardID);
    GameCenterShowLeaderboardUI(id.c_str(), timeScope);
}
void Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}
void Internal_ShowDefaultAchievementBanner(bool value)
{
    GameCenterSetShowCompletionBanner(value);
}

// ---- GcLeaderboard
void Leaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from, int32_t count,
                                     ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                     ScriptingObjectPtr callback)
{
    // `self` is the managed GcLeaderboard the call was made on. It is where the results are stored
    // later, whereas `callback` only learns whether the load succeeded. `from` and `count` become
    // the location and length of the query's range.
    GameCenterLeaderboardLoadScores(self, ToCoreString(category), from, count, userIDs, playerScope, timeScope,
                                    callback);
}
// Reads false for an object that has not started a load or has been disposed, since no holder is
// found for it then.
bool Leaderboard_Loading(ScriptingObjectPtr self)
{
    return GameCenterLeaderboardIsLoading(self);
}
// May be called repeatedly: the first call clears the object's native field, and later ones return
// on the zero they find there.
void Leaderboard_Dispose(ScriptingObjectPtr self)
{
    GameCenterLeaderboardDispose(self);
}

// Both prefixes have to stay string literals, because the compiler joins them to the method name
// that follows. GC_LEADERBOARD "Loading" becomes
// "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading".
#define GC_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

// Ties each managed method name to its native function. The casts to `const void*` drop the
// signatures, so the compiler can't notice a mismatch: when parameters or a return type change
// here, the managed declaration must change with them, and the same goes for a renamed method.
void RegisterGameCenterInternalCalls()
{
    RegisterInternalCall(GC_PLATFORM "Internal_Authenticate", reinterpret_cast<const void*>(&Internal_Authenticate));
    RegisterInternalCall(GC_PLATFORM "Internal_Authenticated", reinterpret_cast<const void*>(&Internal_Authenticated));
    RegisterInternalCall(GC_PLATFORM "Internal_UserName", reinterpret_cast<const void*>(&Internal_UserName));
    RegisterInternalCall(GC_PLATFORM "Internal_UserID", reinterpret_cast<const void*>(&Internal_UserID));
    RegisterInternalCall(GC_PLATFORM "Internal_Underage", reinterpret_cast<const void*>(&Internal_Underage));
    RegisterInternalCall(GC_PLATFORM "Internal_UserImage", reinterpret_cast<const void*>(&Internal_UserImage));
    RegisterInternalCall(GC_PLATFORM "Internal_LoadFriends", reinterpret_cast<const void*>(&Internal_LoadFriends));
    RegisterInternalCall(GC_PLATFORM "Internal_LoadUsers", reinterpret_cast<const void*>(&Internal_LoadUsers));
    RegisterInternalCall(GC_PLATFORM "Internal_LoadAchievementDescriptions",
                         reinterpret_cast<const void*>(&Internal_LoadAchievementDescriptions));
    RegisterInternalCall(GC_PLATFORM "Internal_LoadAchievements",
                         reinterpret_cast<const void*>(&Internal_LoadAchievements));
    RegisterInternalCall(GC_PLATFORM "Internal_ReportProgress",
                         reinterpret_cast<const void*>(&Internal_ReportProgress));
    RegisterInternalCall(GC_PLATFORM "Internal_ReportScore", reinterpret_cast<const void*>(&Internal_ReportScore));
    RegisterInternalCall(GC_PLATFORM "Internal_LoadScores", reinterpret_cast<const void*>(&Internal_LoadScores));
    RegisterInternalCall(GC_PLATFORM "Internal_ShowAchievementsUI",
                         reinterpret_cast<const void*>(&Internal_ShowAchievementsUI));
    RegisterInternalCall(GC_PLATFORM "Internal_ShowLeaderboardUI",
                         reinterpret_cast<const void*>(&Internal_ShowLeaderboardUI));
    RegisterInternalCall(GC_PLATFORM "Internal_ShowSpecificLeaderboardUI",
                         reinterpret_cast<const void*>(&Internal_ShowSpecificLeaderboardUI));
    RegisterInternalCall(GC_PLATFORM "Internal_ResetAllAchievements",
                         reinterpret_cast<const void*>(&Internal_ResetAllAchievements));
    RegisterInternalCall(GC_PLATFORM "Internal_ShowDefaultAchievementBanner",
                         reinterpret_cast<const void*>(&Internal_ShowDefaultAchievementBanner));
    // Both managed classes have an Internal_LoadScores, kept apart by the prefix. The native
    // function carries a different name because an overloaded one would leave the cast above
    // without a single function to take the address of.
    RegisterInternalCall(GC_LEADERBOARD "Internal_LoadScores",
                         reinterpret_cast<const void*>(&Leaderboard_Internal_LoadScores));
    RegisterInternalCall(GC_LEADERBOARD "Loading", reinterpret_cast<const void*>(&Leaderboard_Loading));
    RegisterInternalCall(GC_LEADERBOARD "Dispose", reinterpret_cast<const void*>(&Leaderboard_Dispose));
}

// ---- module callbacks
void InstallGameCenterFrameStep()
{
    // Puts the queue's delivery into the player loop's table. Without this assignment the loop has
    // no step to call, and results sent through QueueGameCenterCallback would wait in the queue.
    gFrameSteps.processGameCenterCallbacks = &ProcessGameCenterCallbackQueue;
}
// Nothing to do in the late and shutdown phases; the empty functions fill the module's places in
// those two lists.
void GameCenterModuleLate() {}
void GameCenterModuleShutdown() {}
} // namespace

void RegisterGameCenterModule()
{
    // Once per process: the internal calls join the runtime's registrations,
    // which run when the runtime starts.
    static InternalCallRegistrar s_Registrar(&RegisterGameCenterInternalCalls);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The three callbacks are registered together, so finding the first one stands for all of
    // them. A second call of this function therefore adds nothing, and the frame step is not
    // installed twice. A callback added here belongs inside this block for the same reason.
    if (!callbacks.initializeModules.Contains(&InstallGameCenterFrameStep))
    {
        callbacks.initializeModules.Register(&InstallGameCenterFrameStep);
        callbacks.initializeModulesLate.Register(&GameCenterModuleLate);
        callbacks.shutdownModules.Register(&GameCenterModuleShutdown);
    }
}
