#pragma once
// The game's music and sound, made from text scores of our own: a small
// sequencer with pulse, triangle, square, sine, saw, noise, plucked-string
// and bell voices, each with an attack-decay-sustain-release envelope; tempo,
// patterns, a song order with a loop point; a stateless limiter; 16-bit PCM,
// then Ogg Vorbis through libvorbis's encoder.
//
// A score, one statement per line ('#' at the start of a word starts a comment):
//   rate 32000                      samples per second (8000-48000)
//   tempo 120                       beats per minute
//   steps 4                         grid steps per beat
//   voice NAME WAVE key=value...    WAVE pulse, triangle, square, sine, saw, noise, pluck, bell;
//                                   keys volume, attack, decay, sustain, release (seconds / levels), duty
//   pattern NAME                    then lines "VOICE: tokens", then "end": a token is a note
//                                   (c4, f#5, eb3), '-' holding the note before, '.' silence, '|' a bar line
//   song NAME NAME...               the patterns in order
//   loop NAME                       the song repeats from the first NAME to its end (music)
//   tail SECONDS                    time after the end for the last notes to die away (effects)
#include <cstdint>
#include <string>
#include <vector>

namespace artgen
{
enum class Wave
{
    Pulse,
    Triangle,
    Square,
    Sine,
    Saw,
    Noise,
    Pluck,
    Bell,
};
bool WaveByName(const std::string& name, Wave& out);

struct Envelope
{
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05; // seconds, level, seconds
};

// One note of one voice: start and held length in seconds.
struct Note
{
    double start = 0, length = 0, frequency = 440, volume = 1;
};

// Adds the voice's notes into `out` (mono, 32-bit float) at `rate`.
void RenderVoice(Wave wave, double duty, const Envelope& env, double volume, const std::vector<Note>& notes,
                 int32_t rate, uint64_t seed, std::vector<float>& out);

struct Clip
{
    std::string name;
    int32_t rate = 32000;
    std::vector<int16_t> pcm; // mono
    int64_t loopStart = -1;   // in samples; -1 for a clip that plays once
    int64_t loopEnd = -1;     // the end of the loop (the clip's length for music)
};

// The score read and rendered; false with "NAME: line N: reason".
bool RenderScore(const std::string& name, const std::string& score, Clip& out, std::string& error);
// Named scores of the game (music and effects, in a fixed order).
struct Score
{
    const char* name;
    bool music;
    const char* text;
};
const std::vector<Score>& GameScores();
// The clip as Ogg Vorbis (quality 0 to 1), with its loop points in the
// comments LOOP_BEGIN and LOOP_END (samples). The same clip gives the same bytes.
bool EncodeOggVorbis(const Clip& clip, float quality, std::vector<uint8_t>& out, std::string& error);

// The loudness the tracks are brought to (RMS of full scale) and the
// limiter's ceiling.
constexpr double kMusicRms = 0.12, kEffectRms = 0.14, kCeiling = 0.89;
} // namespace artgen
