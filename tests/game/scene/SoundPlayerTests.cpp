// The music player: one track plays after every change, at half the music
// volume, from the set the view shows; the battle view's track follows the
// first busy battle slot. Expected tracks follow from the slot entries by hand.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/SoundPlayer.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/drawables/UIImage.h"

namespace
{
using namespace stagetest;
using fieldtest::S;
using Sources = SoundPlayer::Sources;

// Gives the player under test short named track lists and a battle panel with slot entries the
// tests can set. The tests write the entries or GameState::battleMode, call the player, then read
// the recorded sound events. Track indices in the expectations are places in the lists filled
// here.
class Music : public StageFixture
{
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        Ref<OrvexEngine::GameObject> host = Make("Music");
        player = host->AddComponent<SoundPlayer>();
        player->spotSounds = zaltro::New<Sources>();
        player->fieldTracks = zaltro::New<Sources>();
        player->battleTracks = zaltro::New<Sources>();
        for (const char* n : {"spot0", "spot1"})
            player->spotSounds->Add(Source(n));
        // The order fixes the indices: "field" is track 0 and "story" track 1.
        for (const char* n : {"field", "story"})
            player->fieldTracks->Add(Source(n));
        // Entries 0 and 1 are the idle tunes a draw picks from, 2 the tune for an active slot and
        // 3 the special one. Reordering them changes what nearly every expectation below means.
        for (const char* n : {"idle0", "idle1", "active", "special"})
            player->battleTracks->Add(Source(n));
        Ref<OrvexEngine::GameObject> ui = Make("Windows");
        Ref<UIManager> manager = ui->AddComponent<UIManager>();
        manager->battleArea = Make("BattleArea");
        panel = manager->battleArea->AddComponent<BattleSlotPanel>();
        // The windows are reached through this global, so the panel made above is the one whose
        // slot entries count.
        GameState::uiManager = manager;
        // Full volume, so an expected 0.5 shows the player's own halving and nothing else.
        Sounds().floatPrefs[PrefKeys::kMusicVolume] = 1.0f;
    }
    // Gives the bare address, as Played() lists sources by address. Tracks are compared by
    // identity, not by name.
    const void* Field(int i) { return (*player->fieldTracks)[i].get(); }
    const void* Battle(int i) { return (*player->battleTracks)[i].get(); }
    void Entries(std::initializer_list<int> values)
    {
        int i = 0;
        for (int v : values)
            (*panel->slotEntries)[i++] = v;
    }
    // Drops the recorded events, so that the next Played() tells only of the calls made after it.
    void Clear() { Sounds().events.clear(); }

    Ref<SoundPlayer> player;
    Ref<BattleSlotPanel> panel;
};

TEST_F(Music, SetupPlaysTheFieldTuneAtHalfTheMusicVolume)
{
    // Queues the one random value Setup takes: the idle battle tune becomes 1, which differs from
    // the 0 the index would have without a draw.
    Draw({1});
    player->Setup();
    EXPECT_EQ(player->fieldTrack, 0);
    EXPECT_EQ(player->battleTrack, 1) << "the idle tune is drawn from 0..1";
    // A battle tune has been chosen as well, but only the set in view is started.
    ASSERT_EQ(Played(), std::vector<const void*>{Field(0)});
    EXPECT_FLOAT_EQ(Volume((*player->fieldTracks)[0]), 0.5f);
    // This holds for field track 0 too, although it has just been played. Paused therefore tells
    // that a pause took place, not that the source is silent now.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Paused((*player->fieldTracks)[i]));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Paused((*player->battleTracks)[i])) << "every tune is paused before one plays";
}

TEST_F(Music, AMissingMusicVolumeIsSilence)
{
    // Takes away the volume stored by SetUp. The track is still started, at volume 0, rather than
    // left out.
    Sounds().floatPrefs.clear();
    player->SetTrack(S(SoundPlayer::kTrackEvent));
    EXPECT_EQ(Played(), std::vector<const void*>{Field(1)});
    EXPECT_FLOAT_EQ(Volume((*player->fieldTracks)[1]), 0.0f);
}

TEST_F(Music, TrackNamesSelectTheirIndexAndTheVisibleSetPlays)
{
    // The rows share one player, so each starts from the indices the row before it left. The
    // battle track set to 2 in the third row becomes 3 in the fourth and stays there, because no
    // later row names another battle tune.
    struct Case
    {
        const char* name;
        bool battleView;
        int fieldTrack, battleTrack; // after the call
        bool battleSet;
        int played;
    };
    const Case cases[] = {
        {SoundPlayer::kTrackEvent, false, 1, 0, false, 1},
        {SoundPlayer::kTrackField, false, 0, 0, false, 0},
        // A battle-view name while the field shows: only the index changes.
        {SoundPlayer::kTrackPanelActive, false, 0, 2, false, 0},
        {SoundPlayer::kTrackPanelSpecial, true, 0, 3, true, 3},
        {SoundPlayer::kTrackEvent, true, 1, 3, true, 3},
        {"no such tune", true, 1, 3, true, 3},
        {nullptr, false, 1, 3, false, 1},
    };
    for (const Case& c : cases)
    {
        Clear();
        // Set before the call, because SetTrack goes by the view to decide which set is heard. The
        // name only decides which index changes.
        GameState::battleMode = c.battleView;
        // A missing name is handed on as a null reference. It changes neither index but still
        // restarts the visible set's track, as an unknown name does.
        player->SetTrack(c.name == nullptr ? nullptr : S(c.name));
        SCOPED_TRACE(c.name == nullptr ? "none" : c.name);
        EXPECT_EQ(player->fieldTrack, c.fieldTrack);
        EXPECT_EQ(player->battleTrack, c.battleTrack);
        // The same number means a different source in each set: 3 with battleSet is "special", 1
        // without it is "story".
        EXPECT_EQ(Played(), std::vector<const void*>{c.battleSet ? Battle(c.played) : Field(c.played)});
    }
}

TEST_F(Music, TheFirstBusySlotChoosesTheBattleTune)
{
    GameState::battleMode = true;
    // The slots are read from 0 upwards and the first entry above zero decides. In {0, 5, 78, 0}
    // slot 0 is passed over, 5 gives track 2 and 78 is not reached. Entries of 0 and -1 do not
    // count as busy.
    struct Case
    {
        std::vector<int> entries;
        int before;
        int draw;
        int after;  // battle track afterwards
        int played; // -1: the music is not touched
    };
    const Case cases[] = {
        {{0, 5, 78, 0}, 0, 0, 2, 2},                                // 5 decides before the 78 behind it
        {{178, 0, 0, 0}, 0, 0, 3, 3}, {{178, 0, 0, 0}, 3, 0, 3, 3}, // played again on every call
        {{0, 0, 0, 78}, 1, 0, 3, 3},  {{-1, 0, 0, 0}, 3, 1, 1, 1},  // back to a drawn idle tune
        {{-1, 0, 0, 0}, 2, 0, 0, 0},  {{-1, 0, 0, 0}, 1, 0, 1, -1}, // an idle tune keeps playing
        {{0, 0, 0, 0}, 0, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        Clear();
        player->battleTrack = c.before;
        // Only a change from track 2 or 3 back to idle shows the drawn value: from 3 with a 1
        // waiting the track becomes 1. The row that starts at 1 with a 0 waiting would end at 0 if
        // an idle tune were drawn afresh.
        Draw({c.draw});
        for (int i = 0; i < 4; ++i)
            (*panel->slotEntries)[i] = c.entries[size_t(i)];
        player->UpdateForBattleSlots();
        SCOPED_TRACE(testing::Message() << c.entries[0] << "," << c.entries[1] << "," << c.entries[2] << ","
                                        << c.entries[3] << " from " << c.before);
        EXPECT_EQ(player->battleTrack, c.after);
        // Stricter than an empty Played(): no sound event of whatever kind may be recorded, so the
        // running idle tune is not disturbed.
        if (c.played < 0)
            EXPECT_TRUE(Sounds().events.empty());
        else
            EXPECT_EQ(Played(), std::vector<const void*>{Battle(c.played)});
    }
}

TEST_F(Music, SpotSoundsMoveToThePointAndPlayOnlyOutsideTheBattleView)
{
    // Differs from the full music volume and from its half, so 0.75 below can only come from the
    // effects preference.
    Sounds().floatPrefs[PrefKeys::kEffectsVolume] = 0.75f;
    player->PlaySpotSound1(3, 4, 5);
    Ref<OrvexEngine::AudioSource> one = (*player->spotSounds)[1];
    EXPECT_EQ(one->get_transform()->get_position(), (OrvexEngine::Vector3{3, 4, 5}));
    EXPECT_EQ(Played(), std::vector<const void*>{one.get()});
    EXPECT_FLOAT_EQ(Volume(one), 0.75f);
    Clear();
    GameState::battleMode = true;
    // In the battle view the source is still moved to the point; only the playing is left out.
    player->PlaySpotSound0(-7, 2, 0);
    Ref<OrvexEngine::AudioSource> zero = (*player->spotSounds)[0];
    EXPECT_EQ(zero->get_transform()->get_position(), (OrvexEngine::Vector3{-7, 2, 0}));
    EXPECT_TRUE(Played().empty());
}
} // namespace

namespace
{
// The view lies over the menu bar, so the bar's fold arrow goes while it
// is open and comes back with the bar.
TEST_F(Music, TheBattleViewSlidesInAndOutSwitchesTheTuneAndPutsTheFoldArrowAway)
{
    // Opening and closing the view reach the music through this global, so it has to be set before
    // the first call.
    GameState::soundPlayer = player;
    Ref<UIManager> ui = GameState::uiManager;
    ui->battleViewRoot = Make("BattleView");
    ui->collapseButtonImage = Make("Collapse Button")->AddComponent<OrvexEngine::UI::UIImage>();
    // Not the default 0, so Battle(1) shows that opening the view plays the track already chosen.
    player->battleTrack = 1;
    ui->OpenBattleView();
    EXPECT_TRUE(GameState::battleMode);
    EXPECT_EQ(ui->battleViewRoot->get_transform()->get_position(), (OrvexEngine::Vector3{0, 0, 0}));
    EXPECT_EQ(Played(), std::vector<const void*>{Battle(1)});
    EXPECT_FALSE(ui->collapseButtonImage->get_enabled()) << "the fold arrow over the view";
    // Without this the first opening's events would hide whether the second call stays silent.
    Clear();
    ui->OpenBattleView();
    EXPECT_TRUE(Sounds().events.empty()) << "already open";
    ui->CloseBattleView();
    EXPECT_FALSE(GameState::battleMode);
    // Closed means parked 750 units up, not inactive or destroyed.
    EXPECT_EQ(ui->battleViewRoot->get_transform()->get_position(), (OrvexEngine::Vector3{0, 750, 0}));
    // The field track was not touched while the view was open, so its index 0 plays again.
    EXPECT_EQ(Played(), std::vector<const void*>{Field(0)});
    EXPECT_TRUE(ui->collapseButtonImage->get_enabled()) << "the fold arrow gone with the view closed";
    Clear();
    ui->CloseBattleView();
    EXPECT_TRUE(Sounds().events.empty()) << "already closed";
    // The global must not keep pointing at this test's player.
    GameState::soundPlayer = nullptr;
}
// Scene data short of tracks: the tune asked for is silent with one error
// line naming it, the other tunes still play.
TEST_F(Music, AMissingTrackIsSilentWithOneErrorLine)
{
    struct Case
    {
        bool battleView;
        const char* track;
        int fieldCount, battleCount;
        const char* error; // nullptr: the track plays
    };
    const Case cases[] = {
        {false, SoundPlayer::kTrackEvent, 1, 4, "sound player: no field track 1 in the scene"},
        {false, SoundPlayer::kTrackField, 1, 4, nullptr},
        {true, SoundPlayer::kTrackPanelSpecial, 2, 3, "sound player: no battle-view track 3 in the scene"},
        {true, SoundPlayer::kTrackPanelActive, 2, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.track);
        // The lists are only cut, not refilled between rows. The last two rows name two field
        // tracks but find the one left by the first; they play from the battle set, so this does
        // not affect them.
        while (player->fieldTracks->Count() > c.fieldCount)
            player->fieldTracks->RemoveAt(player->fieldTracks->Count() - 1);
        while (player->battleTracks->Count() > c.battleCount)
            player->battleTracks->RemoveAt(player->battleTracks->Count() - 1);
        GameState::battleMode = c.battleView;
        // The log is shared, so an error from an earlier row would be counted again.
        gametest::FakeEngine::log.clear();
        Clear();
        player->SetTrack(S(c.track));
        int errors = 0;
        // The null test has to stand before find, which may not be given a null pointer.
        for (const auto& line : gametest::FakeEngine::log)
            errors += line.type == 0 && c.error != nullptr && line.text.find(c.error) != std::string::npos;
        EXPECT_EQ(errors, c.error != nullptr ? 1 : 0);
        // No other tune takes the place of the missing one: a row with an error plays nothing at
        // all.
        EXPECT_EQ(Played().size(), c.error != nullptr ? 0u : 1u);
    }
    // The last row leaves the battle view on, and the flag is global.
    GameState::battleMode = false;
}
} // namespace
