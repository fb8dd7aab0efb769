#pragma once
// What the parts of the Game Center back end share: the GameKit class table,
// managed records as the managed side lays them out, the callback object
// references that completion handlers carry, the two ways into managed code
// and image conversion.
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class Image;
class ViewController;
} // namespace plat::ui
namespace plat::gamekit
{
struct Error;
}

namespace gamecenter
{
// ---- GameKit class table, filled once by name
struct GameKitClasses
{
    bool leaderboardViewController = false;
    bool score = false;
    bool achievement = false;
    bool achievementDescription = false;
    bool leaderboard = false;
    bool player = false;
    bool achievementViewController = false;
    bool gameCenterViewController = false;
    bool localPlayer = false;
};
// Runs the one-time look-up on first use.
const GameKitClasses& GameKit();
// Forgets the table, the back end, the queue, the caches, the views and
// every process-wide value (tests).
void ResetForTests();
void ResetAchievementsForTests();
void ResetLeaderboardsForTests();

// ---- managed records (layouts of the managed value types)
struct GcUserProfileDataRecord
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
struct GcAchievementDescriptionDataRecord
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image;
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};
struct GcAchievementDataRecord
{
    ScriptingStringPtr identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
struct GcScoreDataRecord
{
    ScriptingStringPtr leaderboardIdentifier;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};
static_assert(sizeof(GcAchievementDataRecord) == 32, "managed array element of 32 bytes");
static_assert(sizeof(GcScoreDataRecord) == 48, "managed array element of 48 bytes");

// A date (seconds since 1970) as the platform describes one in its logs:
// "2026-12-31 21:58:37 +0000" (UTC).
std::string DateDescription(double secondsSince1970);

// ---- managed classes of the GameCenter module (null when the module assembly is missing)
ScriptingClassPtr PlatformClass();
ScriptingClassPtr AchievementDataClass();
ScriptingClassPtr ScoreDataClass();

// ---- callback objects held across threads
// A strong handle on a managed callback object, released with the last reference.
class CallbackRef
{
public:
    explicit CallbackRef(ScriptingObjectPtr object) { m_Handle.AcquireStrong(object); }
    ~CallbackRef() { m_Handle.Release(); }
    CallbackRef(const CallbackRef&) = delete;
    CallbackRef& operator=(const CallbackRef&) = delete;
    ScriptingObjectPtr Target() const { return m_Handle.Target(); }

private:
    ScriptingObjectHandle m_Handle;
};
using CallbackPtr = std::shared_ptr<CallbackRef>;
inline CallbackPtr HoldCallback(ScriptingObjectPtr object)
{
    return std::make_shared<CallbackRef>(object);
}

// Attaches a thread other than the main thread to the scripting root domain
// for the scope; nothing on the main thread or an attached thread.
class ThreadScope
{
public:
    ThreadScope();
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

private:
    void* m_Thread = nullptr;
};

// ---- calls into GameCenterPlatform
// A call of the named static method; false (and nothing to fill) when the
// method is missing, which is reported.
bool PreparePlatformCall(const char* method, ManagedCall* out);
// Invokes a prepared call on this thread ("direct"), attaching it first.
void CallGameCenterPlatform(ManagedCall& call);
// Convenience: direct call with integer arguments only.
void CallPlatformInts(const char* method, std::initializer_list<int32_t> args);

// Arguments of a queued call, kept as native values until delivery on the
// main thread, so no managed object lives in memory the collector does not
// see; the callback object is held by its handle.
struct QueuedArgument
{
    enum Kind
    {
        kInt,
        kString,
        kNullString,
    } kind;
    int32_t value;
    std::string text;
};
inline QueuedArgument QueuedInt(int32_t v)
{
    return {QueuedArgument::kInt, v, {}};
}
inline QueuedArgument QueuedString(const char* s)
{
    return s ? QueuedArgument{QueuedArgument::kString, 0, s} : QueuedArgument{QueuedArgument::kNullString, 0, {}};
}
// Appends a record; the callback object (when given) becomes the first argument.
void QueueGameCenterCallback(const char* method, CallbackPtr callback, std::vector<QueuedArgument> args);

// ---- images
ScriptingObjectPtr TextureFromImage(const plat::ui::Image* image);
ScriptingObjectPtr DefaultUserImage();
ScriptingObjectPtr ImageFromPhotoResult(const plat::ui::Image* image, const plat::gamekit::Error* error);

// Managed string from UTF-8 text; null for a null pointer.
ScriptingStringPtr MakeString(const std::string* text);
ScriptingStringPtr MakeString(const std::string& text);
// The UTF-8 strings of a managed string array (null entries become "").
std::vector<std::string> StringsFromArray(ScriptingArrayPtr array);

// Presents a Game Center view on the shell's root view controller.
void PresentOnRoot(const std::shared_ptr<plat::ui::ViewController>& controller);
} // namespace gamecenter
