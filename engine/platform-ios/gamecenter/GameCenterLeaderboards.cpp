// Sections: score reports, score loading for the platform and for leaderboard
// objects, the leaderboard holders, the leaderboards view.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/log/Console.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"
#include "engine/platform-ios/gamecenter/GameCenterInternal.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "platform/gamekit/GameCenterViewController.h"
#include "platform/gamekit/Leaderboard.h"
#include "platform/gamekit/Player.h"
#include "platform/gamekit/Score.h"

#include <cstring>
#include <map>
#include <mutex>

using namespace gamecenter;

namespace
{
using LeaderboardPtr = std::shared_ptr<plat::gamekit::Leaderboard>;
using ScorePtr = std::shared_ptr<plat::gamekit::Score>;

// The native side of a managed leaderboard object: the query (null until
// made) and a handle on the object the results go to. The object's native
// field holds the holder's id; a stale or forged id finds nothing.
struct LeaderboardHolder
{
    // Guards `leaderboard`, which the creation callback may set on GameKit's thread while the main
    // thread asks whether it is loading. `object` needs no lock: it is set before the holder is
    // shared and not changed afterwards.
    std::mutex mutex;
    LeaderboardPtr leaderboard;
    CallbackPtr object;
};
using HolderPtr = std::shared_ptr<LeaderboardHolder>;

// Maps the ids stored in managed objects to their holders. Ids start at 1, which leaves 0 to mean
// "no holder", and they are not reused: an id left over from an erased holder can't reach a newer
// one.
struct HolderTable
{
    std::mutex mutex;
    std::map<intptr_t, HolderPtr> holders;
    intptr_t nextId = 1;
};
HolderTable& Holders()
{
    // Allocated once and not deleted, so the table stays valid for completion handlers and threads
    // still running while the process exits.
    static auto* s_Table = new HolderTable();
    return *s_Table;
}

// Gives the address of the id inside the managed object itself, computed as the object's start
// plus the field's offset. Null when there is no object or its class lacks the field. Callers use
// the address straight away and don't keep it beyond their own call.
intptr_t* NativeHandleField(ScriptingObjectPtr object)
{
    if (!object)
        return nullptr;
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), "m_NativeLeaderboard");
    if (!field)
        return nullptr;
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

HolderPtr FindHolder(ScriptingObjectPtr object)
{
    intptr_t* field = NativeHandleField(object);
    if (!field || *field == 0)
        return nullptr;
    HolderTable& t = Holders();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.holders.find(*field);
    // Returns a shared reference taken under the lock. The holder then survives a Dispose or a new
    // load that erases its table entry while the caller still works with it.
    return it == t.holders.end() ? nullptr : it->second;
}

void FillScore(GcScoreDataRecord& out, const plat::gamekit::Score& s)
{
    // Managed code receives the 64-bit score as two 32-bit halves. Going through unsigned types
    // keeps the bit pattern and makes the shift well defined for negative scores. 5000000000 gives
    // valueHigh 1 and valueLow 705032704; -1 gives -1 in both halves.
    const uint64_t v = uint64_t(s.value());
    out.leaderboardIdentifier = MakeString(s.leaderboardIdentifier());
    out.valueLow = int32_t(uint32_t(v & 0xffffffffu));
    out.valueHigh = int32_t(uint32_t(v >> 32));
    out.date = int32_t(s.date());
    out.formattedValue = MakeString(s.formattedValue());
    out.playerID = MakeString(s.playerID());
    out.rank = int32_t(s.rank());
}

void SetLeaderboardExtras(const plat::gamekit::Leaderboard& lb, ScriptingObjectPtr object)
{
    // The local player may have no score on this leaderboard. SetLocalScore is then left out,
    // while the range and the title are sent in either case.
    if (ScorePtr local = lb.localPlayerScore())
    {
        GcScoreDataRecord record{};
        FillScore(record, *local);
        ManagedCall call = ManagedCall::ByName(object, "SetLocalScore");
        call.AddStruct(&record);
        ScriptingExceptionPtr ex = nullptr;
        call.Invoke(&ex);
    }
    {
        ManagedCall call = ManagedCall::ByName(object, "SetMaxRange");
        call.AddInt(int32_t(lb.maxRange()));
        ScriptingExceptionPtr ex = nullptr;
        call.Invoke(&ex);
    }
    {
        ManagedCall call = ManagedCall::ByName(object, "SetTitle");
        call.AddString(MakeString(lb.title()));
        ScriptingExceptionPtr ex = nullptr;
        call.Invoke(&ex);
    }
}

// Loads the scores of `lb`; with a leaderboard object the results go to it
// and the callback is queued, without one they go straight to the platform.
void LoadScoresInto(const LeaderboardPtr& lb, CallbackPtr object, CallbackPtr callback)
{
    // The handler captures `lb` so that the query still exists when SetLeaderboardExtras reads
    // from it, and both references so that the managed objects are not collected before the answer
    // arrives.
    lb->loadScoresWithCompletionHandler(
        [lb, object, callback](std::vector<ScorePtr> scores, plat::gamekit::ErrorPtr error)
        {
            // Has to come first and last for the whole handler: GameKit answers on its own thread,
            // and creating the array and strings or calling managed methods needs a thread
            // attached to the runtime.
            ThreadScope scope;
            ScriptingClassPtr elementClass = ScoreDataClass();
            // On an error the array is empty rather than null, so the platform wrapper still
            // receives a result without scores. It is null only when the element class can't be
            // found, and the loop below then does not run.
            ScriptingArrayPtr array =
                elementClass ? ScriptingArrayNew(elementClass, sizeof(GcScoreDataRecord), error ? 0 : scores.size())
                             : nullptr;
            if (error)
            {
                ConsolePrintf("Failed to load scores %s\n", error->localizedDescription.c_str());
                // A failed load leaves the leaderboard object's scores as they were; only the
                // callback hears of it, with 0 for failure.
                if (object)
                    QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {QueuedInt(0)});
            }
            else
            {
                for (size_t i = 0; i < scores.size() && array; ++i)
                {
                    const plat::gamekit::Score& s = *scores[i];
                    ConsolePrintf("Nr %d: %s - %s - %s\n", int(i), s.playerID().c_str(), s.formattedValue().c_str(),
                                  DateDescription(s.date()).c_str());
                    GcScoreDataRecord record{};
                    FillScore(record, s);
                    // Copies the finished record as raw bytes, so GcScoreDataRecord must match the
                    // managed struct field for field. The static_assert on its size catches a
                    // changed total, not two swapped fields of equal size.
                    std::memcpy(ScriptingArrayElementAddress(array, i, sizeof record), &record, sizeof record);
                }
                if (object)
                {
                    ScriptingObjectPtr target = object->Target();
                    ScriptingClassPtr klass = target ? ScriptingObjectGetClass(target) : nullptr;
                    if (klass && FindMethodByName(klass, "SetScores"))
                    {
                        ManagedCall call = ManagedCall::ByName(target, "SetScores");
                        call.AddArray(array);
                        ScriptingExceptionPtr ex = nullptr;
                        call.Invoke(&ex);
                    }
                    // The object is filled completely before the success record is queued. Queued
                    // first, the callback could run on the main thread while scores, range or
                    // title were still missing.
                    if (target)
                        SetLeaderboardExtras(*lb, target);
                    QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {QueuedInt(1)});
                }
            }
            if (!object)
            {
                // Starts without a method; PreparePlatformCall supplies it, or returns false and
                // the call is skipped. The arguments follow the order of the managed method:
                // callback first, then the scores.
                ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
                if (PreparePlatformCall("ScoreLoaderCallbackWrapper", &call))
                {
                    call.AddObject(callback->Target());
                    call.AddArray(array);
                    CallGameCenterPlatform(call);
                }
            }
        });
}

// Hands a new query to `callback` exactly once on each path it takes itself: at once for no ids or
// the id-based form, and from GameKit's answer when players must be looked up first. Callers must
// cope with both timings. The pointer to the ids need only be valid during this call.
void PerformCreateLeaderboard(const std::vector<std::string>* ids, std::function<void(LeaderboardPtr)> callback)
{
    if (!ids)
    {
        callback(plat::gamekit::Leaderboard::Create());
        return;
    }
    if (plat::gamekit::Player::RespondsTo("loadPlayersForIdentifiers:withCompletionHandler:"))
    {
        // The lambda takes its own copy of the ids because the caller's vector may be gone by the
        // time GameKit answers.
        plat::gamekit::Player::loadPlayersForIdentifiers(
            *ids,
            [ids = *ids, callback](std::vector<std::shared_ptr<plat::gamekit::Player>> players,
                                   plat::gamekit::ErrorPtr error)
            {
                if (error)
                {
                    // Joins the ids for the log: "a" and "b" become "a, b", with the separator
                    // left out while the list is empty.
                    std::string list;
                    for (const std::string& id : ids)
                        list += (list.empty() ? "" : ", ") + id;
                    ConsolePrintf("Failed to init leaderboard with player ids %s\n", list.c_str());
                    // A failed player look-up falls back to a query without a player list, so the
                    // load goes on and the caller still gets an answer.
                    callback(plat::gamekit::Leaderboard::Create());
                    return;
                }
                callback(plat::gamekit::Leaderboard::WithPlayers(players));
            });
        return;
    }
    callback(plat::gamekit::Leaderboard::WithPlayerIDs(*ids));
}

// ---------------------------------------------------------------- the leaderboards view

class LeaderboardWrapper : public plat::gamekit::GameCenterControllerDelegate
{
public:
    // Shows the leaderboards view and acts as its delegate. The view is given a plain `this`, so
    // LeaderboardWrapperSlot has to own the wrapper for as long as the view is up.
    void showLeaderboardUI(const char* identifier, int32_t timeScope);
    void gameCenterViewControllerDidFinish(plat::gamekit::GameCenterViewController* controller) override;

private:
    std::shared_ptr<plat::gamekit::GameCenterViewController> m_LeaderboardController;
};

std::unique_ptr<LeaderboardWrapper>& LeaderboardWrapperSlot()
{
    static auto* s_Wrapper = new std::unique_ptr<LeaderboardWrapper>();
    return *s_Wrapper;
}

void LeaderboardWrapper::showLeaderboardUI(const char* identifier, int32_t timeScope)
{
    if (!GameKit().gameCenterViewController)
        return;
    m_LeaderboardController = plat::gamekit::GameCenterViewController::Create();
    m_LeaderboardController->setGameCenterDelegate(this);
    m_LeaderboardController->setViewState(plat::gamekit::kViewStateLeaderboards);
    // The time scope only means something for a chosen leaderboard.
    if (identifier)
    {
        m_LeaderboardController->setLeaderboardIdentifier(identifier);
        m_LeaderboardController->setLeaderboardTimeScope(timeScope);
    }
    // Everything is configured before the view is presented. The player then loses focus, and
    // gameCenterViewControllerDidFinish gives it back; the two calls have to stay paired.
    PresentOnRoot(m_LeaderboardController);
    SendApplicationFocus(false);
}

void LeaderboardWrapper::gameCenterViewControllerDidFinish(plat::gamekit::GameCenterViewController* controller)
{
    // Moving the wrapper out of the slot empties it for the next showing, yet keeps this object
    // alive until the function returns. Resetting the slot here instead would destroy the wrapper,
    // and its reference to the controller, in the middle of its own method.
    std::unique_ptr<LeaderboardWrapper> self = std::move(LeaderboardWrapperSlot());
    if (controller)
        controller->dismissViewController(true, nullptr);
    SendApplicationFocus(true);
}
} // namespace

// ---------------------------------------------------------------- scores

void GameCenterReportScore(int64_t score, const CoreString& identifier, ScriptingObjectPtr callback)
{
    CallbackPtr held = HoldCallback(callback);
    if (!GameKit().score)
        return;
    // Uses the initializer that takes a leaderboard identifier where GameKit has it, and the older
    // category form otherwise; both receive the same text.
    ScorePtr s = plat::gamekit::Score::RespondsTo("initWithLeaderboardIdentifier:")
                     ? plat::gamekit::Score::WithLeaderboardIdentifier(identifier.c_str())
                     : plat::gamekit::Score::WithCategory(identifier.c_str());
    s->setValue(score);
    // The handler may run on GameKit's thread, so the result is queued for the main thread: 1 for
    // success, 0 for an error. `held` keeps the managed callback alive until then.
    plat::gamekit::Score::reportScores(
        {s}, [held](plat::gamekit::ErrorPtr error)
        { QueueGameCenterCallback("ScoreCallbackWrapper", held, {QueuedInt(error ? 0 : 1)}); });
}

void GameCenterLoadScores(const CoreString& identifier, ScriptingObjectPtr callback)
{
    CallbackPtr held = HoldCallback(callback);
    if (!GameKit().leaderboard)
        return;
    LeaderboardPtr lb = plat::gamekit::Leaderboard::Create();
    lb->setIdentifier(identifier.c_str());
    lb->setTimeScope(plat::gamekit::kTimeScopeAllTime);
    // The single top score of all time.
    lb->setRange({1, 1});
    // Without a leaderboard object the scores go to the platform's ScoreLoaderCallbackWrapper
    // directly on the answering thread, not through the queue.
    LoadScoresInto(lb, nullptr, held);
}

// Each call gives the object a new holder and a new query. For an object whose field holds 1, the
// load erases entry 1, stores the holder under the next id, say 2, and writes 2 into the field, so
// GameCenterLeaderboardIsLoading now asks about the newer query.
void GameCenterLeaderboardLoadScores(ScriptingObjectPtr leaderboard, const CoreString& identifier, int32_t location,
                                     int32_t length, ScriptingArrayPtr playerIds, int32_t playerScope,
                                     int32_t timeScope, ScriptingObjectPtr callback)
{
    intptr_t* field = NativeHandleField(leaderboard);
    if (!field)
        return;
    auto holder = std::make_shared<LeaderboardHolder>();
    holder->object = HoldCallback(leaderboard);
    {
        HolderTable& t = Holders();
        std::lock_guard<std::mutex> lock(t.mutex);
        // A holder stored earlier is replaced; its load still finishes on its own.
        t.holders.erase(*field);
        const intptr_t id = t.nextId++;
        t.holders[id] = holder;
        *field = id;
    }
    CallbackPtr held = HoldCallback(callback);
    if (!GameKit().leaderboard)
        return;
    std::vector<std::string> ids;
    // Only a null array means "no player list". An empty one still counts as given and takes the
    // path for ids.
    const bool haveIds = playerIds != nullptr;
    if (haveIds)
        ids = StringsFromArray(playerIds);
    // Copied because the creation callback may run after this function has returned, when the
    // caller's identifier no longer exists.
    const std::string id = identifier.c_str();
    PerformCreateLeaderboard(haveIds ? &ids : nullptr,
                             [holder, held, id, location, length, playerScope, timeScope](LeaderboardPtr lb)
                             {
                                 {
                                     // The lock covers only the assignment and is released before
                                     // the load starts, so a main-thread IsLoading call does not
                                     // wait behind GameKit.
                                     std::lock_guard<std::mutex> lock(holder->mutex);
                                     holder->leaderboard = lb;
                                 }
                                 lb->setIdentifier(id);
                                 lb->setTimeScope(timeScope);
                                 lb->setPlayerScope(playerScope);
                                 // The range is a start and a count, not a start and an end:
                                 // location 11 with length 10 asks for ranks 11 to 20.
                                 lb->setRange({location, length});
                                 LoadScoresInto(lb, holder->object, held);
                             });
}

bool GameCenterLeaderboardIsLoading(ScriptingObjectPtr leaderboard)
{
    HolderPtr holder = FindHolder(leaderboard);
    if (!holder)
        return false;
    std::lock_guard<std::mutex> lock(holder->mutex);
    // The query is null until PerformCreateLeaderboard has delivered it, so it is tested before
    // being asked.
    return holder->leaderboard && holder->leaderboard->isLoading();
}

void GameCenterLeaderboardDispose(ScriptingObjectPtr leaderboard)
{
    intptr_t* field = NativeHandleField(leaderboard);
    if (!field || *field == 0)
        return;
    HolderTable& t = Holders();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Drops the table's reference only. A load under way holds the holder through its own captures
    // and still finishes; the zero written next makes later look-ups and disposals stop early.
    t.holders.erase(*field);
    *field = 0;
}

void GameCenterShowLeaderboardUI(const char* identifier, int32_t timeScope)
{
    // The slot is empty on first use and again after each closed view, so a wrapper is made when
    // needed.
    if (!LeaderboardWrapperSlot())
        LeaderboardWrapperSlot() = std::make_unique<LeaderboardWrapper>();
    LeaderboardWrapperSlot()->showLeaderboardUI(identifier, timeScope);
}

namespace gamecenter
{
void ResetLeaderboardsForTests()
{
    {
        HolderTable& t = Holders();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Clears the holders but lets `nextId` run on, so ids still stored in managed objects from
        // an earlier test find nothing.
        t.holders.clear();
    }
    LeaderboardWrapperSlot().reset();
}
} // namespace gamecenter
