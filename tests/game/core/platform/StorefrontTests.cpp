// The desktop storefronts' back ends behind the facade, over fake clients
// that record every call: achievement marks and stores, the events, the
// text filter; and this build's clients, which fail every call.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "System/Exception.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/platform/RailServices.h"
#include "game/core/platform/SteamServices.h"
#include "game/core/platform/StorefrontClients.h"
#include "game/scene/GameSystem.h"
#include "game/title/NewGameScreen.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/input/UIInputField.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace
{
// One list for both fake clients, so a test compares the complete order of calls. It is static and
// outlives a test, which is why SetUp empties it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Gives a null a visible form, so that a missing name shows up in the recorded calls as text.
std::string T(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : "<null>";
}

// Stands in for the second storefront's client. Its switches are static, so tests set them by
// class name without holding the instance; SetUp puts them back. Queries for handles and for the
// achieved flag are not recorded, so the expected lists hold only calls that change or send
// something, or pump events.
class FakeRail final : public RailClient
{
    ZALTRO_DECLARE(FakeRail)
    static inline std::set<std::string> achieved;
    // When set, Factory hands out an empty handle, which is how a storefront without its objects
    // looks to the services.
    static inline bool noFactory = false;

    bool Initialize() override
    {
        Calls().push_back("initialize");
        return true;
    }
    void Shutdown() override { Calls().push_back("shutdown"); }
    void FireEvents() override { Calls().push_back("fire"); }
    // The handler is dropped, so this fake never delivers an event; the test of the events calls
    // the handler function itself.
    void RegisterEvent(int32_t id, Ref<EventHandler>) override { Calls().push_back("register " + std::to_string(id)); }
    void UnregisterEvent(int32_t id) override { Calls().push_back("unregister " + std::to_string(id)); }
    // A plain object is enough, since the fake's other methods ignore the handles they are given.
    Handle Factory() override { return noFactory ? Handle() : Handle(zaltro::New<System::Object>()); }
    Handle AchievementService(Handle) override { return zaltro::New<System::Object>(); }
    Handle Utils(Handle) override { return zaltro::New<System::Object>(); }
    Handle CreatePlayerAchievement(Handle, uint64_t player) override
    {
        Calls().push_back("player " + std::to_string(player));
        return zaltro::New<System::Object>();
    }
    int32_t AsyncRequestAchievement(Handle, Ref<String>) override
    {
        Calls().push_back("request");
        return 0;
    }
    // The answer goes out through the pointer; the return value is the result code of the call, 0
    // also for an achievement that is not achieved.
    int32_t HasAchieved(Handle, Ref<String> name, bool* out) override
    {
        *out = achieved.count(T(name)) > 0;
        return 0;
    }
    int32_t MakeAchievement(Handle, Ref<String> name) override
    {
        Calls().push_back("make " + T(name));
        return 0;
    }
    int32_t AsyncStoreAchievement(Handle, Ref<String>) override
    {
        Calls().push_back("store");
        return 0;
    }
    // Text is altered only when replacement is asked for and only for the two exact strings;
    // anything else comes back as it was.
    int32_t FilterText(Handle, Ref<String> text, bool replace, Ref<String>* filtered) override
    {
        // "rude name" is starred; "rude" alone filters to nothing.
        if (replace && T(text) == "rude name")
            *filtered = System::String::FromUtf8("**** name");
        else if (replace && T(text) == "rude")
            *filtered = System::String::FromUtf8("");
        else
            *filtered = text;
        return 0;
    }
};

// The first storefront's client. Unlike the other fake it records its achievement queries, so a
// test sees the name that was asked for; ACH_7 is the one name it holds as achieved.
class FakeSteam final : public SteamClient
{
    ZALTRO_DECLARE(FakeSteam)
    bool RequestCurrentStats() override
    {
        Calls().push_back("stats");
        return true;
    }
    bool GetAchievement(Ref<String> name, bool* out) override
    {
        Calls().push_back("get " + T(name));
        *out = T(name) == "ACH_7";
        return true;
    }
    bool SetAchievement(Ref<String> name) override
    {
        Calls().push_back("set " + T(name));
        return true;
    }
};
} // namespace

ZALTRO_CLASS(FakeRail, "", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<RailClient>();
}
ZALTRO_CLASS(FakeSteam, "", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<SteamClient>();
}

namespace
{
using gametest::FakeEngine;
using gameworld::S;
using gameworld::U;

class Storefronts : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        Calls().clear();
        FakeRail::achieved.clear();
        FakeRail::noFactory = false;
        // Both fakes have to be in place before a test makes a facade, because making one of kind
        // 1 starts the client at once.
        RailClient::current = zaltro::New<FakeRail>();
        SteamClient::current = zaltro::New<FakeSteam>();
        // Forgets a manager recorded earlier, so that each test begins without one.
        SteamManager::recorded = nullptr;
    }
    void TearDown() override
    {
        // The world's objects go first: a facade's destruction ends its
        // storefront's client, still the fake.
        GameWorld::TearDown();
        RailClient::current = nullptr;
        SteamClient::current = nullptr;
        SteamManager::recorded = nullptr;
    }
    // Keeps the order of the ids, which matters: the first storefront sends only the first of a
    // list.
    static Ref<System::Collections::Generic::List<int32_t>> Ids(std::initializer_list<int32_t> ids)
    {
        auto list = zaltro::New<System::Collections::Generic::List<int32_t>>();
        for (int32_t id : ids)
            list->Add(id);
        return list;
    }
    static bool LoggedLine(const std::string& text) { return FakeEngine::Logged("[Storefront] " + text); }
};

TEST_F(Storefronts, TheSecondStorefrontStartsMarksOnceStoresOnceAndSkipsWhatIsAchieved)
{
    // The start runs in this order: the client, three event registrations, the player's
    // achievement object for player 0, then the request.
    Ref<PlatformServices> facade = MakeFacade(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"initialize", "register 2101", "register 2102", "register 2",
                                                 "player 0", "request"}));
    EXPECT_TRUE(LoggedLine("the player's achievements were requested"));

    Calls().clear();
    // The log is emptied along with the calls, so the lines checked below can come only from the
    // submission.
    FakeEngine::log.clear();
    // Three ids are marked one by one and stored with a single call at the end. The log line names
    // the first id only, hence the check that 4 is not mentioned.
    facade->SubmitAchievements(Ids({3, 4, 5}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"make 3", "make 4", "make 5", "store"}));
    EXPECT_TRUE(LoggedLine("achievements from 3 submitted"));
    EXPECT_FALSE(FakeEngine::Logged("4 submitted"));

    FakeRail::achieved = {"8"};
    Calls().clear();
    facade->SubmitAchievement(8);
    EXPECT_TRUE(Calls().empty()) << "an achieved id sends nothing";
    facade->SubmitAchievement(9);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"make 9", "store"}));
    EXPECT_TRUE(facade->IsAchievementUnlocked(8));
    EXPECT_FALSE(facade->IsAchievementUnlocked(9));

    Calls().clear();
    facade->FrameUpdate();
    // The client is shut down before its events are unregistered.
    facade->ShutDown();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"fire", "shutdown", "unregister 2101", "unregister 2102", "unregister 2"}));
}

// The engine's quit request reaches every script with that method; the game
// system answers a window's close with its quit question, which the player may
// take back. The storefronts keep running through such a request; the quit
// the game itself asked for (its quitting flag) shuts the first storefront's
// manager down, and the facade's destruction at the engine's shut-down ends
// the second storefront's client, once.
TEST_F(Storefronts, AQuitTakenBackLeavesTheStorefrontsRunningUntilTheQuitGoesThrough)
{
    Ref<PlatformServices> facade = MakeFacade(1);
    // Asking for the instance creates and records the manager, which the later checks compare
    // against.
    Ref<SteamManager> manager = SteamManager::Instance();
    Calls().clear();
    FakeEngine::log.clear();
    // The message goes to the object's scripts by method name, in the way the engine delivers its
    // quit request.
    facade->SendMessage(S("OnApplicationQuit"));
    manager->SendMessage(S("OnApplicationQuit"));
    EXPECT_FALSE(LoggedLine("shutting down"));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SteamManager::recorded.get(), manager.get()) << "the manager stays the recorded one";
    EXPECT_EQ(SteamManager::Instance().get(), manager.get()) << "no second manager";
    facade->FrameUpdate();
    EXPECT_EQ(Calls(), std::vector<std::string>{"fire"}) << "the client's events are still pumped";

    // The quit the game confirmed.
    system->quitting = true;
    // The same message as before; only the quitting flag differs, and now the manager lets go of
    // its record.
    manager->SendMessage(S("OnApplicationQuit"));
    EXPECT_EQ(SteamManager::recorded.get(), nullptr);
    Calls().clear();
    // The facade goes with its game object, and its cleanup has run by the time this call returns,
    // so the next lines can check it.
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(facade->get_gameObject().get()));
    EXPECT_TRUE(LoggedLine("shutting down"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"shutdown", "unregister 2101", "unregister 2102", "unregister 2"}));
}

TEST_F(Storefronts, TheSecondStorefrontWithoutItsObjectsLogsInsteadOfCalling)
{
    FakeRail::noFactory = true;
    // Made directly, without a facade to start it, so Finish finds no running client: it logs that
    // and calls neither the shut-down nor the unregistering.
    Ref<RailServices> rail = zaltro::New<RailServices>();
    EXPECT_FALSE(rail->IsAchieved(3));
    rail->SubmitAchievement(3);
    rail->SubmitAchievements(Ids({3}));
    rail->Finish();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(LoggedLine("the player's achievements are not ready"));
    EXPECT_TRUE(LoggedLine("the client was not started"));
    rail->RequestAchievements();
    EXPECT_TRUE(LoggedLine("the player's achievements could not be requested"));
    // With no factory the text comes back unchanged, although the fake's filter would have starred
    // it.
    EXPECT_EQ(U(rail->FilterText(S("rude name"))), "rude name");
    EXPECT_TRUE(LoggedLine("no client factory: the text is kept"));
}

TEST_F(Storefronts, TheFacadeFiltersNamesThroughTheSecondStorefrontOnly)
{
    // The width that sets the flag on kinds 2 and 6, so the kind is the reason that it stays false
    // here.
    gameworld::E().screenWidth = PlatformServices::kNotchWidth;
    Ref<PlatformServices> rail = MakeFacade(1);
    EXPECT_FALSE(rail->isNotchScreen) << "no notch off the phone kinds";
    EXPECT_EQ(U(rail->FilterText(S("rude name"))), "**** name");
    PlatformServices::Instance = nullptr;
    // Kind 2 returns the name as typed while the starring fake is still the current client, so the
    // filter was not asked.
    EXPECT_EQ(U(MakeFacade(2)->FilterText(S("rude name"))), "rude name");
}

// A new game's name goes through the filter; one it empties keeps the name
// panel up, so that no slot starts without a name.
TEST_F(Storefronts, ANameTheFilterEmptiesKeepsTheNamePanelUp)
{
    // The screen is given no facade; it reaches the filter through the recorded instance, which
    // therefore has to exist first.
    MakeFacade(1);
    Ref<NewGameScreen> screen = Make("New Game")->AddComponent<NewGameScreen>();
    screen->saveSlot = zaltro::New<SaveSlot>(1);
    screen->nameField = Make("Name")->AddComponent<OrvexEngine::UI::UIInputField>();
    screen->heroToggles = zaltro::New<NewGameScreen::Objects>();
    screen->heroToggles->Add(Make("Toggle 0"));
    screen->heroToggles->Add(Make("Toggle 1"));
    screen->panels = zaltro::New<NewGameScreen::Objects>();
    screen->panels->Add(Make("Name Panel"));
    screen->panels->Add(Make("Option Panel"));
    (*screen->panels)[1]->SetActive(false);
    // What is typed, whether the name panel is still up afterwards, and the label in the save
    // record. "rude" filters to nothing, so the panel stays and the label is blank; "rude name"
    // becomes "**** name" and the option panel opens.
    const struct
    {
        const char* typed;
        bool namePanelUp;
        const char* saved;
    } steps[] = {{"rude", true, ""}, {"rude name", false, "**** name"}};
    // Both panels are put back to the name step each time, since a successful step leaves them the
    // other way round.
    for (const auto& step : steps)
    {
        (*screen->panels)[0]->SetActive(true);
        (*screen->panels)[1]->SetActive(false);
        screen->nameField->SetText(S(step.typed));
        screen->ToggleView();
        EXPECT_EQ((*screen->panels)[0]->get_activeSelf(), step.namePanelUp) << step.typed;
        EXPECT_EQ((*screen->panels)[1]->get_activeSelf(), !step.namePanelUp) << step.typed;
        EXPECT_EQ(U(screen->saveSlot->record->slotLabel), step.saved) << step.typed;
    }
    PlatformServices::Instance = nullptr;
}

TEST_F(Storefronts, TheLeavingClientSavesAndQuitsOnlyOnASuccessfulStateEvent)
{
    StartGameSystem();
    const std::string path = U(GameState::saveSlot->SlotFilePath());
    struct Case
    {
        int32_t event, result, state;
        bool savesAndQuits;
    };
    // The first two cases save and quit: event 2, result 0, state 2 or 3. The third fails by its
    // result and the fourth by its state; the last two carry states that would quit, but under
    // other events.
    const Case cases[] = {
        {2, 0, 2, true}, {2, 0, 3, true}, {2, 1, 2, false}, {2, 0, 1, false}, {2101, 0, 2, false}, {2102, 0, 3, false},
    };
    for (const Case& c : cases)
    {
        // The file's existence is the sign of a save, so a file left by an earlier case has to go
        // first.
        std::filesystem::remove(path);
        system->quitting = false;
        // The fake engine's count runs on over the cases, so each is judged by the difference.
        const int quitsBefore = gameworld::E().quits;
        Ref<RailEventData> data = zaltro::New<RailEventData>();
        data->resultCode = c.result;
        data->clientState = c.state;
        // Set for every case, though only an achievement event logs it. The progress numbers are
        // left alone, hence the "0 of 0" below.
        data->achievementName = S("ACH");
        // The handler is static, so it is called without a facade or a registered event.
        RailServices::OnRailEvent(c.event, data);
        EXPECT_EQ(std::filesystem::exists(path), c.savesAndQuits) << c.event << " " << c.result << " " << c.state;
        EXPECT_EQ(system->quitting, c.savesAndQuits) << c.event << " " << c.result << " " << c.state;
        EXPECT_EQ(gameworld::E().quits - quitsBefore, c.savesAndQuits ? 1 : 0);
    }
    EXPECT_TRUE(LoggedLine("event AchievementProgress, result Success"));
    EXPECT_TRUE(LoggedLine("achievement ACH: 0 of 0"));
    // From the third case: event 2 is logged by name, and a failed result with its number.
    EXPECT_TRUE(LoggedLine("event SystemStateChanged, result Failure 1"));
}

TEST_F(Storefronts, TheFirstStorefrontAsksByNameAndSendsOnlyTheFirstOfAList)
{
    Ref<PlatformServices> facade = MakeFacade(0);
    // The manager's start-up hook never starts the client: no stats request.
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(SteamManager::recorded));
    EXPECT_FALSE(SteamServices::IsInitialized());
    Calls().clear();
    // An id becomes a client name by the prefix ACH_, so 7 asks for ACH_7, the one the fake holds
    // as achieved.
    EXPECT_TRUE(facade->IsAchievementUnlocked(7));
    EXPECT_FALSE(facade->IsAchievementUnlocked(8));
    // Of 3 and 4 only ACH_3 is sent; 4 appears nowhere in the calls.
    facade->SubmitAchievements(Ids({3, 4}));
    facade->SubmitAchievement(5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get ACH_7", "get ACH_8", "set ACH_3", "set ACH_5"}));

    Ref<SteamServices> steam = zaltro::New<SteamServices>();
    Ref<SteamStatsResult> result = zaltro::New<SteamStatsResult>();
    // The game id matches, so a foreign game's result is not the reason that the stats stay
    // invalid.
    result->gameId = SteamServices::kGameId;
    result->resultCode = 1;
    steam->OnUserStatsReceived(result);
    EXPECT_FALSE(steam->statsValid) << "only a running client's stats count";
}

TEST_F(Storefronts, ThisBuildsClientsFailEveryCall)
{
    // With no client set, the services and Get fall back to this build's own clients.
    RailClient::current = nullptr;
    SteamClient::current = nullptr;
    // A call passes only by raising NotSupportedException. Returning normally adds a failure, and
    // another managed exception makes the cast null, which fails the expectation with the call's
    // label.
    auto fails = [](auto call, const char* what)
    {
        try
        {
            call();
            ADD_FAILURE() << what << " did not fail";
        }
        catch (const zaltro::ManagedException& e)
        {
            auto ex = e.As<System::NotSupportedException>();
            EXPECT_TRUE(ex.get()) << what;
        }
    };
    fails([] { SteamServices::IsAchieved(1); }, "the achieved flag");
    fails([] { SteamServices::SetAchievement(1); }, "the achievement");
    fails([] { RailClient::Get()->Initialize(); }, "the start");
    fails([] { RailClient::Get()->Factory(); }, "the factory");
    fails([] { RailClient::Get()->FireEvents(); }, "the events");
}
} // namespace
