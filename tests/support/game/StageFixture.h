#pragma once
// The field's test world (FieldFixture) with sounds recorded per source: which
// source played, paused and at what volume, and the preferences the music
// reads. The stand-ins replace the field suite's counters before any sound
// call of this process resolves them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/Audio.h"
#include "tests/support/game/FieldFixture.h"

class UIManager;
class GameSystem;
class SceneAssets;

namespace stagetest
{
struct SoundEvent
{
    const void* source;
    char what; // 'p' play, 'z' pause
};
struct SoundLog
{
    std::vector<SoundEvent> events;
    std::map<const void*, float> volumes;
    std::map<std::string, float> floatPrefs;
    int screenWidth = 1334;
    int screenHeight = 750;
    // The bounds of every integer draw, in order.
    std::vector<std::pair<int, int>> draws;
};
SoundLog& Sounds();

class StageFixture : public fieldtest::FieldFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    Ref<OrvexEngine::AudioSource> Source(const char* name);
    // The field's window layer (balloon prefab, curtain animator, tap mark),
    // a game system and an asset holder, published where the game finds them.
    void BuildField();
    Ref<OrvexEngine::GameObject> MakeBalloon();
    // A figure with a sprite renderer, an effect animator, a balloon and a mover.
    Ref<OrvexEngine::GameObject> MakeFigure(const char* name);
    // Sources played since the last clear, in order.
    std::vector<const void*> Played() const;
    bool Paused(const Ref<OrvexEngine::AudioSource>& s) const;
    float Volume(const Ref<OrvexEngine::AudioSource>& s) const;

    Ref<Sprites> figureFrames;
    Ref<UIManager> ui;
    Ref<OrvexEngine::GameObject> tapMark;
    Ref<GameSystem> system;
    Ref<SceneAssets> assets;
};
} // namespace stagetest
