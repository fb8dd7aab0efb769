#pragma once
// SoundPlayer: the scene's one music player. It keeps a remembered track for
// the field view and one for the battle view, and after every change pauses
// all music and plays the current track of the view on screen at half the
// music volume. The battle view's track follows what the battle slots hold.
// Two spot sounds play at a point a button gives.

#include "System/Collections/Generic/List.h"
#include "audio/Audio.h"
#include "core/objects/Component.h"
#include "zaltro/array.h"

class SoundPlayer final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SoundPlayer)
    using Sources = System::Collections::Generic::List<Ref<OrvexEngine::AudioSource>>;

    // 0 and 1: one-shot sounds moved to a point and played.
    Ref<Sources> spotSounds;
    // 0 the field tune, 1 the story tune.
    Ref<Sources> fieldTracks;
    // 0 and 1 the idle tunes, 2 the active one, 3 the special one.
    Ref<Sources> battleTracks;
    int32_t battleTrack;
    int32_t fieldTrack;

    void Setup();
    void SetTrack(Ref<System::String> name);
    void PlayStateMusic();
    void PauseAll();
    void UpdateForBattleSlots();
    void PlaySpotSound0(float x, float y, float z);
    void PlaySpotSound1(float x, float y, float z);

    // The track names callers pass; scene data and callers use the same texts.
    static constexpr const char* kTrackField = "field";
    static constexpr const char* kTrackEvent = "event";
    static constexpr const char* kTrackPanelIdle = "panel_idle";
    static constexpr const char* kTrackPanelActive = "panel_active";
    static constexpr const char* kTrackPanelSpecial = "panel_special";

    // What the battle slots hold, read from the battle view's panel: the battle
    // room enters the reader from its panel's file, so this layer names no room.
    using SlotEntries = Ref<zaltro::Array<int32_t>> (*)();
    static inline SlotEntries battleSlotEntries;
    struct SlotEntriesReader
    {
        explicit SlotEntriesReader(SlotEntries read) { battleSlotEntries = read; }
    };

private:
    void PlaySpot(int32_t index, float x, float y, float z);
};
