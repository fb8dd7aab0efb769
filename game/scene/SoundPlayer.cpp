/*
 * Turns track names and battle slot contents into music for the view on screen. SetTrack maps a
 * name to an index for one view and then always calls PlayStateMusic, which pauses everything and
 * starts the track that GameState::battleMode selects. A change for the view not on screen is
 * therefore only remembered, and is heard once PlayStateMusic runs in that view.
 * UpdateForBattleSlots reads the slots through the registered battleSlotEntries reader and goes
 * through SetTrack as well.
 */
#include "game/scene/SoundPlayer.h"

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/scene/GameSystem.h"
#include "zaltro/register.h"

using System::String;

namespace
{
// The null test comes first, so a null name matches no track.
bool Is(const Ref<String>& name, const char* track)
{
    return name != nullptr && String::Equals(name, String::FromUtf8(track));
}
} // namespace

void SoundPlayer::Setup()
{
    // Set before SetTrack, which starts playing at once and may need the field index.
    fieldTrack = 0;
    SetTrack(String::FromUtf8(kTrackPanelIdle));
}

void SoundPlayer::SetTrack(Ref<String> name)
{
    // An unknown or null name changes neither index. The upper bound of RangeInteger is exclusive,
    // so the idle name gives 0 or 1.
    if (Is(name, kTrackField))
        fieldTrack = 0;
    else if (Is(name, kTrackEvent))
        fieldTrack = 1;
    else if (Is(name, kTrackPanelIdle))
        battleTrack = OrvexEngine::Random::RangeInteger(0, 2);
    else if (Is(name, kTrackPanelActive))
        battleTrack = 2;
    else if (Is(name, kTrackPanelSpecial))
        battleTrack = 3;
    PlayStateMusic();
}

void SoundPlayer::PauseAll()
{
    // Both views' lists are paused, so a tune from the view just left cannot play on under the new
    // one.
    for (const Ref<Sources>& tracks : {fieldTracks, battleTracks})
        for (int32_t i = 0; tracks != nullptr && i < tracks->Count(); ++i)
            if (Ref<OrvexEngine::AudioSource> source = (*tracks)[i]; source != nullptr)
                source->Pause();
}

void SoundPlayer::PlayStateMusic()
{
    PauseAll();
    const bool battle = GameState::battleMode;
    const Ref<Sources> tracks = battle ? battleTracks : fieldTracks;
    const int32_t index = battle ? battleTrack : fieldTrack;
    Ref<OrvexEngine::AudioSource> source =
        tracks != nullptr && index >= 0 && index < tracks->Count() ? (*tracks)[index] : nullptr;
    if (source == nullptr)
    {
        // Scene data short of a track: that tune stays silent and the game goes on.
        OrvexEngine::Debug::LogError(String::Concat(
            String::FromUtf8(battle ? "sound player: no battle-view track " : "sound player: no field track "),
            System::Int32::ToString(index), String::FromUtf8(" in the scene; the music is silent")));
        return;
    }
    // The setting is read at each start, so a new value counts from the next call: 0.8 plays at
    // 0.4, and an unset key gives silence.
    source->set_volume(OrvexEngine::PlayerPrefs::GetFloat(String::FromUtf8(PrefKeys::kMusicVolume), 0.0f) * 0.5f);
    source->Play();
}

void SoundPlayer::UpdateForBattleSlots()
{
    // The reader must have been registered through SlotEntriesReader before this call.
    Ref<zaltro::Array<int32_t>> entries = battleSlotEntries();
    for (int32_t i = 0; i < entries->get_Length(); ++i)
    {
        const int32_t entry = (*entries)[i];
        if (entry < 1)
            continue;
        // Only the first busy slot decides, even when a later one holds the special entry.
        SetTrack(String::FromUtf8(entry == 78 || entry == 178 ? kTrackPanelSpecial : kTrackPanelActive));
        return;
    }
    // With no busy slot, an idle tune already chosen is kept; without this test each call would
    // draw again and restart the music.
    if (battleTrack != 0 && battleTrack != 1)
        SetTrack(String::FromUtf8(kTrackPanelIdle));
}

void SoundPlayer::PlaySpot(int32_t index, float x, float y, float z)
{
    // The index is not checked, so spotSounds must hold both entries.
    Ref<OrvexEngine::AudioSource> source = (*spotSounds)[index];
    source->get_gameObject()->get_transform()->set_position(OrvexEngine::Vector3{x, y, z});
    GameSystem::PlaySound(source);
}

void SoundPlayer::PlaySpotSound0(float x, float y, float z)
{
    PlaySpot(0, x, y, z);
}

void SoundPlayer::PlaySpotSound1(float x, float y, float z)
{
    PlaySpot(1, x, y, z);
}

namespace
{
// The shared state's soundPlayer field is of this class.
const GameState::FieldType kSoundPlayerField{"soundPlayer", [] { return zaltro::TypeOf<Ref<SoundPlayer>>(); }};
} // namespace

ZALTRO_CLASS(SoundPlayer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SoundPlayer;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("spotSounds", &T::spotSounds);
    c.Field("fieldTracks", &T::fieldTracks);
    c.Field("battleTracks", &T::battleTracks);
    c.Field("battleTrack", &T::battleTrack);
    c.Field("fieldTrack", &T::fieldTrack);
    c.Method<&T::Setup>("Start");
    c.Method<&T::SetTrack>("SetTrack");
    c.Method<&T::PlayStateMusic>("PlayStateMusic");
    c.Method<&T::PauseAll>("PauseAll");
    c.Method<&T::UpdateForBattleSlots>("UpdateForBattleSlots");
    c.Method<&T::PlaySpotSound0>("PlaySpotSound0");
    c.Method<&T::PlaySpotSound1>("PlaySpotSound1");
}
