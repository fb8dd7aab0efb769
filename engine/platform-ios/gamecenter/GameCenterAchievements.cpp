// Sections: achievement descriptions, achievements and the progress cache,
// progress reports, reset, the achievements view.
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/core/log/Console.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"
#include "engine/platform-ios/gamecenter/GameCenterInternal.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "platform/gamekit/Achievement.h"
#include "platform/gamekit/AchievementDescription.h"
#include "platform/gamekit/GameCenterViewController.h"
#include "platform/uikit/Image.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using namespace gamecenter;

namespace
{
using AchievementPtr = std::shared_ptr<plat::gamekit::Achievement>;

// identifier -> achievement. Built by the first successful load or progress
// report, replaced by every later load, never cleared (a reset leaves it).
struct ProgressCache
{
    // Guards both fields below: game calls and GameKit's completion handlers reach the cache from
    // different threads.
    std::mutex mutex;
    // Kept apart from entries.empty(), because a player with no achievements gives a cache that is
    // built and empty. While false, a report loads the achievements first.
    bool built = false;
    std::map<std::string, AchievementPtr> entries;
};
ProgressCache& Cache()
{
    // Allocated once and not freed, so a handler that answers while the process is ending still
    // finds a live mutex and map.
    static auto* s_Cache = new ProgressCache();
    return *s_Cache;
}

// Copied into an achievement at the moment its progress is reported; a change affects later
// reports only.
std::atomic<bool> s_ShowCompletionBanner{false};
// Image answers received so far, failed ones included. The answer that brings it to the number of
// descriptions sets it back to 0.
std::atomic<int> s_DescriptionImageCounter{0};

void ConsoleLine(const char* format, const std::string& text)
{
    ConsolePrintf(format, text.c_str());
}

// ---------------------------------------------------------------- the achievements view

class AchievementWrapper : public plat::gamekit::GameCenterControllerDelegate
{
public:
    void showAchievementsUI();
    void gameCenterViewControllerDidFinish(plat::gamekit::GameCenterViewController* controller) override;

private:
    // Keeps the presented controller alive for as long as the wrapper lives.
    std::shared_ptr<plat::gamekit::GameCenterViewController> m_AchievementsView;
};

// Owner of the wrapper. GameCenterShowAchievementsUI fills it and the finish handler empties it.
std::unique_ptr<AchievementWrapper>& AchievementWrapperSlot()
{
    static auto* s_Wrapper = new std::unique_ptr<AchievementWrapper>();
    return *s_Wrapper;
}

void AchievementWrapper::showAchievementsUI()
{
    if (!GameKit().gameCenterViewController)
        return;
    m_AchievementsView = plat::gamekit::GameCenterViewController::Create();
    // The delegate is set before the view is presented, so closing the view reaches
    // gameCenterViewControllerDidFinish, which gives the focus back.
    m_AchievementsView->setGameCenterDelegate(this);
    m_AchievementsView->setViewState(plat::gamekit::kViewStateAchievements);
    PresentOnRoot(m_AchievementsView);
    SendApplicationFocus(false);
}

void AchievementWrapper::gameCenterViewControllerDidFinish(plat::gamekit::GameCenterViewController* controller)
{
    // The slot owns this object: keep it alive until the end of the call.
    std::unique_ptr<AchievementWrapper> self = std::move(AchievementWrapperSlot());
    if (controller)
        controller->dismissViewController(true, nullptr);
    SendApplicationFocus(true);
}

// ---------------------------------------------------------------- progress reports

void ReportSingleAchievement(const AchievementPtr& a, std::function<void(bool)> userCallback)
{
    // A null error is what GameKit reports on success, so the callback gets true only then.
    plat::gamekit::Achievement::reportAchievements({a}, [userCallback](plat::gamekit::ErrorPtr error)
                                                   { userCallback(error == nullptr); });
}

// Sends a report only if it raises the cached progress. With 40 cached, 60 is stored and sent,
// while 40 or 30 gives the callback false at once; with 100 cached, nothing more is sent for that
// identifier. An identifier not in the cache is added and sent whatever its percentage.
void ReportProgressWithCache(double percent, const std::string& identifier, std::function<void(bool)> userCallback)
{
    // Chosen under the lock but sent after it is released. The mutex is not recursive, so a
    // callback that ran at once and asked for cached progress would block on it.
    AchievementPtr toReport;
    {
        ProgressCache& cache = Cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.entries.find(identifier);
        if (it != cache.entries.end())
        {
            AchievementPtr a = it->second;
            if (!(a->percentComplete() >= 100.0 || percent <= a->percentComplete()))
            {
                a->setShowsCompletionBanner(s_ShowCompletionBanner);
                a->setPercentComplete(percent);
                toReport = a;
            }
        }
        else
        {
            // GameKit's load returns only achievements with reported progress, so a missing
            // identifier means a first report, not an unknown achievement.
            auto a = std::make_shared<plat::gamekit::Achievement>(identifier);
            a->setPercentComplete(percent);
            a->setShowsCompletionBanner(s_ShowCompletionBanner);
            cache.entries[a->identifier()] = a;
            cache.built = true;
            toReport = a;
        }
    }
    if (toReport)
        ReportSingleAchievement(toReport, std::move(userCallback));
    else
        userCallback(false);
}
} // namespace

// ---------------------------------------------------------------- achievement descriptions

void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    // Every handler below captures this holder, so it lives until the last image handler is gone.
    CallbackPtr held = HoldCallback(callback);
    if (!GameKit().achievementDescription)
        return;
    plat::gamekit::AchievementDescription::loadAchievementDescriptionsWithCompletionHandler(
        [held](std::vector<std::shared_ptr<plat::gamekit::AchievementDescription>> descriptions,
               plat::gamekit::ErrorPtr error)
        {
            if (error)
            {
                ConsoleLine("Failed to load achievement descriptions %s\n", error->localizedDescription);
                // Both calls go through the queue, which delivers in order: the list is emptied
                // before the callback is told.
                QueueGameCenterCallback("ClearAchievementDescriptions", nullptr, {QueuedInt(0)});
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held, {});
                return;
            }
            // Opened before the first managed string is made, since this handler may run on a
            // thread the runtime does not know yet.
            ThreadScope scope;
            const int count = int(descriptions.size());
            // The count goes over first; the calls that follow address entries by index, from 0 to
            // count - 1.
            CallPlatformInts("ClearAchievementDescriptions", {count});
            for (int i = 0; i < count; ++i)
            {
                const auto& d = descriptions[size_t(i)];
                // Filled by position, so the order must follow the record's fields. The null is
                // the image, which arrives later through SetAchievementDescriptionImage with the
                // same index.
                GcAchievementDescriptionDataRecord record{MakeString(d->identifier()),
                                                          MakeString(d->title()),
                                                          nullptr,
                                                          MakeString(d->achievedDescription()),
                                                          MakeString(d->unachievedDescription()),
                                                          d->isHidden() ? 1 : 0,
                                                          int32_t(d->maximumPoints())};
                ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
                if (PreparePlatformCall("SetAchievementDescription", &call))
                {
                    call.AddStruct(&record);
                    call.AddInt(i);
                    CallGameCenterPlatform(call);
                }
                // Requested even if the call above could not be prepared, because the completion
                // count expects one answer per description.
                d->loadImageWithCompletionHandler(
                    [held, i, count](std::shared_ptr<plat::ui::Image> image, plat::gamekit::ErrorPtr imageError)
                    {
                        // Counted before the error check: a failed image must count too, or the
                        // total would not be reached and the callback would not be queued.
                        ++s_DescriptionImageCounter;
                        if (!imageError)
                        {
                            // The image answer comes after the outer handler's scope may have
                            // ended, so it needs one of its own.
                            ThreadScope imageScope;
                            ManagedCall setImage(static_cast<ScriptingMethodPtr>(nullptr));
                            if (PreparePlatformCall("SetAchievementDescriptionImage", &setImage))
                            {
                                setImage.AddObject(TextureFromImage(image.get()));
                                setImage.AddInt(i);
                                CallGameCenterPlatform(setImage);
                            }
                        }
                        // Shared by overlapping loads, as the photo counter is.
                        int expected = count;
                        // With three descriptions, the first two answers find 1 and 2 and change
                        // nothing; the third finds 3, sets 0 and queues the callback. If two
                        // answers arrive together, the exchange lets only one through. It
                        // overwrites expected on failure, hence the local copy of count.
                        if (s_DescriptionImageCounter.compare_exchange_strong(expected, 0))
                            QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held, {});
                    });
            }
            // With no descriptions there is no image answer to queue the callback, so it is queued
            // here.
            if (count == 0)
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held, {});
        });
}

// ---------------------------------------------------------------- achievements

void GameCenterLoadAchievements(ScriptingObjectPtr callback)
{
    CallbackPtr held = HoldCallback(callback);
    if (!GameKit().achievement)
        return;
    plat::gamekit::Achievement::loadAchievementsWithCompletionHandler(
        [held](std::vector<AchievementPtr> achievements, plat::gamekit::ErrorPtr error)
        {
            ThreadScope scope;
            ScriptingClassPtr elementClass = AchievementDataClass();
            if (!elementClass)
                return;
            ScriptingArrayPtr array = nullptr;
            if (error)
            {
                ConsoleLine("Failed to load achievements %s\n", error->localizedDescription);
                // On failure the managed side still gets an array, an empty one, and the progress
                // cache keeps what it had.
                array = ScriptingArrayNew(elementClass, sizeof(GcAchievementDataRecord), 0);
            }
            else
            {
                array = ScriptingArrayNew(elementClass, sizeof(GcAchievementDataRecord), achievements.size());
                // Gathered outside the lock and moved in whole, so identifiers absent from this
                // load disappear from the cache.
                std::map<std::string, AchievementPtr> fresh;
                for (size_t i = 0; i < achievements.size(); ++i)
                {
                    const AchievementPtr& a = achievements[i];
                    ConsolePrintf("Nr %d: %s - %d - %s\n", int(i), a->identifier().c_str(), a->isCompleted() ? 1 : 0,
                                  DateDescription(a->lastReportedDate()).c_str());
                    fresh[a->identifier()] = a;
                    // The date is in seconds since 1970; the cast drops the fraction.
                    GcAchievementDataRecord record{MakeString(a->identifier()), a->percentComplete(),
                                                   a->isCompleted() ? 1 : 0, a->isHidden() ? 1 : 0,
                                                   int32_t(a->lastReportedDate())};
                    // The array holds the records inline, so each one is copied into its slot and
                    // its size must equal the managed element's size.
                    std::memcpy(ScriptingArrayElementAddress(array, i, sizeof record), &record, sizeof record);
                }
                // The lock ends with this block. The managed call below runs without it and may
                // itself report progress, which takes the same mutex.
                ProgressCache& cache = Cache();
                std::lock_guard<std::mutex> lock(cache.mutex);
                cache.entries = std::move(fresh);
                cache.built = true;
            }
            ManagedCall call(static_cast<ScriptingMethodPtr>(nullptr));
            // Called straight from the completion handler, not through the queue, because the
            // queue carries only integers and strings and this call needs an array.
            if (PreparePlatformCall("AchievementCallbackWrapper", &call))
            {
                call.AddObject(held->Target());
                call.AddArray(array);
                CallGameCenterPlatform(call);
            }
        });
}

void GameCenterReportProgress(const CoreString& identifier, double percent, ScriptingObjectPtr callback)
{
    CallbackPtr held = HoldCallback(callback);
    // Both outcomes pass through the queue, so the managed callback runs in
    // ProcessGameCenterCallbackQueue and not on GameKit's thread.
    std::function<void(bool)> userCallback = [held](bool success)
    { QueueGameCenterCallback("ProgressCallbackWrapper", held, {QueuedInt(success ? 1 : 0)}); };
    // Copied because the load handler below can run after the caller's string is gone.
    const std::string id = identifier.c_str();
    if (!GameKit().achievement)
        return;
    bool built = false;
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        built = Cache().built;
    }
    if (built)
    {
        ReportProgressWithCache(percent, id, userCallback);
        return;
    }
    // The first report fetches the known progress, so that a value below what GameKit already has
    // is not sent.
    plat::gamekit::Achievement::loadAchievementsWithCompletionHandler(
        [id, percent, userCallback](std::vector<AchievementPtr> achievements, plat::gamekit::ErrorPtr error)
        {
            // The cache stays unbuilt here, so the next report tries the load again.
            if (error)
            {
                userCallback(false);
                return;
            }
            {
                ProgressCache& cache = Cache();
                std::lock_guard<std::mutex> lock(cache.mutex);
                // Checked again because another load or report may have built the cache while this
                // one was waiting; its entries can hold newer progress and must not be
                // overwritten.
                if (!cache.built)
                {
                    for (const AchievementPtr& a : achievements)
                        cache.entries[a->identifier()] = a;
                    cache.built = true;
                }
            }
            // Must stay outside the block above: it locks the same mutex.
            ReportProgressWithCache(percent, id, userCallback);
        });
}

// Answers from the cache alone and starts no load, so before the first load or report it returns
// false. On false, percent is left untouched; a null percent just asks whether the identifier is
// cached.
bool GameCenterCachedProgress(const CoreString& identifier, double* percent)
{
    ProgressCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.entries.find(identifier.c_str());
    if (it == cache.entries.end())
        return false;
    if (percent)
        *percent = it->second->percentComplete();
    return true;
}

void GameCenterResetAllAchievements()
{
    if (!GameKit().achievement)
        return;
    // The managed side receives 1 for success and 0 for an error.
    plat::gamekit::Achievement::resetAchievementsWithCompletionHandler(
        [](plat::gamekit::ErrorPtr error)
        { QueueGameCenterCallback("TriggerResetAchievementCallback", nullptr, {QueuedInt(error ? 0 : 1)}); });
}

void GameCenterSetShowCompletionBanner(bool show)
{
    s_ShowCompletionBanner = show;
}

bool GameCenterShowCompletionBanner()
{
    return s_ShowCompletionBanner;
}

void GameCenterShowAchievementsUI()
{
    // Needed again after each closed view, since the finish handler takes the wrapper out of the
    // slot and destroys it.
    if (!AchievementWrapperSlot())
        AchievementWrapperSlot() = std::make_unique<AchievementWrapper>();
    AchievementWrapperSlot()->showAchievementsUI();
}

namespace gamecenter
{
// Returns the cache, the banner flag, the image counter and the view wrapper to their starting
// state. The cache lock is dropped before the rest is reset.
void ResetAchievementsForTests()
{
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        Cache().entries.clear();
        Cache().built = false;
    }
    s_ShowCompletionBanner = false;
    s_DescriptionImageCounter = 0;
    AchievementWrapperSlot().reset();
}
} // namespace gamecenter
