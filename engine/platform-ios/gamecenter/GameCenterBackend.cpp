// Sections: GameKit class table, back end record, managed classes and calls,
// the callback queue, images, sign-in and the local user, friends and users.
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"

#include "Classes/ShellApi.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/platform-ios/gamecenter/GameCenterInternal.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "platform/foundation/Bundle.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/gamekit/Player.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ViewController.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>

namespace gamecenter
{
namespace
{
// Used both for the lookups and in the error texts; they must match the managed module's names
// exactly or no class is found.
const char* const kModuleAssembly = "OrvexEngine.GameCenterModule.dll";
const char* const kModuleNamespace = "OrvexEngine.SocialPlatforms.GameCenter";

struct GameKitTable
{
    GameKitClasses classes;
    // Set after the first attempt even if the bundle did not load, so a device without GameKit is
    // not asked again on every call.
    bool tried = false;
};

GameKitTable& Table()
{
    static GameKitTable s_Table;
    return s_Table;
}

// Loads the GameKit bundle at run time and records which of its classes exist. Features are then
// checked one by one, so a system that lacks a single class loses only the calls that depend on
// it.
void LoadGameKit()
{
    GameKitTable& t = Table();
    if (t.tried)
        return;
    auto bundle = plat::ns::Bundle::WithPath(plat::frameworks::BundlePath("GameKit"));
    if (bundle && bundle->load())
    {
        GameKitClasses& c = t.classes;
        c.leaderboardViewController = bundle->hasClassNamed("GKLeaderboardViewController");
        c.score = bundle->hasClassNamed("GKScore");
        c.achievement = bundle->hasClassNamed("GKAchievement");
        c.achievementDescription = bundle->hasClassNamed("GKAchievementDescription");
        c.leaderboard = bundle->hasClassNamed("GKLeaderboard");
        c.player = bundle->hasClassNamed("GKPlayer");
        c.achievementViewController = bundle->hasClassNamed("GKAchievementViewController");
        c.gameCenterViewController = bundle->hasClassNamed("GKGameCenterViewController");
        c.localPlayer = bundle->hasClassNamed("GKLocalPlayer");
    }
    t.tried = true;
}

// ---- back end record
struct Backend
{
    // Fixed when the record is created, from the presence of GKLocalPlayer.
    bool supported = false;
    // Stored by the photo handler on GameKit's thread, read on the main thread.
    std::mutex imageMutex;
    // A strong handle, so the collector keeps the texture while only native code refers to it.
    ScriptingObjectHandle localUserImage;
};

// The back end, the queue and the handles they hold live until the process
// ends and are not destroyed then: releasing a handle needs the runtime.
std::unique_ptr<Backend>& BackendSlot()
{
    static auto* s_Backend = new std::unique_ptr<Backend>();
    return *s_Backend;
}

// Set by EnsureGameCenterBackend and read by ThreadScope on GameKit's threads, hence atomic.
std::atomic<ScriptingDomainPtr> s_RootDomain{nullptr};

// ---- managed classes of the module
struct ModuleClasses
{
    // True after one lookup even if classes were not found, so the error below is logged once and
    // not on every call.
    bool built = false;
    ScriptingClassPtr platform = nullptr;
    ScriptingClassPtr achievementData = nullptr;
    ScriptingClassPtr scoreData = nullptr;
};
std::mutex s_ClassMutex;
ModuleClasses s_Classes;

// Forgets the class pointers, so the next use looks them up afresh. Registered as a class table
// callback in Classes().
void ReleaseModuleClasses()
{
    std::lock_guard<std::mutex> lock(s_ClassMutex);
    s_Classes = ModuleClasses{};
}

// Looks the classes up on first use and again after ReleaseModuleClasses. If the assembly does not
// open, all three pointers stay null, and callers must test for that.
const ModuleClasses& Classes()
{
    std::lock_guard<std::mutex> lock(s_ClassMutex);
    if (!s_Classes.built)
    {
        static bool s_Registered = false;
        // The lookup can run more than once, the registration must not: a repeat would add the
        // same callback again.
        if (!s_Registered)
        {
            RegisterScriptingClassTableCallbacks(nullptr, &ReleaseModuleClasses);
            s_Registered = true;
        }
        ScriptingImagePtr image = ScriptingOpenAssembly(kModuleAssembly);
        if (image)
        {
            s_Classes.platform = ScriptingClassFromName(image, kModuleNamespace, "GameCenterPlatform");
            s_Classes.achievementData = ScriptingClassFromName(image, kModuleNamespace, "GcAchievementData");
            s_Classes.scoreData = ScriptingClassFromName(image, kModuleNamespace, "GcScoreData");
        }
        if (!s_Classes.platform)
            ErrorString("Unable to find type [OrvexEngine.GameCenterModule.dll]"
                        "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform");
        s_Classes.built = true;
    }
    return s_Classes;
}

// ---- the callback queue
struct QueuedCallback
{
    // Only the pointer is kept, so the text must live until delivery; string literals do.
    const char* method;
    // Null for calls that take no callback object, such as the sign-in result.
    CallbackPtr callback;
    std::vector<QueuedArgument> args;
};
std::recursive_mutex s_QueueMutex;
std::deque<QueuedCallback>& s_Queue = *new std::deque<QueuedCallback>();

// ---- process-wide values
std::atomic<int> s_PhotoCounter{0};
// Remembers that a sign-in view took the focus, so the next step without a view gives it back.
std::atomic<bool> s_SignInViewShown{false};
} // namespace

const GameKitClasses& GameKit()
{
    LoadGameKit();
    return Table().classes;
}

ScriptingClassPtr PlatformClass()
{
    return Classes().platform;
}

ScriptingClassPtr AchievementDataClass()
{
    return Classes().achievementData;
}

ScriptingClassPtr ScoreDataClass()
{
    return Classes().scoreData;
}

ThreadScope::ThreadScope()
{
    // The main thread and threads already attached are left as they are. Scopes can therefore
    // nest: an inner one finds the thread attached and does nothing.
    if (CurrentThreadIsMainThread() || ScriptingIsThreadAttached())
        return;
    ScriptingDomainPtr domain = s_RootDomain.load();
    // The stored domain is null until the back end has been set up; the runtime is asked then.
    m_Thread = ScriptingThreadAttach(domain ? domain : ScriptingGetRootDomain());
}

ThreadScope::~ThreadScope()
{
    // Only the scope that attached the thread detaches it, so an inner scope cannot end the
    // attachment its caller still needs.
    if (m_Thread)
        ScriptingThreadDetach(m_Thread);
}

// Looks the method up by name and, on success only, replaces *out with a call ready for its
// arguments. On false *out is untouched and must not be invoked. Arguments are added afterwards in
// the managed parameter order.
bool PreparePlatformCall(const char* method, ManagedCall* out)
{
    ScriptingClassPtr klass = PlatformClass();
    ScriptingMethodPtr m = klass ? FindMethodByName(klass, method) : nullptr;
    if (!m)
    {
        // A missing class was already logged by Classes(), so only a missing method is reported
        // here.
        if (klass)
        {
            char text[256];
            std::snprintf(text, sizeof text, "Unable to find method %s in [%s]%s.%s", method, kModuleAssembly,
                          kModuleNamespace, "GameCenterPlatform");
            ErrorString(text);
        }
        return false;
    }
    *out = ManagedCall(m);
    return true;
}

// Invokes a prepared call on whatever thread this is. A managed exception ends in the local
// variable and is not passed on, so native callers continue, and the queue still removes its
// record.
void CallGameCenterPlatform(ManagedCall& call)
{
    ThreadScope scope;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void CallPlatformInts(const char* method, std::initializer_list<int32_t> args)
{
    // Opened before the method lookup, which already enters the runtime.
    ThreadScope scope;
    ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
    if (!PreparePlatformCall(method, &call))
        return;
    for (int32_t a : args)
        call.AddInt(a);
    CallGameCenterPlatform(call);
}

// Can be called from any thread and touches no managed code, so no attachment is needed. The call
// is made later, in order of arrival, by ProcessGameCenterCallbackQueue.
void QueueGameCenterCallback(const char* method, CallbackPtr callback, std::vector<QueuedArgument> args)
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.push_back({method, std::move(callback), std::move(args)});
}

std::string DateDescription(double secondsSince1970)
{
    // Floor, not a plain cast, keeps times before 1970 right: -0.5 becomes -1 and prints
    // 1969-12-31 23:59:59 +0000, where a cast would give 0.
    const std::time_t t = std::time_t(std::floor(secondsSince1970));
    std::tm utc{};
    // The reentrant form, because GameKit handlers on different threads may format dates at the
    // same time.
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

// Keeps a missing text apart from an empty one: a null pointer gives a null managed string.
ScriptingStringPtr MakeString(const std::string* text)
{
    return text ? ScriptingStringNewLength(text->data(), text->size()) : nullptr;
}

ScriptingStringPtr MakeString(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), text.size());
}

// Copies the managed strings into native ones, so later handlers do not depend on the managed
// array staying alive.
std::vector<std::string> StringsFromArray(ScriptingArrayPtr array)
{
    std::vector<std::string> out;
    const int64_t n = ScriptingArrayGetLength(array);
    for (int64_t i = 0; i < n; ++i)
    {
        ScriptingObjectPtr* ref = ScriptingArrayRefAddress(array, size_t(i));
        out.push_back(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(*ref)).c_str());
    }
    return out;
}

// ---------------------------------------------------------------- images

namespace
{
GameCenterTextureHooks s_TextureHooks;

ScriptingObjectPtr MakeTexture(int width, int height, const uint8_t* png, size_t size)
{
    // Until hooks are installed every texture is null, and callers pass that null on to the
    // managed side.
    return s_TextureHooks.createTexture ? s_TextureHooks.createTexture(width, height, png, size) : nullptr;
}
} // namespace

ScriptingObjectPtr TextureFromImage(const plat::ui::Image* image)
{
    // No image still asks for a texture, of size 0 by 0 and without PNG data.
    if (!image)
        return MakeTexture(0, 0, nullptr, 0);
    const auto size = image->size();
    const auto& png = image->PNGRepresentation();
    return MakeTexture(int(size.width), int(size.height), png.data(), png.size());
}

ScriptingObjectPtr DefaultUserImage()
{
    return MakeTexture(76, 76, nullptr, 0);
}

// An image wins even if an error came with it. With neither, the result is the 0 by 0 texture;
// with an error and no image, it is the 76 by 76 default.
ScriptingObjectPtr ImageFromPhotoResult(const plat::ui::Image* image, const plat::gamekit::Error* error)
{
    if (!error || image)
        return TextureFromImage(image);
    return DefaultUserImage();
}

void PresentOnRoot(const std::shared_ptr<plat::ui::ViewController>& controller)
{
    // Without a root view controller nothing is shown.
    if (plat::ui::ViewController* root = ShellGetRootViewController())
        root->presentViewController(controller, true, nullptr);
}

// Returns the module to its state before first use, so the next GameKit() call probes the classes
// again. The root domain and the texture hooks are kept.
void ResetForTests()
{
    Table() = GameKitTable{};
    // The handle is released explicitly before the record that holds it is destroyed.
    if (BackendSlot())
        BackendSlot()->localUserImage.Release();
    BackendSlot().reset();
    {
        std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
        s_Queue.clear();
    }
    ReleaseModuleClasses();
    s_PhotoCounter = 0;
    s_SignInViewShown = false;
    ResetAchievementsForTests();
    ResetLeaderboardsForTests();
}
} // namespace gamecenter

using namespace gamecenter;

// ---------------------------------------------------------------- back end record

void EnsureGameCenterBackend()
{
    // Later calls change nothing, so each entry point that needs the back end may call this first.
    if (BackendSlot())
        return;
    auto backend = std::make_unique<Backend>();
    if (!s_RootDomain.load())
        s_RootDomain = ScriptingGetRootDomain();
    backend->supported = GameKit().localPlayer;
    BackendSlot() = std::move(backend);
}

// False until EnsureGameCenterBackend has run, even on a device that has GameKit.
bool GameCenterIsSupported()
{
    return BackendSlot() && BackendSlot()->supported;
}

void SetGameCenterTextureHooks(const GameCenterTextureHooks& hooks)
{
    s_TextureHooks = hooks;
}

// ---------------------------------------------------------------- delivery

void ProcessGameCenterCallbackQueue()
{
    // The delivered method runs under the lock: a handler queueing from
    // another thread waits for it, one queueing from here re-enters.
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    // One record is delivered per call, so a backlog of three needs three calls.
    if (s_Queue.empty())
        return;
    // Copied, so the method name, callback and arguments stay valid while the managed method runs
    // and possibly queues more. New records go to the back, which leaves this one at the front for
    // the pop below.
    QueuedCallback record = s_Queue.front();
    ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
    if (PreparePlatformCall(record.method, &call))
    {
        // The callback object, if there is one, is the first managed parameter; the queued values
        // follow in order. A progress report thus arrives as the callback and then 1 or 0.
        if (record.callback)
            call.AddObject(record.callback->Target());
        for (const QueuedArgument& a : record.args)
        {
            switch (a.kind)
            {
            case QueuedArgument::kInt:
                call.AddInt(a.value);
                break;
            case QueuedArgument::kString:
                call.AddString(a.text.c_str());
                break;
            case QueuedArgument::kNullString:
                // The cast selects the overload for managed strings, so the method receives null
                // and not an empty text.
                call.AddString(static_cast<ScriptingStringPtr>(nullptr));
                break;
            }
        }
        CallGameCenterPlatform(call);
    }
    // Reached even if the method was not found; otherwise that record would block all those behind
    // it.
    s_Queue.pop_front();
}

size_t GameCenterQueuedCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    return s_Queue.size();
}

// ---------------------------------------------------------------- sign-in and the local user

namespace
{
// Null without GameKit support, which the getters below turn into false or an empty string.
std::shared_ptr<plat::gamekit::LocalPlayer> LocalPlayerIfSupported()
{
    return GameCenterIsSupported() ? plat::gamekit::LocalPlayer::localPlayer() : nullptr;
}

// Replaces the stored picture. The old handle is released before the new one is taken, both under
// the lock, so a reader on the main thread does not see the moment between them.
void StoreLocalUserImage(ScriptingObjectPtr image)
{
    if (!BackendSlot())
        return;
    Backend& b = *BackendSlot();
    std::lock_guard<std::mutex> lock(b.imageMutex);
    b.localUserImage.Release();
    b.localUserImage.AcquireStrong(image);
}

ScriptingObjectPtr StoredLocalUserImage()
{
    if (!BackendSlot())
        return nullptr;
    Backend& b = *BackendSlot();
    std::lock_guard<std::mutex> lock(b.imageMutex);
    return b.localUserImage.Target();
}

// One step of signing in; GameKit may call its handler several times. A view controller means the
// player must act, so it is shown and no result is reported yet. Without one the attempt has
// ended: the focus returns if a view had taken it, and the result is queued.
void SignInStep(const std::shared_ptr<plat::gamekit::LocalPlayer>& player,
                const std::shared_ptr<plat::ui::ViewController>& viewController, const plat::gamekit::ErrorPtr& error)
{
    if (viewController)
    {
        PresentOnRoot(viewController);
        s_SignInViewShown = true;
        SendApplicationFocus(false);
        return;
    }
    // Reads and clears the flag in one go, so the focus is given back once per shown view and not
    // at all if none was shown.
    if (s_SignInViewShown.exchange(false))
        SendApplicationFocus(true);
    // The player is null if it went away before the handler ran; that counts as a failed sign-in.
    if (player && player->isAuthenticated())
    {
        // Success is reported only after the photo attempt.
        player->loadPhotoForSize(
            0,
            [](std::shared_ptr<plat::ui::Image> image, plat::gamekit::ErrorPtr photoError)
            {
                {
                    // The scope covers only the texture work; queueing below needs no attached
                    // thread.
                    ThreadScope scope;
                    // A failed photo does not fail the sign-in: the default picture is stored and
                    // 1 is still reported.
                    ScriptingObjectPtr texture = ImageFromPhotoResult(image.get(), photoError.get());
                    StoreLocalUserImage(texture);
                }
                QueueGameCenterCallback("AuthenticateCallbackWrapper", nullptr, {QueuedInt(1), QueuedString(nullptr)});
            });
        return;
    }
    QueueGameCenterCallback("AuthenticateCallbackWrapper", nullptr,
                            {QueuedInt(0), QueuedString(error ? error->localizedDescription.c_str() : nullptr)});
}
} // namespace

// Answers at once, inside this call, if GameKit is missing or the player is already signed in.
// Otherwise the result comes later through the queue, from SignInStep. EnsureGameCenterBackend
// must have run before, or the answer is that Game Center is not supported.
void GameCenterAuthenticate()
{
    if (!GameCenterIsSupported())
    {
        ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
        if (PreparePlatformCall("AuthenticateCallbackWrapper", &call))
        {
            call.AddInt(0);
            call.AddString("GameCenter is not supported");
            CallGameCenterPlatform(call);
        }
        return;
    }
    auto player = plat::gamekit::LocalPlayer::localPlayer();
    if (player->isAuthenticated())
    {
        ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
        if (PreparePlatformCall("AuthenticateCallbackWrapper", &call))
        {
            call.AddInt(1);
            call.AddString(static_cast<ScriptingStringPtr>(nullptr));
            CallGameCenterPlatform(call);
        }
        return;
    }
    // The handlers see the then current local player, held weakly.
    std::weak_ptr<plat::gamekit::LocalPlayer> weak = player;
    if (plat::gamekit::LocalPlayer::RespondsTo("setAuthenticateHandler:"))
    {
        // The player keeps this handler, so a strong reference in it would make the player keep
        // itself alive.
        player->setAuthenticateHandler([weak](std::shared_ptr<plat::ui::ViewController> vc,
                                              plat::gamekit::ErrorPtr error) { SignInStep(weak.lock(), vc, error); });
    }
    else
    {
        // The older call presents its own sign-in view, so there is no controller to pass on.
        player->authenticateWithCompletionHandler([weak](plat::gamekit::ErrorPtr error)
                                                  { SignInStep(weak.lock(), nullptr, error); });
    }
}

bool GameCenterIsAuthenticated()
{
    auto player = LocalPlayerIfSupported();
    return player && player->isAuthenticated();
}

CoreString GameCenterGetUserName()
{
    auto player = LocalPlayerIfSupported();
    return player ? CoreString(player->alias().c_str()) : CoreString();
}

CoreString GameCenterGetUserID()
{
    auto player = LocalPlayerIfSupported();
    return player ? CoreString(player->playerID().c_str()) : CoreString();
}

bool GameCenterIsUnderage()
{
    auto player = LocalPlayerIfSupported();
    return player && player->isUnderage();
}

// For a signed-in player with nothing stored, the first call creates and stores the default
// picture and the next returns that same object. While signed out, each call makes a new default
// and replaces the stored one.
ScriptingObjectPtr GameCenterGetUserImage()
{
    if (GameCenterIsAuthenticated())
        if (ScriptingObjectPtr image = StoredLocalUserImage())
            return image;
    ScriptingObjectPtr image = DefaultUserImage();
    StoreLocalUserImage(image);
    return image;
}

// ---------------------------------------------------------------- friends and users

namespace
{
using Players = std::vector<std::shared_ptr<plat::gamekit::Player>>;
using UserCallback = std::function<void()>;
using FriendPredicate = std::function<bool(const plat::gamekit::Player&)>;

// Asks for one photo and hands it over under the index its user was sent with. Each answer adds
// one to the shared counter, and the one that reaches total runs userCallback.
void LoadUserPhoto(const std::shared_ptr<plat::gamekit::Player>& player, bool friendList, int index, int total,
                   UserCallback userCallback)
{
    player->loadPhotoForSize(
        0,
        [friendList, index, total, userCallback](std::shared_ptr<plat::ui::Image> image, plat::gamekit::ErrorPtr error)
        {
            {
                ThreadScope scope;
                ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
                if (PreparePlatformCall(friendList ? "SetFriendImage" : "SetUserImage", &call))
                {
                    // A failed photo still sends a picture, the default one.
                    call.AddObject(ImageFromPhotoResult(image.get(), error.get()));
                    call.AddInt(index);
                    CallGameCenterPlatform(call);
                }
            }
            // Shared by every batch in flight, as the photo counter always was.
            if (++s_PhotoCounter == total)
            {
                // With a total of 3, the third answer gets here. The counter is cleared before the
                // callback, so a batch started from it counts from 0.
                s_PhotoCounter = 0;
                userCallback();
            }
        });
}

// Sends a list of players to the managed side: first the count, then one record per index, then
// the photos as they arrive. userCallback runs after the last photo answer, so a caller is told
// once the pictures are in place too.
void ProcessUsers(const Players& players, bool friendList, UserCallback userCallback, FriendPredicate isFriend)
{
    ThreadScope scope;
    const int count = int(players.size());
    CallPlatformInts(friendList ? "ClearFriends" : "ClearUsers", {count});
    for (int i = 0; i < count; ++i)
    {
        const plat::gamekit::Player& p = *players[size_t(i)];
        // The default picture stands in until the photo answer for this index replaces it.
        GcUserProfileDataRecord record{MakeString(p.alias()), MakeString(p.playerID()), isFriend(p) ? 1 : 0,
                                       DefaultUserImage()};
        ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
        if (PreparePlatformCall(friendList ? "SetFriends" : "SetUser", &call))
        {
            call.AddStruct(&record);
            call.AddInt(i);
            CallGameCenterPlatform(call);
        }
        LoadUserPhoto(players[size_t(i)], friendList, i, count, userCallback);
    }
    // Without players no photo answer would ever run the callback.
    if (count == 0)
        userCallback();
}

// Marks a user as a friend if the player ID is in the friend list. A null list, passed when
// loading friends failed, marks everyone as not a friend.
void ProcessNonFriendUsersUsingNewAPI(const Players& players, UserCallback userCallback, const Players* friends)
{
    std::set<std::string> ids;
    if (friends)
        for (const auto& f : *friends)
            ids.insert(f->playerID());
    ProcessUsers(players, false, std::move(userCallback),
                 [ids](const plat::gamekit::Player& p) { return ids.count(p.playerID()) != 0; });
}

// Turns identifiers into players and passes them to ProcessUsers. No identifiers, or a failed
// load, runs userCallback without sending a clear, so the managed list stays as it was.
void LoadUserIds(const std::vector<std::string>& ids, bool friendList, UserCallback userCallback)
{
    if (ids.empty())
    {
        userCallback();
        return;
    }
    plat::gamekit::Player::loadPlayersForIdentifiers(
        ids,
        [friendList, userCallback](Players players, plat::gamekit::ErrorPtr error)
        {
            if (error)
            {
                userCallback();
                return;
            }
            if (friendList)
            {
                // These identifiers came from the friend list itself, so each player is marked as
                // a friend without a lookup.
                ProcessUsers(players, true, userCallback, [](const plat::gamekit::Player&) { return true; });
                return;
            }
            auto local = plat::gamekit::LocalPlayer::localPlayer();
            // Where this selector exists, friendship is found by a second request and a comparison
            // of IDs; otherwise each player is asked directly further down.
            if (plat::gamekit::LocalPlayer::RespondsTo("loadFriendPlayersWithCompletionHandler:"))
            {
                // The players are captured by copy because they must last until the friends
                // arrive. The friends are passed by address, which is enough as they are read
                // before the call returns.
                local->loadFriendPlayersWithCompletionHandler(
                    [players, userCallback](Players friends, plat::gamekit::ErrorPtr friendsError)
                    { ProcessNonFriendUsersUsingNewAPI(players, userCallback, friendsError ? nullptr : &friends); });
                return;
            }
            ProcessUsers(players, false, userCallback, [](const plat::gamekit::Player& p) { return p.isFriend(); });
        });
}

void LoadFriendsWith(UserCallback userCallback)
{
    auto local = plat::gamekit::LocalPlayer::localPlayer();
    if (plat::gamekit::LocalPlayer::RespondsTo("loadFriendPlayersWithCompletionHandler:"))
    {
        local->loadFriendPlayersWithCompletionHandler(
            [userCallback](Players friends, plat::gamekit::ErrorPtr error) {
                // A failed load is handled as an empty list: the managed friends are cleared and
                // the callback still runs.
                ProcessUsers(error ? Players{} : friends, true, userCallback,
                             [](const plat::gamekit::Player&) { return true; });
            });
        return;
    }
    // The older call gives only identifiers, so the players behind them are loaded in a second
    // step.
    local->loadFriendsWithCompletionHandler([userCallback](std::vector<std::string> ids, plat::gamekit::ErrorPtr)
                                            { LoadUserIds(ids, true, userCallback); });
}
} // namespace

void GameCenterLoadFriends(ScriptingObjectPtr callback)
{
    // Sets up the back end itself, so friends can be requested before any sign-in call.
    EnsureGameCenterBackend();
    CallbackPtr held = HoldCallback(callback);
    // Without GameKit the request goes nowhere and the callback never comes.
    if (!GameCenterIsSupported())
        return;
    LoadFriendsWith([held] { QueueGameCenterCallback("TriggerFriendsCallbackWrapper", held, {QueuedInt(1)}); });
}

void GameCenterLoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    // Copied first, because the request continues after this function has returned.
    const std::vector<std::string> ids = StringsFromArray(userIds);
    CallbackPtr held = HoldCallback(callback);
    UserCallback done = [held] { QueueGameCenterCallback("TriggerUsersCallbackWrapper", held, {}); };
    // Tested before GameKit is looked at, so an empty request is answered even on a device without
    // it.
    if (ids.empty())
    {
        done();
        return;
    }
    if (!GameKit().player)
        return;
    LoadUserIds(ids, false, done);
}
