#pragma once
// The Game Center back end: GameKit looked up by name at run time (Game
// Center reads as unsupported where it is missing), sign-in, the local user
// and other players with their photos, achievements with a progress cache,
// scores, leaderboards and the Game Center views. Operations start on the
// main thread; GameKit answers on its own thread. Results reach the managed
// GameCenterPlatform either at once (the answering thread attached to the
// scripting runtime) or through a queue that the player loop drains one
// record per frame on the main thread.
#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/strings/CoreString.h"

#include <cstddef>
#include <cstdint>

// ---- back end record and GameKit
// Creates the back end when it does not exist yet (looking GameKit up once).
void EnsureGameCenterBackend();
bool GameCenterIsSupported();

// ---- players
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
CoreString GameCenterGetUserName();
CoreString GameCenterGetUserID();
bool GameCenterIsUnderage();
ScriptingObjectPtr GameCenterGetUserImage();
void GameCenterLoadFriends(ScriptingObjectPtr callback);
void GameCenterLoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback);

// ---- achievements
void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callback);
void GameCenterLoadAchievements(ScriptingObjectPtr callback);
void GameCenterReportProgress(const CoreString& identifier, double percent, ScriptingObjectPtr callback);
void GameCenterResetAllAchievements();
void GameCenterSetShowCompletionBanner(bool show);
bool GameCenterShowCompletionBanner();
void GameCenterShowAchievementsUI();
// The cached progress of an achievement; false when it is not cached.
bool GameCenterCachedProgress(const CoreString& identifier, double* percent);

// ---- scores and leaderboards
void GameCenterReportScore(int64_t score, const CoreString& identifier, ScriptingObjectPtr callback);
void GameCenterLoadScores(const CoreString& identifier, ScriptingObjectPtr callback);
void GameCenterLeaderboardLoadScores(ScriptingObjectPtr leaderboard, const CoreString& identifier, int32_t location,
                                     int32_t length, ScriptingArrayPtr playerIds, int32_t playerScope,
                                     int32_t timeScope, ScriptingObjectPtr callback);
bool GameCenterLeaderboardIsLoading(ScriptingObjectPtr leaderboard);
void GameCenterLeaderboardDispose(ScriptingObjectPtr leaderboard);
void GameCenterShowLeaderboardUI(const char* identifier, int32_t timeScope);

// ---- delivery
// The per-frame step: delivers at most one queued callback.
void ProcessGameCenterCallbackQueue();
size_t GameCenterQueuedCallbackCount();

// ---- textures
// Player photos and achievement images become engine textures through these
// hooks, which the textures module installs; without them the images read
// as null. `png` holds the image's PNG representation.
struct GameCenterTextureHooks
{
    // A texture of the given size (format 5, one image); pixels from the PNG
    // data when there is any. Returns the texture's managed wrapper.
    ScriptingObjectPtr (*createTexture)(int width, int height, const uint8_t* png, size_t pngSize) = nullptr;
};
void SetGameCenterTextureHooks(const GameCenterTextureHooks& hooks);

// ---- module registration (internal calls, frame step); runs once.
void RegisterGameCenterModule();
