#pragma once
// PlatformServices: the one platform-services facade of the process. It
// survives scene loads and hides the storefront or phone services behind one
// set of operations: sign-in, achievements, leaderboards, sharing a
// screenshot, the store page, a text filter and the notched-screen flag. The
// serialized back-end kind chooses the back end; game code reaches the
// facade as `PlatformServices.Instance`, which the `ComponentHolder` on the
// facade's object sets at start-up.
//
// Engine messages: Start runs `Setup`, Update runs `FrameUpdate`, OnDestroy
// runs `ShutDown`: the facade lives until the engine shuts down, so its
// services end with it, and a quit the player takes back (the quit
// question's Back) leaves them running.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "zaltro/iterator.h"

class CrossPlatformServices;
class RailServices;
class SteamServices;

// The back ends by kind; the title scene shows the member's name.
enum class BackendKind : int32_t
{
    Steam = 0,
    Rail = 1,
    GameCenter = 2,
    NoneA = 3,
    NoneB = 4,
    NoneC = 5,
    GameCenterStore = 6,
};
ZALTRO_DECLARE_ENUM(BackendKind)

class PlatformServices final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PlatformServices)
    using IntList = System::Collections::Generic::List<int32_t>;

    Ref<SteamServices> steam;          // kind 0
    Ref<RailServices> rail;            // kind 1
    Ref<CrossPlatformServices> mobile; // kinds 2 and 6
    int32_t kind;                      // serialized
    int32_t activeKind;                // copied at sign-in
    Ref<System::String> versionLabel;  // serialized
    bool isNotchScreen;

    static inline Ref<PlatformServices> Instance;

    void Setup();
    void CreateBackend();
    void SignIn();
    void SyncAchievements();
    bool IsAchievementUnlocked(int32_t id);
    void SubmitAchievements(Ref<IntList> ids);
    void SubmitAchievement(int32_t id);
    void ReportScore(Ref<System::String> leaderboardId, int32_t score);
    // True when the leaderboard view was presented.
    bool ShowLeaderboards();
    void ShareScreenshot();
    Ref<System::String> FilterText(Ref<System::String> text);
    void FrameUpdate();
    void ShutDown();
    bool IsAlternateMobileBackend() { return kind == 6; }
    zaltro::Iterator CaptureAndShareRoutine();

    static Ref<System::String> GetStoreUrl();
    static void OpenStorePage();
    // The share message: text 362, the separator and the store address (none off iPhone).
    static Ref<System::String> ShareMessage();
    // The preference key of an achievement id: the prefix followed by the decimal id.
    static Ref<System::String> AchievementKey(int32_t id);

    static constexpr int32_t kNotchWidth = 2436;
    // Told how a share ended, once its picture went to the share sheet: the
    // file it left for the user (where the sheet is a folder), the empty
    // text (where the sheet took it), or null (when nothing could be
    // shared). The window layer sets it to say so on the screen.
    static inline void (*shareAnswered)(Ref<System::String> file) = nullptr;
};
