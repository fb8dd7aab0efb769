#pragma once
// The field's test world (FieldFixture) with sounds recorded per source: which
// source played, paused and at what volume, and the preferences the music
// reads. The stand-ins replace the field suite's counters before any sound
// call of this process resolves them.

#include <map>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "tests/game/presentation/FieldFixture.h"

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
};
SoundLog& Sounds();

class StageFixture : public fieldtest::FieldFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    Ref<OrvexEngine::AudioSource> Source(const char* name);
    // Sources played since the last clear, in order.
    std::vector<const void*> Played() const;
    bool Paused(const Ref<OrvexEngine::AudioSource>& s) const;
    float Volume(const Ref<OrvexEngine::AudioSource>& s) const;
};
} // namespace stagetest
