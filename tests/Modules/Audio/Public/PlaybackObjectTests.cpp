// The module's hooks over the registered playback objects: each walk in
// registration order, quitting in its three steps, the after-render walk
// clearing the second flag and calling only the objects whose first is set.
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioPlaybackObjects.h"
#include "engine/core/registration/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string s_Log;

// Writes each call with its arguments into the shared log, so one string comparison checks which
// hooks ran, on which object and in what order.
class StandIn : public AudioPlaybackObject
{
public:
    explicit StandIn(const char* name) : m_Name(name) {}
    void BeginQuit() override { s_Log += m_Name + ".begin "; }
    intptr_t StopForQuit(int32_t mode) override
    {
        s_Log += m_Name + ".stop(" + std::to_string(mode) + ") ";
        // The result depends on the name's length, 41 for "a" and 42 for "bb", so the log shows
        // that FinishQuit gets the value its own object returned.
        return 40 + intptr_t(m_Name.size());
    }
    void FinishQuit(intptr_t stopResult) override { s_Log += m_Name + ".finish(" + std::to_string(stopResult) + ") "; }
    void AfterRender() override { s_Log += m_Name + ".render "; }
    void SceneLoaded() override { s_Log += m_Name + ".scene "; }
    void FourthHook() override { s_Log += m_Name + ".fourth "; }
    void FifthHook() override { s_Log += m_Name + ".fifth "; }

private:
    std::string m_Name;
};
} // namespace

TEST(AudioPlaybackObjects, TheHooksWalkTheRegisteredObjectsInOrder)
{
    IAudio* audio = GetAudioInterface();
    ASSERT_NE(audio, nullptr);
    StandIn a("a"), bb("bb");
    // The two numbers become flags[0] and flags[1] of the entry.
    RegisterAudioPlaybackObject(&a, 1, 1);
    RegisterAudioPlaybackObject(&bb, 0, 1);
    // Had this replaced the entry, flags[0] would be 0 and "a.render" would be missing below.
    RegisterAudioPlaybackObject(&a, 0, 0); // already registered: kept as it was

    s_Log.clear();
    audio->QuitHook();
    // One object goes through all three steps before the next begins.
    EXPECT_EQ(s_Log, "a.begin a.stop(0) a.finish(41) bb.begin bb.stop(0) bb.finish(42) ");

    s_Log.clear();
    audio->AfterRenderHook();
    EXPECT_EQ(s_Log, "a.render ") << "only the object whose first flag is set";
    EXPECT_EQ(FindAudioPlaybackEntry(&a)->flags[1], 0);
    // Cleared although bb was not called: the second flag is reset whatever the first one says.
    EXPECT_EQ(FindAudioPlaybackEntry(&bb)->flags[1], 0);
    EXPECT_EQ(FindAudioPlaybackEntry(&a)->flags[0], 1);

    s_Log.clear();
    audio->SceneLoadedHook();
    audio->FourthHook();
    audio->FifthHook();
    EXPECT_EQ(s_Log, "a.scene bb.scene a.fourth bb.fourth a.fifth bb.fifth ");

    // The list holds pointers to locals of this test, so both must be taken out before they go out
    // of scope.
    UnregisterAudioPlaybackObject(&a);
    UnregisterAudioPlaybackObject(&bb);
    s_Log.clear();
    audio->QuitHook();
    EXPECT_EQ(s_Log, "") << "an empty list: nothing is called";
    EXPECT_EQ(FindAudioPlaybackEntry(&a), nullptr);
}
